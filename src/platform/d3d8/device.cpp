/*
 * Implements a Direct3D 8 device in software: state calls record values under a recursive mutex,
 * and a draw turns vertices into screen-space RasterVertex records and hands them, with the
 * current state, to a raster queue. Colour clears and presents use that queue too, while rectangle
 * copies and depth clears write pixel memory directly. Initialize must succeed before other use,
 * since it builds the back buffer that rendering and the default viewport rely on. A small loss
 * state machine, driven by window minimising or by test hooks, gates Present, BeginScene and
 * Reset. A process-wide registry of live devices lets the hooks at the end reach them.
 */
#include "platform/d3d8/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/d3d8/pixel_format.h"
#include "platform/d3d8/raster_queue.h"
#include "platform/d3d8/raster_threads.h"
#include "platform/kernel/kernel.h"

namespace platform::d3d8 {

namespace {

// A function-local static is built on first use, so a device created during static initialisation
// still finds a ready mutex. Hold this lock for as long as Registry() is read or changed.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Holds plain pointers without references. The constructor inserts a device and the destructor
// erases it, so an entry is valid just while the registry lock is held.
std::set<Device*>& Registry() {
  static std::set<Device*> devices;
  return devices;
}

DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

bool Contains(const std::vector<D3DFORMAT>& list, D3DFORMAT f) {
  return std::find(list.begin(), list.end(), f) != list.end();
}

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Computes a times b for row vectors, so the left matrix applies first. FetchVertices depends on
// that when it multiplies world, then view, then projection.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX out{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[r][k] * b.m[k][c];
      out.m[r][c] = s;
    }
  }
  return out;
}

// The count sits in its own bit field of the FVF code: D3DFVF_TEX2 is 0x200, which the mask and
// shift turn into 2.
int FvfTexCount(DWORD fvf) { return static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT); }

// Bytes one FVF vertex takes, with two floats per texture coordinate set. XYZRHW with diffuse and
// one set gives 16 + 4 + 8 = 28. A position type other than XYZ or XYZRHW gives 0, which
// FetchVertices treats as a failure.
UINT FvfSize(DWORD fvf) {
  UINT size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    default: return 0;
  }
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  return size + 8 * static_cast<UINT>(FvfTexCount(fvf));
}

// Two triangles need 6 vertices as a list but 4 as a strip or fan, because each further triangle
// there reuses two earlier vertices. Point and line types give 0, and Draw rejects a count of 0.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
  switch (type) {
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
  }
}

// Splits ARGB into red, green, blue, alpha order, still on the 0 to 255 scale: 0x80FF4000 gives
// 255, 64, 0, 128. The vertex colours passed to the rasterizer use this scale.
void ColorToFloats(DWORD argb, float out[4]) {
  out[0] = static_cast<float>((argb >> 16) & 255);
  out[1] = static_cast<float>((argb >> 8) & 255);
  out[2] = static_cast<float>(argb & 255);
  out[3] = static_cast<float>(argb >> 24);
}

// Copies the bytes instead of casting the pointer, since a packed vertex with an odd stride can
// place a float at an unaligned address.
float ReadFloat(const std::uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

}  // namespace

// ---- Figures ----

void FillCaps(D3DCAPS8* caps) {
  // The capability figures mix configured values with fixed limits that the device code relies on.
  // When changing a limit here, change the matching check too, for example the single stream in
  // SetStreamSource or the 96 constants in SetVertexShaderConstant.
  const D3D8Figures& f = D3D8Config();
  *caps = D3DCAPS8{};
  caps->DeviceType = D3DDEVTYPE_HAL;
  caps->AdapterOrdinal = 0;
  caps->Caps2 = D3DCAPS2_DYNAMICTEXTURES;
  caps->Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
  caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  caps->DevCaps = f.hardware_tnl ? D3DDEVCAPS_HWTRANSFORMANDLIGHT : 0;
  caps->PrimitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
  caps->RasterCaps = 0;
  // No depth comparison is offered, which matches Draw: it passes no depth surface or depth state
  // to the queue.
  caps->ZCmpCaps = 0;
  DWORD blends = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_SRCALPHA |
                 D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_INVDESTCOLOR;
  caps->SrcBlendCaps = blends;
  caps->DestBlendCaps = blends;
  caps->AlphaCmpCaps = 0;
  caps->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB;
  caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_NONPOW2CONDITIONAL |
                      (f.square_only ? D3DPTEXTURECAPS_SQUAREONLY : 0);
  DWORD filters = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                  D3DPTFILTERCAPS_MAGFLINEAR;
  caps->TextureFilterCaps = filters;
  caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP;
  caps->LineCaps = 0;
  caps->MaxTextureWidth = f.max_texture_width;
  caps->MaxTextureHeight = f.max_texture_height;
  caps->MaxTextureRepeat = 8192;
  // The longer side is the largest possible ratio, reached by a texture one texel wide or high.
  caps->MaxTextureAspectRatio = std::max(f.max_texture_width, f.max_texture_height);
  caps->MaxAnisotropy = 1;
  caps->MaxVertexW = 1.0e10f;
  caps->GuardBandLeft = -1048576.0f;
  caps->GuardBandTop = -1048576.0f;
  caps->GuardBandRight = 1048576.0f;
  caps->GuardBandBottom = 1048576.0f;
  caps->ExtentsAdjust = 0.0f;
  caps->StencilCaps = 0;
  caps->FVFCaps = kMaxStages;
  caps->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE;
  caps->MaxTextureBlendStages = f.max_blend_stages;
  caps->MaxSimultaneousTextures = f.max_blend_stages;
  caps->VertexProcessingCaps = 0;
  caps->MaxActiveLights = 0;
  caps->MaxUserClipPlanes = 0;
  caps->MaxVertexBlendMatrices = 0;
  caps->MaxVertexBlendMatrixIndex = 0;
  caps->MaxPointSize = 1.0f;
  caps->MaxPrimitiveCount = 0xFFFFF;
  caps->MaxVertexIndex = 0xFFFFF;
  caps->MaxStreams = 1;
  caps->MaxStreamStride = 256;
  caps->VertexShaderVersion = f.vertex_shader_version;
  caps->MaxVertexShaderConst = 96;
  caps->PixelShaderVersion = f.pixel_shader_version;
  caps->MaxPixelShaderValue = 8.0f;
}

// ---- Device ----

Device::Device(IDirect3D8* object, HWND focus_window, DWORD behavior)
    : object_(object), window_(focus_window), behavior_(behavior), link_(std::make_shared<DeviceLink>()) {
  // The device keeps its parent object alive until the last line of the destructor.
  object_->AddRef();
  link_->device = this;
  // From here on the test hooks can find the device and may call Lose on it from another thread.
  std::lock_guard<std::mutex> guard(RegistryMutex());
  Registry().insert(this);
}

Device::~Device() {
  {
    // Leaving the registry comes first. The loss hooks hold this same lock while they call into a
    // device, so the erase waits for them and later calls cannot reach a half-destroyed object.
    std::lock_guard<std::mutex> guard(RegistryMutex());
    Registry().erase(this);
  }
  // Queued draws carry pointers to the pixel stores of surfaces, so the queue is drained before
  // the references to those surfaces are dropped.
  link_->queue->Flush();
  ReleaseBindings();
  BindDepth(nullptr);
  // These tests matter when Initialize failed, because MakeBackBuffer can return before a surface
  // exists. The auto depth surface carries two references while bound, one dropped by BindDepth
  // above and one here.
  if (auto_depth_) auto_depth_->Release();
  if (render_target_) render_target_->Release();
  if (back_buffer_) back_buffer_->Release();
  {
    // The link is shared with the resources created through this device. Clearing the pointer
    // under the link's mutex lets a resource that outlives the device see that it is gone.
    std::lock_guard<std::mutex> guard(link_->mutex);
    link_->device = nullptr;
  }
  object_->Release();
}

