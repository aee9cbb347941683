// The aura layer: one regeneration of a flame texture against a scalar reading of the rule
// (seed row, band, sparks, the rise and its masks, in both pixel formats), textures too low
// for a seed row, the column file, the pulsing outline, the shared toggle and the capture.
#include <cstring>
#include <filesystem>
#include <functional>
#include <list>
#include <random>
#include <vector>

#include "core/sin_table.h"
#include "layer_fixture.h"
#include "talk/layers/talk_cg_image_aura.h"

namespace talklayerstest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;
namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;

struct Channels {
  int r, g, b;
};

// The texels of a locked texture as raw words (4 or 2 bytes), rows of the image width.
std::vector<uint32_t> RawTexels(g3::CD3DTexture* texture, int w, int h, int bytes) {
  std::vector<uint32_t> out;
  EXPECT_TRUE(texture->Lock());
  const BYTE* bits = texture->GetBits();
  const int pitch = texture->GetPitch();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t v = 0;
      std::memcpy(&v, bits + y * pitch + x * bytes, static_cast<std::size_t>(bytes));
      out.push_back(v);
    }
  }
  texture->Unlock();
  return out;
}

void WriteRaw(g3::CD3DTexture* texture, int w, int h, int bytes, const std::vector<uint32_t>& values) {
  ASSERT_TRUE(texture->Lock());
  BYTE* bits = texture->GetBits();
  const int pitch = texture->GetPitch();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) std::memcpy(bits + y * pitch + x * bytes, &values[y * w + x], static_cast<std::size_t>(bytes));
  }
  texture->Unlock();
}

Channels Read(uint32_t v, bool wide) {
  if (wide) return Channels{static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
  return Channels{16 * static_cast<int>((v >> 8) & 15), 16 * static_cast<int>((v >> 4) & 15), 16 * static_cast<int>(v & 15)};
}

uint32_t Opaque(const Channels& c, bool wide) {
  if (wide) return 0xFF000000u | static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b);
  return 0xF000u | static_cast<uint32_t>((c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4));
}

// The rise of one pixel as the rule states it, channel by channel.
Channels Risen(int kind, Channels l, Channels c, Channels r, Channels d, bool wide) {
  const int mc = wide ? 0xF9 : 0xFF, md = wide ? 0xF2 : 0xFF;
  switch (kind) {
    case 0:
      return {(l.r + c.r + r.r + d.r) >> 2, ((c.g & mc) + (d.g & md) + l.g + r.g) >> 2, 0};
    case 1:
      return {0, ((c.g & mc) + (d.g & md) + l.g + r.g) >> 2, (l.b + c.b + r.b + d.b) >> 2};
    default:
      return {0, (l.g + c.g + r.g + d.g) >> 2, ((c.b & mc) + (d.b & md) + l.b + r.b) >> 2};
  }
}

class AuraTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    CAura::SetSharedToggle(false);
  }
  void WriteAura(const std::string& columns) {
    WritePicture("aura/pic", 16, 16, 0xFFFF0000u);
    WritePicture("aura/pic_ol", 16, 16, 0xFF202020u);
    dir_.Write("aura/pic.txt", columns);
  }
};

