#include "gfx3d/system_information.h"

#include "gfx3d/direct3d8.h"

namespace LumoGameSDK4th::Base::Auxiliary {

void WriteSystemInformation(Graphics::Graphics3D::CD3DDeviceCaps*) {}

}  // namespace LumoGameSDK4th::Base::Auxiliary
