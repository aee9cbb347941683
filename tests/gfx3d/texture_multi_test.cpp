// Tiled textures: how a picture is cut into tiles, loading with the edge replication, drawing
// the grid as one picture (also under bilinear filtering, with no seam), the restore after a
// lost device, and the tile-wise fills, copies and pixel reads.
#include <cstdlib>

#include "gfx2d/generic_surface.h"
#include "gfx3d/matrix.h"
#include "gfx3d/texture_multi.h"
#include "gfx3d/texture_single.h"
#include "texture_fixture.h"

namespace gfx3dtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Every pixel is opaque and each colour channel mixes x and y in its own way, so a copy that is
// off by a pixel shows up. Alpha is 0xFF, so a texel that reads 0 cannot have come from the
// picture. At (99, 49): red (693 + 49) & 255 = 230, green (245 + 33) & 255 = 22, blue 99 ^ 49 =
// 82.
DWORD Pattern(int x, int y) {
  return 0xFF000000u | (static_cast<DWORD>((x * 7 + y) & 255) << 16) | (static_cast<DWORD>((y * 5 + x / 3) & 255) << 8) |
         static_cast<DWORD>((x ^ y) & 255);
}

class TextureMultiTest : public TextureTest {
 protected:
  // Set the limits before the device is remade, and load textures only afterwards: a grid is cut
  // to the limit in force when it is created.
  void SetLimit(DWORD side) {
    platform::D3D8Config().max_texture_width = side;
    platform::D3D8Config().max_texture_height = side;
    RemakeDevice();
  }
  // A failed ASSERT here leaves only this helper, not the test that called it, so the test runs on
  // with whatever the texture then holds.
  void Load(g3::IImageTexture* texture, const Picture& picture) {
    MemoryImage image(picture, true);
    ASSERT_TRUE(texture->CreateFromImage(&image, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  }
  // Reads the widths along row 0 alone, which is enough because a column has the same width in
  // every row; Rows does the same down column 0.
  std::vector<int> Columns(g3::ITexture* t) {
    std::vector<int> out;
    for (int c = 0; c < t->GetTileCount().cx; ++c) out.push_back(t->GetTileSize(c, 0).cx);
    return out;
  }
  std::vector<int> Rows(g3::ITexture* t) {
    std::vector<int> out;
    for (int r = 0; r < t->GetTileCount().cy; ++r) out.push_back(t->GetTileSize(0, r).cy);
    return out;
  }
};

TEST(SplitTextureAxisTest, CutsEachAxisByTheRule) {
  struct Case {
    int n, limit;
    std::vector<int> tiles;
  };
  // Every tile is a power of two within the limit, and together they cover at least n. Where there
  // are several tiles the last is at least 32, however little is left: 129 leaves 1 after 128 and
  // still gets 32. The remainder alone does not decide the cut: the 208 left of 720 becomes one
  // 256, but the 208 left of 2000 under a limit of 1024 becomes 128, 64 and 32.
  const Case cases[] = {
      {10, 2048, {16}},
      {127, 2048, {128}},
      {129, 2048, {128, 32}},
      {200, 2048, {128, 64, 32}},
      {240, 2048, {128, 64, 32, 32}},
      {255, 2048, {256}},
      {300, 2048, {256, 64}},
      {500, 2048, {512}},
      {600, 2048, {512, 128}},
      {720, 2048, {512, 256}},
      {800, 2048, {512, 256, 32}},
      {900, 2048, {512, 256, 128, 32}},
      {1000, 2048, {1024}},
      {1280, 2048, {1024, 256}},
      {1600, 2048, {1024, 512, 64}},
      {1920, 2048, {1024, 512, 256, 128}},
      {2049, 2048, {2048, 32}},
      {3000, 2048, {2048, 1024}},
      {2000, 1024, {1024, 512, 256, 128, 64, 32}},
      {2048, 1024, {1024, 1024}},
      {4090, 2048, {2048, 1024, 512, 256, 128, 64, 32, 16, 8, 32}},
      {1, 2048, {1}},
  };
  for (const Case& c : cases) EXPECT_THAT(g3::SplitTextureAxis(c.n, c.limit), ElementsAreArray(c.tiles)) << c.n;
}

TEST_F(TextureMultiTest, GridsOfPictureSizes) {
  g3::CTextureMulti texture;
  ASSERT_TRUE(texture.Create(1280, 720, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_THAT(Columns(&texture), ElementsAre(1024, 256));
  EXPECT_THAT(Rows(&texture), ElementsAre(512, 256));
  // GetTextureSize adds up the tiles, GetSize keeps the size asked for: 720 rows lie in 512 + 256
  // = 768 texel rows.
  EXPECT_EQ(texture.GetTextureSize().cx, 1280);
  EXPECT_EQ(texture.GetTextureSize().cy, 768);
  EXPECT_EQ(texture.GetSize().cy, 720);
  EXPECT_EQ(texture.GetTileTextureSize(1, 1).cx, 256);
  EXPECT_EQ(texture.GetTile(-1, 0), nullptr);
  EXPECT_EQ(texture.GetTile(2, 0), nullptr);
  EXPECT_EQ(texture.GetTile(0, 2), nullptr);
  // Outside the grid a tile is null and its size zero, so callers can probe past the edge.
  EXPECT_EQ(texture.GetTileSize(2, 0).cx, 0);
  ASSERT_TRUE(texture.Create(800, 600, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_THAT(Columns(&texture), ElementsAre(512, 256, 32));
  EXPECT_THAT(Rows(&texture), ElementsAre(512, 128));
  EXPECT_EQ(texture.GetTextureSize().cy, 640);
  // The columns add up to 800 and the rows to 640, at 4 bytes a texel. The total holds only if the
  // second Create gave back the 1280 x 720 grid first.
  EXPECT_EQ(AllocatedBytes(), 800 * 640 * 4);
  texture.Release();
  EXPECT_FALSE(texture.IsCreated());
  EXPECT_EQ(AllocatedBytes(), 0);
  EXPECT_FALSE(texture.Create(0, 10, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));

  // With square textures only, the longer side decides: 300 x 200 takes one 512 x 512 tile. With
  // the limit at 256 the 44 columns left over get a full 256 x 256 tile rather than a narrow one.
  platform::D3D8Config().square_only = true;
  RemakeDevice();
  ASSERT_TRUE(texture.Create(300, 200, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_THAT(Columns(&texture), ElementsAre(512));
  EXPECT_THAT(Rows(&texture), ElementsAre(512));
  SetLimit(256);
  ASSERT_TRUE(texture.Create(300, 200, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_THAT(Columns(&texture), ElementsAre(256, 256));
  EXPECT_THAT(Rows(&texture), ElementsAre(256));
  EXPECT_THAT(Lines(), IsEmpty());
}

TEST_F(TextureMultiTest, LoadingReplicatesTheLastColumnAndRow) {
  const Picture picture(100, 100, Pattern);
  g3::CTextureMulti texture;
  Load(&texture, picture);
  ASSERT_EQ(texture.GetTileCount().cx, 1);
  g3::CD3DTexture* tile = texture.GetTile(0, 0);
  EXPECT_EQ(texture.GetTileSize(0, 0).cx, 128);
  // One index serves as x along the rows and as y down the columns. Texel column 100 repeats
  // column 99 and texel row 100 repeats row 99, so filtering at the picture's edge blends with the
  // same colour. The copy is one texel wide: column 101 is empty again.
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(tile->GetPixel(i, 99), picture.At(i, 99));
    ASSERT_EQ(tile->GetPixel(100, i), picture.At(99, i)) << i;
    ASSERT_EQ(tile->GetPixel(i, 100), picture.At(i, 99)) << i;
    ASSERT_EQ(tile->GetPixel(101, i), 0u);
    ASSERT_EQ(tile->GetPixel(i, 127), 0u);
  }
  // The corner where the copied column and row would meet is not filled.
  EXPECT_EQ(tile->GetPixel(100, 100), 0u);
  EXPECT_EQ(texture.GetFileName(), "memory.bmp");
}

// With the device's limit lowered to 32 a 90 x 60 picture is cut into 5 x 3 tiles; unscaled
// it draws texel for pixel, and stretched under bilinear filtering it shows no seam.
TEST_F(TextureMultiTest, ATiledPictureDrawsAsOne) {
  const Picture picture(90, 60, Pattern);
  SetLimit(32);
  g3::CTextureMulti tiled;
  Load(&tiled, picture);
  // 32 + 32 + 16 + 8 covers 88 of the 90 columns, and the last 2 take a tile of 32. Down the side
  // 32 + 16 + 8 covers 56 of 60, and the last 4 take another 32.
  EXPECT_THAT(Columns(&tiled), ElementsAre(32, 32, 16, 8, 32));
  EXPECT_THAT(Rows(&tiled), ElementsAre(32, 16, 8, 32));
  BeginFrame();
  EXPECT_TRUE(tiled.Draw(3, 2, 0xFFFFFFFFu));
  EndFrame();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The tiles span 120 x 88 texels but only 90 x 60 may appear, so the picture ends at 3 + 90
      // = 93 and 2 + 60 = 62.
      const bool inside = x >= 3 && x < 93 && y >= 2 && y < 62;
      ASSERT_EQ(Pixel(x, y), inside ? picture.At(x - 3, y - 2) & 0xFFFFFFu : 0u) << x << "," << y;
    }
}

TEST_F(TextureMultiTest, NoSeamUnderBilinearFiltering) {
  // A flat colour shows any gap, double draw or blend with the empty texels beyond a tile.
  const Picture flat(90, 60, [](int, int) { return 0xFF4080C0u; });
  // A gentle ramp compares the tiles with the same picture in one texture.
  const Picture ramp(90, 60, [](int x, int y) {
    // Red runs from 40 to 129 and green from 50 to 109 without wrapping, so neighbouring texels
    // differ by 1 at most in a channel.
    return 0xFF000000u | (static_cast<DWORD>(40 + x) << 16) | (static_cast<DWORD>(50 + y) << 8) | 0x80;
  });
  g3::CTextureSingle whole;
  Load(&whole, ramp);
  BeginFrame();
  g3::SetLinearTextureFilter();
  // 90 texels over 96 pixels puts the samples between texel centres, so filtering really blends
  // neighbours.
  EXPECT_TRUE(whole.DrawStretch(0, 0, 96, 64, 0, 0, 90, 60, 0xFFFFFFFFu));
  EndFrame();
  // Copied now because the next EndFrame replaces the frame's pixels.
  const std::vector<uint32_t> reference = frame_.pixels;

  SetLimit(32);
  g3::CTextureMulti tiled_flat, tiled_ramp;
  Load(&tiled_flat, flat);
  Load(&tiled_ramp, ramp);
  for (int pass = 0; pass < 2; ++pass) {
    // The red background makes a gap between tiles stand out from both pictures.
    BeginFrame(0xFFFF0000u);
    g3::SetLinearTextureFilter();
    EXPECT_TRUE((pass == 0 ? tiled_flat : tiled_ramp).DrawStretch(0, 0, 96, 64, 0, 0, 90, 60, 0xFFFFFFFFu));
    EndFrame();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (pass == 0) {
          ASSERT_EQ(Pixel(x, y), 0x4080C0u) << x << "," << y;
          continue;
        }
        // The one texture has no replicated edge: its last pixels blend with empty texels.
        if (x == kWidth - 1 || y == kHeight - 1) continue;
        const DWORD a = Pixel(x, y), b = reference[static_cast<std::size_t>(y) * kWidth + x] & 0xFFFFFFu;
        // One step per channel is allowed for rounding. A blend with an empty texel would show far
        // more: at half weight even the darkest red, 40, loses 20.
        for (int shift = 0; shift < 24; shift += 8)
          ASSERT_LE(std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)), 1)
              << x << "," << y;
      }
  }
}

// Every tile projects about the centre of the whole picture, so the pieces stay joined.
TEST_F(TextureMultiTest, TransformedTiledDrawsShareOneCentre) {
  const Picture flat(90, 60, [](int, int) { return 0xFFFFFFFFu; });
  SetLimit(32);
  g3::CTextureMulti tiled;
  Load(&tiled, flat);
  // Moved away by the focal length (7 x 45): half the size about the centre (45, 30).
  D3DXMATRIX away;
  // At a focal length of 315, moving away by 315 gives a scale of 315 / (315 + 315) = 0.5.
  g3::MatrixTranslation(&away, 0.0f, 0.0f, 315.0f);
  BeginFrame();
  EXPECT_TRUE(tiled.DrawTransform(&away, 3, 2, 0xFFFFFFFFu));
  EndFrame();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The draw position shrinks towards the centre (45, 30) along with the picture: left 45 + (3
      // - 45) / 2 = 24, right 45 + (93 - 45) / 2 = 69, top 30 + (2 - 30) / 2 = 16, bottom 30 + (62
      // - 30) / 2 = 46.
      const bool inside = x >= 24 && x < 69 && y >= 16 && y < 46;
      ASSERT_EQ(Pixel(x, y), inside ? 0xFFFFFFu : 0u) << x << "," << y;
    }
}

TEST_F(TextureMultiTest, GridsComeBackAfterALostDevice) {
  TempFolder dir;
  const Picture picture(90, 60, Pattern);
  dir.Write("bg.bmp", picture.Bmp());
  dir.Write("bg.alp", picture.Alp());
  SetLimit(64);
  g3::CTextureMulti loaded, sized, owned;
  ASSERT_TRUE(loaded.CreateFromFile("bg.bmp", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(sized.Create(70, 20, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(owned.CreateFromFile("bg.bmp", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_EQ(loaded.GetTileCount().cx, 2);
  // From here the owner is in charge of this grid: the device's Reset leaves it empty, and it
  // returns only with OnResetDeviceByOwner.
  owned.OnLostDeviceByOwner();
  platform::LoseD3D8Device(device_->GetDirect3DDevice8(), 0);
  ASSERT_TRUE(device_->Reset());

  ASSERT_TRUE(loaded.IsCreated());
  EXPECT_EQ(loaded.GetFileName(), "bg.bmp");
  for (int y = 0; y < 60; y += 7)
    for (int x = 0; x < 90; x += 5) ASSERT_EQ(g3::GetTexturePixel(POINT{x, y}, &loaded), picture.At(x, y));
  // This grid was created by size alone and has no picture to reload, so only its size and format
  // are compared.
  EXPECT_EQ(sized.GetSize().cx, 70);
  EXPECT_EQ(sized.GetFormat(), D3DFMT_X8R8G8B8);
  EXPECT_FALSE(owned.IsCreated());
  owned.OnResetDeviceByOwner();
  EXPECT_TRUE(owned.IsCreated());
  EXPECT_EQ(g3::GetTexturePixel(POINT{89, 59}, &owned), picture.At(89, 59));
}

TEST_F(TextureMultiTest, AFailedTileRetriesTheWholeGridAsA4R4G4B4) {
  g3::CTextureMulti texture;
  platform::FailD3D8Call("CreateTexture", 1);
  ASSERT_TRUE(texture.Create(300, 20, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  // The fallback covers the whole grid, since GetFormat gives one format for all tiles. It applies
  // to the A8R8G8B8 request; the R5G6B5 one below fails outright and leaves no tile allocated,
  // neither its own nor those of the earlier grid.
  EXPECT_EQ(texture.GetFormat(), D3DFMT_A4R4G4B4);
  platform::FailD3D8Call("CreateTexture", 1);
  EXPECT_FALSE(texture.Create(300, 20, D3DFMT_R5G6B5, D3DPOOL_MANAGED, false));
  EXPECT_FALSE(texture.IsCreated());
  EXPECT_EQ(AllocatedBytes(), 0);
}

class TextureTilesTest : public TextureMultiTest {
 protected:
  // A 300 x 50 grid with columns 256 and 64.
  void SetUp() override {
    // The base SetUp has to run first, as the grid is created on the device it prepares.
    TextureMultiTest::SetUp();
    ASSERT_TRUE(texture_.Create(300, 50, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
    ASSERT_THAT(Columns(&texture_), ElementsAre(256, 64));
    // The right tile holds picture columns 256 to 299 in its texels 0 to 43. Blue in the whole
    // tile, spare texels included, lets the tests see whether a write runs past the picture.
    texture_.GetTile(1, 0)->Fill(0xFF0000FFu);
  }
  g3::CTextureMulti texture_;
};

TEST_F(TextureTilesTest, FillsStayInsideThePicture) {
  ASSERT_TRUE(texture_.Fill(0xFF123456u));
  g3::CD3DTexture* right = texture_.GetTile(1, 0);
  // Picture pixel (299, 49) is texel (299 - 256, 49) = (43, 49), the last one a fill may touch;
  // column 44 must stay blue.
  EXPECT_EQ(right->GetPixel(43, 49), 0xFF123456u);
  EXPECT_EQ(right->GetPixel(44, 0), 0xFF0000FFu);
  EXPECT_EQ(right->GetPixel(63, 63), 0xFF0000FFu);
  // The rectangle crosses the tile border at 256, and its right and bottom edges are exclusive:
  // column 259 is filled, column 260 is not.
  ASSERT_TRUE(texture_.FillRect(0xFF00AA00u, RECT{250, 10, 260, 12}));
  EXPECT_EQ(g3::GetTexturePixel(POINT{255, 11}, &texture_), 0xFF00AA00u);
  EXPECT_EQ(g3::GetTexturePixel(POINT{256, 10}, &texture_), 0xFF00AA00u);
  EXPECT_EQ(g3::GetTexturePixel(POINT{260, 10}, &texture_), 0xFF123456u);
  ASSERT_TRUE(texture_.Clear());
  EXPECT_EQ(g3::GetTexturePixel(POINT{299, 49}, &texture_), 0u);
  g3::CTextureMulti empty;
  EXPECT_FALSE(empty.Fill(0));
}

TEST_F(TextureTilesTest, CopiesSplitOverTheTiles) {
  const Picture picture(100, 50, Pattern);
  MemoryImage image(picture, false);
  g3::CD3DSurface source;
  ASSERT_TRUE(g3::LoadImageToSurface(&source, &image, D3DFMT_A8R8G8B8, false));
  ASSERT_TRUE(texture_.Fill(0));
  // The destination comes first, then the source corner, then the size. Source column 0 lands on
  // 200, so the border at 256 falls between source columns 55 and 56.
  ASSERT_TRUE(texture_.CopyFromD3DSurface(&source, 200, 0, 0, 0, 100, 50));
  EXPECT_EQ(texture_.GetTile(0, 0)->GetPixel(255, 3), picture.At(55, 3));
  EXPECT_EQ(texture_.GetTile(1, 0)->GetPixel(0, 3), picture.At(56, 3));
  EXPECT_EQ(texture_.GetTile(1, 0)->GetPixel(43, 49), picture.At(99, 49));
  EXPECT_EQ(texture_.GetTile(0, 0)->GetPixel(199, 3), 0u);
  // Wholly outside: nothing to do.
  EXPECT_TRUE(texture_.CopyFromD3DSurface(&source, 400, 0, 0, 0, 10, 10));

  // Texture to texture, tiles against tiles (columns 128, 64, 32 on the other side).
  g3::CTextureMulti other;
  ASSERT_TRUE(other.Create(200, 20, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_THAT(Columns(&other), ElementsAre(128, 64, 32));
  ASSERT_TRUE(other.Fill(0));
  // Source columns 200 to 289 cross the border at 256 and land on 10 to 99, within the first tile
  // of the other grid. Row 7 there comes from source row 7 - 5 = 2.
  ASSERT_TRUE(other.CopyFromTexture(&texture_, 10, 5, 200, 0, 90, 10));
  for (int x = 0; x < 90; ++x)
    ASSERT_EQ(g3::GetTexturePixel(POINT{10 + x, 7}, &other), picture.At(x, 2)) << x;
  EXPECT_EQ(g3::GetTexturePixel(POINT{9, 7}, &other), 0u);

  // Out to a software surface and into a single texture.
  LumoGameSDK4th::Base::Graphics::Graphics2D::CSurface soft;
  ASSERT_TRUE(soft.Create(100, 50, false, false, D3DFMT_X8R8G8B8, false));
  ASSERT_TRUE(g3::CopyTextureToSurface(&texture_, &soft, 0, 0, 200, 0, 100, 50));
  // The surface has no alpha of its own, yet whole values can be compared because the pattern is
  // opaque.
  for (int x = 0; x < 100; x += 3) ASSERT_EQ(soft.GetPixel(x, 20), picture.At(x, 20)) << x;
  g3::CD3DTexture single;
  ASSERT_TRUE(single.Create(100, 50, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(g3::CopyTextureToD3DTexture(&texture_, &single, 0, 0, 200, 0, 100, 50));
  for (int x = 0; x < 100; x += 3) ASSERT_EQ(single.GetPixel(x, 40), picture.At(x, 40)) << x;
  EXPECT_FALSE(g3::CopyTextureToSurface(&texture_, nullptr, 0, 0, 0, 0, 1, 1));
}

TEST_F(TextureTilesTest, PixelReadsFindTheirTile) {
  // Texel 43 of the right tile is picture column 256 + 43 = 299.
  texture_.GetTile(1, 0)->SetPixel(43, 0, 0xFF777777u);
  EXPECT_EQ(g3::GetTexturePixel(POINT{299, 0}, &texture_), 0xFF777777u);
  EXPECT_EQ(g3::GetTexturePixel(POINT{-1, 0}, &texture_), 0u);
  // Texels of the last tile beyond the picture still belong to it.
  EXPECT_EQ(g3::GetTexturePixel(POINT{300, 0}, &texture_), 0xFF0000FFu);
  // The tiles end at 256 + 64 = 320; from there on, as for negative positions and a texture
  // without a grid, the read gives 0.
  EXPECT_EQ(g3::GetTexturePixel(POINT{320, 0}, &texture_), 0u);
  g3::CTextureMulti empty;
  EXPECT_EQ(g3::GetTexturePixel(POINT{0, 0}, &empty), 0u);
}

}  // namespace
}  // namespace gfx3dtest
