// Divided textures (cell geometry, the draws and reads of one cell, grids below 1 x 1) and the
// sprite task (load, placement, alpha, leaving and coming back to video memory).
#include <gmock/gmock.h>

#include "../files/temp_folder.h"
#include "../gfx3d/texture_fixture.h"
#include "gfx3d/texture_single.h"
#include "objects/divide_texture.h"
#include "objects/sprite_texture.h"
#include "recording_texture.h"

namespace objectstest {
namespace {

using LumoGameSDK4th::GameBase::CDivideTexture;
using LumoGameSDK4th::GameBase::CSpriteTexture;

// Checks how a sheet is cut into cells and how a sprite goes through its life, from failed load to
// release. The geometry tests give CDivideTexture a RecordingTexture, whose lists of draws and
// copies are compared with numbers worked out by hand. These lists grow with each call, so they
// are cleared before a new step reads its first entry. The device tests use a real texture instead
// and read pixels back after EndFrame.
std::vector<float> Source(const DrawCall& c) { return {c.sx0, c.sy0, c.sx1, c.sy1}; }
std::vector<float> Quad(const DrawCall& c) { return {c.x0, c.y0, c.x1, c.y1}; }

TEST(DivideTextureTest, CellsTileTheSheetAndIndicesAreClamped) {
  RecordingTexture sheet(100, 30);
  CDivideTexture cells;
  cells.Set(&sheet, 3, 1);
  EXPECT_EQ(cells.GetCellSize().cx, 33);
  EXPECT_EQ(cells.GetCellSize().cy, 30);
  const float third = 100.0f / 3, twoThirds = 200.0f / 3;
  struct Case {
    int column, row;
    float left, right;
  };
  // Column 5 is clamped to 2, giving 66.67 to 100, and (-1, 7) to cell (0, 0), giving 0 to 33.33.
  for (const Case c : {Case{1, 0, third, twoThirds}, Case{5, 0, twoThirds, 100}, Case{-1, 7, 0, third}}) {
    sheet.calls.clear();
    ASSERT_TRUE(cells.DrawCell(c.column, c.row, 10, 20, 0x80FFFFFFu));
    const DrawCall& d = sheet.calls.at(0);
    EXPECT_EQ(Source(d), (std::vector<float>{c.left, 0, c.right, 30})) << c.column;
    // The quad keeps the fractional width, 100 / 3 = 33.33, although GetCellSize reports 33.
    EXPECT_EQ(Quad(d), (std::vector<float>{10, 20, 10 + (c.right - c.left), 50})) << c.column;
    EXPECT_EQ(d.color, 0x80FFFFFFu);
    EXPECT_FALSE(d.matrix.has_value());
  }

  // The matrix draws: the caller's matrix x the move to (x, y), centred on half the cell.
  D3DXMATRIX scale;
  g3::MatrixScaling(&scale, 2, 3, 1);
  sheet.calls.clear();
  ASSERT_TRUE(cells.DrawCellMatrix(&scale, 0, 0, 0xFFFFFFFFu, 2, 0));
  ASSERT_TRUE(cells.DrawCellMatrix2(&scale, 0, 0, 0xFFFFFFFFu, 2, 0));
  ASSERT_TRUE(cells.DrawCellMatrix3(&scale, 0, 0, 0xFFFFFFFFu, 2, 0));
  ASSERT_EQ(sheet.calls.size(), 3u);
  // In the order of the three calls above, because the recorded draws are matched to them by
  // index.
  const g3::TextureBlend blends[] = {g3::TextureBlend::kAlpha, g3::TextureBlend::kAdd, g3::TextureBlend::kSub};
  for (int i = 0; i < 3; ++i) {
    const DrawCall& d = sheet.calls[i];
    EXPECT_EQ(d.blend, blends[i]);
    EXPECT_EQ(Source(d), (std::vector<float>{twoThirds, 0, 100, 30}));
    EXPECT_EQ(Quad(d), (std::vector<float>{0, 0, 33, 30}));
    EXPECT_EQ(d.centre->x, 16.5f);
    // The far corner (33, 30) lands at 33 x 2 = 66 and 30 x 3 = 90, so the scale acts from the
    // cell's top left corner. About its centre, x would be 49.5.
    EXPECT_EQ(d.Corner(3).x, 66.0f);
    EXPECT_EQ(d.Corner(3).y, 90.0f);
  }
  sheet.calls.clear();
  g3::MatrixIdentity(&scale);
  // A place other than (0, 0) is needed to see that x counts twice: 5 + 5 = 10.
  ASSERT_TRUE(cells.DrawCellMatrix(&scale, 5, 6, 0xFFFFFFFFu, 0, 0));
  EXPECT_EQ(sheet.calls[0].Corner(0).x, 10.0f);  // the quad at (x, y) and the move to (x, y)

  // The copy uses whole pixels: each product before its division.
  RecordingTexture target(40, 40);
  ASSERT_TRUE(cells.CopyCellToMotionTexture(&target, 2, 0));
  ASSERT_EQ(target.copies.size(), 1u);
  const RecordingTexture::Copy& k = target.copies[0];
  // Column 2 starts at 200 / 3 = 66 and is 33 wide, so the copy ends at pixel 98 and leaves out
  // the sheet's last column.
  EXPECT_EQ((std::vector<int>{k.dx, k.dy, k.sx, k.sy, k.w, k.h}), (std::vector<int>{0, 0, 66, 0, 33, 30}));
  EXPECT_FALSE(cells.CopyCellToMotionTexture(nullptr, 0, 0));
}

// Set is not called here, so draws and copies must return false, and the size and pixel reads
// zero.
TEST(DivideTextureTest, WithoutATextureNothingIsDrawnOrRead) {
  CDivideTexture cells;
  D3DXMATRIX m;
  g3::MatrixIdentity(&m);
  RecordingTexture target(4, 4);
  EXPECT_EQ(cells.GetCellSize().cx, 0);
  EXPECT_FALSE(cells.DrawCell(0, 0, 0, 0, 0xFFFFFFFFu));
  EXPECT_FALSE(cells.DrawCellMatrix(&m, 0, 0, 0xFFFFFFFFu, 0, 0));
  EXPECT_FALSE(cells.DrawCellMatrix2(&m, 0, 0, 0xFFFFFFFFu, 0, 0));
  EXPECT_FALSE(cells.DrawCellMatrix3(&m, 0, 0, 0xFFFFFFFFu, 0, 0));
  EXPECT_FALSE(cells.CopyCellToMotionTexture(&target, 0, 0));
  EXPECT_EQ(cells.GetCellPixel(0, 0, 1, 1), 0u);
}

TEST(DivideTextureTest, GridsBelowOneByOneAreOneCell) {
  // Such grids reach the sheet from scripts, layout files and animation texts.
  RecordingTexture sheet(60, 20);
  RecordingTexture target(60, 20);
  for (const std::pair<int, int>& grid : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-3, 0}, std::pair{0, 0}}) {
    CDivideTexture cells;
    cells.Set(&sheet, grid.first, grid.second);
    EXPECT_EQ(cells.GetCellSize().cx, 60) << grid.first << "x" << grid.second;
    EXPECT_EQ(cells.GetCellSize().cy, 20);
    sheet.calls.clear();
    // With a single cell, indices such as (3, 3) and (-1, 2) are clamped to (0, 0) and give the
    // whole sheet.
    ASSERT_TRUE(cells.DrawCell(3, 3, 0, 0, 0xFFFFFFFFu));
    EXPECT_EQ(Source(sheet.calls[0]), (std::vector<float>{0, 0, 60, 20}));
    target.copies.clear();
    ASSERT_TRUE(cells.CopyCellToMotionTexture(&target, -1, 2));
    EXPECT_EQ(target.copies[0].w, 60);
    EXPECT_EQ(cells.GetCellPixel(1, 1, 0, 0), 0u);
  }
}

