// The rule image of the rule-image fade: a grey picture whose dark pixels dissolve first. It is
// loaded ahead of the transition into two process-wide holders, a byte map for the mask the
// software path composes and a texture whose alpha the pixel shader reads, with the vagueness
// that sets how soft the dissolving edge is.
#pragma once

#include <memory>

#include "gfx2d/surface.h"
#include "platform/d3d8/d3d8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {
class CD3DTexture;
}

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

class CBitmapFadeInfo {
 public:
  static CBitmapFadeInfo* GetInstance();

  CBitmapFadeInfo() = default;
  virtual ~CBitmapFadeInfo() = default;
  CBitmapFadeInfo(const CBitmapFadeInfo&) = delete;
  CBitmapFadeInfo& operator=(const CBitmapFadeInfo&) = delete;

  // Empties the rule map.
  void Release();
  // The map of width x height (0: the surface's) from the surface's pixels, repeating the
  // picture where it is smaller; one byte a pixel (blue of 24- and 32-bit pictures, the low byte
  // of 16-bit ones moved up). False, with the map empty, for a missing or empty surface or a
  // failed lock.
  bool Build(ISurface* surface, int width, int height);
  // Writes the mask's alpha into locked texels (format, pitch, width x height): texel (x, y)
  // from rule byte (2x, 2y), the rule map repeating; opaque while the rule value is at least
  // k = (vagueness + 256) x level / 1024, fading over the vagueness + 1 values below, scaled down
  // by an alpha below 255. Colour channels are left alone. False without a rule map.
  bool ComposeMask(BYTE* bits, int pitch, D3DFORMAT format, int width, int height, int alpha, int level) const;

  bool IsLoaded() const { return map_ != nullptr; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetPitch() const { return pitch_; }
  const BYTE* GetMap() const { return map_.get(); }
  int GetVagueness() const { return vagueness_; }
  // Clamped to 0..255.
  void SetVagueness(int vagueness) { vagueness_ = static_cast<BYTE>(vagueness < 0 ? 0 : (vagueness > 255 ? 255 : vagueness)); }

 private:
  std::unique_ptr<BYTE[]> map_;
  int width_ = 0;
  int height_ = 0;
  int pitch_ = 0;
  BYTE vagueness_ = 255;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// Loads the rule file (the screen's width and height) into the rule map and, on a device that
// runs the pixel-shader path (two blend stages, pixel shader x.2), into the rule texture too,
// with its alpha from the picture's alpha plane. Any failure leaves the map empty.
bool LoadBitmapFadeRule(const char* path, int width, int height);
// Empties the rule map; the rule texture stays until the next load replaces it.
void ReleaseBitmapFadeRule();
// The process-wide rule texture.
CD3DTexture* GetBitmapFadeRuleTexture();

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
