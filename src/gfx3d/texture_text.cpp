/*
 * Renders text into a temporary surface, copies it into a tiled texture, and shares the results
 * through a pool. A texture keeps its text and look while the device is lost, so a reset simply
 * renders it again through Create. The pool owns its textures and counts their users; its list
 * runs from least to most recently requested, which is the order _Trim follows when space runs
 * out.
 */
#include "gfx3d/texture_text.h"

#include "core/singleton.h"
#include "gfx2d/text_surface.h"
#include "gfx3d/d3d_device.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

namespace {
// Released text textures are kept until the pool holds this many bytes.
constexpr int kTextPoolBytes = 0x300000;
}  // namespace

CTextureText::CTextureText() { m_Font.m_TextColor = 0xFFFFFFFFu; }

CTextureText::~CTextureText() { Release(); }

bool CTextureText::Create(const char* text, int style, int quality, D3DFORMAT format, D3DPOOL pool) {
  // The text may be our own member: keep a copy across the release.
  const std::string kept = text != nullptr ? text : "";
  Release();
  // The inner grid knows no file name, so its own restore would bring back empty tiles; this
  // object renders the text again instead.
  inner_.EnableRestore(false);
  Graphics2D::CTextSurface surface;
  surface.m_Font = m_Font;
  surface.SetShadowOffset(shadow_offset_.x, shadow_offset_.y);
  surface.SetShadowOpacity(shadow_opacity_);
  surface.SetShadowColor(shadow_color_);
  if (!surface.CreateText(kept.c_str(), style, quality, D3DFMT_X8R8G8B8, false)) {
    Release();
    return false;
  }
  const int width = surface.GetWidth(), height = surface.GetHeight();
  if (!inner_.Create(width, height, format, pool, false) ||
      !inner_.CopyFromSurface(&surface, 0, 0, 0, 0, width, height)) {
    Release();
    return false;
  }
  text_ = kept;
  style_ = style;
  quality_ = quality;
  format_ = format;
  pool_ = pool;
  margin_ = surface.GetMargin();
  // Done last, so only a finished texture is on the list; the Release above has removed any
  // earlier registration.
  RegisterTextureForRestore(this);
  return true;
}

void CTextureText::Release() {
  UnregisterRestore3DResource(this);
  inner_.Release();
  text_.clear();
  margin_ = POINT{0, 0};
  lost_by_device_ = lost_by_owner_ = false;
}

// Frees only the tiles. A full Release would clear text_, which OnResetDevice needs for rendering.
void CTextureText::OnLostDevice() {
  if (!IsCreated() || lost_by_owner_) return;
  lost_by_device_ = true;
  inner_.Release();
}

void CTextureText::OnResetDevice() {
  if (!lost_by_device_ || lost_by_owner_) return;
  Create(text_.c_str(), style_, quality_, format_, pool_);
}

// From here the owner decides: OnResetDevice does nothing while this flag is set, even if the
// device was lost first.
void CTextureText::OnLostDeviceByOwner() {
  lost_by_owner_ = true;
  if (IsCreated()) inner_.Release();
}

void CTextureText::OnResetDeviceByOwner() {
  if (!lost_by_owner_) return;
  Create(text_.c_str(), style_, quality_, format_, pool_);
  lost_by_owner_ = false;
}

// ---- Pool ----

CTextureTextPool* CTextureTextPool::GetInstance() { return Thread::GetSingleton<CTextureTextPool>(); }

CTextureTextPool::CTextureTextPool() {
  // Our textures unregister when the pool goes at exit: the manager must outlive it.
  CRestore3DResourceManager::GetInstance();
  CD3DDeviceCaps* caps = CD3DDeviceReference::GetD3DDeviceCaps();
  // Settled once for the pool's life: if there is no device at this moment, it stays false.
  keep_released_ = CD3DDeviceReference::GetD3DDevice() != nullptr && caps != nullptr &&
                   caps->GetTotalTextureMemory() > 0x40FFFFFu;
}

CTextureTextPool::~CTextureTextPool() { Clear(); }

// Pointers handed out by CreateTexture become invalid here, whatever their use counts.
void CTextureTextPool::Clear() {
  entries_.clear();
  bytes_in_use_ = 0;
}

// The pool keeps ownership of the result, and each successful call adds one use for ReleaseTexture
// to take back. A null text counts as an empty one.
CTextureText* CTextureTextPool::CreateTexture(const char* text, const Graphics2D::CFont& font, int style, int quality,
                                              DWORD color, DWORD shadowColor, int shadowOpacity, int shadowOffsetX,
                                              int shadowOffsetY) {
  const std::string wanted = text != nullptr ? text : "";
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    CTextureText* t = it->texture.get();
    const POINT offset = t->GetShadowOffset();
    if (t->GetText() == wanted && t->m_Font == font && t->GetStyle() == style && t->GetQuality() == quality &&
        t->GetFormat() == D3DFMT_A8R8G8B8 && t->GetPool() == D3DPOOL_MANAGED && t->GetColor() == color &&
        offset.x == shadowOffsetX && offset.y == shadowOffsetY && t->GetShadowColor() == shadowColor &&
        t->GetShadowOpacity() == shadowOpacity) {
      ++it->use_count;
      // Moves the entry to the end, away from where _Trim starts; the texture itself stays in
      // place, so earlier pointers remain valid.
      entries_.splice(entries_.end(), entries_, it);
      return t;
    }
  }
  auto texture = std::make_unique<CTextureText>();
  texture->m_Font = font;
  texture->SetColor(color);
  texture->SetShadowOffset(shadowOffsetX, shadowOffsetY);
  texture->SetShadowColor(shadowColor);
  texture->SetShadowOpacity(shadowOpacity);
  if (!texture->Create(wanted.c_str(), style, quality, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)) return nullptr;
  Entry entry;
  entry.use_count = 1;
  const SIZE size = texture->GetTextureSize();
  // Counts 4 bytes a texel over the whole grid, so 256 x 64 adds 65536.
  entry.byte_size = size.cx * size.cy * 4;
  entry.texture = std::move(texture);
  bytes_in_use_ += entry.byte_size;
  entries_.push_back(std::move(entry));
  CTextureText* made = entries_.back().texture.get();
  _Trim();
  return made;
}

// Drops unused entries from the front until the total is below the limit. At 3200000 bytes,
// erasing one unused entry of 262144 leaves 2937856 and ends the loop. Entries in use are passed
// over, so the total can stay above the limit; a new entry has a count of 1 and survives this
// call.
void CTextureTextPool::_Trim() {
  if (bytes_in_use_ < kTextPoolBytes) return;
  for (auto it = entries_.begin(); it != entries_.end() && bytes_in_use_ >= kTextPoolBytes;) {
    if (it->use_count > 0) {
      ++it;
      continue;
    }
    bytes_in_use_ -= it->byte_size;
    it = entries_.erase(it);
  }
}

// A texture the pool does not hold is ignored.
void CTextureTextPool::ReleaseTexture(CTextureText* texture) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->texture.get() != texture) {
      ++it;
      continue;
    }
    if (--it->use_count < 0) {
      if (keep_released_) {
        it->use_count = 0;
      } else {
        bytes_in_use_ -= it->byte_size;
        it = entries_.erase(it);
        continue;
      }
    }
    ++it;
  }
}

int CTextureTextPool::GetUseCount(CTextureText* texture) const {
  for (const Entry& e : entries_)
    if (e.texture.get() == texture) return e.use_count;
  return 0;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
