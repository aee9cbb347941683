// Direct3D surfaces as pixel surfaces: creation with its format rules, locking, loading a
// decoded picture, and rectangle copies.
#include <cstring>

#include "gfx3d/d3d_surface.h"
#include "test_support.h"

namespace gfx3dtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A decoded picture held in memory: bottom-up rows, optional alpha plane (top-down).
class FormatOnlyImage : public LumoGameSDK4th::Base::Graphics::Graphics2D::IImageFile {
 public:
  // Rows are padded to whole 4-byte units as in a Windows bitmap: 3 pixels at 24 bits take 9
  // bytes, and (9 + 3) & ~3 gives a pitch of 12. A bit count of 15 is stored as 16 bits per pixel.
  FormatOnlyImage(int w, int h, int bits) : w_(w), h_(h), bits_count_(bits) {
    pitch_ = ((w * (bits == 15 ? 16 : bits) / 8) + 3) & ~3;
    pixels_.assign(static_cast<std::size_t>(pitch_) * h, 0);
  }
  // Top-down coordinates, stored bottom-up; 24-bit pictures only.
  void Set(int x, int y, BYTE r, BYTE g, BYTE b) {
    // With a height of 2, y = 0 lands in stored row 1, at byte 12 of a 3-pixel-wide picture. The
    // three bytes of a pixel lie in the order blue, green, red.
    BYTE* p = pixels_.data() + static_cast<std::size_t>(h_ - 1 - y) * pitch_ + x * 3;
    p[0] = b;
    p[1] = g;
    p[2] = r;
  }
  void SetAlpha(int x, int y, BYTE a) {
    // The plane comes into being with the first alpha set, filled with 255, so pixels never set
    // stay opaque. Until then GetAlphaBits gives null, which stands for a picture without alpha.
    if (alpha_.empty()) alpha_.assign(static_cast<std::size_t>(w_) * h_, 255);
    alpha_[static_cast<std::size_t>(y) * w_ + x] = a;
  }
  bool Load(const char*) override { return true; }
  void Release() override {}
  BYTE* GetBits() override { return pixels_.data(); }
  BYTE* GetAlphaBits() override { return alpha_.empty() ? nullptr : alpha_.data(); }
  int GetBitCount() override { return bits_count_; }
  SIZE* GetSize(SIZE* size) override {
    *size = SIZE{w_, h_};
    return size;
  }
  int GetPitch() override { return pitch_; }
  int GetAlphaPitch() override { return alpha_.empty() ? 0 : w_; }
  bool Draw(HDC, int, int, int, int, int, int) override { return false; }
  bool IsLoaded() override { return true; }
  std::string GetFileName() override { return "memory"; }

 private:
  int w_, h_, bits_count_, pitch_;
  std::vector<BYTE> pixels_;
  std::vector<BYTE> alpha_;
};

class SurfaceTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    device_ = MakeDevice();
    ASSERT_NE(device_, nullptr);
    // Drops what was printed while the device was made, so that the first Lines() of a test holds
    // only that test's own output.
    Lines();
  }
  g3::CD3DDevice* device_ = nullptr;
};

TEST_F(SurfaceTest, CreationFollowsTheFormatRules) {
  g3::CD3DSurface surface;
  ASSERT_TRUE(surface.Create(g3::kBackBufferFormat, 8, 4));
  EXPECT_EQ(surface.GetFormat(), D3DFMT_X8R8G8B8);
  EXPECT_EQ(surface.GetWidth(), 8);
  EXPECT_EQ(surface.GetHeight(), 4);
  EXPECT_EQ(surface.GetKind(), 5);

  const std::string refused =
      "CD3DDevice::CreateSurface() CreateImageSurface()に失敗[APIReturnValue:D3DERR_OUTOFVIDEOMEMORY]";
  // A failed A8R8G8B8 creation prints the refusal and is then made good with A4R4G4B4, so Create
  // still succeeds and GetFormat tells which format was really used.
  platform::FailD3D8Call("CreateImageSurface", 1, D3DFMT_A8R8G8B8);
  ASSERT_TRUE(surface.Create(D3DFMT_A8R8G8B8, 8, 4));
  EXPECT_EQ(surface.GetFormat(), D3DFMT_A4R4G4B4);
  EXPECT_THAT(Lines(), ElementsAre(refused));

  // R5G6B5 has no such second format: the call fails, and the surface made just before is gone
  // too, with its width back at 0.
  platform::FailD3D8Call("CreateImageSurface", 1, D3DFMT_R5G6B5);
  EXPECT_FALSE(surface.Create(D3DFMT_R5G6B5, 8, 4));
  EXPECT_FALSE(surface.IsCreated());
  EXPECT_THAT(Lines(), ElementsAre(refused));
  EXPECT_EQ(surface.GetWidth(), 0);

  EXPECT_FALSE(surface.CreateStencil(D3DFMT_D16, 8, 4));  // no depth buffer in this system
  EXPECT_THAT(Lines(), IsEmpty());
}

