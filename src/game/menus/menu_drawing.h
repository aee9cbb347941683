// Small helpers the extra screens share: their scale, loading a picture with a debug line when
// it is missing, and the matrix that places a logical position through the screen's scaling.
#pragma once

#include <string>

#include "game/game_common.h"
#include "gfx3d/texture_multi.h"
#include "objects/divide_texture.h"

class CApp;

// Window width / 1280 (the screen width the window-size choice set), 1 without an application.
float MenuScreenScale(CApp* app);
// A8R8G8B8, restorable; false (and a line naming the screen and file) when it does not load.
bool LoadMenuPicture(GameSdk::G3::CTextureMulti& picture, const std::string& fileName, const char* screen);
// The scaling matrix, then a move to (x, y) logical pixels scaled by f.
D3DXMATRIX PlaceMenuItem(const D3DXMATRIX* scale, float f, float x, float y);
// The menus' emblem: a cell of its sheet with its top-left at (x, y) logical pixels, turned
// about its vertical centre line by `angle` degrees (brought into 0-359 once).
void DrawMenuEmblem(GameSdk::Objects::CDivideTexture& sheet, const D3DXMATRIX* scale, float f, float x, float y,
                    int angle, int cell);
