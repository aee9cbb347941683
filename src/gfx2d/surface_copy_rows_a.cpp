// Copy members of the destinations R8G8B8 to X1R5G5B5.
#include "gfx2d/surface_copy_rows.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

template const CopyRectFn* CopyRectRow<D3DFMT_R8G8B8>();
template const CopyRectFn* CopyRectRow<D3DFMT_A8R8G8B8>();
template const CopyRectFn* CopyRectRow<D3DFMT_X8R8G8B8>();
template const CopyRectFn* CopyRectRow<D3DFMT_R5G6B5>();
template const CopyRectFn* CopyRectRow<D3DFMT_X1R5G5B5>();

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
