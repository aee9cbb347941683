// The confirmation box: its layout file, its motion, its input gate and its unloading.
#include <gtest/gtest.h>

#include "script_runner.h"
#include "scriptscenes/script_message_box.h"

namespace scripttest {
namespace {

using Box = SS::CGameScript_MessageBoxTask;
using SS::kMessageBoxExit;
using SS::kMessageBoxGotoTitle;
using SS::kMessageBoxMoreSave;

// Two blocks back to back; buttons 0 and 1 of kind 0 at (120, 100) and (220, 100), 80 x 40.
constexpr const char* kLayout =
    "// the quit box\n"
    "#msgbox_exit\n"
    "sys\\box.bmp\n100 50\n1 1\n0 0\n"
    "sys\\btn.bmp\n120 100\n5 1\n0 0\n1 0\n2 0\n3 0\n4 0\n"
    "sys\\btn.bmp\n220 100\n5 1\n0 0\n1 0\n2 0\n3 0\n4 0\n"
    "##\n"
    "#msgbox_gototitle\n"
    "sys\\box.bmp\n10 20\n1 1\n0 0\n"
    "sys\\none.bmp\n0 0\n1 1\n0 0\n0 0\n0 0\n0 0\n0 0\n"
    "##\n";

// Each test builds a box over the layout file and pictures written in SetUp, which must exist
// before the box does. Prepare picks one kind and loads its pictures, Open starts a motion of 15
// frames, and the buttons react only after it has finished. Close runs 15 frames the other way and
// then unloads the pictures. Frame plays the owner's part by passing input first and updating
// second, so a click shows in the same frame.
class MessageBoxTest : public ScriptRunnerTest {
 protected:
  void SetUp() override {
    ScriptRunnerTest::SetUp();
    WritePicture("sys/box.bmp", 300, 150, {0x0000FF});
    WritePicture("sys/btn.bmp", 400, 40, {0x800000, 0x008000, 0x000080, 0x808000, 0x808080});
    folder_.Write("cfg/MessageBox.ini", kLayout);
  }
  // One frame of the owner: input, then the box's update.
  void Frame(Box& box, bool click, int x, int y) {
    box.UpdateInput(click, x, y);
    box.Update();
  }
};

TEST_F(MessageBoxTest, BlocksFollowingEachOtherAreBothRead) {
  Box box(&pool_, kWidth, kHeight);
  const auto& kinds = box.GetLayout().kinds;
  EXPECT_EQ(kinds[0].buttons[1].x, 220);
  // The block describes only two buttons, so the remaining slots keep an empty file name and get
  // no button in Prepare.
  EXPECT_TRUE(kinds[0].buttons[2].file.empty());
  EXPECT_EQ(kinds[1].background.x, 10);
  EXPECT_EQ(kinds[1].background.y, 20);
  ASSERT_TRUE(box.Prepare(kMessageBoxExit));
  EXPECT_TRUE(box.HasButton(0));
  EXPECT_TRUE(box.HasButton(1));
  for (int i = 2; i < 10; ++i) EXPECT_FALSE(box.HasButton(i));
  // Asking about a button that was not loaded, or about an index such as 11 beyond the ones
  // checked above, answers false.
  EXPECT_FALSE(box.IsButtonPressed(2));
  EXPECT_FALSE(box.IsButtonEntered(11));
  ASSERT_TRUE(box.Prepare(kMessageBoxGotoTitle));
  EXPECT_FALSE(box.HasButton(0));  // its picture is missing
  EXPECT_EQ(box.GetKind(), 1);
  EXPECT_FALSE(box.Prepare(kMessageBoxMoreSave));  // no block: no background
  // The failed Prepare also drops the kind that was prepared before it.
  EXPECT_FALSE(box.IsPrepared());
}

TEST_F(MessageBoxTest, OffsetAndAlphaAtEveryStepOfBothMotions) {
  Box box(&pool_, kWidth, kHeight);
  ASSERT_TRUE(box.Prepare(kMessageBoxExit));
  // step: opening offset, opening alpha, closing offset, closing alpha
  const int table[16][4] = {
      {-100, 0, 0, 255},  {-87, 17, 0, 238}, {-75, 34, 1, 221},  {-64, 51, 4, 204},  {-53, 68, 7, 187},
      {-44, 85, 11, 170}, {-36, 102, 16, 153}, {-28, 119, 21, 136}, {-21, 136, 28, 119}, {-16, 153, 36, 102},
      {-11, 170, 44, 85}, {-7, 187, 53, 68},  {-4, 204, 64, 51},  {-1, 221, 75, 34},  {0, 238, 87, 17},
      {0, 255, 100, 0}};
  box.Open();
  // Step 0 is the state right after Open, before an update, so 16 rows are checked with only 15
  // frames between them.
  for (int k = 0; k <= 15; ++k) {
    // The offsets slow down towards the end: -100 * (15 - k)^2 / 225, cut towards zero. Step 4
    // gives -100 * 121 / 225 = -53.8, hence -53. Closing uses 100 * k^2 / 225 in the same way.
    EXPECT_EQ(box.GetOffset(), table[k][0]) << "opening step " << k;
    // Alpha is linear at 255 / 15 = 17 per step, so step 4 gives 68.
    EXPECT_EQ(box.GetAlpha(), table[k][1]) << "opening step " << k;
    EXPECT_EQ(box.GetState(), k < 15 ? Box::kOpening : Box::kOpen);
    if (k < 15) Frame(box, false, 0, 0);
  }
  box.Close();
  for (int k = 0; k <= 15; ++k) {
    EXPECT_EQ(box.GetOffset(), table[k][2]) << "closing step " << k;
    EXPECT_EQ(box.GetAlpha(), table[k][3]) << "closing step " << k;
    // The box stops counting as open as soon as Close is called, although it stays loaded while it
    // slides out.
    EXPECT_FALSE(box.IsOpen());
    EXPECT_EQ(box.IsPrepared(), k < 15);  // unloaded 15 frames after Close
    if (k < 15) Frame(box, false, 0, 0);
  }
  EXPECT_EQ(box.GetState(), Box::kClosed);
}

TEST_F(MessageBoxTest, InputOnlyWhenOpenAndOpenTwiceStartsOneMotion) {
  Box box(&pool_, kWidth, kHeight);
  ASSERT_TRUE(box.Prepare(kMessageBoxExit));
  box.Open();
  for (int k = 0; k < 5; ++k) Frame(box, true, 130, 110);
  EXPECT_FALSE(box.IsButtonPressed(0));  // the opening motion sees (-9999, -9999)
  box.Open();                            // no restart
  // 5 frames before the second Open and 10 after it make 15, just enough for one motion; a restart
  // would leave the box still opening here.
  for (int k = 0; k < 10; ++k) Frame(box, false, 0, 0);
  EXPECT_EQ(box.GetState(), Box::kOpen);
  Frame(box, false, 130, 110);
  EXPECT_TRUE(box.IsButtonEntered(0));
  // (230, 110) is inside button 1, which starts at x = 220, and past button 0, which ends at 199.
  Frame(box, true, 230, 110);
  EXPECT_TRUE(box.IsButtonPressed(1));
  EXPECT_FALSE(box.IsButtonPressed(0));
  Frame(box, false, 230, 110);
  EXPECT_FALSE(box.IsButtonPressed(1));  // only in the click's frame
  // Drawn open: the background cell over the screen darkened by 100 / 255.
  Present(0xFFFFFFFFu, [&] { box.Draw(); });
  EXPECT_EQ(Pixel(110, 60), 0x0000FFu);
  // Black at alpha 100 over white leaves 255 - 100 = 155.
  EXPECT_NEAR(static_cast<int>(Pixel(5, 5) & 0xFF), 155, 2);
  Keep("message_box");
}

TEST_F(MessageBoxTest, AMissingLayoutOpensAnInvisibleBox) {
  // SetUp has written the file, so it is removed before the box is built.
  std::remove((std::string(folder_.host()) + "/cfg/MessageBox.ini").c_str());
  Box box(&pool_, kWidth, kHeight);
  EXPECT_FALSE(box.Prepare(kMessageBoxExit));
  box.Open();
  // Opening does not depend on a successful Prepare: the motion runs its 15 frames and Close works
  // as usual, so the owner needs no special case for a missing layout.
  EXPECT_TRUE(box.IsOpen());
  for (int k = 0; k < 15; ++k) Frame(box, true, 130, 110);
  EXPECT_EQ(box.GetState(), Box::kOpen);
  Present(0xFFFFFFFFu, [&] { box.Draw(); });
  EXPECT_EQ(Pixel(110, 60), 0xFFFFFFu);  // nothing drawn
  box.Close();
  EXPECT_FALSE(box.IsOpen());
}

}  // namespace
}  // namespace scripttest
