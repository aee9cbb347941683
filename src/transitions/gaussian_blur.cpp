/*
 * Blurs a texture along one axis into another by adding up several draws of the same quad. Each
 * draw samples the source at four neighbouring offsets and weighs them with a Gaussian whose
 * weights are scaled to total 1. The first draw overwrites the target and the later ones add to
 * it, so no clear is needed. Device states changed on the way are put back by a guard object, and
 * the copying variant first stretches its source to the destination's size.
 */
#include "transitions/gaussian_blur.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "gfx3d/d3d_device.h"
#include "transitions/trans3d_draw.h"
#include "transitions/trans3d_shader.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

namespace {

bool g_skip_empty_draws = true;

// Four taps: each coordinate set is the vertex's coordinate moved by its offset (c0-c3) and
// clamped to the picture's area (c4-c5); the pixel shader weighs the four texels (c0-c3).
const char kBlurVertexShader[] =
    "vs.1.0\t\t\t\t\nmov oPos, v0\t\t\nadd r0, v1, c0\t\t\nadd r1, v1, c1\t\t\nadd r2, v1, c2\t\t\nadd r3, v1, "
    "c3\t\t\nmax r0, r0 , c4\t\nmax r1, r1 , c4\t\nmax r2, r2 , c4\t\nmax r3, r3 , c4\t\nmin oT0, r0 , c5\t\nmin "
    "oT1, r1 , c5\t\nmin oT2, r2 , c5\t\nmin oT3, r3 , c5\t\n\n";
const char kBlurPixelShader[] =
    "ps.1.0\t\t\t\t\t\ntex t0\t\t\t\t\t\ntex t1\t\t\t\t\t\ntex t2\t\t\t\t\t\ntex t3\t\t\t\t\t\nmul r0 , t0 , "
    "c0\t\t\nmad r0 , t1 , c1 , r0\t\nmad r0 , t2 , c2 , r0\t\nmad r0 , t3 , c3 , r0\t\n\n";

class GaussianBlurInfo : public CShaderPair {
 public:
  // The lengths are one less than the arrays, which leaves out the terminating zero of each
  // string.
  GaussianBlurInfo()
      : CShaderPair(kBlurVertexShader, sizeof(kBlurVertexShader) - 1, kShaderDeclarationTex1, kBlurPixelShader,
                    sizeof(kBlurPixelShader) - 1) {}
};

// One pair per direction, made on first use.
GaussianBlurInfo& BlurInfo(bool vertical) {
  // The two statics are separate objects despite sharing a name, and each is constructed only when
  // its direction is first asked for.
  if (vertical) {
    static GaussianBlurInfo info;
    return info;
  }
  static GaussianBlurInfo info;
  return info;
}

// w[i] = exp(-i^2 / (2 a^2)) for i = 0..R in float, and their symmetric sum; a = 0 copies.
std::vector<float> BlurWeights(double amount, float* sum) {
  // The sign is dropped, so -2 blurs like 2. The radius is cut to a whole number: 1.5 gives 4,
  // hence five stored weights for nine taps.
  const double a = std::fabs(amount);
  const int radius = static_cast<int>(a * 3.0);
  std::vector<float> w(static_cast<std::size_t>(radius) + 1);
  // Without this branch, i = 0 would divide zero by zero and make the weight NaN.
  if (a == 0.0) {
    w[0] = 1.0f;
    *sum = 1.0f;
    return w;
  }
  const float af = static_cast<float>(a);
  float tail = 0.0f;
  for (int i = 0; i <= radius; ++i) {
    // For an amount of 1 the weights are about 1, 0.607, 0.135 and 0.011. Those past the centre
    // occur on both sides, so the sum is 1 + 2 x 0.753, about 2.51.
    w[i] = std::exp(-static_cast<float>(i * i) / (2.0f * af * af));
    if (i > 0) tail += w[i];
  }
  *sum = w[0] + 2.0f * tail;
  return w;
}

// Records the render target and the states a pass changes, and restores them on leaving the scope.
// The order of the members matters: target_ is declared before saved_, so it is already
// constructed when the initializer of saved_ calls Save on it.
class BlurStates {
 public:
  explicit BlurStates(CD3DDevice* device)
      : device_(device),
        saved_(target_.Save(device)),
        z_(device->IsZBufferEnabled()),
        z_write_(device->IsZBufferWriteEnabled()),
        light_(device->IsLightEnabled()),
        blend_(device->IsAlphaBlendEnabled()),
        cull_(device->GetRenderState()) {}
  ~BlurStates() {
    // Restored only if Save succeeded; the other states are put back in either case.
    if (saved_) target_.Restore(device_);
    device_->EnableZBuffer(z_, z_write_);
    device_->EnableLight(light_);
    device_->EnableAlphaBlend(blend_);
    device_->SetRenderState(cull_);
  }
  // A copy would restore the same states a second time from its own destructor.
  BlurStates(const BlurStates&) = delete;
  BlurStates& operator=(const BlurStates&) = delete;

