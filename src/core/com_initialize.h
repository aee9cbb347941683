// Per-thread counted COM initialisation: each thread initialises COM once however many
// COM users it creates.
#pragma once

#include "core/thread_local.h"

namespace LumoGameSDK4th::Base::Thread {

bool CountedCoInitialize();
void CountedCoUninitialize();
// How often each thread initialised COM through CountedCoInitialize.
ThreadLocal<int>& ComInitializeCount();

}  // namespace LumoGameSDK4th::Base::Thread
