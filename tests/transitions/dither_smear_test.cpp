// The dither transitions (the cells the loops keep, at the ends and between) and the noise
// smears: the shader path against the noise and the shader worked out from the same seed, the
// software path reproducible from its seed, where the two paths agree (rows torn only sideways,
// columns only up and down) and where they differ (the calm end), and failed resources.
#include "../gfx2d/memory_surface.h"
#include "noise_smear_oracle.h"
#include "trans_test_support.h"
#include "transitions/kernels/bit3_kernel.h"
#include "transitions/kernels/zyami_zyami1_kernel.h"
#include "transitions/kernels/zyami_zyami2_kernel.h"
#include "transitions/trans3d_bit.h"
#include "transitions/trans3d_zyami_zyami.h"

namespace transtest {
namespace {

using namespace g3;
namespace g2 = LumoGameSDK4th::Base::Graphics::Graphics2D;
using LumoGameSDK4th::Base::Math::CRandom;

constexpr D3DFORMAT kA8 = D3DFMT_A8R8G8B8;

class DitherSmearTest : public TransTest {
 protected:
  void SetUp() override {
    TransTest::SetUp();
    MakePictures();
  }
  void TearDown() override {
    from_.reset();
    to_.reset();
    TransTest::TearDown();
  }
  void MakePictures() {
    from_ = MakeCoded(1);
    to_ = MakeCoded(2);
  }
  void Remake(const DeviceFigures& f) {
    from_.reset();
    to_.reset();
    RemakeDevice(f);
    MakePictures();
  }
  // One frame of a transition of draw kind 1 (over the incoming scene) or 3 (over black).
  bool Frame(ITrans3DBase* t, int level) {
    const bool both = t->GetDrawKind() == kTransDrawFromTo;
    BeginFrame(both ? nullptr : to_.get());
    const bool drawn = both ? t->DrawFromTo(device_, from_.get(), to_.get(), level) : t->DrawFrom(device_, from_.get(), level);
    EndFrame();
    return drawn;
  }
  std::unique_ptr<CTextureSingle> from_, to_;
};

// ---- Dither ----

TEST_F(DitherSmearTest, DitherTransitionsShowTheCellsTheLoopsKeepAtTheOppositeLevel) {
  struct Family {
    const char* name;
    std::function<ITrans3DBase*()> make;
    TransKernel kernel;
  };
  const Family families[] = {{"dither", [] { return new CTrans3DBit1(); }, &g2::Bit1Blit},
                             {"spiral", [] { return new CTrans3DBit2(); }, &g2::Bit2Blit},
                             {"blocks", [] { return new CTrans3DBit3(); }, &g2::Bit3Blit}};
  auto& blocks = g2::KernelRandom<g2::Bit3Family, kA8, kA8>();
  for (const Family& f : families) {
    std::unique_ptr<ITrans3DBase> t(f.make());
    for (int level : {1, 300, 700, 1022}) {
      blocks.SetSeed(77u + static_cast<unsigned>(level));
      ASSERT_TRUE(Frame(t.get(), level)) << f.name;
      // The same loop on memory surfaces, the same generator state: a shown cell has the
      // outgoing picture, the others let the incoming scene through.
      blocks.SetSeed(77u + static_cast<unsigned>(level));
      gfx2d_test::MemorySurface src(kA8, kWidth, kHeight), kept(kA8, kWidth, kHeight);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) src.SetPixel(x, y, 0xFF000000u | Coded(1, x, y));
      ASSERT_TRUE(f.kernel(&src, &kept, 1024 - level, 0, 0));
      int shown = 0;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const bool cell = kept.GetPixel(x, y) >> 24 != 0;
          shown += cell ? 1 : 0;
          ASSERT_EQ(Pixel(x, y), cell ? Coded(1, x, y) : Coded(2, x, y)) << f.name << " level " << level;
        }
      }
      // Every pixel at 1; none of the ordered dither at 1022, the spiral's first pixel of each cell.
      if (level == 1) {
        EXPECT_EQ(shown, kWidth * kHeight) << f.name;
      } else if (level == 1022 && f.kernel == &g2::Bit1Blit) {
        EXPECT_EQ(shown, 0);
      } else if (level == 1022 && f.kernel == &g2::Bit2Blit) {
        EXPECT_EQ(shown, kWidth * kHeight / 16);  // the first pixel of every cell
      }
    }
  }
}

