/*
 * Reports DirectDraw's texture memory figures, preferring the DirectDraw object already kept for
 * the current window to one created for the query.
 */
#include "gfx3d/texture_video_memory.h"

#include "gfx2d/direct_draw.h"
#include "gfx3d/app_link.h"

namespace LumoGameSDK4th::Base::Auxiliary {

namespace {

bool Query(IDirectDraw7* dd, DWORD* total, DWORD* free) {
  DDSCAPS2 caps{};
  caps.dwCaps = DDSCAPS_TEXTURE;
  // The answer goes into locals first, so a failed call leaves the caller's zeros in place.
  DWORD t = 0, f = 0;
  if (dd == nullptr || FAILED(dd->GetAvailableVidMem(&caps, &t, &f))) return false;
  *total = t;
  *free = f;
  return true;
}

}  // namespace

bool GetTextureVideoMemory(DWORD* total, DWORD* free) {
  *total = 0;
  *free = 0;
  HWND window = Graphics::Graphics3D::CurrentWindowKey();
  if (window != nullptr) {
    // If this object's query fails, the call ends there without trying a temporary one.
    if (auto* dd = Graphics::Graphics2D::CDirectDrawManager::GetInstance()->GetDirectDraw(window))
      return Query(dd->m_pDirectDraw, total, free);
  }
  // No object of the window's own: one made for the query and released afterwards.
  Graphics::Graphics2D::CDirectDraw temporary(window);
  if (!temporary._Initialize()) return false;
  return Query(temporary.m_pDirectDraw, total, free);
}

}  // namespace LumoGameSDK4th::Base::Auxiliary
