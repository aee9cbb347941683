// The picture gallery as the running game's scene (started through the start-scene seam), with
// lists and pictures made here: tab sheet 6 x 5 cells of 100 x 70, page sheet 10 x 5 cells of
// 60 x 30, thumbnail frame 1 x 5 cells of 230 x 140.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/menus/cg_view_scene.h"
#include "game_runner.h"

namespace gametest {
namespace {

class CgViewSceneTest : public GameRunnerTest {
 protected:
  void MakeGalleryPicture(const std::string& name, int w, int h) {
    const std::filesystem::path path = std::filesystem::path(folder_.host()) / name;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(platform::WriteBmp24(path.string(), std::vector<uint32_t>(static_cast<size_t>(w) * h, 0x304050), w, h));
  }
  // Group g gets counts[g] entries of two pictures each: "cg\g<g>_<i>_a.bmp", "..._b.bmp".
  void WriteGalleryList(const std::vector<int>& counts) {
    std::string list;
    for (size_t g = 0; g < counts.size(); ++g) {
      for (int i = 0; i < counts[g]; ++i) {
        const std::string stem = "cg\\g" + std::to_string(g) + "_" + std::to_string(i);
        list += "#p " + std::to_string(g) + " thumb\\t.bmp x - -\n";
        list += "pic 0 " + stem + "_a.bmp " + stem + "_a.bmp\npic 0 " + stem + "_b.bmp " + stem + "_b.bmp\n##\n";
      }
    }
    folder_.Write("cfg/cg_view.ini", list);
  }
  void OpenGallery(const std::vector<int>& counts, const std::vector<std::string>& seen = {}) {
    MakeGalleryPicture("obj/f001_000.bmp", 600, 350);
    MakeGalleryPicture("obj/e001_003.bmp", 600, 150);
    MakeGalleryPicture("obj/f000_000.bmp", 230, 700);
    MakeGalleryPicture("thumb/t.bmp", 200, 110);
    WriteGalleryList(counts);
    Start("9");
    for (const std::string& file : seen) App().m_ConfigData.SetCgSeen(file);
    ASSERT_GE(FramesUntil([this] { return Scene() != nullptr && !App().IsSceneTransition() && !App().m_SceneControl->IsChangingScene(); }), 0);
    // The marks set after the screen was built show once the page is filled again.
    Scene()->SetPage(0);
  }
  CCgViewScene* Scene() {
    return dynamic_cast<CCgViewScene*>(App().m_SceneControl->GetTaskControl()->GetTask(SceneId_CgView));
  }
  // Just inside the button's placed corner (the window may be smaller than 1280).
  void ClickOn(GameSdk::Objects::CButton& button) {
    const POINT p = button.GetPosition();
    ClickAt(p.x + 3, p.y + 3);
  }
  void ClickAt(int x, int y) {
    Frame("0 move " + std::to_string(x) + " " + std::to_string(y) + "\n0 down left\n");
    Frame("0 up left\n");
  }
};

TEST_F(CgViewSceneTest, PagesFollowTheEntryCount) {
  struct Case {
    int entries;
    bool pages[3];
    int shown_on_last_page;
  } cases[] = {{12, {true, false, false}, 12},
               {13, {true, true, false}, 1},
               {24, {true, true, false}, 12},
               {25, {true, true, true}, 1},
               {37, {true, true, true}, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    OpenGallery({c.entries});
    CCgViewScene* scene = Scene();
    ASSERT_NE(scene, nullptr);
    int last = 0;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(!scene->GetPageButton(i).IsDisabled(), c.pages[i]) << "page " << i;
      EXPECT_EQ(scene->GetPageButton(i).GetPosition().y == CCgViewScene::kParked, !c.pages[i]);
      if (c.pages[i]) last = i;
    }
    scene->SetPage(last);
    int shown = 0;
    for (int k = 0; k < CCgViewScene::kSlots; ++k) {
      if (scene->GetThumbnail(k).GetPosition().y != CCgViewScene::kParked) ++shown;
    }
    EXPECT_EQ(shown, c.shown_on_last_page);
    Stop();
  }
}

TEST_F(CgViewSceneTest, SeenPicturesUnlockTheirEntryWithCounts) {
  OpenGallery({3}, {"cg\\g0_1_b.bmp", "cg\\g0_2_a.bmp", "cg\\g0_2_b.bmp"});
  CCgViewScene* scene = Scene();
  ASSERT_NE(scene, nullptr);
  EXPECT_FALSE(scene->IsSlotUnlocked(0));
  EXPECT_TRUE(scene->GetThumbnail(0).IsDisabled());
  EXPECT_FALSE(scene->HasThumbnailPicture(0));
  EXPECT_NE(scene->GetThumbnail(0).GetPosition().y, CCgViewScene::kParked);
  EXPECT_TRUE(scene->IsSlotUnlocked(1));
  EXPECT_EQ(scene->GetSeenCount(1), 1);
  EXPECT_EQ(scene->GetPictureCount(1), 2);
  EXPECT_TRUE(scene->HasThumbnailPicture(1));
  EXPECT_FALSE(scene->GetThumbnail(1).IsDisabled());
  EXPECT_EQ(scene->GetSeenCount(2), 2);
  // Slots without an entry are parked off screen.
  EXPECT_EQ(scene->GetThumbnail(3).GetPosition().y, CCgViewScene::kParked);
}

TEST_F(CgViewSceneTest, TabSwitchRunsTheColumnWaveAndIgnoresInputMeanwhile) {
  OpenGallery({2, 14});
  CCgViewScene* scene = Scene();
  ASSERT_NE(scene, nullptr);
  ClickOn(scene->GetTab(1));
  ASSERT_TRUE(scene->IsSwitching());
  EXPECT_TRUE(scene->IsSliding());
  int frames = 1;  // the release frame already stepped it
  int applied_at = -1;
  while (scene->IsSwitching() && frames < 100) {
    if (applied_at < 0 && scene->GetGroup() == 1) applied_at = frames;
    // A page click in the middle of the wave is not taken.
    if (frames == 10) {
      const POINT p = scene->GetPageButton(1).GetPosition();
      Frame("0 move " + std::to_string(p.x + 3) + " " + std::to_string(p.y + 3) + "\n0 down left\n");
    } else {
      Frame("0 up left\n");
    }
    ++frames;
  }
  // Three lanes ten steps each, the next starting at the fifth step: 18 frames out, 18 in.
  EXPECT_EQ(frames, 36);
  EXPECT_EQ(applied_at, 19);
  EXPECT_EQ(scene->GetGroup(), 1);
  EXPECT_EQ(scene->GetPage(), 0);
  EXPECT_FALSE(scene->IsSliding());
  EXPECT_FALSE(scene->GetPageButton(1).IsDisabled());
}

TEST_F(CgViewSceneTest, PageSwitchRunsTheRowWave) {
  OpenGallery({20});
  CCgViewScene* scene = Scene();
  ASSERT_NE(scene, nullptr);
  // Page button 1 at (470, 31), 60 x 30.
  ClickOn(scene->GetPageButton(1));
  ASSERT_TRUE(scene->IsSwitching());
  EXPECT_FALSE(scene->IsSliding());
  int frames = 1;
  while (scene->IsSwitching() && frames < 100) {
    Frame();
    ++frames;
  }
  // Four lanes: 22 frames out, 22 in.
  EXPECT_EQ(frames, 44);
  EXPECT_EQ(scene->GetPage(), 1);
  EXPECT_TRUE(scene->GetPageButton(1).IsSelected());
}

TEST_F(CgViewSceneTest, MissingListGivesOnlyPageZero) {
  MakeGalleryPicture("obj/e001_003.bmp", 600, 150);
  MakeGalleryPicture("obj/f000_000.bmp", 230, 700);
  Start("9");
  ASSERT_GE(FramesUntil([this] { return Scene() != nullptr; }), 0);
  CCgViewScene* scene = Scene();
  EXPECT_FALSE(scene->GetPageButton(0).IsDisabled());
  EXPECT_TRUE(scene->GetPageButton(1).IsDisabled());
  for (int k = 0; k < CCgViewScene::kSlots; ++k) {
    EXPECT_EQ(scene->GetThumbnail(k).GetPosition().y, CCgViewScene::kParked);
  }
}

TEST_F(CgViewSceneTest, ClickingAnUnlockedThumbnailCallsTheViewer) {
  OpenGallery({14}, {"cg\\g0_13_a.bmp"});
  CCgViewScene* scene = Scene();
  ASSERT_NE(scene, nullptr);
  scene->SetPage(1);
  ClickOn(scene->GetThumbnail(1));
  EXPECT_EQ(App().m_ViewerRequest.flag, 1);
  EXPECT_EQ(App().m_ViewerRequest.group, 0);
  EXPECT_EQ(App().m_ViewerRequest.index, 13);
  EXPECT_EQ(App().m_ConfigData.GetSetting(36), 101);
  EXPECT_TRUE(scene->GetThumbnail(1).IsSelected());
}

// The decide key is the left button, Space or Return: Space over a thumbnail calls the viewer.
TEST_F(CgViewSceneTest, SpaceOverAThumbnailCallsTheViewer) {
  OpenGallery({14}, {"cg\\g0_13_a.bmp"});
  CCgViewScene* scene = Scene();
  ASSERT_NE(scene, nullptr);
  scene->SetPage(1);
  const POINT p = scene->GetThumbnail(1).GetPosition();
  Frame("0 move " + std::to_string(p.x + 3) + " " + std::to_string(p.y + 3) + "\n");
  Frame("0 key_down SPACE\n");
  EXPECT_EQ(App().m_ViewerRequest.flag, 1);
  EXPECT_EQ(App().m_ViewerRequest.index, 13);
}

}  // namespace
}  // namespace gametest