// MakeBackBuffer has to come first, because SetDefaultStates reads the resolved parameters and
// sizes the viewport from the back buffer.
HRESULT Device::Initialize(D3DPRESENT_PARAMETERS* params) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (!MakeBackBuffer(params)) return D3DERR_INVALIDCALL;
  SetDefaultStates();
  return D3D_OK;
}

// Resolves the caller's parameters, checks them, builds the new surfaces and swaps them in last. A
// failure returns before the swap, so the previous back buffer, target and depth surface stay in
// place. Success stores the resolved parameters and also writes them back to the caller.
bool Device::MakeBackBuffer(D3DPRESENT_PARAMETERS* params) {
  if (params == nullptr) return false;
  D3DPRESENT_PARAMETERS p = *params;
  if (p.hDeviceWindow != nullptr) window_ = p.hDeviceWindow;
  // A zero dimension is filled from the window's client area, or from the configured default if
  // that cannot be read or is empty. Each dimension is handled separately, so a request for 640 by
  // 0 keeps its 640.
  if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
    int w = 0, h = 0;
    if (!WindowClientSize(window_, &w, &h) || w <= 0 || h <= 0) {
      w = static_cast<int>(D3D8Config().default_client_width);
      h = static_cast<int>(D3D8Config().default_client_height);
    }
    if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<UINT>(w);
    if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<UINT>(h);
  }
  // The display's own format stands in for an unknown one, and the result must still pass the
  // format check that follows.
  if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = AdapterDisplayMode().Format;
  if (!Contains(D3D8Config().render_target_formats, p.BackBufferFormat)) return false;
  if (p.BackBufferWidth > 16384 || p.BackBufferHeight > 16384) return false;
  if (p.EnableAutoDepthStencil && !Contains(D3D8Config().depth_formats, p.AutoDepthStencilFormat)) return false;
  auto* surface = new Surface(link_, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, nullptr);
  if (!surface->Allocate(p.BackBufferFormat, static_cast<int>(p.BackBufferWidth), static_cast<int>(p.BackBufferHeight))) {
    surface->Release();
    return false;
  }
  Surface* depth = nullptr;
  if (p.EnableAutoDepthStencil) {
    // The depth surface gets the back buffer's size, which satisfies the rule that depth covers
    // the whole target.
    depth = new Surface(link_, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, nullptr);
    if (!depth->Allocate(p.AutoDepthStencilFormat, static_cast<int>(p.BackBufferWidth),
                         static_cast<int>(p.BackBufferHeight))) {
      depth->Release();
      surface->Release();
      return false;
    }
  }
  if (render_target_) render_target_->Release();
  if (back_buffer_) back_buffer_->Release();
  // The reference from creation goes to back_buffer_, and render_target_ takes one of its own, so
  // SetRenderTarget can later release the target without destroying the back buffer.
  back_buffer_ = surface;
  render_target_ = surface;
  render_target_->AddRef();
  // The new surface is bound before the old auto depth surface is released, so depth_stencil_ does
  // not keep pointing at the old one while it goes away. Here depth may be null, which leaves the
  // target without depth.
  BindDepth(depth);
  if (auto_depth_) auto_depth_->Release();
  auto_depth_ = depth;
  params_ = p;
  *params = p;
  return true;
}

// Drops the device's references to textures and the vertex stream. Pointers are cleared as they
// are released, so a second call does nothing, as happens in Reset, where SetDefaultStates calls
// this again.
void Device::ReleaseBindings() {
  for (Texture*& t : textures_) {
    if (t) t->Release();
    t = nullptr;
  }
  if (stream_) stream_->Release();
  stream_ = nullptr;
  stream_stride_ = 0;
}

// The new reference is taken before the old one is dropped. Rebinding the current surface, as
// Reset does with auto_depth_, would otherwise risk destroying it between the two steps.
void Device::BindDepth(Surface* depth) {
  if (depth) depth->AddRef();
  if (depth_stencil_) depth_stencil_->Release();
  depth_stencil_ = depth;
}

