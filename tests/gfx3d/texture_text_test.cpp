// Text textures: Shift-JIS text rendered through the text surface and drawn with its coverage,
// settings that apply at the next creation, the restore after a lost device, and the pool that
// shares and keeps them.
#include "gfx2d/text_surface.h"
#include "gfx3d/texture_text.h"
#include "texture_fixture.h"

namespace gfx3dtest {
namespace {

using ::testing::IsEmpty;

namespace g2 = LumoGameSDK4th::Base::Graphics::Graphics2D;

class TextureTextTest : public TextureTest {
 protected:
  static g2::CFont Font() {
    g2::CFont font;
    font.SetFontType(0);
    font.m_Height = 16;
    return font;
  }
};

// Drawn white over black, every pixel shows the text surface's coverage at that place.
TEST_F(TextureTextTest, ShiftJisTextDrawsWithItsCoverage) {
  const char* text = "あい字A";
  g2::CTextSurface surface;
  surface.m_Font = Font();
  surface.m_Font.m_TextColor = 0xFFFFFFFFu;
  ASSERT_TRUE(surface.CreateText(text, 0, 0, D3DFMT_X8R8G8B8, false));
  const int w = surface.GetWidth(), h = surface.GetHeight();

  g3::CTextureText texture;
  texture.m_Font = Font();
  texture.SetColor(0xFFFFFFFFu);
  ASSERT_TRUE(texture.Create(text, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  EXPECT_EQ(texture.GetText(), text);
  ASSERT_EQ(texture.GetSize().cx, w);
  ASSERT_EQ(texture.GetSize().cy, h);
  ASSERT_LE(w + 2, kWidth);
  ASSERT_LE(h + 2, kHeight);
  BeginFrame();
  EXPECT_TRUE(texture.Draw(1, 1, 0xFFFFFFFFu));
  EndFrame();
  int covered = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const DWORD alpha = surface.GetPixelAlpha(x, y);
      ASSERT_EQ(Pixel(x + 1, y + 1), alpha * 0x010101u) << x << "," << y;
      covered += alpha != 0;
    }
  // Four characters leave real ink.
  EXPECT_GT(covered, 40);
  EXPECT_EQ(Pixel(0, 0), 0u);
}

TEST_F(TextureTextTest, SettingsApplyAtTheNextCreate) {
  g3::CTextureText texture;
  EXPECT_EQ(texture.GetColor(), 0xFFFFFFFFu);
  EXPECT_EQ(texture.GetShadowOffset().x, 2);
  EXPECT_EQ(texture.GetShadowColor(), 0xFF000000u);
  EXPECT_EQ(texture.GetShadowOpacity(), 255);
  texture.m_Font = Font();
  texture.SetColor(0xFF0000FFu);
  ASSERT_TRUE(texture.Create("■", 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  texture.SetColor(0xFFFF0000u);
  EXPECT_EQ(texture.GetColor(), 0xFFFF0000u);
  BeginFrame();
  EXPECT_TRUE(texture.Draw(0, 0, 0xFFFFFFFFu));
  EndFrame();
  // The square's middle is fully covered: still blue.
  const SIZE size = texture.GetSize();
  EXPECT_EQ(Pixel(size.cx / 2, size.cy / 2), 0x0000FFu);

  // A decorated style grows the picture by its margin.
  ASSERT_TRUE(texture.Create("■", 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  EXPECT_GT(texture.GetMargin().x, 0);
  EXPECT_EQ(texture.GetSize().cx, size.cx + texture.GetMargin().x);
  texture.Release();
  EXPECT_FALSE(texture.IsCreated());
  EXPECT_EQ(texture.GetMargin().x, 0);
  EXPECT_EQ(texture.GetColor(), 0xFFFF0000u);
}

TEST_F(TextureTextTest, TextComesBackAfterALostDevice) {
  g3::CTextureText texture, owned;
  texture.m_Font = Font();
  owned.m_Font = Font();
  ASSERT_TRUE(texture.Create("テスト", 0, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  ASSERT_TRUE(owned.Create("テスト", 0, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  const SIZE size = texture.GetSize();
  const DWORD middle = g3::GetTexturePixel(POINT{size.cx / 2, size.cy / 2}, &texture);
  owned.OnLostDeviceByOwner();
  platform::LoseD3D8Device(device_->GetDirect3DDevice8(), 0);
  ASSERT_TRUE(device_->Reset());
  ASSERT_TRUE(texture.IsCreated());
  EXPECT_EQ(texture.GetText(), "テスト");
  EXPECT_EQ(texture.GetSize().cx, size.cx);
  EXPECT_EQ(g3::GetTexturePixel(POINT{size.cx / 2, size.cy / 2}, &texture), middle);
  EXPECT_FALSE(owned.IsCreated());
  owned.OnResetDeviceByOwner();
  EXPECT_TRUE(owned.IsCreated());
  EXPECT_EQ(owned.GetText(), "テスト");
}

TEST_F(TextureTextTest, ThePoolSharesTexturesOfTheSameLook) {
  g3::CTextureTextPool pool;
  EXPECT_TRUE(pool.IsKeepReleased());
  // Callers pass the font's own colour as the texture's colour.
  g2::CFont font = Font();
  font.m_TextColor = 0xFFFFFFFFu;
  g3::CTextureText* a = pool.CreateTexture("名前", font, 0, 0, 0xFFFFFFFFu, 0xFF000000u, 255, 2, 2);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetFormat(), D3DFMT_A8R8G8B8);
  EXPECT_EQ(a->GetPool(), D3DPOOL_MANAGED);
  EXPECT_EQ(pool.CreateTexture("名前", font, 0, 0, 0xFFFFFFFFu, 0xFF000000u, 255, 2, 2), a);
  EXPECT_EQ(pool.GetUseCount(a), 2);
  g3::CTextureText* b = pool.CreateTexture("名前", font, 0, 0, 0xFFFFFFFFu, 0xFF000000u, 128, 2, 2);
  EXPECT_NE(b, a);
  EXPECT_EQ(pool.GetBytesInUse(), 2 * a->GetTextureSize().cx * a->GetTextureSize().cy * 4);
  // Released down to 0 it stays and is handed out again without rendering.
  pool.ReleaseTexture(a);
  pool.ReleaseTexture(a);
  EXPECT_EQ(pool.GetUseCount(a), 0);
  EXPECT_EQ(pool.CreateTexture("名前", font, 0, 0, 0xFFFFFFFFu, 0xFF000000u, 255, 2, 2), a);
  // One release too many is clamped while released textures are kept.
  pool.ReleaseTexture(a);
  pool.ReleaseTexture(a);
  EXPECT_EQ(pool.GetUseCount(a), 0);
  EXPECT_EQ(pool.GetEntryCount(), 2);
  EXPECT_THAT(Lines(), IsEmpty());
}

TEST_F(TextureTextTest, WithLittleTextureMemoryReleasedTexturesGo) {
  platform::SetDirectDrawVideoMemory(32u << 20, 32u << 20);
  RemakeDevice();
  g3::CTextureTextPool pool;
  EXPECT_FALSE(pool.IsKeepReleased());
  g2::CFont font = Font();
  font.m_TextColor = 0xFFFFFFFFu;
  g3::CTextureText* a = pool.CreateTexture("x", font, 0, 0, 0xFFFFFFFFu, 0xFF000000u, 255, 2, 2);
  ASSERT_NE(a, nullptr);
  pool.ReleaseTexture(a);
  EXPECT_EQ(pool.GetEntryCount(), 1);
  pool.ReleaseTexture(a);
  EXPECT_EQ(pool.GetEntryCount(), 0);
  EXPECT_EQ(pool.GetBytesInUse(), 0);
}

TEST_F(TextureTextTest, ThePoolTrimsIdleTexturesBeyondThreeMegabytes) {
  g3::CTextureTextPool pool;
  g2::CFont big = Font();
  big.m_Height = 200;
  // Each long line of 200-pixel glyphs takes a few hundred kilobytes; make idle ones first.
  std::vector<g3::CTextureText*> made;
  for (int i = 0; pool.GetBytesInUse() < 0x300000 - 0x80000 && i < 40; ++i) {
    const std::string text(1, static_cast<char>('A' + i));
    g3::CTextureText* t = pool.CreateTexture((text + text + text).c_str(), big, 0, 0, 0xFFFFFFFFu, 0xFF000000u, 255,
                                             2, 2);
    ASSERT_NE(t, nullptr);
    made.push_back(t);
  }
  ASSERT_GE(made.size(), 3u);
  // The first stays in use; the others go idle.
  for (std::size_t i = 1; i < made.size(); ++i) pool.ReleaseTexture(made[i]);
  const int entries = pool.GetEntryCount();
  g3::CTextureText* extra = nullptr;
  for (int i = 0; pool.GetEntryCount() >= entries && i < 10; ++i)
    extra = pool.CreateTexture(("big" + std::to_string(i)).c_str(), big, 0, 0, 0xFFFFFFFFu, 0xFF000000u, 255, 2, 2);
  ASSERT_NE(extra, nullptr);
  EXPECT_LT(pool.GetBytesInUse(), 0x300000);
  // The one in use was never removed.
  EXPECT_EQ(pool.GetUseCount(made[0]), 1);
  EXPECT_EQ(pool.GetUseCount(extra), 1);
}

}  // namespace
}  // namespace gfx3dtest
