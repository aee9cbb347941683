/*
 * Compiles the spiral reveal's hundred format-pair loops and the public entries that reach them.
 */
#include "transitions/kernels/bit2_kernel.h"

#include "transitions/kernels/transition_chain_defs.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

TAMSEL_DEFINE_TRANSITION_CHAIN(Bit2, Bit2Family)

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
