// The layout screens' slider, number display and help/preview slots on the software device.
#include <gtest/gtest.h>

#include "script_runner.h"
#include "scriptscenes/config_widgets.h"
#include "scriptscenes/help_preview.h"

namespace scripttest {
namespace {

using Motion = LumoGameSDK4th::GameBase::CMotionTextureBase;

class ConfigWidgetsTest : public ScriptRunnerTest {
 protected:
  void SetUp() override {
    ScriptRunnerTest::SetUp();
    WritePicture("sys/bar.bmp", 100, 10, {0xFF0000});
    WritePicture("sys/frame.bmp", 10, 10, {0x0000FF});
    WritePicture("sys/knob.bmp", 4, 4, {0xFFFF00});
    // Twelve glyphs of 10 x 10, each its own colour.
    glyph_colors_ = {0x100000, 0x200000, 0x300000, 0x400000, 0x500000, 0x600000,
                     0x700000, 0x800000, 0x900000, 0xA00000, 0x00A000, 0x0000A0};
    WritePicture("sys/digits.bmp", 120, 10, glyph_colors_);
    WritePicture("sys/help_a.bmp", 20, 20, {0x00FFFF});
    WritePicture("sys/help_b.bmp", 20, 20, {0xFF00FF});
  }
  void MakeSlider(SS::CConfigMater* slider, int maximum) {
    slider->SetFiles("sys\\frame.bmp", "sys\\bar.bmp", "sys\\knob.bmp");
    slider->SetFramePosition(300, 200);
    slider->SetBarPosition(50, 100);
    slider->SetKnobPosition(48, 120);
    slider->SetMaximum(maximum);
    slider->Load();
  }
  std::vector<uint32_t> glyph_colors_;
};

TEST_F(ConfigWidgetsTest, SliderFollowsTheMouseOnlyInsideTheWidenedBar) {
  SS::CConfigMater slider(&pool_);
  MakeSlider(&slider, 100);
  ASSERT_TRUE(slider.HasBar());
  struct Row {
    bool down;
    int x, y, expected;
  };
  // Bar (50, 100) 100 x 10: the hit area is x 30..169, y 95..119.
  const Row rows[] = {
      {true, 50, 105, 0},    {true, 100, 105, 50},  {true, 149, 105, 99},  {true, 169, 119, 100},
      {true, 170, 105, 100}, {true, 30, 95, 0},     {true, 100, 94, 0},    {true, 100, 120, 0},
      {false, 120, 105, 0},  {true, 120, 105, 70},  {true, 29, 105, 70},   {true, 100, 119, 50},
  };
  for (const Row& row : rows) {
    slider.UpdateInput(row.down, row.x, row.y);
    EXPECT_EQ(slider.GetValue(), row.expected) << row.x << "," << row.y << " down " << row.down;
  }
  // The help area: left 10, top 5 beyond the bar, right and bottom at its edges.
  EXPECT_TRUE(slider.IsInHelpArea(40, 95));
  EXPECT_FALSE(slider.IsInHelpArea(39, 100));
  EXPECT_FALSE(slider.IsInHelpArea(150, 100));
  EXPECT_FALSE(slider.IsInHelpArea(100, 110));
  slider.SetValue(-5);
  EXPECT_EQ(slider.GetValue(), 0);
  slider.SetValue(250);
  EXPECT_EQ(slider.GetValue(), 100);
}

TEST_F(ConfigWidgetsTest, SliderDrawsTheFilledBarFrameAndKnob) {
  SS::CConfigMater slider(&pool_);
  MakeSlider(&slider, 200);
  slider.SetValue(100);  // half: 50 pixels of bar
  Present(0xFF000000u, [&] { slider.Draw(); });
  EXPECT_EQ(Pixel(52, 105), 0xFF0000u);
  EXPECT_EQ(Pixel(99, 105), 0xFF0000u);
  EXPECT_EQ(Pixel(101, 105), 0x000000u);
  EXPECT_EQ(Pixel(305, 205), 0x0000FFu);
  EXPECT_EQ(Pixel(99, 121), 0xFFFF00u);  // the knob at (48 + 50, 120)
  EXPECT_EQ(Pixel(97, 121), 0x000000u);
  // Without a frame picture nothing is drawn.
  SS::CConfigMater bare(&pool_);
  bare.SetFiles("", "sys\\bar.bmp", "");
  bare.SetBarPosition(50, 100);
  bare.Load();
  bare.SetValue(100);
  Present(0xFF000000u, [&] { bare.Draw(); });
  EXPECT_EQ(Pixel(52, 105), 0x000000u);
}

TEST_F(ConfigWidgetsTest, SliderWithMaximumZeroCountsAsOneHundred) {
  for (int maximum : {0, -7}) {
    SS::CConfigMater slider(&pool_);
    MakeSlider(&slider, maximum);
    EXPECT_EQ(slider.GetMaximum(), 100);
    slider.UpdateInput(true, 100, 105);
    EXPECT_EQ(slider.GetValue(), 50);
    Present(0xFF000000u, [&] { slider.Draw(); });
    EXPECT_EQ(Pixel(99, 105), 0xFF0000u);
  }
}

TEST_F(ConfigWidgetsTest, NumberDisplayDrawsEachGlyphsCell) {
  SS::CConfigNumber number(&pool_);
  for (int i = 0; i < 12; ++i) number.SetGlyph(i, "sys\\digits.bmp", 12, 1, i, 0);
  number.SetGlyph(200, "sys\\digits.bmp", 12, 1, 0, 0);  // outside the table: ignored
  number.SetGlyph(-1, "sys\\digits.bmp", 12, 1, 0, 0);
  number.SetGlyph(12, "sys\\digits.bmp", 0, 0, 0, 0);   // a grid below one cell is the whole picture
  number.SetGlyph(13, "sys\\missing.bmp", 12, 1, 0, 0);
  number.Load();
  EXPECT_TRUE(number.HasGlyph(11));
  EXPECT_TRUE(number.HasGlyph(12));
  EXPECT_FALSE(number.HasGlyph(13));
  EXPECT_FALSE(number.HasGlyph(200));
  Present(0xFF000000u, [&] {
    for (int i = 0; i < 12; ++i) number.DrawGlyph(i, 255, 10 + 20 * i, 50);
    number.DrawGlyph(12, 255, 10, 100);
    number.DrawGlyph(13, 255, 10, 150);
    number.DrawGlyph(-1, 255, 10, 150);
    number.DrawGlyph(200, 255, 10, 150);
  });
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Pixel(15 + 20 * i, 55), glyph_colors_[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(Pixel(25, 105), 0x200000u);   // the whole sheet
  EXPECT_EQ(Pixel(125, 105), 0x0000A0u);
  EXPECT_EQ(Pixel(15, 155), 0x000000u);
  // Loading again returns the old pictures first: one reference each.
  number.Load();
  EXPECT_EQ(pool_.GetEntryCount(), 1);
  auto* sheet = pool_.GetTexture("sys\\digits.bmp", true);
  EXPECT_EQ(pool_.GetReferenceCount(sheet), 13 + 1);
  pool_.ReleaseTexture(sheet);
}

class HelpPreviewTest : public ConfigWidgetsTest {};

TEST_F(HelpPreviewTest, ANewSlotSharesTheLastMatchingOneWhenSharingIsOn) {
  SS::CHelpPreviewSlots help(&pool_, 110, true);
  EXPECT_TRUE(help.Set(3, "sys\\help_a.bmp", 10, 20, 1));
  EXPECT_TRUE(help.Set(5, "sys\\help_b.bmp", 10, 20, 1));  // another picture
  EXPECT_TRUE(help.Set(7, "sys\\help_a.bmp", 11, 20, 1));  // another place
  EXPECT_TRUE(help.Set(104, "sys\\help_a.bmp", 10, 20, 2));
  EXPECT_EQ(help.GetShared(104), 3);
  EXPECT_EQ(help.GetOwnMotion(104), nullptr);
  EXPECT_EQ(help.GetPicture(104), nullptr);  // a sharing slot holds no picture
  EXPECT_EQ(help.GetMotion(104), help.GetOwnMotion(3));
  EXPECT_EQ(help.GetShared(5), -1);
  EXPECT_EQ(help.GetShared(7), -1);
  EXPECT_NE(help.GetOwnMotion(7), nullptr);
  // Once slot 3 has no motion, the next slot with its picture makes its own, and later ones share that.
  help.Release(3);
  EXPECT_EQ(help.GetMotion(104), nullptr);
  EXPECT_TRUE(help.Set(9, "sys\\help_a.bmp", 10, 20, 1));
  EXPECT_EQ(help.GetShared(9), -1);
  EXPECT_TRUE(help.Set(3, "sys\\help_a.bmp", 10, 20, 0));
  EXPECT_EQ(help.GetShared(3), 9);
  EXPECT_TRUE(help.Set(10, "sys\\help_a.bmp", 10, 20, 0));
  EXPECT_EQ(help.GetShared(10), 9);
  // A missing picture or a kind outside 0..5 leaves the slot without motion.
  EXPECT_FALSE(help.Set(11, "sys\\missing.bmp", 0, 0, 1));
  EXPECT_FALSE(help.Set(12, "sys\\help_b.bmp", 50, 50, 6));
  EXPECT_FALSE(help.Set(13, "sys\\help_b.bmp", 50, 50, -1));
  EXPECT_FALSE(help.Set(110, "sys\\help_b.bmp", 50, 50, 1));
  EXPECT_EQ(help.GetOwnMotion(11), nullptr);
  EXPECT_EQ(help.GetOwnMotion(12), nullptr);
  // Set again: the old motion and picture go even when the new picture is missing.
  EXPECT_FALSE(help.Set(7, "sys\\missing.bmp", 0, 0, 1));
  EXPECT_EQ(help.GetOwnMotion(7), nullptr);
  EXPECT_TRUE(help.GetName(7).empty());
  help.ReleaseAll();
  EXPECT_EQ(pool_.GetEntryCount(), 0);
}

TEST_F(HelpPreviewTest, ThumbnailPreviewsDoNotShare) {
  SS::CHelpPreviewSlots previews(&pool_, 500, false);
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(previews.Set(i, "sys\\help_a.bmp", 10, 20, 1, true)) << i;
  for (int i = 0; i < 500; ++i) ASSERT_EQ(previews.GetMotionSlot(i), i);
  EXPECT_EQ(pool_.GetReferenceCount(previews.GetPicture(0)), 500);
  previews.ReleaseAll();
  EXPECT_EQ(pool_.GetEntryCount(), 0);
}

TEST_F(HelpPreviewTest, ShowingStartsOneMotionAndHidesTheOthers) {
  SS::CHelpPreviewSlots help(&pool_, 10, true);
  ASSERT_TRUE(help.Set(0, "sys\\help_a.bmp", 10, 20, 1));
  ASSERT_TRUE(help.Set(1, "sys\\help_b.bmp", 100, 20, 1));
  ASSERT_TRUE(help.Set(2, "sys\\help_a.bmp", 10, 20, 1));  // shares 0
  Motion* a = help.GetOwnMotion(0);
  Motion* b = help.GetOwnMotion(1);
  EXPECT_EQ(a->GetFrames(), 20);
  EXPECT_FALSE(a->IsVisible());
  help.Show(0, true);
  EXPECT_TRUE(a->IsAppearing());
  for (int i = 0; i < 25; ++i) help.Update();
  EXPECT_EQ(a->GetState(), Motion::kShown);
  help.Show(2, true);  // the same motion through the shared slot: left as it is
  EXPECT_EQ(a->GetState(), Motion::kShown);
  help.Show(1, true);
  EXPECT_TRUE(a->IsDisappearing());
  EXPECT_TRUE(b->IsAppearing());
  // A disappearing motion comes back only when asked to.
  help.Show(0, false);
  EXPECT_TRUE(a->IsDisappearing());
  EXPECT_TRUE(b->IsDisappearing());
  help.Show(0, true);
  EXPECT_TRUE(a->IsAppearing());
  help.HideAll();
  EXPECT_TRUE(a->IsDisappearing());
  for (int i = 0; i < 25; ++i) help.Update();
  EXPECT_FALSE(a->IsVisible());
  EXPECT_FALSE(b->IsVisible());
  // A slot without motion shows nothing but still hides the others.
  help.Show(1, true);
  help.Show(5, true);
  EXPECT_TRUE(b->IsDisappearing());
}

TEST_F(HelpPreviewTest, DrawsEachMotionOnceAtItsPlace) {
  SS::CHelpPreviewSlots help(&pool_, 110, true);
  ASSERT_TRUE(help.Set(0, "sys\\help_a.bmp", 10, 20, 0));
  ASSERT_TRUE(help.Set(100, "sys\\help_a.bmp", 10, 20, 0));
  ASSERT_TRUE(help.Set(1, "sys\\help_b.bmp", 100, 20, 0));
  help.Show(100, true);
  help.Update();
  Present(0xFF000000u, [&] { help.Draw(); });
  EXPECT_EQ(Pixel(15, 25), 0x00FFFFu);
  EXPECT_EQ(Pixel(105, 25), 0x000000u);
  help.Suspend();
  help.Resume();
  help.Restore();
  Present(0xFF000000u, [&] { help.Draw(); });
  EXPECT_EQ(Pixel(15, 25), 0x00FFFFu);
}

}  // namespace
}  // namespace scripttest
