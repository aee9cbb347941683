// A Direct3D 8 surface seen as a pixel surface, the loaders that fill one from a decoded
// picture, and the rectangle copies between Direct3D surfaces.
#pragma once

#include "gfx2d/image_file.h"
#include "gfx2d/surface.h"
#include "gfx3d/direct3d8.h"
#include "platform/d3d8/d3d8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class ID3DTexture;

// The format code that stands for the device's back-buffer format.
inline constexpr D3DFORMAT kBackBufferFormat = 103;

class CD3DSurface : public CD3DDeviceReference, public Graphics2D::ISurface {
 public:
  CD3DSurface() = default;
  ~CD3DSurface() override;
  CD3DSurface(const CD3DSurface&) = delete;
  CD3DSurface& operator=(const CD3DSurface&) = delete;

  virtual bool IsLocked() { return bits_ != nullptr; }

  // A lockable image surface in system memory; 103 is the back-buffer format; a refused
  // X8R8G8B8 or A8R8G8B8 is tried once more as A4R4G4B4.
  bool Create(D3DFORMAT format, int width, int height);
  // A depth-stencil surface (none on a device without a depth buffer).
  bool CreateStencil(D3DFORMAT format, int width, int height);
  // Takes over the given reference; false (and nothing held) for null.
  bool Attach(IDirect3DSurface8* surface);
  // Zeroed when nothing is held or the description cannot be read.
  void GetDesc(D3DSURFACE_DESC* desc);
  IDirect3DSurface8* GetD3DSurface() const { return surface_; }

  // ISurface
  void Release() override;
  bool IsCreated() override { return surface_ != nullptr; }
  bool IsColorKeyEnabled() override { return false; }
  bool HasAlphaPlane() override { return false; }
  SIZE* GetSize(SIZE* size) override;
  D3DFORMAT GetFormat() override;
  HBITMAP GetBitmapHandle() override { return nullptr; }
  int GetKind() override { return Graphics2D::SurfaceKind_D3DSurface; }
  HDC GetDC() override { return nullptr; }
  void ReleaseDC() override {}
  bool Lock() override;
  void Unlock() override;
  BYTE* GetBits() override { return bits_; }
  BYTE* GetAlphaBits() override { return nullptr; }
  int GetPitch() override { return pitch_; }
  int GetAlphaPitch() override { return 0; }
  bool Restore() override { return false; }

 private:
  IDirect3DSurface8* surface_ = nullptr;
  int pitch_ = 0;
  BYTE* bits_ = nullptr;
};

// Makes the surface in the format at the picture's size and converts the picture into it
// (rows turned top-down; alpha from the colour key or the picture's alpha plane, else 255).
bool LoadImageToSurface(CD3DSurface* surface, Graphics2D::IImageFile* image, D3DFORMAT format, bool colorKey);
// As LoadImageToSurface, writing only the alpha of each pixel from the mask's blue channel.
bool LoadAlphaImageToSurface(CD3DSurface* surface, Graphics2D::IImageFile* image, D3DFORMAT format);
// One device copy of the rectangle (sx, sy, w, h) to (dx, dy); the formats must match.
bool CopySurfaceRect(CD3DSurface* source, CD3DSurface* destination, int destX, int destY, int sourceX, int sourceY,
                     int width, int height);
bool CopyTextureRectToSurface(CD3DSurface* destination, ID3DTexture* source, int destX, int destY, int sourceX,
                              int sourceY, int width, int height);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
