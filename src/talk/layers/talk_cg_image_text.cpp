/*
 * Renders a line of text into a temporary text texture and copies the pixels into the embedded
 * picture. Load does this for new text and keeps the inputs on success; Restore repeats it from
 * the kept inputs through _Paint. Both go through RenderText, so a repaint uses the same settings
 * as the first rendering.
 */
#include "talk/layers/talk_cg_image_text.h"

#include "gfx3d/texture_text.h"
#include "talk/layers/effect_limits.h"

namespace LumoGameSDK4th::GameLibrary {

namespace g3 = Base::Graphics::Graphics3D;

namespace {

// A text texture with the kept settings; false when the text cannot be rendered.
bool RenderText(g3::CTextureText* texture, const std::string& text, uint32_t userValue, uint32_t shadowColour,
                int style, int fontType, int fontWidth, int fontHeight) {
  // The settings must be in place before Create, which renders with them; userValue serves as the
  // text colour.
  texture->SetColor(userValue);
  texture->SetShadowColor(shadowColour);
  texture->m_Font.SetFontType(fontType);
  texture->m_Font.m_Width = fontWidth;
  texture->m_Font.m_Height = fontHeight;
  return texture->Create(text.c_str(), style, 2, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
}

}  // namespace

bool CTalkCgImageText::_Paint() {
  g3::CTextureText text;
  if (!RenderText(&text, text_, user_value_, shadow_colour_, style_, font_type_, font_width_, font_height_)) {
    return false;
  }
  const SIZE size = text.GetSize();
  g3::ITexture* target = picture_.GetTexture();
  if (target == nullptr) return false;
  return target->CopyFromTexture(&text, 0, 0, 0, 0, size.cx, size.cy);
}

bool CTalkCgImageText::Load(const char* text, uint32_t userValue, uint32_t shadowColour, int style, int fontType,
                            int fontWidth, int fontHeight) {
  // The old picture goes first, so a failed Load leaves the layer without it, while the kept text
  // and settings still describe the last success.
  picture_.Release();
  picture_.SetConfig(GetConfig());
  picture_.SetManager(GetManager());
  picture_.SetTexturePool(GetTexturePool());
  const std::string kept = text == nullptr ? "" : text;
  fontWidth = LimitEffectValue("CTalkCgImageText::Load() 文字幅", fontWidth, -kMaxTextLayerFontSize,
                               kMaxTextLayerFontSize);
  fontHeight = LimitEffectValue("CTalkCgImageText::Load() 文字高さ", fontHeight, -kMaxTextLayerFontSize,
                                kMaxTextLayerFontSize);
  g3::CTextureText rendered;
  if (!RenderText(&rendered, kept, userValue, shadowColour, style, fontType, fontWidth, fontHeight)) return false;
  const SIZE size = rendered.GetSize();
  // Text that renders to no width or height makes Load fail.
  if (size.cx <= 0 || size.cy <= 0 || !picture_.Create(size.cx, size.cy)) return false;
  picture_.GetTexture()->CopyFromTexture(&rendered, 0, 0, 0, 0, size.cx, size.cy);
  text_ = kept;
  user_value_ = userValue;
  shadow_colour_ = shadowColour;
  style_ = style;
  font_type_ = fontType;
  // The limited sizes are kept, not the caller's, so that _Paint renders at the size the picture
  // was created for.
  font_width_ = fontWidth;
  font_height_ = fontHeight;
  return true;
}

void CTalkCgImageText::Restore() {
  // The picture goes first because _Paint copies into its texture.
  picture_.Restore();
  if (picture_.IsCreated()) _Paint();
}

}  // namespace LumoGameSDK4th::GameLibrary
