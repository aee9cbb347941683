// The full-screen viewer: stepping over the list as a table on a viewer bound to the running
// game, then the real gallery-to-viewer round trip with a 1920-wide picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "game/menus/cg_view_scene.h"
#include "game/menus/inner_cg_view_scene.h"
#include "game_runner.h"

namespace gametest {
namespace {

class InnerCgViewTest : public GameRunnerTest {
 protected:
  void MakeViewerPicture(const std::string& name, int w, int h) {
    const std::filesystem::path path = std::filesystem::path(folder_.host()) / name;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(platform::WriteBmp24(path.string(), std::vector<uint32_t>(static_cast<size_t>(w) * h, 0x605040), w, h));
  }
  // Group g, entry i, picture p: "cg\g<g>_<i>_<p>.bmp" (two pictures an entry).
  void WriteViewerList(const std::vector<int>& counts, const std::string& extra = "") {
    std::string list;
    for (size_t g = 0; g < counts.size(); ++g) {
      for (int i = 0; i < counts[g]; ++i) {
        const std::string stem = "cg\\g" + std::to_string(g) + "_" + std::to_string(i);
        list += "#p " + std::to_string(g) + " thumb\\t.bmp x - -\n";
        list += "pic 0 " + stem + "_0.bmp " + stem + "_0.bmp\npic 0 " + stem + "_1.bmp " + stem + "_1.bmp\n##\n";
      }
    }
    folder_.Write("cfg/cg_view.ini", list + extra);
  }
  std::tuple<int, int, int> Where(const CInnerCgViewScene& v) {
    return {App().m_ViewerRequest.group, App().m_ViewerRequest.index, v.GetCurrentPicture()};
  }
};

TEST_F(InnerCgViewTest, SteppingVisitsSeenPicturesOnlyAndWrapsBothWays) {
  // Group 1 is empty; group 3 has entries but nothing seen.
  WriteViewerList({2, 0, 3, 1});
  Start("2");
  for (const char* seen : {"cg\\g0_0_1.bmp", "cg\\g2_1_0.bmp", "cg\\g2_2_1.bmp", "cg\\g2_2_0.bmp"}) {
    App().m_ConfigData.SetCgSeen(seen);
  }
  CInnerCgViewScene viewer;
  viewer.SetMediator(&App());
  viewer.SelectEntry(0, 0);
  // The entry's first picture is unseen: it opens on its first seen one.
  EXPECT_EQ(Where(viewer), std::make_tuple(0, 0, 1));
  struct Move {
    char how;  // n / p: next / previous seen; N / P: inside the entry; e: next entry
    std::tuple<int, int, int> to;
  } moves[] = {
      {'n', {2, 1, 0}}, {'n', {2, 2, 0}}, {'n', {2, 2, 1}}, {'n', {0, 0, 1}},  // wraps past groups 3 and 1
      {'p', {2, 2, 1}}, {'P', {2, 2, 0}}, {'P', {2, 2, 1}}, {'N', {2, 2, 0}},  // wraps inside the entry
      {'p', {2, 1, 0}}, {'p', {0, 0, 1}}, {'p', {2, 2, 1}},                     // backwards over group 1
      {'e', {0, 0, 1}},  // past the last entry of group 2: group 3 has nothing seen
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(std::string(1, m.how));
    switch (m.how) {
      case 'n': viewer.NextSeenPicture(); break;
      case 'p': viewer.PrevSeenPicture(); break;
      case 'N': viewer.NextPictureInEntry(); break;
      case 'P': viewer.PrevPictureInEntry(); break;
      default: viewer.SelectEntry(App().m_ViewerRequest.index + 1, App().m_ViewerRequest.group); break;
    }
    EXPECT_EQ(Where(viewer), m.to);
  }
}

TEST_F(InnerCgViewTest, NothingSeenEndsTheSearchWithALine) {
  WriteViewerList({2, 1});
  Start("2");
  CInnerCgViewScene viewer;
  viewer.SetMediator(&App());
  viewer.SelectEntry(1, 0);
  EXPECT_EQ(Where(viewer), std::make_tuple(0, 0, 0));
  EXPECT_TRUE(HasDebugLine("見た画像がありません"));
}

TEST_F(InnerCgViewTest, VariantNamesFollowConfig35) {
  struct Case {
    const char* name;
    int config35;
    const char* shown;
  } cases[] = {
      {"cg\\cg_010_006_004.bmp", 1, "cg\\cg_010_006_104.bmp"},
      {"cg\\cg_010_006_004.bmp", 0, "cg\\cg_010_006_004.bmp"},
      {"cg\\cg_010_006_104.bmp", 0, "cg\\cg_010_006_004.bmp"},
      {"cg\\cg_010_006_104.bmp", 1, "cg\\cg_010_006_104.bmp"},
      {"cg\\cg_001_016_005.bmp", 1, "cg\\cg_001_016_105.bmp"},
      {"cg\\cg_010_006_004.bmp", 3, "cg\\cg_010_006_004.bmp"},
      {"cg\\cg_010_006_005.bmp", 1, "cg\\cg_010_006_005.bmp"},
      {"CG\\cg_010_006_004.bmp", 1, "CG\\cg_010_006_004.bmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CInnerCgViewScene::VariantName(c.name, c.config35), c.shown) << c.name << " " << c.config35;
  }
}

TEST_F(InnerCgViewTest, GalleryOpensTheViewerWhichPansAWidePictureAndReturns) {
  MakeViewerPicture("obj/f000_000.bmp", 230, 700);
  MakeViewerPicture("obj/i000_003.bmp", 600, 250);
  MakeViewerPicture("thumb/t.bmp", 200, 110);
  MakeViewerPicture("cg/g0_0_0.bmp", 1920, 720);
  MakeViewerPicture("cg/g0_0_1.bmp", 1280, 720);
  WriteViewerList({1});
  Start("9");
  App().m_ConfigData.SetCgSeen("cg\\g0_0_0.bmp");
  App().m_ConfigData.SetCgSeen("cg\\g0_0_1.bmp");
  ASSERT_GE(FramesUntil([this] { return !App().IsSceneTransition() && !App().m_SceneControl->IsChangingScene(); }), 0);
  auto* gallery = dynamic_cast<CCgViewScene*>(App().m_SceneControl->GetTaskControl()->GetTask(SceneId_CgView));
  ASSERT_NE(gallery, nullptr);
  gallery->SetPage(0);
  const POINT at = gallery->GetThumbnail(0).GetPosition();
  Frame("0 move " + std::to_string(at.x + 3) + " " + std::to_string(at.y + 3) + "\n0 down left\n");
  Frame("0 up left\n");
  EXPECT_EQ(App().m_ConfigData.GetSetting(36), 100);
  ASSERT_GE(FramesUntil([this] {
              return App().m_SceneControl->GetCurrentScene() == SceneId_InnerCgView &&
                     !App().m_SceneControl->IsChangingScene();
            }),
            0);
  auto* viewer = dynamic_cast<CInnerCgViewScene*>(App().m_SceneControl->GetTaskControl()->GetTask(SceneId_InnerCgView));
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->GetLoadedName(), "cg\\g0_0_0.bmp");
  int w = 0;
  int h = 0;
  App().GetClientSize(w, h);
  const int width = App().m_ConfigData.GetScreenWidth();
  // Left, middle and right of the screen: 0, half and all of the 640 extra pixels.
  const float expected[] = {0.0f, 320.0f, 640.0f};
  const int xs[] = {0, width / 2, width};
  for (int i = 0; i < 3; ++i) {
    Frame("0 move " + std::to_string(xs[i]) + " 10\n");
    EXPECT_NEAR(viewer->GetPanOffset(), expected[i], 1.0f) << i;
  }
  // Outside the screen the last accepted position stays.
  Frame("0 move 10 " + std::to_string(width) + "\n");
  EXPECT_NEAR(viewer->GetPanOffset(), 640.0f, 1.0f);
  // The 1280-wide picture never pans.
  viewer->NextSeenPicture();
  viewer->LoadPicture();
  Frame("0 move " + std::to_string(width / 2) + " 10\n");
  EXPECT_EQ(viewer->GetPanOffset(), 0.0f);
  // Cancel with the panel shown closes; the gallery releases the thumbnail.
  Frame("0 key_down ESCAPE\n");
  Frame("0 key_up ESCAPE\n");
  ASSERT_GE(FramesUntil([this] {
              return App().m_SceneControl->GetCurrentScene() == SceneId_CgView &&
                     !App().m_SceneControl->IsChangingScene() && !App().IsSceneTransition();
            }),
            0);
  Frames(2);
  EXPECT_EQ(App().m_ViewerRequest.flag, 0);
  EXPECT_EQ(App().m_ConfigData.GetSetting(36), -1);
  EXPECT_FALSE(gallery->GetThumbnail(0).IsSelected());
  (void)w;
  (void)h;
}

}  // namespace
}  // namespace gametest
