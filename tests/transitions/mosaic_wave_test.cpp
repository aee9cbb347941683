// The mosaics (block sizes, which picture, the cross-fade) and the waves (strip shifts, alpha,
// amplitude, rows left undrawn), probed on pictures whose texels code their own position.
#include "trans_test_support.h"
#include "transitions/trans3d_mosaic.h"
#include "transitions/trans3d_wave.h"

namespace transtest {
namespace {

using namespace g3;

class MosaicWaveTest : public TransTest {
 protected:
  void SetUp() override {
    TransTest::SetUp();
    // In the back buffer's format, as the captures are: the mosaics copy the target into them.
    from_ = MakeCoded(1, kWidth, kHeight, D3DFMT_X8R8G8B8);
    to_ = MakeCoded(2, kWidth, kHeight, D3DFMT_X8R8G8B8);
  }
  void TearDown() override {
    from_.reset();
    to_.reset();
    TransTest::TearDown();
  }
  // Draws over the scene (nothing: black) and presents.
  bool Frame(ITexture* scene, const std::function<bool()>& draw) {
    BeginFrame(scene);
    const bool result = draw();
    EndFrame();
    return result;
  }
  // The source column shown at each pixel of a row (the red channel of a coded picture).
  std::vector<int> Columns(int y) {
    std::vector<int> out;
    for (int x = 0; x < kWidth; ++x) out.push_back(static_cast<int>(Pixel(x, y) >> 16));
    return out;
  }
  std::unique_ptr<CTextureSingle> from_, to_;
};

// Runs of equal values along a row: their lengths.
std::vector<int> RunLengths(const std::vector<int>& v) {
  std::vector<int> runs;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i == 0 || v[i] != v[i - 1]) runs.push_back(0);
    ++runs.back();
  }
  return runs;
}

TEST_F(MosaicWaveTest, MosaicCoarsensTheOutgoingPictureThenSharpensTheIncomingOne) {
  // L = 511: the outgoing picture in blocks of 63 (256 / 63 = 4 blocks of 64 across, rows kept).
  ASSERT_TRUE(Frame(nullptr, [&] { return DrawTransMosaic(TransAxis::kX, false, device_, from_.get(), to_.get(), 511); }));
  EXPECT_EQ(Pixel(10, 37) & 0xFF, 1u);
  EXPECT_EQ(RunLengths(Columns(37)), (std::vector<int>{64, 64, 64, 64}));
  EXPECT_EQ((Pixel(10, 37) >> 8) & 0xFF, 37u);
  // L = 512: the incoming picture in blocks of 64.
  ASSERT_TRUE(Frame(nullptr, [&] { return DrawTransMosaic(TransAxis::kX, false, device_, from_.get(), to_.get(), 512); }));
  EXPECT_EQ(Pixel(10, 37) & 0xFF, 2u);
  EXPECT_EQ(RunLengths(Columns(37)), (std::vector<int>{64, 64, 64, 64}));
  // L = 1020: f = 1, the incoming picture unchanged (its capture made again first).
  FillCoded(to_.get(), 2);
  ASSERT_TRUE(Frame(nullptr, [&] { return DrawTransMosaic(TransAxis::kBoth, false, device_, from_.get(), to_.get(), 1020); }));
  for (int x : {0, 77, 255}) EXPECT_EQ(Pixel(x, 191 - x / 2), Coded(2, x, 191 - x / 2));
  // Axis y keeps the columns and makes blocks down the picture.
  FillCoded(to_.get(), 2);
  ASSERT_TRUE(Frame(nullptr, [&] { return DrawTransMosaic(TransAxis::kY, false, device_, from_.get(), to_.get(), 700); }));
  EXPECT_EQ((Pixel(123, 5) >> 16) & 0xFF, 123u);
  EXPECT_EQ(Pixel(123, 5) & 0xFF00, Pixel(123, 0) & 0xFF00);
}

