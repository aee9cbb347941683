// The first-start screen in the game runner (no saved data): sizes, preview, check box, OK with
// its pulse, the question in the resized window, and the hand-over to the logo.
#include <filesystem>

#include "game/game_runner.h"
#include "game/logo_scene.h"
#include "game/start_up_scene.h"

namespace gametest {
namespace {

class StartUpSceneTest : public GameRunnerTest {
 protected:
  void TearDown() override {
    GameRunnerTest::TearDown();
    platform::SetDesktopSizeForTest(0, 0);
  }
  CStartUpScene* Scene() {
    return dynamic_cast<CStartUpScene*>(App().m_SceneControl->GetTaskControl()->GetTask(SceneId_StartUp));
  }
  // The screen's and the question's button sheets at the sample game's sizes (plain colours).
  void Pictures() {
    const struct {
      const char* name;
      int w, h;
      uint32_t colour;
    } pictures[] = {{"obj/a001_001.bmp", 720, 200, 0x406890}, {"obj/a001_002.bmp", 144, 200, 0x408050},
                    {"obj/a001_003.bmp", 32, 160, 0x807040},  {"obj/a004_001.bmp", 160, 90, 0x5080A0},
                    {"obj/a004_002.bmp", 320, 180, 0x303030}, {"obj/a003_002.bmp", 648, 400, 0x406080},
                    {"obj/a003_000.bmp", 3472, 120, 0x304050}};
    for (const auto& p : pictures) {
      const std::filesystem::path host = std::filesystem::path(folder_.host()) / p.name;
      std::filesystem::create_directories(host.parent_path());
      ASSERT_TRUE(platform::WriteBmp24(host.string(), std::vector<uint32_t>(size_t(p.w) * p.h, p.colour), p.w, p.h));
    }
  }
  void StartScreen(int desktop_w, int desktop_h) {
    Pictures();
    platform::SetDesktopSizeForTest(desktop_w, desktop_h);
    Start();
    ASSERT_GE(FramesUntil([&] { return Scene() != nullptr && !App().IsSceneTransition(); }, 20), 0);
  }
  std::string At(int x, int y) { return "0 move " + std::to_string(x) + " " + std::to_string(y) + "\n"; }
  // A left click at (x, y) over two frames.
  void ClickAt(int x, int y) {
    Frame(At(x, y) + "0 down left\n");
    Frame("0 up left\n");
  }
  void Client(int& w, int& h) { App().GetClientSize(w, h); }
};

TEST_F(StartUpSceneTest, ChoosesASizeAsksInTheNewWindowAndGoesToTheLogo) {
  StartScreen(1920, 1080);
  int w = 0, h = 0;
  Client(w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  CStartUpScene* s = Scene();
  EXPECT_TRUE(s->GetOkButton().IsDisabled());  // no choice yet
  // Hover size 3 (1280 x 960): the preview fades in by 10 a frame.
  Frame(At(248 + 10, 345 + 48 + 10));
  EXPECT_EQ(s->GetPreview().alpha, 10);
  EXPECT_FLOAT_EQ(s->GetPreview().e, 0.15625f);
  EXPECT_FLOAT_EQ(s->GetPreview().boxW, 300.0f);
  EXPECT_FLOAT_EQ(s->GetPreview().boxH, 168.75f);
  EXPECT_FLOAT_EQ(s->GetPreview().windowW, 200.0f);
  EXPECT_FLOAT_EQ(s->GetPreview().windowH, 150.0f);
  EXPECT_FLOAT_EQ(s->GetPreview().boxX, 250.0f);
  EXPECT_FALSE(s->GetPreview().IsTooLarge());
  Frames(30);
  EXPECT_EQ(s->GetPreview().alpha, 255);
  // Away from the sizes it fades out again.
  Frame(At(20, 20));
  EXPECT_EQ(s->GetPreview().alpha, 245);

  // A new configuration has config 30 = 1: the box starts unticked; ticking gives 0 (come back
  // to this screen), unticking 1 again.
  EXPECT_EQ(App().m_ConfigData.GetSetting(30), 1);
  EXPECT_FALSE(s->GetCheckBox().IsSelected());
  ClickAt(200, 505);
  EXPECT_EQ(App().m_ConfigData.GetSetting(30), 0);
  EXPECT_TRUE(s->GetCheckBox().IsSelected());
  ClickAt(200, 505);
  EXPECT_EQ(App().m_ConfigData.GetSetting(30), 1);

  // Size 0 pressed: chosen, global 10, OK enabled, the 30-frame pulse.
  Frame(At(258, 355) + "0 down left\n");
  EXPECT_EQ(s->GetChoice(), 0);
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(10), 0);
  EXPECT_TRUE(s->GetSizeButton(0)->IsSelected());
  EXPECT_FALSE(s->GetOkButton().IsDisabled());
  int pulse_frames = 1;
  EXPECT_TRUE(s->IsPulsing());
  Frame("0 up left\n");
  while (s->IsPulsing() && pulse_frames < 100) {
    Frame();
    ++pulse_frames;
  }
  // The counter runs 30 frames from the press's frame; the 30th reaches its end and rests, so
  // the growing copy is drawn in 29.
  EXPECT_EQ(pulse_frames, 29);
  // OK: the row of size 0 is written and the window becomes 1280 x 720.
  ClickAt(328 + 20, 456 + 10);
  EXPECT_EQ(s->GetPhase(), CStartUpScene::kAsking);
  EXPECT_EQ(App().m_ConfigData.GetSetting(51), 0);
  EXPECT_EQ(App().m_ConfigData.GetSetting(52), 0);
  EXPECT_EQ(App().m_ConfigData.GetSetting(53), 0);
  ASSERT_GE(FramesUntil([&] { return Scene()->GetConfirmation()->GetState() == CConfirmationWindow::kOpen; }, 80), 0);
  s = Scene();
  Client(w, h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_EQ(s->GetConfirmation()->GetKind(), kConfirmFirstStart);
  EXPECT_EQ(s->GetChoice(), 0);  // kept across the size change
  // Yes: the window closes, 30 frames of the logo pictures, first start recorded, the logo.
  const RECT yes = s->GetConfirmation()->GetButton(0).GetHitRect();
  ClickAt((yes.left + yes.right) / 2, (yes.top + yes.bottom) / 2);
  ASSERT_GE(FramesUntil([&] { return Scene()->GetPhase() == CStartUpScene::kWaiting; }, 40), 0);
  int waited = 0;
  while (Scene() != nullptr && Scene()->GetPhase() == CStartUpScene::kWaiting && waited < 60) {
    Frame();
    ++waited;
  }
  EXPECT_EQ(waited, 30);
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(4), 1);
  Frames(2);
  EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), SceneId_Logo);
}