TEST_F(SurfaceTest, SecondLockFailsAndKeepsTheFirst) {
  g3::CD3DSurface surface;
  ASSERT_TRUE(surface.Create(D3DFMT_A8R8G8B8, 4, 4));
  ASSERT_TRUE(surface.Lock());
  BYTE* bits = surface.GetBits();
  ASSERT_NE(bits, nullptr);
  // 4 pixels of 4 bytes each.
  EXPECT_EQ(surface.GetPitch(), 16);
  // The refused second lock must leave the first one's pointer valid, and it prints nothing, as
  // the empty Lines() after the unlock shows. A failure of LockRect itself, forced further down,
  // does print.
  EXPECT_FALSE(surface.Lock());
  EXPECT_EQ(surface.GetBits(), bits);
  surface.Unlock();
  EXPECT_EQ(surface.GetBits(), nullptr);
  EXPECT_EQ(surface.GetPitch(), 0);
  EXPECT_THAT(Lines(), IsEmpty());

  platform::FailD3D8Call("LockRect", 1);
  EXPECT_FALSE(surface.Lock());
  EXPECT_THAT(Lines(), ElementsAre("CD3DSurface::Lock() LockRect()に失敗[APIReturnValue:D3DERR_INVALIDCALL]"));
}

TEST_F(SurfaceTest, PictureLoadsWithColourKeyAndAlphaPlane) {
  FormatOnlyImage image(3, 2, 24);
  image.Set(0, 0, 0x00, 0xFF, 0x00);  // the default key colour
  image.Set(1, 0, 0x10, 0x20, 0x30);
  image.Set(2, 1, 0xFF, 0x00, 0x00);
  // This call creates the plane with 255 elsewhere, so pixel (0, 0) has an opaque plane byte and
  // still has to come out transparent: the key wins over the plane.
  image.SetAlpha(1, 0, 0x80);
  g3::CD3DSurface surface;
  ASSERT_TRUE(g3::LoadImageToSurface(&surface, &image, D3DFMT_A8R8G8B8, true));
  EXPECT_EQ(surface.GetPixel(0, 0) >> 24, 0u);       // key match: transparent
  EXPECT_EQ(surface.GetPixel(1, 0), 0x80102030u);    // the plane's byte
  EXPECT_EQ(surface.GetPixel(2, 1), 0xFFFF0000u);    // top-down rows, opaque

  // Without the key the key colour is an ordinary colour.
  ASSERT_TRUE(g3::LoadImageToSurface(&surface, &image, D3DFMT_A8R8G8B8, false));
  EXPECT_EQ(surface.GetPixel(0, 0), 0xFF00FF00u);

  // The mask's blue channel becomes the alpha only.
  FormatOnlyImage mask(3, 2, 24);
  mask.Set(1, 1, 0, 0, 0x40);
  // Only the top byte is compared afterwards: 0x40 in blue at (1, 1) has to arrive there.
  ASSERT_TRUE(g3::LoadAlphaImageToSurface(&surface, &mask, D3DFMT_A8R8G8B8));
  EXPECT_EQ(surface.GetPixel(1, 1) >> 24, 0x40u);

  // A bit count the conversion does not know: made, unwritten, still true.
  FormatOnlyImage odd(2, 2, 8);
  ASSERT_TRUE(g3::LoadImageToSurface(&surface, &odd, D3DFMT_A8R8G8B8, true));
  EXPECT_EQ(surface.GetPixel(0, 0), 0u);
  EXPECT_FALSE(g3::LoadImageToSurface(&surface, nullptr, D3DFMT_A8R8G8B8, true));
}

TEST_F(SurfaceTest, CopySurfaceRectCopiesExactlyTheRectangle) {
  g3::CD3DSurface source, destination;
  ASSERT_TRUE(source.Create(D3DFMT_A8R8G8B8, 6, 6));
  ASSERT_TRUE(destination.Create(D3DFMT_A8R8G8B8, 6, 6));
  // Each source pixel carries its own position as y * 16 + x, at most 85, so it fits the blue byte
  // and a misplaced pixel shows where it came from.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) source.SetPixel(x, y, 0xFF000000u | static_cast<DWORD>(y * 16 + x));
  // The arguments are the destination corner (0, 1), the source corner (2, 3) and the size 3 by 2.
  // Destination (0, 1) thus receives source (2, 3), whose value is 3 * 16 + 2 = 50; pixels outside
  // the rectangle keep the 0 of a new surface.
  ASSERT_TRUE(g3::CopySurfaceRect(&source, &destination, 0, 1, 2, 3, 3, 2));
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      const bool inside = x < 3 && y >= 1 && y < 3;
      const DWORD expected = inside ? 0xFF000000u | static_cast<DWORD>((y - 1 + 3) * 16 + (x + 2)) : 0u;
      EXPECT_EQ(destination.GetPixel(x, y), expected) << x << "," << y;
    }
  }
  // A surface never created and a null one are refused without a debug line; the single line
  // expected at the end belongs to the forced CopyRects failure.
  g3::CD3DSurface empty;
  EXPECT_FALSE(g3::CopySurfaceRect(&source, &empty, 0, 0, 0, 0, 1, 1));
  EXPECT_FALSE(g3::CopySurfaceRect(&source, nullptr, 0, 0, 0, 0, 1, 1));
  platform::FailD3D8Call("CopyRects", 1);
  EXPECT_FALSE(g3::CopySurfaceRect(&source, &destination, 0, 0, 0, 0, 1, 1));
  EXPECT_THAT(Lines(), ElementsAre("CD3DDevice::CopyRects() CopyRects()に失敗[APIReturnValue:D3DERR_INVALIDCALL]"));
}

}  // namespace
}  // namespace gfx3dtest
