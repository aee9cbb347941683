/*
 * Wraps one Direct3D 8 device: creates it in the first mode that works, resets it after a loss,
 * and passes state changes, drawing and resource creation on to it. The typical method enters
 * section_, tests that a device exists, calls Direct3D and turns a failure into a log line and a
 * false or null result. Render and stage states run through a cache that can skip repeated values.
 * After a loss, Reset() keeps a fixed order: tell the resource manager, let go of the saved
 * targets, reset, save the targets again, have the resources restored.
 */
#include "gfx3d/d3d_device.h"

#include <atomic>
#include <cstring>

#include "core/debug_print.h"
#include "gfx3d/app_link.h"
#include "gfx3d/d3d_surface.h"
#include "gfx3d/d3d_texture.h"
#include "gfx3d/d3d_vertex_buffer.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/matrix.h"
#include "gfx3d/restore_3d_resource.h"
#include "platform/kernel/system_status.h"
#include "platform/window/window.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

using Auxiliary::DebugPrint;
using Thread::CCriticalLock;

namespace {

// Direct3D 8 takes float states such as the fog range as a DWORD with the same bits: 1.0f becomes
// 0x3F800000, where a plain conversion would give 1.
DWORD FloatBits(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, sizeof(bits));
  return bits;
}

// Refuses a 24-bit device: the box, then the end of the process.
void RefuseDepth24() {
  MessageBoxA(nullptr, "２４ビットカラーには対応しません。", "エラー", MB_ICONERROR);
  ExitProcess(0);
}

struct CreateTry {
  D3DDEVTYPE type;
  DWORD behavior;
  const char* failure;
};

// Tried from top to bottom until one works, so the order is the preference: hardware vertex
// processing, the same driver with software vertex processing, a software device, and last the
// slow reference rasterizer. With D3DCREATE_MULTITHREADED Direct3D guards its own calls as well.
constexpr CreateTry kCreateTries[] = {
    {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
     "CD3DDevice::CreateDevice() D3D_HAL/HardwareVertex での作成に失敗"},
    {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
     "CD3DDevice::CreateDevice() D3D_HAL/SoftwareVertex での作成に失敗"},
    {D3DDEVTYPE_SW, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
     "CD3DDevice::CreateDevice() D3D_SW/SoftwareVertex での作成に失敗"},
    {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
     "CD3DDevice::CreateDevice() D3D_REF/SoftwareVertex での作成に失敗"},
};

}  // namespace

std::string GetD3DErrorString(HRESULT result) {
  char buffer[2048];
  buffer[0] = '\0';
  D3DXGetErrorString(result, buffer, 2047);
  buffer[2047] = '\0';
  return buffer;
}

// ---- Life cycle ----

namespace {
// Copied into has_zbuffer_ when a CD3DDevice is constructed; changing it later has no effect on a
// device object that already exists.
std::atomic<bool> g_depth_buffer_for_test{false};
}  // namespace

void SetDeviceDepthBufferForTest(bool on) { g_depth_buffer_for_test = on; }

// Construction does not fail outright: when no device can be made, the calls below return false or
// null and the object stays without one until a later CreateDevice() or ResetDevice() succeeds.
CD3DDevice::CD3DDevice(CDirect3D8* owner) : owner_(owner), has_zbuffer_(g_depth_buffer_for_test) {
  CreateDevice();
  // A successful CreateDevice() has run this once already and left force_ set, so this second pass
  // sends the states even where the cache agrees.
  _SetDefaultStates();
  ResourceManagerDiscardBytes();
  // Taken while the device still has its own back buffer and depth surface bound;
  // DefaultRenderTargetAndZBuffer() returns to these.
  _SaveTargets();
  default_viewport_ = GetViewport();
  const DWORD total = owner_ != nullptr && owner_->GetDeviceCaps() != nullptr
                          ? owner_->GetDeviceCaps()->GetTotalTextureMemory()
                          : 0u;
  // The texture pool gets 24 MB from 65 MB of texture memory on, 16 MB from 40 MB on and 8 MB
  // below that, so a total of 64 MB still falls in the middle step. Without an owner or caps the
  // total is 0, which gives the smallest pool.
  if (total >= 0x4100000u) {
    texture_pool_limit_ = 0x1800000;
  } else if (total >= 0x2800000u) {
    texture_pool_limit_ = 0x1000000;
  } else {
    texture_pool_limit_ = 0x800000;
  }
  texture_pool_.SetByteLimit(texture_pool_limit_);
}

CD3DDevice::~CD3DDevice() { Shutdown(); }

// Does its work once; the destructor's call after an explicit one returns at shut_down_. The order
// matters: the registered resources and the saved surfaces go first, then the bindings are undone
// while the setters still have a device, and only then is the device released.
void CD3DDevice::Shutdown() {
  CCriticalLock lock(section_);
  if (shut_down_) return;
  shut_down_ = true;
  CRestore3DResourceManager::GetInstance()->DestroyDevice(CurrentWindowKey());
  _ReleaseSavedTargets();
  // Unbinds every texture, the stream source and the shaders.
  _SetDefaultStates();
  ResourceManagerDiscardBytes();
  _ReleaseDevice();
  texture_pool_._ReleaseAllTexture();
}

// Callers such as Shutdown() already hold section_ when it is entered here, so the section has to
// let the same thread in again. The recorded size and depth are cleared along with the device.
void CD3DDevice::_ReleaseDevice() {
  CCriticalLock lock(section_);
  if (device_ != nullptr) device_->Release();
  device_ = nullptr;
  width_ = height_ = depth_ = 0;
  in_scene_ = false;
}

