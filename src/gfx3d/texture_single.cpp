/*
 * Manages one owned texture and its place in the restore list, and answers size queries for owned
 * and borrowed textures alike. Each way of creating releases the old texture first; of the three,
 * only Create registers this object, and restore_registered_ tells Release whether to take it off
 * the list.
 */
#include "gfx3d/texture_single.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

namespace {

// Gives 0 x 0 for a null pointer, which the non-owning wrapper may hold.
SIZE ImageSize(CD3DTexture* texture) {
  SIZE size{0, 0};
  if (texture != nullptr) texture->GetSize(&size);
  return size;
}

SIZE AllocatedSize(CD3DTexture* texture) {
  SIZE size{0, 0};
  if (texture != nullptr) texture->GetTextureSize(&size);
  return size;
}

}  // namespace

// The inner texture must not register itself, because this object registers in Create and passes
// the device events on.
CTextureSingle::CTextureSingle() { texture_.EnableRestore(false); }

CTextureSingle::~CTextureSingle() { Release(); }

void CTextureSingle::Release() {
  // Only a registered texture is looked for in the restore list: a search of the whole list
  // for each motion's unused texture made a replaced layer cost more than its picture.
  if (restore_registered_) restore_registered_ = !UnregisterRestore3DResource(this);
  texture_.Release();
}

SIZE CTextureSingle::GetSize() { return ImageSize(&texture_); }
SIZE CTextureSingle::GetTextureSize() { return AllocatedSize(&texture_); }

bool CTextureSingle::Create(int width, int height, D3DFORMAT format, D3DPOOL pool, bool renderTarget) {
  Release();
  const bool result = texture_.Create(width, height, format, pool, renderTarget);
  restore_registered_ = RegisterTextureForRestore(this);
  return result;
}

bool CTextureSingle::CreateFromImage(Graphics2D::IImageFile* image, D3DFORMAT format, D3DPOOL pool, bool colorKey) {
  Release();
  // The key is set on this object, so the inner texture must receive it before it reads the
  // picture.
  texture_.SetColorKey(GetColorKey());
  return texture_.CreateFromImage(image, format, pool, colorKey);
}

bool CTextureSingle::CreateFromFile(const char* fileName, D3DFORMAT format, D3DPOOL pool, bool colorKey) {
  Release();
  texture_.SetColorKey(GetColorKey());
  return texture_.CreateFromFile(fileName, format, pool, colorKey);
}

SIZE CTextureSingleInD3DWrapperNonOwner::GetSize() { return ImageSize(texture_); }
SIZE CTextureSingleInD3DWrapperNonOwner::GetTextureSize() { return AllocatedSize(texture_); }

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
