/*
 * Compiles the random-block reveal's entries and format-pair loops, each loop with its own
 * generator.
 */
#include "transitions/kernels/bit3_kernel.h"

#include "transitions/kernels/transition_chain_defs.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

TAMSEL_DEFINE_TRANSITION_CHAIN(Bit3, Bit3Family)

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
