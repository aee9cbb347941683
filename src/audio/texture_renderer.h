// The movie's video renderer: takes 24-bit RGB frames from the graph's streaming thread and
// copies each into one of two textures, so the game draws one while the other is written.
#pragma once

#include "core/critical_section.h"
#include "gfx3d/d3d_texture.h"
#include "platform/d3d8/d3d8.h"
#include "platform/dshow/dshow.h"

namespace LumoGameSDK4th::Base::Multimedia {

// {71771540-2017-11CF-AE26-0020AFD79767}
inline constexpr GUID CLSID_TextureRenderer = {0x71771540, 0x2017, 0x11CF, {0xAE, 0x26, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};

// Copies one frame of 24-bit BGR rows (`stride` bytes apart, bottom-up unless `top_down`)
// into locked texture rows (top row first, `pitch` bytes apart) of the format given,
// clipped to `dest_width` x `dest_height`. A8R8G8B8, A1R5G5B5 and A4R4G4B4 take frames;
// false for any other format.
bool CopyRgb24Frame(const BYTE* source, int width, int height, int stride, bool top_down, BYTE* dest, int pitch,
                    int dest_width, int dest_height, D3DFORMAT format);

class CTextureRenderer : public CBaseVideoRenderer {
 public:
  CTextureRenderer(LPUNKNOWN outer, HRESULT* result);

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;

  // The texture the game may draw: the newest frame, or an empty texture before the first.
  Graphics::Graphics3D::CD3DTexture* GetFrontTexture();

 protected:
  ~CTextureRenderer() override;

 private:
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  bool top_down_ = false;
  Graphics::Graphics3D::CD3DTexture textures_[2];
  int front_ = 0;
  Thread::CCriticalSection front_lock_;
};

}  // namespace LumoGameSDK4th::Base::Multimedia
