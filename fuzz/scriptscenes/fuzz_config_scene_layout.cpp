// Writes the input as "cfg\ConfigScene.ini" and runs the settings screen over it on the
// headless device: Init reads it, a few frames move, press and drag the mouse across the
// usual places and draw, and the sliders are driven to the ends of the int range.
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_folder.h"
#include "fuzz_headless_window.h"
#include "gfx3d/d3d_device.h"
#include "platform/window/backend.h"
#include "scriptscenes/config_scene.h"

namespace {

namespace SS = LumoGameSDK4th::GameFrameWithScript;

struct ConfigFuzzWorld : fuzz::HeadlessFuzzWindow {
  std::unique_ptr<SS::CGameFrameWithScript> frame;
};

ConfigFuzzWorld* g_config_world = nullptr;

// Paints vertical stripes of equal width, one for each entry of columns, which must not be empty.
// With w 400 and five colours, x 0 to 79 takes columns[0], and x 399 takes columns[399 * 5 / 400],
// which is columns[4].
void WriteConfigFuzzPicture(const std::string& path, int w, int h, const std::vector<uint32_t>& columns) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = columns[x * columns.size() / w];
  }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  if (!platform::WriteBmp24(path, pixels, w, h)) std::abort();
}

// Before the graphics singletons go at exit: the frame and the devices are let go first.
void CloseConfigWorld() {
  ConfigFuzzWorld* w = g_config_world;
  if (w == nullptr) return;
  w->frame.reset();
  w->Close(false);
}

ConfigFuzzWorld* MakeConfigWorld() {
  // The 0 lets a backend already set in the environment win.
  setenv("TAMSEL_BACKEND", "headless", 0);
  fuzz::FuzzFolder::Make("config_scene", true);
  if (chdir(fuzz::FuzzFolder::Host().c_str()) != 0) std::abort();
  const std::string root = fuzz::FuzzFolder::Host() + "/sys/";
  WriteConfigFuzzPicture(root + "btn.bmp", 400, 40, {0x800000, 0x008000, 0x000080, 0x808000, 0x808080});
  WriteConfigFuzzPicture(root + "bar.bmp", 100, 10, {0xFF0000});
  WriteConfigFuzzPicture(root + "frame.bmp", 10, 10, {0x0000FF});
  WriteConfigFuzzPicture(root + "knob.bmp", 4, 4, {0xFFFF00});
  WriteConfigFuzzPicture(root + "help.bmp", 40, 20, {0x00FFFF});
  WriteConfigFuzzPicture(root + "digits.bmp", 120, 10, {0x100000, 0x200000, 0x300000, 0x400000});
  auto* w = new ConfigFuzzWorld;
  w->Open(320, 240, false);
  w->frame = std::make_unique<SS::CGameFrameWithScript>();
  w->frame->GetConfigData().SetScreenSize(320, 240);
  w->frame->SetKeyboard(&w->keyboard);
  w->frame->SetMouse(&w->mouse);
  w->frame->SetVirtualKey(&w->keys);
  g_config_world = w;
  // Registered once the window and the frame exist: exit runs handlers and static destructors in
  // reverse order, so this one comes before the destructors of statics built up to here.
  std::atexit(CloseConfigWorld);
  return w;
}

// Plays one frame. The input is queued and the messages are pumped before the mouse and keyboard
// are polled, and the screen updates last; in another order it would act on the input of the frame
// before.
void ConfigFuzzFrame(ConfigFuzzWorld* w, SS::CExecuteConfigScene* screen, const char* input) {
  platform::QueueInputScript(input);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  w->mouse.Update();
  w->keyboard.Update();
  screen->Update();
  w->device->ClearTarget(0xFF000000u);
  w->device->BeginScene();
  screen->Draw();
  w->device->EndScene();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ConfigFuzzWorld* world = MakeConfigWorld();
  const std::string ini = fuzz::FuzzFolder::Host() + "/cfg/ConfigScene.ini";
  std::filesystem::create_directories(fuzz::FuzzFolder::Host() + "/cfg");
  fuzz::WriteHostFile(ini, data, size);
  SS::CGameFrameWithScript* frame = world->frame.get();
  {
    // Has a block of its own, so that the screen is gone before the scene stack and the texture
    // pool below are cleared.
    SS::CExecuteConfigScene screen;
    screen.SetMediator(frame);
    screen.Init();
    // The button state carries over between frames: the third string presses and drags to 60,152,
    // the fourth drags on to 319,239, the last pixel of the 320 by 240 screen, and the fifth lets
    // go. The sixth presses and releases within one frame.
    static const char* const kFrames[] = {
        "0 move 15 15\n0 down left\n", "0 up left\n0 move 100 155\n", "0 down left\n0 move 60 152\n",
        "0 move 319 239\n",            "0 up left\n0 move 0 0\n",    "0 down left\n0 up left\n",
    };
    for (const char* input : kFrames) ConfigFuzzFrame(world, &screen, input);
    for (int id = 0; id < SS::CExecuteConfigScene::kSliderCount; ++id) {
      SS::CConfigMater* slider = screen.GetSlider(id);
      // y stays on the slider's own bar while x goes to both ends of the int range, where position
      // arithmetic could overflow.
      for (int x : {INT_MIN, -1, 0, 50, INT_MAX}) slider->UpdateInput(true, x, slider->GetBarPosition().y);
      // The frame after the loop draws what each slider made of this value.
      slider->SetValue(INT_MAX);
    }
    ConfigFuzzFrame(world, &screen, "0 move 1 1\n");
    screen.Terminate();
  }
  // What the presses queued on the frame goes with the input.
  frame->GetSceneControl().ClearQueuedCommands();
  frame->ClearSceneStack();
  // The frame outlives the input, so settings the sliders changed must be reset, or a result would
  // depend on the inputs run before it.
  frame->GetConfigData().SetDefault();
  frame->GetTexturePool().Clear();
  return 0;
}