// Puts bindings, states, constants, matrices, material, scene flag and viewport back to their
// starting values. Created shaders stay in their maps and keep their handles; just the current
// selections are cleared.
void Device::SetDefaultStates() {
  ReleaseBindings();
  std::fill(std::begin(render_states_), std::end(render_states_), 0u);
  // Depth testing starts enabled only if the device was given an automatic depth surface, so
  // params_ must already hold the new parameters.
  render_states_[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  render_states_[D3DRS_FILLMODE] = D3DFILL_SOLID;
  render_states_[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  render_states_[D3DRS_ZWRITEENABLE] = TRUE;
  render_states_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  render_states_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  render_states_[D3DRS_CULLMODE] = D3DCULL_CCW;
  render_states_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  render_states_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  render_states_[D3DRS_DITHERENABLE] = FALSE;
  render_states_[D3DRS_FOGSTART] = FloatBits(0.0f);
  render_states_[D3DRS_FOGEND] = FloatBits(1.0f);
  render_states_[D3DRS_LIGHTING] = TRUE;
  render_states_[D3DRS_SOFTWAREVERTEXPROCESSING] = (behavior_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
  for (int s = 0; s < kMaxStages; ++s) {
    DWORD* st = stage_states_[s];
    std::fill(st, st + D3DTSS_MAX, 0u);
    // Only stage 0 starts active. It multiplies texture and current colour and takes alpha from
    // the texture, while the later stages are disabled.
    st[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    st[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // By default a stage's coordinate index is its own number, so stage 1 refers to set 1.
    st[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(s);
    st[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    st[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    st[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    st[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    st[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
  }
  // Zero means that no vertex format or shader is chosen, and Draw fails until SetVertexShader is
  // called. For pixel shaders, zero selects the texture stage states instead.
  vertex_shader_ = 0;
  pixel_shader_ = 0;
  std::memset(vs_constants_, 0, sizeof(vs_constants_));
  std::memset(ps_constants_, 0, sizeof(ps_constants_));
  world_ = view_ = projection_ = Identity();
  material_ = D3DMATERIAL8{};
  in_scene_ = false;
  viewport_ = D3DVIEWPORT8{0, 0, static_cast<DWORD>(back_buffer_->store().width),
                           static_cast<DWORD>(back_buffer_->store().height), 0.0f, 1.0f};
}

// Starts a loss that lasts for a number of TestCooperativeLevel calls. With 2, two calls answer
// DEVICELOST and the third answers DEVICENOTRESET. Any negative value is stored as -1, which has
// no countdown and lasts until EndLoss or the return of a minimised window.
void Device::Lose(int queries) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  loss_ = Loss::kLost;
  lost_queries_ = queries < 0 ? -1 : queries;
}

// Ending a loss does not restore the device. It moves to the state where Reset is accepted, and a
// successful Reset is what clears it.
void Device::EndLoss() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (loss_ == Loss::kLost) loss_ = Loss::kNotReset;
}

// Example: a counter of 5 on a device with an automatic depth surface means that 3 default-pool
// resources belong to the caller.
int Device::DefaultPoolAlive() const {
  // The device's own back buffer and depth surface are not the caller's.
  return link_->default_pool_alive.load() - 1 - (auto_depth_ ? 1 : 0);
}

// Polled by the calls that care about loss, with mutex_ held. It starts a loss of unlimited length
// while the window is minimised and also pushes a device waiting for Reset back to lost. On the
// window's return, minimized_loss_ marks that this function must end the loss; a loss begun by
// Lose without minimising is left alone.
void Device::FollowWindowState() {
  // A minimised window loses the device; it can be reset once the window is back.
  if (WindowMinimized(window_)) {
    if (loss_ != Loss::kLost) {
      loss_ = Loss::kLost;
      lost_queries_ = -1;
    }
    minimized_loss_ = true;
  } else if (minimized_loss_) {
    minimized_loss_ = false;
    if (loss_ == Loss::kLost) loss_ = Loss::kNotReset;
  }
}

HRESULT Device::TestCooperativeLevel() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  FollowWindowState();
  switch (loss_) {
    case Loss::kNone:
      return D3D_OK;
    case Loss::kLost:
      // Zero is tested before the decrement, so the call that finds the count used up is the one
      // that changes state. A count of -1 passes both tests and keeps the device lost.
      if (lost_queries_ == 0) {
        loss_ = Loss::kNotReset;
        return D3DERR_DEVICENOTRESET;
      }
      if (lost_queries_ > 0) --lost_queries_;
      return D3DERR_DEVICELOST;
    case Loss::kNotReset:
      return D3DERR_DEVICENOTRESET;
  }
  return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D8** object) {
  if (object == nullptr) return D3DERR_INVALIDCALL;
  // The caller receives its own reference and has to release it.
  object_->AddRef();
  *object = object_;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps) {
  if (caps == nullptr) return D3DERR_INVALIDCALL;
  FillCaps(caps);
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (mode == nullptr) return D3DERR_INVALIDCALL;
  *mode = AdapterDisplayMode();
  return D3D_OK;
}

// Accepted from the normal state as well as from the not-reset state, but refused while the device
// is still lost. A failure after the bindings are dropped leaves loss_ as it was, so the caller
// can try again, though its textures, stream and render target are already unbound.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (params == nullptr) return D3DERR_INVALIDCALL;
  FollowWindowState();
  if (loss_ == Loss::kLost) return D3DERR_DEVICELOST;
  // Bindings go first: they are the device's references, not the caller's.
  ReleaseBindings();
  // The caller's render target is replaced by the back buffer, so the device no longer keeps that
  // texture surface alive.
  if (render_target_ != back_buffer_) {
    render_target_->Release();
    render_target_ = back_buffer_;
    render_target_->AddRef();
  }
  BindDepth(auto_depth_);
  // Counted after the device has let go of its bindings and before new surfaces are made, so the
  // figure covers what the caller still holds. It is recorded even if the steps below fail.
  default_alive_at_reset_ = DefaultPoolAlive();
  if (ShouldFailD3D8Call("Reset")) return D3DERR_INVALIDCALL;
  if (!MakeBackBuffer(params)) return D3DERR_INVALIDCALL;
  // The order matters: the default viewport comes from the back buffer just built, and the loss is
  // cleared once the state is complete.
  SetDefaultStates();
  loss_ = Loss::kNone;
  return D3D_OK;
}

// Shows the back buffer, or the part inside the source rectangle, and keeps a copy as the last
// presented frame. The destination rectangle is unnamed and unused, so a partial present lands at
// its source position.
HRESULT Device::Present(const RECT* source, const RECT*, HWND override_window, const void*) {
  int width, height;
  PresentedFrame frame;
  bool shown;
  {
    // The lock covers the reading of the back buffer and ends before the window is updated and
    // before the pacing sleep, so other threads can use the device during the wait.
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    FollowWindowState();
    if (loss_ != Loss::kNone) return D3DERR_DEVICELOST;
    const PixelStore& bb = back_buffer_->store();
    width = bb.width;
    height = bb.height;
    RECT r{0, 0, width, height};
    if (source) {
      // The source rectangle is cut to the back buffer. In a 640 by 480 buffer, (-10, 0, 700, 100)
      // becomes (0, 0, 640, 100), which counts as a partial present.
      r.left = std::max<LONG>(0, source->left);
      r.top = std::max<LONG>(0, source->top);
      r.right = std::min<LONG>(width, source->right);
      r.bottom = std::min<LONG>(height, source->bottom);
    }
    frame.window = override_window ? override_window : window_;
    // The window keeps its image: a rectangle present changes only that rectangle.
    bool whole = r.left == 0 && r.top == 0 && r.right == width && r.bottom == height;
    // The last argument is true for a partial present, which needs the earlier pixels around the
    // changed rectangle.
    frame.pixels = TakeFrameBuffer(width, height, !whole);
    std::uint32_t* kept = frame.pixels.data();
    RasterQueue& queue = *link_->queue;
    if (whole) {
      // The picture is written to the kept frame and the window's image in one pass.
      shown = FillWindowImage(frame.window, width, height,
                              [&](std::uint32_t* image) { queue.Present(&bb, r, kept, image); });
      // Without a window image to fill, the frame still has to be rendered into the kept copy,
      // because it is stored below either way.
      if (!shown) queue.Present(&bb, r, kept, nullptr);
    } else {
      // The rectangle is merged into the kept frame first, and then the complete frame goes to the
      // window image, which therefore needs no old content of its own.
      queue.Present(&bb, r, kept, nullptr);
      shown = FillWindowImage(frame.window, width, height, [&](std::uint32_t* image) {
        std::memcpy(image, kept, frame.pixels.size() * sizeof(std::uint32_t));
      });
    }
    frame.width = width;
    frame.height = height;
    frame.rect = r;
    frame.time = timeGetTime();
    frame.swap_effect = params_.SwapEffect;
  }
  // The next tick of a 60 Hz display clock derived from the millisecond clock, counted from
  // the start of the present: a fixed program clock steps one frame period inside the present
  // itself, which then already reaches the tick (a wait would wait for a clock that only this
  // thread moves).
  const DWORD started = timeGetTime();
  // This must come before the next line, which moves the frame away.
  if (shown) ShowWindowImage(frame.window);
  StorePresentedFrame(std::move(frame));
  if (params_.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC && D3D8Config().vsync_pacing) {
    // With started = 100, the tick is 100 * 60 / 1000 + 1 = 7, and tick 7 is due at (7000 + 59) /
    // 60 = 117 ms, rounded up from 116.67. The product is 64-bit because a 32-bit one would
    // overflow after about 20 hours of clock time.
    std::uint64_t tick = (static_cast<std::uint64_t>(started) * 60) / 1000 + 1;
    DWORD due = static_cast<DWORD>((tick * 1000 + 59) / 60);
    DWORD now = timeGetTime();
    // The comparison also protects the unsigned subtraction: a due time already passed would
    // otherwise turn into a huge sleep.
    if (due > now) Sleep(due - now);
  }
  return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // There is a single back buffer, so index 0 is the one valid index. The output is already null
  // when another index fails.
  if (index != 0) return D3DERR_INVALIDCALL;
  back_buffer_->AddRef();
  *surface = back_buffer_;
  return D3D_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** texture) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  const D3D8Figures& f = D3D8Config();
  // The test hook is asked before the size, pool and format checks, so an injected failure reports
  // out of video memory even when those arguments are invalid.
  if (ShouldFailD3D8Call("CreateTexture", pool)) return D3DERR_OUTOFVIDEOMEMORY;
  if (width < 1 || height < 1 || width > f.max_texture_width || height > f.max_texture_height) {
    return D3DERR_INVALIDCALL;
  }
  // Levels may be 0 or 1, as one level is stored. The pool comparison lets default, managed and
  // system memory through and refuses scratch.
  if (levels > 1 || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  bool render_target = (usage & D3DUSAGE_RENDERTARGET) != 0;
  // Render-target textures must be in the default pool and use a format from both lists, since the
  // texture format check below applies to them too.
  if (render_target && (pool != D3DPOOL_DEFAULT || !Contains(f.render_target_formats, format))) {
    return D3DERR_INVALIDCALL;
  }
  if (!Contains(f.texture_formats, format) || (usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  // Just the two usage bits the device supports are kept; other bits from the caller are dropped
  // without an error.
  auto* t = new Texture(link_, pool, usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC));
  if (!t->Allocate(format, static_cast<int>(width), static_cast<int>(height))) {
    t->Release();
    return D3DERR_INVALIDCALL;
  }
  *texture = t;
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** buffer) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (ShouldFailD3D8Call("CreateVertexBuffer", pool)) return D3DERR_OUTOFVIDEOMEMORY;
  // The length must lie between 1 byte and 64 MiB, and the pool limit is the same as for textures.
  if (length == 0 || length > (64u << 20) || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  *buffer = new VertexBuffer(link_, length, usage, fvf, pool);
  return D3D_OK;
}

HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (ShouldFailD3D8Call("CreateImageSurface", format)) return D3DERR_OUTOFVIDEOMEMORY;
  if (width < 1 || height < 1 || width > 16384 || height > 16384) return D3DERR_INVALIDCALL;
  if (!Contains(D3D8Config().texture_formats, format)) return D3DERR_INVALIDCALL;
  // Image surfaces live in system memory and carry no usage bits. Their size limit is a fixed
  // 16384 per side, separate from the configured texture limits.
  auto* s = new Surface(link_, D3DPOOL_SYSTEMMEM, 0, nullptr);
  if (!s->Allocate(format, static_cast<int>(width), static_cast<int>(height))) {
    s->Release();
    return D3DERR_INVALIDCALL;
  }
  *surface = s;
  return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                          IDirect3DSurface8** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (ShouldFailD3D8Call("CreateDepthStencilSurface", format)) return D3DERR_OUTOFVIDEOMEMORY;
  // The size, multisample and format checks come before allocation, and a failed Allocate releases
  // the new surface, so the caller gets either a complete surface or null.
  if (width < 1 || height < 1 || width > 16384 || height > 16384 || multisample != D3DMULTISAMPLE_NONE) {
    return D3DERR_INVALIDCALL;
  }
  if (!Contains(D3D8Config().depth_formats, format)) return D3DERR_INVALIDCALL;
  auto* s = new Surface(link_, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, nullptr);
  if (!s->Allocate(format, static_cast<int>(width), static_cast<int>(height))) {
    s->Release();
    return D3DERR_INVALIDCALL;
  }
  *surface = s;
  return D3D_OK;
}

// Copies rectangles between two different surfaces of equal format, without scaling or conversion.
// Null source_rects means the whole source and ignores count; null dest_points puts each rectangle
// at its source position.
HRESULT Device::CopyRects(IDirect3DSurface8* source, const RECT* source_rects, UINT count,
                          IDirect3DSurface8* destination, const POINT* dest_points) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  Surface* src = AsSurface(source);
  Surface* dst = AsSurface(destination);
  if (src == nullptr || dst == nullptr || src == dst) return D3DERR_INVALIDCALL;
  if (ShouldFailD3D8Call("CopyRects")) return D3DERR_INVALIDCALL;
  PixelStore& s = src->store();
  PixelStore& d = dst->store();
  if (s.format != d.format) return D3DERR_INVALIDCALL;
  // The copy touches pixel memory directly, outside the raster queue, so drawing still pending on
  // either surface has to be finished first. Otherwise the copy could read old pixels or be drawn
  // over by earlier work.
  src->FinishDrawing();
  dst->FinishDrawing();
  RECT whole{0, 0, s.width, s.height};
  UINT n = source_rects ? count : 1;
  // Check every rectangle before copying any, so a bad call changes nothing.
  for (UINT i = 0; i < n; ++i) {
    const RECT& r = source_rects ? source_rects[i] : whole;
    POINT p = dest_points ? dest_points[i] : POINT{r.left, r.top};
    if (r.left < 0 || r.top < 0 || r.right > s.width || r.bottom > s.height || r.left >= r.right ||
        r.top >= r.bottom) {
      return D3DERR_INVALIDCALL;
    }
    // The destination extent follows from the source size: a rectangle (10, 20, 30, 40) placed at
    // (5, 5) covers (5, 5) to (25, 25), and all of it must lie inside the destination.
    if (p.x < 0 || p.y < 0 || p.x + (r.right - r.left) > d.width || p.y + (r.bottom - r.top) > d.height) {
      return D3DERR_INVALIDCALL;
    }
  }
  // With several rectangles no single area describes what will be overwritten, so this step is
  // limited to one.
  if (n == 1) {
    // A new destination is cleared only around what the copy covers.
    const RECT& r = source_rects ? source_rects[0] : whole;
    POINT p = dest_points ? dest_points[0] : POINT{r.left, r.top};
    d.PrepareOverwrite(RECT{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)});
  }
  for (UINT i = 0; i < n; ++i) {
    const RECT& r = source_rects ? source_rects[i] : whole;
    POINT p = dest_points ? dest_points[i] : POINT{r.left, r.top};
    std::size_t bytes = static_cast<std::size_t>(r.right - r.left) * s.bytes_per_texel;
    for (LONG y = r.top; y < r.bottom; ++y) {
      // Rows are copied one at a time, because the two surfaces may have different widths.
      // Subtracting r.top turns the source row into an offset from the destination point.
      std::memmove(d.Row(p.y + (y - r.top)) + p.x * d.bytes_per_texel, s.Row(y) + r.left * s.bytes_per_texel, bytes);
    }
  }
  return D3D_OK;
}

// Validates the target and depth surface completely before changing anything, so a rejected call
// leaves the old pair bound. A null target is an error, not a request to keep the current one.
HRESULT Device::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  Surface* s = AsSurface(target);
  if (s == nullptr) return D3DERR_INVALIDCALL;
  // Accepted targets are the device's own back buffer and surfaces that belong to a render-target
  // texture.
  if (s != back_buffer_ && !(s->container() && s->IsRenderTarget())) return D3DERR_INVALIDCALL;
  // A depth surface must cover the whole target; none leaves the target without depth.
  Surface* d = nullptr;
  if (depth != nullptr) {
    d = AsSurface(depth);
    if (d == nullptr || (d->usage() & D3DUSAGE_DEPTHSTENCIL) == 0) return D3DERR_INVALIDCALL;
    if (d->store().width < s->store().width || d->store().height < s->store().height) return D3DERR_INVALIDCALL;
  }
  if (ShouldFailD3D8Call("SetRenderTarget")) return D3DERR_INVALIDCALL;
  // Taking the new reference first keeps the surface alive when the caller sets the target that is
  // already bound.
  s->AddRef();
  render_target_->Release();
  render_target_ = s;
  BindDepth(d);
  // Changing the target resets the viewport to its full size, so a caller that wants a smaller
  // viewport must set it again afterwards.
  viewport_ = D3DVIEWPORT8{0, 0, static_cast<DWORD>(s->store().width), static_cast<DWORD>(s->store().height),
                           0.0f, 1.0f};
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** target) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (target == nullptr) return D3DERR_INVALIDCALL;
  // As with the other getters that return objects, the caller owns the added reference.
  render_target_->AddRef();
  *target = render_target_;
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** depth) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (depth == nullptr) return D3DERR_INVALIDCALL;
  *depth = depth_stencil_;
  // Having no depth surface is reported as NOTFOUND, with the output already set to null.
  if (depth_stencil_ == nullptr) return D3DERR_NOTFOUND;
  depth_stencil_->AddRef();
  return D3D_OK;
}

HRESULT Device::BeginScene() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  // The window state is checked here as well, so a window minimised since the last call stops a
  // new scene from starting.
  FollowWindowState();
  if (loss_ != Loss::kNone) return D3DERR_DEVICELOST;
  // Scenes do not nest. SetDefaultStates clears the flag, so a scene left open across a Reset does
  // not block the next one.
  if (in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (!in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = false;
  return D3D_OK;
}

// Intersects the viewport with the render target. On a 640-wide target, X = 600 with Width = 100
// gives left 600 and right 640, and a viewport entirely outside gives an empty rectangle.
// SetViewport stores values unchecked, so this is where they become usable pixel bounds.
RECT Device::ViewportClip() const {
  const PixelStore& t = render_target_->store();
  RECT r;
  r.left = static_cast<LONG>(std::min<DWORD>(viewport_.X, static_cast<DWORD>(t.width)));
  r.top = static_cast<LONG>(std::min<DWORD>(viewport_.Y, static_cast<DWORD>(t.height)));
  // The sum is taken in 64 bits, since X = 10 with Width = 0xFFFFFFFF would wrap to 9 in 32 bits.
  r.right = static_cast<LONG>(std::min<std::uint64_t>(static_cast<std::uint64_t>(viewport_.X) + viewport_.Width,
                                                      static_cast<std::uint64_t>(t.width)));
  r.bottom = static_cast<LONG>(std::min<std::uint64_t>(static_cast<std::uint64_t>(viewport_.Y) + viewport_.Height,
                                                       static_cast<std::uint64_t>(t.height)));
  return r;
}

namespace {

// Writes the depth (0..1) and stencil fields of every texel of the rectangle.
void FillDepth(PixelStore* store, const RECT& rect, DWORD flags, float z, DWORD stencil) {
  // Depth occupies the high bits of a texel and stencil the bits below. With 24 depth bits in 4
  // bytes, stencil_bits is 8, depth_max is 0xFFFFFF and stencil_mask is 0xFF. A z of 0.5 rounds to
  // 0x800000 and is stored shifted as 0x80000000.
  const int bits = DepthFormatDepthBits(store->format);
  const int stencil_bits = store->bytes_per_texel * 8 - bits;
  const std::uint32_t depth_max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  const auto depth = static_cast<std::uint32_t>(std::lround(std::clamp(static_cast<double>(z), 0.0, 1.0) * depth_max));
  const std::uint32_t stencil_mask = stencil_bits > 0 ? (1u << stencil_bits) - 1 : 0;
  for (LONG y = rect.top; y < rect.bottom; ++y) {
    std::uint8_t* row = store->Row(y);
    for (LONG x = rect.left; x < rect.right; ++x) {
      std::uint8_t* p = row + x * store->bytes_per_texel;
      // The variable starts at zero because a 2-byte format fills only part of it. Reading the old
      // texel lets a clear of depth alone keep the stencil bits, and the reverse.
      std::uint32_t v = 0;
      std::memcpy(&v, p, store->bytes_per_texel);
      // A 32-bit depth value needs no shift, as there are no stencil bits below it.
      if (flags & D3DCLEAR_ZBUFFER) v = (v & stencil_mask) | (bits >= 32 ? depth : depth << stencil_bits);
      if (flags & D3DCLEAR_STENCIL) v = (v & ~stencil_mask) | (stencil & stencil_mask);
      std::memcpy(p, &v, store->bytes_per_texel);
    }
  }
}

}  // namespace

// Clears stay within the viewport, with or without a rectangle list. Colour goes through the
// raster queue and so keeps its order among draws, while depth and stencil are written at once.
HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  const DWORD depth_flags = flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
  // Checked before any filling, so a combined colour and depth clear without a depth surface fails
  // without touching the colour target.
  if (depth_flags != 0 && depth_stencil_ == nullptr) return D3DERR_INVALIDCALL;
  RECT vp = ViewportClip();
  std::vector<RECT> parts;
  if (rects == nullptr || count == 0) {
    parts.push_back(vp);
  } else {
    for (DWORD i = 0; i < count; ++i) {
      parts.push_back(RECT{std::max<LONG>(vp.left, rects[i].x1), std::max<LONG>(vp.top, rects[i].y1),
                           std::min<LONG>(vp.right, rects[i].x2), std::min<LONG>(vp.bottom, rects[i].y2)});
    }
  }
  for (const RECT& r : parts) {
    if (flags & D3DCLEAR_TARGET) link_->queue->FillRect(&render_target_->store(), r, color);
    // A rectangle that misses the viewport comes out of the intersection with left at or beyond
    // right, and is skipped here. The rest fits the depth surface, because the viewport is cut to
    // the target and SetRenderTarget demands depth at least that large.
    if (depth_flags != 0 && r.left < r.right && r.top < r.bottom) {
      FillDepth(&depth_stencil_->store(), r, depth_flags, z, stencil);
    }
  }
  return D3D_OK;
}

// The matrices are stored separately and combined at draw time, so the order in which they are set
// does not matter. Other transform states are refused.
HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (matrix == nullptr) return D3DERR_INVALIDCALL;
  switch (state) {
    case D3DTS_VIEW: view_ = *matrix; break;
    case D3DTS_PROJECTION: projection_ = *matrix; break;
    case D3DTS_WORLD: world_ = *matrix; break;
    default: return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (matrix == nullptr) return D3DERR_INVALIDCALL;
  switch (state) {
    case D3DTS_VIEW: *matrix = view_; break;
    case D3DTS_PROJECTION: *matrix = projection_; break;
    case D3DTS_WORLD: *matrix = world_; break;
    default: return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* viewport) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  // Stored as given, even when larger than the target. ToScreen needs the full size to map
  // coordinates, and ViewportClip does the cutting.
  viewport_ = *viewport;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* viewport) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  *viewport = viewport_;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* material) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (material == nullptr) return D3DERR_INVALIDCALL;
  material_ = *material;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* material) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (material == nullptr) return D3DERR_INVALIDCALL;
  *material = material_;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  // The upper bound protects the array index. The software vertex processing state is fixed by the
  // creation flags and can be read but not set.
  if (state >= D3DRS_MAX || state == D3DRS_SOFTWAREVERTEXPROCESSING) return D3DERR_INVALIDCALL;
  render_states_[state] = value;
  return D3D_OK;
}

