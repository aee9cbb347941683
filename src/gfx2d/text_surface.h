// One rendered string as a surface: colour channels filled with the text colour, the alpha
// plane holding the anti-aliased coverage, optionally with a drop shadow (style 1) or a
// one-pixel outline (styles 2-8) in the shadow colour.
#pragma once

#include <string>

#include "gfx2d/font.h"
#include "gfx2d/generic_surface.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

// Holds the pixels in inner_ and forwards the surface queries, locks and device contexts to it.
// What it adds is the recipe of the last successful CreateText(), from which Restore() can render
// the text again.
class CTextSurface : public ISurface {
 public:
  CTextSurface();
  ~CTextSurface() override;
  CTextSurface(const CTextSurface&) = delete;
  CTextSurface& operator=(const CTextSurface&) = delete;

  void Release() override;
  bool IsCreated() override { return inner_.IsCreated(); }
  bool IsColorKeyEnabled() override { return inner_.IsColorKeyEnabled(); }
  bool HasAlphaPlane() override { return inner_.HasAlphaPlane(); }
  SIZE* GetSize(SIZE* size) override { return inner_.GetSize(size); }
  D3DFORMAT GetFormat() override { return inner_.GetFormat(); }
  HBITMAP GetBitmapHandle() override { return inner_.GetBitmapHandle(); }
  int GetKind() override { return SurfaceKind_TextSurface; }
  HDC GetDC() override { return inner_.GetDC(); }
  void ReleaseDC() override { inner_.ReleaseDC(); }
  bool Lock() override { return inner_.Lock(); }
  void Unlock() override { inner_.Unlock(); }
  BYTE* GetBits() override { return inner_.GetBits(); }
  BYTE* GetAlphaBits() override { return inner_.GetAlphaBits(); }
  int GetPitch() override { return inner_.GetPitch(); }
  int GetAlphaPitch() override { return inner_.GetAlphaPitch(); }
  // Renders again from the stored text and arguments, but with the font, colour and shadow
  // settings of the moment. When that fails it returns false and the surface is left empty.
  bool Restore() override;

  // style 0 with quality 0, 1 or 2 (1, 2 or 4 times supersampling); styles 1-8 decorated.
  virtual bool CreateText(const char* text, int style, int quality, D3DFORMAT format,
                          bool dibSection);
  // This and the three setters below only store a value: an existing rendering keeps its look
  // until the next CreateText() or Restore().
  virtual void SetColor(DWORD color) { m_Font.m_TextColor = color; }
  virtual void SetShadowOffset(int x, int y) { shadow_offset_ = {x, y}; }
  virtual void SetShadowColor(DWORD color) { shadow_color_ = color; }
  virtual void SetShadowOpacity(int opacity) { shadow_opacity_ = opacity; }
  virtual DWORD GetColor() { return m_Font.m_TextColor; }
  virtual POINT GetShadowOffset() { return shadow_offset_; }
  virtual DWORD GetShadowColor() { return shadow_color_; }
  virtual int GetShadowOpacity() { return shadow_opacity_; }
  // (0, 0) for plain text; with style 1 the absolute values of the shadow offset.
  virtual POINT GetMargin() { return margin_; }

  // Public, so callers can set the font here before CreateText(); SetColor() changes its
  // m_TextColor.
  CFont m_Font;

 private:
  bool RenderPlain(const std::string& text, int factor, D3DFORMAT format, bool dibSection);
  bool RenderDecorated(const std::string& text, int style, int quality, D3DFORMAT format,
                       bool dibSection);

  // Set together with style_, quality_, format_ and dib_section_ once rendering has succeeded, and
  // cleared together with them by Release().
  std::string text_;
  int style_ = 0;
  int quality_ = 0;
  DWORD shadow_color_ = 0xFF000000u;
  POINT shadow_offset_{2, 2};
  int shadow_opacity_ = 255;
  POINT margin_{0, 0};
  CSurface inner_;
  D3DFORMAT format_ = static_cast<D3DFORMAT>(0);
  bool dib_section_ = false;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
