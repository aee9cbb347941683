/*
 * Chooses between three ways of drawing the outgoing picture so that its alpha falls as the level
 * rises. The shader way works the alpha out per pixel from the rule texture and the level. The
 * mask way has ComposeMask write it into a smaller texture first and joins mask and picture with
 * the fixed texture stages. Both occupy stages 0 and 1 and blend by source alpha over what the
 * target already holds.
 */
#include "transitions/trans3d_bitmap_fade.h"

#include "gfx3d/d3d_device.h"
#include "transitions/bitmap_fade_info.h"
#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

using Graphics2D::CBitmapFadeInfo;

namespace {

// Positions arrive ready in clip space. The single coordinate pair feeds both stages, so the rule
// texture is sampled at the picture's own coordinates.
const char kRuleVertexShader[] = "vs.1.0\t\t\t\t\t\t\nmov\toPos, v0\t\t\t\nmov\toT0 , v1\t\t\t\nmov\toT1 , v1\t\t\t\n\n";
const char kRulePixelShader[] =
    "ps.1.0\t\t\t\t\t\t\t\ntex\t\tt0\t\t\t\t\t\ntex\t\tt1\t\t\t\t\t\nsub\t\tr1.a , c0 , t1\t\t\nadd_sat\tr1.a , r1 , "
    "c0\t\t\nmov\t\tr0.rgb , t0\t\t\t\n+ mov\t\tr0.a , 1-r1\t\t\t\n\n";

// The used part of a texture: image size over allocated size.
void UsedPart(ITexture* picture, float* du, float* dv) {
  const SIZE image = picture->GetSize(), allocated = picture->GetTextureSize();
  *du = static_cast<float>(image.cx) / static_cast<float>(allocated.cx);
  *dv = static_cast<float>(image.cy) / static_cast<float>(allocated.cy);
}

}  // namespace

// sizeof counts the terminating zero of each string, so one is taken off to pass the length of the
// text alone.
Shader::Shader()
    : CShaderPair(kRuleVertexShader, sizeof(kRuleVertexShader) - 1, kShaderDeclarationTex1, kRulePixelShader,
                  sizeof(kRulePixelShader) - 1) {}

bool CTrans3DBitmapFade::DrawFrom(CD3DDevice* device, ITexture* from, int level) {
  CD3DDeviceCaps* caps = device != nullptr ? device->GetDeviceCaps() : nullptr;
  if (caps == nullptr || from == nullptr) return false;
  bool result = false;
  if (DrawFromEnd(from, level, &result)) return result;
  const SIZE tiles = from->GetTileCount();
  const DWORD stages = caps->GetCaps().MaxTextureBlendStages;
  // Both rule paths need two texture stages and bind only tile (0, 0), so a picture cut into
  // several tiles cannot go through them.
  if (stages <= 1 || tiles.cx >= 2 || tiles.cy >= 2) return DrawPlainFade(device, from, level);
  // The shader has no input for the vagueness, its soft edge being fixed, so every other value
  // goes through the mask.
  if (caps->IsPixelShaderVersion(2) && CBitmapFadeInfo::GetInstance()->GetVagueness() == 255) {
    return _DrawShader(device, from, level);
  }
  return _DrawMask(device, from, level);
}

bool CTrans3DBitmapFade::_DrawShader(CD3DDevice* device, ITexture* from, int level) {
  if (!shader_.IsReady()) return false;
  float du = 0, dv = 0;
  UsedPart(from, &du, &dv);
  const SIZE allocated = from->GetTextureSize();
  ClipVertex quad[4];
  ShiftedClipQuad(static_cast<float>(allocated.cx), static_cast<float>(allocated.cy), du, dv, quad);
  CD3DVertexBuffer buffer;
  // The buffer is made before any device state is touched, so a failure here leaves nothing to
  // undo.
  if (!MakeQuadBuffer(&buffer, quad, 1)) return false;
  device->SetTexture(from->GetTile(0, 0), 0);
  device->SetTexture(GetBitmapFadeRuleTexture(), 1);
  device->SetVertexShader(shader_.GetVertexShader());
  device->SetPixelShader(shader_.GetPixelShader());
  device->SetVertexBuffer(&buffer);
  const float l = static_cast<float>(level) / 1024.0f;
  const float c0[4] = {l, l, l, l};
  device->SetPixelShaderConstant(c0, 1);
  device->SetAlphaBlendMode(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  device->DrawPrimitive();
  UnbindShaderDraw(device, 2);
  return true;
}

bool CTrans3DBitmapFade::_DrawMask(CD3DDevice* device, ITexture* from, int level) {
  const SIZE size = from->GetSize();
  CD3DTexture mask;
  if (!mask.Create(size.cx / 2, size.cy / 2, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) return false;
  if (mask.Lock()) {
    SIZE image{};
    mask.GetSize(&image);
    // Without a rule map the mask keeps what creation gave it.
    CBitmapFadeInfo::GetInstance()->ComposeMask(mask.GetBits(), mask.GetPitch(), mask.GetFormat(), image.cx,
                                               image.cy, 255, level);
    mask.Unlock();
  }
  float mu = 0, mv = 0, pu = 0, pv = 0;
  SIZE image{}, allocated{};
  mask.GetSize(&image);
  mask.GetTextureSize(&allocated);
  mu = static_cast<float>(image.cx) / static_cast<float>(allocated.cx);
  mv = static_cast<float>(image.cy) / static_cast<float>(allocated.cy);
  UsedPart(from, &pu, &pv);
  // Two coordinate pairs are needed because mask and picture may each fill a different share of
  // their allocated texture. A mask image 400 wide in a texture 512 wide ends at u = 0.78125.
  struct Vertex {
    float x, y, z, rhw;
    DWORD diffuse;
    float u0, v0, u1, v1;
  };
  // Direct3D 8 puts pixel centres on whole coordinates, so the quad is moved by half a pixel to
  // line texels up with pixels: a width of 640 runs from -0.5 to 639.5.
  const float w = static_cast<float>(size.cx) - 0.5f, h = static_cast<float>(size.cy) - 0.5f;
  const Vertex quad[4] = {{-0.5f, -0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f, 0.0f, 0.0f},
                          {w, -0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, mu, 0.0f, pu, 0.0f},
                          {-0.5f, h, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, mv, 0.0f, pv},
                          {w, h, 0.0f, 1.0f, 0xFFFFFFFFu, mu, mv, pu, pv}};
  device->SetTexture(&mask, 0);
  device->SetTexture(from->GetTile(0, 0), 1);
  device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2);
  device->EnableAlphaBlend(true);
  device->SetTextureAddressMode(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
  device->SetRenderState(D3DCULL_CCW);
  device->SetAlphaBlendMode(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  // Stage 0 passes on the white diffuse colour with the mask's alpha. Stage 1 multiplies that
  // white by the picture's colour and lets the alpha through, so the result is picture colour with
  // mask alpha.
  device->SetTextureColorBlendMode(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE);
  device->SetTextureAlphaBlendMode(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
  device->SetTextureColorBlendMode(1, D3DTOP_MODULATE, D3DTA_TEXTURE);
  device->SetTextureAlphaBlendMode(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
  device->SetVertexShader(0);
  // The mask is a local object that ends with this call, so it must not stay bound to the device.
  device->SetTexture(nullptr, 0);
  device->SetTexture(nullptr, 1);
  // Stage 1 goes back off, as every one-texture draw expects it.
  device->SetTextureColorBlendMode(1, D3DTOP_DISABLE, D3DTA_TEXTURE);
  device->SetTextureAlphaBlendMode(1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
