// The text layer (its own motion runs, as on a picture layer) and the two layers restored from
// saved records: the invisible picture and the frame-animation picture with its naming rule.
#include "layer_fixture.h"
#include "talk/layers/talk_cg_image_manager.h"
#include "talk/layers/talk_cg_image_restored.h"
#include "talk/layers/talk_cg_image_text.h"

namespace talklayerstest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;

// Drives text, picture and restored layers through a few frames and judges them by position, type
// and the pixels read back. A text layer and a picture layer run the same motion through their
// shared base class, while restored layers are built by a manager from saved records. Pictures and
// control texts are written before the load that reads them.
class TextLayerTest : public LayerTest {};

TEST_F(TextLayerTest, TextLayerMotionMovesLikeAPictureLayers) {
  CTalkCgImageText text;
  text.SetConfig(&config_);
  ASSERT_TRUE(text.Load("ABC", 0xFFFFFFFFu, 0xFF000000u, 0, 0, 0, 16));
  EXPECT_GT(text.GetSize().cx, 0);
  EXPECT_EQ(text.GetType(), kCgTypeText);

  WritePicture("pic", 4, 4, 0xFFFFFFFFu);
  CTalkCgImage picture;
  picture.SetConfig(&config_);
  picture.SetTexturePool(&pool_);
  ASSERT_TRUE(picture.Load("pic.bmp"));

  for (ITalkCgImageTaskBase* layer :
       {static_cast<ITalkCgImageTaskBase*>(&text), static_cast<ITalkCgImageTaskBase*>(&picture)}) {
    layer->SetMotionText("pos_x - 100 0 10\n");
    layer->StartMotion(false);
    std::vector<int> xs;
    for (int i = 0; i < 11; ++i) {
      layer->Update();
      xs.push_back(layer->GetPosition().x);
    }
    // The first update lands on the start value, so xs[i] is 10 * i: 50 at index 5, 100 at index
    // 10. Reaching the end value still counts as playing; the twelfth update ends the motion.
    EXPECT_EQ(xs[5], 50);
    EXPECT_EQ(xs[9], 90);
    EXPECT_EQ(xs[10], 100);
    EXPECT_TRUE(layer->IsMotionPlaying());
    layer->Update();
    EXPECT_FALSE(layer->IsMotionPlaying());
  }
  // Drawn like a picture once shown.
  text.FinishShow();
  BeginFrame(0xFF000000u);
  text.Draw();
  EndFrame();
  EXPECT_EQ(text.GetPosition().x, 100);
}

TEST_F(TextLayerTest, InvisibleRestoredLayerKeepsItsPlaceAndDrawsNothing) {
  WritePicture("pic", 10, 6, 0xFFFF0000u);
  CTalkCgImageManager manager(&config_, &pool_);
  TalkCgImageManagerData saved;
  TalkCgImageManagerData::GraphicsData record;
  record.inUse = 1;
  record.shown = 1;
  record.kind = kCgKindGlasses2;
  record.layer = 3;
  record.fileName = "pic.bmp";
  record.setPosition[0] = 5;
  // The vector stores a copy, so the second record keeps the file name and flags and changes only
  // kind, layer and x.
  saved.layers.push_back(record);
  record.kind = kCgKindBoobAnime;
  record.layer = 4;
  record.setPosition[0] = 20;
  saved.layers.push_back(record);
  manager.SetData(saved);
  ITalkCgImageTaskBase* glasses = manager.FindLayer(3);
  ASSERT_NE(glasses, nullptr);
  EXPECT_EQ(glasses->GetType(), kCgTypeRestoredPicture);
  EXPECT_EQ(manager.GetSize(3).cx, 10);
  EXPECT_EQ(manager.GetPosition(3).x, 5);
  ASSERT_NE(manager.FindLayer(4), nullptr);
  EXPECT_EQ(manager.FindLayer(4)->GetType(), kCgTypeRestoredPicture);
  BeginFrame(0xFF000000u);
  manager.Update();
  manager.Draw();
  EndFrame();
  // The first picture spans x 5 to 14, so drawing it would turn this pixel red.
  EXPECT_EQ(Pixel(6, 1), 0u);
  // The frame-animation picture restored with its switch off is a plain picture.
  EXPECT_EQ(Pixel(21, 1), 0xFF0000u);
  EXPECT_FALSE(glasses->DrawForCapture());
}

TEST(FrameAnimationNames, NamesFollowTheCharacterRule) {
  std::string base, key;
  ASSERT_TRUE(CTalkCgImageBoobAnime::FrameNames("cg\\st01_abcd_e5f6g7h8i9_j0.bmp", &base, &key));
  // The folder joins st00 and e5f6g7; the file joins td0, e5f6g7h and 000, which replaces 8i9. The
  // digits start at 3 + 10 + 1 + 10 = 24.
  EXPECT_EQ(base, "cg\\st00e5f6g7\\td0e5f6g7h000_j0.bmp");
  EXPECT_EQ(key, "#td0e5f6g7h000_j0.bmp");
  EXPECT_EQ(base.substr(24, 3), "000");
  EXPECT_FALSE(CTalkCgImageBoobAnime::FrameNames("cg\\short.bmp", &base, &key));
}

TEST_F(TextLayerTest, FrameAnimationWithoutAUsableControlLineStaysAPlainPicture) {
  const std::string name = "st01_abcd_e5f6g7h8i9_j0xyz.bmp";
  WritePicture(name.substr(0, name.size() - 4), 8, 8, 0xFF00FF00u);
  std::string base, key;
  // Taking the key from the naming rule makes the control line match this picture, leaving the
  // zero rate as the reason it does not play.
  ASSERT_TRUE(CTalkCgImageBoobAnime::FrameNames(name, &base, &key));
  std::filesystem::create_directories(dir_.host() + "/sys_2");
  // A frame rate of 0 leaves the frame length undefined: no animation.
  dir_.Write("sys_2/anime_control.txt", key + " 3 0 4 4 2 2\n#end\n");
  CTalkCgImageBoobAnime layer;
  layer.SetConfig(&config_);
  layer.SetTexturePool(&pool_);
  ASSERT_TRUE(layer.Load(name.c_str(), true));
  EXPECT_FALSE(layer.IsPlaying());
  // No control text at all fails the animated load.
  std::filesystem::remove(dir_.host() + "/sys_2/anime_control.txt");
  // The picture is still on disk, so only the missing control text can fail this load.
  EXPECT_FALSE(layer.Load(name.c_str(), true));
}

}  // namespace
}  // namespace talklayerstest
