// Copy members of the destinations A1R5G5B5 to X4R4G4B4.
#include "gfx2d/surface_copy_rows.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

template const CopyRectFn* CopyRectRow<D3DFMT_A1R5G5B5>();
template const CopyRectFn* CopyRectRow<D3DFMT_A4R4G4B4>();
template const CopyRectFn* CopyRectRow<D3DFMT_R3G3B2>();
template const CopyRectFn* CopyRectRow<D3DFMT_A8R3G3B2>();
template const CopyRectFn* CopyRectRow<D3DFMT_X4R4G4B4>();

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
