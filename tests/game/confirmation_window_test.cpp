// The confirmation window on the running game's application: pictures made here (message
// strips 700 x 40, buttons 2 x 5 cells of 100 x 50, panels 2 x 1 cells of 150 x 120), frames
// counted update by update, draws read from the device's draw log.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/confirmation_window.h"
#include "draw_log.h"
#include "game_runner.h"

namespace gametest {
namespace {
using GameSdk::Objects::CButton;

// Drives the window directly: a test calls Update itself, so one call is one step of the
// animation. The application is started only to supply configuration, device and pictures.
class ConfirmationWindowTest : public GameRunnerTest {
 protected:
  void SetUp() override {
    GameRunnerTest::SetUp();
    Picture("obj/a003_000.bmp", 700, 40, 0x102030);
    Picture("obj/a003_002.bmp", 200, 250, 0x406080);
    Picture("obj/a003_001.bmp", 300, 120, 0x808080);
    Start();
    // Comes after Start, because the window works on the running application.
    window_ = std::make_unique<CConfirmationWindow>(&App());
  }
  void TearDown() override {
    // The window holds a pointer to the application, so it has to go before the base class tears
    // that down. The draw log is switched off as well, in case a test left it on.
    window_.reset();
    platform::SetD3D8DrawLog(false);
    GameRunnerTest::TearDown();
  }
  void Picture(const std::string& name, int w, int h, uint32_t colour) {
    const std::filesystem::path path = std::filesystem::path(folder_.host()) / name;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(platform::WriteBmp24(path.string(), std::vector<uint32_t>(static_cast<size_t>(w) * h, colour), w, h));
  }
  // Updates until the state changes; the updates run.
  int UpdatesWhile(int state, int limit = 100) {
    // Counting starts at 1, so the result includes the update that changed the state: 35 for an
    // opening. -1 means the state outlasted the limit, and a window in some other state from the
    // start gives 1.
    for (int n = 1; n <= limit; ++n) {
      window_->Update();
      if (window_->GetState() != state) return n;
    }
    return -1;
  }
  // Needs a closed window, since Open does nothing on an open one. The assertion checks the 35
  // updates on each use.
  void OpenFully(int kind) {
    window_->Open(kind);
    ASSERT_EQ(UpdatesWhile(CConfirmationWindow::kOpening), 35);
  }
  // Records a single Draw without an Update, so looking at the picture does not move the animation
  // on. The log is cleared first and copied before logging is switched off.
  std::vector<platform::DrawRecord> Draws() {
    platform::SetD3D8DrawLog(true);
    platform::ClearD3D8DrawLog();
    window_->Draw();
    std::vector<platform::DrawRecord> log = platform::D3D8DrawLog();
    platform::SetD3D8DrawLog(false);
    return log;
  }
  size_t DrawCount() { return Draws().size(); }
  // Presses 2 pixels inside the button's corner and runs one update. Tests that count updates have
  // to include each click.
  void Click(int button) {
    const POINT p = window_->GetButton(button).GetPosition();
    window_->UpdateMouse(1, p.x + 2, p.y + 2);
    window_->Update();
  }