TEST_F(AuraTest, OneRegenerationFollowsTheRuleInBothFormats) {
  constexpr int w = 16, h = 8;
  struct Case {
    D3DFORMAT format;
    int kind, phase, intensity;
    int bandStart, bandEnd;
    Channels band, spark;
  };
  const Case cases[] = {
      // q = 4; start = q + q cos(phase); width = (w - 2q) n / 128.
      {D3DFMT_A8R8G8B8, 0, 0, 64, 8, 12, {128, 128, 0}, {255, 255, 0}},
      {D3DFMT_A8R8G8B8, 1, 256, 128, 0, 8, {0, 128, 128}, {0, 128, 255}},
      {D3DFMT_A8R8G8B8, 2, 128, 32, 4, 6, {0, 128, 128}, {0, 255, 255}},
      {D3DFMT_A4R4G4B4, 0, 0, 64, 8, 12, {128, 128, 0}, {240, 240, 0}},
      {D3DFMT_A4R4G4B4, 2, 1024 + 256, 128, 0, 8, {0, 128, 128}, {0, 240, 240}},
  };
  std::mt19937 fill(17);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "format " << c.format << " kind " << c.kind);
    const bool wide = c.format == D3DFMT_A8R8G8B8;
    const int bytes = wide ? 4 : 2;
    g3::CD3DTexture texture;
    ASSERT_TRUE(texture.Create(w, h, c.format, D3DPOOL_MANAGED, false));
    ASSERT_EQ(texture.GetFormat(), c.format);
    std::vector<uint32_t> before(w * h);
    for (uint32_t& v : before) v = wide ? (0xFF000000u | (fill() & 0xFFFFFFu)) : (0xF000u | (fill() & 0xFFFu));
    WriteRaw(&texture, w, h, bytes, before);
    CAura::Regenerate(&texture, c.phase & 0x3FF, c.intensity, c.kind);
    const std::vector<uint32_t> after = RawTexels(&texture, w, h, bytes);
    auto at = [w](const std::vector<uint32_t>& v, int x, int y) { return v[y * w + x]; };

    // The bottom row is never written; the seed row is band, black or spark.
    for (int x = 0; x < w; ++x) EXPECT_EQ(at(after, x, h - 1), at(before, x, h - 1)) << x;
    for (int x = 0; x < w; ++x) {
      const uint32_t seed = at(after, x, h - 2);
      if (x >= c.bandStart && x < c.bandEnd) {
        EXPECT_EQ(seed, Opaque(c.band, wide)) << x;
      } else {
        EXPECT_TRUE(seed == 0 || seed == Opaque(c.spark, wide)) << x << " " << std::hex << seed;
      }
    }
    // Every other row rises from the old row below it and the one under that; the new seed
    // row is the only one already rewritten when it is read.
    auto source = [&](int x, int y) { return Read(y == h - 2 ? at(after, x, y) : at(before, x, y), wide); };
    for (int y = 0; y <= h - 3; ++y) {
      for (int x = 0; x < w; ++x) {
        uint32_t want = at(before, x, y);
        if (x >= 1 && x <= w - 2) {
          want = Opaque(Risen(c.kind, source(x - 1, y + 1), source(x, y + 1), source(x + 1, y + 1), source(x, y + 2), wide),
                        wide);
        }
        ASSERT_EQ(at(after, x, y), want) << x << "," << y;
      }
    }
  }
}

