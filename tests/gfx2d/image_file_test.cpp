/*
 * Writes small bitmap files into a temporary folder, loads them through the image reader and
 * compares the returned bytes with the fixture's own colour formulas. Pixels come back bottom row
 * first with rows padded to four bytes, while the optional alpha plane comes from a second file
 * beside the bitmap. Malformed headers must fail with a debug line, but a short pixel block or a
 * short plane still leaves a usable picture. The last test draws a loaded picture into a GDI
 * section.
 */
#include "gfx2d/image_file.h"

#include <gtest/gtest.h>

#include <string>

#include "../files/temp_folder.h"
#include "bmp_fixture.h"
#include "debug_lines.h"
#include "platform/kernel/kernel.h"

namespace {

using namespace LumoGameSDK4th::Base::Graphics::Graphics2D;


// Clears the captured debug lines before each test, so DebugSaid can't match a line left by an
// earlier one. Files written through dir_ are then loaded by relative name.
class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetDebugOutputEcho(false);
    platform::ClearDebugOutputLines();
  }
  void TearDown() override { platform::SetDebugOutputEcho(true); }
  TempFolder dir_;
};

TEST_F(ImageFileTest, ReadsEachBitCountWithRowsBottomUp) {
  for (int bits : {8, 24, 32}) {
    BmpLayout desc;
    desc.width = 5;
    desc.height = 3;
    desc.bits = bits;
    dir_.Write("pic.bmp", MakeBmp(desc));
    CImageFile image;
    ASSERT_TRUE(image.Load("pic.bmp")) << bits;
    EXPECT_TRUE(image.IsLoaded());
    const int out_bits = bits == 8 ? 24 : bits;
    EXPECT_EQ(image.GetBitCount(), out_bits);
    // Rows are rounded up to four bytes: 5 pixels of 3 bytes give 15, stored as 16, and 5 of 4
    // bytes give exactly 20. The 8-bit file also gets 16 because it is widened to 24 bits on
    // loading.
    EXPECT_EQ(image.GetPitch(), bits == 32 ? 20 : 16);
    SIZE size;
    image.GetSize(&size);
    EXPECT_EQ(size.cx, 5);
    EXPECT_EQ(size.cy, 3);
    EXPECT_EQ(image.GetAlphaBits(), nullptr);
    EXPECT_EQ(image.GetAlphaPitch(), 0);
    EXPECT_EQ(image.GetFileName(), "pic.bmp");
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        // y counts from the top but memory starts at the bottom row, so for a 24-bit picture y = 0
        // lies at byte 2 * 16 = 32.
        const BYTE* p = image.GetBits() + (2 - y) * image.GetPitch() + x * (out_bits / 8);
        BYTE want[4];
        FixtureColor(x, y, want);
        if (bits == 8) {
          // An 8-bit pixel must come back as its palette colour. Index 3, for example, gives the
          // bytes 30, 60, 90.
          const int i = FixtureIndex(x, y);
          want[0] = static_cast<BYTE>(10 * i), want[1] = static_cast<BYTE>(20 * i),
          want[2] = static_cast<BYTE>(30 * i);
        }
        ASSERT_EQ(std::memcmp(p, want, out_bits / 8), 0) << bits << " at " << x << "," << y;
      }
    image.Release();
    // After Release the same object must report an empty size and name, since the next pass of the
    // loop reuses the file name with another bit count.
    image.GetSize(&size);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(image.GetFileName(), "");
  }
}

TEST_F(ImageFileTest, SideCarPlaneAndItsName) {
  BmpLayout desc;
  dir_.Write("bg/room.bmp", MakeBmp(desc));
  dir_.Write("bg/room.alp", MakeAlp(desc.width, desc.height));
  CImageFile image;
  ASSERT_TRUE(image.Load("bg//room.bmp"));
  ASSERT_NE(image.GetAlphaBits(), nullptr);
  EXPECT_EQ(image.GetAlphaPitch(), 4);
  const std::vector<uint8_t> alp = MakeAlp(desc.width, desc.height);
  EXPECT_EQ(std::memcmp(image.GetAlphaBits(), alp.data(), alp.size()), 0);

  // One byte short: no plane, a line in the debug print, the picture still loads.
  dir_.Write("bg/room.alp", std::vector<uint8_t>(alp.begin(), alp.end() - 1));
  ASSERT_TRUE(image.Load("bg\\room.bmp"));
  EXPECT_EQ(image.GetAlphaBits(), nullptr);
  EXPECT_EQ(image.GetAlphaPitch(), 0);
  EXPECT_TRUE(DebugSaid(".alp"));

  // The plane's name swaps the extension for ".alp" and turns each run of slashes into one
  // backslash. In "a.b\pic" the dot belongs to the folder, so the suffix is appended rather than
  // replacing "b\pic".
  const struct {
    const char* bitmap;
    const char* plane;
  } names[] = {{"data\\bg\\room.bmp", "data\\bg\\room.alp"},
               {"room.bmp", "room.alp"},
               {"data/bg//room.bmp", "data\\bg\\room.alp"},
               {"a.b\\pic", "a.b\\pic.alp"},
               {"\x95\x5C\\x.bmp", "\x95\x5C\\x.alp"}};  // a 0x5C trail byte is no separator
  for (const auto& n : names) EXPECT_EQ(AlphaPlaneFileName(n.bitmap), n.plane) << n.bitmap;
}

