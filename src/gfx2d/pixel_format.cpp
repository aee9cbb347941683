/*
 * Converts single pixels by turning a run-time format value into a template instantiation, so
 * these callers get the same colour rules as the row loops.
 */
#include "gfx2d/pixel_format.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

DWORD UnpackPixelAt(D3DFORMAT format, const BYTE* pixel) {
  DWORD result = 0;
  VisitPixelFormat(format, [&]<D3DFORMAT F>() { result = UnpackPixel<F>(ReadPixel<F>(pixel)); });
  return result;
}

void PackPixelAt(D3DFORMAT format, BYTE* pixel, DWORD argb) {
  VisitPixelFormat(format, [&]<D3DFORMAT F>() { WritePixel<F>(pixel, PackColor<F>(argb)); });
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
