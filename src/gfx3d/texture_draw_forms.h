// The named draw forms of the textures, generated once for each blend group.
#pragma once

#include "gfx3d/screen_vertex.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3dx8.h"

// The twelve draw forms every blend group of every texture has (Infix empty, Add, Sub or
// Replace); each forwards to the form of the same name ending in As, with the blend.
#define TAMSEL_TEXTURE_DRAW_FORMS(Infix, blend)                                                                       \
  bool Draw##Infix##StretchTransformClip(const D3DXMATRIX* m, float x0, float y0, float x1, float y1, float sx0,     \
                                         float sy0, float sx1, float sy1, int l, int t, int r, int b, D3DCOLOR c) {  \
    return DrawStretchTransformClipAs(blend, m, x0, y0, x1, y1, sx0, sy0, sx1, sy1, RECT{l, t, r, b}, c);           \
  }                                                                                                                  \
  bool Draw##Infix##StretchTransform(const D3DXMATRIX* m, float x0, float y0, float x1, float y1, float sx0,         \
                                     float sy0, float sx1, float sy1, D3DCOLOR c) {                                  \
    return DrawStretchTransformAs(blend, m, x0, y0, x1, y1, sx0, sy0, sx1, sy1, c);                                  \
  }                                                                                                                  \
  bool Draw##Infix##PartTransformClip(const D3DXMATRIX* m, float x, float y, float sx0, float sy0, float sx1,        \
                                      float sy1, int l, int t, int r, int b, D3DCOLOR c) {                           \
    return DrawPartTransformClipAs(blend, m, x, y, sx0, sy0, sx1, sy1, RECT{l, t, r, b}, c);                        \
  }                                                                                                                  \
  bool Draw##Infix##TransformClip(const D3DXMATRIX* m, float x, float y, int l, int t, int r, int b, D3DCOLOR c) {   \
    return DrawTransformClipAs(blend, m, x, y, RECT{l, t, r, b}, c);                                                 \
  }                                                                                                                  \
  bool Draw##Infix##PartTransform(const D3DXMATRIX* m, float x, float y, float sx0, float sy0, float sx1, float sy1, \
                                  D3DCOLOR c) {                                                                      \
    return DrawPartTransformAs(blend, m, x, y, sx0, sy0, sx1, sy1, c);                                               \
  }                                                                                                                  \
  bool Draw##Infix##Transform(const D3DXMATRIX* m, float x, float y, D3DCOLOR c) {                                   \
    return DrawTransformAs(blend, m, x, y, c);                                                                       \
  }                                                                                                                  \
  bool Draw##Infix##StretchClip(float x0, float y0, float x1, float y1, float sx0, float sy0, float sx1, float sy1,  \
                                int l, int t, int r, int b, D3DCOLOR c) {                                            \
    return DrawStretchClipAs(blend, x0, y0, x1, y1, sx0, sy0, sx1, sy1, RECT{l, t, r, b}, c);                       \
  }                                                                                                                  \
  bool Draw##Infix##Stretch(float x0, float y0, float x1, float y1, float sx0, float sy0, float sx1, float sy1,      \
                            D3DCOLOR c) {                                                                            \
    return DrawStretchAs(blend, x0, y0, x1, y1, sx0, sy0, sx1, sy1, c);                                              \
  }                                                                                                                  \
  bool Draw##Infix##PartClip(float x, float y, float sx0, float sy0, float sx1, float sy1, int l, int t, int r,      \
                             int b, D3DCOLOR c) {                                                                    \
    return DrawPartClipAs(blend, x, y, sx0, sy0, sx1, sy1, RECT{l, t, r, b}, c);                                    \
  }                                                                                                                  \
  bool Draw##Infix##Clip(float x, float y, int l, int t, int r, int b, D3DCOLOR c) {                                 \
    return DrawClipAs(blend, x, y, RECT{l, t, r, b}, c);                                                             \
  }                                                                                                                  \
  bool Draw##Infix##Part(float x, float y, float sx0, float sy0, float sx1, float sy1, D3DCOLOR c) {                 \
    return DrawPartAs(blend, x, y, sx0, sy0, sx1, sy1, c);                                                           \
  }                                                                                                                  \
  bool Draw##Infix(float x, float y, D3DCOLOR c) { return DrawAs(blend, x, y, c); }
