// The pictures of the game's scenes: 32-bit with alpha, kept by the device across a reset. A
// picture that does not load leaves the texture empty, which draws nothing.
#pragma once

#include "game/game_common.h"
#include "gfx3d/texture_multi.h"

bool LoadScenePicture(GameSdk::G3::CTextureMulti& texture, const char* name);
