/*
 * Builds what shader-drawn transitions need: a shader pair that can remake itself, a quad in a
 * vertex buffer, and a texture of noise. A draw checks IsReady before it takes the handles, fills
 * the noise texture, draws the quad and then unbinds. The noise fill and the pixel shader share
 * one convention: a channel value of 0x80 means no displacement.
 */
#include "transitions/trans3d_shader.h"

#include <cstring>

#include "gfx3d/d3d_device.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// {stream 0; v0 = FLOAT3; v1 = FLOAT2; (v2 = FLOAT2;) end}
const DWORD kShaderDeclarationTex1[] = {0x20000000u, 0x40020000u, 0x40010001u, 0xFFFFFFFFu};
const DWORD kShaderDeclarationTex2[] = {0x20000000u, 0x40020000u, 0x40010001u, 0x40010002u, 0xFFFFFFFFu};

const char kNoiseSmearVertexShader[] = "vs.1.0\t\t\t\t\t\nmov\toPos, v0\t\t\nmov\toT0 , v1\t\t\nmov\toT1 , v2\t\t\n\n";
const UINT kNoiseSmearVertexShaderLength = sizeof(kNoiseSmearVertexShader) - 1;
// The _bx2 modifier maps 0..1 to -1..1, and c0 scales that into an offset. The two cmp lines bound
// the coordinate: past c1 it becomes c1 - c3, below 0 it becomes c2. The phase then allows the
// picture to be sampled at the result.
const char kNoiseSmearPixelShader[] =
    "ps.1.4\t\t\t\t\t\t\t\t\t\ntexcrd\t\tr0.rgb , t0.xyz\t\t\t\t\ntexld\t\tr1 , t1\t\t\t\t\t\t\nmad\t\tr1.rgb , c0 , "
    "r1_bx2 , r0\t\nsub\t\tr0.rgb , c1 , r1\t\t\t\nsub\t\tr2.rgb , c1 , c3\t\t\t\ncmp\t\tr1.rgb , r0 , r1 , "
    "r2\t\t\ncmp\t\tr1.rgb , r1 , r1 , c2\t\t\nphase\t\t\t\t\t\t\t\t\t\ntexld\t\tr0 , r1\t\t\t\t\t\t\n\n";
const UINT kNoiseSmearPixelShaderLength = sizeof(kNoiseSmearPixelShader) - 1;

CShaderPair::CShaderPair(const char* vertexText, UINT vertexLength, const DWORD* declaration, const char* pixelText,
                         UINT pixelLength)
    : vertex_text_(vertexText),
      vertex_length_(vertexLength),
      declaration_(declaration),
      pixel_text_(pixelText),
      pixel_length_(pixelLength) {
  _Make();
}

void CShaderPair::_Make() {
  // Both old shaders are destroyed before either new one is made.
  vertex_.reset();
  pixel_.reset();
  vertex_.emplace();
  pixel_.emplace();
  vertex_->CreateShader(vertex_text_, vertex_length_, declaration_);
  pixel_->CreateShader(pixel_text_, pixel_length_);
}

bool CShaderPair::IsReady() {
  // One empty handle remakes both shaders, with one attempt per call.
  if (vertex_->GetHandle() == 0 || pixel_->GetHandle() == 0) _Make();
  return vertex_->GetHandle() != 0 && pixel_->GetHandle() != 0;
}

ShaderZyami::ShaderZyami()
    : CShaderPair(kNoiseSmearVertexShader, kNoiseSmearVertexShaderLength, kShaderDeclarationTex2,
                  kNoiseSmearPixelShader, kNoiseSmearPixelShaderLength) {}