void CD3DDevice::_ReleaseSavedTargets() {
  if (saved_target_ != nullptr) saved_target_->Release();
  if (saved_depth_ != nullptr) saved_depth_->Release();
  saved_target_ = saved_depth_ = nullptr;
}

// The two getters hand over a reference each, kept here until _ReleaseSavedTargets(); the earlier
// pair is released first so that it does not leak. Without a depth buffer saved_depth_ is null.
void CD3DDevice::_SaveTargets() {
  _ReleaseSavedTargets();
  saved_target_ = GetRenderTargetSurface();
  saved_depth_ = GetRenderZBufferSurface();
}

// Fills the parameters for a window when depth is 0, otherwise for full screen, and records
// back_buffer_format_ and present_synchronized_ on the way. With depth 0 the width and height are
// not used: the fields stay 0, and Direct3D takes the size of the window's client area.
void CD3DDevice::_FillParameters(D3DPRESENT_PARAMETERS* params, int width, int height, int depth,
                                 const D3DDISPLAYMODE& mode) {
  std::memset(params, 0, sizeof(*params));
  params->BackBufferCount = 1;
  params->MultiSampleType = D3DMULTISAMPLE_NONE;
  params->EnableAutoDepthStencil = has_zbuffer_ ? TRUE : FALSE;
  params->AutoDepthStencilFormat = D3DFMT_D16;
  if (depth == 0) {
    params->BackBufferFormat = mode.Format;
    params->SwapEffect = D3DSWAPEFFECT_COPY;
    params->Windowed = TRUE;
  } else {
    params->BackBufferWidth = static_cast<UINT>(width);
    params->BackBufferHeight = static_cast<UINT>(height);
    params->BackBufferFormat = depth == 15   ? D3DFMT_X1R5G5B5
                               : depth == 16 ? D3DFMT_R5G6B5
                               : depth == 32 ? D3DFMT_X8R8G8B8
                                             : mode.Format;
    params->SwapEffect = D3DSWAPEFFECT_DISCARD;
    params->Windowed = FALSE;
    params->FullScreen_RefreshRateInHz = mode.RefreshRate;
    params->FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  }
  // Present synchronised with the display only where that is known to pace well: a 60 Hz
  // desktop, 80 MB or more of texture memory and a system from Vista on.
  present_synchronized_ = false;
  CD3DDeviceCaps* caps = owner_ != nullptr ? owner_->GetDeviceCaps() : nullptr;
  const DWORD total = caps != nullptr ? caps->GetTotalTextureMemory() : 0u;
  // The three conditions must hold together: 59 Hz fails, and so does 0x4FFFFFF, one byte short of
  // 80 MB, while 0x5000000 passes. The swap effect chosen above is then replaced, in a window as
  // well as in full screen.
  if (mode.RefreshRate == 60 && total > 0x4FFFFFFu && WindowsVersionCode() > 10) {
    params->SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
    present_synchronized_ = true;
  }
  back_buffer_format_ = params->BackBufferFormat;
}

// Needs a non-null owner_, which the callers test. When no try succeeds, the last one leaves
// device_ null.
bool CD3DDevice::_TryCreate(D3DPRESENT_PARAMETERS* params) {
  for (const CreateTry& t : kCreateTries) {
    // Direct3D may write into the parameters it is given, so each try starts from a fresh copy of
    // the requested ones.
    D3DPRESENT_PARAMETERS attempt = *params;
    device_ = owner_->CreateDevice(&attempt, t.type, t.behavior);
    if (device_ != nullptr) return true;
    DebugPrint("%s", t.failure);
  }
  DebugPrint("CD3DDevice::CreateDevice() 以降Direct3Dを使用することができません");
  return false;
}

// Makes a windowed device. The old device and its recorded size are dropped first, so after a
// failure width_, height_ and depth_ are 0.
bool CD3DDevice::CreateDevice() {
  CCriticalLock lock(section_);
  _ReleaseDevice();
  if (owner_ == nullptr) return false;
  RECT client{};
  GetClientRect(owner_->GetWindowHandle(), &client);
  D3DDISPLAYMODE mode{};
  owner_->GetAdapterDisplayMode(&mode);
  D3DPRESENT_PARAMETERS params;
  _FillParameters(&params, 0, 0, 0, mode);
  if (!_TryCreate(&params)) return false;
  depth_ = 0;
  width_ = client.right - client.left;
  height_ = client.bottom - client.top;
  _SetDefaultStates();
  return true;
}

bool CD3DDevice::CreateDevice(int width, int height, int depth) {
  CCriticalLock lock(section_);
  // Not done through _ReleaseDevice(): width_, height_ and depth_ keep their values if creation
  // fails, so a later Reset() tries the same mode again.
  if (device_ != nullptr) device_->Release();
  device_ = nullptr;
  in_scene_ = false;
  if (owner_ == nullptr) return false;
  if (depth == 24) RefuseDepth24();
  // Only both being 0 stands for the client area; 640 with 0 is passed on as it is.
  if (width == 0 && height == 0) {
    RECT client{};
    GetClientRect(owner_->GetWindowHandle(), &client);
    width = client.right - client.left;
    height = client.bottom - client.top;
  }
  D3DDISPLAYMODE mode{};
  owner_->GetAdapterDisplayMode(&mode);
  D3DPRESENT_PARAMETERS params;
  _FillParameters(&params, width, height, depth, mode);
  if (!_TryCreate(&params)) return false;
  width_ = width;
  height_ = height;
  depth_ = depth;
  _SetDefaultStates();
  return true;
}

