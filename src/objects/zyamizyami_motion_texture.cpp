/*
 * Draws a picture that emerges from noise as its fade counter rises. DrawIn reads the counter,
 * hands a finished picture to the plain quad draw, and otherwise builds the world matrix and picks
 * the shader or the software path by the device's abilities. Both paths make their textures anew
 * for each draw and keep nothing between frames. The shader path places its corners on the screen
 * itself through PlaceCorners, while the software path leaves the transform to the texture draw.
 */
#include "objects/zyamizyami_motion_texture.h"

#include <cstring>

#include "gfx3d/d3d_device.h"
#include "gfx3d/matrix.h"
#include "gfx3d/texture_clip.h"
#include "transitions/kernels/transition_kernels.h"
#include "transitions/trans3d_draw.h"
#include "transitions/trans3d_shader.h"

namespace LumoGameSDK4th::GameBase {

using namespace Base::Graphics::Graphics3D;
using Base::Math::CRandom;

namespace {

// The noise smear's shaders; the draw binds only the pixel shader (its vertices are already on
// the screen).
class Shader : public ShaderZyami {};

// Both variants use the same shader class; rows or columns come from the noise, its coordinates
// and the constants that _DrawShader sets.
Shader& VariantShader(bool columns) {
  if (columns) {
    static Shader shader;
    return shader;
  }
  static Shader shader;
  return shader;
}

// The field order is the one the vertex format prescribes: position with rhw, then two coordinate
// pairs, the first for the picture and the second for the noise. That makes 8 floats, 32 bytes.
struct NoiseVertex {
  float x, y, z, rhw;
  float tex[2][2];
};
constexpr DWORD kNoiseVertexFVF = D3DFVF_XYZRHW | D3DFVF_TEX2;
static_assert(sizeof(NoiseVertex) == 32 && kNoiseVertexFVF == 0x204);

// The corners (-0.5, -0.5) .. (w - 0.5, h - 0.5) through the world matrix. Corners that stay at
// depth 0 are placed where the matrix puts them; a matrix that moves them in depth places them
// with the perspective of the texture draws, about the picture's centre.
void PlaceCorners(const D3DXMATRIX* world, float w, float h, float cx, float cy, NoiseVertex (&v)[4]) {
  bool flat = true;
  for (int i = 0; i < 4; ++i) {
    // Bit 0 of i picks the right edge and bit 1 the bottom one, so i = 2 is bottom-left. The half
    // pixel lines texel centres up with pixel centres, as Direct3D needs for vertices already on
    // the screen.
    const D3DXVECTOR3 corner{(i & 1) ? w - 0.5f : -0.5f, (i & 2) ? h - 0.5f : -0.5f, 0.0f};
    D3DXVECTOR3 p;
    Vec3TransformCoord(&p, &corner, world);
    v[i].x = p.x;
    v[i].y = p.y;
    v[i].z = 1.0f;
    v[i].rhw = 1.0f;
    flat = flat && p.z == 0.0f;
  }
  // One corner off depth 0 is enough to have all four placed again with perspective, which
  // overwrites the values set above.
  if (flat) return;
  ProjectQuad(world, 0.0f, 0.0f, w, h, cx, cy, [&](int i, float x, float y, float z, float rhw) {
    v[i].x = x;
    v[i].y = y;
    v[i].z = z;
    v[i].rhw = rhw;
  });
}

}  // namespace

// One generator serves all motions of the variant, so several drawn in one frame take successive
// numbers instead of repeating the same noise.
CRandom& CZyamizyami1MotionTexture::GetRandom() {
  static CRandom random;
  return random;
}

CRandom& CZyamizyami2MotionTexture::GetRandom() {
  static CRandom random;
  return random;
}

void CZyamizyamiMotionTexture::DrawIn(const D3DXMATRIX* matrix) {
  const int t = _Fade();
  if (GetTexture() == nullptr || t <= 0) return;
  if (t >= 255) {
    _DrawQuad(nullptr, matrix, static_cast<float>(_X()), static_cast<float>(_Y()), _FadedAlpha(t));
    return;
  }
  CD3DDevice* device = CD3DDeviceReference::GetD3DDevice();
  CD3DDeviceCaps* caps = device != nullptr ? device->GetDeviceCaps() : nullptr;
  if (caps == nullptr) return;
  D3DXMATRIX move, world;
  MatrixTranslation(&move, static_cast<float>(_X()), static_cast<float>(_Y()), 0.0f);
  // The picture's matrix comes first and the move second, so scaling or rotation acts about the
  // picture's own origin and does not change its position on the screen.
  MatrixMultiply(&world, matrix, &move);
  // Two stages are needed because the picture and the noise are bound at the same time.
  if (caps->GetCaps().MaxTextureBlendStages >= 2 && caps->IsPixelShaderVersion(4)) {
    _DrawShader(&world, device, t);
  } else {
    _DrawSoftware(&world, t);
  }
}

void CZyamizyamiMotionTexture::_DrawShader(const D3DXMATRIX* world, CD3DDevice* device, int fade) {
  Shader& shader = VariantShader(columns_);
  CRandom& random = columns_ ? CZyamizyami2MotionTexture::GetRandom() : CZyamizyami1MotionTexture::GetRandom();
  // Anything that cannot be made skips the frame: nothing is drawn with a missing texture or
  // through a buffer that was never filled.
  if (!shader.IsReady()) return;
  ITexture* source = GetTexture();
  const SIZE size = source->GetSize();
  CD3DTexture copy;
  if (!copy.Create(size.cx, size.cy, source->GetFormat(), D3DPOOL_DEFAULT, false) ||
      !CopyTextureToD3DTexture(source, &copy, 0, 0, 0, 0, size.cx, size.cy)) {
    return;
  }
  SIZE allocated{};
  copy.GetTextureSize(&allocated);
  const float sw = static_cast<float>(size.cx), sh = static_cast<float>(size.cy);
  // The device may allocate more than was asked for, so the picture ends at these coordinates, not
  // at 1. A 640x480 picture in a 1024x512 texture gives 0.625 and 0.9375.
  const float u0 = sw / static_cast<float>(allocated.cx), v0 = sh / static_cast<float>(allocated.cy);

  CD3DTexture noise;
  // The fill writes 32-bit texels: a device that gave another format (a 16-bit one in place of
  // a refused A8R8G8B8) skips the frame.
  if (!noise.Create(size.cx, 256, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false) || noise.GetFormat() != D3DFMT_A8R8G8B8 ||
      !noise.Lock()) {
    return;
  }
  // The noise weakens as the fade rises. For rows, fade 1 gives 255 * 127 / 256 = 126, fade 128
  // gives 63 and fade 254 gives 0; columns get about half, 63 at fade 1.
  const int amplitude = (256 - fade) * 127 / (columns_ ? 512 : 256);
  FillSmearNoise(noise.GetBits(), noise.GetPitch(), size.cx, amplitude, columns_, random);
  noise.Unlock();
  SIZE noise_image{}, noise_allocated{};
  noise.GetSize(&noise_image);
  noise.GetTextureSize(&noise_allocated);
  const float u1 = static_cast<float>(noise_image.cx) / static_cast<float>(noise_allocated.cx);
  // Each picture row, or column in variant 2, steps one of the 256 noise rows. A height of 480
  // gives 1.875, so the noise repeats, which relies on the wrap addressing set below.
  const float v1 = (columns_ ? sw : sh) / 256.0f;

  NoiseVertex v[4];
  PlaceCorners(world, static_cast<float>(_Width()), static_cast<float>(_Height()), sw * 0.5f, sh * 0.5f, v);
  // Top-left, top-right, bottom-left, bottom-right; variant 2 runs the noise rows down the columns.
  const float picture[4][2] = {{0, 0}, {u0, 0}, {0, v0}, {u0, v0}};
  const float rows[4][2] = {{0, 0}, {u1, 0}, {0, v1}, {u1, v1}};
  // Going right along the top edge raises v here, not u, so each picture column reads its own
  // noise row.
  const float columns[4][2] = {{0, 0}, {0, v1}, {u1, 0}, {u1, v1}};
  for (int i = 0; i < 4; ++i) {
    v[i].tex[0][0] = picture[i][0];
    v[i].tex[0][1] = picture[i][1];
    v[i].tex[1][0] = columns_ ? columns[i][0] : rows[i][0];
    v[i].tex[1][1] = columns_ ? columns[i][1] : rows[i][1];
  }
  CD3DVertexBuffer buffer;
  if (!buffer.Create(sizeof(NoiseVertex), kNoiseVertexFVF, 4, false, true, D3DPOOL_MANAGED)) return;
  if (!buffer.Lock()) return;
  std::memcpy(buffer.GetData(), v, sizeof(v));
  buffer.Unlock();

  // A matrix that mirrors the picture reverses the winding of the quad, which culling would then
  // hide.
  device->SetRenderState(D3DCULL_NONE);
  device->SetTextureAddressMode(0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
  device->SetTextureAddressMode(1, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
  device->SetTexture(&copy, 0);
  device->SetTexture(&noise, 1);
  device->SetVertexShader(kNoiseVertexFVF);
  device->SetPixelShader(shader.GetPixelShader());
  device->SetVertexBuffer(&buffer);
  const float k0 = 100.0f / (columns_ ? sh : sw);
  // The last row is the size of one picture pixel in texture coordinates: u0 / sw is 1 / the
  // allocated width, so 1/1024 in the example above.
  const float constants[4][4] = {{k0, k0, k0, k0}, {u0, v0, 0, 0}, {0, 0, 0, 0}, {u0 / sw, v0 / sh, 0, 0}};
  device->SetPixelShaderConstant(constants, 4);
  device->SetAlphaBlendMode(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  device->DrawPrimitive();
  // The copy, the noise and the buffer are locals that are destroyed on return, so the unbinding
  // has to come before that.
  UnbindShaderDraw(device, 2);
}

void CZyamizyamiMotionTexture::_DrawSoftware(const D3DXMATRIX* world, int fade) {
  ITexture* source = GetTexture();
  CD3DTexture texture;
  const TransKernel kernel = columns_ ? &Base::Graphics::Graphics2D::ZyamiZyami2Blit
                                      : &Base::Graphics::Graphics2D::ZyamiZyami1Blit;
  // The fade lies between 1 and 254 here, so the kernel receives 769 to 1022. It alone gets the
  // fade: the draw below uses plain white at full alpha.
  if (!KernelCopy(source, source->GetFormat(), kernel, fade + 768, &texture)) return;
  const RECT rect = GetRect();
  texture.DrawStretchTransform(world, 0.0f, 0.0f, static_cast<float>(_Width()), static_cast<float>(_Height()),
                               static_cast<float>(rect.left), static_cast<float>(rect.top),
                               static_cast<float>(rect.right), static_cast<float>(rect.bottom), 0xFFFFFFFFu);
}

}  // namespace LumoGameSDK4th::GameBase
