/*
 * Turns a rule picture into a byte map and, from that map, writes the alpha of a fade mask for a
 * given level. Loading fills the one shared instance and, on capable devices, a shared texture
 * from the same file; ComposeMask then only reads the map, so a load has to succeed first. Each
 * load begins by emptying the old map, and a failure at any step leaves it empty.
 */
#include "transitions/bitmap_fade_info.h"

#include <algorithm>

#include "gfx2d/generic_surface.h"
#include "gfx2d/pixel_format.h"
#include "gfx3d/d3d_texture.h"
#include "gfx3d/direct3d8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

CBitmapFadeInfo* CBitmapFadeInfo::GetInstance() {
  static CBitmapFadeInfo instance;
  return &instance;
}

// The vagueness is kept, so a value set before a load still applies after it.
void CBitmapFadeInfo::Release() {
  map_.reset();
  width_ = height_ = pitch_ = 0;
}

bool CBitmapFadeInfo::Build(ISurface* surface, int width, int height) {
  Release();
  if (surface == nullptr) return false;
  SIZE size{};
  surface->GetSize(&size);
  if (size.cx <= 0 || size.cy <= 0) return false;
  if (width <= 0) width = size.cx;
  if (height <= 0) height = size.cy;
  // Rows are padded to a multiple of four bytes: a width of 801 gives a pitch of 804, while 800
  // stays 800. Readers must step by the pitch, not the width.
  const int pitch = (width + 3) & ~3;
  auto map = std::make_unique<BYTE[]>(static_cast<std::size_t>(pitch) * height);
  const D3DFORMAT format = surface->GetFormat();
  const int bytes = PixelFormatBytes(format);
  if (bytes == 0) return false;
  // 16-bit pictures move their low byte's blue up to the top; 8-bit ones are taken as they are.
  const int shift = format == D3DFMT_A4R4G4B4 ? 4 : (bytes == 2 ? 3 : 0);
  CSurfaceLocker lock(surface);
  if (!lock.IsLocked()) return false;
  const BYTE* bits = surface->GetBits();
  const int source_pitch = surface->GetPitch();
  for (int y = 0; y < height; ++y) {
    const BYTE* row = bits + static_cast<std::ptrdiff_t>(y % size.cy) * source_pitch;
    BYTE* out = map.get() + static_cast<std::ptrdiff_t>(y) * pitch;
    // The cast drops the bits pushed above the byte, which leaves blue alone: in A4R4G4B4 a low
    // byte of 0x5A becomes 0xA0, and in a five-bit format 0xE5 becomes 0x28.
    for (int x = 0; x < width; ++x) out[x] = static_cast<BYTE>(row[(x % size.cx) * bytes] << shift);
  }
  // Stored only when complete, so a failed lock never exposes a half-filled map.
  map_ = std::move(map);
  width_ = width;
  height_ = height;
  pitch_ = pitch;
  return true;
}

bool CBitmapFadeInfo::ComposeMask(BYTE* bits, int pitch, D3DFORMAT format, int width, int height, int alpha,
                                  int level) const {
  if (map_ == nullptr) return false;
  if (bits == nullptr || width <= 0 || height <= 0) return true;
  alpha = std::clamp(alpha, 0, 255);
  // Anything above 1023 becomes 1024, so that k reaches its full c + 256 and the last step clears
  // the mask.
  level = level > 1023 ? 1024 : std::max(level, 0);
  const int c = vagueness_;
  const int k = (c + 256) * level / 1024;
  BYTE table[256];
  // One entry per rule value saves the division per pixel. With alpha 255 and vagueness 255, level
  // 0 gives k = 0 and every entry clamps to 255; level 1024 gives k = 511, so even rule value 255
  // yields 255 - 256 = -1, clamped to 0.
  for (int i = 0; i < 256; ++i) table[i] = static_cast<BYTE>(std::clamp(510 - (256 * (k - i)) / (c + 1) - alpha, 0, 255));
  for (int y = 0; y < height; ++y) {
    // The map is indexed modulo its size, as it was built: a mask larger than half the map
    // (a screen bigger than the one of the load) repeats the rule instead of reading past it.
    const BYTE* rule = map_.get() + static_cast<std::ptrdiff_t>((2 * y) % height_) * pitch_;
    BYTE* row = bits + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      const BYTE a = table[rule[(2 * x) % width_]];
      switch (format) {
        case D3DFMT_A8R8G8B8:
          row[4 * x + 3] = a;
          break;
        case D3DFMT_A1R5G5B5:
          // With a single alpha bit, any nonzero alpha counts as opaque; the mask 0x7F keeps the
          // colour bits sharing the byte.
          row[2 * x + 1] = static_cast<BYTE>((row[2 * x + 1] & 0x7F) | (a != 0 ? 0x80 : 0));
          break;
        case D3DFMT_A4R4G4B4:
          row[2 * x + 1] = static_cast<BYTE>((row[2 * x + 1] & 0x0F) | (a & 0xF0));
          break;
        case D3DFMT_A8R3G3B2:
          row[2 * x + 1] = a;
          break;
        default:
          return true;  // no alpha to write
      }
    }
  }
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

using Graphics2D::CBitmapFadeInfo;

CD3DTexture* GetBitmapFadeRuleTexture() {
  static CD3DTexture texture;
  return &texture;
}

bool LoadBitmapFadeRule(const char* path, int width, int height) {
  CBitmapFadeInfo* info = CBitmapFadeInfo::GetInstance();
  info->Release();
  if (path == nullptr) return false;
  Graphics2D::CSurface surface;
  if (!surface.LoadFromFile(path, false, D3DFMT_R8G8B8, false) || !info->Build(&surface, width, height)) {
    info->Release();
    return false;
  }
  CD3DDeviceCaps* caps = CD3DDeviceReference::GetD3DDeviceCaps();
  // Other devices succeed with the byte map alone. Where the texture is wanted, its failure also
  // discards the map, so the two are not left half loaded.
  if (caps != nullptr && caps->GetCaps().MaxTextureBlendStages >= 2 && caps->IsPixelShaderVersion(2)) {
    if (!GetBitmapFadeRuleTexture()->CreateFromFile(path, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) {
      info->Release();
      return false;
    }
  }
  return true;
}

void ReleaseBitmapFadeRule() { CBitmapFadeInfo::GetInstance()->Release(); }

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
