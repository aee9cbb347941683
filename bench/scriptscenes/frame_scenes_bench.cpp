// The script frame's scenes on a 1280 x 720 window, each frame updated, drawn and presented:
// - the settings screen (background, 30 option buttons, 7 sliders with their number
//   displays) with the mouse on a button and its help picture shown; reference: the same
//   pictures drawn straight to the device;
// - the script scene benchmark's scene run as the frame's script scene, and the same with a
//   20-frame "Trans_Fade" from one such scene into the next every 20 frames; reference: the
//   scene's script object alone, without the frame.
// The argument is the rasteriser's thread count (0: all cores).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "../bench_window.h"
#include "app/input.h"
#include "gfx3d/direct3d_draw_frame.h"
#include "objects/divide_texture.h"
#include "platform/window/backend.h"
#include "script_bench_scene.h"
#include "scriptscenes/config_scene.h"
#include "scriptscenes/game_frame_with_script.h"

namespace {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
namespace SS = LumoGameSDK4th::GameFrameWithScript;
namespace Input = LumoGameSDK4th::Base::Input;

constexpr int kFrameBenchWidth = 1280;
constexpr int kFrameBenchHeight = 720;
// Must equal the number of entries in the keyword array of FrameBenchLayout: the loop there
// indexes that array up to this count, so a larger value would read past its end.
constexpr int kOptionButtons = 20;  // ids 11..30
constexpr int kHelpX = 700, kHelpY = 560;

void WriteFrameBenchText(const char* path, const std::string& text) {
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Button i of the layout: 80 x 40 cells, five columns of buttons from (40, 40).
POINT FrameBenchButtonAt(int i) { return POINT{40 + (i % 5) * 120, 40 + (i / 5) * 60}; }

// Builds the text of cfg/ConfigScene.ini: one background block, then a block for each option
// button, then a slider block and a number block for each of the seven sliders. Positions and
// picture sizes are repeated as plain numbers in BM_ConfigScreenDirectReference, so a change here
// must be made there too or the two benchmarks no longer draw the same screen.
std::string FrameBenchLayout() {
  std::string text = "#object\nbg.bmp\n0 0\n1 1\n0 0\n##\n";
  const char* const keywords[] = {
      "#cfg_button_window",         "#cfg_button_full",          "#cfg_button_16bit",      "#cfg_button_24bit",
      "#cfg_button_32bit",          "#cfg_button_effect_on",     "#cfg_button_effect_off", "#cfg_button_wait_on",
      "#cfg_button_wait_off",       "#cfg_button_tutorial_on",   "#cfg_button_tutorial_off", "#cfg_button_confirm_win_on",
      "#cfg_button_confirm_win_off", "#cfg_button_skip_part",    "#cfg_button_skip_all",   "#cfg_button_rclick_win",
      "#cfg_button_rclick_skip",    "#cfg_button_rclick_save",   "#cfg_button_rclick_load", "#cfg_button_rclick_config",
  };
  for (int i = 0; i < kOptionButtons; ++i) {
    // The grid wraps after five buttons: i = 3 gives (400, 40), and the last one, i = 19, gives
    // column 4 and row 3, so (520, 220).
    const POINT at = FrameBenchButtonAt(i);
    // snprintf cuts off what does not fit instead of overrunning. The longest button block takes
    // about 100 characters, so 320 leaves room, but a cut block would lose its closing "##".
    char block[320];
    std::snprintf(block, sizeof block,
                  "%s\nb.bmp\n%ld %ld\n5 1\n0 0\n1 0\n2 0\n3 0\n4 0\nhelp.bmp\n%d %d\n0 0\n0 0\n2\n##\n", keywords[i],
                  static_cast<long>(at.x), static_cast<long>(at.y), kHelpX, kHelpY);
    text += block;
  }
  const char* const sliders[] = {"win_bright", "msg_speed", "auto_speed", "wait_speed",
                                 "bgm_volume", "se_volume", "voice_volume"};
  for (int i = 0; i < 7; ++i) {
    // Slider rows are 48 pixels apart, from y = 360 down to 648 for i = 6. The 20-pixel bar of the
    // last row ends at 668, inside the 720-pixel window.
    const int y = 360 + i * 48;
    char block[320];
    // The 320 x 30 frame sits 10 pixels left of and 5 above the 300 x 20 bar, which leaves an even
    // border around it. The knob's x of 44 is the bar's left edge, 50, less half of the knob's 12
    // pixels, so it is centred on the start of the bar.
    std::snprintf(block, sizeof block,
                  "#mater_%s\nframe.bmp\nbar.bmp\nknob.bmp\n40 %d\n50 %d\n44 %d\n%d\nhelp.bmp\n%d %d\n0 0\n0 0\n2\n##\n",
                  sliders[i], y - 5, y, y - 5, i == 3 ? 200 : 100, kHelpX, kHelpY);
    text += block;
    text += std::string("#number_") + sliders[i] + "\n";
    for (int g = 0; g < 12; ++g) text += "digits.bmp 12 1 " + std::to_string(g) + " 0\n";
    // Digit positions run from right to left: 460, 440, 420, 400. The step of 20 is the width of
    // one glyph, 240 / 12, so neighbouring digits touch without overlapping.
    for (int p = 0; p < 4; ++p) text += std::to_string(460 - 20 * p) + " " + std::to_string(y) + "\n";
    text += "##\n";
  }
  return text;
}

// The window, its draw frame, the input objects and the frame over the written files.
struct FrameBench {
  // Declared first so that it is constructed before the members below and destroyed after them.
  benchsupport::BenchStage stage{"tamsel_bench_frame_scenes", "FrameScenesBench", kFrameBenchWidth,
                                 kFrameBenchHeight};
  g3::CDirect3DDrawFrame draw_frame;
  Input::CMouse mouse;
  Input::CKeyboard keyboard;
  Input::CVirtualKey keys;
  // Held by pointer because it may only be built once the constructor has written the files and
  // set up the draw frame and input objects, and because the destructor has to drop it before the
  // rest.
  std::unique_ptr<SS::CGameFrameWithScript> frame;

  // Writes the pictures and scripts first, then starts the draw frame and input devices, and
  // creates the script frame last, handing it pointers to members of this struct.
  FrameBench() {
    platform::WriteBmp24("bg.bmp", benchsupport::ScriptBenchGradient(kFrameBenchWidth, kFrameBenchHeight),
                         kFrameBenchWidth, kFrameBenchHeight);
    platform::WriteBmp24("s.bmp", benchsupport::ScriptBenchGradient(64, 64), 64, 64);
    // Five 80 x 40 button cells side by side, which matches the "5 1" split in the layout.
    platform::WriteBmp24("b.bmp", benchsupport::ScriptBenchGradient(400, 40), 400, 40);
    platform::WriteBmp24("p.bmp", benchsupport::ScriptBenchGradient(16, 16), 16, 16);
    platform::WriteBmp24("help.bmp", benchsupport::ScriptBenchGradient(480, 120), 480, 120);
    platform::WriteBmp24("bar.bmp", benchsupport::ScriptBenchGradient(300, 20), 300, 20);
    platform::WriteBmp24("frame.bmp", benchsupport::ScriptBenchGradient(320, 30), 320, 30);
    platform::WriteBmp24("knob.bmp", benchsupport::ScriptBenchGradient(12, 30), 12, 30);
    platform::WriteBmp24("digits.bmp", benchsupport::ScriptBenchGradient(240, 24), 240, 24);
    // fopen does not create folders, and WriteFrameBenchText returns silently when it cannot open
    // its file, so without this the layout would be missing with no message.
    std::filesystem::create_directories("cfg");
    WriteFrameBenchText("cfg/ConfigScene.ini", FrameBenchLayout());
    WriteFrameBenchText("scene.nut", benchsupport::kScriptBenchScene);
    // The same script under a second name, so that the fade benchmark can alternate between two
    // files whose scenes cost the same.
    WriteFrameBenchText("scene2.nut", benchsupport::kScriptBenchScene);
    draw_frame.Initialize();
    mouse.Create();
    keyboard.Create();
    keys.AddKey(0, &mouse, 1);
    frame = std::make_unique<SS::CGameFrameWithScript>();
    frame->GetConfigData().SetScreenSize(kFrameBenchWidth, kFrameBenchHeight);
    frame->SetDrawFrame(&draw_frame);
    frame->SetKeyboard(&keyboard);
    frame->SetMouse(&mouse);
    frame->SetVirtualKey(&keys);
  }
  // The frame was given pointers to the keyboard and mouse, so it goes first, while both are still
  // created.
  ~FrameBench() {
    frame.reset();
    keyboard.Release();
    mouse.Release();
  }
  // Queues the move and samples at once, so the new position has been taken in before the next
  // Step.
  void MoveMouse(int x, int y) {
    platform::QueueInputScript("0 move " + std::to_string(x) + " " + std::to_string(y) + "\n");
    Sample();
  }
  // Empties the message queue before updating the devices, so that input delivered through window
  // messages is in place when they are read.
  void Sample() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    mouse.Update();
    keyboard.Update();
  }
  // One frame as the host runs it.
  void Step() {
    Sample();
    frame->Update();
    stage.device->BeginScene();
    frame->Draw();
    stage.device->EndScene();
    stage.device->Present();
  }
  // Kind of the running scene, or -1 when there is none. The check comes first so that the scene
  // control is not asked for a scene it does not have.
  int Kind() {
    auto& control = frame->GetSceneControl();
    return control.HasCurrentScene() ? control.GetCurrentScene() : -1;
  }
};

// Built on the first call and shared by every benchmark here. The current scene, settings and
// mouse position therefore carry over from one run to the next, which is why each benchmark that
// steps the frame first jumps to the scene it needs.
FrameBench& TheFrameBench() {
  static FrameBench bench;
  return bench;
}

void BM_ConfigScreenFrameWithHelp(benchmark::State& state) {
  FrameBench& b = TheFrameBench();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  b.frame->GetConfigData().SetSetting(LumoGameSDK4th::GameLibrary::kConfigButtonEffects, 1);
  b.frame->GetConfigData().SetSetting(0, 0);
  b.frame->JumpBuiltinScene(SS::SceneKind_Config, 0, 0);
  // An earlier run may have left the mouse on the button. (0, 0) lies outside the grid, which
  // starts at (40, 40), and the Step after it lets the screen see the mouse away before it enters
  // the button below.
  b.MoveMouse(0, 0);
  b.Step();
  // The 24bit button, not selected: its help appears and stays.
  const POINT over = FrameBenchButtonAt(3);
  // Ten pixels inside the 80 x 40 cell: button 3 starts at (400, 40), so the mouse goes to (410,
  // 50).
  b.MoveMouse(over.x + 10, over.y + 10);
  // Gives the help picture time to finish appearing, so that the timed loop measures a steady
  // screen. The state check below confirms that it did.
  for (int i = 0; i < 30; ++i) b.Step();
  // The cast gives null when the task is missing or of another type, and the check on help then
  // covers that case too.
  auto* screen = dynamic_cast<SS::CExecuteConfigScene*>(
      b.frame->GetSceneControl().GetTaskControl()->GetTask(SS::SceneKind_Config));
  auto* help = screen != nullptr ? screen->GetHelp()->GetMotion(SS::CExecuteConfigScene::k24Bit) : nullptr;
  if (help == nullptr || help->GetState() != LumoGameSDK4th::GameBase::CMotionTextureBase::kShown) {
    state.SkipWithError("the help picture is not shown");
    return;
  }
  for (auto _ : state) b.Step();
  // A rate counter is divided by the elapsed time: 100 iterations in 0.5 seconds show as 200.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time is used because the CPU time the library reports by default covers the main thread
// only and would leave out work done on rasteriser threads.
BENCHMARK(BM_ConfigScreenFrameWithHelp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same pictures straight to the device: background, the button cells, bars,
// frames and knobs, four glyphs a display and the help picture.
void BM_ConfigScreenDirectReference(benchmark::State& state) {
  FrameBench& b = TheFrameBench();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  // Uses the frame's own pool, which outlives this function, so every texture taken here is handed
  // back at the end.
  auto& pool = b.frame->GetTexturePool();
  g3::ITexture* bg = pool.GetTexture("bg.bmp", true);
  g3::ITexture* sheet = pool.GetTexture("b.bmp", true);
  g3::ITexture* bar = pool.GetTexture("bar.bmp", true);
  g3::ITexture* frameBox = pool.GetTexture("frame.bmp", true);
  g3::ITexture* knob = pool.GetTexture("knob.bmp", true);
  g3::ITexture* digits = pool.GetTexture("digits.bmp", true);
  g3::ITexture* helpPicture = pool.GetTexture("help.bmp", false);
  LumoGameSDK4th::GameBase::CDivideTexture cells, glyphs;
  cells.Set(sheet, 5, 1);
  glyphs.Set(digits, 12, 1);
  for (auto _ : state) {
    b.stage.device->ClearTarget(0xFF000000u);
    b.stage.device->BeginScene();
    bg->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
    for (int i = 0; i < kOptionButtons; ++i) {
      const POINT at = FrameBenchButtonAt(i);
      // The cell follows the button's column, so all five cells of the sheet are drawn, four times
      // each.
      cells.DrawCell(i % 5, 0, static_cast<float>(at.x), static_cast<float>(at.y), 0xFFFFFFFFu);
    }
    for (int i = 0; i < 7; ++i) {
      const float y = static_cast<float>(360 + i * 48);
      // Draws the left 150 of the bar's 300 pixels at their own size, from x = 50 to 200. The knob
      // at 194 is 12 wide, so its centre falls on that end.
      bar->DrawStretch(50.0f, y, 200.0f, y + 20.0f, 0.0f, 0.0f, 150.0f, 20.0f, 0xFFFFFFFFu);
      frameBox->Draw(40.0f, y - 5.0f, 0xFFFFFFFFu);
      knob->Draw(194.0f, y - 5.0f, 0xFFFFFFFFu);
      for (int p = 0; p < 4; ++p) glyphs.DrawCell(p, 0, static_cast<float>(460 - 20 * p), y, 0xFFFFFFFFu);
    }
    helpPicture->Draw(static_cast<float>(kHelpX), static_cast<float>(kHelpY), 0xFFFFFFFFu);
    b.stage.device->EndScene();
    b.stage.device->Present();
  }
  for (g3::ITexture* t : {bg, sheet, bar, frameBox, knob, digits, helpPicture}) pool.ReleaseTexture(t);
}
BENCHMARK(BM_ConfigScreenDirectReference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScriptSceneUnderTheFrame(benchmark::State& state) {
  FrameBench& b = TheFrameBench();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  b.frame->JumpScriptScene("scene.nut", "scene", 0, 0);
  // Lets the jump take effect and the scene load outside the timed loop. The kind is checked
  // afterwards so that a scene that failed to start is not timed.
  for (int i = 0; i < 3; ++i) b.Step();
  if (b.Kind() != SS::SceneKind_Normal) {
    state.SkipWithError("the script scene did not start");
    return;
  }
  for (auto _ : state) b.Step();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptSceneUnderTheFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every 20 frames a jump with a 20-frame fade into the other scene file: each frame blends the
// two scenes, and each jump starts a scene (its 200 sprites loaded).
void BM_ScriptSceneTransFade20(benchmark::State& state) {
  FrameBench& b = TheFrameBench();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  b.frame->JumpScriptScene("scene.nut", "scene", 0, 0);
  for (int i = 0; i < 3; ++i) b.Step();
  const int fade = SS::FindTransitionNumber("Trans_Fade");
  int frames = 0;
  bool second = false;
  for (auto _ : state) {
    // The counter is tested before it grows, so jumps fall on frames 0, 20, 40 and so on. The
    // interval equals the fade length, so there is always a fade under way. The first jump goes to
    // scene2.nut because the setup above left scene.nut running.
    if (frames++ % 20 == 0) {
      second = !second;
      b.frame->JumpScriptScene(second ? "scene2.nut" : "scene.nut", "scene", fade, 20);
    }
    b.Step();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptSceneTransFade20)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the scene's script object alone, updated, drawn and presented.
void BM_ScriptObjectAlone(benchmark::State& state) {
  FrameBench& b = TheFrameBench();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  // Moves the shared frame off the scene an earlier benchmark left running, and the Step carries
  // the jump out before the script object starts.
  b.frame->JumpBuiltinScene(SS::SceneKind_ClearJumpInit, 0, 0);
  b.Step();
  SS::CGameScript script;
  // The configuration and texture pool are the frame's own, so the script sees the same screen
  // size and pictures as it does under the frame.
  script.SetInputs(nullptr, nullptr, nullptr, &b.frame->GetConfigData(), &b.frame->GetTexturePool());
  script.Start("scene.nut", "scene");
  script.Update();
  for (auto _ : state) {
    script.Update();
    b.stage.device->ClearTarget(0xFF000000u);
    b.stage.device->BeginScene();
    script.Draw();
    b.stage.device->EndScene();
    b.stage.device->Present();
  }
  script.Close();
}
BENCHMARK(BM_ScriptObjectAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