 private:
  CD3DDevice* device_;
  CSavedRenderTarget target_;
  bool saved_, z_, z_write_, light_, blend_;
  DWORD cull_;
};

bool BlurPass(CD3DDevice* device, ID3DTexture* destination, ID3DTexture* source, double amount, bool vertical) {
  if (device == nullptr || destination == nullptr || source == nullptr) return false;
  CD3DDeviceCaps* caps = device->GetDeviceCaps();
  // The four taps of a draw are read through four texture stages, so a device with fewer cannot
  // run the shader.
  if (caps == nullptr || caps->GetCaps().MaxTextureBlendStages < 4 || !caps->IsPixelShaderVersion(0)) return false;
  GaussianBlurInfo& info = BlurInfo(vertical);
  if (!info.IsReady()) return false;
  SIZE image{}, allocated{}, target{}, target_allocated{};
  source->GetSize(&image);
  source->GetTextureSize(&allocated);
  destination->GetSize(&target);
  destination->GetTextureSize(&target_allocated);
  // Checked before the divisions below, which use the allocated sizes.
  if (allocated.cx <= 0 || allocated.cy <= 0 || target_allocated.cx <= 0 || target_allocated.cy <= 0) return false;
  // The picture may fill only part of its texture: 640 texels of an allocated 1024 give du =
  // 0.625, the right-hand limit of the valid coordinates.
  const float du = static_cast<float>(image.cx) / static_cast<float>(allocated.cx);
  const float dv = static_cast<float>(image.cy) / static_cast<float>(allocated.cy);
  ClipVertex quad[4];
  ShiftedClipQuad(static_cast<float>(target_allocated.cx), static_cast<float>(target_allocated.cy), du, dv, quad);
  CD3DVertexBuffer buffer;
  if (!MakeQuadBuffer(&buffer, quad, 1)) return false;

  // Must come before the first state change. The checks that can fail lie above it, so a refused
  // pass has not touched these states.
  BlurStates states(device);
  device->SetRenderTargetTexture(destination);
  const CD3DViewport viewport(0, 0, static_cast<DWORD>(target.cx), static_cast<DWORD>(target.cy));
  device->SetViewport(&viewport);
  device->EnableZBuffer(false, false);
  device->EnableLight(false);
  // Blending is needed because the draws accumulate in the target.
  device->EnableAlphaBlend(true);
  device->SetRenderState(D3DCULL_NONE);
  for (int stage = 0; stage < 4; ++stage) device->SetTexture(source, stage);
  device->SetVertexShader(info.GetVertexShader());
  device->SetPixelShader(info.GetPixelShader());
  device->SetVertexBuffer(&buffer);

  // One texel along the blur axis, measured in the allocated size because coordinates 0 to 1 span
  // the whole texture.
  const float step = 1.0f / static_cast<float>(vertical ? allocated.cy : allocated.cx);
  float sum = 1.0f;
  const std::vector<float> w = BlurWeights(amount, &sum);
  const int radius = static_cast<int>(w.size()) - 1;
  bool first = true;
  // Covers -radius to radius in groups of four. A radius of 4 starts groups at -4, 0 and 4; the
  // last one has a single real tap and three of weight 0.
  for (int k = -radius; k <= radius; k += 4) {
    while (k <= radius && w[std::abs(k)] == 0.0f) ++k;
    if (k > radius) break;
    // Starting from zeros gives the unused axis no offset and makes c4 the lower clamp at 0.
    float vc[6][4] = {};
    float pc[4][4] = {};
    double total = 0.0;
    for (int j = 0; j < 4; ++j) {
      vc[j][vertical ? 1 : 0] = static_cast<float>(k + j) * step;
      const int i = std::abs(k + j);
      // Taps past the radius have no entry in w and must not index it. Dividing by the sum keeps
      // the brightness of an even area unchanged.
      const float weight = i > radius ? 0.0f : w[i] / sum;
      // The same weight goes to all four channels, so alpha is blurred along with colour.
      for (float& c : pc[j]) c = weight;
      total += weight;
    }
    // Texels are at most 1, so a draw whose weights stay below half a step writes 0 to every
    // channel: adding it changes nothing, and the next draw may overwrite in its place.
    if (g_skip_empty_draws && total * 255.0 < 0.49) continue;
    // The upper clamp: taps beyond the picture's edge stay at its border coordinate and do not
    // wander into the unused part of the texture.
    vc[5][0] = du;
    vc[5][1] = dv;
    device->SetVertexShaderConstant(vc);
    device->SetPixelShaderConstant(pc, 4);
    // Depends on the first draw issued, not the first group: skipped groups leave the flag set, so
    // old target contents are still replaced.
    device->SetAlphaBlendMode(D3DBLEND_ONE, first ? D3DBLEND_ZERO : D3DBLEND_ONE);
    device->DrawPrimitive();
    first = false;
  }
  // Clears the bindings of the four stages set above, while the local vertex buffer still exists.
  UnbindShaderDraw(device, 4);
  return true;
}

}  // namespace

