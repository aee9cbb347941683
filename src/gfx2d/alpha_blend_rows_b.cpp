// Blend members of the destinations X8R8G8B8 and R5G6B5.
#include "gfx2d/alpha_blend_rect.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

template const BlendRectFn* BlendRectRow<D3DFMT_X8R8G8B8>();
template const BlendRectFn* BlendRectRow<D3DFMT_R5G6B5>();

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