CD3DTexture* ShaderZyami::NoiseTexture(int n) {
  // The texels of the last fill are still in it; the caller overwrites them.
  if (noise_.IsCreated() && noise_width_ == n) return &noise_;
  // Zero until the texture is complete, so a failed attempt is not taken for a match.
  noise_width_ = 0;
  // The fill writes 32-bit texels: a device that gave another format gets no noise draw.
  if (!noise_.Create(n, 256, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false) || noise_.GetFormat() != D3DFMT_A8R8G8B8) {
    noise_.Release();
    return nullptr;
  }
  noise_width_ = n;
  return &noise_;
}

void ShiftedClipQuad(float W, float H, float du, float dv, ClipVertex (&quad)[4]) {
  // Clip space is 2 wide over W pixels, so 1 / W is half a pixel: W = 640 gives -1.0015625 to
  // 0.9984375. Clip y points up, hence the added 1 / H.
  const float left = -1.0f - 1.0f / W, right = 1.0f - 1.0f / W;
  const float bottom = -1.0f + 1.0f / H, top = 1.0f + 1.0f / H;
  quad[0] = ClipVertex{left, bottom, 0.0f, {{0.0f, dv}, {0.0f, 0.0f}}};
  quad[1] = ClipVertex{left, top, 0.0f, {{0.0f, 0.0f}, {0.0f, 0.0f}}};
  quad[2] = ClipVertex{right, bottom, 0.0f, {{du, dv}, {0.0f, 0.0f}}};
  quad[3] = ClipVertex{right, top, 0.0f, {{du, 0.0f}, {0.0f, 0.0f}}};
}

bool MakeQuadBuffer(CD3DVertexBuffer* buffer, const ClipVertex (&quad)[4], int sets) {
  // Three floats, then two per set: 20 bytes for one set, 28 for two.
  const UINT stride = 12 + 8 * static_cast<UINT>(sets);
  const DWORD fvf = D3DFVF_XYZ | (sets == 2 ? D3DFVF_TEX2 : D3DFVF_TEX1);
  if (!buffer->Create(stride, fvf, 4, false, true, D3DPOOL_MANAGED)) return false;
  if (!buffer->Lock()) {
    buffer->Release();
    return false;
  }
  BYTE* p = buffer->GetData();
  for (const ClipVertex& v : quad) {
    // Copying stride bytes drops the unused second set, which lies last in ClipVertex.
    std::memcpy(p, &v, stride);
    p += stride;
  }
  buffer->Unlock();
  return true;
}

// Pass a count above the highest stage used: 2 clears stages 0 and 1.
void UnbindShaderDraw(CD3DDevice* device, int stages) {
  device->SetVertexShader(0);
  device->SetPixelShader(0);
  device->SetVertexBuffer(nullptr);
  for (int stage = 0; stage < stages; ++stage) device->SetTexture(nullptr, stage);
}

// The amplitude may be at most 128, since 0x80 + k has to stay within one byte.
void FillSmearNoise(BYTE* bits, int pitch, int n, int amplitude, bool green, Math::CRandom& random) {
  const int shift = green ? 8 : 16;
  const DWORD keep = ~(0xFFu << shift);
  const auto rand = [&](int bound) { return static_cast<int>(random.GetRandom(static_cast<std::uint32_t>(bound))); };
  for (int row = 0; row < 256; ++row) {
    auto* texels = reinterpret_cast<DWORD*>(bits + static_cast<std::ptrdiff_t>(row) * pitch);
    // Counts ramp texels dropped at the row's start. With skip 3 and j = 2, the ramp 0x82, 0x81,
    // 0x80, 0x7F, 0x7E starts at 0x7F.
    int skip = rand(amplitude);
    int i = 0;
    while (i < n) {
      const int j = rand(amplitude);
      if (j == 0) {
        texels[i++] = 0x80808080u;
        continue;
      }
      // The test of i cuts the last ramp at the row's end.
      for (int k = j; k >= -j && i < n; --k) {
        if (skip > 0) {
          --skip;
          continue;
        }
        texels[i++] = (0x80808080u & keep) | (static_cast<DWORD>(0x80 + k) << shift);
      }
    }
  }
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
