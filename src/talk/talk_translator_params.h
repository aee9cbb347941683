// Reading a command's parameters and reaching the picture layers: shared by the translators.
#pragma once

#include "talk/script_command.h"
#include "talk/talk_manager.h"

namespace LumoGameSDK4th::GameLibrary::translator_params {

inline CTalkCgImageManager* Pictures(CTalkManager* m) { return m->GetPictureManager(); }
inline int P(const SCRIPT_COMMAND& c, int i) { return c.params[i]; }

}  // namespace LumoGameSDK4th::GameLibrary::translator_params