// Refuses while the window cannot be reset or the device is still lost. Otherwise it resets the
// existing device or, if there is none or its Reset() fails, builds a new one, so a true result
// does not tell whether the old device object survived. Telling the resource manager is left to
// Reset().
bool CD3DDevice::ResetDevice(int width, int height, int depth) {
  CCriticalLock lock(section_);
  if (!CurrentWindowCanReset()) return false;
  // A lost device cannot be reset until Direct3D reports D3DERR_DEVICENOTRESET. A missing device
  // counts as not lost here and reaches CreateDevice() below.
  if (_IsDeviceLost()) return false;
  if (depth == 24) RefuseDepth24();
  if (owner_ == nullptr) return false;
  if (device_ == nullptr) return CreateDevice(width, height, depth);
  if (width == 0 && height == 0) {
    RECT client{};
    GetClientRect(owner_->GetWindowHandle(), &client);
    width = client.right - client.left;
    height = client.bottom - client.top;
  }
  D3DDISPLAYMODE mode{};
  owner_->GetAdapterDisplayMode(&mode);
  D3DPRESENT_PARAMETERS params;
  _FillParameters(&params, width, height, depth, mode);
  in_scene_ = false;
  HRESULT hr = device_->Reset(&params);
  if (FAILED(hr)) {
    DebugPrint("CD3DDevice::ResetDevice() Reset()に失敗[APIReturnValue:%s]", GetD3DErrorString(hr).c_str());
    return CreateDevice(width, height, depth);
  }
  width_ = width;
  height_ = height;
  depth_ = depth;
  _SetDefaultStates();
  return true;
}

// Can be called again until it returns true, for example while the window is minimised.
// reset_failed_ carries over between the calls and makes IsLost() go on answering true.
bool CD3DDevice::Reset() {
  CCriticalLock lock(section_);
  HWND window = CurrentWindowKey();
  // Told once per loss: after a failed attempt the manager already knows, so the retries skip
  // this.
  if (!reset_failed_) CRestore3DResourceManager::GetInstance()->LostDevice(window);
  // Direct3D refuses to reset while references to the back buffer or the depth surface are held.
  _ReleaseSavedTargets();
  if (!ResetDevice(width_, height_, depth_)) {
    reset_failed_ = true;
    return false;
  }
  reset_failed_ = false;
  // The saved surfaces are fetched anew, and the resources are restored last, once the device
  // works and has its states.
  _SaveTargets();
  CRestore3DResourceManager::GetInstance()->ResetDevice(window);
  return true;
}

bool CD3DDevice::IsLost() {
  CCriticalLock lock(section_);
  if (device_ == nullptr || reset_failed_) return true;
  return FAILED(device_->TestCooperativeLevel());
}

// Narrower than IsLost(): true only for D3DERR_DEVICELOST. D3DERR_DEVICENOTRESET gives false,
// since a reset can then go ahead, whereas IsLost() counts it as lost.
bool CD3DDevice::_IsDeviceLost() {
  CCriticalLock lock(section_);
  if (device_ == nullptr) return false;
  return device_->TestCooperativeLevel() == D3DERR_DEVICELOST;
}

bool CD3DDevice::IsInScene() {
  CCriticalLock lock(section_);
  return IsReady() && in_scene_;
}

// Asks the back buffer itself instead of returning back_buffer_format_, which holds the requested
// format. The result is 0, the value of D3DFMT_UNKNOWN, when there is no back buffer to ask.
D3DFORMAT CD3DDevice::GetBackBufferFormat() {
  CCriticalLock lock(section_);
  CD3DSurface surface;
  if (!surface.Attach(GetBackBuffer())) return 0;
  D3DSURFACE_DESC desc;
  surface.GetDesc(&desc);
  return desc.Format;
}

CD3DDeviceCaps* CD3DDevice::GetDeviceCaps() { return owner_ != nullptr ? owner_->GetDeviceCaps() : nullptr; }

// Reads the record kept by SetTexture() without entering section_; null for an empty stage or a
// number out of range.
ID3DTexture* CD3DDevice::GetTexture(int stage) const {
  if (stage < 0 || stage >= kStageCount) return nullptr;
  return stages_[stage].texture;
}

bool CD3DDevice::_Check(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return true;
  DebugPrint("%sに失敗[APIReturnValue:%s]", what, GetD3DErrorString(hr).c_str());
  return false;
}

// Writes through a cache: an equal value is skipped unless force_ is set. The cache changes only
// after a successful call, so a refused value is sent again next time. The device must exist,
// which the callers have tested.
bool CD3DDevice::_State(D3DRENDERSTATETYPE state, DWORD value, DWORD* cache, const char* what) {
  if (!force_ && *cache == value) return true;
  if (!_Check(device_->SetRenderState(state, value), what)) return false;
  *cache = value;
  return true;
}

bool CD3DDevice::_State(D3DRENDERSTATETYPE state, bool value, bool* cache, const char* what) {
  if (!force_ && *cache == value) return true;
  if (!_Check(device_->SetRenderState(state, value ? TRUE : FALSE), what)) return false;
  *cache = value;
  return true;
}

bool CD3DDevice::_StageState(int stage, D3DTEXTURESTAGESTATETYPE type, DWORD value, DWORD* cache,
                             const char* what) {
  if (!force_ && *cache == value) return true;
  if (!_Check(device_->SetTextureStageState(static_cast<DWORD>(stage), type, value), what)) return false;
  *cache = value;
  return true;
}