TEST_F(DitherSmearTest, DitherTransitionsDrawNothingWhenTheirTextureCannotBeMade) {
  CTrans3DBit2 bit;
  platform::FailD3D8Call("CreateTexture", 1);
  EXPECT_FALSE(Frame(&bit, 500));
  EXPECT_EQ(Pixel(0, 0), Coded(2, 0, 0));
  EXPECT_FALSE(bit.DrawFrom(device_, nullptr, 500));
  EXPECT_TRUE(Frame(&bit, 1023));
  EXPECT_EQ(Pixel(5, 5), Coded(2, 5, 5));
}

// ---- Noise smear ----

struct Variant {
  const char* name;
  bool columns;
  std::function<ITrans3DBase*()> make;
  CRandom& (*random)();
};
const Variant kVariants[] = {
    {"rows", false, [] { return new CTrans3DZyamiZyami1(); }, &CTrans3DZyamiZyami1::GetRandom},
    {"columns", true, [] { return new CTrans3DZyamiZyami2(); }, &CTrans3DZyamiZyami2::GetRandom}};

TEST_F(DitherSmearTest, ShaderNoiseFollowsTheSeed) {
  // 256 x 192 pictures in 256 x 256 textures. Rows: the quad is shifted by a texel of the
  // allocated size, so pixel (x, y) samples (x + 0.5, y + 0.375) / 256 and noise texel (x, y);
  // columns: an unshifted quad, (x, y) / 256 and noise texel (y, x).
  for (const Variant& v : kVariants) {
    std::unique_ptr<ITrans3DBase> t(v.make());
    for (int level : {300, 511, 512, 700}) {
      const unsigned seed = 4000u + static_cast<unsigned>(level);
      v.random().SetSeed(seed);
      ASSERT_TRUE(Frame(t.get(), level)) << v.name;
      const int top = v.columns ? 100 : 127;
      const int amplitude = level <= 511 ? level * top / 512 : (512 - level) * top / 512 + top;
      CRandom random(seed);
      const int n = v.columns ? kHeight : kWidth;
      const std::vector<DWORD> noise = SmearNoiseRows(random, n, amplitude, v.columns);
      const SmearConstants c{100.0f / static_cast<float>(n), 1.0f, 0.75f, 1.0f / 256, 1.0f / 256};
      const bool incoming = level > 511;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const float u = v.columns ? x / 256.0f : (x + 0.5f) / 256.0f;
          const float tv = v.columns ? y / 256.0f : (y + 0.375f) / 256.0f;
          const DWORD texel = v.columns ? noise[static_cast<std::size_t>(x % 256) * n + y] : noise[static_cast<std::size_t>(y) * n + x];
          const POINT p = SmearTexel(u, tv, texel, c, 256, 256, v.columns || !incoming);
          // A coordinate exactly on the far edge is not beyond it: it samples the empty texel
          // past the picture.
          const DWORD want = p.x < kWidth && p.y < kHeight ? Coded(incoming ? 2 : 1, p.x, p.y) : 0u;
          ASSERT_EQ(Pixel(x, y), want) << v.name << " level " << level << " at " << x << "," << y << " texel " << p.x << "," << p.y;
        }
      }
    }
  }
}