TEST_F(StartUpSceneTest, AnsweringNoReturnsTo800x600WithTheChoiceKept) {
  StartScreen(1920, 1080);
  ClickAt(248 + 127 + 10, 355);  // size 1
  ClickAt(328 + 20, 456 + 10);
  ASSERT_GE(FramesUntil([&] { return Scene()->GetConfirmation()->GetState() == CConfirmationWindow::kOpen; }, 80), 0);
  int w = 0, h = 0;
  Client(w, h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 576);
  const RECT no = Scene()->GetConfirmation()->GetButton(1).GetHitRect();
  ClickAt((no.left + no.right) / 2, (no.top + no.bottom) / 2);
  Frames(20);
  Client(w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(App().m_ConfigData.GetSetting(51), 12);
  EXPECT_EQ(Scene()->GetPhase(), CStartUpScene::kChoosing);
  EXPECT_EQ(Scene()->GetChoice(), 1);
  EXPECT_TRUE(Scene()->GetSizeButton(1)->IsSelected());
}

TEST_F(StartUpSceneTest, SizesTheDesktopCannotHoldAreDisabledAndNeverPreviewed) {
  StartScreen(1024, 768);
  CStartUpScene* s = Scene();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s->GetSizeButton(i)->IsDisabled(), i == 0 || i == 3) << i;
  Frame(At(258, 355));
  Frames(3);
  EXPECT_EQ(s->GetPreview().alpha, 0);
  ClickAt(258, 355);
  EXPECT_EQ(s->GetChoice(), -1);
  EXPECT_TRUE(s->GetOkButton().IsDisabled());
  // A size larger than the desktop box, shown anyway, gets the red warning.
  WindowSizePreview preview;
  preview.Show(3, 0.0f);
  EXPECT_FLOAT_EQ(preview.e, 0.2f);
  EXPECT_TRUE(preview.IsTooLarge());
  preview.Show(4, 0.0f);
  EXPECT_FALSE(preview.IsTooLarge());
}

}  // namespace
}  // namespace gametest