TEST_F(AuraTest, TexturesLowerThanTwoRowsAreLeftAlone) {
  for (int height : {1, 2}) {
    g3::CD3DTexture texture;
    ASSERT_TRUE(texture.Create(8, height, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
    ASSERT_TRUE(texture.Fill(0xFF336699u));
    const std::vector<uint32_t> before = RawTexels(&texture, 8, height, 4);
    CAura::Regenerate(&texture, 0, 128, 0);
    const std::vector<uint32_t> after = RawTexels(&texture, 8, height, 4);
    if (height == 1) {
      EXPECT_EQ(after, before);
    } else {
      // Two rows: only the seed row (row 0) is written, its band from 4 to 7.
      EXPECT_EQ(after[4], 0xFF808000u);
      EXPECT_EQ(after[8 + 4], before[8 + 4]);
    }
  }
  // A column file with columns of height 0, 1 and 2 draws without writing outside a texture.
  WriteAura("aura\n#aura_pos\n0 0 4\n1 4 8\n2 8 12\n6 0 8\n");
  CTalkCgImageAura layer;
  Prepare(&layer);
  ASSERT_TRUE(layer.Load("aura\\pic.bmp", 0));
  EXPECT_EQ(layer.GetAura().GetColumns().size(), 4u);
  layer.FinishShow();
  for (int frame = 0; frame < 12; ++frame) {
    layer.Update();
    DrawOne(&layer);
  }
}

TEST_F(AuraTest, ColumnFileOutlineAndTheirAbsence) {
  // The first line is skipped whatever it holds (a line of only a comment is no line).
  WriteAura("columns\n#aura_pos\n8 0 8\n6 8 16\n##\n4 0 4\n");
  CTalkCgImageAura layer;
  Prepare(&layer);
  ASSERT_TRUE(layer.Load("aura\\pic.bmp", 2));
  EXPECT_EQ(layer.GetType(), kCgTypeAura);
  const std::list<AuraColumn>& columns = layer.GetAura().GetColumns();
  ASSERT_EQ(columns.size(), 2u);
  // Warmed up height / 2 times, with the intensity capped at 40.
  EXPECT_EQ(columns.front().phase, 4);
  EXPECT_EQ(columns.front().intensity, 5);
  EXPECT_EQ(columns.back().destX, 8);
  EXPECT_EQ(columns.back().source.right, 8);
  EXPECT_EQ(columns.back().phase, 3);

  // The outline pulses between 128 and 255 with a period of 128 updates.
  std::vector<int> alphas;
  for (int i = 0; i < 256; ++i) {
    layer.Update();
    alphas.push_back(layer.GetOutlineAlpha());
  }
  EXPECT_EQ(alphas[31], 255);
  EXPECT_EQ(alphas[95], 128);
  EXPECT_EQ(alphas[127], 192);
  for (int i = 0; i < 128; ++i) {
    ASSERT_EQ(alphas[i], alphas[i + 128]);
    ASSERT_GE(alphas[i], 128);
  }

  // The glow and the outline lie over the red picture only while effects are on.
  layer.FinishShow();
  config_.SetSetting(kConfigScreenEffects, 0);
  layer.Update();
  DrawOne(&layer);
  EXPECT_EQ(Pixel(4, 4), 0xFF0000u);
  config_.SetSetting(kConfigScreenEffects, 1);
  layer.Update();
  DrawOne(&layer);
  EXPECT_NE(Pixel(4, 4) & 0x00FFFFu, 0u);

  struct Missing {
    const char* what;
    std::function<void()> make;
    std::size_t columns;
  };
  const Missing missing[] = {
      {"no outline", [&] { std::filesystem::remove(dir_.host() + "/aura/pic_ol.bmp"); }, 0},
      {"no header", [&] { WriteAura("x\n#aura\n8 0 8\n"); }, 0},
      {"no column file", [&] { std::filesystem::remove(dir_.host() + "/aura/pic.txt"); }, 0},
  };
  for (const Missing& m : missing) {
    SCOPED_TRACE(m.what);
    WriteAura("x\n#aura_pos\n8 0 8\n");
    m.make();
    CTalkCgImageAura plain;
    Prepare(&plain);
    ASSERT_TRUE(plain.Load("aura\\pic.bmp", 0));
    EXPECT_EQ(plain.GetAura().GetColumns().size(), m.columns);
  }
  CTalkCgImageAura none;
  Prepare(&none);
  EXPECT_FALSE(none.Load("aura\\nothing.bmp", 0));
}

TEST_F(AuraTest, StepsOncePerUpdateAndSharesTheToggle) {
  WriteAura("x\n#aura_pos\n8 0 8\n");
  CTalkCgImageAura layer;
  Prepare(&layer);
  ASSERT_TRUE(layer.Load("aura\\pic.bmp", 0));
  layer.FinishShow();
  const int start = layer.GetAura().GetColumns().front().phase;
  layer.Update();
  DrawOne(&layer);
  DrawOne(&layer);
  // The thumbnail does not advance flames that this frame's drawing already advanced.
  BeginFrame();
  layer.DrawForCapture();
  EndFrame();
  EXPECT_EQ(layer.GetAura().GetColumns().front().phase, start + 1);
  layer.Update();
  BeginFrame();
  layer.DrawForCapture();
  EndFrame();
  EXPECT_EQ(layer.GetAura().GetColumns().front().phase, start + 2);

  // Two auras turn the shared toggle twice a frame: the first regenerates every frame, the
  // second never.
  CAura first, second;
  ASSERT_TRUE(first.Load("aura\\pic.txt", 0));
  ASSERT_TRUE(second.Load("aura\\pic.txt", 0));
  CAura::SetSharedToggle(false);
  const std::vector<uint32_t> marker(64, 0x12345678u);
  WriteRaw(second.GetTexture(0), 8, 8, 4, marker);
  for (int frame = 0; frame < 6; ++frame) {
    WriteRaw(first.GetTexture(0), 8, 8, 4, marker);
    first.ClearStepped();
    second.ClearStepped();
    BeginFrame();
    first.StepAndDraw();
    second.StepAndDraw();
    EndFrame();
    EXPECT_NE(RawTexels(first.GetTexture(0), 8, 8, 4), marker) << frame;
    EXPECT_EQ(RawTexels(second.GetTexture(0), 8, 8, 4), marker) << frame;
  }
}

}  // namespace
}  // namespace talklayerstest
