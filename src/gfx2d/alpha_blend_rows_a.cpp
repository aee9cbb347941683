// Blend members of the destinations R8G8B8 and A8R8G8B8.
#include "gfx2d/alpha_blend_rect.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

template const BlendRectFn* BlendRectRow<D3DFMT_R8G8B8>();
template const BlendRectFn* BlendRectRow<D3DFMT_A8R8G8B8>();

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
