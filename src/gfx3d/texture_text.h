// Text turned into a drawable texture: rendered through GDI into a text surface with its font,
// colour and shadow or outline, then copied into an inner tiled texture. The pool shares one
// texture among all requests of the same text and look, and keeps released ones for reuse
// until they pass 3 MB.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "gfx2d/font.h"
#include "gfx3d/texture.h"
#include "gfx3d/texture_multi.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CTextureText : public ITexture {
 public:
  CTextureText();
  ~CTextureText() override;

  void Release() override;
  bool IsCreated() override { return inner_.IsCreated(); }
  D3DFORMAT GetFormat() override { return inner_.GetFormat(); }
  D3DPOOL GetPool() override { return inner_.GetPool(); }
  SIZE GetTileCount() override { return inner_.GetTileCount(); }
  SIZE GetTileSize(int column, int row) override { return inner_.GetTileSize(column, row); }
  SIZE GetSize() override { return inner_.GetSize(); }
  SIZE GetTileTextureSize(int column, int row) override { return inner_.GetTileTextureSize(column, row); }
  SIZE GetTextureSize() override { return inner_.GetTextureSize(); }
  CD3DTexture* GetTile(int column, int row) override { return inner_.GetTile(column, row); }
  void OnLostDeviceByOwner() override;
  void OnResetDeviceByOwner() override;

  // Renders the text (Shift-JIS) with the font and the shadow settings as they are now.
  virtual bool Create(const char* text, int style, int quality, D3DFORMAT format, D3DPOOL pool);
  // The setters take effect at the next Create.
  virtual void SetColor(DWORD color) { m_Font.m_TextColor = color; }
  virtual void SetShadowOffset(int x, int y) { shadow_offset_ = POINT{x, y}; }
  virtual void SetShadowColor(DWORD color) { shadow_color_ = color; }
  virtual void SetShadowOpacity(int opacity) { shadow_opacity_ = opacity; }
  virtual DWORD GetColor() { return m_Font.m_TextColor; }
  virtual POINT GetShadowOffset() { return shadow_offset_; }
  virtual DWORD GetShadowColor() { return shadow_color_; }
  virtual int GetShadowOpacity() { return shadow_opacity_; }
  // How much larger than the plain text the rendered picture is.
  virtual POINT GetMargin() { return margin_; }

  void OnLostDevice() override;
  void OnResetDevice() override;
  void OnDestroyDevice() override { Release(); }

  const std::string& GetText() const { return text_; }
  int GetStyle() const { return style_; }
  int GetQuality() const { return quality_; }

  Graphics2D::CFont m_Font;

 private:
  CTextureMulti inner_;
  std::string text_;
  int style_ = 0;
  int quality_ = 0;
  DWORD shadow_color_ = 0xFF000000u;
  POINT shadow_offset_{2, 2};
  int shadow_opacity_ = 255;
  POINT margin_{0, 0};
  bool lost_by_device_ = false;
  bool lost_by_owner_ = false;
  D3DFORMAT format_ = 0;
  D3DPOOL pool_ = 0;
};

class CTextureTextPool {
 public:
  static CTextureTextPool* GetInstance();

  CTextureTextPool();
  virtual ~CTextureTextPool();
  CTextureTextPool(const CTextureTextPool&) = delete;
  CTextureTextPool& operator=(const CTextureTextPool&) = delete;

  // A shared texture of the text in that look (A8R8G8B8, managed pool), or null.
  CTextureText* CreateTexture(const char* text, const Graphics2D::CFont& font, int style, int quality, DWORD color,
                              DWORD shadowColor, int shadowOpacity, int shadowOffsetX, int shadowOffsetY);
  void ReleaseTexture(CTextureText* texture);

  int GetBytesInUse() const { return bytes_in_use_; }
  int GetEntryCount() const { return static_cast<int>(entries_.size()); }
  // The use count of the texture's entry; 0 when the pool does not hold it.
  int GetUseCount(CTextureText* texture) const;
  bool IsKeepReleased() const { return keep_released_; }
  // Deletes every entry (tests).
  void Clear();

 private:
  struct Entry {
    std::unique_ptr<CTextureText> texture;
    int use_count = 0;
    int byte_size = 0;
  };

  void _Trim();

  std::list<Entry> entries_;
  int bytes_in_use_ = 0;
  bool keep_released_ = false;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
