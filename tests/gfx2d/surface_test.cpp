/*
 * Checks the surface base class through an in-memory surface: pixel access, fills, colour keys,
 * bitmap export, scoped locking and registration with the manager. A recurring rule is where alpha
 * lives: with an alpha plane, fills and pixel writes keep the pixel's own alpha opaque and put
 * transparency in the plane, and reads multiply the two. Switches on the test surface simulate a
 * surface that isn't created or can't be locked. Fills and the exported file are compared with the
 * reference pixel model, the rest with literal values.
 */
#include "gfx2d/surface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "gfx2d/surface_manager.h"
#include "memory_surface.h"
#include "pixel_oracle.h"

namespace {

using namespace gfx2d_test;
namespace o = gfx2d_oracle;

TEST(Surface, Defaults) {
  MemorySurface s(D3DFMT_A8R8G8B8, 2, 2);
  EXPECT_EQ(s.GetColorKey(), 0xFF00FF00u);
  EXPECT_TRUE(s.IsEnableRestore());
}

TEST(Surface, SetPixelIsOpaqueExceptX8) {
  MemorySurface a8(D3DFMT_A8R8G8B8, 2, 2);
  // The alpha of the given colour, 0x80, is replaced by 0xFF. X8R8G8B8 below is the exception and
  // stores the given top byte as it is.
  a8.SetPixel(1, 1, 0x80FF0000);
  EXPECT_EQ(a8.Word(1, 1), 0xFFFF0000u);
  MemorySurface x8(D3DFMT_X8R8G8B8, 2, 2);
  x8.SetPixel(1, 0, 0x80FF0000);
  EXPECT_EQ(x8.Word(1, 0), 0x80FF0000u);
  MemorySurface planed(D3DFMT_A8R8G8B8, 2, 2, true);
  planed.SetPixel(0, 1, 0x80FF0000);
  EXPECT_EQ(planed.Word(0, 1), 0xFFFF0000u);
  // With a plane, the pixel and its plane byte both become opaque.
  EXPECT_EQ(planed.PlaneByte(0, 1), 255);
  // Outside: nothing changes.
  const auto before = a8.pixels();
  a8.SetPixel(-1, 0, 0xFFFFFFFF);
  a8.SetPixel(2, 0, 0xFFFFFFFF);
  a8.SetPixel(0, 2, 0xFFFFFFFF);
  EXPECT_EQ(a8.pixels(), before);
  EXPECT_EQ(a8.lock_depth_, 0);
}

TEST(Surface, GetPixel) {
  MemorySurface s(D3DFMT_R5G6B5, 3, 1);
  s.SetWord(0, 0, 0xFFFF);
  // A format without alpha reads as opaque, and the channels come back without their lost low
  // bits. Outside the surface the result is 0, which differs from opaque black.
  EXPECT_EQ(s.GetPixel(0, 0), 0xFFF8FCF8u);
  EXPECT_EQ(s.GetPixel(-1, 0), 0u);
  EXPECT_EQ(s.GetPixel(3, 0), 0u);
  MemorySurface p(D3DFMT_A8R8G8B8, 1, 1, true);
  p.SetWord(0, 0, 0xFF102030);
  p.PlaneByte(0, 0) = 128;
  // The pixel's alpha is scaled by the plane: 255 * 128 / 255 is 128. With a pixel alpha of 128
  // the same plane byte gives 64.
  EXPECT_EQ(p.GetPixel(0, 0), 0x80102030u);
  EXPECT_EQ(p.GetPixelAlpha(0, 0), 128);
  p.SetWord(0, 0, 0x80102030);
  EXPECT_EQ(p.GetPixelAlpha(0, 0), 64);  // t[128][128]
}

TEST(Surface, SetPixelAlphaKeepsColour) {
  MemorySurface a4(D3DFMT_A4R4G4B4, 1, 1);
  a4.SetWord(0, 0, 0xF123);
  a4.SetPixelAlpha(0, 0, 0x80);
  // 0x80 reduces to the nibble 8, which replaces F while the colour 123 stays.
  EXPECT_EQ(a4.Word(0, 0), 0x8123u);
  MemorySurface p(D3DFMT_R5G6B5, 1, 1, true);
  // R5G6B5 has no alpha bits of its own, so the value is stored in the plane at full precision.
  p.SetPixelAlpha(0, 0, 77);
  EXPECT_EQ(p.PlaneByte(0, 0), 77);
  EXPECT_EQ(p.GetPixelAlpha(0, 0), 77);
}

TEST(Surface, NotCreatedOrUnlockableDoesNothing) {
  MemorySurface s(D3DFMT_A8R8G8B8, 2, 2);
  s.SetWord(0, 0, 0x11223344);
  s.created_ = false;
  EXPECT_EQ(s.GetPixel(0, 0), 0u);
  EXPECT_FALSE(s.Clear());
  EXPECT_FALSE(s.Fill(0));
  EXPECT_FALSE(s.FillRectColor(0, RECT{0, 0, 1, 1}));
  EXPECT_FALSE(s.SaveBitmap("never_written.bmp"));
  s.created_ = true;
  s.fail_lock_ = true;
  s.SetPixel(0, 0, 0);
  EXPECT_EQ(s.GetPixel(0, 0), 0u);
  EXPECT_FALSE(s.Clear());
  EXPECT_FALSE(s.FillTransparent(0));
  s.fail_lock_ = false;
  // One look at the word after both failure states shows that none of the calls above changed it.
  EXPECT_EQ(s.Word(0, 0), 0x11223344u);
  // Here the surface is created and can be locked, so the refusal comes from the format.
  MemorySurface a8(static_cast<D3DFORMAT>(28), 2, 2);
  EXPECT_FALSE(a8.Fill(0));
}

TEST(Surface, ClearZeroesPaddingAndPlane) {
  MemorySurface s(D3DFMT_R5G6B5, 3, 2, true, 2);
  std::fill(s.pixels().begin(), s.pixels().end(), 0xAB);
  std::fill(s.plane().begin(), s.plane().end(), 0xCD);
  EXPECT_TRUE(s.Clear());
  // The whole buffers are checked, not just the bytes that belong to pixels.
  for (BYTE b : s.pixels()) EXPECT_EQ(b, 0);
  for (BYTE b : s.plane()) EXPECT_EQ(b, 0);
}

TEST(Surface, FillRectClips) {
  MemorySurface s(D3DFMT_R3G3B2, 4, 3);
  // The part inside the surface is the 2 by 2 corner. A rectangle that is empty or lies wholly
  // outside still counts as success below, but changes nothing.
  EXPECT_TRUE(s.FillRect(0xFFFFFFFF, RECT{-1, -1, 2, 2}));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.Word(x, y), (x < 2 && y < 2) ? 0xFFu : 0u) << x << y;
  }
  const auto before = s.pixels();
  EXPECT_TRUE(s.FillRect(0, RECT{2, 2, 2, 3}));
  EXPECT_TRUE(s.FillRect(0, RECT{4, 0, 9, 3}));
  EXPECT_EQ(s.pixels(), before);
}

