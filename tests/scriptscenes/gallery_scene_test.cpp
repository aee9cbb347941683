// The picture and replay galleries and the picture viewer on generated lists and seen flags:
// locked entries, empty categories, previews, the viewer's stepping (bounded when nothing
// further is seen), its auto step and plate, and the way back to the gallery's page.
#include <gtest/gtest.h>

#include "layout_screens_fixture.h"

namespace scripttest {
namespace {

using SS::CExecuteCgViewInnerScene;
using SS::CExecuteLayoutGallery;
using SS::CgViewerCursor;

// The viewer's plate along the bottom with its five buttons, 80 x 40 each, 90 apart from x 10.
std::string ViewerIni() {
  std::string s = "#plate\nsys\\plate.bmp\n0 300\n1 1\n0 0\n##\n";
  const char* keys[] = {"#button_auto", "#button_nextsub", "#button_nextcg", "#button_win", "#button_exit"};
  for (int i = 0; i < 5; ++i) s.append(ButtonBlock(keys[i], 10 + 90 * i, 310));
  return s;
}

class GalleryTest : public LayoutScreensTest {
 protected:
  void SetUp() override {
    LayoutScreensTest::SetUp();
    WritePicture("sys/plate.bmp", 640, 60, {0x404040});
    WritePicture("sys/thumb.bmp", 76, 36, {0xC0C0C0});
    WritePicture("sys/preview.bmp", 100, 50, {0xE0E0E0});
    WritePicture("cg/a.bmp", 640, 360, {0x0000C0});
    WriteFile("cfg/CgViewScene.ini", GalleryIni(2, 1));
    WriteFile("cfg/PlayViewScene.ini", GalleryIni(2, 1));
    WriteFile("cfg/CgViewSceneInner.ini", ViewerIni());
  }
  // Groups of the given sizes; every set has three variations.
  void WriteCgList(const std::vector<int>& sizes) {
    std::string s;
    for (size_t g = 0; g < sizes.size(); ++g) {
      for (int e = 0; e < sizes[g]; ++e) {
        s.append("#p " + std::to_string(g) + " sys\\thumb.bmp sys\\preview.bmp - -\n");
        for (int v = 0; v < 3; ++v) s.append("pic 0 cg\\a.bmp cg\\a.bmp\n");
        s.append("##\n");
      }
    }
    WriteFile("cfg/cg_view.ini", s);
  }
  // Replays in category 0.
  void WritePlayList(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s.append("#p 0 sys\\thumb.bmp sys\\preview.bmp\n");
    WriteFile("cfg/play_view_room.ini", s);
  }
  // The key of variation v of entry e (of a group where every entry has three variations).
  static int Key(int group, int entry, int v) { return group * 1000 + entry * 3 + v; }
  LumoGameSDK4th::GameLibrary::CConfigData& Config() { return TheFrame().GetConfigData(); }
  // A frame over the lists written, with the given marks set, and the gallery of `kind` open.
  CExecuteLayoutGallery* OpenGallery(int kind, const std::vector<int>& cgSeen, const std::vector<int>& replays = {}) {
    MakeFreshFrame();
    for (int key : cgSeen) Config().SetCgSeenMark(key, 1);
    for (int r : replays) Config().SetPlayViewMark(r, 1);
    TheFrame().JumpScriptScene("pg\\s.nut", "scene", 0, 0);
    StepFrame();
    TheFrame().CallBuiltinScene(kind, 0, 0);
    StepFrame();
    return Scene_<CExecuteLayoutGallery>(kind);
  }
};

TEST_F(GalleryTest, LockedEntriesShowDisabledFramesAndEmptyCategoriesOnePage) {
  WriteCgList({2, 0, 1});
  WritePlayList(2);
  for (int kind : {SS::SceneKind_CgView, SS::SceneKind_PlayView}) {
    CExecuteLayoutGallery* g = OpenGallery(kind, {});
    ASSERT_NE(g, nullptr) << kind;
    for (int k = 0; k < 2; ++k) {
      ASSERT_NE(g->GetFrontFrame(k)->button_, nullptr) << kind;
      EXPECT_TRUE(g->GetFrontFrame(k)->IsDisabled());
      EXPECT_TRUE(g->GetBackFrame(k)->IsDisabled());
      EXPECT_FALSE(g->GetThumbnail(k)->created_);
      EXPECT_EQ(g->GetPreview(k), nullptr);
    }
    g->SelectCategory(1);  // no entries: one page, no frames
    EXPECT_EQ(g->GetPageCount(), 1);
    EXPECT_EQ(g->GetFrontFrame(0)->button_, nullptr);
    EXPECT_FALSE(g->GetParts()->Button(SS::kButtonSubPageFirst)->IsDisabled());
    EXPECT_TRUE(g->GetParts()->Button(SS::kButtonSubPageFirst + 1)->IsDisabled());
  }
}

TEST_F(GalleryTest, TwoButtonsWithOnePreviewShareItsMotion) {
  WriteCgList({1});
  WritePicture("sys/help.bmp", 50, 20, {0xFFFFFF});
  std::string ini = GalleryIni(2, 1);
  for (const char* key : {"#button_gotosave", "#button_gotoload"}) {
    ini.append(key).append("\nsys\\btn.bmp\n0 0\n5 1\n").append(kFiveCells).append("sys\\help.bmp\n5 5\n0 0\n0 0\n1\n##\n");
  }
  WriteFile("cfg/CgViewScene.ini", ini);
  CExecuteLayoutGallery* g = OpenGallery(SS::SceneKind_CgView, {});
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetParts()->Previews()->GetMotionSlot(1), 0);
  EXPECT_NE(g->GetParts()->Previews()->GetMotion(1), nullptr);
}

TEST_F(GalleryTest, AHoveredThumbnailBringsBackItsPreviewOnlyInTheReplayGallery) {
  WriteCgList({1});
  WritePlayList(1);
  struct Row {
    int kind;
    bool comesBack;
  };
  for (const Row& row : {Row{SS::SceneKind_CgView, false}, Row{SS::SceneKind_PlayView, true}}) {
    CExecuteLayoutGallery* g = OpenGallery(row.kind, {Key(0, 0, 0)}, {0});
    ASSERT_NE(g, nullptr);
    auto* preview = g->GetPreview(0);
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->IsVisible());
    StepFrame("0 move 50 30\n");
    EXPECT_TRUE(preview->IsAppearing());
    StepFrames(25);
    StepFrame("0 move 300 200\n");
    EXPECT_TRUE(preview->IsDisappearing());
    StepFrame("0 move 50 30\n");
    EXPECT_EQ(preview->IsAppearing(), row.comesBack) << row.kind;
    // A replay click changes nothing but the button's own state: no call and no decide sound.
    if (row.kind == SS::SceneKind_PlayView) {
      WriteSound("snd/decide.wav", 1.0);
      ASSERT_TRUE(TheFrame().GetDecideSound().Open("snd\\decide.wav"));
      StepFrame("0 down left\n");
      EXPECT_FALSE(TheFrame().GetDecideSound().IsPlaying());
      StepFrame("0 up left\n");
      StepFrames(3);
      EXPECT_FALSE(TheFrame().GetDecideSound().IsPlaying());
      EXPECT_EQ(CurrentKind(), SS::SceneKind_PlayView);
      EXPECT_EQ(g->GetCategory(), 0);
      EXPECT_EQ(g->GetPage(), 0);
      EXPECT_FALSE(g->IsRefreshing());
    }
  }
}

