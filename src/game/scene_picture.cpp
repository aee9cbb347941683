/*
 * Loads a scene picture into a texture, dropping what it held.
 */
#include "game/scene_picture.h"

bool LoadScenePicture(GameSdk::G3::CTextureMulti& texture, const char* name) {
  texture.Release();
  return texture.CreateFromFile(name, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
}
