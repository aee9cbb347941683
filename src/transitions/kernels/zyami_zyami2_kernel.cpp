/*
 * Compiles the vertical noise smear's entries and its loops, one random generator per format pair.
 */
#include "transitions/kernels/zyami_zyami2_kernel.h"

#include "transitions/kernels/transition_chain_defs.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

TAMSEL_DEFINE_TRANSITION_CHAIN(ZyamiZyami2, ZyamiZyami2Family)

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