// Puts the device into a known state through the ordinary setters. Their results are dropped, so
// without a device or a depth buffer the affected calls fail quietly and the method still returns
// true.
bool CD3DDevice::_SetDefaultStates() {
  CCriticalLock lock(section_);
  EnableZBuffer(false, false);
  EnableStencil();
  ClearTarget(0xFF000000u);
  ClearZBuffer(1.0f);
  SetVertexShader(0);
  SetVertexBuffer(nullptr);
  EnableDither();
  EnableSpecular();
  EnableAntialias();
  SetShadeMode();
  SetRenderState(D3DCULL_CCW);
  D3DXVECTOR3 eye{0.0f, 0.0f, 0.0f}, at{0.0f, 0.0f, 1.0f}, up{0.0f, 1.0f, 0.0f};
  D3DXMATRIX view;
  MatrixLookAt(&view, &eye, &at, &up);
  SetViewTransform(&view);
  // Near plane 100, far plane 1000 and a field of view of 45 degrees (0.7853982 is pi / 4).
  SetPerspectiveTransform(100.0f, 1000.0f, 0.7853982f);
  SetZBufferFunc();
  EnableAlphaBlend(false);
  SetAlphaBlendMode(D3DBLEND_ONE, D3DBLEND_ZERO);
  EnableAlphaBlendTest();
  SetAlphaBlendTestFunc();
  SetPixelShader(0);
  EnableLight(false);
  SetLightAmbient();
  SetMaterial();
  // Leaves each stage without a texture and with both operations disabled. Code that draws with
  // textures has to set its stages up again after a device was created or reset, since both run
  // this loop.
  for (int stage = 0; stage < kStageCount; ++stage) {
    SetTexture(nullptr, stage);
    SetTextureAddressMode(stage, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    SetTextureFilter(stage, D3DTEXF_POINT, D3DTEXF_POINT);
    SetTextureColorBlendMode(stage, D3DTOP_DISABLE, D3DTA_TEXTURE);
    SetTextureAlphaBlendMode(stage, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
  }
  EnableFog();
  SetFogColor();
  SetFogRange();
  // While this is set the setters do not rely on the cache: values equal to the recorded ones are
  // sent as well.
  force_ = true;
  return true;
}

// ---- Setters ----

#define TAMSEL_DEVICE_READY()      \
  CCriticalLock lock(section_);    \
  if (!IsReady()) return false

// TAMSEL_DEVICE_READY() locks section_ until the end of the method, since the lock object lives in
// the method's own scope, and returns false when the device is not ready. Methods that return a
// pointer or a handle, or have something to do before the test, write the steps out.
bool CD3DDevice::ClearTarget(DWORD color) {
  TAMSEL_DEVICE_READY();
  return _Check(device_->Clear(0, nullptr, D3DCLEAR_TARGET, color, 0.0f, 0), "CD3DDevice::ClearTarget() Clear()");
}

bool CD3DDevice::ClearZBuffer(float z) {
  CCriticalLock lock(section_);
  if (!has_zbuffer_ || !IsReady()) return false;
  return _Check(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, z, 0), "CD3DDevice::ClearZBuffer() Clear()");
}

bool CD3DDevice::SetVertexShader(DWORD handle) {
  CCriticalLock lock(section_);
  // Handle 0 only resets the record and succeeds even without a device; Direct3D is not called.
  if (handle == 0) {
    vertex_shader_ = 0;
    return true;
  }
  if (!IsReady()) return false;
  if (!force_ && vertex_shader_ == handle) return true;
  if (!_Check(device_->SetVertexShader(handle), "CD3DDevice::SetVertexShader() SetVertexShader()")) return false;
  vertex_shader_ = handle;
  return true;
}

bool CD3DDevice::SetVertexShaderConstant(const void* data) {
  TAMSEL_DEVICE_READY();
  // Loads registers 0 to 5, so data must hold six vectors of four floats, 96 bytes.
  return _Check(device_->SetVertexShaderConstant(0, data, 6),
                "CD3DTexture::SetVertexShaderConstant() SetVertexShaderConstant()");
}

bool CD3DDevice::SetVertexBuffer(CD3DVertexBuffer* buffer) {
  TAMSEL_DEVICE_READY();
  // Forgotten before the call, so that after a failure DrawPrimitive() refuses to draw instead of
  // using a buffer that may not be bound.
  vertex_buffer_ = nullptr;
  IDirect3DVertexBuffer8* raw = buffer != nullptr ? buffer->GetD3DVertexBuffer() : nullptr;
  UINT stride = buffer != nullptr ? buffer->GetStride() : 0u;
  if (!_Check(device_->SetStreamSource(0, raw, stride), "CD3DDevice::SetVertexBuffer() SetStreamSource()"))
    return false;
  vertex_buffer_ = buffer;
  return true;
}

// Takes no argument and turns the feature off, as do EnableSpecular(), EnableAntialias(),
// EnableStencil(), EnableAlphaBlendTest() and EnableFog() with theirs.
bool CD3DDevice::EnableDither() {
  TAMSEL_DEVICE_READY();
  return _State(D3DRS_DITHERENABLE, false, &dither_,
                "CD3DDevice::EnableDither() SetRenderState(D3DRS_DITHERENABLE)");
}

bool CD3DDevice::EnableSpecular() {
  TAMSEL_DEVICE_READY();
  return _State(D3DRS_SPECULARENABLE, false, &specular_,
                "CD3DDevice::EnableSpecular() SetRenderState(D3DRS_SPECULARENABLE)");
}

bool CD3DDevice::EnableAntialias() {
  TAMSEL_DEVICE_READY();
  return _State(D3DRS_EDGEANTIALIAS, false, &antialias_,
                "CD3DDevice::EnableAntialias() SetRenderState(D3DRS_EDGEANTIALIAS)");
}

bool CD3DDevice::SetShadeMode() {
  TAMSEL_DEVICE_READY();
  // The second state is sent only if the first was accepted; the other setters with two or three
  // states work the same way.
  return _State(D3DRS_SHADEMODE, DWORD{D3DSHADE_GOURAUD}, &shade_mode_,
                "CD3DDevice::SetShadeMode() SetRenderState(D3DRS_SHADEMODE)") &&
         _State(D3DRS_FILLMODE, DWORD{D3DFILL_SOLID}, &fill_mode_,
                "CD3DDevice::SetShadeMode() SetRenderState(D3DRS_FILLMODE)");
}

bool CD3DDevice::SetRenderState(DWORD cullMode) {
  TAMSEL_DEVICE_READY();
  return _State(D3DRS_CULLMODE, cullMode, &cull_mode_, "CD3DDevice::SetRenderState() SetRenderState(D3DRS_CULLMODE)");
}

bool CD3DDevice::EnableZBuffer(bool test, bool write) {
  TAMSEL_DEVICE_READY();
  // Without a depth buffer both stay off whatever is asked.
  if (!has_zbuffer_) test = write = false;
  return _State(D3DRS_ZENABLE, test, &z_enable_, "CD3DDevice::EnableZBuffer() SetRenderState(D3DRS_ZENABLE)") &&
         _State(D3DRS_ZWRITEENABLE, write, &z_write_,
                "CD3DDevice::EnableZBuffer() SetRenderState(D3DRS_ZWRITEENABLE)");
}

bool CD3DDevice::SetZBufferFunc() {
  CCriticalLock lock(section_);
  if (!has_zbuffer_ || !IsReady()) return false;
  return _State(D3DRS_ZFUNC, DWORD{D3DCMP_LESSEQUAL}, &z_func_,
                "CD3DDevice::SetZBufferFunc() SetRenderState(D3DRS_ZFUNC)");
}

bool CD3DDevice::EnableStencil() {
  TAMSEL_DEVICE_READY();
  return _State(D3DRS_STENCILENABLE, false, &stencil_,
                "CD3DDevice::EnableStencil() SetRenderState(D3DRS_STENCILENABLE)");
}

bool CD3DDevice::EnableAlphaBlend(bool enable) {
  TAMSEL_DEVICE_READY();
  return _State(D3DRS_ALPHABLENDENABLE, enable, &alpha_blend_,
                "CD3DDevice::EnableAlphaBlend() SetRenderState(D3DRS_ALPHABLENDENABLE)");
}

bool CD3DDevice::SetAlphaBlendMode(DWORD sourceBlend, DWORD destBlend) {
  TAMSEL_DEVICE_READY();
  return _State(D3DRS_SRCBLEND, sourceBlend, &src_blend_,
                "CD3DDevice::SetAlphaBlendMode() SetRenderState(D3DRS_SRCBLEND)") &&
         _State(D3DRS_DESTBLEND, destBlend, &dest_blend_,
                "CD3DDevice::SetAlphaBlendMode() SetRenderState(D3DRS_DESTBLEND)");
}

bool CD3DDevice::EnableAlphaBlendTest() {
  TAMSEL_DEVICE_READY();
  return _State(D3DRS_ALPHATESTENABLE, false, &alpha_test_,
                "CD3DDevice::EnableAlphaBlendTest() SetRenderState(D3DRS_ALPHATESTENABLE)");
}

bool CD3DDevice::SetAlphaBlendTestFunc() {
  TAMSEL_DEVICE_READY();
  return _State(D3DRS_ALPHAREF, DWORD{0}, &alpha_ref_,
                "CD3DDevice::SetAlphaBlendTestFunc() SetRenderState(D3DRS_ALPHAREF)") &&
         _State(D3DRS_ALPHAFUNC, DWORD{D3DCMP_ALWAYS}, &alpha_func_,
                "CD3DDevice::SetAlphaBlendTestFunc() SetRenderState(D3DRS_ALPHAFUNC)");
}

bool CD3DDevice::EnableLight(bool enable) {
  TAMSEL_DEVICE_READY();
  return _State(D3DRS_LIGHTING, enable, &lighting_, "CD3DDevice::EnableLight() SetRenderState(D3DRS_LIGHTING)");
}

bool CD3DDevice::SetLightAmbient() {
  TAMSEL_DEVICE_READY();
  return _State(D3DRS_AMBIENT, DWORD{0}, &ambient_, "CD3DDevice::SetLightAmbient() SetRenderState(D3DRS_AMBIENT)");
}

bool CD3DDevice::SetMaterial() {
  TAMSEL_DEVICE_READY();
  material_ = CD3DMaterial();
  return _Check(device_->SetMaterial(&material_), "CD3DDevice::SetMaterial() SetMaterial()");
}

bool CD3DDevice::SetViewTransform(const D3DXMATRIX* matrix) {
  TAMSEL_DEVICE_READY();
  return _Check(device_->SetTransform(D3DTS_VIEW, matrix), "CD3DDevice::SetViewTransform() SetTransform()");
}

bool CD3DDevice::SetProjectionTransform(const D3DXMATRIX* matrix) {
  TAMSEL_DEVICE_READY();
  return _Check(device_->SetTransform(D3DTS_PROJECTION, matrix),
                "CD3DDevice::SetProjectionTransform() SetTransform()");
}

// Takes the aspect ratio from the window's client area, not from the back buffer: a client area of
// 800x600 passes 800 and 600. The device test is left to SetProjectionTransform(), which enters
// section_ again.
bool CD3DDevice::SetPerspectiveTransform(float nearZ, float farZ, float fieldOfView) {
  CCriticalLock lock(section_);
  RECT client{};
  if (owner_ != nullptr) GetClientRect(owner_->GetWindowHandle(), &client);
  int w = client.right - client.left;
  int h = client.bottom - client.top;
  if (h == 0) h = 1;  // a window without height would divide by zero
  D3DXMATRIX projection;
  MatrixPerspective(&projection, nearZ, farZ, fieldOfView, w, h);
  return SetProjectionTransform(&projection);
}

bool CD3DDevice::SetTexture(ID3DTexture* texture, int stage) {
  if (stage < 0 || stage >= kStageCount) return false;
  TAMSEL_DEVICE_READY();
  // Forgotten first, so a failed call leaves the stage recorded as empty.
  stages_[stage].texture = nullptr;
  // A texture object without a Direct3D texture counts as null and unbinds the stage.
  IDirect3DTexture8* raw = texture != nullptr ? texture->GetD3DTexture() : nullptr;
  if (!_Check(device_->SetTexture(static_cast<DWORD>(stage), raw), "D3DDevice::SetTexture() SetTexture()"))
    return false;
  // Only a made texture is recorded: the release of one never made then needs no device lock.
  stages_[stage].texture = raw != nullptr ? texture : nullptr;
  return true;
}

bool CD3DDevice::SetTextureAddressMode(int stage, DWORD u, DWORD v) {
  if (stage < 0 || stage >= kStageCount) return false;
  TAMSEL_DEVICE_READY();
  StageCache& s = stages_[stage];
  return _StageState(stage, D3DTSS_ADDRESSU, u, &s.address_u,
                     "CD3DDevice::SetTextureAddressMode() SetTextureStageState(D3DTSS_ADDRESSU)") &&
         _StageState(stage, D3DTSS_ADDRESSV, v, &s.address_v,
                     "CD3DDevice::SetTextureAddressMode() SetTextureStageState(D3DTSS_ADDRESSV)");
}

bool CD3DDevice::SetTextureFilter(int stage, DWORD minFilter, DWORD magFilter) {
  if (stage < 0 || stage >= kStageCount) return false;
  TAMSEL_DEVICE_READY();
  StageCache& s = stages_[stage];
  return _StageState(stage, D3DTSS_MINFILTER, minFilter, &s.min_filter,
                     "CD3DDevice::SetTextureFilter() SetTextureStageState(D3DTSS_MINFILTER)") &&
         _StageState(stage, D3DTSS_MAGFILTER, magFilter, &s.mag_filter,
                     "CD3DDevice::SetTextureFilter() SetTextureStageState(D3DTSS_MAGFILTER)");
}

// The second argument is fixed to D3DTA_CURRENT, the result of the previous stage;
// SetTextureAlphaBlendMode() leaves it to the caller.
bool CD3DDevice::SetTextureColorBlendMode(int stage, DWORD op, DWORD arg1) {
  if (stage < 0 || stage >= kStageCount) return false;
  TAMSEL_DEVICE_READY();
  StageCache& s = stages_[stage];
  return _StageState(stage, D3DTSS_COLOROP, op, &s.color_op,
                     "CD3DDevice::SetTextureColorBlendMode() SetTextureStageState(D3DTSS_COLOROP)") &&
         _StageState(stage, D3DTSS_COLORARG1, arg1, &s.color_arg1,
                     "CD3DDevice::SetTextureColorBlendMode() SetTextureStageState(D3DTSS_COLORARG1)") &&
         _StageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT, &s.color_arg2,
                     "CD3DDevice::SetTextureColorBlendMode() SetTextureStageState(D3DTSS_COLORARG2)");
}

