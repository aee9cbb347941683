// Blend members of the destinations A8R3G3B2 and X4R4G4B4.
#include "gfx2d/alpha_blend_rect.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

template const BlendRectFn* BlendRectRow<D3DFMT_A8R3G3B2>();
template const BlendRectFn* BlendRectRow<D3DFMT_X4R4G4B4>();

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
