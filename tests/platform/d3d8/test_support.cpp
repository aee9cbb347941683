/*
 * Builds single-level test textures: texels are written into a locked system-memory texture, which
 * is then either returned or copied into a second texture in the requested pool.
 */
#include "test_support.h"

#include <cstring>

#include "platform/d3d8/pixel_format.h"

namespace d3d8test {

IDirect3DTexture8* DeviceTest::MakeTexture(int w, int h, D3DFORMAT format, const std::vector<std::uint32_t>& argb,
                                           D3DPOOL pool) {
  IDirect3DTexture8* staging = nullptr;
  EXPECT_EQ(device_->CreateTexture(w, h, 1, 0, format, D3DPOOL_SYSTEMMEM, &staging), D3D_OK);
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(staging->LockRect(0, &lr, nullptr, 0), D3D_OK);
  int bpp = platform::d3d8::FormatBytes(format);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Rows step by Pitch, which may exceed w * bpp, while argb is tightly packed: with w = 4,
      // texel (1, 2) reads argb[9]. argb needs at least w * h entries.
      platform::d3d8::WriteTexel(format, static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * bpp,
                                 argb[static_cast<std::size_t>(y) * w + x]);
    }
  }
  staging->UnlockRect(0);
  if (pool == D3DPOOL_SYSTEMMEM) return staging;
  IDirect3DTexture8* texture = nullptr;
  EXPECT_EQ(device_->CreateTexture(w, h, 1, 0, format, pool, &texture), D3D_OK);
  IDirect3DSurface8 *from = nullptr, *to = nullptr;
  staging->GetSurfaceLevel(0, &from);
  texture->GetSurfaceLevel(0, &to);
  EXPECT_EQ(device_->CopyRects(from, nullptr, 0, to, nullptr), D3D_OK);
  // GetSurfaceLevel added these references; the returned texture's own reference belongs to the
  // caller.
  from->Release();
  to->Release();
  staging->Release();
  return texture;
}

}  // namespace d3d8test
