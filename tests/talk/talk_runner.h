// The talk runner: a talk manager on the headless window's software device, playing a story
// written in the script compiler's text form, stepped frame by frame with scripted clicks and
// keys as its owning scene would drive it (Input, UpdateMsgButtons, Update, Draw).
//
//   class MyTest : public talktest::TalkRunnerTest {};
//   TEST_F(MyTest, Something) {
//     ASSERT_TRUE(Play("LoadBg file=bg\\a.bmp\nUpdateCg ms=0\nWait ms=100\n"));
//     Step(3);
//     EXPECT_NE(Pictures().FindLayer(...), nullptr);
//     Click();
//   }
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "objects/texture_pool.h"
#include "talk/talk_manager.h"
#include "talk_window_fixture.h"

namespace talktest {

class TalkRunnerTest : public TalkWindowTest {
 protected:
  using CTalkManager = LumoGameSDK4th::GameLibrary::CTalkManager;

  void SetUp() override {
    TalkWindowTest::SetUp();
    keys_.AddKey(kKeyNo, &keyboard_, VK_ESCAPE);
    keys_.AddKey(kKeySkip, &keyboard_, VK_CONTROL);
    UseSettings(settings_);
    WritePicture("sys/msgwin.bmp", kWidth, 140, {0x203060});
  }
  void TearDown() override {
    manager_.reset();
    pool_.Clear();
    TalkWindowTest::TearDown();
  }

  // Settings lines of "cfg\init.ini" besides the frame rate; call before Manager().
  void Settings(const std::string& lines) { UseSettings(settings_ + lines); }

  // The talk manager, built on first use (replay mode as given then).
  CTalkManager& Manager(bool replay = false) {
    if (!manager_) manager_ = std::make_unique<CTalkManager>(&Config(), &pool_, &keys_, &mouse_, replay);
    return *manager_;
  }
  LumoGameSDK4th::GameLibrary::CTalkCgImageManager& Pictures() { return *Manager().GetPictureManager(); }
  LumoGameSDK4th::GameLibrary::CTalkMessageManager& Messages() { return *Manager().GetMessageManager(); }
  LumoGameSDK4th::GameLibrary::CTalkSoundManager& Sounds() { return *Manager().GetSoundManager(); }
  LumoGameSDK4th::GameLibrary::TalkManagerData& Data() { return Manager().GetLiveData(); }

  // Compiles the story into `file` (a path of the current folder, Windows form) and plays it.
  bool Play(const std::string& source, const std::string& file = "scr\\story.txt", bool replay = false) {
    const std::vector<uint8_t> bytes = CompileScript(source);
    if (bytes.empty()) return false;
    std::string host = file;
    for (char& c : host) {
      if (c == '\\') c = '/';
    }
    folder_.Write(host, std::string(bytes.begin(), bytes.end()));
    return Manager(replay).PlayScript(file.c_str());
  }

  // One frame of the owning scene: window messages and input devices sampled (with the
  // input-script lines given), Input with the clicks, the buttons, Update, and (when asked)
  // Draw into a presented frame.
  void Step(bool left = false, bool right = false, const std::string& input = "") {
    Frame(input);
    Manager().Input(left, right, -1, -1);
    Manager().UpdateMsgButtons();
    Manager().Update();
    if (draw_) Present(0xFF000000u, [this] { Manager().Draw(); });
    ++frames_;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  void Click() { Step(true); }
  void RightClick() { Step(false, true); }
  // A key (virtual-key name, e.g. "CONTROL", "DOWN") held down for `frames` frames, then let go.
  void HoldKey(const char* name, int frames) {
    Step(false, false, std::string("0 key_down ") + name + "\n");
    for (int i = 1; i < frames; ++i) Step();
    Step(false, false, std::string("0 key_up ") + name + "\n");
  }
  // A frame in which the mouse reports this wheel delta (negative: a notch away from the user).
  void Wheel(int delta) { Step(false, false, "0 move 5 5\n0 wheel " + std::to_string(-delta) + "\n"); }
  // Steps until the condition holds; the steps taken, or -1 after `limit`.
  int StepUntil(const std::function<bool()>& done, int limit = 600) {
    for (int n = 0; n <= limit; ++n) {
      if (done()) return n;
      if (n < limit) Step();
    }
    return -1;
  }
  // The id of the command at the cursor.
  uint32_t CurrentId() { return Manager().GetCommandControl()->GetCurrentId(); }
  // Steps (clicking when a message waits for it) until the script has ended.
  int PlayToEnd(int limit = 2000) {
    return StepUntil(
        [this] {
          if (Manager().IsScriptEnded()) return true;
          if (Messages().IsTextBusy() && !Messages().IsTyping()) Step(true);
          return Manager().IsScriptEnded();
        },
        limit);
  }

  // 60 frames a second and a message window that shows at once.
  std::string settings_ =
      "FPS 60\n"
      "MsgWinFilename sys\\msgwin.bmp\nMsgWinPosX 0\nMsgWinPosY 440\nMsgWinShowType 0\n"
      "MsgStringPosX 80\nMsgStringPosY 520\nMsgFontSize 48\nMsgMaxCharNum 60\nMsgMaxLineNum 3\n"
      "MsgWinButtonPlateDisable 1\n";
  LumoGameSDK4th::GameBase::CTexturePool pool_;
  std::unique_ptr<CTalkManager> manager_;
  bool draw_ = false;
  int frames_ = 0;
};

}  // namespace talktest
