// The noise-distortion motions (numbers 42 and 43): the picture appears out of a noisy smear of
// torn rows (1) or columns (2) that calms down as it comes in. A device with ps.1.4 pixel
// shaders displaces the picture by a noise texture; others smear it with the software loops.
// They keep the fade's counter: nothing at 0, the distortion up to 254, the plain faded draw
// from 255.
#pragma once

#include "core/random.h"
#include "objects/fade_zoom_motion_texture.h"

namespace LumoGameSDK4th::GameBase {

class CZyamizyamiMotionTexture : public CFadeMotionTexture {
 public:
  void DrawIn(const D3DXMATRIX* matrix) override;

 protected:
  explicit CZyamizyamiMotionTexture(bool columns) : columns_(columns) {}

 private:
  void _DrawShader(const D3DXMATRIX* world, Base::Graphics::Graphics3D::CD3DDevice* device, int fade);
  void _DrawSoftware(const D3DXMATRIX* world, int fade);

  bool columns_;
};

class CZyamizyami1MotionTexture : public CZyamizyamiMotionTexture {
 public:
  CZyamizyami1MotionTexture() : CZyamizyamiMotionTexture(false) {}
  // The variant's noise generator (made on first use, seeded from the clock).
  static Base::Math::CRandom& GetRandom();
};

class CZyamizyami2MotionTexture : public CZyamizyamiMotionTexture {
 public:
  CZyamizyami2MotionTexture() : CZyamizyamiMotionTexture(true) {}
  static Base::Math::CRandom& GetRandom();
};

}  // namespace LumoGameSDK4th::GameBase
