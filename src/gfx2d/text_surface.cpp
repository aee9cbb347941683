/*
 * Turns a string into a surface by drawing it enlarged with GDI and averaging blocks of pixels
 * down to an alpha plane. CreateText() clears the object, renders plainly or with a decoration,
 * and stores its arguments once that has succeeded; Restore() later feeds them back in. A
 * decorated text first makes a plain one in a temporary object and blends it repeatedly, in the
 * shadow colour and then in the text colour. A failed rendering may leave inner_ half made, which
 * CreateText() then releases.
 */
#include "gfx2d/text_surface.h"

#include <cstdlib>

#include "gfx2d/surface_blit.h"
#include "gfx2d/surface_manager.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

namespace {

// With a plain text of 40x12, style 2 makes a 42x14 surface and style 4 one of 39x14, since grow
// may be negative. The first shadow_count entries of shadows and the point text are positions in
// that surface; margin is what GetMargin() reports and need not equal grow.
struct Decoration {
  POINT margin;
  SIZE grow;  // added to the plain text's size
  POINT shadows[4];
  int shadow_count;
  POINT text;
};

// Styles 2-8: a one-pixel outline, open where the table puts it outside the surface.
const Decoration kOutlines[7] = {
    {{2, 2}, {2, 2}, {{0, 1}, {1, 0}, {1, 2}, {2, 1}}, 4, {1, 1}},
    {{1, 2}, {1, 2}, {{-1, 1}, {0, 0}, {0, 2}, {1, 1}}, 4, {0, 1}},
    {{1, 2}, {-1, 2}, {{1, 1}, {2, 0}, {2, 2}, {3, 1}}, 4, {2, 1}},
    {{2, 1}, {2, 1}, {{0, 0}, {1, -1}, {1, 1}, {2, 0}}, 4, {1, 0}},
    {{2, 1}, {2, 1}, {{0, 1}, {1, 0}, {1, 2}, {2, 1}}, 4, {1, 1}},
    {{0, 2}, {-1, 2}, {{-1, 1}, {0, 0}, {0, 2}, {1, 1}}, 4, {0, 1}},
    {{2, 0}, {2, 0}, {{0, 0}, {1, -1}, {1, 1}, {2, 0}}, 4, {1, 0}},
};

}  // namespace

CTextSurface::CTextSurface() { m_Font.m_TextColor = 0xFFFFFFFFu; }

CTextSurface::~CTextSurface() { CTextSurface::Release(); }

// Leaves the font and the shadow settings alone, so a later CreateText() draws with whatever they
// hold then.
void CTextSurface::Release() {
  CSurfaceManager::GetInstance()->Remove(this);
  inner_.Release();
  style_ = 0;
  quality_ = 0;
  format_ = static_cast<D3DFORMAT>(0);
  dib_section_ = false;
  margin_ = {0, 0};
  text_.clear();
}

bool CTextSurface::Restore() {
  const std::string text = text_;  // CreateText releases the stored text first
  return CreateText(text.c_str(), style_, quality_, format_, dib_section_);
}

bool CTextSurface::CreateText(const char* text, int style, int quality, D3DFORMAT format,
                              bool dibSection) {
  const std::string copy = text ? text : "";
  Release();
  bool ok = false;
  if (style == 0) {
    static const int kFactor[3] = {1, 2, 4};
    ok = quality >= 0 && quality <= 2 && RenderPlain(copy, kFactor[quality], format, dibSection);
  } else if (style >= 1 && style <= 8) {
    ok = RenderDecorated(copy, style, quality, format, dibSection);
  }
  if (!ok) {
    Release();
    return false;
  }
  text_ = copy;
  style_ = style;
  quality_ = quality;
  format_ = format;
  dib_section_ = dibSection;
  RegisterToManager();
  return true;
}

