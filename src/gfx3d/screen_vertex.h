// The pre-transformed screen vertices of all 2D drawing, and the four blends a texture draws with.
#pragma once

#include "platform/d3d8/d3d8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

struct TexturedScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u, v;
};
static_assert(sizeof(TexturedScreenVertex) == 28);
inline constexpr DWORD kTexturedScreenVertexFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct ColoredScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
};
static_assert(sizeof(ColoredScreenVertex) == 20);
inline constexpr DWORD kColoredScreenVertexFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// s: the modulated source, a: its alpha, d: the screen.
enum class TextureBlend {
  kAlpha,     // s a + d (1 - a)
  kAdd,       // s s + d
  kSub,       // d - s s, floored at 0
  kReplace,   // s a
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
