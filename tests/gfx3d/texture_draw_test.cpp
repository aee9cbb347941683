// Drawing textures: the forms (whole, part, stretched, transformed, clipped) checked by the
// exact pixels they cover in the presented frame, the four blends by their exact channel
// values, the one-tile kinds (single texture and wrapper), the colour key and DrawColorRect.
#include <cmath>

#include "gfx3d/d3d_texture_pool.h"
#include "gfx3d/matrix.h"
#include "gfx3d/texture.h"
#include "gfx3d/texture_single.h"
#include "texture_fixture.h"

namespace gfx3dtest {
namespace {

using ::testing::IsEmpty;

// Distinct opaque colours, no channel 0 or 255.
DWORD Tile4x3(int x, int y) { return 0xFF000000u | static_cast<DWORD>(((10 + 40 * x) << 16) | ((20 + 50 * y) << 8) | 99); }

// Tests load a picture, draw between BeginFrame and EndFrame, and compare pixels only afterwards,
// since Pixel reads the frame kept by EndFrame.
class TextureDrawTest : public TextureTest {
 protected:
  // The alpha plane is always passed along, so a picture's own alpha reaches the texture; the
  // blend cases depend on it.
  void Load(g3::CTextureSingle* texture, const Picture& picture) {
    MemoryImage image(picture, true);
    ASSERT_TRUE(texture->CreateFromImage(&image, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  }
  // The picture's pixels at (x, y) of the frame, scaled by whole factors, and the background
  // everywhere else in the rectangle around it.
  void ExpectPicture(const Picture& p, int x, int y, int scale, DWORD background, int sx0 = 0, int sy0 = 0,
                     int w = -1, int h = -1) {
    // A negative width or height stands for the whole picture. The loops run one pixel past the
    // drawn area on each side to catch spilling, so x and y must be at least 1 and the far border
    // must lie inside the frame: Pixel does not check its range.
    if (w < 0) w = p.width;
    if (h < 0) h = p.height;
    for (int fy = y - 1; fy <= y + h * scale; ++fy)
      for (int fx = x - 1; fx <= x + w * scale; ++fx) {
        const bool inside = fx >= x && fx < x + w * scale && fy >= y && fy < y + h * scale;
        // Whole division maps a block of scale by scale pixels to one texel: at scale 3 and x =
        // 10, columns 13 to 15 give source column sx0 + 1.
        const DWORD want = inside ? p.At(sx0 + (fx - x) / scale, sy0 + (fy - y) / scale) & 0xFFFFFFu : background;
        ASSERT_EQ(Pixel(fx, fy), want) << fx << "," << fy;
      }
  }
};

TEST_F(TextureDrawTest, WholePartAndStretchedDrawsCoverExactlyTheirPixels) {
  const Picture picture(4, 3, Tile4x3);
  g3::CTextureSingle texture;
  Load(&texture, picture);
  BeginFrame();
  EXPECT_TRUE(texture.Draw(10, 5, 0xFFFFFFFFu));
  // Right and bottom edges are exclusive: the source 1, 1 to 3, 3 is 2 by 2 texels. In the next
  // call the target 50 to 58 by 5 to 11 is 8 by 6, the picture doubled.
  EXPECT_TRUE(texture.DrawPart(30, 5, 1, 1, 3, 3, 0xFFFFFFFFu));
  EXPECT_TRUE(texture.DrawStretch(50, 5, 58, 11, 0, 0, 4, 3, 0xFFFFFFFFu));
  // A source rectangle stretched onto a quad covers exactly the quad.
  EXPECT_TRUE(texture.DrawStretch(10, 30, 16, 39, 1, 0, 3, 3, 0xFFFFFFFFu));
  EndFrame();
  ExpectPicture(picture, 10, 5, 1, 0);
  ExpectPicture(picture, 30, 5, 1, 0, 1, 1, 2, 2);
  ExpectPicture(picture, 50, 5, 2, 0);
  ExpectPicture(picture, 10, 30, 3, 0, 1, 0, 2, 3);
  EXPECT_THAT(Lines(), IsEmpty());
}

TEST_F(TextureDrawTest, TransformedDraws) {
  const Picture picture(4, 4, Tile4x3);
  g3::CTextureSingle texture;
  Load(&texture, picture);
  D3DXMATRIX identity;
  g3::MatrixIdentity(&identity);
  // A quarter turn about the picture's centre (2, 2), moved right by 40.
  D3DXMATRIX turn, shift, both;
  g3::MatrixRotationCenter(&turn, 0.0f, 0.0f, 1.5707964f, 4, 4);
  g3::MatrixTranslation(&shift, 40.0f, 0.0f, 0.0f);
  // The turn is applied first and the shift second; the other way round the shift itself would be
  // turned about (2, 2). Texel (0, 0) has its centre 1.5 left of and 1.5 above the turning point,
  // goes to 1.5 right and 1.5 above, at (3.5, 0.5), and after the shift fills pixel (43, 0).
  g3::MatrixMultiply(&both, &turn, &shift);
  BeginFrame();
  EXPECT_TRUE(texture.DrawTransform(&identity, 10, 5, 0xFFFFFFFFu));
  EXPECT_TRUE(texture.DrawTransform(&both, 0, 0, 0xFFFFFFFFu));
  EndFrame();
  ExpectPicture(picture, 10, 5, 1, 0);
  // (dx, dy) about the centre turns to (-dy, dx): texel (x, y) lands on pixel (43 - y, x).
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(43 - y, x), picture.At(x, y) & 0xFFFFFFu) << x << "," << y;
  // The turned picture covers columns 40 to 43; these two pixels lie just outside it.
  EXPECT_EQ(Pixel(39, 0), 0u);
  EXPECT_EQ(Pixel(44, 0), 0u);
}

TEST_F(TextureDrawTest, DepthShrinksTowardsTheProjectionCentre) {
  const Picture white(8, 8, [](int, int) { return 0xFFFFFFFFu; });
  g3::CTextureSingle texture;
  Load(&texture, white);
  // Moved away by the focal length (7 x 4): half the size about the transformed centre (4, 4).
  D3DXMATRIX away;
  g3::MatrixTranslation(&away, 0.0f, 0.0f, 28.0f);
  BeginFrame();
  // The drawing position shrinks along with the picture. Placed at 20 to 28 it lies 16 to 24 from
  // the centre at 4; half of that is 8 to 12, so it covers 12 to 16 on both axes.
  EXPECT_TRUE(texture.DrawTransform(&away, 20, 20, 0xFFFFFFFFu));
  EndFrame();
  for (int y = 10; y < 18; ++y)
    for (int x = 10; x < 18; ++x) {
      const bool inside = x >= 12 && x < 16 && y >= 12 && y < 16;
      ASSERT_EQ(Pixel(x, y), inside ? 0xFFFFFFu : 0u) << x << "," << y;
    }
}

TEST_F(TextureDrawTest, ClipFormsDrawOnlyInsideAndRestoreTheViewport) {
  const Picture white(40, 30, [](int, int) { return 0xFFFFFFFFu; });
  g3::CTextureSingle texture;
  Load(&texture, white);
  const g3::CD3DViewport before = device_->GetViewport();
  D3DXMATRIX identity;
  g3::MatrixIdentity(&identity);
  BeginFrame();
  EXPECT_TRUE(texture.DrawClip(0, 0, 10, 10, 20, 15, 0xFFFFFFFFu));
  // The clip rectangle reaches down to 40 but the picture ends at 30, so the expected area is 60
  // to 62 by 5 to 30: the overlap of both, not the clip rectangle alone.
  EXPECT_TRUE(texture.DrawStretchTransformClip(&identity, 50, 0, 90, 30, 0, 0, 40, 30, 60, 5, 62, 40, 0xFFFFFFFFu));
  EndFrame();
  // The whole frame is compared, so a draw that ignored its clip would be found wherever it
  // landed.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = (x >= 10 && x < 20 && y >= 10 && y < 15) || (x >= 60 && x < 62 && y >= 5 && y < 30);
      ASSERT_EQ(Pixel(x, y), inside ? 0xFFFFFFu : 0u) << x << "," << y;
    }
  const g3::CD3DViewport after = device_->GetViewport();
  EXPECT_EQ(after.Width, before.Width);
  EXPECT_EQ(after.Height, before.Height);
  EXPECT_EQ(after.X, before.X);
}

// One texel over one screen colour per case; the expected value follows the blend's rule with
// channels rounded to the nearest byte.
TEST_F(TextureDrawTest, TheFourBlends) {
  // For "half", red has s = 192, d = 32 and a = 128. Alpha gives (192 * 128 + 32 * 127) / 255,
  // rounded to 112; add gives 32 + 145 = 177; sub stops at 0; replace gives 96.
  struct Case {
    const char* name;
    DWORD texel;
    DWORD screen;
  };
  const Case cases[] = {{"opaque", 0xFFC08040u, 0xFF204060u}, {"half", 0x80C08040u, 0xFF204060u},
                        {"white on white", 0xFFFFFFFFu, 0xFFFFFFFFu}, {"white on black", 0xFFFFFFFFu, 0xFF000000u},
                        {"clear", 0x00C08040u, 0xFF6080A0u}};
  for (const Case& c : cases) {
    const Picture one(1, 1, [&](int, int) { return c.texel; });
    g3::CTextureSingle texture;
    Load(&texture, one);
    BeginFrame(c.screen);
    EXPECT_TRUE(texture.Draw(1, 1, 0xFFFFFFFFu));
    EXPECT_TRUE(texture.DrawAdd(3, 1, 0xFFFFFFFFu));
    EXPECT_TRUE(texture.DrawSub(5, 1, 0xFFFFFFFFu));
    EXPECT_TRUE(texture.DrawReplace(7, 1, 0xFFFFFFFFu));
    EndFrame();
    const DWORD a = c.texel >> 24;
    for (int ch = 0; ch < 3; ++ch) {
      const int shift = 8 * ch;
      // Channel 0 is blue, 1 green and 2 red. Add and subtract use the texel's colour squared and
      // take no notice of its alpha, so the "clear" texel still changes the screen there: its red
      // goes from 96 to 241 under add.
      const DWORD s = (c.texel >> shift) & 255, d = (c.screen >> shift) & 255;
      const DWORD add = std::min<DWORD>(255, d + Div255(s * s));
      // The comparison comes first because DWORD is unsigned and a negative difference would wrap
      // to a huge value instead of ending at 0.
      const DWORD sub = d > Div255(s * s) ? d - Div255(s * s) : 0;
      EXPECT_EQ((Pixel(1, 1) >> shift) & 255, Div255(s * a + d * (255 - a))) << c.name << " alpha " << ch;
      EXPECT_EQ((Pixel(3, 1) >> shift) & 255, add) << c.name << " add " << ch;
      EXPECT_EQ((Pixel(5, 1) >> shift) & 255, sub) << c.name << " sub " << ch;
      EXPECT_EQ((Pixel(7, 1) >> shift) & 255, Div255(s * a)) << c.name << " replace " << ch;
      // Only the drawn pixel changes, also under the subtractive group's inversions.
      EXPECT_EQ((Pixel(0, 0) >> shift) & 255, d) << c.name;
    }
  }
  // The draws leave blending on, culling counter-clockwise and no texture bound.
  EXPECT_TRUE(device_->IsAlphaBlendEnabled());
  EXPECT_EQ(device_->GetRenderState(), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(device_->GetTexture(0), nullptr);
  EXPECT_EQ(device_->GetVertexShader(), 0u);
}

TEST_F(TextureDrawTest, TheColourModulatesTheTexels) {
  const Picture white(2, 2, [](int, int) { return 0xFFFFFFFFu; });
  g3::CTextureSingle texture;
  Load(&texture, white);
  BeginFrame(0xFF000000u);
  // White texels take on the draw colour itself, and the colour's alpha takes part in the blend.
  EXPECT_TRUE(texture.Draw(1, 1, 0xFF804020u));
  EXPECT_TRUE(texture.Draw(5, 1, 0x80FFFFFFu));
  EndFrame();
  EXPECT_EQ(Pixel(1, 1), 0x804020u);
  // 255 at alpha 128 over black is 128; one step either way is allowed for rounding.
  EXPECT_NEAR(static_cast<int>(Pixel(5, 1) & 255), 128, 1);
}

TEST_F(TextureDrawTest, DrawColorRectBlendsAnUntexturedRectangle) {
  BeginFrame(0xFFFFFFFFu);
  // Black at alpha 128 over white leaves 255 * 127 / 255 = 127, or 0x7F. The rectangle ends before
  // column 6 and row 5, so (5, 4) is its last pixel.
  EXPECT_TRUE(g3::DrawColorRect(device_, 0x80000000u, 2, 2, 6, 5));
  EndFrame();
  EXPECT_EQ(Pixel(2, 2), 0x7F7F7Fu);
  EXPECT_EQ(Pixel(5, 4), 0x7F7F7Fu);
  EXPECT_EQ(Pixel(6, 4), 0xFFFFFFu);
  EXPECT_EQ(Pixel(5, 5), 0xFFFFFFu);
  EXPECT_FALSE(g3::DrawColorRect(nullptr, 0, 0, 0, 1, 1));
}

// These calls come outside any scene and on textures never created; they must return false and
// print no debug line.
TEST_F(TextureDrawTest, NothingIsDrawnFromAnEmptyTexture) {
  g3::CTextureSingle texture;
  D3DXMATRIX identity;
  g3::MatrixIdentity(&identity);
  EXPECT_FALSE(texture.Draw(0, 0, 0xFFFFFFFFu));
  EXPECT_FALSE(texture.DrawSubClip(0, 0, 0, 0, 5, 5, 0xFFFFFFFFu));
  EXPECT_FALSE(texture.DrawReplaceTransform(&identity, 0, 0, 0xFFFFFFFFu));
  g3::CD3DTexture raw;
  EXPECT_FALSE(raw.DrawAddStretch(0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFFFFu));
  EXPECT_THAT(Lines(), IsEmpty());
}

TEST_F(TextureDrawTest, TheColourKeyAsTheTilesCanHoldIt) {
  g3::CTextureSingle texture;
  EXPECT_EQ(texture.GetColorKey(), 0xFF00FF00u);
  ASSERT_TRUE(texture.Create(4, 4, D3DFMT_R5G6B5, D3DPOOL_MANAGED, false));
  // The key is cut to the bits that R5G6B5 stores: green 0xFF keeps its upper six bits as 0xFC,
  // and alpha drops out.
  EXPECT_EQ(texture.GetColorKey(), 0x0000FC00u);
  texture.SetColorKey(0xFF8899AAu);
  // Red 0x88 stays, green 0x99 becomes 0x98 and blue 0xAA becomes 0xA8. The full key is kept
  // behind this, since the A8R8G8B8 texture made next reports 0xFF8899AA again.
  EXPECT_EQ(texture.GetColorKey(), 0x008898A8u);
  ASSERT_TRUE(texture.Create(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_EQ(texture.GetColorKey(), 0xFF8899AAu);
}

TEST_F(TextureDrawTest, ASingleTextureIsOneTile) {
  g3::CTextureSingle texture;
  ASSERT_TRUE(texture.Create(300, 200, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_EQ(texture.GetTileCount().cx, 1);
  EXPECT_EQ(texture.GetTileCount().cy, 1);
  EXPECT_EQ(texture.GetSize().cx, 300);
  // The storage is rounded up to powers of two, 300 by 200 to 512 by 256, while GetSize keeps the
  // requested size. Tile indices are not range-checked: whichever is asked for, the one tile
  // answers.
  EXPECT_EQ(texture.GetTextureSize().cx, 512);
  EXPECT_EQ(texture.GetTextureSize().cy, 256);
  EXPECT_EQ(texture.GetTileSize(3, 3).cy, 200);
  EXPECT_NE(texture.GetTile(5, 7), nullptr);
  EXPECT_EQ(texture.GetTile(5, 7), texture.GetTile(0, 0));
}

TEST_F(TextureDrawTest, SingleTexturesRestoreByTheirRecipe) {
  g3::CRestore3DResourceManager* manager = g3::CRestore3DResourceManager::GetInstance();
  g3::CTextureSingle sized, failed, loaded;
  ASSERT_TRUE(sized.Create(20, 10, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, true));
  // A failed creation still registers: the reset then makes nothing.
  EXPECT_FALSE(failed.Create(4096, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  Load(&loaded, Picture(2, 2, Tile4x3));
  // The two entries are sized and failed; loaded has none, so the reset below leaves it alone.
  EXPECT_EQ(manager->CountEntries(window_), 2);

  platform::LoseD3D8Device(device_->GetDirect3DDevice8(), 0);
  ASSERT_TRUE(device_->Reset());
  EXPECT_TRUE(sized.IsCreated());
  EXPECT_EQ(sized.GetSize().cx, 20);
  EXPECT_EQ(sized.GetPool(), D3DPOOL_DEFAULT);
  EXPECT_FALSE(failed.IsCreated());
  // Loaded from a picture: its owner restores it.
  EXPECT_TRUE(loaded.IsCreated());
  // A texture loaded from a picture loses its surface only when its owner passes the loss on, as
  // done here.
  loaded.OnLostDeviceByOwner();
  EXPECT_FALSE(loaded.IsCreated());
  // Release also takes the texture out of the manager's list, so no later reset reaches it.
  sized.Release();
  failed.Release();
  EXPECT_EQ(manager->CountEntries(window_), 0);
}

TEST_F(TextureDrawTest, WrappersDrawAnotherOwnersTexture) {
  // A wrapper around null is usable: it reports zero size and format, accepts a lost device and
  // refuses to draw.
  g3::CTextureSingleInD3DWrapperNonOwner empty(nullptr);
  EXPECT_FALSE(empty.IsCreated());
  EXPECT_EQ(empty.GetSize().cx, 0);
  EXPECT_EQ(empty.GetFormat(), 0u);
  empty.OnLostDeviceByOwner();
  EXPECT_FALSE(empty.Draw(0, 0, 0xFFFFFFFFu));

  g3::CD3DTexture* pooled = device_->GetTexturePool()->CreateTexture(D3DFMT_A8R8G8B8, true, 6, 4);
  ASSERT_NE(pooled, nullptr);
  ASSERT_TRUE(pooled->Fill(0xFF112233u));
  {
    // The inner scope ends the wrapper's life before the texture is checked again: it must not
    // release what it wraps, so the test hands the texture back to the pool itself.
    g3::CTextureSingleInD3DWrapperNonOwner wrapper(pooled);
    EXPECT_EQ(wrapper.GetSize().cx, 6);
    EXPECT_EQ(wrapper.GetTextureSize().cx, 8);
    EXPECT_EQ(wrapper.GetTile(3, 3), pooled);
    BeginFrame();
    EXPECT_TRUE(wrapper.Draw(2, 2, 0xFFFFFFFFu));
    EndFrame();
    EXPECT_EQ(Pixel(2, 2), 0x112233u);
    // 6 by 4 texels drawn at (2, 2) end at pixel (7, 5); column 8 would show the unused part of
    // the 8-wide storage.
    EXPECT_EQ(Pixel(7, 5), 0x112233u);
    EXPECT_EQ(Pixel(8, 5), 0u);
  }
  EXPECT_TRUE(pooled->IsCreated());
  device_->ReleasePoolTexture(pooled);
}

}  // namespace
}  // namespace gfx3dtest
