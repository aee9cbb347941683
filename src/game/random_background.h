// The background and the overlay filter of the extra and system screens, picked at random each
// time a screen is built. The caller owns the generator and loads the picture itself.
#pragma once

#include <string>

#include "core/random.h"

enum RandomBackgroundKind : int { kRandomBackground = 0, kRandomFilter = 1 };

// The file name of a random background (kind 0) or filter (kind 1); empty for any other kind.
// The generator is reseeded from the millisecond clock on every call, so two picks in the same
// millisecond draw the same number.
std::string PickRandomBackground(LumoGameSDK4th::Base::Math::CRandom& random, int kind);
