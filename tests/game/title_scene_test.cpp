// The title on the fixed clock in the game runner: states and their frames, the fade-in, the
// decorations, the card cascade, the prompt's bounce, the menus with their cancel paths, the
// return marks, the quit question and the web page's address.
#include <filesystem>

#include "game/game_runner.h"
#include "game/squash_stretch_bounce.h"
#include "game/title_scene.h"
#include "game/title_sub_menu_mark.h"
#include "platform/kernel/shell.h"
#include "soundgen.h"

namespace gametest {
namespace {

class TitleSceneTest : public GameRunnerTest {
 protected:
  void Pictures() {
    const struct {
      const char* name;
      int w, h;
      uint32_t colour;
    } pictures[] = {{"obj/d000_003.bmp", 578, 60, 0x708090},   {"obj/d000_004.bmp", 1920, 200, 0x406890},
                    {"obj/d000_005.bmp", 1600, 200, 0x407868}, {"obj/a003_002.bmp", 648, 400, 0x406080},
                    {"obj/a003_000.bmp", 3472, 120, 0x304050}};
    for (const auto& p : pictures) {
      const std::filesystem::path host = std::filesystem::path(folder_.host()) / p.name;
      std::filesystem::create_directories(host.parent_path());
      ASSERT_TRUE(platform::WriteBmp24(host.string(), std::vector<uint32_t>(size_t(p.w) * p.h, p.colour), p.w, p.h));
    }
  }
  CTitleScene* Title() {
    return dynamic_cast<CTitleScene*>(App().m_SceneControl->GetTaskControl()->GetTask(SceneId_Title));
  }
  void StartTitle() {
    Pictures();
    Start("6");
    ASSERT_GE(FramesUntil([&] { return Title() != nullptr && Title()->GetState() != 0; }, 10), 0);
  }
  // Frames until the title's state is `state`; -1 past the limit.
  int Until(int state, int limit = 200) {
    return FramesUntil([&] { return Title()->GetState() == state && Title()->GetTransitionPhase() == -1; }, limit);
  }
  void ClickAt(int x, int y) {
    Frame("0 move " + std::to_string(x) + " " + std::to_string(y) + "\n0 down left\n");
    Frame("0 up left\n");
  }
  // The centre of main button i (or sub-menu button i) in the 800 x 600 window.
  void ClickButton(GameSdk::Objects::CButton& b) {
    const RECT r = b.GetHitRect();
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void Key(const char* key) {
    Frame(std::string("0 key_down ") + key + "\n");
    Frame(std::string("0 key_up ") + key + "\n");
  }
  // From the seam to the main menu: the prompt's click and the flip.
  void ToMainMenu() {
    StartTitle();
    ASSERT_GE(Until(4), 0);
    Key("SPACE");
    ASSERT_GE(Until(11), 0);
  }
};

TEST_F(TitleSceneTest, FadesInWaitsShowsThePromptAndFlipsTheMainMenuIn) {
  StartTitle();
  CTitleScene* t = Title();
  EXPECT_EQ(t->GetState(), 1);
  EXPECT_EQ(t->GetFadeIn(), 255 - 255 * 2 / 30);  // after its second update
  const float a0 = t->GetAngle(0), a1 = t->GetAngle(1), a2 = t->GetAngle(2);
  Frame();
  EXPECT_NEAR(t->GetAngle(0) - a0, 0.2f, 1e-4);
  EXPECT_NEAR(t->GetAngle(1), a1 - 0.1f + (a1 < 0.1f ? 360.0f : 0.0f), 1e-3);
  EXPECT_NEAR(t->GetAngle(2) - a2, 0.1f, 1e-4);
  // State 1 waits 30 frames (the fade-in ends in its 30th frame), state 2 fades the prompt in
  // over 30.
  EXPECT_EQ(Until(2), 29);
  EXPECT_FALSE(t->IsFadingIn());
  EXPECT_EQ(Until(4), 30);
  EXPECT_EQ(t->GetPromptAlpha(), 255);
  // The cancel key works as the decide key on the prompt: 30 frames of split, then the cards.
  Frame("0 key_down ESCAPE\n");
  EXPECT_EQ(t->GetState(), 5);
  Frame("0 key_up ESCAPE\n");
  // 30 frames after the key's frame (the key-up frame is the first).
  EXPECT_EQ(FramesUntil([&] { return t->GetState() == 11; }), 29);
  EXPECT_EQ(t->GetSplit(), 64);
  EXPECT_EQ(t->GetPromptAlpha(), 0);
  EXPECT_EQ(t->GetTransitionPhase(), 20);
  // The cascade: each card turns in 10 steps, the next starts at step 5 of the one before.
  std::vector<int> card_steps;
  for (int f = 0; f < 8; ++f) {
    Frame();
    card_steps.push_back(t->GetItemStep(0) * 100 + t->GetItemStep(1) * 10 + t->GetItemStep(2));
  }
  EXPECT_EQ(card_steps, (std::vector<int>{100, 200, 300, 400, 500, 610, 720, 830}));
  const int rest = FramesUntil([&] { return t->GetTransitionPhase() == -1; });
  EXPECT_EQ(8 + rest, 5 * 5 + 10 + 1);  // the last card starts at 25, ends at 35, then phase 30
  EXPECT_TRUE(t->GetManager(0).IsVisible());
  EXPECT_FALSE(t->GetManager(1).IsVisible());
}

TEST_F(TitleSceneTest, PromptBounceHalfSwingsShrink) {
  SquashStretchBounce b;
  b.autoStart = 2;
  b.startMode = 1;
  b.factorX = b.factorY = 1.5f;
  b.decrementX = b.decrementY = 0.5f;
  b.duration = 120;
  b.bounces = 9;
  b.Start();
  std::vector<int> halves;
  std::vector<int> widest;
  int frames = 0, widest_x = 1000;
  int dir = b.direction;
  while (b.running != 0 && frames < 200) {
    b.Update();
    ++frames;
    if (b.direction == -1) widest_x = std::max(widest_x, b.scaleX.GetValue());
    if (b.direction != dir || b.running == 0) {
      halves.push_back(frames);
      if (dir == -1) widest.push_back(widest_x);
      frames = 0;
      widest_x = 1000;
      dir = b.direction;
    }
  }
  // Each bounce: out, back; n-th half swing 13 / (n + 2) frames (the turning frame counted in
  // the next half).
  ASSERT_GE(halves.size(), 19u);
  EXPECT_EQ(widest.front(), 1500);  // wider and flatter first
  EXPECT_EQ(b.scaleX.GetValue(), 1000);
  EXPECT_EQ(b.scaleY.GetValue(), 1000);
  const int expected[10] = {6, 4, 3, 2, 2, 1, 1, 1, 1, 1};
  for (int n = 0; n < 10; ++n) EXPECT_EQ(b.HalfSwing(n), expected[n]) << n;
  // Idle with auto-start off: nothing starts by itself.
  SquashStretchBounce idle = b;
  for (int i = 0; i < 600; ++i) idle.Update();
  EXPECT_EQ(idle.running, 0);
}

TEST_F(TitleSceneTest, MenusCancelPathsMarksAndTheQuitQuestion) {
  ToMainMenu();
  CTitleScene* t = Title();
  // Cancel on the main menu: the cards flip out, the prompt returns at full alpha.
  Key("ESCAPE");
  // Six cards out (35 frames from the key's frame), the end seen in the next (states 15, 16),
  // state 4 one frame later; the key-up frame was the cascade's first.
  EXPECT_EQ(Until(4), 36);
  EXPECT_EQ(t->GetPromptAlpha(), 255);
  EXPECT_FALSE(t->GetManager(0).IsVisible());
  Key("SPACE");
  ASSERT_GE(Until(11), 0);
  // Extras (state 30 -> 35), then cancel back to the main menu.
  ClickButton(t->GetMainButton(2));
  ASSERT_GE(Until(35), 0);
  EXPECT_TRUE(t->GetManager(2).IsVisible());
  Key("ESCAPE");
  ASSERT_GE(Until(11), 0);
  // Return marks: 3 releases main buttons 1 and 3; 4 the three extras.
  t->GetMainButton(1).Select();
  t->GetMainButton(3).Select();
  App().m_ConfigData.SetSetting(kConfigTitleSubMenuMark, 1);
  MarkTitleSubMenuReturn(&App());
  Frame();
  EXPECT_FALSE(t->GetMainButton(1).IsSelected());
  EXPECT_FALSE(t->GetMainButton(3).IsSelected());
  EXPECT_EQ(App().m_ConfigData.GetSetting(kConfigTitleSubMenuMark), 0);
  for (int i = 2; i < 5; ++i) t->GetSubButton(i).Select();
  App().m_ConfigData.SetSetting(kConfigTitleSubMenuMark, 4);
  Frame();
  for (int i = 2; i < 5; ++i) EXPECT_FALSE(t->GetSubButton(i).IsSelected()) << i;
  // Quit: the question; cancel closes it and re-enables Quit; no does the same.
  ClickButton(t->GetMainButton(5));
  EXPECT_TRUE(t->GetMainButton(5).IsSelected());
  ASSERT_GE(FramesUntil([&] { return t->GetConfirmation()->GetState() == CConfirmationWindow::kOpen; }), 0);
  EXPECT_EQ(t->GetConfirmation()->GetKind(), kConfirmQuit);
  Key("ESCAPE");
  EXPECT_FALSE(t->GetMainButton(5).IsSelected());
  ASSERT_GE(FramesUntil([&] { return t->GetConfirmation()->GetState() == CConfirmationWindow::kClosed; }), 0);
  ClickButton(t->GetMainButton(5));
  ASSERT_GE(FramesUntil([&] { return t->GetConfirmation()->GetState() == CConfirmationWindow::kOpen; }), 0);
  ClickButton(t->GetConfirmation()->GetButton(1));
  EXPECT_FALSE(t->GetMainButton(5).IsSelected());
  ASSERT_GE(FramesUntil([&] { return t->GetConfirmation()->GetState() == CConfirmationWindow::kClosed; }), 0);
  // Start with the prologue seen: the start menu (state 20 -> 25); cancel back.
  App().m_ConfigData.SetGlobalData(2, 1);
  ClickButton(t->GetMainButton(0));
  ASSERT_GE(Until(25), 0);
  EXPECT_TRUE(t->GetManager(1).IsVisible());
  Key("ESCAPE");
  ASSERT_GE(Until(11), 0);
  // Not seen: a new game at once.
  App().m_ConfigData.SetGlobalData(2, 0);
  ClickButton(t->GetMainButton(0));
  EXPECT_TRUE(App().IsSceneTransition());
  Frames(70);
  EXPECT_EQ(App().m_CurrentGameMainScene != nullptr || App().m_SceneControl->GetCurrentScene() != SceneId_Title, true);
}

// The web page: "http://" + DownLoadURL as the title passes it, through the stand-in's record;
// what the stand-in would open is decided by its address check.
TEST_F(TitleSceneTest, WebPageAddressesThroughTheShellRecord) {
  struct Case {
    const char* setting;
    const char* passed;
    bool openable;
  };
  const Case cases[] = {{"example.org/", "http://example.org/", true},
                        {"", "http://", false},
                        {"/etc/passwd", "http:///etc/passwd", false},
                        // The settings store ends a value at its first blank.
                        {"example.org/a b", "http://example.org/a", true},
                        // One argument, never a shell: the semicolon is only a character.
                        {"example.org/;rm -rf ~", "http://example.org/;rm", true}};
  ToMainMenu();
  CTitleScene* t = Title();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    Settings(std::string("DownLoadURL ") + c.setting + "\n");
    platform::RecordShellCallsForTest(c.openable ? 42 : 5);
    platform::ClearDebugOutputLines();
    t->GetMainButton(4).Unselect();
    ClickButton(t->GetMainButton(4));
    const std::vector<platform::ShellCall> calls = platform::RecordedShellCalls();
    platform::StopRecordingShellCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].verb, "open");
    EXPECT_EQ(calls[0].file, c.passed);
    EXPECT_EQ(platform::IsOpenableWebAddress(calls[0].file), c.openable);
    EXPECT_EQ(HasDebugLine("could not be opened"), !c.openable);
    // Once per showing of the main menu: a second click does nothing.
    platform::RecordShellCallsForTest(42);
    ClickButton(t->GetMainButton(4));
    EXPECT_TRUE(platform::RecordedShellCalls().empty());
    platform::StopRecordingShellCalls();
  }
}