// A state the caller has not set returns its value from SetDefaultStates, which is zero for those
// not listed there.
HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (state >= D3DRS_MAX || value == nullptr) return D3DERR_INVALIDCALL;
  *value = render_states_[state];
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (stage >= kMaxStages || texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = textures_[stage];
  // An empty stage succeeds and returns null; a bound texture is returned with a reference for the
  // caller.
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

// A null texture clears the stage. The new reference is taken before the old one is released, so
// setting the same texture again cannot destroy it.
HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (stage >= kMaxStages) return D3DERR_INVALIDCALL;
  Texture* t = nullptr;
  if (texture != nullptr) {
    t = AsTexture(texture);
    // System-memory textures are copy sources only.
    if (t == nullptr || t->pool() == D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    t->AddRef();
  }
  if (textures_[stage]) textures_[stage]->Release();
  textures_[stage] = t;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (stage >= kMaxStages || type >= D3DTSS_MAX || value == nullptr) return D3DERR_INVALIDCALL;
  *value = stage_states_[stage][type];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  // Both indexes are checked because they address a two-dimensional array. The value itself is
  // stored without a check.
  if (stage >= kMaxStages || type >= D3DTSS_MAX) return D3DERR_INVALIDCALL;
  stage_states_[stage][type] = value;
  return D3D_OK;
}

// Divides by w and maps to viewport pixels, with y flipped because clip space points up and the
// screen down. In a 640 by 480 viewport at the origin with depth range 0 to 1, clip (1, 1, 1, 2)
// becomes x = 480, y = 120, z = 0.5 and rhw = 0.5.
void Device::ToScreen(const float clip[4], RasterVertex* v) const {
  float w = clip[3];
  if (w == 0) {
    v->rhw = 0;  // dropped by the rasterizer
    return;
  }
  float inv = 1.0f / w;
  v->x = static_cast<float>(viewport_.X) + (clip[0] * inv + 1.0f) * static_cast<float>(viewport_.Width) * 0.5f;
  v->y = static_cast<float>(viewport_.Y) + (1.0f - clip[1] * inv) * static_cast<float>(viewport_.Height) * 0.5f;
  v->z = viewport_.MinZ + clip[2] * inv * (viewport_.MaxZ - viewport_.MinZ);
  v->rhw = inv;
}

// Converts raw vertex bytes into screen-space vertices and reports how many texture coordinate
// sets they carry. The low bit of vertex_shader_ picks the path: odd values are shader handles,
// even ones are FVF codes. Draw has already checked that count * stride bytes exist, so here the
// stride must only be large enough for one vertex.
bool Device::FetchVertices(const std::uint8_t* data, UINT stride, UINT count, std::vector<RasterVertex>* out,
                           int* coord_sets) {
  out->assign(count, RasterVertex{});
  if (vertex_shader_ & 1) {
    auto it = vertex_shaders_.find(vertex_shader_);
    if (it == vertex_shaders_.end()) return false;
    const VertexShader& vs = it->second;
    // Finds the furthest byte an input reads. The float types are numbered from 0 and hold one
    // float more than their number, so FLOAT3 takes 12 bytes; with a D3DCOLOR at offset 12, needed
    // becomes 16.
    UINT needed = 0;
    for (int r = 0; r < 16; ++r) {
      if (vs.input_type[r] < 0) continue;
      UINT size = vs.input_type[r] == D3DVSDT_D3DCOLOR ? 4 : 4 * (static_cast<UINT>(vs.input_type[r]) + 1);
      needed = std::max(needed, static_cast<UINT>(vs.input_offset[r]) + size);
    }
    if (stride < needed) return false;
    int sets = 0;
    for (UINT i = 0; i < count; ++i) {
      const std::uint8_t* p = data + static_cast<std::size_t>(i) * stride;
      float in[16][4] = {};
      for (int r = 0; r < 16; ++r) {
        int type = vs.input_type[r];
        if (type < 0) continue;
        // Components missing from the data read as 0, 0, 0, 1, so a FLOAT3 position reaches the
        // shader with w = 1.
        in[r][3] = 1.0f;
        const std::uint8_t* q = p + vs.input_offset[r];
        if (type == D3DVSDT_D3DCOLOR) {
          DWORD c;
          std::memcpy(&c, q, 4);
          float f[4];
          ColorToFloats(c, f);
          // Shaders see colours from 0 to 1; their output is scaled back to 0 to 255 below.
          for (int k = 0; k < 4; ++k) in[r][k] = f[k] / 255.0f;
          continue;
        }
        for (int k = 0; k <= type; ++k) in[r][k] = ReadFloat(q + 4 * k);
      }
      VertexShaderOutput o;
      RunVertexShader(vs.program, in, vs_constants_, &o);
      RasterVertex& v = (*out)[i];
      ToScreen(o.position, &v);
      for (int k = 0; k < 4; ++k) v.color[k] = std::clamp(o.diffuse[k], 0.0f, 1.0f) * 255.0f;
      for (int s = 0; s < kMaxStages; ++s) {
        v.tex[s][0] = o.texcoord[s][0];
        v.tex[s][1] = o.texcoord[s][1];
        // The count is the highest written set plus one, taken over the vertices. A shader that
        // writes only set 1 gives 2, so that set 1 is included.
        if (o.texcoord_written & (1 << s)) sets = std::max(sets, s + 1);
      }
    }
    *coord_sets = sets;
    return true;
  }
  DWORD fvf = vertex_shader_;
  UINT size = FvfSize(fvf);
  if (size == 0 || stride < size) return false;
  // Sets beyond kMaxStages still count towards the vertex size but are not read.
  int sets = std::min(FvfTexCount(fvf), kMaxStages);
  bool transformed = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  D3DMATRIX wvp = Multiply(Multiply(world_, view_), projection_);
  for (UINT i = 0; i < count; ++i) {
    const std::uint8_t* p = data + static_cast<std::size_t>(i) * stride;
    RasterVertex& v = (*out)[i];
    // Pre-transformed vertices already hold screen coordinates and 1/w, so neither the matrices
    // nor the viewport mapping applies to them.
    if (transformed) {
      v.x = ReadFloat(p);
      v.y = ReadFloat(p + 4);
      v.z = ReadFloat(p + 8);
      v.rhw = ReadFloat(p + 12);
      p += 16;
    } else {
      float pos[3] = {ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8)};
      float clip[4];
      // The position is a row vector with an implied w of 1, which is why the last matrix row is
      // added without a factor.
      for (int c = 0; c < 4; ++c) clip[c] = pos[0] * wvp.m[0][c] + pos[1] * wvp.m[1][c] + pos[2] * wvp.m[2][c] + wvp.m[3][c];
      ToScreen(clip, &v);
      p += 12;
    }
    if (fvf & D3DFVF_DIFFUSE) {
      DWORD c;
      std::memcpy(&c, p, 4);
      ColorToFloats(c, v.color);
      p += 4;
    }
    // Specular colour is stepped over, not used, so that the texture coordinates are read from the
    // right offset.
    if (fvf & D3DFVF_SPECULAR) p += 4;
    for (int s = 0; s < sets; ++s) {
      v.tex[s][0] = ReadFloat(p);
      v.tex[s][1] = ReadFloat(p + 4);
      p += 8;
    }
  }
  *coord_sets = sets;
  return true;
}

