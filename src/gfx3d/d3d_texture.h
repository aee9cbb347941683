// The texture interface: a Direct3D texture seen as a pixel surface, with its level-0 surface
// and its restore operations. CD3DTexture is the one class that implements it.
#pragma once

#include "gfx2d/surface.h"
#include "platform/d3d8/d3d8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CD3DSurface;

class ID3DTexture : public Graphics2D::ISurface {
 public:
  // Allocated width and height.
  virtual SIZE* GetTextureSize(SIZE* size) = 0;
  virtual D3DPOOL GetPool() = 0;
  virtual bool IsRenderTarget() = 0;
  // The held Direct3D texture (no reference added), null while not created.
  virtual IDirect3DTexture8* GetD3DTexture() = 0;
  virtual bool IsLocked() = 0;
  // Holds the level-0 surface in the embedded surface until ReleaseSurface.
  virtual bool AcquireSurface() = 0;
  virtual bool ReleaseSurface() = 0;
  virtual bool IsSurfaceAcquired() = 0;
  virtual CD3DSurface* GetSurfaceHolder() = 0;
  virtual void OnLostDevice() = 0;
  virtual void OnResetDevice() = 0;
  virtual void OnDestroyDevice() = 0;
  virtual void OnLostDeviceByOwner() = 0;
  virtual void OnResetDeviceByOwner() = 0;
  virtual bool CopyFromD3DSurface(CD3DSurface* source, int destX, int destY, int sourceX, int sourceY, int width,
                                  int height) = 0;
  virtual bool CopyFromD3DTexture(ID3DTexture* source, int destX, int destY, int sourceX, int sourceY, int width,
                                  int height) = 0;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