// Fill and FillColor on every format, with and without plane, against the oracle.
TEST(Surface, FillsOnEveryFormat) {
  const DWORD color = 0x80C0A060;
  const DWORD start = 0xA5A5A5A5;
  for (const auto& desc : o::Formats()) {
    for (bool plane : {false, true}) {
      MemorySurface s(desc.format, 2, 1, plane);
      s.SetWord(0, 0, start);
      s.SetWord(1, 0, start);
      if (plane) s.PlaneByte(1, 0) = 9;
      // Four bytes need their own case because shifting a 32-bit value by 32 is undefined.
      const DWORD mask = desc.bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * desc.bytes)) - 1;
      const DWORD startWord = start & mask;
      ASSERT_TRUE(s.FillRect(color, RECT{0, 0, 1, 1}));
      // The first pixel gets the full fill and the second the colour-only fill, whose plane byte 9
      // must survive.
      ASSERT_TRUE(s.FillRectColor(color, RECT{1, 0, 2, 1}));
      DWORD want = o::Pack(desc.format, o::Color::FromArgb(color));
      if (plane) {
        // The colour's alpha, 0x80, goes to the plane, so the pixel's own field is expected to be
        // opaque.
        want = o::SetAlpha(desc.format, want, 255);
        EXPECT_EQ(s.PlaneByte(0, 0), 0x80);
        EXPECT_EQ(s.PlaneByte(1, 0), 9);
      }
      EXPECT_EQ(s.Word(0, 0), want) << desc.format << " plane " << plane;
      // FillColor: colour fields replaced, the rest kept, X1R5G5B5's bit cleared.
      const o::Color old = o::Unpack(desc.format, startWord);
      o::Color mixed = o::Color::FromArgb(color);
      // Packing with the old alpha keeps real alpha fields: the nibble A expands to 175 and packs
      // back to A.
      mixed.a = old.a;
      DWORD wantColor = o::Pack(desc.format, mixed);
      // The model treats unused bits as fixed, 0 for X8R8G8B8 and F for X4R4G4B4, so the kept
      // start bits are put back by hand. X1R5G5B5 needs no such step, since its top bit is
      // expected to be cleared.
      if (desc.format == D3DFMT_X8R8G8B8) wantColor |= startWord & 0xFF000000;
      if (desc.format == D3DFMT_X4R4G4B4) wantColor = (wantColor & 0x0FFF) | (startWord & 0xF000);
      if (desc.format == D3DFMT_A4R4G4B4) wantColor = (wantColor & 0x0FFF) | (startWord & 0xF000);
      EXPECT_EQ(s.Word(1, 0), wantColor) << desc.format << " plane " << plane;
    }
  }
}