TEST_F(ImageFileTest, OnlyTheBmpExtensionHasAReader) {
  const std::vector<uint8_t> bmp = MakeBmp(BmpLayout{});
  // All four files hold the same valid bytes, so only the name can decide whether a load succeeds.
  // Upper case must be accepted.
  for (const char* name : {"pic.BMP", "pic.bmp2", "pic.png", "pic"}) dir_.Write(name, bmp);
  CImageFile image;
  EXPECT_TRUE(image.Load("pic.BMP"));
  // The object still holds pic.BMP when this loop starts, so the checks also show that a failed
  // load drops the earlier picture.
  for (const char* name : {"pic.bmp2", "pic.png", "pic"}) {
    EXPECT_FALSE(image.Load(name)) << name;
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_EQ(image.GetBits(), nullptr);
  }
  EXPECT_FALSE(image.Load("missing.bmp"));
}

TEST_F(ImageFileTest, BadPicturesAreRefusedWithADebugLine) {
  struct Case {
    const char* what;
    BmpLayout desc;
  };
  // Builds a valid layout and alters just the fields under test, so a refusal can be traced to
  // that change.
  auto with = [](auto change) {
    BmpLayout s;
    change(s);
    return s;
  };
  // The size cases guard the arithmetic before the buffer is allocated. 40000 x 40000 at 3 bytes a
  // pixel is 4,800,000,000 bytes, which no longer fits in 32 bits, so a wrapped product could pass
  // for a small picture.
  const Case cases[] = {
      {"not BM", with([](BmpLayout& s) { s.type = 0x4D43; })},
      {"16 bits", with([](BmpLayout& s) { s.bits = 16; })},
      {"1 bit", with([](BmpLayout& s) { s.bits = 1; })},
      {"width 0", with([](BmpLayout& s) { s.width = 0; })},
      {"negative width", with([](BmpLayout& s) { s.width = -4; })},
      {"height 0", with([](BmpLayout& s) { s.height = 0; })},
      {"top-down", with([](BmpLayout& s) { s.height = -1; })},
      {"huge width", with([](BmpLayout& s) { s.width = 0x40000000; s.height = 1; })},
      {"huge product", with([](BmpLayout& s) { s.width = 40000; s.height = 40000; })},
      {"product past 64 bits", with([](BmpLayout& s) { s.bits = 32; s.width = 0x60000105; s.height = 0x7C6D02B0; })},
      {"header 12", with([](BmpLayout& s) { s.header_size = 12; })},
      {"header past the end", with([](BmpLayout& s) { s.header_size = 0x7FFFFFF0; })},
      {"compressed", with([](BmpLayout& s) { s.compression = 1; })},
      {"bit fields", with([](BmpLayout& s) { s.compression = 3; })},
  };
  for (const Case& c : cases) {
    // Without this, the line printed for the previous case would satisfy DebugSaid for this one.
    platform::ClearDebugOutputLines();
    dir_.Write("bad.bmp", MakeBmp(c.desc));
    CImageFileBMP image;
    EXPECT_FALSE(image.Load("bad.bmp")) << c.what;
    EXPECT_FALSE(image.IsLoaded()) << c.what;
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_TRUE(DebugSaid("CImageFileBMP::Load()")) << c.what;
  }
  // Shorter than its headers.
  for (size_t n : {0u, 10u, 53u}) {
    std::vector<uint8_t> bytes = MakeBmp(BmpLayout{});
    bytes.resize(n);
    dir_.Write("short.bmp", bytes);
    CImageFile image;
    EXPECT_FALSE(image.Load("short.bmp")) << n;
  }
}

