// The button manager with real buttons on a recording sheet of five 20 x 20 cells (normal, over,
// selected, selected-over, disabled in columns 0 to 4) and hover effects that count their
// updates and draws and take three updates to appear or disappear.
#include <gtest/gtest.h>

#include <stdexcept>

#include "game/button_manager.h"
#include "game_runner.h"
#include "objects/recording_texture.h"

namespace gametest {
namespace {

using GameSdk::Objects::CButton;

class CountingEffect : public GameSdk::Objects::CMotionTextureBase {
 public:
  int updates = 0;
  int draws = 0;
  void Update() override {
    ++updates;
    CMotionTextureBase::Update();
  }
  void DrawMatrix(const D3DXMATRIX*) override { ++draws; }
  void OnStartIn() override { steps_ = 0; }
  void OnStartOut() override { steps_ = 0; }
  bool StepIn() override { return ++steps_ >= 3; }
  bool StepOut() override { return ++steps_ >= 3; }

 private:
  int steps_ = 0;
};

class ButtonManagerTest : public ::testing::Test {
 protected:
  // Buttons at x = 0, 30, 60 (y = 0); button 1 at x = 10 overlaps button 0 when `overlap`.
  void Place(bool overlap = false) {
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(buttons_[i].Create(&sheet_, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0));
      buttons_[i].SetPosition(i == 1 && overlap ? 10 : 30 * i, 0);
      manager_.AddButton(&buttons_[i], &effects_[i]);
    }
    manager_.SetActive(true);
  }
  // One frame as a scene runs it: mouse, update, task draw. Returns the draws of the sheet.
  std::vector<objectstest::DrawCall> Frame(int x, int y, bool click = false) {
    manager_.UpdateMouse(click ? 1 : 0, x, y);
    manager_.Update();
    sheet_.calls.clear();
    manager_.Draw();
    return sheet_.calls;
  }

