// The texture video memory the display reports, in bytes.
#pragma once

#include "platform/kernel/win_types.h"

namespace LumoGameSDK4th::Base::Auxiliary {

// DirectDraw's available memory for texture surfaces, through the DirectDraw object of the
// calling thread's window (or one made for the query). False, both 0, when it cannot be had.
bool GetTextureVideoMemory(DWORD* total, DWORD* free);

}  // namespace LumoGameSDK4th::Base::Auxiliary
