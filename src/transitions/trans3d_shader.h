// Pieces of the transitions drawn through the device's shaders: a vertex and pixel shader pair
// assembled from its texts, the quads such draws use, and the noise rows that displace the
// pictures of the noise smears.
#pragma once

#include <optional>

#include "core/random.h"
#include "gfx3d/d3d_shader.h"
#include "gfx3d/d3d_texture.h"
#include "gfx3d/d3d_vertex_buffer.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// The vertex declaration of a position and `sets` (1 or 2) coordinate pairs in stream 0.
extern const DWORD kShaderDeclarationTex1[];
extern const DWORD kShaderDeclarationTex2[];

// The noise smear's pair: the position and two coordinate sets passed through, and the pixel
// shader that samples the picture (stage 0) at its coordinate displaced by the noise (stage 1).
extern const char kNoiseSmearVertexShader[];
extern const UINT kNoiseSmearVertexShaderLength;
extern const char kNoiseSmearPixelShader[];
extern const UINT kNoiseSmearPixelShaderLength;

// A vertex and a pixel shader assembled together from their texts (kept by the caller for
// the pair's life). Assembly failures leave a shader empty and are not reported.
class CShaderPair {
 public:
  CShaderPair(const char* vertexText, UINT vertexLength, const DWORD* declaration, const char* pixelText,
              UINT pixelLength);
  virtual ~CShaderPair() = default;
  CShaderPair(const CShaderPair&) = delete;
  CShaderPair& operator=(const CShaderPair&) = delete;

  // Whether both shaders exist. A pair with an empty shader (its assembly failed, or the
  // device it was made on went) is made again first, so a pair kept across devices keeps working.
  bool IsReady();
  DWORD GetVertexShader() const { return vertex_->GetHandle(); }
  DWORD GetPixelShader() const { return pixel_->GetHandle(); }

 private:
  // Both shaders as new objects: they register for the device walks of the window whose device
  // they are made on.
  void _Make();

  const char* vertex_text_;
  UINT vertex_length_;
  const DWORD* declaration_;
  const char* pixel_text_;
  UINT pixel_length_;
  std::optional<CD3DVertexShader> vertex_;
  std::optional<CD3DPixelShader> pixel_;
};

// The noise smear transitions' pair, with the noise texture its draws fill.
class ShaderZyami : public CShaderPair {
 public:
  ShaderZyami();

  // A 32-bit noise texture of n x 256 texels, kept from frame to frame (a new one each frame
  // costs more than its fill): made again when missing, lost or of another width; null when
  // it cannot be made.
  CD3DTexture* NoiseTexture(int n);

 private:
  CD3DTexture noise_;
  int noise_width_ = 0;
};

// One vertex of a clip-space quad with up to two coordinate sets.
struct ClipVertex {
  float x, y, z;
  float tex[2][2];
};

// The quad over the whole viewport, in strip order (bottom-left, top-left, bottom-right,
// top-right), shifted by one texel of a W x H target so that texel centres land on pixel centres;
// set 0 runs over (0, 0)-(du, dv), top-left to bottom-right.
void ShiftedClipQuad(float W, float H, float du, float dv, ClipVertex (&quad)[4]);

// Makes a managed 4-vertex buffer (position and `sets` coordinate pairs) holding the quad;
// false when it cannot be made or locked.
bool MakeQuadBuffer(CD3DVertexBuffer* buffer, const ClipVertex (&quad)[4], int sets);

// Unsets what a shader draw bound: both shaders, the vertex buffer, the textures of the stages
// below `stages`.
void UnbindShaderDraw(CD3DDevice* device, int stages);

// Fills 256 rows of n texels (A8R8G8B8, at bits with the pitch) with the smear noise of the
// amplitude: each row starts at a random phase of a chain of falling ramps +j .. -j (j below the
// amplitude, 0 giving one neutral texel); a ramp value k is the texel 0x80808080 with its red
// (rows) or green (columns) channel 0x80 + k.
void FillSmearNoise(BYTE* bits, int pitch, int n, int amplitude, bool green, Math::CRandom& random);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
