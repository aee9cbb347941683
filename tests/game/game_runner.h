// The game runner: the game's application object (CApp) with its real frame loop in the test
// process, on the headless backend with a clock that moves 1 ms per ms slept (so the frame-rate
// wait is deterministic), driven frame by frame with input-script lines.
//
//   class MyTest : public gametest::GameRunnerTest {};
//   TEST_F(MyTest, Something) {
//     WriteStory("00_00_00", "ShowMsg text=\"...\"\n");
//     Start("14");                 // the TAMSEL_START_SCENE seam: a new game
//     Frames(5);
//     EXPECT_EQ(App().m_GameData.GetSystemInt(kSystemScenarioStep), 1);
//     Frame("0 key_down SPACE\n");  // input-script lines for this frame
//   }
//
// The inner tasks are the game's own: the talk scene (clicks from the game's OK key) and the
// choice scene (Pick(n) waits until it takes clicks, then clicks option n with the mouse).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_base.h"
#include "app/app_initializer.h"
#include "app/game_window.h"
#include "game/app.h"
#include "game/change_window.h"
#include "game/game_choice_scene.h"
#include "game/game_main_scene.h"
#include "gfx3d/texture_text.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/dsound/dsound.h"
#include "platform/window/backend.h"
#include "talk/talk_test_support.h"

namespace gametest {

class GameRunnerTest : public ::testing::Test {
 protected:
  struct Host : GameSdk::AppFrame::CGameAppBase {};

  void SetUp() override {
    platform::UseAutoAdvanceClock(1000);
    platform::ClearDebugOutputLines();
    platform::ResetWindowSystemForTest();
    platform::ResetD3D8Config();
    platform::ResetDirectSoundForTest();
    Settings("");
    CGameMainSceneFactory::SetTaskMaker([this](int id) -> IGameMainTask* {
      ++tasks_made_[id < 0 || id > 4 ? 0 : id];
      return nullptr;
    });
  }
  void TearDown() override {
    Stop();
    CGameMainSceneFactory::SetTaskMaker({});
    unsetenv("TAMSEL_START_SCENE");
    GameSdk::AppFrame::SetInitializerScriptForTest(nullptr);
    platform::ResetDirectSoundForTest();
    platform::ResetD3D8Config();
    platform::ResetWindowSystemForTest();
    platform::UseRealClock();
  }

  // "cfg\init.ini": the frame rate and window settings, then `lines`.
  void Settings(const std::string& lines) {
    folder_.Write("cfg/init.ini",
                  "AppName TamselTest\nFPS 60\nWindowWidth 1280\nWindowHeight 720\nWindowTitle TamselTest\n"
                  "MsgWinFilename sys\\msgwin.bmp\nMsgWinPosX 0\nMsgWinPosY 440\nMsgWinShowType 0\n"
                  "MsgStringPosX 80\nMsgStringPosY 520\nMsgFontSize 32\nMsgMaxCharNum 60\nMsgMaxLineNum 3\n"
                  // The plate's hover area runs from its position to the screen's corner: at (0, 0)
                  // it would take every click, wherever the mouse is.
                  "MsgWinButtonPlateDisable 1\nMsgWinButtonPlatePosX 1280\nMsgWinButtonPlatePosY 720\n"
                  "MsgWinButtonPlatePlayViewDisable 1\nMsgWinButtonPlatePlayViewPosX 1280\n"
                  "MsgWinButtonPlatePlayViewPosY 720\n" +
                      lines);
    ASSERT_TRUE(script_.Load("cfg\\init.ini"));
    GameSdk::AppFrame::SetInitializerScriptForTest(&script_);
  }

  // A story script "scr\ep_<code>.txt" (or a "sys_1 " code's variant) from its text form.
  void WriteStory(const std::string& code, const std::string& source) {
    std::string path = "scr/ep_" + code + ".txt";
    if (code.rfind("sys_1 ", 0) == 0) path = "sys_1/scr/ep_" + code.substr(6) + ".txt";
    const std::vector<uint8_t> bytes = CompileScript(source);
    folder_.Write(path, std::string(bytes.begin(), bytes.end()));
  }
  // A one-message story script.
  void WriteMessageStory(const std::string& code, const std::string& text) {
    WriteStory(code, "ShowMsgWindow\nShowMsg text=\"" + text + "\"\n");
  }

