// Buttons driven like a menu drives them: the mouse moves and clicks through the window's input
// script, the frame samples the mouse, and the button gets the cursor and the click. The cell a
// button draws is read from a recording sheet of five 20 x 20 cells (normal, over, selected,
// selected-over, disabled in columns 0 to 4).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "../gfx3d/texture_fixture.h"
#include "app/app_base.h"
#include "app/input.h"
#include "gfx3d/texture_single.h"
#include "objects/button.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/window/backend.h"
#include "recording_texture.h"

namespace objectstest {
namespace {

using namespace LumoGameSDK4th::Base;
using LumoGameSDK4th::GameBase::CButton;
using LumoGameSDK4th::GameBase::CButtonEx;

class ButtonTest : public ::testing::Test {
 protected:
  struct Host : AppFrame::CAppBase {};

  void SetUp() override {
    platform::ResetWindowSystemForTest();
    platform::ResetD3D8Config();
    host_.CreateWindow();
    AppFrame::CWindowInfo info;
    info.width = 160;
    info.height = 120;
    ASSERT_TRUE(host_.GetWindow()->Create(info));
    AppFrame::CAppManager::GetInstance()->RegisterApp(&host_);
    // The device of the application's window, for the pictures and the filter states.
    ASSERT_TRUE(g3::CDirect3D8Manager::GetInstance()->Initialize(host_.GetWindowHandle()));
    ASSERT_TRUE(mouse_.Create());
    Pump();
  }
  void TearDown() override {
    mouse_.Release();
    g3::CDirect3D8Manager::GetInstance()->Finalize(host_.GetWindowHandle());
    AppFrame::CAppManager::GetInstance()->UnregisterApp(&host_);
    host_.DestroyWindow();
    platform::ResetD3D8Config();
    platform::ResetWindowSystemForTest();
  }
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // One frame of a menu: this frame's input, the mouse sampled, the button fed and drawn.
  // Returns what Update returned.
  bool Frame(CButton& button, const char* script = "") {
    platform::QueueInputScript(script);
    Pump();
    mouse_.Update();
    int x = 0, y = 0;
    mouse_.GetPosition(x, y);
    const bool toggled = button.Update(x, y, mouse_.IsLeftPressed());
    button.UpdateAutoRelease();
    sheet_.calls.clear();
    button.Draw(0xFFFFFFFFu);
    return toggled;
  }
  // The column of the cell drawn in the last frame, -1 when nothing was drawn.
  int DrawnCell() const { return sheet_.calls.empty() ? -1 : static_cast<int>(sheet_.calls.back().sx0) / 20; }
  void Create(CButton& button) {
    ASSERT_TRUE(button.Create(&sheet_, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0));
    button.SetPosition(40, 30);
  }

  Host host_;
  Input::CMouse mouse_;
  RecordingTexture sheet_{100, 20};
};

// What one frame must show.
struct Step {
  const char* input;
  bool toggled, over, entered, pressed, released, selected;
  int cell;
};

void Play(ButtonTest* test, CButton& button, const std::vector<Step>& steps,
          const std::function<bool(CButton&, const char*)>& frame, const std::function<int()>& cell) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(testing::Message() << "frame " << i << " '" << s.input << "'");
    EXPECT_EQ(frame(button, s.input), s.toggled);
    EXPECT_EQ(button.IsMouseOver(), s.over);
    EXPECT_EQ(button.IsMouseEntered(), s.entered);
    EXPECT_EQ(button.IsPressed(), s.pressed);
    EXPECT_EQ(button.IsReleased(), s.released);
    EXPECT_EQ(button.IsSelected(), s.selected);
    EXPECT_EQ(cell(), s.cell);
  }
}

#define PLAY(button, ...)                                                                              \
  Play(this, button, __VA_ARGS__, [this](CButton& b, const char* in) { return Frame(b, in); }, \
       [this] { return DrawnCell(); })

constexpr const char* kInside = "0 move 45 35\n";
constexpr const char* kOutside = "0 move 10 10\n";
constexpr const char* kClick = "0 down left\n0 up left\n";

