// The two writers of the random loops: the block copy and the single-pixel put. Each must write
// every pixel exactly as the pair's per-pixel blend does in the context's mode, address its
// pixels by the pair's byte counts, and hand the context back as it found it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx2d/alpha_blend.h"
#include "transitions/kernels/bit3_block_copy.h"
#include "transitions/kernels/zyami_zyami2_put_pixel.h"

namespace {

using namespace LumoGameSDK4th::Base::Graphics::Graphics2D;

constexpr int kWidth = 12, kHeight = 8;

// Two surfaces' bytes (padded rows, optional planes) and a context over them.
template <D3DFORMAT Dst, D3DFORMAT Src>
struct Pair {
  static constexpr int kDestPitch = kWidth * PixelTraits<Dst>::kBytes + 3;
  static constexpr int kSourcePitch = kWidth * PixelTraits<Src>::kBytes + 1;
  static constexpr int kPlanePitch = kWidth + 2;
  std::vector<BYTE> dest, source, destPlane, sourcePlane;
  BlendContext context;

  // mode 0..4 as Init chooses it from what the surfaces carry.
  Pair(int mode, std::mt19937& rng) {
    dest.resize(kDestPitch * kHeight);
    source.resize(kSourcePitch * kHeight);
    for (BYTE& b : dest) b = static_cast<BYTE>(rng());
    for (BYTE& b : source) b = static_cast<BYTE>(rng());
    const bool dp = mode == BlendMode_DestAlpha || mode == BlendMode_BothAlpha;
    const bool sp = mode == BlendMode_SourceAlpha || mode == BlendMode_BothAlpha;
    if (dp) destPlane.resize(kPlanePitch * kHeight);
    if (sp) sourcePlane.resize(kPlanePitch * kHeight);
    for (BYTE& b : destPlane) b = static_cast<BYTE>(rng());
    for (BYTE& b : sourcePlane) b = static_cast<BYTE>(rng() % 3 == 0 ? 0 : rng());
    // Keyed: the key is the working colour of a few source pixels.
    const DWORD key = UnpackPixel<Src>(ReadPixel<Src>(&source[kSourcePitch + 3 * PixelTraits<Src>::kBytes]));
    for (int i = 0; i < kWidth * kHeight; i += 5) {
      std::memcpy(&source[(i / kWidth) * kSourcePitch + (i % kWidth) * PixelTraits<Src>::kBytes],
                  &source[kSourcePitch + 3 * PixelTraits<Src>::kBytes], PixelTraits<Src>::kBytes);
    }
    context.Init(dest.data(), source.data(), dp ? destPlane.data() : nullptr,
                 sp ? sourcePlane.data() : nullptr, mode == BlendMode_ColorKey, key, kDestPitch,
                 kSourcePitch, dp ? kPlanePitch : 0, sp ? kPlanePitch : 0);
  }
  Pair(const Pair& other) : dest(other.dest), source(other.source), destPlane(other.destPlane),
                            sourcePlane(other.sourcePlane) {
    context.Init(dest.data(), source.data(), destPlane.empty() ? nullptr : destPlane.data(),
                 sourcePlane.empty() ? nullptr : sourcePlane.data(),
                 other.context.m_Mode == BlendMode_ColorKey, other.context.m_ColorKey,
                 kDestPitch, kSourcePitch, destPlane.empty() ? 0 : kPlanePitch,
                 sourcePlane.empty() ? 0 : kPlanePitch);
    context.m_Mode = other.context.m_Mode;
  }
  void Place(int dx, int dy, int sx, int sy) {
    context.template SetDestPosFor<Dst>(dx, dy);
    context.template SetSourcePosFor<Src>(sx, sy);
  }
  bool SameRows(const BlendContext& c) const {
    return c.m_DestRow == context.m_DestRow && c.m_SourceRow == context.m_SourceRow &&
           c.m_DestAlphaRow == context.m_DestAlphaRow && c.m_SourceAlphaRow == context.m_SourceAlphaRow;
  }
};

template <D3DFORMAT Dst, D3DFORMAT Src>
void CheckWriters(std::mt19937& rng) {
  const std::string pair = std::to_string(Dst) + "<-" + std::to_string(Src);
  for (int mode = -1; mode <= 5; ++mode) {
    for (int opacity : {255, 128, 0}) {
      const std::string what = pair + " mode " + std::to_string(mode) + " opacity " + std::to_string(opacity);
      Pair<Dst, Src> base(mode < 0 || mode > 4 ? 0 : mode, rng);
      base.context.m_Mode = mode;

      // Block copy at different destination and source columns, 4 x 3 from (1, 2) / (0, 1),
      // against the per-pixel blend row by row.
      Pair<Dst, Src> block(base), reference(base);
      block.Place(1, 2, 0, 1);
      reference.Place(1, 2, 0, 1);
      const BlendContext before = block.context;
      Bit3BlockCopy<Dst, Src>(block.context, 4, 3, opacity, 4, 3);
      EXPECT_TRUE(block.SameRows(before)) << what;
      for (int row = 0; row < 3; ++row) {
        for (int j = 0; j < 4; ++j) BlendPixel<Dst, Src>(reference.context, 4 + j, 3 + j, opacity);
        reference.context.m_DestRow += reference.context.m_DestPitch;
        reference.context.m_SourceRow += reference.context.m_SourcePitch;
        if (reference.context.m_DestAlphaRow) reference.context.m_DestAlphaRow += reference.context.m_DestAlphaPitch;
        if (reference.context.m_SourceAlphaRow) reference.context.m_SourceAlphaRow += reference.context.m_SourceAlphaPitch;
      }
      EXPECT_EQ(block.dest, reference.dest) << "block " << what;
      EXPECT_EQ(block.destPlane, reference.destPlane) << "block " << what;
      if (mode < 0 || mode > 4 || opacity == 0) {
        EXPECT_EQ(block.dest, base.dest) << what;
      }

      // Nothing for an empty block.
      for (auto [w, h] : {std::pair{0, 4}, std::pair{-1, 4}, std::pair{4, 0}, std::pair{3, -2}}) {
        Bit3BlockCopy<Dst, Src>(block.context, 0, 0, opacity, w, h);
        EXPECT_TRUE(block.SameRows(before)) << what;
      }
      EXPECT_EQ(block.dest, reference.dest) << "empty blocks " << what;

      // Two puts at offsets either way from (5, 4) / (6, 3), against the blend at those pixels.
      Pair<Dst, Src> put(base), single(base);
      put.Place(5, 4, 6, 3);
      const BlendContext placed = put.context;
      ZyamiZyami2PutPixel<Dst, Src>(put.context, opacity, 2, 3, -1, 2);
      EXPECT_TRUE(put.SameRows(placed)) << what;
      ZyamiZyami2PutPixel<Dst, Src>(put.context, opacity, -3, -4, 0, 0);
      EXPECT_TRUE(put.SameRows(placed)) << what;
      single.Place(7, 7, 5, 5);
      BlendPixel<Dst, Src>(single.context, 0, 0, opacity);
      single.Place(2, 0, 6, 3);
      BlendPixel<Dst, Src>(single.context, 0, 0, opacity);
      EXPECT_EQ(put.dest, single.dest) << "put " << what;
      EXPECT_EQ(put.destPlane, single.destPlane) << "put " << what;
    }
  }
}

// Every mode (and two outside the five) at full, partial and no opacity, on pairs of every
// pixel size, with and without pixel alpha.
TEST(TransitionWriters, WriteAsThePairsBlendAndRestoreTheContext) {
  std::mt19937 rng(17);
  CheckWriters<D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8>(rng);
  CheckWriters<D3DFMT_R8G8B8, D3DFMT_R5G6B5>(rng);
  CheckWriters<D3DFMT_R3G3B2, D3DFMT_A4R4G4B4>(rng);
  CheckWriters<D3DFMT_X1R5G5B5, D3DFMT_R8G8B8>(rng);
  CheckWriters<D3DFMT_A8R3G3B2, D3DFMT_X8R8G8B8>(rng);
}

// The byte arithmetic itself: a 3-byte destination steps 3 bytes a column, a 2-byte source 2,
// and rows go by the pitch; a negative pitch goes up.
TEST(TransitionWriters, AddressPixelsByTheFormatsAndPitches) {
  // Block copy into R8G8B8 from R5G6B5 at columns 8: bytes 24 and 16 past the rows, and the
  // second row one pitch further on each side.
  std::vector<BYTE> dest(2 * 40, 0), source(2 * 30, 0);
  source[16] = 0x1F;       // blue
  source[30 + 17] = 0xF8;  // red, second row
  BlendContext c;
  c.Init(dest.data(), source.data(), nullptr, nullptr, false, 0, 40, 30, 0, 0);
  Bit3BlockCopy<D3DFMT_R8G8B8, D3DFMT_R5G6B5>(c, 8, 8, 255, 1, 2);
  std::vector<BYTE> want(2 * 40, 0);
  want[24] = 0xF8;
  want[40 + 26] = 0xF8;
  EXPECT_EQ(dest, want);

  // Put from an R8G8B8 source at sourceX 1 reads the pixel 3 bytes on; destY 3 on a bottom-up
  // A8R8G8B8 destination of pitch -640 with a plane of pitch -160 writes 3 rows up.
  std::vector<BYTE> rows(8 * 640, 0), plane(8 * 160, 0), rgb = {1, 2, 3, 0x40, 0x50, 0x60};
  c.Init(rows.data() + 7 * 640, rgb.data(), plane.data() + 7 * 160, nullptr, false, 0, -640, 6,
         -160, 0);
  c.SetDestPos<32>(2, 0);
  ZyamiZyami2PutPixel<D3DFMT_A8R8G8B8, D3DFMT_R8G8B8>(c, 255, 0, 3, 1, 0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t at = 4 * 640 + 8;
    const BYTE wantByte = i == at ? 0x40 : i == at + 1 ? 0x50 : i == at + 2 ? 0x60 : i == at + 3 ? 0xFF : 0;
    ASSERT_EQ(rows[i], wantByte) << i;
  }
  for (std::size_t i = 0; i < plane.size(); ++i) ASSERT_EQ(plane[i], i == 4 * 160 + 2 ? 255 : 0) << i;
}

// Into the eight destinations other than R8G8B8 and X8R8G8B8, an X8R8G8B8 source gives what an
// R8G8B8 one with the same colour bytes gives, whatever its fourth byte; the writers step it by 4.
template <D3DFORMAT Dst>
void CheckX8AsR8(std::mt19937& rng) {
  std::vector<BYTE> rgb(3 * 16), xrgb(4 * 16), a(PixelTraits<Dst>::kBytes * 16), b;
  for (BYTE& v : a) v = static_cast<BYTE>(rng());
  for (int i = 0; i < 16; ++i) {
    for (int k = 0; k < 3; ++k) rgb[3 * i + k] = xrgb[4 * i + k] = static_cast<BYTE>(rng());
    xrgb[4 * i + 3] = static_cast<BYTE>(rng());
  }
  b = a;
  std::vector<BYTE> c1 = a, c2 = a;
  for (int opacity : {255, 100}) {
    BlendContext r, x;
    r.Init(a.data(), rgb.data(), nullptr, nullptr, false, 0, 4 * PixelTraits<Dst>::kBytes, 12, 0, 0);
    x.Init(b.data(), xrgb.data(), nullptr, nullptr, false, 0, 4 * PixelTraits<Dst>::kBytes, 16, 0, 0);
    Bit3BlockCopy<Dst, D3DFMT_R8G8B8>(r, 0, 0, opacity, 4, 4);
    Bit3BlockCopy<Dst, D3DFMT_X8R8G8B8>(x, 0, 0, opacity, 4, 4);
    EXPECT_EQ(a, b) << Dst;
    r.Init(c1.data(), rgb.data(), nullptr, nullptr, false, 0, 4 * PixelTraits<Dst>::kBytes, 12, 0, 0);
    x.Init(c2.data(), xrgb.data(), nullptr, nullptr, false, 0, 4 * PixelTraits<Dst>::kBytes, 16, 0, 0);
    for (int y = 0; y < 4; ++y)
      for (int i = 0; i < 4; ++i) {
        ZyamiZyami2PutPixel<Dst, D3DFMT_R8G8B8>(r, opacity, i, y, i, y);
        ZyamiZyami2PutPixel<Dst, D3DFMT_X8R8G8B8>(x, opacity, i, y, i, y);
      }
    EXPECT_EQ(c1, c2) << Dst;
  }
}

TEST(TransitionWriters, X8R8G8B8SourceReadsOnlyItsColourBytes) {
  std::mt19937 rng(23);
  CheckX8AsR8<D3DFMT_A8R8G8B8>(rng);
  CheckX8AsR8<D3DFMT_R5G6B5>(rng);
  CheckX8AsR8<D3DFMT_X1R5G5B5>(rng);
  CheckX8AsR8<D3DFMT_A1R5G5B5>(rng);
  CheckX8AsR8<D3DFMT_A4R4G4B4>(rng);
  CheckX8AsR8<D3DFMT_R3G3B2>(rng);
  CheckX8AsR8<D3DFMT_A8R3G3B2>(rng);
  CheckX8AsR8<D3DFMT_X4R4G4B4>(rng);
}

}  // namespace