  objectstest::RecordingTexture sheet_{100, 20};
  CButton buttons_[3];
  CountingEffect effects_[3];
  CButtonManager manager_;
};

TEST_F(ButtonManagerTest, EmptyManagerDoesNothingAndIndicesAreRangeChecked) {
  manager_.SetActive(true);
  EXPECT_TRUE(Frame(5, 5, true).empty());
  EXPECT_EQ(manager_.GetCount(), 0);
  EXPECT_THROW(manager_.GetEntry(0), std::out_of_range);
  EXPECT_THROW(manager_.IsPressed(-1), std::out_of_range);
}

// The table of mouse routing: where the mouse is, which button it is over and which pressed.
TEST_F(ButtonManagerTest, FirstButtonWhoseRectangleHoldsTheMouseTakesIt) {
  struct Case {
    bool overlap;
    bool active;
    int x;
    int pressed;  // -1 none
  } cases[] = {
      {false, true, 5, 0},    {false, true, 35, 1}, {false, true, 65, 2}, {false, true, 25, -1},
      {true, true, 15, 0},    // the overlap belongs to the button added first
      {true, true, 25, 1},    // right of button 0: button 1 again
      {false, false, 5, -1},  // inactive: nobody hovers or is pressed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "overlap " << c.overlap << " active " << c.active << " x " << c.x);
    manager_.Clear();
    Place(c.overlap);
    manager_.SetActive(c.active);
    Frame(c.x, 5);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(buttons_[i].IsMouseOver(), i == c.pressed) << i;
    Frame(c.x, 5, true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(manager_.IsPressed(i), i == c.pressed) << i;
  }
}

TEST_F(ButtonManagerTest, EffectsFollowTheMouseFromButtonToButton) {
  Place();
  Frame(5, 5);
  EXPECT_TRUE(effects_[0].IsAppearing());
  Frame(5, 5);
  Frame(5, 5);
  EXPECT_EQ(effects_[0].GetState(), CountingEffect::kShown);
  // A to B in one frame: B starts appearing and A disappearing in the same update.
  Frame(35, 5);
  EXPECT_TRUE(manager_.IsMouseEntered(1));
  EXPECT_TRUE(effects_[1].IsAppearing());
  EXPECT_TRUE(effects_[0].IsDisappearing());
  Frame(35, 5);
  Frame(35, 5);
  EXPECT_EQ(effects_[1].GetState(), CountingEffect::kShown);
  // Leaving every button: told to leave after the advance, so it moves from the next frame on.
  const int before = effects_[1].updates;
  Frame(90, 5);
  EXPECT_TRUE(effects_[1].IsDisappearing());
  Frame(90, 5);
  Frame(90, 5);
  EXPECT_TRUE(effects_[1].IsDisappearing());
  Frame(90, 5);
  EXPECT_FALSE(effects_[1].IsVisible());
  EXPECT_EQ(effects_[1].updates, before + 4);
}

TEST_F(ButtonManagerTest, SharedEffectAdvancesOnceAndIsDrawnPerEntry) {
  CountingEffect shared;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(buttons_[i].Create(&sheet_, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0));
    buttons_[i].SetPosition(30 * i, 0);
    manager_.AddButton(&buttons_[i], &shared);
  }
  manager_.SetActive(true);
  Frame(35, 5);
  EXPECT_TRUE(shared.IsAppearing());
  EXPECT_EQ(shared.updates, 1);
  EXPECT_EQ(shared.draws, 2);
}

TEST_F(ButtonManagerTest, InactiveManagerStillMovesAndDrawsEffectsButNoButtons) {
  Place();
  Frame(5, 5);
  ASSERT_TRUE(effects_[0].IsAppearing());
  manager_.SetActive(false);
  const auto calls = Frame(5, 5);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(buttons_[0].IsMouseOver());
  EXPECT_EQ(effects_[0].draws, 2);
  EXPECT_EQ(effects_[0].updates, 2);
}

TEST_F(ButtonManagerTest, BrightnessIsTheTaskDrawsAlphaOnly) {
  Place();
  manager_.GetEntry(1).brightness = 80;
  const auto calls = Frame(90, 5);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Alpha(), 255);
  EXPECT_EQ(calls[1].Alpha(), 80);
  sheet_.calls.clear();
  D3DXMATRIX identity;
  GameSdk::G3::MatrixIdentity(&identity);
  manager_.Draw(&identity, 0xC0FFFFFFu);
  ASSERT_EQ(sheet_.calls.size(), 3u);
  EXPECT_EQ(sheet_.calls[1].Alpha(), 0xC0);
  // Hovered button 0 draws its over cell (column 1).
  Frame(5, 5);
  EXPECT_EQ(static_cast<int>(sheet_.calls[0].sx0) / 20, 1);
}

class ButtonManagerAppTest : public GameRunnerTest {};

TEST_F(ButtonManagerAppTest, EffectSwitchOffAdvancesButNeverDraws) {
  Start();
  objectstest::RecordingTexture sheet{100, 20};
  CButton button;
  CountingEffect effect;
  ASSERT_TRUE(button.Create(&sheet, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0));
  button.SetPosition(0, 0);
  CButtonManager manager;
  manager.SetMediator(&App());
  manager.AddButton(&button, &effect);
  manager.SetActive(true);
  App().m_ConfigData.SetSetting(GameSdk::Talk::kConfigButtonEffects, 0);
  manager.UpdateMouse(0, 5, 5);
  manager.Update();
  manager.Draw();
  D3DXMATRIX identity;
  GameSdk::G3::MatrixIdentity(&identity);
  manager.DrawEffects(&identity);
  EXPECT_TRUE(effect.IsAppearing());
  EXPECT_EQ(effect.draws, 0);
  App().m_ConfigData.SetSetting(GameSdk::Talk::kConfigButtonEffects, 1);
  manager.Draw();
  EXPECT_EQ(effect.draws, 1);
}

}  // namespace
}  // namespace gametest