bool CD3DDevice::SetTextureAlphaBlendMode(int stage, DWORD op, DWORD arg1, DWORD arg2) {
  if (stage < 0 || stage >= kStageCount) return false;
  TAMSEL_DEVICE_READY();
  StageCache& s = stages_[stage];
  return _StageState(stage, D3DTSS_ALPHAOP, op, &s.alpha_op,
                     "CD3DDevice::SetTextureAlphaBlendMode() SetTextureStageState(D3DTSS_ALPHAOP)") &&
         _StageState(stage, D3DTSS_ALPHAARG1, arg1, &s.alpha_arg1,
                     "CD3DDevice::SetTextureAlphaBlendMode() SetTextureStageState(D3DTSS_ALPHAARG1)") &&
         _StageState(stage, D3DTSS_ALPHAARG2, arg2, &s.alpha_arg2,
                     "CD3DDevice::SetTextureAlphaBlendMode() SetTextureStageState(D3DTSS_ALPHAARG2)");
}

bool CD3DDevice::EnableFog() {
  TAMSEL_DEVICE_READY();
  return _State(D3DRS_FOGENABLE, false, &fog_, "CD3DDevice::EnableFog() SetRenderState(D3DRS_FOGENABLE)");
}

bool CD3DDevice::SetFogColor() {
  TAMSEL_DEVICE_READY();
  return _State(D3DRS_FOGCOLOR, DWORD{0xFF000000u}, &fog_color_,
                "CD3DDevice::SetFogColor() SetRenderState(D3DRS_FOGCOLOR)");
}

