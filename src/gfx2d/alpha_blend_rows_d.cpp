// Blend members of the destinations A4R4G4B4 and R3G3B2.
#include "gfx2d/alpha_blend_rect.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

template const BlendRectFn* BlendRectRow<D3DFMT_A4R4G4B4>();
template const BlendRectFn* BlendRectRow<D3DFMT_R3G3B2>();

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