// Shared end of both draw calls, which hold mutex_. It checks the data, converts the vertices,
// gathers the current state into a RasterState and queues the triangles.
HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT primitive_count, const std::uint8_t* data, std::size_t size,
                     UINT stride) {
  UINT count = VertexCount(type, primitive_count);
  if (count == 0 || stride == 0 || data == nullptr) return D3DERR_INVALIDCALL;
  // The product is formed in 64 bits so that a large count and stride cannot wrap to a small
  // number and pass the size test.
  if (static_cast<std::uint64_t>(count) * stride > size) return D3DERR_INVALIDCALL;
  if (vertex_shader_ == 0) return D3DERR_INVALIDCALL;
  std::vector<RasterVertex> vertices;
  int coord_sets = 0;
  if (!FetchVertices(data, stride, count, &vertices, &coord_sets)) return D3DERR_INVALIDCALL;
  RasterState st;
  st.target = &render_target_->store();
  // Vertices may lie outside the viewport, so this rectangle is what limits the pixels drawn.
  st.clip = ViewportClip();
  st.blend = render_states_[D3DRS_ALPHABLENDENABLE] != 0;
  st.src_blend = render_states_[D3DRS_SRCBLEND];
  st.dst_blend = render_states_[D3DRS_DESTBLEND];
  st.cull = render_states_[D3DRS_CULLMODE];
  st.coord_sets = coord_sets;
  for (int s = 0; s < kMaxStages; ++s) {
    StageState& stage = st.stages[s];
    const DWORD* ss = stage_states_[s];
    Texture* t = textures_[s];
    // A render target being drawn into is not read at the same time.
    stage.texture = t && t->level() != render_target_ ? &t->level()->store() : nullptr;
    stage.color_op = ss[D3DTSS_COLOROP];
    stage.color_arg1 = ss[D3DTSS_COLORARG1];
    stage.color_arg2 = ss[D3DTSS_COLORARG2];
    stage.alpha_op = ss[D3DTSS_ALPHAOP];
    stage.alpha_arg1 = ss[D3DTSS_ALPHAARG1];
    stage.alpha_arg2 = ss[D3DTSS_ALPHAARG2];
    stage.address_u = ss[D3DTSS_ADDRESSU];
    stage.address_v = ss[D3DTSS_ADDRESSV];
    stage.filter = ss[D3DTSS_MAGFILTER];
  }
  if (pixel_shader_ != 0) {
    auto it = pixel_shaders_.find(pixel_shader_);
    // Checked before anything is queued, so the queue does not receive a draw whose selected pixel
    // shader is gone.
    if (it == pixel_shaders_.end()) return D3DERR_INVALIDCALL;
    st.pixel_shader = &it->second;
    st.ps_constants = ps_constants_;
  }
  // The record copies all states and vertex data, so it is built only while logging is on.
  if (DrawLogOn()) LogDrawCall(type, primitive_count, data, count, stride, vertices, coord_sets);
  link_->queue->DrawTriangles(st, vertices.data(), type, primitive_count);
  return D3D_OK;
}

