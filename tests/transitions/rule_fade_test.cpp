// The rule-image fade: the rule map (repetition, row padding, the bytes of each pixel format),
// the hard edge at vagueness 0, the pixel-shader path against the mask path on the same rule,
// a mask larger than the map, and the plain fade of small devices.
#include <memory>

#include "../files/temp_folder.h"
#include "../gfx3d/texture_fixture.h"
#include "gfx2d/generic_surface.h"
#include "gfx3d/texture_multi.h"
#include "trans_test_support.h"
#include "transitions/bitmap_fade_info.h"
#include "transitions/trans3d_bitmap_fade.h"

namespace transtest {
namespace {

using namespace g3;
using LumoGameSDK4th::Base::Graphics::Graphics2D::CBitmapFadeInfo;
using LumoGameSDK4th::Base::Graphics::Graphics2D::CSurface;

int RuleChannel(DWORD c, int i) { return static_cast<int>((c >> (8 * i)) & 255); }

// A grey rule picture whose alpha plane holds the same values.
gfx3dtest::Picture Rule(int w, int h, const std::function<int(int, int)>& grey) {
  return gfx3dtest::Picture(w, h, [&](int x, int y) {
    const DWORD g = static_cast<DWORD>(grey(x, y) & 255);
    return (g << 24) | (g << 16) | (g << 8) | g;
  });
}

class RuleFadeTest : public TransTest {
 protected:
  void SetUp() override {
    TransTest::SetUp();
    MakePictures();
    Info()->SetVagueness(255);
  }
  void TearDown() override {
    from_.reset();
    to_.reset();
    ReleaseBitmapFadeRule();
    Info()->SetVagueness(255);
    TransTest::TearDown();
  }
  static CBitmapFadeInfo* Info() { return CBitmapFadeInfo::GetInstance(); }
  void MakePictures() {
    from_ = MakeCoded(1);
    to_ = MakeCoded(2);
  }
  void Load(const TempFolder& dir, const gfx3dtest::Picture& rule, int w = kWidth, int h = kHeight) {
    dir.Write("rule.bmp", rule.Bmp());
    dir.Write("rule.alp", rule.Alp());
    ASSERT_TRUE(LoadBitmapFadeRule("rule.bmp", w, h));
  }
  // The fade over the incoming scene at the level.
  bool Frame(int level) {
    CTrans3DBitmapFade fade;
    BeginFrame(to_.get());
    const bool drawn = fade.DrawFrom(device_, from_.get(), level);
    EndFrame();
    return drawn;
  }

  std::unique_ptr<CTextureSingle> from_, to_;
};

TEST_F(RuleFadeTest, RuleMapsRepeatPadTheirRowsAndTakeOneByteAPixel) {
  CSurface picture;
  ASSERT_TRUE(picture.Create(400, 300, false, false, D3DFMT_R8G8B8, false));
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) picture.SetPixel(x, y, 0xFF000000u | static_cast<DWORD>((3 * x + y) & 255));
  ASSERT_TRUE(Info()->Build(&picture, 800, 600));
  EXPECT_EQ(Info()->GetPitch(), 800);
  for (int y = 0; y < 600; y += 7)
    for (int x = 0; x < 800; x += 3)
      ASSERT_EQ(Info()->GetMap()[y * 800 + x], (3 * (x % 400) + y % 300) & 255) << x << "," << y;
  ASSERT_TRUE(Info()->Build(&picture, 801, 0));
  EXPECT_EQ(Info()->GetPitch(), 804);
  EXPECT_EQ(Info()->GetHeight(), 300);
  EXPECT_EQ(Info()->GetMap()[804 * 2 + 800], (3 * 0 + 2) & 255);

