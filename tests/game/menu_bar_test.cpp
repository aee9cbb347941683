// The menu bar owned by a small stand-in screen on the running game: the screen samples the
// frame's input through the real loop, then updates its question window and its bar. Pictures
// made here: bar 177 x 720, buttons 9 x 5 cells of 100 x 50, effects 9 cells of 200 x 100.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/random.h"
#include "game/confirmation_window.h"
#include "game/menu_bar.h"
#include "game/menus/menu_drawing.h"
#include "gfx3d/matrix.h"
#include "game/random_background.h"
#include "game/title_sub_menu_mark.h"
#include "draw_log.h"
#include "game_runner.h"

namespace gametest {
namespace {

class MenuBarTest : public GameRunnerTest {
 protected:
  void SetUp() override {
    GameRunnerTest::SetUp();
    MakePicture("obj/e001_000.bmp", 177, 720);
    MakePicture("obj/e001_001.bmp", 900, 250);
    MakePicture("obj/e001_002.bmp", 1800, 100);
    MakePicture("obj/a003_000.bmp", 700, 40);
    MakePicture("obj/a003_002.bmp", 200, 250);
    MakePicture("obj/a003_001.bmp", 300, 120);
    Start();
    // Past the first scene's transition.
    ASSERT_GE(FramesUntil([this] {
                return !App().IsSceneTransition() && !App().m_SceneControl->IsChangingScene();
              }),
              0);
    window_ = std::make_unique<CConfirmationWindow>(&App());
    bar_.SetMediator(&App());
    bar_.SetConfirmationWindow(window_.get());
  }
  void TearDown() override {
    bar_.Release();
    window_.reset();
    GameRunnerTest::TearDown();
  }
  void MakePicture(const std::string& name, int w, int h) {
    const std::filesystem::path path = std::filesystem::path(folder_.host()) / name;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(platform::WriteBmp24(path.string(), std::vector<uint32_t>(static_cast<size_t>(w) * h, 0x405060), w, h));
  }
  // One frame of the stand-in screen.
  void ScreenFrame(const std::string& input = "") {
    Frame(input);
    int x = 0, y = 0;
    App().m_Mouse.GetPosition(x, y);
    window_->UpdateMouse(App().m_Mouse.IsLeftPressed() ? 1 : 0, x, y);
    window_->Update();
    bar_.Update();
  }
  void ClickAt(int x, int y) {
    ScreenFrame("0 move " + std::to_string(x) + " " + std::to_string(y) + "\n0 down left\n");
    ScreenFrame("0 up left\n");
  }
  // Where button i sits (its centre).
  POINT Centre(int i) {
    const POINT p = bar_.GetButton(i).GetPosition();
    return POINT{p.x + 50, p.y + 25};
  }
  int Current() { return App().m_SceneControl->GetCurrentScene(); }

