// The transition factory: a transition number (from the scripts and the game code) to its class,
// with the capability gates that turn the demanding ones into a plain fade on small devices; and
// the table of the transitions' script names.
#pragma once

#include "transitions/trans3d_base.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// Texture memory above which the memory-gated transitions are made.
inline constexpr DWORD kTransTextureMemoryGate = 0x2800000u;

class CTrans3DFactory : public ITrans3DFactory {
 public:
  // Numbers outside -1..56 make the transition that shows the new scene at once.
  ITrans3DBase* Create(int number) override;
  void Release(ITrans3DBase* transition) override;
};

struct TransitionName {
  int number;
  const char* name;
};

// Numbers 0 to 55 in order, then -1; number 56 has no script name. Readers walk exactly
// kTransitionNameCount rows.
inline constexpr int kTransitionNameCount = 57;
extern const TransitionName TransitionNameTable[kTransitionNameCount];

// The number of a script name; 0 for a name without a row (or null).
int GetTransitionNumber(const char* name);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
