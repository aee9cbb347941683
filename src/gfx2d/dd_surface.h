// A surface whose pixels live in a DirectDraw off-screen surface: a CDIB without a pixel
// buffer of its own, so its bits and pitch exist only while it is locked.
#pragma once

#include "gfx2d/dib.h"
#include "gfx2d/direct_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

class CDDSurface : public CDIB {
 public:
  explicit CDDSurface(CDirectDraw* directDraw);
  ~CDDSurface() override;

  void Release() override;
  bool IsCreated() override { return surface_->IsCreated(); }
  HBITMAP GetBitmapHandle() override { return nullptr; }
  int GetKind() override { return SurfaceKind_DDSurface; }
  HDC GetDC() override { return surface_->GetDC(); }
  void ReleaseDC() override { surface_->ReleaseDC(); }
  bool Lock() override { return surface_->Lock(); }
  void Unlock() override { surface_->Unlock(); }
  BYTE* GetBits() override { return surface_->GetBits(); }
  int GetPitch() override { return surface_->GetPitch(); }

  bool Create(int width, int height, bool alphaPlane, bool colorKey, D3DFORMAT format,
              bool dibSection) override;
  bool LoadFromFile(const char* fileName, bool colorKey, D3DFORMAT format,
                    bool dibSection) override;

  virtual CDirectDrawSurface* GetDirectDrawSurface() { return surface_; }

 protected:
  void ConvertLoadedImage(CImageFile& image, D3DFORMAT sourceFormat) override;

 private:
  CDirectDraw* direct_draw_;
  CDirectDrawSurface* surface_;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
