// A 1280 x 720 talk frame with the message window typing a two-line Japanese message (update,
// draw, present) against the same frame with the window picture alone; and opening a streamed
// music file on a channel after the worker preloaded it against opening it directly.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_base.h"
#include "app/app_initializer.h"
#include "audio/direct_sound.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/window/backend.h"
#include "soundgen.h"
#include "talk/talk_message_manager.h"
#include "talk/talk_sound_manager.h"
#include "talk_bench_stage.h"

namespace {

namespace AppFrame = LumoGameSDK4th::Base::AppFrame;
namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
using namespace LumoGameSDK4th::GameLibrary;

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A 24-bit picture of one colour.
void WritePicture(const std::string& path, int width, int height, uint32_t color) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  platform::WriteBmp24(path, std::vector<uint32_t>(static_cast<size_t>(width) * height, color), width, height);
}

// The stage with a message window, a wait mark and a streamed music file.
struct Stage : benchsupport::TalkBenchStage {
  Stage()
      : benchsupport::TalkBenchStage(
            "MsgWinFilename sys\\msgwin.bmp\nMsgWinPosY 520\nMsgWaitMarkFilename sys\\mark.bmp\nMsgWaitMarkPattern 4\n"
            "MsgWaitMarkSpeed 0.125\nMsgWaitMarkPosX 1216\nMsgWaitMarkPosY 660\nMsgNamePosX 40\nMsgNamePosY 532\n"
            "MsgStringPosX 80\nMsgStringPosY 584\nMsgFontSize 30\nMsgColorR 255\nMsgColorG 255\nMsgColorB 255\n"
            "MsgNameColorR 255\nMsgNameColorG 224\nMsgNameColorB 160\nMsgShadowBright 160\nMsgLineInterval 8\n"
            "MsgMaxCharNum 80\nMsgMaxLineNum 3\nMsgWinButtonPlateDisable 1\nMsgWinButtonPlatePosX 1280\n"
            "MsgWinButtonPlatePosY 720\n",
            [] {
              WritePicture("sys/msgwin.bmp", 1280, 200, 0x203060);
              WritePicture("sys/mark.bmp", 128, 32, 0xFF8000);
              soundgen::Signal tone;
              WriteFile("bgm/a.ogg", soundgen::MakeOgg(soundgen::MakeSamples(tone, 2, 44100, 44100 * 4), 2, 44100));
            }) {}
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

void FrameOf(Stage& stage, const std::function<void()>& draw) { stage.Present(draw); }

// The argument is the rasteriser's thread count (0: all cores).
void BM_MessageWindowFrame(benchmark::State& state) {
  Stage& stage = TheStage();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  CTalkMessageManager messages(stage.config.get(), false);
  messages.SetCharDelay(1);
  messages.SetAppearMotion(1, 10);
  MSG_INFO message;
  message.name = Utf8(u8"さくら");
  message.text = Utf8(u8"今日はとてもいい天気ですね。少し歩いてから帰ろうか。\n一緒に散歩に出かけましょう。川沿いの道がいいな。");
  for (auto _ : state) {
    // Typing, standing with the mark, erasing: one message after another.
    if (!messages.IsTextBusy()) {
      messages.SetMessage(message);
      messages.RequestTyping();
    } else if (!messages.IsTyping() && messages.GetWaitMarkTask()->IsVisible()) {
      messages.RequestEraseText();
    }
    messages.Update();
    FrameOf(stage, [&] { messages.Draw(); });
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MessageWindowFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same frame with the window picture alone.
void BM_WindowPictureFrame(benchmark::State& state) {
  Stage& stage = TheStage();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  CTalkMessageManager messages(stage.config.get(), false);
  messages.GetWinTask()->ShowAtOnce();
  for (auto _ : state) {
    messages.GetWinTask()->Update();
    FrameOf(stage, [&] { messages.GetWinTask()->Draw(); });
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowPictureFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The hand-over is a few microseconds, but every pass also waits for the worker's open and
// releases the channel, which take milliseconds. Those are left out of the figure, so the
// iteration count is fixed: sized by the figure alone, the run would take tens of minutes.
constexpr int kOpenIterations = 200;

// The channel Open alone is timed.
void TimeOpen(benchmark::State& state, CTalkSoundManager& sounds) {
  state.ResumeTiming();
  sounds.Open(0, 0, "bgm\\a.ogg");
  state.PauseTiming();
  sounds.Release(0, 0);
}

// The game thread's Open of a music channel after the worker opened the file ahead.
void BM_OpenPreloadedMusic(benchmark::State& state) {
  Stage& stage = TheStage();
  CTalkSoundManager sounds(stage.config.get());
  for (auto _ : state) {
    state.PauseTiming();
    sounds.Preload(0, 0, "bgm\\a.ogg");
    while (!sounds.GetPending()[0].opened) Sleep(1);
    TimeOpen(state, sounds);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenPreloadedMusic)->Iterations(kOpenIterations)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Reference: the same Open without a preload.
void BM_OpenMusic(benchmark::State& state) {
  Stage& stage = TheStage();
  CTalkSoundManager sounds(stage.config.get());
  for (auto _ : state) {
    state.PauseTiming();
    TimeOpen(state, sounds);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenMusic)->Iterations(kOpenIterations)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