  // Makes the window (the size the game itself would ask for, unless given), the CApp, and runs
  // its start-up. `start_scene` is the TAMSEL_START_SCENE value ("" for the normal start).
  void Start(const std::string& start_scene = "", int width = 1280, int height = 720) {
    if (start_scene.empty()) {
      unsetenv("TAMSEL_START_SCENE");
    } else {
      setenv("TAMSEL_START_SCENE", start_scene.c_str(), 1);
    }
    host_ = std::make_unique<Host>();
    host_->CreateWindow();
    GameSdk::AppFrame::CWindowInfo info;
    info.width = width;
    info.height = height;
    ASSERT_TRUE(host_->GetWindow()->Create(info));
    GameSdk::AppFrame::CAppManager::GetInstance()->RegisterApp(host_.get());
    ShowWindow(host_->GetWindowHandle(), SW_SHOW);
    app_ = std::make_unique<CApp>();
    app_->StartUp();
  }
  // Ends the game as the loop's end does (scenes go, the configuration is saved).
  void Stop() {
    if (!app_) return;
    app_.reset();
    GameSdk::G3::CTextureTextPool::GetInstance()->Clear();
    GameSdk::AppFrame::CAppManager::GetInstance()->UnregisterApp(host_.get());
    host_->DestroyWindow();
    host_.reset();
  }

  CApp& App() { return *app_; }
  GameSdk::Talk::CGameData& Data() { return app_->m_GameData; }
  int Step() { return Data().GetSystemInt(kSystemScenarioStep); }

  // One frame of the loop: the input-script lines for it, the window's messages, RunFrame.
  void Frame(const std::string& input = "") {
    if (!input.empty()) platform::QueueInputScript(input);
    host_->PumpMessages();
    app_->RunFrame();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Waits until the application's interval timer, the thread the sound fades run on, has taken
  // every tick due by the clock's time: it then waits on the clock, having seen that time.
  // False when it did not within the clock's settle bound.
  bool SettleSoundTimers() {
    return platform::SettleManualClockThread(host_->GetIntervalTimer()->GetThreadId());
  }
  // Frames until the condition holds; the frames run, or -1 after `limit`.
  template <class F>
  int FramesUntil(F done, int limit = 600) {
    for (int n = 0; n <= limit; ++n) {
      if (done()) return n;
      if (n < limit) Frame();
    }
    return -1;
  }
  // The running choice scene, or null.
  CGameSelectionScene* Choice() {
    CGameMainScene* scene = app_ ? app_->m_CurrentGameMainScene : nullptr;
    if (scene == nullptr) return nullptr;
    return dynamic_cast<CGameSelectionScene*>(
        scene->GetInnerSceneControl()->GetTaskControl()->GetTask(GameMainTaskId_Selection));
  }
  // The centre of option n's hit rectangle, in client pixels.
  POINT OptionCentre(int n) {
    const RECT r = Choice()->GetOption(n).GetHitRect();
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // A left click at (x, y): down in one frame, up in the next.
  void ClickAt(int x, int y) {
    Frame("0 move " + std::to_string(x) + " " + std::to_string(y) + "\n0 down left\n");
    Frame("0 up left\n");
  }
  // Waits until the choice takes clicks, then clicks option n; false when it never did.
  bool Pick(int n) {
    if (FramesUntil([&] { return Choice() != nullptr && Choice()->GetState() == CGameSelectionScene::kChoosing; }) < 0) {
      return false;
    }
    const POINT centre = OptionCentre(n);
    ClickAt(centre.x, centre.y);
    return true;
  }
  // A click of the OK key (Space) over two frames.
  void Click() {
    Frame("0 key_down SPACE\n");
    Frame("0 key_up SPACE\n");
  }

  // The last presented frame and one of its pixels (0x00RRGGBB).
  bool Shot() {
    return platform::GetPresentedFrame(host_->GetWindowHandle(), shot_, shot_width_, shot_height_);
  }
  uint32_t Pixel(int x, int y) const { return shot_[static_cast<size_t>(y) * shot_width_ + x] & 0x00FFFFFFu; }

  bool HasDebugLine(const std::string& part) {
    for (const std::string& line : platform::DebugOutputLines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  UserDataFolder folder_;
  GameSdk::AppFrame::CInitializerScript script_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<CApp> app_;
  int tasks_made_[5] = {};
  std::vector<uint32_t> shot_;
  int shot_width_ = 0;
  int shot_height_ = 0;
};

}  // namespace gametest
