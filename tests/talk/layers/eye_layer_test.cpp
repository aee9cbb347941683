// The eye-blink layer: its control text, the wait-play-hold timeline, the eye cell drawn over
// the base picture at its offset, and control texts with empty blink animations.
#include "layer_fixture.h"
#include "talk/layers/talk_cg_image_eye.h"
#include "talk/layers/talk_cg_image_manager.h"

namespace talklayerstest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;

// Four 4 x 4 eye cells: red, green, blue, white.
DWORD EyeColour(int x, int) {
  static const DWORD kColours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  return kColours[(x / 4) % 4];
}
constexpr DWORD kCellColour[] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu};

class EyeLayerTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    WritePicture("face", 32, 32, 0xFF808080u);
    const gfx3dtest::Picture eyes(16, 4, EyeColour);
    dir_.Write("eyes.bmp", eyes.Bmp());
    dir_.Write("eyes.alp", eyes.Alp());
    CTalkCgImageEye::SeedRandom(5);
  }
  void Write(const std::string& name, const std::string& body) {
    dir_.Write(name, "#eye_anime_sc\n#base face.bmp\n#eye eyes.bmp 4 1 10 12\n" + body);
  }
};

TEST_F(EyeLayerTest, WaitsPlaysHoldsTheLastCellAndWaitsAgain) {
  Write("blink.txt", "#blank 5 5\n#anime\n1 0 2\n2 0 2\n3 0 3\n0 0 1\n##\n");
  CTalkCgImageEye eye;
  Prepare(&eye);
  ASSERT_TRUE(eye.Load("blink.txt"));
  EXPECT_EQ(eye.GetType(), kCgTypeEye);
  EXPECT_EQ(eye.GetSize().cx, 32);
  std::vector<int> shown;
  for (int i = 0; i < 15; ++i) {
    eye.Update();
    shown.push_back(eye.GetShownCell().x);
  }
  // Frame 0 shows from the start update on; each frame lasts hold + 1 updates but the last one,
  // whose end starts the wait of exactly 5 (blank 5 5), counted from the finishing update.
  EXPECT_EQ(shown, (std::vector<int>{1, 1, 1, 2, 2, 3, 3, 3, 0, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(eye.GetWait(), 5);

  // The cell shown is drawn at the eye offset over the base picture.
  eye.SetPosition(20, 10);
  while (eye.GetShownCell().x != 2) eye.Update();
  DrawOne(&eye);
  EXPECT_EQ(Pixel(21, 11), 0x808080u);
  EXPECT_EQ(Pixel(31, 23), kCellColour[2]);
  EXPECT_EQ(Pixel(33, 25), kCellColour[2]);
  EXPECT_EQ(Pixel(34, 26), 0x808080u);
  // The shake moves both while effects are on.
  eye.SetShakeOffset(3, 0);
  DrawOne(&eye);
  EXPECT_EQ(Pixel(34, 23), kCellColour[2]);
  EXPECT_EQ(Pixel(31, 23), 0x808080u);
}

TEST_F(EyeLayerTest, FaceAndEyeCellFollowTheWindowSize) {
  // 8 x 8 cells so that the smallest window still shows a cell several pixels wide.
  const gfx3dtest::Picture eyes(32, 8, [](int x, int y) { return EyeColour(x / 2, y); });
  dir_.Write("eyes8.bmp", eyes.Bmp());
  dir_.Write("eyes8.alp", eyes.Alp());
  dir_.Write("big.txt", "#eye_anime_sc\n#base face.bmp\n#eye eyes8.bmp 4 1 8 16\n#blank 9 9\n#anime\n2 0 99\n##\n");
  struct Case {
    int width, height;
    double k;
  };
  for (const Case& c : {Case{1280, 720, 1.0}, Case{800, 450, 0.625}, Case{640, 360, 0.5}}) {
    SCOPED_TRACE(c.width);
    config_.SetScreenSize(c.width, c.height);
    CTalkCgImageEye eye;
    Prepare(&eye);
    ASSERT_TRUE(eye.Load("big.txt"));
    eye.SetPosition(16, 8);
    eye.Update();
    ASSERT_EQ(eye.GetShownCell().x, 2);
    DrawOne(&eye);
    const auto at = [&c](int layout) { return static_cast<int>(layout * c.k); };
    // The 32 x 32 face from (16, 8) and the 8 x 8 cell from (16 + 8, 8 + 16), in layout pixels.
    EXPECT_EQ(Pixel(at(16) + 1, at(8) + 1), 0x808080u);
    EXPECT_EQ(Pixel(at(48) - 2, at(40) - 2), 0x808080u);
    EXPECT_EQ(Pixel(at(48) + 1, at(24)), 0u);
    EXPECT_EQ(Pixel(at(24), at(40) + 1), 0u);
    EXPECT_EQ(Pixel(at(28), at(28)), kCellColour[2]);
    EXPECT_EQ(Pixel(at(24) + 1, at(24) + 1), kCellColour[2]);
    EXPECT_EQ(Pixel(at(32) + 1, at(28)), 0x808080u);
    EXPECT_EQ(Pixel(at(28), at(32) + 1), 0x808080u);
  }
}

TEST_F(EyeLayerTest, ControlTextErrorsAndATextWithoutAnimations) {
  struct Case {
    const char* text;
    bool loads, created;
  };
  for (const Case& c : {Case{"#base face.bmp\n#eye eyes.bmp 4 1 0 0\n#anime\n0 0 1\n##\n", false, false},
                        Case{"#eye_anime_sc\n#eye eyes.bmp 4 1 0 0\n#anime\n0 0 1\n##\n", false, false},
                        Case{"#eye_anime_sc\n#base face.bmp\n#eye none.bmp 4 1 0 0\n", false, false},
                        Case{"#eye_anime_sc\n#base face.bmp\n#eye eyes.bmp 4 1 0 0\n#blank 1 3\n", true, false},
                        Case{"#eye_anime_sc\n#base face.bmp\n#eye eyes.bmp 4 1 0 0\n#anime\n2 0 0\n", true, true}}) {
    SCOPED_TRACE(c.text);
    dir_.Write("case.txt", c.text);
    CTalkCgImageEye eye;
    Prepare(&eye);
    EXPECT_EQ(eye.Load("case.txt"), c.loads);
    EXPECT_EQ(eye.IsCreated(), c.created);
    EXPECT_EQ(eye.GetFileName().empty(), !c.loads);
    if (!c.created) {
      EXPECT_EQ(eye.GetSize().cx, 0);
      eye.Update();
      DrawOne(&eye);
      EXPECT_EQ(Pixel(2, 2), 0u);
    }
  }
  EXPECT_EQ(pool_.GetEntryCount(), 0);
}

TEST_F(EyeLayerTest, EmptyAnimationsEndAtOnceAndShowTheBaseAlone) {
  // A hold of 0 advances one frame per update; the empty blocks have no frame to read.
  Write("empty.txt", "#blank 0 3\n#anime\n##\n#anime\n3 0 0\n1 0 0\n##\n#anime\n");
  CTalkCgImageEye eye;
  Prepare(&eye);
  ASSERT_TRUE(eye.Load("empty.txt"));
  ASSERT_EQ(eye.GetAnimations().size(), 3u);
  EXPECT_TRUE(eye.GetAnimations()[0].empty());
  EXPECT_TRUE(eye.GetAnimations()[2].empty());
  int bare = 0, eyed = 0;
  for (int i = 0; i < 300; ++i) {
    eye.Update();
    const POINT cell = eye.GetShownCell();
    if (cell.x < 0) {
      ++bare;
    } else {
      EXPECT_TRUE(cell.x == 3 || cell.x == 1) << cell.x;
      ++eyed;
    }
    if (i % 25 == 0) {
      DrawOne(&eye);
      EXPECT_EQ(Pixel(1, 1), 0x808080u);
      EXPECT_EQ(Pixel(11, 13), cell.x < 0 ? 0x808080u : kCellColour[cell.x]);
    }
  }
  EXPECT_GT(bare, 0);
  EXPECT_GT(eyed, 0);
}

TEST_F(EyeLayerTest, ManagerRestoresTheLayerAtOnce) {
  Write("blink.txt", "#blank 5 5\n#anime\n1 0 2\n##\n");
  CTalkCgImageManager manager(&config_, &pool_);
  ASSERT_TRUE(manager.LoadEye(7, "blink.txt"));
  ASSERT_NE(manager.FindLayer(7), nullptr);
  EXPECT_EQ(manager.FindLayer(7)->GetType(), kCgTypeEye);
  EXPECT_FALSE(manager.LoadEye(8, "none.txt"));
  EXPECT_EQ(manager.FindLayer(8), nullptr);
}

}  // namespace
}  // namespace talklayerstest