TEST(Surface, FillSpecimens) {
  MemorySurface a4(D3DFMT_A4R4G4B4, 1, 1);
  a4.Fill(0x80C0A060);
  EXPECT_EQ(a4.Word(0, 0), 0x8CA6u);
  MemorySurface a4p(D3DFMT_A4R4G4B4, 1, 1, true);
  a4p.Fill(0x80C0A060);
  // The plane now holds the 0x80, so the top nibble is F instead of 8.
  EXPECT_EQ(a4p.Word(0, 0), 0xFCA6u);
  MemorySurface a8(D3DFMT_A8R8G8B8, 1, 1);
  a8.SetWord(0, 0, 0x2A000000);
  a8.FillColor(0x80C0A060);
  EXPECT_EQ(a8.Word(0, 0), 0x2AC0A060u);
  MemorySurface t(D3DFMT_A8R8G8B8, 1, 1);
  t.SetWord(0, 0, 0x12345678);
  t.FillTransparent(0xFFFFFFFF);
  // The white argument leaves no trace: without a plane the whole pixel becomes 0. With one, the
  // pixel is opaque black and the plane byte 0 makes it transparent.
  EXPECT_EQ(t.Word(0, 0), 0u);
  MemorySurface tp(D3DFMT_A8R8G8B8, 1, 1, true);
  tp.PlaneByte(0, 0) = 200;
  tp.FillTransparent(0xFFFFFFFF);
  EXPECT_EQ(tp.Word(0, 0), 0xFF000000u);
  EXPECT_EQ(tp.PlaneByte(0, 0), 0);
}

