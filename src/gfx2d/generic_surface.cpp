/*
 * Puts one surface type in front of three others and picks the inner one anew on each create or
 * load. Both calls replace the old inner surface first, then pass the request on, and drop the new
 * one if it fails. A failed call therefore leaves this object empty, not with its former picture.
 */
#include "gfx2d/generic_surface.h"

#include <string>

#include "gfx2d/dd_surface.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

CSurface::~CSurface() { CSurface::Release(); }

void CSurface::Release() {
  if (inner_ == nullptr) return;
  inner_->Release();
  delete inner_;
  inner_ = nullptr;
}

SIZE* CSurface::GetSize(SIZE* size) {
  if (inner_) return inner_->GetSize(size);
  size->cx = size->cy = 0;
  return size;
}

void CSurface::MakeInnerSurface(bool dibSection) {
  Release();
  // Looked up at each creation, so the owner and the DirectDraw choice must be set beforehand;
  // later changes wait for the next one.
  CDirectDraw* dd =
      use_direct_draw_ ? CDirectDrawManager::GetInstance()->GetDirectDraw(GetOwner()) : nullptr;
  if (dd != nullptr) {
    inner_ = new CDDSurface(dd);
  } else if (dibSection) {
    inner_ = new CDIBSection;
  } else {
    inner_ = new CDIB;
  }
  // The settings held here are passed on before the inner surface is created or loaded.
  inner_->SetOwner(GetOwner());
  inner_->EnableRestore(IsEnableRestore());
}

bool CSurface::Create(int width, int height, bool alphaPlane, bool colorKey, D3DFORMAT format,
                      bool dibSection) {
  MakeInnerSurface(dibSection);
  if (!inner_->Create(width, height, alphaPlane, colorKey, format, dibSection)) {
    Release();
    return false;
  }
  return true;
}

bool CSurface::LoadFromFile(const char* fileName, bool colorKey, D3DFORMAT format,
                            bool dibSection) {
  // Copied before MakeInnerSurface() deletes the old inner surface, which could take the string
  // with it.
  const std::string name = fileName ? fileName : "";  // may be the inner surface's own name
  MakeInnerSurface(dibSection);
  if (!inner_->LoadFromFile(name.c_str(), colorKey, format, dibSection)) {
    Release();
    return false;
  }
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