// A size change while the title shows: the title starts again from state 0 with its music, at
// the new size's places.
TEST_F(TitleSceneTest, AWindowSizeChangeRestartsTheTitleWithItsMusic) {
  soundgen::Signal tone;
  tone.frequency = 440;
  const std::vector<uint8_t> ogg = soundgen::MakeOgg(soundgen::MakeSamples(tone, 2, 44100, 44100), 2, 44100);
  ASSERT_FALSE(ogg.empty());
  folder_.Write("bgm/bgm09.ogg", std::string(ogg.begin(), ogg.end()));
  ToMainMenu();
  CTitleScene* t = Title();
  ASSERT_TRUE(App().m_BgmSound.IsPlaying());
  // In the 800 x 600 window the buttons sit at 0.625 of their places.
  EXPECT_EQ(t->GetMainButton(1).GetPosition().x, 300);
  EXPECT_EQ(t->GetMainButton(1).GetPosition().y, 255);
  App().m_BgmSound.Stop();
  App().m_RequestedWindowMode = 0;
  Frame();
  ASSERT_EQ(Title(), t);  // the same scene, started again
  EXPECT_LE(t->GetState(), 1);
  EXPECT_TRUE(t->IsFadingIn());
  EXPECT_FALSE(t->GetManager(0).IsVisible());
  EXPECT_TRUE(App().m_BgmSound.IsPlaying());
  EXPECT_EQ(t->GetMainButton(1).GetPosition().x, 480);
  EXPECT_EQ(t->GetMainButton(1).GetPosition().y, 409);
  ASSERT_TRUE(Shot());
  EXPECT_EQ(shot_width_, 1280);
  EXPECT_EQ(shot_height_, 720);
  // The states run again with their frame counts, and the menu answers at the new places.
  const int to_prompt = Until(2);
  EXPECT_GE(to_prompt, 28);
  EXPECT_LE(to_prompt, 30);
  EXPECT_EQ(Until(4), 30);
  Key("SPACE");
  ASSERT_GE(Until(11), 0);
  ClickButton(t->GetMainButton(2));
  EXPECT_GE(Until(35), 0);
}

}  // namespace
}  // namespace gametest
