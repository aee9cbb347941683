// The system-information report "info.txt" in the per-user data folder: system, processor,
// memory, display adapter, current mode, every device capability and the display modes.
#pragma once

#include <string>

#include "files/file.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {
class CD3DDeviceCaps;
}

namespace LumoGameSDK4th::Base::Auxiliary {

void WriteSystemInformation(Graphics::Graphics3D::CD3DDeviceCaps* caps);

}  // namespace LumoGameSDK4th::Base::Auxiliary
