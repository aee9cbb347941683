// Geometry shared by the draw forms of single and tiled textures: running a draw under a
// temporary clip viewport, and projecting a transformed quad with perspective about a centre.
#pragma once

#include <algorithm>

#include "gfx3d/d3d_device.h"
#include "gfx3d/matrix.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// Sets a viewport of the clip rectangle (as passed, not intersected with anything), runs the
// draw and sets the previous viewport back whatever the draw returned.
template <typename Draw>
bool DrawUnderClip(CD3DDevice* device, const RECT& clip, Draw&& draw) {
  if (device == nullptr) return draw();
  const CD3DViewport saved = device->GetViewport();
  const CD3DViewport viewport(static_cast<DWORD>(clip.left), static_cast<DWORD>(clip.top),
                              static_cast<DWORD>(clip.right - clip.left), static_cast<DWORD>(clip.bottom - clip.top),
                              saved.MinZ, saved.MaxZ);
  device->SetViewport(&viewport);
  const bool result = draw();
  device->SetViewport(&saved);
  return result;
}

// The four corners (top left, top right, bottom left, bottom right) of the quad through the
// matrix, with perspective towards the transformed centre: corners moved to positive z shrink
// towards it, corners at negative z grow away from it. Emit(i, x, y, z, rhw) gets each corner's
// screen position (shifted by half a pixel).
template <typename Emit>
void ProjectQuad(const D3DXMATRIX* m, float x0, float y0, float x1, float y1, float cx, float cy, Emit&& emit) {
  const float focal = 7.0f * std::max(cx, cy);
  D3DXVECTOR3 centre{cx, cy, 0.0f};
  D3DXVECTOR3 c;
  Vec3TransformCoord(&c, &centre, m);
  const D3DXVECTOR3 corners[4] = {{x0, y0, 0.0f}, {x1, y0, 0.0f}, {x0, y1, 0.0f}, {x1, y1, 0.0f}};
  for (int i = 0; i < 4; ++i) {
    D3DXVECTOR3 p;
    Vec3TransformCoord(&p, &corners[i], m);
    // A corner on the viewer's plane (possible only with a centre at the origin) keeps its size.
    const float depth = focal + p.z;
    const float s = depth != 0.0f ? focal / depth : 1.0f;
    emit(i, c.x + (p.x - c.x) * s - 0.5f, c.y + (p.y - c.y) * s - 0.5f, 1.0f / s, s);
  }
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
