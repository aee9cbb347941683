#include "transitions/trans3d_draw.h"

#include "gfx3d/d3d_device.h"
#include "transitions/trans3d_base.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

bool ITrans3DBase::Draw(CD3DDevice*, int) { return false; }
bool ITrans3DBase::DrawFrom(CD3DDevice*, ITexture*, int) { return false; }
bool ITrans3DBase::DrawTo(CD3DDevice*, ITexture*, int) { return false; }
bool ITrans3DBase::DrawFromTo(CD3DDevice*, ITexture*, ITexture*, int) { return false; }

void SetTransFilter(CD3DDevice* device, DWORD filter) {
  if (device != nullptr) device->SetTextureFilter(0, filter, filter);
}

bool DrawFromEnd(ITexture* from, int level, bool* result) {
  if (level < 1) {
    *result = from->Draw(0.0f, 0.0f, kTransOpaque);
    return true;
  }
  if (level >= 1023) {
    *result = true;
    return true;
  }
  return false;
}

bool DrawToEnd(ITexture* to, int level, bool* result) {
  if (level <= 0) {
    *result = true;
    return true;
  }
  if (level > 1022) {
    *result = to->Draw(0.0f, 0.0f, kTransOpaque);
    return true;
  }
  return false;
}

bool DrawFromToEnd(ITexture* from, ITexture* to, int level, bool* result) {
  if (level <= 0) {
    *result = from->Draw(0.0f, 0.0f, kTransOpaque);
    return true;
  }
  if (level >= 1023) {
    *result = to->Draw(0.0f, 0.0f, kTransOpaque);
    return true;
  }
  return false;
}

bool DrawPlainFade(CD3DDevice* device, ITexture* from, int level) {
  if (device == nullptr || from == nullptr) return false;
  bool result = false;
  if (DrawFromEnd(from, level, &result)) return result;
  return from->Draw(0.0f, 0.0f, TransAlphaColor(255 - (level >> 2)));
}

bool DrawCrossFade(CD3DDevice* device, ITexture* from, ITexture* to, int level) {
  if (device == nullptr || from == nullptr || to == nullptr) return false;
  bool result = false;
  if (DrawFromToEnd(from, to, level, &result)) return result;
  const bool drawn = from->Draw(0.0f, 0.0f, kTransOpaque);
  return to->Draw(0.0f, 0.0f, TransAlphaColor(level >> 2)) && drawn;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