TEST(Surface, ColorKeyAtFormatPrecision) {
  // The default green is cut to what the format can store: FC with six bits, F8 with five, F0 with
  // four, E0 with three. The 8- and 16-bit formats also report a top byte of 0.
  const struct {
    D3DFORMAT f;
    DWORD key;
  } cases[] = {
      {D3DFMT_R8G8B8, 0xFF00FF00}, {D3DFMT_A8R8G8B8, 0xFF00FF00}, {D3DFMT_X8R8G8B8, 0xFF00FF00},
      {D3DFMT_R5G6B5, 0x0000FC00}, {D3DFMT_X1R5G5B5, 0x0000F800}, {D3DFMT_A1R5G5B5, 0x0000F800},
      {D3DFMT_A4R4G4B4, 0x0000F000}, {D3DFMT_X4R4G4B4, 0x0000F000}, {D3DFMT_R3G3B2, 0x0000E000},
      {D3DFMT_A8R3G3B2, 0x0000E000},
  };
  for (const auto& c : cases) {
    MemorySurface s(c.f, 1, 1);
    EXPECT_EQ(s.GetColorKey(), c.key) << c.f;
  }
  MemorySurface s(D3DFMT_A8R8G8B8, 1, 1);
  s.SetColorKey(0x12345678);
  // On a 32-bit format a key comes back whole, top byte included.
  EXPECT_EQ(s.GetColorKey(), 0x12345678u);
}

TEST(Surface, BltNeverCopies) {
  MemorySurface d(D3DFMT_A8R8G8B8, 8, 8), s(D3DFMT_A8R8G8B8, 8, 8);
  std::fill(s.pixels().begin(), s.pixels().end(), 0x77);
  // Blt returns false and copies nothing even for valid arguments, yet the destination is still
  // notified of the rectangle. A rectangle off the surface returns true with a zero rectangle,
  // while null or empty input returns false without a notification.
  EXPECT_FALSE(d.Blt(&s, RECT{0, 0, 8, 8}, RECT{0, 0, 8, 8}));
  for (BYTE b : d.pixels()) ASSERT_EQ(b, 0);
  ASSERT_EQ(d.stretched.size(), 1u);
  EXPECT_TRUE(SameRect(d.stretched[0], RECT{0, 0, 8, 8}));
  EXPECT_TRUE(d.Blt(&s, RECT{20, 20, 30, 30}, RECT{0, 0, 8, 8}));
  EXPECT_TRUE(SameRect(d.stretched[1], RECT{0, 0, 0, 0}));
  EXPECT_FALSE(d.Blt(nullptr, RECT{0, 0, 8, 8}, RECT{0, 0, 8, 8}));
  EXPECT_FALSE(d.Blt(&s, RECT{0, 0, 0, 8}, RECT{0, 0, 8, 8}));
  EXPECT_EQ(d.stretched.size(), 2u);
  EXPECT_EQ(d.lock_depth_, 0);
  EXPECT_EQ(s.lock_depth_, 0);
}

TEST(SurfaceLocker, UnlocksOnlyWhatItLocked) {
  MemorySurface s(D3DFMT_A8R8G8B8, 1, 1);
  {
    CSurfaceLocker lock(&s);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_EQ(s.lock_depth_, 1);
  }
  EXPECT_EQ(s.lock_depth_, 0);
  s.fail_lock_ = true;
  {
    CSurfaceLocker lock(&s);
    // After a failed lock the destructor must not unlock, or the depth would no longer be 0.
    EXPECT_FALSE(lock.IsLocked());
  }
  EXPECT_EQ(s.lock_depth_, 0);
  CSurfaceLocker none(nullptr);
  EXPECT_FALSE(none.IsLocked());
}