void SetGaussianBlurSkipsEmptyDraws(bool skip) { g_skip_empty_draws = skip; }

bool GaussianBlurHorizontal(CD3DDevice* device, ID3DTexture* destination, ID3DTexture* source, double amount) {
  return BlurPass(device, destination, source, amount, false);
}

// A Gaussian is separable, so running this on the result of the horizontal pass gives the full
// two-dimensional blur.
bool GaussianBlurVertical(CD3DDevice* device, ID3DTexture* destination, ID3DTexture* source, double amount) {
  return BlurPass(device, destination, source, amount, true);
}

bool GaussianBlurHorizontalCopy(CD3DDevice* device, ID3DTexture* destination, double amount, ITexture* source) {
  if (device == nullptr || destination == nullptr || source == nullptr) return false;
  SIZE size{};
  destination->GetSize(&size);
  // Takes its format from the source but its size from the destination, so the blur amount counts
  // in destination texels.
  CD3DTexture* copy = TakePoolTexture(device, source->GetFormat(), false, size.cx, size.cy);
  if (copy == nullptr) return false;
  CSavedRenderTarget saved;
  const bool kept = saved.Save(device);
  device->SetRenderTargetTexture(copy);
  const CD3DViewport viewport(0, 0, static_cast<DWORD>(size.cx), static_cast<DWORD>(size.cy));
  device->SetViewport(&viewport);
  // Linear filtering serves the stretch only; point filtering is set before the blur, whose taps
  // are spaced a whole texel apart.
  SetTransFilter(device, D3DTEXF_LINEAR);
  const SIZE image = source->GetSize();
  source->DrawReplaceStretch(0.0f, 0.0f, static_cast<float>(size.cx), static_cast<float>(size.cy), 0.0f, 0.0f,
                             static_cast<float>(image.cx), static_cast<float>(image.cy), kTransOpaque);
  SetTransFilter(device, D3DTEXF_POINT);
  // The pass saves and restores a target of its own, which at this moment is the copy; the
  // caller's target comes back only with the restore below.
  const bool blurred = GaussianBlurHorizontal(device, destination, copy, amount);
  if (kept) saved.Restore(device);
  // Given back whether or not the blur succeeded, and only after the restore, so a saved target
  // has replaced the copy before it returns to the pool.
  device->ReleasePoolTexture(copy);
  return blurred;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