// Captures a draw by value: states, raw vertex bytes and converted vertices are copied, so later
// state changes do not alter the record.
void Device::LogDrawCall(D3DPRIMITIVETYPE type, UINT primitive_count, const std::uint8_t* data, UINT count,
                         UINT stride, const std::vector<RasterVertex>& vertices, int coord_sets) {
  DrawRecord r;
  r.device = this;
  r.type = type;
  r.primitive_count = primitive_count;
  r.vertex_shader = vertex_shader_;
  r.pixel_shader = pixel_shader_;
  r.coord_sets = coord_sets;
  r.render_target = render_target_;
  r.viewport = viewport_;
  r.render_states.assign(std::begin(render_states_), std::end(render_states_));
  for (int s = 0; s < kMaxStages; ++s) {
    r.stage_states.emplace_back(std::begin(stage_states_[s]), std::end(stage_states_[s]));
    r.textures[s] = textures_[s];
  }
  r.vertex_bytes.assign(data, data + static_cast<std::size_t>(count) * stride);
  r.stride = stride;
  for (const RasterVertex& v : vertices) {
    LoggedVertex out;
    out.x = v.x;
    out.y = v.y;
    out.z = v.z;
    out.rhw = v.rhw;
    DWORD c[4];
    // Colours are rounded and limited to 0 to 255 before packing, which undoes ColorToFloats: 255,
    // 64, 0, 128 becomes 0x80FF4000 again.
    for (int k = 0; k < 4; ++k) c[k] = static_cast<DWORD>(std::clamp(std::lround(v.color[k]), 0L, 255L));
    out.diffuse = (c[3] << 24) | (c[0] << 16) | (c[1] << 8) | c[2];
    std::memcpy(out.tex, v.tex, sizeof(out.tex));
    r.vertices.push_back(out);
  }
  LogDraw(std::move(r));
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (stream_ == nullptr) return D3DERR_INVALIDCALL;
  const auto& data = stream_->data();
  // Start vertex 4 with a stride of 24 skips 96 bytes. What remains after the offset is passed as
  // the size, so Draw's check applies from the starting vertex onwards.
  std::size_t offset = static_cast<std::size_t>(start_vertex) * stream_stride_;
  if (offset >= data.size()) return D3DERR_INVALIDCALL;
  return Draw(type, primitive_count, data.data() + offset, data.size() - offset, stream_stride_);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  UINT count = VertexCount(type, primitive_count);
  // The size is derived from the primitive count, as the call has no length argument, so the
  // caller must supply that many vertices. Null data, a zero stride and unsupported primitive
  // types are rejected in Draw.
  return Draw(type, primitive_count, static_cast<const std::uint8_t*>(vertices),
              static_cast<std::size_t>(count) * stride, stride);
}