TEST_F(GalleryTest, NextVariationVisitsOnlySeenOnesAndWraps) {
  WriteCgList({1});
  MakeFreshFrame();
  Config().SetCgSeenMark(Key(0, 0, 0), 1);
  Config().SetCgSeenMark(Key(0, 0, 2), 1);
  CgViewerCursor c(Config());
  ASSERT_TRUE(c.SelectGroup(0));
  ASSERT_TRUE(c.SelectEntry(0));
  ASSERT_TRUE(c.SetVariation(0));
  std::vector<int> seen = {c.variation};
  for (int i = 0; i < 2; ++i) {
    c.NextVariation(c.variation + 1);
    seen.push_back(c.variation);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 2, 0}));
  EXPECT_EQ(c.variation_count, 3);
}

TEST_F(GalleryTest, NextPictureCrossesGroupsAndStaysInTheLastOrWhereNothingFollows) {
  struct Row {
    const char* name;
    std::vector<int> sizes;
    std::vector<int> seen;  // keys
    std::vector<std::pair<int, int>> walk;  // (group, index) after each next-picture, from the first
  };
  const std::vector<Row> rows = {
      {"across groups", {2, 2, 2}, {Key(0, 0, 1), Key(1, 1, 0), Key(2, 0, 2)}, {{0, 0}, {1, 1}, {2, 0}, {2, 0}}},
      {"nothing after the first group", {1, 2}, {Key(0, 0, 0)}, {{0, 0}, {0, 0}}},
  };
  for (const Row& row : rows) {
    WriteCgList(row.sizes);
    MakeFreshFrame();
    for (int key : row.seen) Config().SetCgSeenMark(key, 1);
    CgViewerCursor c(Config());
    c.SelectGroup(0);
    c.SelectEntry(0);
    c.SetVariation(0);
    for (size_t i = 0; i < row.walk.size(); ++i) {
      if (i > 0 && c.SelectEntry(c.index + 1)) c.SetVariation(0);
      EXPECT_EQ(std::make_pair(c.group, c.index), row.walk[i]) << row.name << " step " << i;
      EXPECT_NE(c.Current(), nullptr) << row.name;
    }
  }
}

