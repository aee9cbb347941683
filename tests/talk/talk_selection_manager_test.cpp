// The talk scene's own choices: built from a choice list or a saved record, drawn over the
// darkened screen, and chosen with the mouse and with the keys through the window's input.
#include "talk/talk_selection_manager.h"

#include <gtest/gtest.h>

#include "talk_window_fixture.h"

namespace talktest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;

constexpr uint32_t kNormal = 0x2040A0, kOver = 0x40A0F0, kSelected = 0xF0A040;
constexpr uint32_t kPlate = 0x605040;

class SelectionTest : public TalkWindowTest {
 protected:
  void SetUp() override {
    TalkWindowTest::SetUp();
    WritePicture("sys/plate.bmp", 400, 300, {kPlate});
    for (int i = 0; i < 3; ++i) WritePicture("obj/c" + std::to_string(i) + ".bmp", 300, 40, {kNormal, kOver, kSelected});
  }
  // Buttons 100 x 40 at (170, 20 + 50 k) for positions 1-9.
  std::unique_ptr<CTalkSelectionManager> Make(const std::string& extra = "") {
    std::string s = "SelectPlateFilename sys\\plate.bmp\nSelectPlatePosX 120\nSelectPlatePosY 10\n" + extra;
    for (int k = 1; k <= 9; ++k) {
      s += "SelectButton" + std::to_string(k) + "PosX 170\nSelectButton" + std::to_string(k) + "PosY " +
           std::to_string(20 + 50 * k) + "\n";
    }
    UseSettings(s);
    return std::make_unique<CTalkSelectionManager>(&Config());
  }
  static std::vector<std::string> Files(int n) {
    std::vector<std::string> f;
    for (int i = 0; i < n; ++i) f.push_back("obj\\c" + std::to_string(i % 3) + ".bmp");
    return f;
  }
  // One frame as the talk scene feeds the choices: the mouse first, then the keys.
  bool Input(CTalkSelectionManager& c, const std::string& script) {
    Frame(script);
    return Feed(c);
  }
  bool Feed(CTalkSelectionManager& c) {
    const POINT p = MousePosition();
    const bool mouse = c.Input(mouse_.IsLeftPressed(), p.x, p.y);
    const bool keys = c.InputKeys(keys_.IsPressed(kKeyPageUp), keys_.IsPressed(kKeyPageDown), keys_.IsPressed(kKeyOk));
    return mouse || keys;
  }
  void Draw(CTalkSelectionManager& c) {
    Present(0x808080, [&] { c.Draw(); });
  }
};

TEST_F(SelectionTest, ASavedRecordShowsThePlateAndItsButtonsAgain) {
  auto c = Make();
  TalkSelectionManagerData record;
  record.shown = true;
  record.count = 3;
  for (int i = 0; i < 3; ++i) record.files[i] = Files(3)[i];
  ASSERT_TRUE(record.shown);
  c->SetChoices(record.count, record.files);
  c->Show();
  EXPECT_EQ(c->GetState(), CTalkSelectionManager::kShown);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(c->GetButton(i)->IsCreated());
    EXPECT_EQ(c->GetButton(i)->GetPosition().y, 70 + 50 * i);
    EXPECT_EQ(c->GetButton(i)->GetSize().cx, 100);  // three cells without "SelectPlateDivideNum"
  }
  EXPECT_FALSE(c->GetButton(3)->IsCreated());
  const TalkSelectionManagerData data = c->GetData();
  EXPECT_TRUE(data.shown);
  EXPECT_EQ(data.count, 3);
  EXPECT_EQ(data.files[2], "obj\\c2.bmp");
  EXPECT_EQ(data.files[3], "");

  Draw(*c);
  // Black at 160 over the grey outside the plate; the plate and a button on it.
  EXPECT_NEAR(static_cast<int>(Pixel(20, 20) & 0xFF), 0x80 * 95 / 255, 2);
  EXPECT_EQ(Pixel(130, 20), kPlate);
  EXPECT_EQ(Pixel(200, 90), kNormal);

  c->Clear();
  EXPECT_FALSE(c->GetData().shown);
  EXPECT_FALSE(c->GetButton(0)->IsCreated());
}

TEST_F(SelectionTest, TheCellCountComesFromTheSettingOrIsThree) {
  for (auto [setting, width] : {std::pair{"", 100}, {"SelectPlateDivideNum 0\n", 100}, {"SelectPlateDivideNum 2\n", 150}}) {
    SCOPED_TRACE(setting);
    auto c = Make(setting);
    const std::vector<std::string> files = Files(1);
    c->SetChoices(1, files.data());
    c->Show();
    EXPECT_EQ(c->GetButton(0)->GetSize().cx, width);
  }
}