// Reads the declaration into a type and offset per input register, decodes the program, checks its
// version and assigns a handle. For FLOAT3 in register 0, D3DCOLOR in 1 and FLOAT2 in 2, the
// offsets are 0, 12 and 16. The output handle stays 0 on the failures that follow.
HRESULT Device::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (handle == nullptr || declaration == nullptr || function == nullptr) return D3DERR_INVALIDCALL;
  *handle = 0;
  if (ShouldFailD3D8Call("CreateVertexShader")) return D3DERR_INVALIDCALL;
  VertexShader vs;
  // A type of -1 marks a register without vertex data, which FetchVertices skips and leaves at
  // zero.
  std::fill(std::begin(vs.input_type), std::end(vs.input_type), -1);
  std::fill(std::begin(vs.input_offset), std::end(vs.input_offset), 0);
  int offset = 0;
  bool stream = false;
  for (int i = 0;; ++i) {
    // Bounds the scan in case the declaration has no end token.
    if (i > 64) return D3DERR_INVALIDCALL;
    DWORD t = declaration[i];
    if (t == D3DVSD_END()) break;
    // The top three bits give the kind of token: 0x20000000 selects a stream and 0x40000000
    // describes an element. An element before a stream selection is refused.
    if ((t & 0xE0000000u) == 0x20000000u) {
      if ((t & 0xFFFF) != 0) return D3DERR_INVALIDCALL;  // stream 0 only
      stream = true;
      continue;
    }
    if ((t & 0xE0000000u) != 0x40000000u || !stream) return D3DERR_INVALIDCALL;
    // The register is in the low word and the data type in the four bits from 16 up, so 0x40020000
    // means register 0 as FLOAT3. Types above D3DCOLOR, the byte and short vectors, are not
    // accepted.
    DWORD reg = t & 0xFFFF, type = (t >> 16) & 0xF;
    if (reg >= 16 || type > D3DVSDT_D3DCOLOR) return D3DERR_INVALIDCALL;
    vs.input_type[reg] = static_cast<int>(type);
    vs.input_offset[reg] = offset;
    offset += type == D3DVSDT_D3DCOLOR ? 4 : 4 * (static_cast<int>(type) + 1);
  }
  if (!DecodeShader(function, false, &vs.program)) return D3DERR_INVALIDCALL;
  const D3D8Figures& f = D3D8Config();
  // The low word of a version holds major and minor: a 1.1 shader needs 0x101, so a configured
  // 0xFFFE0101 accepts it and a low word of 0x100 does not.
  if ((f.vertex_shader_version & 0xFFFF) < ((1u << 8) | static_cast<DWORD>(vs.program.minor))) {
    return D3DERR_INVALIDCALL;
  }
  // Vertex and pixel shaders draw from the same counter, so their handles do not collide. A number
  // is used up only when creation succeeds and is not reused after deletion.
  DWORD h = next_handle_;
  next_handle_ += 2;  // shader handles are odd, FVF codes even
  vertex_shaders_[h] = std::move(vs);
  *handle = h;
  return D3D_OK;
}

HRESULT Device::SetVertexShader(DWORD handle) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  // Odd handles must name an existing shader. Even values are taken as FVF codes without a check
  // here; an unsupported one makes the later draw fail.
  if ((handle & 1) && vertex_shaders_.count(handle) == 0) return D3DERR_INVALIDCALL;
  vertex_shader_ = handle;
  return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* handle) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (handle == nullptr) return D3DERR_INVALIDCALL;
  *handle = vertex_shader_;
  return D3D_OK;
}

HRESULT Device::DeleteVertexShader(DWORD handle) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (vertex_shaders_.erase(handle) == 0) return D3DERR_INVALIDCALL;
  // Deleting the selected shader leaves nothing selected, so draws fail until another shader or
  // FVF code is set.
  if (vertex_shader_ == handle) vertex_shader_ = 0;
  return D3D_OK;
}