  std::unique_ptr<CConfirmationWindow> window_;
  CMenuBar bar_;
};

TEST_F(MenuBarTest, EnablingFollowsTheSceneCounts) {
  struct Case {
    int games, replays;
    bool disabled[9];
  } cases[] = {
      {0, 0, {true, false, false, false, false, false, false, false, false}},
      {1, 0, {false, false, false, false, false, false, false, false, false}},
      {1, 1, {true, false, true, true, true, false, false, false, false}},
  };
  for (const Case& c : cases) {
    App().m_GameMainSceneCount = c.games;
    App().m_PlayViewSceneCount = c.replays;
    bar_.Init();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(bar_.GetButton(i).IsDisabled(), c.disabled[i]) << c.games << c.replays << i;
    // After an action every button but save-without-a-game is enabled again.
    bar_.SelectButton(1);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(bar_.GetButton(i).IsDisabled(), i == 0 && c.games == 0) << i;
    EXPECT_TRUE(bar_.GetButton(1).IsSelected());
  }
  App().m_GameMainSceneCount = 0;
  App().m_PlayViewSceneCount = 0;
}

TEST_F(MenuBarTest, LayoutAndTheStripRightOfAButtonAtScale) {
  App().m_ConfigData.SetScreenSize(1024, 576);
  bar_.Init();
  EXPECT_EQ(bar_.GetButton(0).GetPosition().x, 891);
  EXPECT_EQ(bar_.GetButton(2).GetPosition().y, 160);
  EXPECT_EQ(bar_.GetButton(8).GetPosition().y, 511);
  const RECT hit = bar_.GetButton(2).GetHitRect();
  EXPECT_EQ(hit.right, 1024);
  EXPECT_EQ(hit.bottom - hit.top, 40);
}

TEST_F(MenuBarTest, AClickInTheStripRequestsTheScreen) {
  App().m_GameMainSceneCount = 1;
  bar_.Init();
  // Near the screen's right edge, well right of the button's picture.
  ClickAt(App().m_ConfigData.GetScreenWidth() - 3, Centre(1).y);
  EXPECT_TRUE(bar_.IsLeaving());
  EXPECT_EQ(bar_.GetChosenButton(), 1);
  EXPECT_TRUE(bar_.GetButton(1).IsSelected());
  EXPECT_TRUE(App().IsSceneTransition());
  Frame();
  EXPECT_EQ(Current(), SceneId_Load);
  App().m_GameMainSceneCount = 0;
}

TEST_F(MenuBarTest, DisabledSaveCannotActAndTheDecideKeyActsOnTheHoveredButton) {
  bar_.Init();
  ClickAt(Centre(0).x, Centre(0).y);
  EXPECT_FALSE(bar_.IsLeaving());
  ScreenFrame("0 move " + std::to_string(Centre(5).x) + " " + std::to_string(Centre(5).y) + "\n");
  ScreenFrame("0 key_down SPACE\n");
  EXPECT_EQ(bar_.GetChosenButton(), 5);
  Frame();
  EXPECT_EQ(Current(), SceneId_Config);
}

TEST_F(MenuBarTest, QuestionsAnswerByYesNoAndCancel) {
  bar_.Init();
  // Back to the title, no: closes silently and the bar takes the mouse again.
  ClickAt(Centre(6).x, Centre(6).y);
  EXPECT_EQ(bar_.GetChosenButton(), 6);
  EXPECT_EQ(window_->GetKind(), kConfirmTitle);
  for (int n = 0; n < 35; ++n) ScreenFrame();
  ASSERT_EQ(window_->GetState(), CConfirmationWindow::kOpen);
  const POINT no = window_->GetButton(1).GetPosition();
  ClickAt(no.x + 5, no.y + 5);
  EXPECT_EQ(window_->GetState(), CConfirmationWindow::kClosing);
  EXPECT_FALSE(bar_.GetButton(6).IsSelected());
  for (int n = 0; n < 15; ++n) ScreenFrame();
  ASSERT_EQ(window_->GetState(), CConfirmationWindow::kClosed);
  // Quit, cancel key: closes.
  ClickAt(Centre(7).x, Centre(7).y);
  EXPECT_EQ(window_->GetKind(), kConfirmQuit);
  for (int n = 0; n < 35; ++n) ScreenFrame();
  ScreenFrame("0 key_down ESCAPE\n");
  ScreenFrame("0 key_up ESCAPE\n");
  EXPECT_EQ(window_->GetState(), CConfirmationWindow::kClosing);
  EXPECT_FALSE(bar_.IsLeaving());
  for (int n = 0; n < 15; ++n) ScreenFrame();
  // Quit, yes: the exit is requested with a 60-frame transition.
  ClickAt(Centre(7).x, Centre(7).y);
  for (int n = 0; n < 35; ++n) ScreenFrame();
  const POINT yes = window_->GetButton(0).GetPosition();
  ClickAt(yes.x + 5, yes.y + 5);
  EXPECT_TRUE(bar_.IsLeaving());
  Frame();
  EXPECT_EQ(Current(), SceneId_JumpToExit);
}

TEST_F(MenuBarTest, ReturnGoesBackAndMarksTheTitle) {
  const int before = Current();
  // An id that makes no scene, so that the stand-in bar is the only menu bar on screen.
  constexpr int kNoScene = 3;
  App().CallScene(kNoScene, 30);
  Frames(40);
  ASSERT_EQ(Current(), kNoScene);
  App().m_ConfigData.SetSetting(kConfigTitleSubMenuMark, 1);
  bar_.Init();
  ClickAt(Centre(8).x, Centre(8).y);
  EXPECT_EQ(bar_.GetChosenButton(), 8);
  EXPECT_EQ(App().m_ConfigData.GetSetting(kConfigTitleSubMenuMark), 3);
  Frame();
  EXPECT_EQ(Current(), before);
}

TEST_F(MenuBarTest, SubMenuMarkTable) {
  const int marks[][2] = {{0, 0}, {1, 3}, {2, 4}, {3, 3}, {4, 4}, {7, 7}};
  for (const auto& m : marks) {
    App().m_ConfigData.SetSetting(kConfigTitleSubMenuMark, m[0]);
    MarkTitleSubMenuReturn(&App());
    EXPECT_EQ(App().m_ConfigData.GetSetting(kConfigTitleSubMenuMark), m[1]) << m[0];
  }
  MarkTitleSubMenuReturn(nullptr);
}

TEST_F(MenuBarTest, IgnoresTheMouseDuringATransition) {
  bar_.Init();
  App().JumpScene(SceneId_Config, 1, 30);
  ClickAt(Centre(1).x, Centre(1).y);
  EXPECT_FALSE(bar_.IsLeaving());
  EXPECT_EQ(bar_.GetChosenButton(), -1);
}

// On the fixed clock the pick is a function of the millisecond.
TEST(RandomBackgroundTest, PicksFromTheListsByTheClock) {
  platform::UseManualClock(0);
  LumoGameSDK4th::Base::Math::CRandom random;
  const std::string bg = PickRandomBackground(random, kRandomBackground);
  EXPECT_EQ(PickRandomBackground(random, kRandomBackground), bg);
  EXPECT_EQ(bg.rfind("bg\\bg_000_", 0), 0u);
  LumoGameSDK4th::Base::Math::CRandom reference(0);
  const std::uint32_t n = reference.GenRand();
  const char* expected[] = {"000", "001", "002", "003", "004", "005", "006", "008",
                            "009", "017", "018", "020", "022", "023", "025"};
  EXPECT_EQ(bg, std::string("bg\\bg_000_") + expected[n % 15] + "_000.bmp");
  EXPECT_EQ(PickRandomBackground(random, kRandomFilter), "obj\\d002_00" + std::to_string(n % 5) + ".bmp");
  EXPECT_EQ(PickRandomBackground(random, 2), "");
  // Every millisecond of a second picks only listed names.
  for (int ms = 0; ms < 1000; ms += 7) {
    platform::UseManualClock(static_cast<DWORD>(ms));
    const std::string name = PickRandomBackground(random, kRandomBackground);
    for (const char* skipped : {"007", "010", "016", "019", "021", "024"}) EXPECT_EQ(name.find(skipped), std::string::npos);
  }
  platform::UseRealClock();
}

// The menus' turning emblem (cells 64 x 64 here), drawn by the save, load, configuration,
// gallery, replay and music screens alike: its top-left at (22, 18) of the 1280 layout, turned
// about its own vertical centre line, so that its centre stays put at every angle and size.
TEST_F(MenuBarTest, TheMenusEmblemTurnsInPlaceAtItsCorner) {
  MakePicture("obj/e000_001.bmp", 384, 64);
  GameSdk::G3::CTextureMulti picture;
  ASSERT_TRUE(LoadMenuPicture(picture, "obj\\e000_001.bmp", "test"));
  GameSdk::Objects::CDivideTexture sheet;
  sheet.Set(&picture, 6, 1);
  for (float s : {1.0f, 0.625f}) {
    D3DXMATRIX scale;
    GameSdk::G3::MatrixScaling(&scale, s, s, 1.0f);
    for (int angle : {0, 90, 180, -360, 400}) {
      SCOPED_TRACE(std::to_string(s) + " at " + std::to_string(angle));
      const std::vector<platform::DrawRecord> log = DrawsOf([&] { DrawMenuEmblem(sheet, &scale, s, 22.0f, 18.0f, angle, 5); });
      ASSERT_FALSE(log.empty());
      const DrawnBox box = UnionOf(log, [](const DrawnBox&) { return true; });
      // Turned part way, the near edge looks larger: the centre moves by a pixel or two.
      const float slack = angle % 90 == 0 ? 1.0f : 3.0f;
      EXPECT_NEAR(box.CentreX(), (22.0f + 32.0f) * s, slack);
      EXPECT_NEAR(box.CentreY(), (18.0f + 32.0f) * s, slack);
      if (angle % 180 == 0) {
        EXPECT_NEAR(box.left, 22.0f * s, 1.0f);
        EXPECT_NEAR(box.top, 18.0f * s, 1.0f);
        EXPECT_NEAR(box.right - box.left, 64.0f * s, 1.0f);
      }
      if (angle == 90) {
        EXPECT_LT(box.right - box.left, 2.0f);
      }
    }
  }
}

}  // namespace
}  // namespace gametest