TEST_F(GalleryTest, TheViewerWithNothingSeenOpensAndLeaves) {
  WriteCgList({1, 1});
  MakeFreshFrame();
  CgViewerCursor c(Config());
  EXPECT_FALSE(c.SelectGroup(0));
  EXPECT_FALSE(c.SelectEntry(0));
  EXPECT_FALSE(c.SetVariation(0));
  EXPECT_EQ(c.Current(), nullptr);
  TheFrame().JumpScriptScene("pg\\s.nut", "scene", 0, 0);
  StepFrame();
  TheFrame().CallBuiltinScene(SS::SceneKind_CgViewInner, 0, 0);
  StepFrame();
  auto* viewer = Scene_<CExecuteCgViewInnerScene>(SS::SceneKind_CgViewInner);
  ASSERT_NE(viewer, nullptr);
  StepFrames(2);
  EXPECT_TRUE(viewer->GetLoadedName().empty());
  StepFrame("0 key_down ESCAPE\n");
  StepFrame("0 key_up ESCAPE\n");
  StepFrames(2);
  EXPECT_EQ(CurrentKind(), SS::SceneKind_Normal);
  EXPECT_TRUE(SS::CgViewSelection().returned);
}

TEST_F(GalleryTest, ViewerAutoStepsPlateHidesAndTheGalleryReopensOnThePicturesPage) {
  WriteCgList({3});
  CExecuteLayoutGallery* g =
      OpenGallery(SS::SceneKind_CgView, {Key(0, 0, 0), Key(0, 0, 1), Key(0, 1, 0), Key(0, 2, 0)});
  ASSERT_NE(g, nullptr);
  Click(50, 30);
  StepFrames(25);
  auto* viewer = Scene_<CExecuteCgViewInnerScene>(SS::SceneKind_CgViewInner);
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->GetCursor().index, 0);
  EXPECT_EQ(viewer->GetLoadedName(), "cg\\a.bmp");
  EXPECT_EQ(Pixel(300, 100), 0x0000C0u);

  // Auto: the step comes on the 301st update counting the one of the press (the click's
  // second frame), then every 301.
  Click(50, 330);
  ASSERT_TRUE(viewer->IsAuto());
  int frames = 2;
  while (viewer->GetCursor().variation == 0 && frames < 400) {
    UpdateOnly();
    ++frames;
  }
  EXPECT_EQ(frames, 301);
  EXPECT_EQ(viewer->GetCursor().variation, 1);
  Click(50, 330);  // off again
  EXPECT_FALSE(viewer->IsAuto());

  // The plate hides; its buttons take no click; the bottom edge brings it back.
  Click(320, 330);
  StepFrames(10);
  EXPECT_EQ(viewer->GetPlatePosition(), 10);
  Click(230, 330);  // next picture, under the hidden plate
  EXPECT_EQ(viewer->GetCursor().index, 0);
  StepFrame("0 move 230 359\n");
  EXPECT_EQ(viewer->GetPlateMode(), 2);
  StepFrames(10);
  EXPECT_EQ(viewer->GetPlatePosition(), 0);

  // Two pictures on, to the second page, then leave.
  // A pressed button releases itself after 7 frames and only then takes the next click.
  Click(230, 330);
  StepFrames(8);
  Click(230, 330);
  EXPECT_EQ(viewer->GetCursor().index, 2);
  StepFrames(8);
  Click(410, 330);
  for (int i = 0; i < 30 && CurrentKind() != SS::SceneKind_CgView; ++i) StepFrame();
  ASSERT_EQ(CurrentKind(), SS::SceneKind_CgView);
  EXPECT_EQ(g->GetPage(), 1);
  EXPECT_TRUE(g->GetFrontFrame(0)->IsSelected());
  EXPECT_TRUE(TheFrame().GetMouse()->IsFrozen());
  int refresh = 0;
  while (g->IsRefreshing() && refresh < 40) {
    StepFrame();
    ++refresh;
  }
  EXPECT_LE(refresh, 16);
  EXPECT_FALSE(g->GetFrontFrame(0)->IsSelected());
}

TEST_F(GalleryTest, GridsWithoutSlotsOrAboveTheTableStillOpenPageAndDraw) {
  WriteCgList({3});
  WritePlayList(3);
  for (const auto& [columns, rows, slots] : std::vector<std::tuple<int, int, int>>{{0, 0, 0}, {30, 30, 500}}) {
    WriteFile("cfg/CgViewScene.ini", GalleryIni(columns, rows));
    WriteFile("cfg/PlayViewScene.ini", GalleryIni(columns, rows));
    for (int kind : {SS::SceneKind_CgView, SS::SceneKind_PlayView}) {
      CExecuteLayoutGallery* g = OpenGallery(kind, {Key(0, 0, 0)}, {0});
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->GetLayout().grid.SlotCount(), slots);
      EXPECT_EQ(g->GetPageCount(), 1);
      g->SelectPage(1);
      g->SelectCategory(0);
      StepFrames(2);
      EXPECT_EQ(CurrentKind(), kind);
    }
  }
}

}  // namespace
}  // namespace scripttest