  std::unique_ptr<CConfirmationWindow> window_;
};

TEST_F(ConfirmationWindowTest, OpensInThirtyFiveUpdatesAndClosesInFifteen) {
  window_->Open(kConfirmQuit);
  ConfirmationPanels& panels = window_->GetPanels();
  for (int n = 1; n <= 15; ++n) {
    window_->Update();
    SCOPED_TRACE(n);
    // The first half moves from the first update, the second from the sixth.
    EXPECT_EQ(panels.offset[0].GetStep(), n < 10 ? n : 10);
    EXPECT_EQ(panels.offset[1].GetStep(), n <= 5 ? 0 : n - 5);
    // The alpha grows by 17 an update, from 17 at the first to 255 at the fifteenth. The flash
    // jumps to 200 in that same update and then needs twenty more to fade.
    EXPECT_EQ(window_->GetAlphaValue(), n * 255 / 15);
    EXPECT_EQ(window_->GetFlashValue(), n < 15 ? 0 : 200);
  }
  EXPECT_TRUE(panels.done);
  int last = 200;
  for (int n = 16; n <= 35; ++n) {
    window_->Update();
    EXPECT_LT(window_->GetFlashValue(), last) << n;
    last = window_->GetFlashValue();
    // The flash reaches 0 and the window counts as open in the same update, the thirty-fifth.
    EXPECT_EQ(window_->GetState(), n < 35 ? CConfirmationWindow::kOpening : CConfirmationWindow::kOpen) << n;
  }
  EXPECT_EQ(last, 0);
  EXPECT_EQ(window_->GetStrip(), 4);
  window_->Close();
  EXPECT_TRUE(window_->IsFading());
  EXPECT_EQ(UpdatesWhile(CConfirmationWindow::kClosing), 15);
  // The buttons are released at the end of the closing, so they may not be used on a closed
  // window.
  EXPECT_FALSE(window_->GetButton(0).IsCreated());
}

TEST_F(ConfirmationWindowTest, ClicksCountOnlyWhenOpenAndOnlyOnce) {
  window_->Open(kConfirmTitle);
  // These 34 clicks use up 34 of the 35 opening updates. None may count or be kept for later;
  // otherwise the answer would be Yes before button 1 is pressed.
  for (int n = 0; n < 34; ++n) Click(0);
  EXPECT_EQ(window_->GetAnswer(), CConfirmationWindow::kAnswerNone);
  window_->Update();
  ASSERT_EQ(window_->GetState(), CConfirmationWindow::kOpen);
  Click(1);
  EXPECT_EQ(window_->GetAnswer(), CConfirmationWindow::kAnswerNo);
  Click(0);
  // The first answer stands: a click on the other button changes nothing until the window is
  // opened again.
  EXPECT_EQ(window_->GetAnswer(), CConfirmationWindow::kAnswerNo);
  // Open while open is ignored; the answer stays.
  window_->Open(kConfirmQuit);
  EXPECT_EQ(window_->GetKind(), kConfirmTitle);
  window_->Close();
  // A second Close neither restarts nor shortens the fade, which still takes 15 updates.
  window_->Close();
  EXPECT_EQ(UpdatesWhile(CConfirmationWindow::kClosing), 15);
  OpenFully(kConfirmQuit);
  EXPECT_EQ(window_->GetAnswer(), CConfirmationWindow::kAnswerNone);
  Click(0);
  EXPECT_EQ(window_->GetAnswer(), CConfirmationWindow::kAnswerYes);
}

TEST_F(ConfirmationWindowTest, KindsPickStripsAndUnknownKindsKeepTheLast) {
  const int strips[] = {4, 5, 2, 1, 3, 6, 0};
  for (int kind = 0; kind <= 6; ++kind) {
    window_->Open(kind);
    EXPECT_EQ(window_->GetStrip(), strips[kind]) << kind;
    // The window has to be closed completely before the next kind, because Open would otherwise be
    // ignored.
    window_->Close();
    UpdatesWhile(CConfirmationWindow::kClosing);
  }
  window_->Open(9);
  // Strip 0 is left over from kind 6, the last one in the loop. The kind itself is still stored as
  // 9, so kind and strip no longer belong together.
  EXPECT_EQ(window_->GetStrip(), 0);
  EXPECT_EQ(window_->GetKind(), 9);
}

TEST_F(ConfirmationWindowTest, ScaledPlacementAndHitRectangles) {
  // Gives a scale of 0.8 and is set before opening, so a 100 x 50 cell becomes 80 x 40 and the
  // clickable area has to shrink with it.
  App().m_ConfigData.SetScreenSize(1024, 576);
  OpenFully(kConfirmQuit);
  CButton& yes = window_->GetButton(0);
  CButton& no = window_->GetButton(1);
  EXPECT_EQ(yes.GetPosition().x, 244);
  EXPECT_EQ(yes.GetPosition().y, 249);
  EXPECT_EQ(no.GetPosition().x, 520);
  EXPECT_EQ(no.GetPosition().y, 249);
  const RECT hit = yes.GetHitRect();
  EXPECT_EQ(hit.right - hit.left, 80);
  EXPECT_EQ(hit.bottom - hit.top, 40);
  // Just outside the scaled cell: no answer.
  window_->UpdateMouse(1, 244 + 81, 252);
  window_->Update();
  EXPECT_EQ(window_->GetAnswer(), CConfirmationWindow::kAnswerNone);
}

TEST_F(ConfirmationWindowTest, SwitchedOffAnswersYesAtOnceAndDrawsNothing) {
  App().m_ConfigData.SetSetting(GameSdk::Talk::kConfigConfirmations, 0);
  window_->Open(kConfirmQuit);
  // No update has run: state and answer are set within Open, and the Close below finishes at once
  // too.
  EXPECT_EQ(window_->GetState(), CConfirmationWindow::kOpen);
  EXPECT_EQ(window_->GetAnswer(), CConfirmationWindow::kAnswerYes);
  EXPECT_EQ(DrawCount(), 0u);
  window_->Close();
  EXPECT_EQ(window_->GetState(), CConfirmationWindow::kClosed);
}

// The fills are the untextured draws: the backdrop first, the flash last while flashing.
TEST_F(ConfirmationWindowTest, DrawsBackdropUnderAndFlashOver) {
  window_->Open(kConfirmQuit);
  // One update past the start of the flash, so its alpha must lie strictly between 0 and 200.
  for (int n = 0; n < 16; ++n) window_->Update();
  std::vector<platform::DrawRecord> log = Draws();
  ASSERT_GE(log.size(), 8u);
  EXPECT_EQ(log.front().textures[0], nullptr);
  // The alpha sits in the top byte and the colour below it, so this is black at 220. The flash is
  // told apart by its white colour bits.
  EXPECT_EQ(log.front().vertices[0].diffuse, 220u << 24);
  EXPECT_EQ(log.back().textures[0], nullptr);
  EXPECT_EQ(log.back().vertices[0].diffuse & 0xFFFFFFu, 0xFFFFFFu);
  const uint32_t flash = log.back().vertices[0].diffuse >> 24;
  EXPECT_GT(flash, 0u);
  EXPECT_LT(flash, 200u);
  // 16 + 19 makes the full 35 updates. With the flash gone, the last draw is a textured one again.
  for (int n = 0; n < 19; ++n) window_->Update();
  ASSERT_EQ(window_->GetState(), CConfirmationWindow::kOpen);
  log = Draws();
  EXPECT_EQ(log.front().vertices[0].diffuse, 220u << 24);
  EXPECT_NE(log.back().textures[0], nullptr);
}

TEST_F(ConfirmationWindowTest, MissingPicturesDrawOnlyTheFillsAndKeepTheTimings) {
  std::filesystem::remove_all(std::filesystem::path(folder_.host()) / "obj");
  window_->Open(kConfirmQuit);
  EXPECT_EQ(UpdatesWhile(CConfirmationWindow::kOpening), 35);
  // The one draw left is the backdrop, since the flash has ended by then. The timing must not
  // depend on whether the pictures were loaded.
  EXPECT_EQ(DrawCount(), 1u);
  window_->Close();
  EXPECT_EQ(UpdatesWhile(CConfirmationWindow::kClosing), 15);
}

// Open, the four panel cells (150 x 120 here) stand centred on (351, 228) and (695, 228) of the
// 1280 layout, scaled with the window.
TEST_F(ConfirmationWindowTest, PanelsStandCentredOnTheirPointsAtEverySize) {
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{800, 450}}) {
    SCOPED_TRACE(w);
    App().m_ConfigData.SetScreenSize(w, h);
    const float s = static_cast<float>(w) / 1280.0f;
    OpenFully(kConfirmQuit);
    const std::vector<platform::DrawRecord> log = Draws();
    // The panels are the draws from 168 to 288 of the layout (a texture tile each).
    for (const float centre : {351.0f, 695.0f}) {
      // A panel may be drawn in several tiles, so they are joined before measuring. The two
      // centres are 344 apart, so the limit of 100 around each keeps the other panel's tiles out.
      const DrawnBox box = UnionOf(log, [&](const DrawnBox& b) {
        return std::abs(b.top - 168.0f * s) < 1.0f && std::abs(b.bottom - 288.0f * s) < 1.0f &&
               std::abs(b.CentreX() - centre * s) < 100.0f * s;
      });
      EXPECT_NEAR(box.CentreX(), centre * s, 1.0f) << centre;
      EXPECT_NEAR(box.right - box.left, 150.0f * s, 1.0f) << centre;
      EXPECT_LE(box.right, static_cast<float>(w)) << centre;
    }
    // The next size needs a fully closed window, or its Open would be ignored.
    window_->Close();
    UpdatesWhile(CConfirmationWindow::kClosing);
  }
}

}  // namespace
}  // namespace gametest
