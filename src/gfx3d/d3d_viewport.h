// The two plain records the device holds and passes: the viewport and the material.
#pragma once

#include "platform/d3d8/d3d8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CD3DViewport : public D3DVIEWPORT8 {
 public:
  CD3DViewport() : D3DVIEWPORT8{0, 0, 0, 0, 0.0f, 1.0f} {}
  CD3DViewport(DWORD x, DWORD y, DWORD width, DWORD height, float minZ = 0.0f, float maxZ = 1.0f)
      : D3DVIEWPORT8{x, y, width, height, minZ, maxZ} {}
  CD3DViewport(const CD3DViewport&) = default;
  CD3DViewport& operator=(const CD3DViewport&) = default;
  virtual ~CD3DViewport() = default;
};

class CD3DMaterial : public D3DMATERIAL8 {
 public:
  CD3DMaterial() : D3DMATERIAL8{} {}
  CD3DMaterial(const CD3DMaterial&) = default;
  CD3DMaterial& operator=(const CD3DMaterial&) = default;
  virtual ~CD3DMaterial() = default;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