bool CD3DDevice::SetFogRange() {
  TAMSEL_DEVICE_READY();
  return _State(D3DRS_FOGSTART, FloatBits(0.0f), &fog_start_,
                "CD3DDevice::SetFogRange() SetRenderState(D3DRS_FOGSTART)") &&
         _State(D3DRS_FOGEND, FloatBits(1.0f), &fog_end_, "CD3DDevice::SetFogRange() SetRenderState(D3DRS_FOGEND)") &&
         _State(D3DRS_RANGEFOGENABLE, false, &range_fog_,
                "CD3DDevice::SetFogRange() SetRenderState(D3DRS_RANGEFOGENABLE)");
}

// Unlike in SetVertexShader(), handle 0 is sent to the device, where it switches pixel shaders
// off.
bool CD3DDevice::SetPixelShader(DWORD handle) {
  TAMSEL_DEVICE_READY();
  if (!force_ && pixel_shader_ == handle) return true;
  if (!_Check(device_->SetPixelShader(handle), "CD3DTexture::SetPixelShader() SetPixelShader()")) return false;
  pixel_shader_ = handle;
  return true;
}

bool CD3DDevice::SetPixelShaderConstant(const void* data, DWORD count) {
  TAMSEL_DEVICE_READY();
  // The count is in registers of four floats, so data must hold 16 bytes for each: a count of 2
  // means 32 bytes.
  return _Check(device_->SetPixelShaderConstant(0, data, count),
                "CD3DTexture::SetPixelShaderConstant() SetPixelShaderConstant()");
}

