// The talk manager on a 1280 x 720 window: from building the manager to the first letter of
// the first message on screen (manager, script load, background and two standing pictures,
// frames with their Present); and a frame of the talk scene (background, two standing
// pictures, the message window typing) through Input, Update, Draw and Present, against the
// same pictures and window drawn straight.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "adv_script_text.h"
#include "app/app_base.h"
#include "app/app_initializer.h"
#include "audio/direct_sound.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "objects/texture_pool.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/window/backend.h"
#include "talk/talk_manager.h"

namespace {

namespace AppFrame = LumoGameSDK4th::Base::AppFrame;
namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
using namespace LumoGameSDK4th::GameLibrary;

// Puts one shared Stage under all three benchmarks: a temporary folder with pictures, settings and
// a compiled script, then the window, the Direct3D device and the sound manager. The two talk
// benchmarks build a CTalkManager on the stage's config and texture pool, put up the pictures,
// start the script and step it with TalkFrame. The reference takes the same picture files from the
// pool and draws them itself. The pool outlives a single run, so the cold start has to empty it.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kBackground = 0;
constexpr int kLeft = 10;
constexpr int kRight = 11;

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A 24-bit picture of one colour; `alpha` adds a plane that is clear outside a centred oval,
// as a standing picture's is.
void WritePicture(const std::string& base, int width, int height, uint32_t color, bool alpha) {
  std::filesystem::create_directories(std::filesystem::path(base).parent_path());
  platform::WriteBmp24(base + ".bmp", std::vector<uint32_t>(static_cast<size_t>(width) * height, color), width,
                       height);
  if (!alpha) return;
  std::string plane(static_cast<size_t>(width) * height, '\0');
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Offsets are scaled by half the size, so the oval reaches the picture's edges. At 480 x 700
      // the pixel (240, 350) gives 0 and becomes 255, while the corner (0, 0) gives 1 + 1 = 2 and
      // becomes 0.
      const double dx = (x - width / 2.0) / (width / 2.0), dy = (y - height / 2.0) / (height / 2.0);
      plane[static_cast<size_t>(y) * width + x] = static_cast<char>(dx * dx + dy * dy < 1.0 ? 255 : 0);
    }
  }
  WriteBytes(base + ".alp", plane);
}

const char8_t kText[] = u8"今日はとてもいい天気ですね。少し歩いてから帰ろうか。\n一緒に散歩に出かけましょう。";

struct Stage {
  struct Host : AppFrame::CAppBase {};
  std::string folder;
  Host host;
  AppFrame::CInitializerScript settings;
  std::unique_ptr<CConfigData> config;
  LumoGameSDK4th::GameBase::CTexturePool pool;
  g3::CD3DDevice* device = nullptr;