HRESULT Device::SetVertexShaderConstant(DWORD first_register, const void* data, DWORD register_count) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  // Comparing with 96 - first_register avoids an addition that could wrap. From register 90, six
  // registers fit and seven are refused. The first test keeps the subtraction from going below
  // zero.
  if (data == nullptr || first_register >= 96 || register_count > 96 - first_register) return D3DERR_INVALIDCALL;
  // A register is four floats, hence 16 bytes.
  std::memcpy(vs_constants_[first_register], data, register_count * 16);
  return D3D_OK;
}

// A null buffer unbinds the stream and sets the stride to 0. The new buffer's reference is taken
// before the old one is dropped, so binding the same buffer again with another stride works.
HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (stream != 0) return D3DERR_INVALIDCALL;
  VertexBuffer* b = nullptr;
  if (buffer) {
    b = AsVertexBuffer(buffer);
    if (b == nullptr) return D3DERR_INVALIDCALL;
    b->AddRef();
  }
  if (stream_) stream_->Release();
  stream_ = b;
  stream_stride_ = b ? stride : 0;
  return D3D_OK;
}

HRESULT Device::CreatePixelShader(const DWORD* function, DWORD* handle) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (handle == nullptr || function == nullptr) return D3DERR_INVALIDCALL;
  *handle = 0;
  if (ShouldFailD3D8Call("CreatePixelShader")) return D3DERR_INVALIDCALL;
  ShaderProgram program;
  // The true flag asks for pixel shader decoding, where CreateVertexShader passes false.
  if (!DecodeShader(function, true, &program)) return D3DERR_INVALIDCALL;
  DWORD version = D3D8Config().pixel_shader_version & 0xFFFF;
  if (version < ((1u << 8) | static_cast<DWORD>(program.minor))) return D3DERR_INVALIDCALL;
  DWORD h = next_handle_;
  next_handle_ += 2;
  pixel_shaders_[h] = std::move(program);
  *handle = h;
  return D3D_OK;
}

HRESULT Device::SetPixelShader(DWORD handle) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  // Zero is valid here and returns drawing to the texture stage states, unlike zero for the vertex
  // shader, which stops draws.
  if (handle != 0 && pixel_shaders_.count(handle) == 0) return D3DERR_INVALIDCALL;
  pixel_shader_ = handle;
  return D3D_OK;
}

HRESULT Device::GetPixelShader(DWORD* handle) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (handle == nullptr) return D3DERR_INVALIDCALL;
  *handle = pixel_shader_;
  return D3D_OK;
}

HRESULT Device::DeletePixelShader(DWORD handle) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (pixel_shaders_.erase(handle) == 0) return D3DERR_INVALIDCALL;
  // After the selected shader is deleted, draws go on with the texture stage states.
  if (pixel_shader_ == handle) pixel_shader_ = 0;
  return D3D_OK;
}

HRESULT Device::SetPixelShaderConstant(DWORD first_register, const void* data, DWORD register_count) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  // The same wrap-proof range check as for vertex shader constants, with 8 registers.
  if (data == nullptr || first_register >= 8 || register_count > 8 - first_register) return D3DERR_INVALIDCALL;
  const auto* values = static_cast<const float*>(data);
  for (DWORD r = 0; r < register_count; ++r) {
    for (int c = 0; c < 4; ++c) {
      // ps.1.x constants hold [-1, 1].
      ps_constants_[first_register + r][c] = std::clamp(values[r * 4 + c], -1.0f, 1.0f);
    }
  }
  return D3D_OK;
}

// Reports success and frees nothing, so callers may use it as a hint.
HRESULT Device::ResourceManagerDiscardBytes(DWORD) { return D3D_OK; }

}  // namespace platform::d3d8

// ---- Test hooks reaching devices ----

namespace platform {

// A null device means every registered one. The argument is only compared with registry entries,
// so an unknown pointer matches nothing. The registry lock is held while Lose takes the device's
// mutex, so code holding a device's mutex must not ask for the registry lock, or the two could
// deadlock.
void LoseD3D8Device(IDirect3DDevice8* device, int queries) {
  std::lock_guard<std::mutex> guard(d3d8::RegistryMutex());
  for (d3d8::Device* d : d3d8::Registry()) {
    if (device == nullptr || device == d) d->Lose(queries);
  }
}

// Selects devices and takes locks in the same way as LoseD3D8Device.
void EndD3D8DeviceLoss(IDirect3DDevice8* device) {
  std::lock_guard<std::mutex> guard(d3d8::RegistryMutex());
  for (d3d8::Device* d : d3d8::Registry()) {
    if (device == nullptr || device == d) d->EndLoss();
  }
}

int D3D8DefaultPoolAliveAtLastReset(IDirect3DDevice8* device) {
  // The cast gives null for a null pointer or another implementation of the interface, and both
  // yield 0. Since 0 is also a normal count, the result does not tell these cases apart.
  auto* d = dynamic_cast<d3d8::Device*>(device);
  return d ? d->default_pool_alive_at_reset() : 0;
}

int D3D8DefaultPoolAlive(IDirect3DDevice8* device) {
  auto* d = dynamic_cast<d3d8::Device*>(device);
  return d ? d->DefaultPoolAlive() : 0;
}

// Returns the texels row by row from the top, so pixel (x, y) is at index y * width + x. A surface
// that is null or not of this implementation gives an empty vector.
std::vector<std::uint32_t> ReadD3D8Surface(IDirect3DSurface8* surface) {
  std::vector<std::uint32_t> out;
  d3d8::Surface* s = d3d8::AsSurface(surface);
  if (s == nullptr) return out;
  // Pending draws must reach the pixels before they are read directly.
  s->FinishDrawing();
  const d3d8::PixelStore& p = s->store();
  out.reserve(static_cast<std::size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) out.push_back(d3d8::ReadTexel(p.format, p.Row(y) + x * p.bytes_per_texel));
  }
  return out;
}

// Turns stored depth back into the 0 to 1 range, undoing FillDepth. With 24 depth bits in 4 bytes,
// 0x80000000 shifts down by 8 to 0x800000, and dividing by 16777215 gives about 0.5. Surfaces
// without a depth format give an empty vector.
std::vector<float> ReadD3D8Depth(IDirect3DSurface8* surface) {
  std::vector<float> out;
  d3d8::Surface* s = d3d8::AsSurface(surface);
  if (s == nullptr || d3d8::DepthFormatBytes(s->store().format) == 0) return out;
  const d3d8::PixelStore& p = s->store();
  const int bits = d3d8::DepthFormatDepthBits(p.format);
  const int shift = p.bytes_per_texel * 8 - bits;
  // Kept as a double because a float cannot represent 4294967295 exactly.
  const double max = bits >= 32 ? 4294967295.0 : static_cast<double>((1u << bits) - 1);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      std::uint32_t v = 0;
      std::memcpy(&v, p.Row(y) + x * p.bytes_per_texel, p.bytes_per_texel);
      out.push_back(static_cast<float>(static_cast<double>(bits >= 32 ? v : v >> shift) / max));
    }
  }
  return out;
}

// This and the functions below forward to the raster code and take no device, so the settings are
// not tied to a particular one.
void SetD3D8FastPathEnabled(bool enabled) { d3d8::SetFastPathsEnabled(enabled); }
void SetD3D8RasterThreads(int threads) { d3d8::SetRasterThreads(threads); }
void SetD3D8WideVectorsAllowed(bool allowed) { d3d8::SetWideVectorsAllowed(allowed); }
void SetD3D8TapSumsFused(bool fused) { d3d8::SetTapSumsFused(fused); }
int D3D8TapSumRunsDrawn() { return d3d8::TapSumRunsDrawn(); }

}  // namespace platform
