/*
 * Turns the ordered-dither reveal into linkable entry points, instantiating its hundred
 * format-pair loops.
 */
#include "transitions/kernels/bit1_kernel.h"

#include "transitions/kernels/transition_chain_defs.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

TAMSEL_DEFINE_TRANSITION_CHAIN(Bit1, Bit1Family)

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