  Stage() {
    char tmpl[] = "/tmp/tamsel-bench-talkmanager-XXXXXX";
    folder = mkdtemp(tmpl);
    // The paths written below and those the benchmarks pass later are relative, so this comes
    // before the first write.
    std::filesystem::current_path(folder);
    WritePicture("sys/msgwin", 1280, 200, 0x203060, false);
    WritePicture("bg/room", kWidth, kHeight, 0x405060, false);
    WritePicture("st/a", 480, 700, 0xC08080, true);
    WritePicture("st/b", 480, 700, 0x80C080, true);
    // The window picture is 200 high, so at MsgWinPosY 520 it ends on the bottom edge: 520 + 200 =
    // 720.
    const std::string ini =
        "FPS 60\nMsgWinFilename sys\\msgwin.bmp\nMsgWinPosY 520\nMsgWinShowType 0\nMsgNamePosX 40\n"
        "MsgNamePosY 532\nMsgStringPosX 80\nMsgStringPosY 584\nMsgFontSize 30\nMsgColorR 255\nMsgColorG 255\n"
        "MsgColorB 255\nMsgShadowBright 160\nMsgLineInterval 8\nMsgMaxCharNum 80\nMsgMaxLineNum 3\n"
        "MsgWinButtonPlateDisable 1\n";
    WriteBytes("cfg/init.ini", ini);
    // Two messages over and over.
    const std::string story = Utf8(u8"ShowMsgWindow\nloop: ShowMsg name=さくら text=\"") + Utf8(kText) +
                              Utf8(u8"\"\nShowMsg text=\"もう一度。\" @next=loop\n");
    // The second message goes back to the label loop, so the script does not run out however many
    // frames are measured.
    std::vector<uint8_t> bytes;
    std::string errors;
    advtext::Compile(story, "story", &bytes, &errors);
    WriteBytes("scr/story.txt", std::string(bytes.begin(), bytes.end()));
    settings.Load("cfg\\init.ini");
    AppFrame::SetInitializerScriptForTest(&settings);
    host.CreateWindow();
    AppFrame::CWindowInfo info;
    info.width = kWidth;
    info.height = kHeight;
    host.GetWindow()->Create(info);
    AppFrame::CAppManager::GetInstance()->RegisterApp(&host);
    // Turned off before the device is made, so that Present does not hold the frame figures to the
    // refresh rate.
    platform::D3D8Config().vsync_pacing = false;
    g3::CDirect3D8Manager::GetInstance()->Initialize(host.GetWindowHandle());
    device = g3::CD3DDeviceReference::GetD3DDevice();
    LumoGameSDK4th::Base::Sound::CDirectSoundManager::GetInstance()->Initialize(host.GetWindowHandle());
    config = std::make_unique<CConfigData>();
    config->SetDefault();
    config->SetScreenSize(kWidth, kHeight);
  }
  ~Stage() {
    // Textures are released while the device still exists; the pool member itself is destroyed
    // after this body, when the device is already finalized.
    pool.Clear();
    config.reset();
    LumoGameSDK4th::Base::Sound::CDirectSoundManager::GetInstance()->Finalize(host.GetWindowHandle());
    g3::CDirect3D8Manager::GetInstance()->Finalize(host.GetWindowHandle());
    AppFrame::CAppManager::GetInstance()->UnregisterApp(&host);
    host.DestroyWindow();
    AppFrame::SetInitializerScriptForTest(nullptr);
    // Steps out of the folder before deleting it. The error_code form keeps a failed delete from
    // throwing out of the destructor.
    std::filesystem::current_path("/");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// Built at the first call and shared from then on. The benchmarks call this ahead of their timed
// loops, so the set-up stays out of the figures.
Stage& TheStage() {
  static Stage stage;
  return stage;
}

void Present(Stage& stage, LumoGameSDK4th::GameBase::ITask& scene) {
  stage.device->ClearTarget(0xFF000000u);
  stage.device->BeginScene();
  scene.Draw();
  stage.device->EndScene();
  stage.device->Present();
}

// Background and the two standing pictures, shown at once.
void PutPictures(CTalkCgImageManager* pictures) {
  pictures->LoadImage(kBackground, true, "bg\\room.bmp");
  pictures->LoadImage(kLeft, true, "st\\a.bmp");
  pictures->LoadImage(kRight, true, "st\\b.bmp");
  // The pictures are 480 x 700, so they cover x 120 to 600 and 680 to 1160 without overlap, and
  // end at y 20 + 700 = 720.
  pictures->SetPosition(kLeft, 120, 20);
  pictures->SetPosition(kRight, 680, 20);
  for (int layer : {kBackground, kLeft, kRight}) pictures->FinishShow(layer);
}

// One frame as the talk scene runs it; a click whenever a message stands whole.
void TalkFrame(Stage& stage, CTalkManager& talk) {
  CTalkMessageManager* m = talk.GetMessageManager();
  // Read before Input, so it describes the message as the last frame left it. While text is typing
  // or being erased, no click is sent.
  const bool standing = m->GetTextTask()->GetMessageText().IsVisible() && !m->IsTyping() && !m->IsErasing();
  talk.Input(standing, false, -1, -1);
  talk.Update();
  Present(stage, talk);
}

void BM_ColdStartToFirstLetter(benchmark::State& state) {
  Stage& stage = TheStage();
  platform::SetD3D8RasterThreads(0);
  int frames = 0;
  for (auto _ : state) {
    // Without this, later passes could find the pictures already in the pool and would not time
    // their loading.
    stage.pool.Clear();
    auto talk = std::make_unique<CTalkManager>(stage.config.get(), &stage.pool, nullptr, nullptr, false);
    PutPictures(talk->GetPictureManager());
    talk->PlayScript("scr\\story.txt");
    frames = 0;
    // The cap ends a pass whose text does not appear; a frames counter of 600 is the sign of that.
    while (!talk->GetMessageManager()->GetTextTask()->GetMessageText().IsVisible() && frames < 600) {
      TalkFrame(stage, *talk);
      ++frames;
    }
    // Tearing the manager down is not part of a start, so it is left out of the time.
    state.PauseTiming();
    talk.reset();
    state.ResumeTiming();
  }
  state.counters["frames"] = frames;
}
BENCHMARK(BM_ColdStartToFirstLetter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The argument is the rasteriser's thread count (0: all cores).
void BM_TalkSceneFrame(benchmark::State& state) {
  Stage& stage = TheStage();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  CTalkManager talk(stage.config.get(), &stage.pool, nullptr, nullptr, false);
  PutPictures(talk.GetPictureManager());
  talk.PlayScript("scr\\story.txt");
  for (auto _ : state) TalkFrame(stage, talk);
  // A rate counter divides by the elapsed time, here the wall clock: 300 frames in 1.5 seconds
  // show as 200 fps.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TalkSceneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the three pictures drawn straight and the window picture, without the managers.
void BM_PlainTalkPicturesFrame(benchmark::State& state) {
  Stage& stage = TheStage();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  // These positions repeat those in PutPictures and MsgWinPosY in the settings; change them
  // together or the comparison no longer holds.
  struct Placed {
    const char* file;
    float x, y;
  } placed[] = {{"bg\\room.bmp", 0, 0}, {"st\\a.bmp", 120, 20}, {"st\\b.bmp", 680, 20}, {"sys\\msgwin.bmp", 0, 520}};
  // Filled in the order of placed, since the drawing loop pairs the two by index. The window
  // picture comes last and so lies over the others.
  std::vector<g3::CTextureMulti*> pictures;
  for (const Placed& p : placed) pictures.push_back(stage.pool.GetTexture(p.file, false));
  for (auto _ : state) {
    stage.device->ClearTarget(0xFF000000u);
    stage.device->BeginScene();
    for (size_t i = 0; i < pictures.size(); ++i) pictures[i]->Draw(placed[i].x, placed[i].y, 0xFFFFFFFFu);
    stage.device->EndScene();
    stage.device->Present();
  }
  for (g3::CTextureMulti* p : pictures) stage.pool.ReleaseTexture(p);
}
BENCHMARK(BM_PlainTalkPicturesFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
