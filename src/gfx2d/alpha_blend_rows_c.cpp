// Blend members of the destinations X1R5G5B5 and A1R5G5B5.
#include "gfx2d/alpha_blend_rect.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

template const BlendRectFn* BlendRectRow<D3DFMT_X1R5G5B5>();
template const BlendRectFn* BlendRectRow<D3DFMT_A1R5G5B5>();

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