// GDI draws white on black at `factor` times the size; the mean blue byte of each block of
// factor x factor pixels is the coverage of one pixel.
bool CTextSurface::RenderPlain(const std::string& text, int factor, D3DFORMAT format,
                               bool dibSection) {
  const SIZE size = m_Font.GetTextExtent(text.c_str());
  CDIBSection canvas;
  canvas.EnableRestore(false);  // a temporary, never restored
  if (!canvas.Create(factor * size.cx, factor * size.cy, false, false, D3DFMT_R8G8B8, false))
    return false;
  if (!inner_.Create(size.cx, size.cy, true, false, format, dibSection)) return false;
  margin_ = {0, 0};
  // New pixels hold whatever the allocation held; with a plane their own alpha must read
  // opaque, or blending this surface (the decorated styles) would draw nothing.
  inner_.Fill(0xFF000000u);
  canvas.Fill(0xFF000000u);
  HDC dc = canvas.GetDC();
  if (dc == nullptr) return false;
  CFont big = m_Font;
  big.m_Width *= factor;
  big.m_Height *= factor;
  big.m_LineSpacing *= factor;
  big.m_TextColor = 0xFFFFFFFFu;
  big.m_Transparent = 1;
  big.DrawText(dc, text.c_str());
  // The drawing has to be finished and the DC given back before the pixels are read below.
  canvas.ReleaseDC();
  CSurfaceLocker canvas_lock(&canvas);
  CSurfaceLocker inner_lock(&inner_);
  BYTE* plane = inner_.GetAlphaBits();
  const BYTE* pixels = canvas.GetBits();
  if (!canvas_lock.IsLocked() || !inner_lock.IsLocked() || plane == nullptr || pixels == nullptr)
    return false;
  const int canvas_pitch = canvas.GetPitch(), plane_pitch = inner_.GetAlphaPitch();
  const int area = factor * factor;
  for (int y = 0; y < size.cy; ++y) {
    for (int x = 0; x < size.cx; ++x) {
      int sum = 0;
      for (int j = 0; j < factor; ++j) {
        const BYTE* row = pixels + static_cast<std::ptrdiff_t>(factor * y + j) * canvas_pitch;
        for (int i = 0; i < factor; ++i) sum += row[3 * (factor * x + i)];  // blue byte
      }
      // With factor 4 a pixel averages 16 samples: 8 white and 8 black ones give 2040 / 16 = 127,
      // and 16 white ones give 4080 / 16 = 255.
      plane[static_cast<std::ptrdiff_t>(y) * plane_pitch + x] = static_cast<BYTE>(sum / area);
    }
  }
  inner_lock.Unlock();
  canvas_lock.Unlock();
  // GDI drew in white so that brightness meant coverage; the real text colour enters only here.
  inner_.FillColor(m_Font.m_TextColor);
  return true;
}

bool CTextSurface::RenderDecorated(const std::string& text, int style, int quality,
                                   D3DFORMAT format, bool dibSection) {
  CTextSurface plain;
  plain.EnableRestore(false);
  plain.m_Font = m_Font;
  if (!plain.CreateText(text.c_str(), 0, quality, format, dibSection)) return false;
  SIZE size;
  plain.GetSize(&size);
  Decoration d;
  // For an offset of (2, -3) the surface grows by 2x3, the shadow goes to (2, 0) and the text to
  // (0, 3), so neither starts at a negative position.
  if (style == 1) {
    const int ox = shadow_offset_.x, oy = shadow_offset_.y;
    d.margin = {std::abs(ox), std::abs(oy)};
    d.grow = {std::abs(ox), std::abs(oy)};
    d.shadows[0] = {ox > 0 ? ox : 0, oy > 0 ? oy : 0};
    d.shadow_count = 1;
    d.text = {-ox > 0 ? -ox : 0, -oy > 0 ? -oy : 0};
  } else {
    d = kOutlines[style - 2];
  }
  margin_ = d.margin;
  if (!inner_.Create(size.cx + d.grow.cx, size.cy + d.grow.cy, true, false, format, dibSection))
    return false;
  inner_.Fill(0);
  // Recolouring keeps the coverage, so one rendering serves for shadow and text. The shadows go
  // first, or they would cover the text.
  plain.FillColor(shadow_color_);
  for (int i = 0; i < d.shadow_count; ++i)
    BlendSurface(&plain, &inner_, shadow_opacity_, d.shadows[i].x, d.shadows[i].y);
  plain.FillColor(m_Font.m_TextColor);
  BlendSurface(&plain, &inner_, 255, d.text.x, d.text.y);
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
