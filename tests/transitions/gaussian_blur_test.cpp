// The Gaussian passes against a reference worked out from the weights of the amount (with the
// corner clamp of the vertex shader and the rounding of each draw), and the blur transitions:
// their passes on quarter-size copies, where the device path and the smeared path agree and
// where they differ, and the frames drawn the smeared way when the device path cannot be had.
#include <cmath>
#include <functional>

#include "gfx3d/d3d_device.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "trans_test_support.h"
#include "transitions/gaussian_blur.h"
#include "transitions/trans3d_blur.h"
#include "transitions/trans3d_factory.h"

namespace transtest {
namespace {

using namespace g3;

int Channel(DWORD c, int i) { return static_cast<int>((c >> (8 * i)) & 255); }

// One pass by the Part's steps: weights exp(-i^2 / 2a^2) over -R..R (R = 3a), four taps a draw,
// each tap's coordinate interpolated between the quad's clamped corners, point sampling, each
// draw rounded to 8 bits and added to the previous ones.
std::vector<DWORD> ReferencePass(const std::vector<DWORD>& src, int w, int h, double amount, bool vertical) {
  const double a = std::fabs(amount);
  const int radius = static_cast<int>(a * 3.0);
  std::vector<double> weight(static_cast<std::size_t>(radius) + 1, 1.0);
  double sum = 1.0;
  if (a != 0.0) {
    sum = 0.0;
    for (int i = 0; i <= radius; ++i) {
      weight[i] = std::exp(-(i * i) / (2 * a * a));
      sum += i == 0 ? weight[i] : 2 * weight[i];
    }
  }
  const int n = vertical ? h : w;
  std::vector<int> acc(static_cast<std::size_t>(w) * h * 4, 0);
  for (int k = -radius; k <= radius; k += 4) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        for (int c = 0; c < 4; ++c) {
          double part = 0;
          for (int j = 0; j < 4; ++j) {
            const int m = k + j;
            if (std::abs(m) > radius) continue;
            const double offset = static_cast<double>(m) / n;
            const double lo = std::clamp(offset, 0.0, 1.0), hi = std::clamp(1.0 + offset, 0.0, 1.0);
            const double u = lo + (hi - lo) * ((vertical ? y : x) + 0.5) / n;
            const int t = std::min(n - 1, static_cast<int>(std::floor(u * n)));
            part += weight[std::abs(m)] / sum * Channel(vertical ? src[t * w + x] : src[y * w + t], c);
          }
          int& out = acc[(static_cast<std::size_t>(y) * w + x) * 4 + c];
          const int rounded = static_cast<int>(std::floor(std::min(255.0, part) + 0.5));
          out = k == -radius ? rounded : std::min(255, out + rounded);
        }
      }
    }
  }
  std::vector<DWORD> out(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (int c = 0; c < 4; ++c) out[i] |= static_cast<DWORD>(acc[i * 4 + c]) << (8 * c);
  }
  return out;
}