// ---- Scenes, targets and drawing ----

bool CD3DDevice::BeginScene() {
  TAMSEL_DEVICE_READY();
  if (!_Check(device_->BeginScene(), "CD3DDevice::BeginScene() BeginScene()")) return false;
  in_scene_ = true;
  return true;
}

bool CD3DDevice::EndScene() {
  CCriticalLock lock(section_);
  // Cleared before the device test, so IsInScene() does not stay true when the device is gone or
  // EndScene() fails.
  in_scene_ = false;
  if (!IsReady()) return false;
  return _Check(device_->EndScene(), "CD3DDevice::EndScene() EndScene()");
}

bool CD3DDevice::Present() {
  TAMSEL_DEVICE_READY();
  return _Check(device_->Present(nullptr, nullptr, nullptr, nullptr), "CD3DDevice::Present() Present()");
}

bool CD3DDevice::Present(const RECT* rect) {
  TAMSEL_DEVICE_READY();
  // The same rectangle is source and target, so nothing is stretched. Direct3D accepts rectangles
  // only with the copy swap effects, which _FillParameters() picks for a window and for
  // synchronised presentation.
  return _Check(device_->Present(rect, rect, nullptr, nullptr), "CD3DDevice::Present() Present()");
}

bool CD3DDevice::SetViewport(const CD3DViewport* viewport) {
  TAMSEL_DEVICE_READY();
  return _Check(device_->SetViewport(viewport), "CD3DDevice::SetViewport() SetViewport()");
}

CD3DViewport CD3DDevice::GetViewport() {
  CCriticalLock lock(section_);
  CD3DViewport viewport;
  if (!IsReady()) return viewport;
  // Read into a separate structure, so a failed call returns the default-constructed viewport
  // untouched.
  D3DVIEWPORT8 read{};
  if (_Check(device_->GetViewport(&read), "CD3DDevice::GetViewport() GetViewport()"))
    static_cast<D3DVIEWPORT8&>(viewport) = read;
  return viewport;
}

bool CD3DDevice::DefaultViewport() { return SetViewport(&default_viewport_); }

// The surface comes with a reference of its own that the caller has to release; the same goes for
// the two getters below.
IDirect3DSurface8* CD3DDevice::GetBackBuffer() {
  CCriticalLock lock(section_);
  if (!IsReady()) return nullptr;
  IDirect3DSurface8* surface = nullptr;
  if (!_Check(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), "CD3DDevice::GetBackBuffer() GetBackBuffer()"))
    return nullptr;
  return surface;
}

IDirect3DSurface8* CD3DDevice::GetRenderTargetSurface() {
  CCriticalLock lock(section_);
  if (!IsReady()) return nullptr;
  IDirect3DSurface8* surface = nullptr;
  if (!_Check(device_->GetRenderTarget(&surface), "CD3DDevice::GetRenderTargetSurface() GetRenderTarget()"))
    return nullptr;
  return surface;
}

IDirect3DSurface8* CD3DDevice::GetRenderZBufferSurface() {
  CCriticalLock lock(section_);
  if (!has_zbuffer_ || !IsReady()) return nullptr;
  IDirect3DSurface8* surface = nullptr;
  if (!_Check(device_->GetDepthStencilSurface(&surface),
              "CD3DDevice::GetRenderZBufferSurface() GetDepthStencilSurface()"))
    return nullptr;
  return surface;
}

bool CD3DDevice::SetRenderTarget(CD3DSurface* target) {
  TAMSEL_DEVICE_READY();
  if (target == nullptr || target->GetD3DSurface() == nullptr) return false;
  // The null depth surface means that drawing to this target has no depth buffer.
  return _Check(device_->SetRenderTarget(target->GetD3DSurface(), nullptr),
                "CD3DDevice::SetRenderTarget() SetRenderTarget()");
}

bool CD3DDevice::SetRenderTargetAndZBuffer(CD3DSurface* target, CD3DSurface* depth) {
  CCriticalLock lock(section_);
  if (target == nullptr || depth == nullptr) return false;
  // Without a depth buffer the given depth surface is ignored, though a null one has already been
  // refused.
  if (!has_zbuffer_) return SetRenderTarget(target);
  if (!IsReady()) return false;
  return _Check(device_->SetRenderTarget(target->GetD3DSurface(), depth->GetD3DSurface()),
                "CD3DDevice::SetRenderTargetAndZBuffer() SetRenderTarget()");
}

bool CD3DDevice::SetRenderTargetTexture(ID3DTexture* texture) {
  CCriticalLock lock(section_);
  if (texture == nullptr) return false;
  if (!texture->AcquireSurface()) return false;
  bool result = SetRenderTarget(texture->GetSurfaceHolder());
  // The device holds its own reference to a bound target, so the texture's surface can be given
  // back whether or not the call succeeded.
  texture->ReleaseSurface();
  return result;
}

bool CD3DDevice::DefaultRenderTargetAndZBuffer() {
  TAMSEL_DEVICE_READY();
  return _Check(device_->SetRenderTarget(saved_target_, has_zbuffer_ ? saved_depth_ : nullptr),
                "CD3DDevice::DefaultRenderTargetAndZBuffer() SetRenderTarget()");
}