TEST_F(ImageFileTest, TruncatedPixelsLoadWithTheMissingRowsZero) {
  BmpLayout desc;
  desc.width = 4;
  desc.height = 4;
  std::vector<uint8_t> bytes = MakeBmp(desc);
  bytes.resize(54 + 2 * 12 + 5);  // two stored rows and a bit of the third
  dir_.Write("cut.bmp", bytes);
  CImageFile image;
  ASSERT_TRUE(image.Load("cut.bmp"));
  EXPECT_TRUE(DebugSaid("CImageFileBMP::Load()"));
  const BYTE* bits = image.GetBits();
  // Of the 4 * 12 = 48 pixel bytes, 2 * 12 + 5 = 29 are in the file and must arrive unchanged;
  // bytes 29 to 47 must read as zero.
  EXPECT_EQ(std::memcmp(bits, bytes.data() + 54, 29), 0);
  for (int i = 29; i < 48; ++i) ASSERT_EQ(bits[i], 0) << i;
}

TEST_F(ImageFileTest, OffsetsComeFromTheHeaderSize) {
  // bfOffBits past some extra bytes: the pixels are still read from 14 + biSize.
  BmpLayout desc;
  desc.off_bits = 80;
  dir_.Write("off.bmp", MakeBmp(desc));
  CImageFile image;
  ASSERT_TRUE(image.Load("off.bmp"));
  BYTE want[4];
  // The first stored row is the picture's bottom one, hence height - 1.
  FixtureColor(0, desc.height - 1, want);
  EXPECT_EQ(std::memcmp(image.GetBits(), want, 3), 0);

  // An 8-bit 3 x 1 file: 8-bit pitch 4, returned as 24 bits with pitch 12.
  desc = BmpLayout{};
  desc.bits = 8;
  desc.width = 3;
  desc.height = 1;
  dir_.Write("p8.bmp", MakeBmp(desc));
  CImageFileBMP bmp;
  ASSERT_TRUE(bmp.Load("p8.bmp"));
  EXPECT_EQ(bmp.GetBitCount(), 24);
  EXPECT_EQ(bmp.GetPitch(), 12);
  // Three 8-bit pixels round up from 3 to 4 bytes, an unsupported depth yields 0, and alpha rows
  // aren't rounded at all.
  EXPECT_EQ(bmp.PitchOf(8, 3), 4);
  EXPECT_EQ(bmp.PitchOf(16, 3), 0);
  EXPECT_EQ(bmp.AlphaPitchOf(5), 5);

  // A 16-entry palette is read as if it had 256 entries: no failure, 24 bits out.
  desc.palette_entries = 16;
  dir_.Write("p16.bmp", MakeBmp(desc));
  EXPECT_TRUE(bmp.Load("p16.bmp"));
  EXPECT_EQ(bmp.GetBitCount(), 24);
}

TEST_F(ImageFileTest, DrawCopiesRowsCountedFromTheTop) {
  BmpLayout desc;
  desc.width = 2;
  desc.height = 6;
  dir_.Write("d.bmp", MakeBmp(desc));
  CImageFile image;
  ASSERT_TRUE(image.Load("d.bmp"));
  // The negative height makes the target section top-down, so row y starts at y * 8: two 3-byte
  // pixels take 6 bytes, padded to 8. The source picture is bottom-up, so a copy that ignored the
  // difference would show up as flipped rows.
  struct {
    BITMAPINFOHEADER h;
    DWORD masks[3];
  } info{{40, 2, -6, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, {}};
  BYTE* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                     reinterpret_cast<void**>(&bits), nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, section);
  // The picture's top two rows at the top of the target.
  EXPECT_TRUE(image.Draw(dc, 0, 0, 0, 0, 2, 2));
  for (int y = 0; y < 6; ++y) {
    BYTE want[4];
    FixtureColor(1, y, want);
    // Samples the second pixel of the row, 3 bytes in.
    const BYTE* p = bits + y * 8 + 3;
    if (y < 2) {
      EXPECT_EQ(std::memcmp(p, want, 3), 0) << y;
    } else {
      EXPECT_EQ(p[0] | p[1] | p[2], 0) << y;
    }
  }
  EXPECT_TRUE(image.Draw(dc, 0, 0, 0, 0, 0, 0));  // 0 x 0: the whole picture
  BYTE want[4];
  FixtureColor(0, 5, want);
  EXPECT_EQ(std::memcmp(bits + 5 * 8, want, 3), 0);
  // A bitmap can't be deleted while it is selected into a device context, so the old one goes back
  // first. Deleting the section also frees the memory behind bits.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(section);
}

}  // namespace
