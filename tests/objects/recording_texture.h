// A texture of a given size that draws nothing and records every draw it is asked for: the
// blend, the matrix, the quad, the source rectangle, the colour, the projection centre and the
// stage-0 filters of the device at that moment.
#pragma once

#include <optional>
#include <vector>

#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/matrix.h"
#include "gfx3d/texture.h"

namespace objectstest {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;

// Stands in for a real texture so that tests can check what was asked of it. The three draw
// overrides pass their arguments to Record, which appends one DrawCall to calls, while
// CopyFromTexture appends to copies; both lists keep call order and are never cleared here. These
// overrides return true, so a caller sees success. Tests then read the entries, using Alpha and
// Corner to work out values from the raw arguments.
struct DrawCall {
  g3::TextureBlend blend = g3::TextureBlend::kAlpha;
  std::optional<D3DXMATRIX> matrix;  // none for the untransformed stretch
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
  D3DCOLOR color = 0;
  std::optional<D3DXVECTOR3> centre;  // only for the forms with a projection centre
  DWORD min_filter = 0, mag_filter = 0;  // 0 without a device

  // The top byte of the colour, from 0 to 255: 0x80FFFFFF gives 128.
  int Alpha() const { return static_cast<int>(color >> 24); }
  // A corner of the quad (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) through the
  // matrix.
  D3DXVECTOR3 Corner(int i) const {
    // Bit 0 of i picks the x side and bit 1 the y side. For a quad from (10, 20) to (110, 70),
    // corner 1 is (110, 20) and corner 2 is (10, 70).
    const D3DXVECTOR3 p{(i & 1) ? x1 : x0, (i & 2) ? y1 : y0, 0.0f};
    // Without a matrix the corner is returned as passed in. The projection centre is not applied
    // in either case.
    if (!matrix) return p;
    D3DXVECTOR3 out;
    g3::Vec3TransformCoord(&out, &p, &*matrix);
    return out;
  }
};

// The current stage-0 filters (min, mag), (0, 0) without a device.
inline std::pair<DWORD, DWORD> StageZeroFilters() {
  // Both pointers are checked, so draws can be recorded in tests that set up no device.
  g3::CD3DDevice* device = g3::CD3DDeviceReference::GetD3DDevice();
  if (device == nullptr || device->GetDirect3DDevice8() == nullptr) return {0, 0};
  DWORD min = 0, mag = 0;
  device->GetDirect3DDevice8()->GetTextureStageState(0, D3DTSS_MINFILTER, &min);
  device->GetDirect3DDevice8()->GetTextureStageState(0, D3DTSS_MAGFILTER, &mag);
  return {min, mag};
}

class RecordingTexture : public g3::ITexture {
 public:
  RecordingTexture(int width, int height) : width_(width), height_(height) {}

  std::vector<DrawCall> calls;
  // Holds the source pointer as given and does not own it, so it serves to tell which texture was
  // copied from.
  struct Copy {
    g3::ITexture* source;
    int dx, dy, sx, sy, w, h;
  };
  std::vector<Copy> copies;

  // Only sets a flag: the object and its recorded calls stay readable, and IsCreated turns false
  // for good.
  void Release() override { released_ = true; }
  bool IsCreated() override { return !released_; }
  D3DFORMAT GetFormat() override { return D3DFMT_A8R8G8B8; }
  D3DPOOL GetPool() override { return D3DPOOL_MANAGED; }
  // Reports a single tile as large as the whole picture, so tile, texture and picture sizes all
  // agree.
  SIZE GetTileCount() override { return SIZE{1, 1}; }
  SIZE GetTileSize(int, int) override { return GetSize(); }
  SIZE GetSize() override { return SIZE{width_, height_}; }
  SIZE GetTileTextureSize(int, int) override { return GetSize(); }
  SIZE GetTextureSize() override { return GetSize(); }
  g3::CD3DTexture* GetTile(int, int) override { return nullptr; }
  void OnLostDeviceByOwner() override {}
  void OnResetDeviceByOwner() override {}
  void OnLostDevice() override {}
  void OnResetDevice() override {}
  void OnDestroyDevice() override {}

  bool CopyFromTexture(g3::ITexture* source, int dx, int dy, int sx, int sy, int w, int h) override {
    copies.push_back(Copy{source, dx, dy, sx, sy, w, h});
    return true;
  }
  bool DrawStretchAs(g3::TextureBlend blend, float x0, float y0, float x1, float y1, float sx0, float sy0, float sx1,
                     float sy1, D3DCOLOR c) override {
    Record(blend, nullptr, x0, y0, x1, y1, sx0, sy0, sx1, sy1, c, nullptr);
    return true;
  }
  bool DrawStretchTransformAs(g3::TextureBlend blend, const D3DXMATRIX* m, float x0, float y0, float x1, float y1,
                              float sx0, float sy0, float sx1, float sy1, D3DCOLOR c) override {
    Record(blend, m, x0, y0, x1, y1, sx0, sy0, sx1, sy1, c, nullptr);
    return true;
  }
  bool DrawStretchTransformCenterAs(g3::TextureBlend blend, const D3DXMATRIX* m, float x0, float y0, float x1,
                                    float y1, float sx0, float sy0, float sx1, float sy1, D3DCOLOR c, float cx,
                                    float cy) override {
    const D3DXVECTOR3 centre{cx, cy, 0.0f};
    Record(blend, m, x0, y0, x1, y1, sx0, sy0, sx1, sy1, c, &centre);
    return true;
  }

 private:
  void Record(g3::TextureBlend blend, const D3DXMATRIX* m, float x0, float y0, float x1, float y1, float sx0,
              float sy0, float sx1, float sy1, D3DCOLOR c, const D3DXVECTOR3* centre) {
    DrawCall call;
    call.blend = blend;
    // Copies the matrix, so the caller may change or drop its own afterwards. A null matrix leaves
    // the field empty, just like the untransformed stretch.
    if (m != nullptr) call.matrix = *m;
    call.x0 = x0, call.y0 = y0, call.x1 = x1, call.y1 = y1;
    call.sx0 = sx0, call.sy0 = sy0, call.sx1 = sx1, call.sy1 = sy1;
    call.color = c;
    if (centre != nullptr) call.centre = *centre;
    // Read during the draw, because the caller may set other filters later. The order must match
    // the (min, mag) pair.
    std::tie(call.min_filter, call.mag_filter) = StageZeroFilters();
    calls.push_back(call);
  }

  int width_, height_;
  bool released_ = false;
};

}  // namespace objectstest