bool CD3DDevice::CopyRects(IDirect3DSurface8* destination, IDirect3DSurface8* source, const POINT* destPoint,
                           const RECT* sourceRect) {
  TAMSEL_DEVICE_READY();
  // Direct3D wants the source before the destination, the reverse of this method's parameters. One
  // rectangle and one point are passed; a null sourceRect copies the whole surface.
  return _Check(device_->CopyRects(source, sourceRect, 1, destination, destPoint),
                "CD3DDevice::CopyRects() CopyRects()");
}

bool CD3DDevice::DrawPrimitive() {
  TAMSEL_DEVICE_READY();
  if (vertex_buffer_ == nullptr) return false;
  // Two triangles as a strip use the first four vertices of the buffer, enough for one quad.
  return _Check(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), "CD3DDevice::DrawPrimitive() DrawPrimitive()");
}

bool CD3DDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
  // Draws from the caller's memory. Direct3D leaves stream 0 unset after this call, so a
  // DrawPrimitive() that follows needs SetVertexBuffer() first.
  TAMSEL_DEVICE_READY();
  return _Check(device_->DrawPrimitiveUP(type, primitiveCount, vertices, stride),
                "CD3DDevice::DrawPrimitiveUP() DrawPrimitiveUP()");
}

bool CD3DDevice::ResourceManagerDiscardBytes() {
  TAMSEL_DEVICE_READY();
  // 0 asks Direct3D to evict all managed resources from video memory; their system memory copies
  // stay.
  return _Check(device_->ResourceManagerDiscardBytes(0),
                "CD3DDevice::ResourceManagerDiscardBytes() ResourceManagerDiscardBytes()");
}

// ---- Resource creation ----

IDirect3DSurface8* CD3DDevice::CreateSurface(int width, int height, D3DFORMAT format) {
  CCriticalLock lock(section_);
  if (!IsReady()) return nullptr;
  IDirect3DSurface8* surface = nullptr;
  // Image surfaces lie in system memory. As with the other creation methods, the caller owns the
  // result.
  if (!_Check(device_->CreateImageSurface(static_cast<UINT>(width), static_cast<UINT>(height), format, &surface),
              "CD3DDevice::CreateSurface() CreateImageSurface()"))
    return nullptr;
  return surface;
}

IDirect3DSurface8* CD3DDevice::CreateStencilSurface(int width, int height, D3DFORMAT format) {
  CCriticalLock lock(section_);
  if (!has_zbuffer_ || !IsReady()) return nullptr;
  IDirect3DSurface8* surface = nullptr;
  if (!_Check(device_->CreateDepthStencilSurface(static_cast<UINT>(width), static_cast<UINT>(height), format,
                                                 D3DMULTISAMPLE_NONE, &surface),
              "CD3DDevice::CreateStencilSurface() CreateDepthStencilSurface()"))
    return nullptr;
  return surface;
}

IDirect3DTexture8* CD3DDevice::CreateTexture(int width, int height, D3DFORMAT format, D3DPOOL pool,
                                             bool renderTarget) {
  CCriticalLock lock(section_);
  if (!IsReady()) return nullptr;
  IDirect3DTexture8* texture = nullptr;
  // One mip level. A render target texture needs D3DPOOL_DEFAULT from the caller, as Direct3D
  // allows no other pool for it, and textures in that pool must be released before a reset.
  if (!_Check(device_->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1,
                                     renderTarget ? D3DUSAGE_RENDERTARGET : 0u, format, pool, &texture),
              "CD3DDevice::CreateTexture() CreateTexture()"))
    return nullptr;
  return texture;
}

IDirect3DVertexBuffer8* CD3DDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) {
  CCriticalLock lock(section_);
  if (!IsReady()) return nullptr;
  IDirect3DVertexBuffer8* buffer = nullptr;
  if (!_Check(device_->CreateVertexBuffer(length, usage, fvf, pool, &buffer),
              "CD3DDevice::CreateVertexBuffer() CreateVertexBuffer()"))
    return nullptr;
  return buffer;
}

DWORD CD3DDevice::CreateVertexShader(const DWORD* declaration, const DWORD* function) {
  CCriticalLock lock(section_);
  if (!IsReady()) return 0;
  DWORD software = 0;
  // The shader has to suit the vertex processing in use, which depends on the entry of
  // kCreateTries that worked. If the state cannot be read, software processing is assumed.
  const bool read = SUCCEEDED(device_->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &software));
  const DWORD usage = (!read || software != 0) ? D3DUSAGE_SOFTWAREPROCESSING : 0u;
  DWORD handle = 0;
  if (!_Check(device_->CreateVertexShader(declaration, function, &handle, usage),
              "CD3DDevice::CreateVertexShader() CreateVertexShader()"))
    return 0;
  return handle;
}

bool CD3DDevice::DeleteVertexShader(DWORD handle) {
  TAMSEL_DEVICE_READY();
  return _Check(device_->DeleteVertexShader(handle), "CD3DDevice::DeleteVertexShader() DeleteVertexShader()");
}

DWORD CD3DDevice::CreatePixelShader(const DWORD* function) {
  CCriticalLock lock(section_);
  if (!IsReady()) return 0;
  // Stays 0 on failure, and 0 given to SetPixelShader() means no pixel shader.
  DWORD handle = 0;
  if (!_Check(device_->CreatePixelShader(function, &handle), "CD3DDevice::CreatePixelShader() CreatePixelShader()"))
    return 0;
  return handle;
}

bool CD3DDevice::DeletePixelShader(DWORD handle) {
  TAMSEL_DEVICE_READY();
  return _Check(device_->DeletePixelShader(handle), "CD3DDevice::DeletePixelShader() DeletePixelShader()");
}

#undef TAMSEL_DEVICE_READY

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