TEST_F(ButtonTest, AToggleButtonHoversSelectsAndIgnoresTheCursorUntilSelectedClicksAreOn) {
  CButton button;
  Create(button);
  //      input                                toggled over  entered press release sel  cell
  PLAY(button, {{kOutside, false, false, false, false, false, false, 0},
                {kInside, false, true, true, false, false, false, 1},
                {"", false, true, false, false, false, false, 1},
                {kClick, true, false, false, true, false, true, 2},
                // Selected, and clicks on a selected button are off: no hover, no toggle. (A
                // click in each of two frames in a row reads as a held button: one frame apart.)
                {"", false, false, false, false, false, true, 2},
                {kClick, false, false, false, false, false, true, 2},
                {kOutside, false, false, false, false, false, true, 2},
                {kInside, false, false, false, false, false, true, 2}});
  button.SetSelectedEnabled(true);
  PLAY(button, {{"", false, true, false, false, false, true, 3},
                {kClick, true, true, false, false, true, false, 1},
                {kOutside, false, false, false, false, false, false, 0},
                // Entering again counts once more.
                {kInside, false, true, true, false, false, false, 1},
                {"", false, true, false, false, false, false, 1}});
}

TEST_F(ButtonTest, TheClickCountsWhereTheButtonGoesDownInsideTheHitRectangle) {
  CButton button;
  Create(button);
  button.SetSelectedEnabled(true);
  // Right and bottom edges lie outside, left and top inside.
  PLAY(button, {{"0 move 60 35\n0 down left\n0 up left\n", false, false, false, false, false, false, 0},
                {"", false, false, false, false, false, false, 0},
                {"0 move 45 50\n0 down left\n0 up left\n", false, false, false, false, false, false, 0},
                {"", false, false, false, false, false, false, 0},
                {"0 move 40 30\n0 down left\n0 up left\n", true, true, true, true, false, true, 3},
                {"", false, true, false, false, false, true, 3},
                // Pressed inside, released outside: the press has clicked.
                {"0 down left\n", true, true, false, false, true, false, 1},
                {"0 move 10 10\n0 up left\n", false, false, false, false, false, false, 0},
                // Pressed outside, released inside: no click.
                {"0 down left\n", false, false, false, false, false, false, 0},
                {"0 move 45 35\n0 up left\n", false, true, true, false, false, false, 1}});
  // With normal clicks off an unselected button neither hovers nor clicks.
  button.SetNormalEnabled(false);
  PLAY(button, {{kClick, false, false, false, false, false, false, 0}});
}

TEST_F(ButtonTest, ADisabledButtonIgnoresTheCursorUntilSelectedOrUnselected) {
  CButton button;
  Create(button);
  Frame(button, kInside);
  button.Disable();
  PLAY(button, {{kClick, false, false, false, false, false, false, 4}, {"", false, false, false, false, false, false, 4}});
  button.Select();
  EXPECT_FALSE(button.IsDisabled());
  button.Disable();
  EXPECT_TRUE(button.IsSelected());
  button.Unselect();
  PLAY(button, {{"", false, true, true, false, false, false, 1}});
}

TEST_F(ButtonTest, AutoReleaseUnselectsOnTheSeventhFrameAndShowsNoHoverMeanwhile) {
  CButton button;
  Create(button);
  button.SetAutoRelease(true);
  EXPECT_EQ(button.GetAutoReleaseFrames(), 7);
  Frame(button, kInside);
  std::vector<Step> steps = {{kClick, true, false, false, true, false, true, 2}};
  for (int i = 1; i < 6; ++i) steps.push_back({"", false, false, false, false, false, true, 2});
  // Released by the seventh count, after this frame's Update: hovered again at once, but not
  // entered, neither now nor in the next frame.
  steps.push_back({"", false, true, false, false, true, false, 1});
  steps.push_back({"", false, true, false, false, false, false, 1});
  PLAY(button, steps);
}