  // 16-bit pictures: the low byte moved up (by the blue field's width).
  const struct {
    D3DFORMAT format;
    WORD word;
    BYTE want;
  } sixteen[] = {{D3DFMT_R5G6B5, 0x1234, 0xA0}, {D3DFMT_A4R4G4B4, 0x1234, 0x40}};
  for (const auto& c : sixteen) {
    CSurface s;
    ASSERT_TRUE(s.Create(1, 1, false, false, c.format, false));
    ASSERT_TRUE(s.Lock());
    std::memcpy(s.GetBits(), &c.word, 2);
    s.Unlock();
    ASSERT_TRUE(Info()->Build(&s, 2, 1));
    EXPECT_EQ(Info()->GetMap()[1], c.want) << c.format;
  }
  EXPECT_FALSE(Info()->Build(nullptr, 8, 8));
  EXPECT_FALSE(Info()->IsLoaded());
  EXPECT_FALSE(LoadBitmapFadeRule("missing.bmp", 8, 8));
  EXPECT_FALSE(Info()->IsLoaded());
}

TEST_F(RuleFadeTest, VaguenessZeroCutsAHardEdgeAtTheRuleLevel) {
  TempFolder dir;
  Load(dir, Rule(kWidth, kHeight, [](int x, int) { return x; }));
  Info()->SetVagueness(0);
  // k = 256 x L / 1024: rule values from k up keep the outgoing picture, those below show the
  // incoming one. The mask has half the resolution: pixel x reads rule column x & ~1.
  for (int level : {256, 512, 1000}) {
    ASSERT_TRUE(Frame(level));
    const int k = 256 * level / 1024;
    for (int y = 0; y < kHeight; y += 5) {
      for (int x = 0; x < kWidth; ++x) {
        ASSERT_EQ(Pixel(x, y), (x & ~1) >= k ? Coded(1, x, y) : Coded(2, x, y)) << "level " << level << " at " << x;
      }
    }
  }
}

TEST_F(RuleFadeTest, ShaderAndMaskPathsAgreeWithinOneStep) {
  // A rule of 2 x 2 blocks, so the half-resolution mask reads what the shader reads per pixel.
  TempFolder dir;
  const gfx3dtest::Picture rule = Rule(kWidth, kHeight, [](int x, int y) { return (x / 2) * 7 + (y / 2) * 13; });
  const int levels[] = {100, 512, 800, 1000};
  std::vector<std::vector<DWORD>> frames[2];
  // Pixel shader 1.4: the shader path; 1.1: the mask path (the shader needs x.2).
  for (DWORD version : {0xFFFF0104u, 0xFFFF0101u}) {
    DeviceFigures f;
    f.pixel_shader = version;
    from_.reset();
    to_.reset();
    RemakeDevice(f);
    MakePictures();
    Load(dir, rule);
    platform::SetD3D8DrawLog(true);
    for (int level : levels) {
      platform::ClearD3D8DrawLog();
      ASSERT_TRUE(Frame(level));
      const bool shader = platform::D3D8DrawLog().size() >= 2 && platform::D3D8DrawLog()[1].pixel_shader != 0;
      EXPECT_EQ(shader, version == 0xFFFF0104u) << "level " << level;
      frames[version == 0xFFFF0104u ? 0 : 1].push_back(frame_.pixels);
    }
  }
  for (std::size_t i = 0; i < std::size(levels); ++i) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * kWidth + x;
        const DWORD shader = frames[0][i][at], mask = frames[1][i][at];
        for (int c = 0; c < 3; ++c)
          ASSERT_LE(std::abs(RuleChannel(shader, c) - RuleChannel(mask, c)), 1) << "level " << levels[i] << " at " << x << "," << y;
        // At the middle the edge is the rule value itself on both paths: alpha = rule.
        if (levels[i] == 512) {
          const int g = RuleChannel(rule.At(x, y), 0);
          ASSERT_EQ(shader & 0xFFFFFFu, Blend(Coded(1, x, y), Coded(2, x, y), g)) << x << "," << y;
          ASSERT_EQ(mask & 0xFFFFFFu, shader & 0xFFFFFFu) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(RuleFadeTest, AMaskLargerThanHalfTheMapRepeatsTheRule) {
  // The rule was loaded for a 64 x 48 screen; the 256 x 192 screen's mask reads it around.
  TempFolder dir;
  auto grey = [](int x, int y) { return x * 4 + y; };
  Load(dir, Rule(64, 48, grey), 64, 48);
  Info()->SetVagueness(0);
  ASSERT_TRUE(Frame(512));
  for (int y = 0; y < kHeight; y += 3) {
    for (int x = 0; x < kWidth; x += 3) {
      const int g = grey((x & ~1) % 64, (y & ~1) % 48) & 255;
      ASSERT_EQ(Pixel(x, y), g >= 128 ? Coded(1, x, y) : Coded(2, x, y)) << x << "," << y;
    }
  }
}

TEST_F(RuleFadeTest, SmallDevicesGetThePlainFade) {
  DeviceFigures one_stage;
  one_stage.blend_stages = 1;
  from_.reset();
  to_.reset();
  RemakeDevice(one_stage);
  MakePictures();
  ASSERT_TRUE(Frame(300));
  EXPECT_EQ(Pixel(40, 50), Blend(Coded(1, 40, 50), Coded(2, 40, 50), 255 - (300 >> 2)));

  // A picture of several tiles.
  DeviceFigures small;
  small.max_texture = 128;
  from_.reset();
  to_.reset();
  RemakeDevice(small);
  CTextureMulti tiled;
  ASSERT_TRUE(tiled.Create(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_EQ(tiled.GetTileCount().cx, 2);
  ASSERT_TRUE(tiled.Fill(0xFF204060u));
  CTrans3DBitmapFade fade;
  BeginFrame();
  ASSERT_TRUE(fade.DrawFrom(device_, &tiled, 700));
  EndFrame();
  EXPECT_EQ(Pixel(200, 150), Blend(0x204060u, 0, 255 - (700 >> 2)));
  // The ends and the refusals.
  EXPECT_FALSE(fade.DrawFrom(nullptr, &tiled, 10));
  EXPECT_FALSE(fade.DrawFrom(device_, nullptr, 10));
  EXPECT_TRUE(fade.DrawFrom(device_, &tiled, 1023));
}

}  // namespace
}  // namespace transtest