// The right cell changes colour and alpha at y = 2, so a read from the wrong cell or the wrong
// half gives another value.
DWORD TwoCells(int x, int y) { return x < 4 ? 0xFF2040C0u : (y < 2 ? 0xFFC08020u : 0x80102030u); }

class PictureObjectsTest : public gfx3dtest::TextureTest {};

TEST_F(PictureObjectsTest, ACellIsDrawnAndReadOnTheDevice) {
  g3::CTextureSingle sheet;
  gfx3dtest::MemoryImage image(gfx3dtest::Picture(8, 4, TwoCells), true);
  ASSERT_TRUE(sheet.CreateFromImage(&image, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  CDivideTexture cells;
  cells.Set(&sheet, 2, 1);
  // Pixel (1, 3) of cell 1 is sheet pixel (4 + 1, 3), in the lower half of the right cell.
  EXPECT_EQ(cells.GetCellPixel(1, 0, 1, 3), 0x80102030u);
  EXPECT_EQ(cells.GetCellPixel(0, 0, 3, 0), 0xFF2040C0u);
  BeginFrame();
  ASSERT_TRUE(cells.DrawCell(1, 0, 10, 10, 0xFFFFFFFFu));
  EndFrame();
  EXPECT_EQ(Pixel(10, 10), 0xC08020u);
  EXPECT_EQ(Pixel(13, 11), 0xC08020u);
  // The cell is 4 wide and covers x = 10 to 13, so 14 is the first column outside it.
  EXPECT_EQ(Pixel(14, 10), 0u);
}

TEST_F(PictureObjectsTest, ASpriteLoadsPlacesFadesAndLeavesVideoMemoryWhileSuspended) {
  TempFolder dir;
  const gfx3dtest::Picture picture(6, 4, [](int, int) { return 0xFF80C040u; });
  dir.Write("sprite.bmp", picture.Bmp());
  dir.Write("sprite.alp", picture.Alp());

  CSpriteTexture sprite;
  EXPECT_FALSE(sprite.Load("missing.bmp"));
  EXPECT_EQ(sprite.GetDestRect().right, 0);
  EXPECT_EQ(sprite.GetAlpha(), 0);
  // Drawing after a failed load must leave the frame black.
  BeginFrame();
  sprite.Draw();
  EndFrame();
  EXPECT_EQ(Pixel(0, 0), 0u);

  ASSERT_TRUE(sprite.Load("sprite.bmp"));
  EXPECT_EQ(sprite.GetAlpha(), 255);
  EXPECT_EQ(sprite.GetSourceRect().right, 6);
  sprite.SetPosition(20, 10);
  sprite.SetOffset(1, 2);
  sprite.SetAlpha(300);
  EXPECT_EQ(sprite.GetAlpha(), 255);
  sprite.SetAlpha(-5);
  EXPECT_EQ(sprite.GetAlpha(), 0);
  sprite.SetAlpha(128);
  BeginFrame();
  sprite.Draw();
  EndFrame();
  // Position plus offset gives (20 + 1, 10 + 2). Over black, alpha 128 leaves about half of each
  // channel: 0x80 becomes 128 x 128 / 255, about 64.
  EXPECT_EQ(Pixel(21, 12), gfx3dtest::Div255(0x80 * 128) << 16 | gfx3dtest::Div255(0xC0 * 128) << 8 |
                               gfx3dtest::Div255(0x40 * 128));
  EXPECT_EQ(Pixel(20, 10), 0u);
  // The picture is 6 wide from x = 21, so its last column is 26.
  EXPECT_EQ(Pixel(27, 12), 0u);

  sprite.Suspend();
  EXPECT_FALSE(sprite.GetTexture()->IsCreated());
  // No second Load follows, so Resume itself must bring the picture back, still at its place and
  // with an alpha above 0.
  sprite.Resume();
  ASSERT_TRUE(sprite.GetTexture()->IsCreated());
  BeginFrame();
  sprite.Draw();
  EndFrame();
  EXPECT_NE(Pixel(21, 12), 0u);

  sprite.Release();
  EXPECT_EQ(sprite.GetDestRect().right, 0);
  // GetTexture is still dereferenced after Release, so the texture object must outlive its
  // contents.
  EXPECT_FALSE(sprite.GetTexture()->IsCreated());
}

}  // namespace
}  // namespace objectstest