TEST_F(ButtonTest, HitRectanglesAndTheFreshButton) {
  CButton button;
  EXPECT_FALSE(button.Update(45, 35, true));
  EXPECT_FALSE(button.HitTest(45, 35));
  button.Draw(0xFFFFFFFFu);
  EXPECT_TRUE(sheet_.calls.empty());
  EXPECT_EQ(button.GetHitRect().left, CButton::kNoHit);

  // Created: the first cell at (0, 0); a hit rectangle holds until the next SetPosition.
  ASSERT_TRUE(button.Create(&sheet_, 0, -2, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0));
  EXPECT_EQ(button.GetSize().cx, 100);  // a grid below 1 x 1 is one cell
  ASSERT_TRUE(button.Create(&sheet_, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0));
  const RECT first = button.GetHitRect();
  EXPECT_EQ((std::vector<LONG>{first.left, first.top, first.right, first.bottom}), (std::vector<LONG>{0, 0, 20, 20}));
  button.SetHitRect(0, 0, 5, 5);
  EXPECT_FALSE(button.Contains(10, 10));
  button.SetPosition(40, 30);
  EXPECT_TRUE(button.Contains(59, 49));
  EXPECT_FALSE(button.Create(nullptr, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_FALSE(button.IsCreated());
}

TEST_F(ButtonTest, RecreateKeepsStateHitRectangleAndPosition) {
  CButton button;
  Create(button);
  button.SetSelectedEnabled(true);
  Frame(button, kInside);
  Frame(button, kClick);
  button.SetHitRect(41, 31, 59, 49);
  button.Recreate();
  EXPECT_TRUE(button.IsSelected());
  EXPECT_TRUE(button.IsPressed());
  EXPECT_EQ(button.GetHitRect().left, 41);
  EXPECT_EQ(button.GetPosition().x, 40);
  EXPECT_TRUE(button.IsSelectedEnabled());
}

TEST_F(ButtonTest, PixelHitTestingMissesTransparentPixelsOfTheCurrentCell) {
  // Five cells of 10 x 10; the left half of each is fully transparent.
  g3::CTextureSingle sheet;
  gfx3dtest::MemoryImage image(gfx3dtest::Picture(50, 10, [](int x, int) { return x % 10 < 5 ? 0x00FF0000u : 0xFF00FF00u; }),
                               true);
  ASSERT_TRUE(sheet.CreateFromImage(&image, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  CButton button;
  ASSERT_TRUE(button.Create(&sheet, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0));
  button.SetPosition(40, 30);
  button.SetPixelHitTest(true);
  EXPECT_FALSE(Frame(button, "0 move 42 35\n0 down left\n0 up left\n"));
  EXPECT_FALSE(button.IsMouseOver());
  Frame(button);
  EXPECT_TRUE(Frame(button, "0 move 47 35\n0 down left\n0 up left\n"));
  EXPECT_TRUE(button.IsPressed());
}

TEST_F(ButtonTest, TheHighlightSquashesOnEntryAndSpringsBackWhileHovered) {
  CButtonEx button;
  Create(button);
  g3::CD3DDevice* device = g3::CD3DDeviceReference::GetD3DDevice();
  ASSERT_NE(device, nullptr);
  // The counter steps 0 to 128 over 8 frames; the first drawn frame is one step in.
  auto expectSquash = [&](int v) {
    ASSERT_EQ(sheet_.calls.size(), 1u);
    const DrawCall& c = sheet_.calls[0];
    ASSERT_TRUE(c.matrix.has_value()) << v;
    const double a = 2 * 3.14159265358979 * (128 - v) / 512;
    const double sx = 1 + 0.5 * std::sin(a), sy = 0.5 + 0.5 * std::cos(a);
    // About the cell's centre (50, 40): squashed by (sx, sy).
    EXPECT_NEAR(c.Corner(0).x, 50 - 10 * sx, 1e-3) << v;
    EXPECT_NEAR(c.Corner(3).y, 40 + 10 * sy, 1e-3) << v;
    EXPECT_EQ(std::make_pair(c.min_filter, c.mag_filter), std::make_pair(DWORD{D3DTEXF_LINEAR}, DWORD{D3DTEXF_LINEAR}));
    EXPECT_EQ(static_cast<int>(c.sx0) / 20, 1);
  };
  Frame(button, kOutside);
  EXPECT_FALSE(sheet_.calls.back().matrix.has_value());
  Frame(button, kInside);
  expectSquash(16);
  Frame(button);
  Frame(button);
  expectSquash(48);
  // Leaving freezes the spring; the button is drawn plainly meanwhile.
  Frame(button, kOutside);
  EXPECT_FALSE(sheet_.calls.back().matrix.has_value());
  EXPECT_TRUE(button.IsHighlighting());
  // Coming back starts it again from the beginning, and it runs out after 8 frames.
  Frame(button, kInside);
  expectSquash(16);
  for (int i = 0; i < 6; ++i) Frame(button);
  expectSquash(112);
  Frame(button);
  EXPECT_FALSE(button.IsHighlighting());
  EXPECT_FALSE(sheet_.calls.back().matrix.has_value());
}

}  // namespace
}  // namespace objectstest
