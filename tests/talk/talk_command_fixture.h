// The talk runner for the picture and effect commands: a story runs for a frame, and what the
// picture manager holds afterwards (layers, their saved records, the shake and the blur) is
// what the tests read.
//
// The device reports too little texture memory for the loader thread and the look-ahead, so
// every load is the command's own: a load asked for with the kind and the parameters of an
// entry queued beforehand takes that entry. This shows which layer kind and parameters a
// command asked for even where this program makes no object of that kind.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "talk/talk_manager.h"
#include "talk_runner.h"

namespace talktest {

namespace GL = LumoGameSDK4th::GameLibrary;
using GraphicsData = GL::TalkCgImageManagerData::GraphicsData;

class TalkCommandTest : public TalkRunnerTest {
 protected:
  static constexpr int kScreenWidth = 1280;
  static constexpr int kScreenHeight = 720;

  void SetUp() override {
    platform::SetDirectDrawVideoMemory(0x2800000u, 0x2800000u);
    TalkRunnerTest::SetUp();
    if (HasFatalFailure()) return;
    CConfigData& config = Config(kScreenWidth, kScreenHeight);
    config.SetSetting(GL::kConfigScreenEffects, 1);
    config.SetSetting(GL::kConfigEffectSpeed, 100);
    config.SetSetting(GL::kConfigReadOnlySkip, 0);
    Manager();
  }
  void TearDown() override {
    TalkRunnerTest::TearDown();
    platform::ResetDirectDrawForTest();
  }

  int Fps() { return Config().GetFrameRate(); }

  // Plays the story from its start and runs one frame of the talk scene: the commands up to
  // the first one that ends the frame. beforeFrame runs once the script is loaded (which drops
  // queued loads) and before the frame.
  void Run(const std::string& story, const std::function<void()>& beforeFrame = {}) {
    ASSERT_TRUE(Play(story));
    if (beforeFrame) beforeFrame();
    Step();
  }
  // Runs a story with an entry queued for the load its command should ask for: true when the
  // command's load took it.
  bool RunTakes(const std::string& story, const std::function<void(GL::CTalkCgImageManager*)>& queue) {
    int queued = 0;
    Run(story, [&] {
      queue(&Pictures());
      queued = Pictures().GetPendingCount();
    });
    const int left = Pictures().GetPendingCount();
    Pictures().ClearPendingLoads();
    return queued == 1 && left == 0;
  }

  // The saved record of a layer, if the layer has one.
  std::optional<GraphicsData> Record(int layer) {
    const GL::TalkCgImageManagerData data = Pictures().GetData();
    for (const GraphicsData& r : data.layers) {
      if (r.inUse != 0 && r.layer == layer) return r;
    }
    return std::nullopt;
  }
  // The position the layer was last placed at.
  POINT Placed(int layer) {
    const std::optional<GraphicsData> r = Record(layer);
    return r ? POINT{r->setPosition[0], r->setPosition[1]} : POINT{-99999, -99999};
  }

  // A picture on a layer at once, to show what a command removes or replaces.
  void Fill(int layer, const char* file = "red.bmp") { ASSERT_TRUE(Pictures().LoadImage(layer, true, file)); }
  bool Has(int layer) { return Pictures().FindLayer(layer) != nullptr; }
};

}  // namespace talktest