TEST(SurfaceManager, RegistersWhenRestoreIsOn) {
  CSurfaceManager* m = CSurfaceManager::GetInstance();
  MemorySurface a(D3DFMT_A8R8G8B8, 1, 1), b(D3DFMT_A8R8G8B8, 1, 1);
  // Counts are compared with this starting value, so surfaces registered elsewhere don't matter.
  const size_t before = m->GetCount();
  a.RegisterToManager();
  a.RegisterToManager();
  b.EnableRestore(false);
  b.RegisterToManager();
  // Registering the same surface twice adds two entries, and b adds none because its restore is
  // off.
  EXPECT_EQ(m->GetCount(), before + 2);
  EXPECT_FALSE(m->IsRegistered(&b));
  m->Remove(&a);
  // Each removal takes out one entry, so a remains registered until the second. Removing b, which
  // was never added, has no effect.
  EXPECT_TRUE(m->IsRegistered(&a));
  m->Remove(&a);
  m->Remove(&b);
  EXPECT_FALSE(m->IsRegistered(&a));
  EXPECT_EQ(m->GetCount(), before);
}

// Binary mode keeps line-ending bytes intact. A missing file reads as an empty string, which the
// size checks then catch.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The casts through uint8_t stop bytes above 127 from being sign-extended and spoiling the higher
// bits. The string must hold four bytes from the given position.
uint32_t Le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
         uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

// The export of a 3 x 2 surface, read back byte for byte, for several source formats.
TEST(Surface, SaveBitmapByteExact) {
  const std::string path = ::testing::TempDir() + "gfx2d_save.bmp";
  for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_R8G8B8, D3DFMT_A4R4G4B4}) {
    MemorySurface s(f, 3, 2, false, 3);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) s.SetWord(x, y, 0x80000000u | (x * 0x50 + y * 0x0A0703));
    }
    // Removing the previous file ensures the bytes read back come from this export.
    std::remove(path.c_str());
    ASSERT_TRUE(s.SaveBitmap(path.c_str()));
    const std::string b = ReadFile(path);
    // Headers take 54 bytes. Each row has 9 bytes of pixels padded to 12, and two rows make 24, so
    // the total is 78.
    ASSERT_EQ(b.size(), 78u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(Le32(b, 2), 78u);
    EXPECT_EQ(Le32(b, 6), 0u);
    EXPECT_EQ(Le32(b, 10), 54u);
    EXPECT_EQ(Le32(b, 14), 40u);
    EXPECT_EQ(Le32(b, 18), 3u);
    EXPECT_EQ(Le32(b, 22), 2u);
    // Two 16-bit header fields are read as one word: one plane in the low half and 24 bits per
    // pixel in the high half.
    EXPECT_EQ(Le32(b, 26), 1u | (24u << 16));
    EXPECT_EQ(Le32(b, 30), 0u);
    EXPECT_EQ(Le32(b, 34), 24u);
    for (size_t i = 38; i < 54; ++i) EXPECT_EQ(b[i], 0) << i;
    for (int row = 0; row < 2; ++row) {
      const int y = 1 - row;  // bottom row first
      for (int x = 0; x < 3; ++x) {
        const o::Color c = o::Unpack(f, o::ReadRaw(f, s.Pixel(x, y)));
        // Pixels are stored blue first, at 54 plus 12 per row and 3 per column.
        const size_t at = 54 + row * 12 + x * 3;
        EXPECT_EQ(uint8_t(b[at]), c.b);
        EXPECT_EQ(uint8_t(b[at + 1]), c.g);
        EXPECT_EQ(uint8_t(b[at + 2]), c.r);
      }
      for (int i = 9; i < 12; ++i) EXPECT_EQ(b[54 + row * 12 + i], 0);
    }
  }
  // A failed lock still writes the whole file, black, and reports failure.
  MemorySurface s(D3DFMT_X8R8G8B8, 3, 2);
  // The surface is filled with 0xFF, so zeros in the file can't have come from its pixels.
  std::fill(s.pixels().begin(), s.pixels().end(), 0xFF);
  s.fail_lock_ = true;
  EXPECT_FALSE(s.SaveBitmap(path.c_str()));
  const std::string b = ReadFile(path);
  ASSERT_EQ(b.size(), 78u);
  for (size_t i = 54; i < 78; ++i) EXPECT_EQ(b[i], 0);
  std::remove(path.c_str());
}

}  // namespace