TEST_F(SelectionTest, ARecordWithTooManyChoicesBuildsTwentyAndPlacesTheLaterOnesAtTheNinth) {
  auto c = Make();
  TalkSelectionManagerData record;
  record.shown = true;
  record.count = 25;
  for (std::string& f : record.files) f = "obj\\c0.bmp";
  for (auto [count, built] : {std::pair{25, 20}, {12, 12}, {-3, 0}}) {
    SCOPED_TRACE(count);
    c->SetChoices(count, record.files);
    c->Show();
    EXPECT_EQ(c->GetCount(), built);
    EXPECT_EQ(c->GetData().count, built);
    int created = 0;
    for (int i = 0; i < CTalkSelectionManager::kMaxChoices; ++i) created += c->GetButton(i)->IsCreated() ? 1 : 0;
    EXPECT_EQ(created, built);
    if (built > 9) {
      EXPECT_EQ(c->GetButton(8)->GetPosition().y, 470);
      EXPECT_EQ(c->GetButton(built - 1)->GetPosition().y, 470);
    }
  }
}

// Button places past any window are held at the largest window size, so that their hit
// rectangles, a place plus the button's size, stay in range; the others pick as ever.
TEST_F(SelectionTest, ButtonPlacesPastAnyWindowAreHeldAtTheLargestWindowSize) {
  auto c = Make("SelectButton1PosX 2147483647\nSelectButton1PosY -2147483648\nSelectButton2PosY 2147483647\n");
  const std::vector<std::string> files = Files(3);
  c->SetChoices(3, files.data());
  c->Show();
  const RECT first = c->GetButton(0)->GetHitRect(), second = c->GetButton(1)->GetHitRect();
  EXPECT_EQ(std::vector<LONG>({first.left, first.top, first.right, first.bottom}),
            std::vector<LONG>({65535, -65535, 65635, -65495}));
  EXPECT_EQ(std::vector<LONG>({second.left, second.top, second.right, second.bottom}),
            std::vector<LONG>({170, 65535, 270, 65575}));
  Input(*c, "0 move 200 185\n");
  Input(*c, "0 down left\n0 up left\n");
  EXPECT_EQ(c->GetChosen(), 2);
}

TEST_F(SelectionTest, TheMouseHoversAndPicksThroughTheWindow) {
  auto c = Make();
  const std::vector<std::string> files = Files(3);
  c->SetChoices(3, files.data());
  c->Show();
  EXPECT_FALSE(Input(*c, "0 move 20 20\n"));
  // Over the second button without a click: taken, nothing chosen yet.
  EXPECT_TRUE(Input(*c, "0 move 200 135\n"));
  EXPECT_EQ(c->GetChosen(), -1);
  Draw(*c);
  EXPECT_EQ(Pixel(200, 135), kOver);
  EXPECT_TRUE(Input(*c, "0 down left\n0 up left\n"));
  EXPECT_EQ(c->GetChosen(), 1);
  Draw(*c);
  EXPECT_EQ(Pixel(200, 135), kSelected);
  // Picked once, a choice takes no second click.
  EXPECT_TRUE(Input(*c, "0 down left\n0 up left\n"));
  EXPECT_EQ(c->GetChosen(), 1);
}

TEST_F(SelectionTest, TheKeysMoveTheFocusAndPickTheFocusedButton) {
  auto c = Make();
  const std::vector<std::string> files = Files(3);
  c->SetChoices(3, files.data());
  c->Show();
  Input(*c, "0 move 20 20\n");
  auto frame = [&] { Feed(*c); };
  PressKey("VK_DOWN", frame);
  EXPECT_EQ(c->GetFocus(), 0);
  PressKey("VK_DOWN", frame);
  EXPECT_EQ(c->GetFocus(), 1);
  Draw(*c);
  EXPECT_EQ(Pixel(200, 135), kOver);
  PressKey("VK_UP", frame);
  PressKey("VK_UP", frame);
  EXPECT_EQ(c->GetFocus(), 2);  // wrapped from the first to the last
  EXPECT_EQ(c->GetChosen(), -1);
  PressKey("VK_RETURN", frame);
  EXPECT_EQ(c->GetChosen(), 2);
  Draw(*c);
  EXPECT_EQ(Pixel(200, 185), kSelected);
}

}  // namespace
}  // namespace talktest
