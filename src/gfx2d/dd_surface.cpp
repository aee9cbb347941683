/*
 * Keeps the pixels in an owned CDirectDrawSurface and leaves size, format and file handling to
 * CDIB. The inherited load calls back into the virtual Create and ConvertLoadedImage here, so a
 * file's pixels are written under a lock.
 */
#include "gfx2d/dd_surface.h"

#include "gfx2d/image_file.h"
#include "gfx2d/row_conversion.h"
#include "gfx2d/surface_manager.h"
#include "platform/gdi/gdi.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

CDDSurface::CDDSurface(CDirectDraw* directDraw)
    : direct_draw_(directDraw), surface_(new CDirectDrawSurface(directDraw)) {}

CDDSurface::~CDDSurface() {
  // Must come before the delete, because Release still uses surface_.
  CDDSurface::Release();
  delete surface_;
}

void CDDSurface::Release() {
  CSurfaceManager::GetInstance()->Remove(this);
  surface_->Unlock();
  surface_->ReleaseDC();
  surface_->Release();  // the DirectDraw object stays
  ClearFields();
}

bool CDDSurface::Create(int width, int height, bool alphaPlane, bool colorKey, D3DFORMAT format,
                        bool dibSection) {
  // The order matters: PrepareCreate empties the old surface and resolves the format, so the
  // DirectDraw surface is made with format_, not with the argument.
  if (!PrepareCreate(width, height, colorKey, format) ||
      !surface_->Create(width, height, format_, false) || !FinishCreate(alphaPlane)) {
    Release();
    return false;
  }
  return true;
}

void CDDSurface::ConvertLoadedImage(CImageFile& image, D3DFORMAT sourceFormat) {
  if (!Lock()) return;
  ConvertDibImage(GetBits(), image.GetBits(), format_, sourceFormat, GetPitch(), image.GetPitch(),
                  width_, height_);
  Unlock();
}

bool CDDSurface::LoadFromFile(const char* fileName, bool colorKey, D3DFORMAT format,
                              bool dibSection) {
  if (!CDIB::LoadFromFile(fileName, colorKey, format, dibSection)) return false;
  GdiFlush();
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