TEST_F(MosaicWaveTest, MosaicFadeBlendsACoarseIncomingPictureOverTheOutgoingOne) {
  // L = 8: fo = 1 (outgoing unchanged), fi = 63 (incoming in blocks), incoming alpha 2.
  ASSERT_TRUE(Frame(nullptr, [&] { return DrawTransMosaic(TransAxis::kBoth, true, device_, from_.get(), to_.get(), 8); }));
  // The incoming picture shrunk to 4 x 3 and stretched back: pixel (100, 100) shows the
  // shrunk texel (1, 1), which held source texel (96, 96) (point sampling at 1.5 x 64).
  const DWORD incoming = Coded(2, 96, 96);
  EXPECT_EQ(Pixel(100, 100), Blend(incoming, Coded(1, 100, 100), 2));
  // Both pictures' captures were overwritten in their shrunk corner; the next frame captures again.
  EXPECT_FALSE(DrawTransMosaic(TransAxis::kX, true, nullptr, from_.get(), to_.get(), 8));
  EXPECT_FALSE(DrawTransMosaic(TransAxis::kX, true, device_, from_.get(), nullptr, 8));
  // Ends: the outgoing picture at 0, the incoming one at 1023.
  FillCoded(from_.get(), 1);
  FillCoded(to_.get(), 2);
  ASSERT_TRUE(Frame(nullptr, [&] { return DrawTransMosaic(TransAxis::kX, true, device_, from_.get(), to_.get(), 0); }));
  EXPECT_EQ(Pixel(200, 150), Coded(1, 200, 150));
  ASSERT_TRUE(Frame(nullptr, [&] { return DrawTransMosaic(TransAxis::kX, true, device_, from_.get(), to_.get(), 1023); }));
  EXPECT_EQ(Pixel(200, 150), Coded(2, 200, 150));
}

TEST_F(MosaicWaveTest, WaveShiftsStripsBySine) {
  // Wave1 at L = 512: amplitude 128, alpha 127; strip y = 0 unshifted, strip y = 128 by 128.
  ASSERT_TRUE(Frame(to_.get(), [&] { return DrawTransWave(false, false, device_, from_.get(), 512); }));
  EXPECT_EQ(Pixel(50, 1), Blend(Coded(1, 50, 1), Coded(2, 50, 1), 127));
  EXPECT_EQ(Pixel(200, 129), Blend(Coded(1, 72, 129), Coded(2, 200, 129), 127));
  EXPECT_EQ(Pixel(100, 129), Coded(2, 100, 129));  // uncovered left of the shifted strip
  // Wave5 (columns, incoming): at L = 768 p = 256, amplitude 64, alpha 192; the column strip at
  // x = 0 goes down by (Sin(256) x 64) >> 16 = 0, the one at x = 128 (phase 384) up by 64.
  ASSERT_TRUE(Frame(from_.get(), [&] { return DrawTransWave(true, true, device_, to_.get(), 768); }));
  EXPECT_EQ(Pixel(1, 40), Blend(Coded(2, 1, 40), Coded(1, 1, 40), 192));
  EXPECT_EQ(Pixel(129, 40), Blend(Coded(2, 129, 104), Coded(1, 129, 40), 192));
}

TEST_F(MosaicWaveTest, WaveLeavesRowsOfAnUnfinishedStripUndrawn) {
  // A picture 9 rows high: strips at 0 and 4, row 8 stays the scene (black).
  auto small = MakeSolid(0xFFFFFFFFu, 32, 9);
  ASSERT_TRUE(Frame(nullptr, [&] { return DrawTransWave(false, false, device_, small.get(), 1); }));
  EXPECT_EQ(Pixel(3, 7), Blend(0xFFFFFFu, 0, 255));
  EXPECT_EQ(Pixel(3, 8), 0u);
  // Three rows or fewer: nothing, and true.
  auto thin = MakeSolid(0xFFFFFFFFu, 32, 3);
  ASSERT_TRUE(Frame(nullptr, [&] { return DrawTransWave(true, false, device_, thin.get(), 512); }));
  EXPECT_EQ(Pixel(3, 1), 0u);
  ASSERT_TRUE(Frame(nullptr, [&] { return DrawTransWaveBoth(false, device_, thin.get(), thin.get(), 512); }));
}

TEST_F(MosaicWaveTest, WaveOfBothPicturesIsLargestAtTheMiddle) {
  // Wave3 at L = 512: amplitude 256. Strip k = 0 (phase 512) stays, strip k = 16 (y = 64, phase
  // 640) moves 256 to the right, out of the screen, leaving the cleared black.
  ASSERT_TRUE(Frame(to_.get(), [&] { return DrawTransWaveBoth(false, device_, from_.get(), to_.get(), 512); }));
  EXPECT_EQ(Pixel(30, 2), Blend(Coded(2, 30, 2), Coded(1, 30, 2), 128));
  EXPECT_EQ(Pixel(30, 65), 0u);
  EXPECT_EQ(Pixel(250, 66), 0u);
}

}  // namespace
}  // namespace transtest