class GaussianBlurTest : public TransTest {
 protected:
  void TearDown() override {
    SetGaussianBlurSkipsEmptyDraws(true);
    for (CD3DTexture* t : taken_) device_->ReleasePoolTexture(t);
    taken_.clear();
    sources_.clear();
    from_.reset();
    to_.reset();
    TransTest::TearDown();
  }
  CD3DTexture* Source(int w, int h, const std::vector<DWORD>& texels) {
    auto t = std::make_unique<CD3DTexture>();
    EXPECT_TRUE(t->Create(w, h, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
    EXPECT_TRUE(t->Lock());
    for (int y = 0; y < h; ++y) {
      std::memcpy(t->GetBits() + static_cast<std::size_t>(y) * t->GetPitch(), &texels[static_cast<std::size_t>(y) * w],
                  static_cast<std::size_t>(w) * 4);
    }
    t->Unlock();
    sources_.push_back(std::move(t));
    return sources_.back().get();
  }
  CD3DTexture* Target(int w, int h) {
    CD3DTexture* t = device_->GetTexturePool()->CreateTexture(D3DFMT_A8R8G8B8, false, w, h);
    EXPECT_NE(t, nullptr);
    taken_.push_back(t);
    return t;
  }
  static std::vector<DWORD> Read(CD3DTexture* t) {
    IDirect3DSurface8* s = t->GetSurface();
    std::vector<DWORD> texels = platform::ReadD3D8Surface(s);
    s->Release();
    return texels;
  }
  // Pictures in the back buffer's format: the smeared path copies the target into them.
  void MakeScenes() {
    from_ = MakeCoded(1, kWidth, kHeight, D3DFMT_X8R8G8B8);
    to_ = MakeCoded(2, kWidth, kHeight, D3DFMT_X8R8G8B8);
  }
  // One frame of a blur transition drawn directly over black; the pictures filled afresh.
  bool BlurFrame(TransAxis axis, int level, bool smeared = false) {
    FillCoded(from_.get(), 1);
    FillCoded(to_.get(), 2);
    BeginFrame();
    const bool drawn = smeared ? DrawTransBlurSmeared(axis, device_, from_.get(), to_.get(), level)
                               : DrawTransBlur(axis, device_, from_.get(), to_.get(), level);
    EndFrame();
    return drawn;
  }
  int ShaderDraws() {
    int n = 0;
    for (const platform::DrawRecord& r : platform::D3D8DrawLog()) n += r.pixel_shader != 0 ? 1 : 0;
    return n;
  }

  std::vector<std::unique_ptr<CD3DTexture>> sources_;
  std::vector<CD3DTexture*> taken_;
  std::unique_ptr<CTextureSingle> from_, to_;
};

std::vector<DWORD> Noise(int w, int h) {
  std::vector<DWORD> v(static_cast<std::size_t>(w) * h);
  DWORD s = 12345;
  for (DWORD& t : v) {
    s = s * 1103515245u + 12345u;
    t = s ^ (s >> 13);
  }
  return v;
}

TEST_F(GaussianBlurTest, PassesMatchTheWeightsOfTheAmount) {
  const int w = 64, h = 32;
  const std::vector<DWORD> texels = Noise(w, h);
  CD3DTexture* source = Source(w, h, texels);
  const struct {
    double amount;
    bool vertical;
  } cases[] = {{0.0, false}, {0.0, true}, {1.0, false}, {-1.0, true}, {2.5, false}, {1.7, true}};
  for (const auto& c : cases) {
    CD3DTexture* target = Target(w, h);
    ASSERT_TRUE(c.vertical ? GaussianBlurVertical(device_, target, source, c.amount)
                           : GaussianBlurHorizontal(device_, target, source, c.amount));
    const std::vector<DWORD> got = Read(target), want = ReferencePass(texels, w, h, c.amount, c.vertical);
    for (std::size_t i = 0; i < want.size(); ++i) {
      for (int ch = 0; ch < 4; ++ch) {
        // Amount 0 is a plain copy; otherwise the float weights may round a channel the other way.
        ASSERT_LE(std::abs(Channel(got[i], ch) - Channel(want[i], ch)), c.amount == 0.0 ? 0 : 1)
            << "amount " << c.amount << (c.vertical ? " down" : " across") << " texel " << i % w << "," << i / w;
      }
    }
  }
}

// A draw whose weights add up to less than half a step is left out: the last one of amount 4
// (its far tap alone), the first and the last of 14 (the first then overwrites in its place).
// The pictures are those of every draw, byte for byte.
TEST_F(GaussianBlurTest, DrawsThatAddNothingAreLeftOutWithTheSamePicture) {
  const int w = 64, h = 48;
  CD3DTexture* source = Source(w, h, Noise(w, h));
  const struct {
    double amount;
    int left_out;
  } cases[] = {{4.0, 1}, {14.0, 2}};
  for (const auto& [amount, left_out] : cases) {
    for (bool vertical : {false, true}) {
      std::vector<DWORD> pictures[2];
      int draws[2] = {};
      for (int every = 0; every < 2; ++every) {
        SetGaussianBlurSkipsEmptyDraws(every == 0);
        CD3DTexture* target = Target(w, h);
        platform::SetD3D8DrawLog(true);
        platform::ClearD3D8DrawLog();
        ASSERT_TRUE(vertical ? GaussianBlurVertical(device_, target, source, amount)
                             : GaussianBlurHorizontal(device_, target, source, amount));
        draws[every] = ShaderDraws();
        pictures[every] = Read(target);
      }
      EXPECT_EQ(draws[0], draws[1] - left_out) << amount;
      EXPECT_EQ(pictures[0], pictures[1]) << "amount " << amount << (vertical ? " down" : " across");
    }
  }
}

// A pass's draws are summed in one go where they can be, with the pixels of drawing them one by
// one (by the span loops and by the per-pixel path): odd sizes, image sizes below the texture's,
// radii past the picture, both directions, one raster thread and several; a linear filter on
// any stage takes the draws.
TEST_F(GaussianBlurTest, DrawsSummedInOneGoGiveThePixelsOfTheDraws) {
  const struct {
    int w, h;
    double amount;
    bool linear;
  } cases[] = {{37, 23, 1.0, false},   {64, 48, 255 / 256.0 * 48.0, false}, {33, 65, -2.5, false},
               {20, 9, 255.0, false},  {50, 31, 14.0, false},               {24, 16, 3.0, true}};
  for (const auto& c : cases) {
    CD3DTexture* source = Source(c.w, c.h, Noise(c.w, c.h));
    if (c.linear) device_->SetTextureFilter(2, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
    for (bool vertical : {false, true}) {
      // Ways: summed on one thread, summed on three without AVX2, draw by draw, pixel by pixel.
      std::vector<DWORD> pictures[4];
      for (int way = 0; way < 4; ++way) {
        platform::SetD3D8TapSumsFused(way < 2);
        platform::SetD3D8FastPathEnabled(way < 3);
        platform::SetD3D8RasterThreads(way == 1 ? 3 : 1);
        platform::SetD3D8WideVectorsAllowed(way != 1);
        const int runs = platform::D3D8TapSumRunsDrawn();
        CD3DTexture* target = Target(c.w, c.h);
        ASSERT_TRUE(vertical ? GaussianBlurVertical(device_, target, source, c.amount)
                             : GaussianBlurHorizontal(device_, target, source, c.amount));
        pictures[way] = Read(target);
        EXPECT_EQ(platform::D3D8TapSumRunsDrawn() > runs, way < 2 && !c.linear) << c.amount << " way " << way;
      }
      platform::SetD3D8TapSumsFused(true);
      platform::SetD3D8FastPathEnabled(true);
      platform::SetD3D8RasterThreads(0);
      platform::SetD3D8WideVectorsAllowed(true);
      for (int way = 1; way < 4; ++way) {
        EXPECT_EQ(pictures[0], pictures[way]) << c.w << "x" << c.h << " amount " << c.amount
                                              << (vertical ? " down" : " across") << " way " << way;
      }
    }
    if (c.linear) device_->SetTextureFilter(2, D3DTEXF_POINT, D3DTEXF_POINT);
  }
}

TEST_F(GaussianBlurTest, PassesLeaveTheDeviceAsTheyFoundIt) {
  CD3DTexture* source = Source(16, 16, Noise(16, 16));
  CD3DTexture* target = Target(16, 16);
  const CD3DViewport custom(3, 4, 50, 40);
  device_->SetViewport(&custom);
  device_->EnableAlphaBlend(false);
  IDirect3DSurface8* before = device_->GetRenderTargetSurface();
  ASSERT_TRUE(GaussianBlurHorizontal(device_, target, source, 1.0));
  IDirect3DSurface8* after = device_->GetRenderTargetSurface();
  EXPECT_EQ(after, before);
  before->Release();
  after->Release();
  const CD3DViewport v = device_->GetViewport();
  EXPECT_EQ(v.X, 3u);
  EXPECT_EQ(v.Width, 50u);
  EXPECT_FALSE(device_->IsAlphaBlendEnabled());
  EXPECT_EQ(device_->GetPixelShader(), 0u);
  EXPECT_EQ(device_->GetTexture(3), nullptr);
}

TEST_F(GaussianBlurTest, PassesNeedFourStagesAndAPixelShader) {
  DeviceFigures two_stages, no_shader;
  two_stages.blend_stages = 2;
  no_shader.pixel_shader = 0;
  for (const DeviceFigures& f : {two_stages, no_shader}) {
    RemakeDevice(f);
    CD3DTexture* source = Source(16, 16, std::vector<DWORD>(256, 0xFF102030u));
    CD3DTexture* target = Target(16, 16);
    const std::vector<DWORD> untouched = Read(target);
    EXPECT_FALSE(GaussianBlurHorizontal(device_, target, source, 1.0));
    EXPECT_FALSE(GaussianBlurVertical(device_, target, source, 0.0));
    EXPECT_EQ(Read(target), untouched);
    for (CD3DTexture* t : taken_) device_->ReleasePoolTexture(t);
    taken_.clear();
    sources_.clear();
  }
  EXPECT_FALSE(GaussianBlurHorizontal(device_, nullptr, nullptr, 1.0));
}

TEST_F(GaussianBlurTest, CopyStretchesAnyPictureFirst) {
  auto picture = MakeSolid(0xFF4080C0u, 40, 30);
  CD3DTexture* target = Target(64, 32);
  ASSERT_TRUE(GaussianBlurHorizontalCopy(device_, target, 0.0, picture.get()));
  // Linear filtering blends the last row and column with what lies beyond the picture's image.
  const std::vector<DWORD> copied = Read(target);
  for (int y = 0; y < 31; ++y)
    for (int x = 0; x < 63; ++x) ASSERT_EQ(copied[static_cast<std::size_t>(y) * 64 + x], 0xFF4080C0u) << x << "," << y;
  EXPECT_FALSE(GaussianBlurHorizontalCopy(device_, target, 1.0, nullptr));
}

TEST_F(GaussianBlurTest, BlurTransitionsBlurQuarterSizeCopiesByTheLevel) {
  // Passes of 4-tap draws: amount L x 24 / 1024 for the outgoing picture and (1024 - L) x 24 /
  // 1024 for the incoming one, radius 3 x amount; Blur3 runs both directions. Every draw is
  // counted, those that add nothing too.
  SetGaussianBlurSkipsEmptyDraws(false);
  MakeScenes();
  const struct {
    TransAxis axis;
    int level;
    int draws;
  } cases[] = {
      {TransAxis::kX, 512, 19 + 19},           // 12 and 12: 73 taps each
      {TransAxis::kBoth, 512, 2 * (19 + 19)},
      {TransAxis::kY, 256, 10 + 28},           // 6 (37 taps) and 18 (109 taps)
      {TransAxis::kX, 1, 1 + 36},              // 0.023 (a copy) and 23.98 (143 taps)
      {TransAxis::kX, 1023, 0},                // the incoming picture alone
  };
  for (const auto& c : cases) {
    platform::SetD3D8DrawLog(true);
    platform::ClearD3D8DrawLog();
    ASSERT_TRUE(BlurFrame(c.axis, c.level));
    EXPECT_EQ(ShaderDraws(), c.draws) << "level " << c.level;
    for (const platform::DrawRecord& r : platform::D3D8DrawLog()) {
      if (r.pixel_shader == 0) continue;
      EXPECT_EQ(r.viewport.Width, static_cast<DWORD>(kWidth / 4));
      EXPECT_EQ(r.viewport.Height, static_cast<DWORD>(kHeight / 4));
    }
  }
  // At the middle both blurred pictures keep their smooth ramps (red x, green y); their blue of
  // 1 and 2 is lost, each four-tap draw rounding its share of so small a value to 0.
  ASSERT_TRUE(BlurFrame(TransAxis::kX, 512));
  const DWORD middle = Pixel(128, 96);
  EXPECT_NEAR(Channel(middle, 2), 128, 2);
  EXPECT_NEAR(Channel(middle, 1), 96, 2);
  EXPECT_EQ(Channel(middle, 0), 0);
}

TEST_F(GaussianBlurTest, BothPathsStartWithTheOutgoingPictureTheDevicePathAtQuarterSize) {
  MakeScenes();
  // The coded picture is linear in x and y: its quarter-size copy stretched back lands within
  // one step of it away from the borders; the smeared path shows it exactly (factor 1).
  ASSERT_TRUE(BlurFrame(TransAxis::kBoth, 1));
  const platform::PresentedFrame device_frame = frame_;
  ASSERT_TRUE(BlurFrame(TransAxis::kBoth, 1, true));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(Pixel(x, y), Coded(1, x, y)) << x << "," << y;
      if (x < 4 || y < 4 || x >= kWidth - 4 || y >= kHeight - 4) continue;
      const DWORD d = device_frame.pixels[static_cast<std::size_t>(y) * kWidth + x];
      ASSERT_LE(std::abs(Channel(d, 2) - x), 1) << x << "," << y;
      ASSERT_LE(std::abs(Channel(d, 1) - y), 1) << x << "," << y;
      ASSERT_EQ(Channel(d, 0), 1);
    }
  }
  // The difference: detail finer than four pixels is gone on the device path, kept on the other.
  auto checker = [](g3::CTextureSingle* p) {
    g3::CD3DTexture* tile = p->GetTile(0, 0);
    ASSERT_TRUE(tile->Lock());
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        reinterpret_cast<DWORD*>(tile->GetBits() + static_cast<std::size_t>(y) * tile->GetPitch())[x] =
            (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    tile->Unlock();
  };
  for (bool smeared : {false, true}) {
    checker(from_.get());
    BeginFrame();
    ASSERT_TRUE(smeared ? DrawTransBlurSmeared(TransAxis::kX, device_, from_.get(), to_.get(), 1)
                        : DrawTransBlur(TransAxis::kX, device_, from_.get(), to_.get(), 1));
    EndFrame();
    const int red = Channel(Pixel(100, 100), 2);
    if (smeared) {
      EXPECT_EQ(red, 0);
      EXPECT_EQ(Channel(Pixel(101, 100), 2), 255);
    } else {
      EXPECT_NEAR(red, 128, 32);
      EXPECT_NEAR(Channel(Pixel(101, 100), 2), 128, 32);
    }
  }
}

TEST_F(GaussianBlurTest, FramesTheDevicePathCannotDrawAreSmearedNotSkipped) {
  struct Case {
    const char* name;
    DeviceFigures figures;
    bool full_pool;
  };
  DeviceFigures three_stages, no_shader;
  three_stages.blend_stages = 3;
  no_shader.pixel_shader = 0;
  const Case cases[] = {{"no room for the copies", DeviceFigures{}, true},
                        {"three blend stages", three_stages, false},
                        {"no pixel shader", no_shader, false}};
  for (const Case& c : cases) {
    RemakeDevice(c.figures);
    MakeScenes();
    if (c.full_pool) device_->GetTexturePool()->SetByteLimit(0);
    platform::SetD3D8DrawLog(true);
    platform::ClearD3D8DrawLog();
    ASSERT_TRUE(BlurFrame(TransAxis::kY, 300)) << c.name;
    EXPECT_EQ(ShaderDraws(), 0) << c.name;
    const std::vector<DWORD> drawn = frame_.pixels;
    ASSERT_TRUE(BlurFrame(TransAxis::kY, 300, true));
    EXPECT_EQ(drawn, frame_.pixels) << c.name;
    from_.reset();
    to_.reset();
  }
}

TEST_F(GaussianBlurTest, TiledCapturesTakeTheSmearedPath) {
  DeviceFigures small;
  small.max_texture = 512;  // the tiled captures
  RemakeDevice(small);
  CTrans3DFactory factory;
  CTransiter3D transiter;
  transiter.SetFactory(&factory);
  ASSERT_TRUE(transiter.Create(40));
  auto from = MakeCoded(1), to = MakeCoded(2);
  platform::SetD3D8DrawLog(true);
  platform::ClearD3D8DrawLog();
  ASSERT_TRUE(RunFrame(&transiter, from.get(), to.get(), 512));
  EXPECT_EQ(ShaderDraws(), 0);
  transiter.Release();
}

}  // namespace
}  // namespace transtest
