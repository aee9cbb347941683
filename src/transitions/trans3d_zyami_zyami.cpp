/*
 * Draws one picture, the outgoing one up to level 511 and the incoming one from 512, torn along
 * its rows or columns. The shader path fills a noise texture anew on each draw and binds it beside
 * the picture; the software path runs a kernel over the picture and draws the texture kept in the
 * store. A failure in the chosen path is returned as false, without trying the other.
 */
#include "transitions/trans3d_zyami_zyami.h"

#include "gfx3d/d3d_device.h"
#include "transitions/kernels/transition_kernels.h"
#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

namespace {

bool DrawNoiseShader(bool columns, ShaderZyami* shader, Math::CRandom* random, CD3DDevice* device, ITexture* picture,
                     bool incoming, int level) {
  if (!shader->IsReady()) return false;
  // The amplitude rises to its top at the middle and falls back to 1.
  const int top = columns ? 100 : 127;
  // For rows, level 256 gives 63, 511 gives 126, 512 gives 127 and 1023 gives 1, as the division
  // truncates toward zero.
  const int amplitude = level <= 511 ? level * top / 512 : (512 - level) * top / 512 + top;
  const SIZE image = picture->GetSize(), allocated = picture->GetTextureSize();
  const int n = columns ? image.cy : image.cx;
  CD3DTexture* noise = shader->NoiseTexture(n);
  if (noise == nullptr || !noise->Lock()) return false;
  FillSmearNoise(noise->GetBits(), noise->GetPitch(), n, amplitude, columns, *random);
  noise->Unlock();
  SIZE noise_image{}, noise_allocated{};
  noise->GetSize(&noise_image);
  noise->GetTextureSize(&noise_allocated);
  // The noise image may fill only part of its texture; nu is the used part, for example 0.625 for
  // 640 of 1024.
  const float nu = static_cast<float>(noise_image.cx) / static_cast<float>(noise_allocated.cx);
  const float W = static_cast<float>(allocated.cx), H = static_cast<float>(allocated.cy);
  const float du = static_cast<float>(image.cx) / W, dv = static_cast<float>(image.cy) / H;
  ClipVertex quad[4];
  ShiftedClipQuad(W, H, du, dv, quad);
  if (columns) {
    // Unshifted; a noise row runs down a picture column and repeats every 256 columns.
    const float across = static_cast<float>(image.cx) / 256.0f;
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    const float noise_uv[4][2] = {{nu, 0}, {0, 0}, {nu, across}, {0, across}};
    // Only positions and noise coordinates are replaced; the other vertex values stay as
    // ShiftedClipQuad left them.
    for (int i = 0; i < 4; ++i) {
      quad[i].x = corners[i][0];
      quad[i].y = corners[i][1];
      quad[i].tex[1][0] = noise_uv[i][0];
      quad[i].tex[1][1] = noise_uv[i][1];
    }
  } else {
    // Noise rows follow picture rows and repeat every 256 of them.
    const float down = static_cast<float>(image.cy) / 256.0f;
    const float noise_uv[4][2] = {{0, down}, {0, 0}, {nu, down}, {nu, 0}};
    for (int i = 0; i < 4; ++i) {
      quad[i].tex[1][0] = noise_uv[i][0];
      quad[i].tex[1][1] = noise_uv[i][1];
    }
  }
  CD3DVertexBuffer buffer;
  if (!MakeQuadBuffer(&buffer, quad, 2)) return false;
  device->SetTexture(picture->GetTile(0, 0), 0);
  device->SetTexture(noise, 1);
  const DWORD address = !columns && incoming ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
  device->SetTextureAddressMode(0, address, address);
  // Noise coordinates pass 1 when the picture exceeds 256 across the noise rows, for example 480 /
  // 256 = 1.875, so stage 1 must wrap.
  device->SetTextureAddressMode(1, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
  device->SetVertexShader(shader->GetVertexShader());
  device->SetPixelShader(shader->GetPixelShader());
  device->SetVertexBuffer(&buffer);
  const float k0 = 100.0f / static_cast<float>(columns ? image.cy : image.cx);
  const float constants[4][4] = {{k0, k0, k0, k0}, {du, dv, 0, 0}, {0, 0, 0, 0}, {1.0f / W, 1.0f / H, 0, 0}};
  device->SetPixelShaderConstant(constants, 4);
  device->SetAlphaBlendMode(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  device->DrawPrimitive();
  // The vertex buffer is local, so the draw and the unbinding both have to come before the return
  // destroys it.
  UnbindShaderDraw(device, 2);
  return true;
}

}  // namespace

bool DrawTransZyamiZyami(bool columns, ShaderZyami* shader, KernelCopyStore* store, Math::CRandom* random,
                         CD3DDevice* device, ITexture* from, ITexture* to, int level) {
  CD3DDeviceCaps* caps = device != nullptr ? device->GetDeviceCaps() : nullptr;
  if (caps == nullptr || from == nullptr || to == nullptr) return false;
  bool result = false;
  if (DrawFromToEnd(from, to, level, &result)) return result;
  const bool incoming = level > 511;
  ITexture* picture = incoming ? to : from;
  const SIZE tiles = from->GetTileCount();
  // The shader draw binds two textures and only tile (0, 0), so it needs two stages and an unsplit
  // picture; anything else takes the software loops.
  if (caps->GetCaps().MaxTextureBlendStages > 1 && caps->IsPixelShaderVersion(4) && tiles.cx == 1 && tiles.cy == 1) {
    return DrawNoiseShader(columns, shader, random, device, picture, incoming, level);
  }
  // The loops smear over 1024 - level pixels: up to 256 at the middle.
  const int smear = incoming ? (level - 512) / 2 + 768 : 1024 - level / 2;
  const TransKernel kernel = columns ? &Graphics2D::ZyamiZyami2Blit : &Graphics2D::ZyamiZyami1Blit;
  if (!KernelCopy(picture, picture->GetFormat(), kernel, smear, store)) return false;
  return store->texture.Draw(0.0f, 0.0f, kTransOpaque);
}

// One generator serves all objects of the class and runs on from draw to draw, so the noise
// changes even when the level stands still.
Math::CRandom& CTrans3DZyamiZyami1::GetRandom() {
  static Math::CRandom random;
  return random;
}

Math::CRandom& CTrans3DZyamiZyami2::GetRandom() {
  static Math::CRandom random;
  return random;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