TEST_F(DitherSmearTest, BothPathsTearRowsOnlySidewaysAndColumnsOnlyUpAndDown) {
  // The same tearing on both paths: rows keep their row (green = y), columns their column
  // (red = x); the picture switches at the middle. Black (nothing drawn over the black frame)
  // where the loops write nothing (a row whose first run starts inside it) or the shader's
  // coordinate lands exactly on the picture's far edge, which samples the empty texel past it.
  for (DWORD version : {0xFFFF0104u, 0xFFFF0200u}) {
    DeviceFigures f;
    f.pixel_shader = version;
    Remake(f);
    for (const Variant& v : kVariants) {
      std::unique_ptr<ITrans3DBase> t(v.make());
      for (int level : {200, 511, 512, 900}) {
        v.random().SetSeed(90u + static_cast<unsigned>(level));
        g2::KernelRandom<g2::ZyamiZyami1Family, kA8, kA8>().SetSeed(91u + static_cast<unsigned>(level));
        g2::KernelRandom<g2::ZyamiZyami2Family, kA8, kA8>().SetSeed(92u + static_cast<unsigned>(level));
        platform::SetD3D8DrawLog(true);
        platform::ClearD3D8DrawLog();
        ASSERT_TRUE(Frame(t.get(), level));
        bool shader = false;
        for (const platform::DrawRecord& r : platform::D3D8DrawLog()) shader = shader || r.pixel_shader != 0;
        // A pixel shader 2.0 has no minor version 4: the loops draw.
        EXPECT_EQ(shader, version == 0xFFFF0104u) << v.name;
        int black = 0, checked = 0;
        for (int y = 0; y < kHeight; y += 3) {
          for (int x = 0; x < kWidth; x += 3) {
            const DWORD p = Pixel(x, y);
            ++checked;
            if (p == 0) {
              ++black;
              continue;
            }
            ASSERT_EQ(p & 0xFF, level <= 511 ? 1u : 2u) << v.name << " level " << level << " at " << x << "," << y;
            ASSERT_EQ(v.columns ? p >> 16 : (p >> 8) & 0xFF, static_cast<DWORD>(v.columns ? x : y))
                << v.name << " level " << level << " at " << x << "," << y;
          }
        }
        EXPECT_LT(black * 2, checked) << v.name << " level " << level;
      }
    }
  }
  // The loops' generators: one seed, one frame.
  auto& rows = g2::KernelRandom<g2::ZyamiZyami1Family, kA8, kA8>();
  CTrans3DZyamiZyami1 smear;
  std::vector<DWORD> first;
  for (unsigned seed : {5u, 5u, 6u}) {
    rows.SetSeed(seed);
    ASSERT_TRUE(Frame(&smear, 400));
    if (first.empty()) {
      first = frame_.pixels;
    } else if (seed == 5u) {
      EXPECT_EQ(frame_.pixels, first);
    } else {
      EXPECT_NE(frame_.pixels, first);
    }
  }
}

TEST_F(DitherSmearTest, AtTheCalmEndTheShaderShowsEveryTexelAndTheLoopsPairThem) {
  // Level 1022: the shader's noise is neutral (amplitude 1), a sub-texel shift; the loops smear
  // over one pixel, runs of two that both take their second pixel.
  for (DWORD version : {0xFFFF0104u, 0xFFFF0103u}) {
    DeviceFigures f;
    f.pixel_shader = version;
    Remake(f);
    for (const Variant& v : kVariants) {
      std::unique_ptr<ITrans3DBase> t(v.make());
      ASSERT_TRUE(Frame(t.get(), 1022));
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          DWORD want = Coded(2, x, y);
          if (version != 0xFFFF0104u) want = v.columns ? Coded(2, x, y | 1) : Coded(2, x | 1, y);
          ASSERT_EQ(Pixel(x, y), want) << v.name << (version == 0xFFFF0104u ? " shader" : " loops") << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(DitherSmearTest, FailedNoiseTexturesAndVertexBuffersDrawNothing) {
  for (const char* call : {"CreateVertexBuffer", "CreateTexture", "VertexBufferLock"}) {
    for (const Variant& v : kVariants) {
      std::unique_ptr<ITrans3DBase> t(v.make());
      platform::FailD3D8Call(call, 1);
      EXPECT_FALSE(Frame(t.get(), 600)) << call << " " << v.name;
      EXPECT_EQ(Pixel(100, 100), 0u) << call << " " << v.name;
      platform::ClearD3D8Failures();
    }
  }
  // The noise texture is kept from frame to frame: once made, a failing creation stops nothing.
  for (const Variant& v : kVariants) {
    std::unique_ptr<ITrans3DBase> t(v.make());
    ASSERT_TRUE(Frame(t.get(), 600)) << v.name;
    platform::FailD3D8Call("CreateTexture", 1);
    EXPECT_TRUE(Frame(t.get(), 610)) << v.name;
    platform::ClearD3D8Failures();
  }
  CTrans3DZyamiZyami2 smear;
  EXPECT_FALSE(smear.DrawFromTo(device_, from_.get(), nullptr, 600));
  EXPECT_TRUE(Frame(&smear, 0));
  EXPECT_EQ(Pixel(7, 9), Coded(1, 7, 9));
}

}  // namespace
}  // namespace transtest
