// The random generators of the random transition loops: one per (family, destination,
// source) loop, built by the first call of that loop that gets past clipping, seeded from the
// millisecond clock at that moment, never reseeded, destroyed at program exit. Calls of one
// loop come from the drawing thread only.
#pragma once

#include "core/random.h"
#include "platform/d3d8/d3d8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

template <class Family, D3DFORMAT Dst, D3DFORMAT Src>
Math::CRandom& KernelRandom() {
  static Math::CRandom random;
  return random;
}

// The loops take their generator through a getter so that a call which returns early never
// builds it; tests hand the loops a scripted or seeded generator the same way.
template <class Family, D3DFORMAT Dst, D3DFORMAT Src>
struct KernelRandomSource {
  Math::CRandom& operator()() const { return KernelRandom<Family, Dst, Src>(); }
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
