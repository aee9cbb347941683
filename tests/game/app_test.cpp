// The game's application object and its frame loop, run in the test process.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "game/my_app_base.h"
#include "game_runner.h"
#include "platform/kernel/files.h"

namespace gametest {
namespace {

class AppTest : public GameRunnerTest {};

TEST_F(AppTest, AFirstStartOpensEightHundredBySixHundredAndAsksForTheStartUpScene) {
  Start();
  int width = 0, height = 0;
  App().GetClientSize(width, height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  const GameSdk::Talk::CConfigData& config = App().m_ConfigData;
  EXPECT_EQ(config.GetSetting(50), 12);
  EXPECT_EQ(config.GetSetting(51), 12);
  EXPECT_EQ(config.GetSetting(52), 1);
  EXPECT_EQ(config.GetSetting(53), 2);
  EXPECT_EQ(App().m_RequestedWindowMode, 12);
  Frame();
  // The start-up scene (its pictures are not in this folder: a black frame).
  EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), SceneId_StartUp);
  EXPECT_FALSE(HasDebugLine("no scene for id 4"));
  ASSERT_TRUE(Shot());
  EXPECT_EQ(shot_width_, 800);
  EXPECT_EQ(Pixel(400, 300), 0u);
}

// In its mode 0 the game opens the window at the settings' size; a size past what a device can be
// made for (the largest texture, 2048 x 2048), however far out, opens held there, and the first
// frame sets the mode's own 1280 x 720, as for any other odd size.
TEST_F(AppTest, WindowSizesFromTheSettingsOpenAndSettleAtTheModesOwnSize) {
  {
    GameSdk::Talk::CConfigData config;
    config.Reset();
    config.SetGlobalData(4, 1);  // past the first start, whose size is its own
    config.SetSetting(30, 1);
    config.SetSetting(50, 0);
    ASSERT_TRUE(config.Save());
  }
  const struct {
    const char* width;
    const char* height;
    int opened_width, opened_height;  // the client area the window opens with
  } cases[] = {
      {"1280", "720", 1280, 720},
      {"1000", "500", 1000, 500},
      {"-1280", "720", 0, 720},
      {"0", "0", 0, 0},
      {"2048", "2048", 2048, 2048},
      {"2049", "720", 2048, 720},
      {"100000", "720", 2048, 720},
      {"2147483647", "720", 2048, 720},
      {"720", "2147483647", 720, 2048},
      {"2147483600", "2147483600", 2048, 2048},
      {"-2147483648", "-2147483648", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    folder_.Write("cfg/init.ini", std::string("FPS 60\nWindowWidth ") + c.width + "\nWindowHeight " + c.height + "\n");
    ASSERT_TRUE(script_.Load("cfg\\init.ini"));
    GameSdk::AppFrame::CWindowInfo info;
    CMyAppBase().GetWindowParameters(info);
    Start("3", info.width, info.height);
    RECT client{};
    GetClientRect(host_->GetWindowHandle(), &client);
    EXPECT_EQ(client.right, c.opened_width);
    EXPECT_EQ(client.bottom, c.opened_height);
    Frames(2);
    ASSERT_TRUE(Shot());
    EXPECT_EQ(shot_width_, 1280);
    EXPECT_EQ(shot_height_, 720);
    Stop();
  }
}

// The screen fit of globals 20-25 on three desktops, and the adapter's sizes in globals 30-35.
TEST_F(AppTest, ScreenFitAndAdapterModesAreRecordedAtStart) {
  struct Case {
    int width, height;
    int fit[6];  // global 20 + index: 1 when the screen is smaller than the size
  };
  const Case cases[] = {{1920, 1080, {0, 0, 0, 0, 0, 0}}, {1280, 1024, {0, 0, 0, 0, 0, 0}}, {1024, 768, {1, 0, 0, 1, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    platform::SetDesktopSizeForTest(c.width, c.height);
    platform::D3D8Config().window_modes = {{1024, 576}, {800, 600}};
    Start();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(App().m_ConfigData.GetGlobalData(20 + i), c.fit[i]) << i;
    // Listed: the desktop size itself and the two modes.
    const bool desktop_is_size[6] = {c.width == 1280 && c.height == 720, false, false, false,
                                     c.width == 1024 && c.height == 768, false};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(App().m_ConfigData.GetGlobalData(30 + i), (i == 1 || i == 5 || desktop_is_size[i]) ? 1 : 0) << i;
    }
    Stop();
  }
  EXPECT_TRUE(IsScreenLargeEnough(1280, 0, 1024));
  EXPECT_FALSE(IsScreenLargeEnough(1024, 0, 768));
  EXPECT_FALSE(IsScreenLargeEnough(1280, 6, 1024));
}

class RecordingListener : public IChangeWindow {
 public:
  RecordingListener(std::string* log, char name) : log_(log), name_(name) {}
  void OnBeforeChangeWindow() override { *log_ += std::string("b") + name_; }
  void OnAfterChangeWindow() override { *log_ += std::string("a") + name_; }
  void OnAfterChangeWindowLate() override { *log_ += std::string("l") + name_ + " "; }

 private:
  std::string* log_;
  char name_;
};

TEST_F(AppTest, SizeChangesTellTheListenersInOrderAndRebuildTheTalkSystems) {
  Start();
  std::string log;
  RecordingListener first(&log, '1'), second(&log, '2');
  CChangeWindowManager* manager = CChangeWindowManager::GetInstance();
  manager->AddListener(&first);
  manager->AddListener(&second);
  manager->AddListener(&first);  // listed once
  manager->RemoveListener(reinterpret_cast<IChangeWindow*>(&log));  // not listed: nothing
  EXPECT_EQ(manager->GetListenerCount(), 2u);
  Frame();
  const int builds = App().GetTalkManagerBuilds();
  App().ResetReplayTalkManager();
  struct Change {
    int mode, width, height;
  };
  for (const Change& c : {Change{0, 1280, 720}, Change{11, 1024, 768}, Change{10, 1280, 960}}) {
    SCOPED_TRACE(c.mode);
    log.clear();
    App().m_RequestedWindowMode = c.mode;
    Frame();
    EXPECT_EQ(log, "b1b2a1a2l1 l2 ");
    int width = 0, height = 0;
    App().GetClientSize(width, height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(App().m_ConfigData.GetSetting(50), c.mode);
    EXPECT_EQ(App().m_ConfigData.GetScreenWidth(), c.width);
    EXPECT_EQ(App().m_PlayViewTalkManager, nullptr);  // dropped
    ASSERT_NE(App().m_TalkManager, nullptr);
    ASSERT_TRUE(Shot());
    EXPECT_EQ(shot_width_, c.width);
    EXPECT_EQ(shot_height_, c.height);
  }
  EXPECT_EQ(App().GetTalkManagerBuilds(), builds + 3);
  // The same mode again changes nothing.
  log.clear();
  App().m_RequestedWindowMode = 10;
  Frame();
  EXPECT_EQ(log, "");
  manager->RemoveListener(&first);
  manager->RemoveListener(&second);
  EXPECT_EQ(manager->GetListenerCount(), 1u);  // the start-up scene listens too
}

TEST_F(AppTest, AWindowResizedFromOutsideSnapsBack) {
  Start();
  Frame();
  SetWindowPos(host_->GetWindowHandle(), nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
  Frame();
  int width = 0, height = 0;
  App().GetClientSize(width, height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
}

// Sized from outside while another window has the focus, the window snaps back, and its device
// cannot be reset until the window is active again: the frames that present nothing keep the
// frame rate all the same, and with the focus back the frames are presented again.
TEST_F(AppTest, AnInactiveWindowSizedFromOutsideKeepsTheFrameRateWithItsDeviceLost) {
  Start();
  Frame();
  Frame("0 focus_lost\n");
  SetWindowPos(host_->GetWindowHandle(), nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
  Frame();
  ASSERT_TRUE(App().m_DrawFrame.IsLost());
  const int64_t drawn = App().GetDrawnFrames();
  const DWORD begun = timeGetTime();
  Frames(60);
  // 60 frames at 60 a second (the first may find the timer's schedule behind and not wait).
  EXPECT_GE(timeGetTime() - begun, 900u);
  EXPECT_EQ(App().GetDrawnFrames(), drawn);
  Frame("0 focus_gained\n");
  Frame();
  EXPECT_FALSE(App().m_DrawFrame.IsLost());
  EXPECT_GT(App().GetDrawnFrames(), drawn);
}

TEST_F(AppTest, FullScreenFollowsConfigZeroAndAMaximizeMakesConfigZeroFollow) {
  Start();
  Frame();
  App().m_ConfigData.SetSetting(0, 32);
  App().ApplyConfig();
  Frame();
  EXPECT_EQ(App().GetFullScreenMode(), 32);
  EXPECT_EQ(App().m_ConfigData.GetSetting(0), 32);
  App().m_ConfigData.SetSetting(0, 0);
  App().ApplyConfig();
  Frame();
  EXPECT_EQ(App().GetFullScreenMode(), 0);
  // The window's own maximize goes full screen; the loop takes the mode into config 0.
  Frame("0 maximize\n");
  Frame();
  EXPECT_NE(App().GetFullScreenMode(), 0);
  EXPECT_EQ(App().m_ConfigData.GetSetting(0), App().GetFullScreenMode());
}

TEST_F(AppTest, ALostDeviceDrawsNothingUntilItIsResetThenAllRestore) {
  Start("14");
  Frame();
  const int64_t drawn = App().GetDrawnFrames();
  platform::LoseD3D8Device(nullptr, 3);
  Frames(3);
  EXPECT_LE(App().GetDrawnFrames(), drawn + 1);
  Frames(3);
  EXPECT_GT(App().GetDrawnFrames(), drawn + 1);
  EXPECT_FALSE(App().m_DrawFrame.IsLost());
}

TEST_F(AppTest, AnInactiveWindowIsNotUpdatedAndIgnoresTheFirstTwoInputUpdatesAfter) {
  Start();
  Frame();
  const int64_t updated = App().GetUpdatedFrames();
  Frame("0 focus_lost\n");
  Frames(2);
  EXPECT_EQ(App().GetUpdatedFrames(), updated);
  EXPECT_GT(App().GetDrawnFrames(), 0);
  Frame("0 focus_gained\n0 key_down SPACE\n");
  EXPECT_FALSE(App().m_VirtualKey.IsDown(0));
  Frame();
  EXPECT_FALSE(App().m_VirtualKey.IsDown(0));
  Frame();
  EXPECT_TRUE(App().m_VirtualKey.IsDown(0));
  EXPECT_EQ(App().GetUpdatedFrames(), updated + 3);
}

// A window uncovered asks for a paint: the last frame is presented again, outside the loop.
TEST_F(AppTest, AnExposedWindowIsPresentedAgain) {
  Start();
  Frames(2);
  const std::uint32_t frames = platform::GetFrameNumber();
  platform::QueueInputScript("0 expose\n");
  host_->PumpMessages();
  EXPECT_GT(platform::GetFrameNumber(), frames);
  // Not while the device is lost.
  platform::LoseD3D8Device(nullptr);
  const std::uint32_t lost = platform::GetFrameNumber();
  platform::QueueInputScript("0 expose\n");
  host_->PumpMessages();
  EXPECT_EQ(platform::GetFrameNumber(), lost);
  platform::EndD3D8DeviceLoss(nullptr);
}

TEST_F(AppTest, TheSeamAndUnknownIdsGiveABlackFrameAndOneLine) {
  for (const char* id : {"2", "3", "28", "-1"}) {
    SCOPED_TRACE(id);
    Start(id);
    Frames(2);
    EXPECT_TRUE(HasDebugLine(std::string("no scene for id ") + id));
    ASSERT_TRUE(Shot());
    EXPECT_EQ(Pixel(10, 10), 0u);
    Stop();
  }
  Start("oops");
  EXPECT_TRUE(HasDebugLine("TAMSEL_START_SCENE"));
  EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), 0);  // nothing asked but the normal start's
}

// A corrupt cfg.sav starts as a first start; cfg.sav is written at every exit, and a failing
// write leaves the previous one whole, with a line.
TEST_F(AppTest, TheConfigurationSurvivesCorruptFilesAndFailingWrites) {
  folder_.Write(folder_.SaveFile("cfg.sav"), "not a configuration");
  Start();
  EXPECT_EQ(App().m_ConfigData.GetSetting(50), 12);
  App().m_ConfigData.SetGlobalData(4, 1);
  Stop();
  std::ifstream in(folder_.SaveFile("cfg.sav"), std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(saved.size(), 100u);
  EXPECT_TRUE(std::filesystem::exists(folder_.SaveFile("read.sav")));
  // Global 4 set: the logo next time (config 30 is 1), at the saved size.
  Start();
  Frame();
  EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), SceneId_Logo);
  App().m_ConfigData.SetGlobalData(4, 0);
  platform::SetFileWriteFailure(true);
  Stop();
  platform::SetFileWriteFailure(false);
  std::ifstream again(folder_.SaveFile("cfg.sav"), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), saved);
  EXPECT_TRUE(HasDebugLine("the configuration was not saved"));
  // Config 30 = 0 sends a later start to the start-up scene.
  Start();
  App().m_ConfigData.SetSetting(30, 0);
  Stop();
  Start();
  Frame();
  EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), SceneId_StartUp);
}

}  // namespace
}  // namespace gametest
