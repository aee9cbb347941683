// The one Direct3D 8 device of a window: creation with its fallbacks, reset after a loss,
// caches of the render and texture-stage states it sets, and one locked wrapper per device
// call the system makes. A failed call prints one message and gives false or null.
#pragma once

#include <string>

#include "core/critical_section.h"
#include "gfx3d/d3d_texture_pool.h"
#include "gfx3d/d3d_viewport.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3dx8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CDirect3D8;
class CD3DDeviceCaps;
class CD3DSurface;
class CD3DVertexBuffer;
class ID3DTexture;

// The text of a result code for the failure messages.
std::string GetD3DErrorString(HRESULT result);

// Devices made while this is on get a depth buffer (the system makes its devices without one;
// tests use it to reach the depth-buffer paths).
void SetDeviceDepthBufferForTest(bool on);

class CD3DDevice {
 public:
  static constexpr int kStageCount = 8;

  explicit CD3DDevice(CDirect3D8* owner);
  virtual ~CD3DDevice();
  CD3DDevice(const CD3DDevice&) = delete;
  CD3DDevice& operator=(const CD3DDevice&) = delete;

  // ---- Life cycle ----
  bool CreateDevice();
  bool CreateDevice(int width, int height, int depth);
  bool ResetDevice(int width, int height, int depth);
  // The recovery sequence: lost walk, reset (or re-creation), reset walk.
  bool Reset();
  // Runs the destruction sequence now (the destroy walk while the Direct3D device exists);
  // the destructor then has nothing left to do.
  void Shutdown();

  bool IsLost();
  bool IsReady() { return !IsLost(); }
  bool HasZBuffer() const { return has_zbuffer_; }
  bool IsInScene();
  bool IsResetFailed() const { return reset_failed_; }
  bool IsPresentSynchronized() const { return present_synchronized_; }
  SIZE GetBackBufferSize() const { return SIZE{width_, height_}; }
  int GetColorDepth() const { return depth_; }
  D3DFORMAT GetBackBufferFormat();
  CD3DDeviceCaps* GetDeviceCaps();
  CDirect3D8* GetDirect3D8() const { return owner_; }
  IDirect3DDevice8* GetDirect3DDevice8() const { return device_; }
  // The device lock. A texture operation that calls the device takes it before its own lock.
  Thread::CCriticalSection& GetCriticalSection() { return section_; }
  // Byte limit of the render-texture pool, from the texture memory at construction.
  int GetTexturePoolByteLimit() const { return texture_pool_limit_; }
  // The render-texture pool; its operations run under the device lock.
  CD3DTexturePool* GetTexturePool() { return &texture_pool_; }
  void ReleasePoolTexture(CD3DTexture* texture) { texture_pool_.ReleaseTexture(texture); }

  // ---- Cached states ----
  DWORD GetRenderState() const { return cull_mode_; }
  bool IsZBufferEnabled() const { return z_enable_; }
  bool IsZBufferWriteEnabled() const { return z_write_; }
  bool IsAlphaBlendEnabled() const { return alpha_blend_; }
  bool IsLightEnabled() const { return lighting_; }
  CD3DVertexBuffer* GetVertexBuffer() const { return vertex_buffer_; }
  ID3DTexture* GetTexture(int stage) const;
  DWORD GetVertexShader() const { return vertex_shader_; }
  DWORD GetPixelShader() const { return pixel_shader_; }
  const CD3DMaterial& GetMaterial() const { return material_; }

  // ---- Setters ----
  bool ClearTarget(DWORD color);
  bool ClearZBuffer(float z);
  bool SetVertexShader(DWORD handle);
  bool SetVertexShaderConstant(const void* data);
  bool SetVertexBuffer(CD3DVertexBuffer* buffer);
  bool SetRenderState(DWORD cullMode);
  bool EnableZBuffer(bool test, bool write);
  bool EnableAlphaBlend(bool enable);
  bool SetAlphaBlendMode(DWORD sourceBlend, DWORD destBlend);
  bool EnableLight(bool enable);
  bool SetViewTransform(const D3DXMATRIX* matrix);
  bool SetProjectionTransform(const D3DXMATRIX* matrix);
  bool SetPerspectiveTransform(float nearZ, float farZ, float fieldOfView);
  bool SetTexture(ID3DTexture* texture, int stage);
  bool SetTextureAddressMode(int stage, DWORD u, DWORD v);
  bool SetTextureFilter(int stage, DWORD minFilter, DWORD magFilter);
  bool SetTextureColorBlendMode(int stage, DWORD op, DWORD arg1);
  bool SetTextureAlphaBlendMode(int stage, DWORD op, DWORD arg1, DWORD arg2);
  bool SetPixelShader(DWORD handle);
  bool SetPixelShaderConstant(const void* data, DWORD count);
  // Fixed-value setters of the default states.
  bool EnableDither();
  bool EnableSpecular();
  bool EnableAntialias();
  bool SetShadeMode();
  bool SetZBufferFunc();
  bool EnableStencil();
  bool EnableAlphaBlendTest();
  bool SetAlphaBlendTestFunc();
  bool SetLightAmbient();
  bool SetMaterial();
  bool EnableFog();
  bool SetFogColor();
  bool SetFogRange();

  // ---- Scenes, targets and drawing ----
  bool BeginScene();
  bool EndScene();
  bool Present();
  bool Present(const RECT* rect);
  bool SetViewport(const CD3DViewport* viewport);
  CD3DViewport GetViewport();
  bool DefaultViewport();
  IDirect3DSurface8* GetBackBuffer();
  IDirect3DSurface8* GetRenderTargetSurface();
  IDirect3DSurface8* GetRenderZBufferSurface();
  bool SetRenderTarget(CD3DSurface* target);
  bool SetRenderTargetAndZBuffer(CD3DSurface* target, CD3DSurface* depth);
  bool SetRenderTargetTexture(ID3DTexture* texture);
  bool DefaultRenderTargetAndZBuffer();
  bool CopyRects(IDirect3DSurface8* destination, IDirect3DSurface8* source, const POINT* destPoint,
                 const RECT* sourceRect);
  bool DrawPrimitive();
  bool DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);
  bool ResourceManagerDiscardBytes();

  // ---- Resource creation ----
  IDirect3DSurface8* CreateSurface(int width, int height, D3DFORMAT format);
  IDirect3DSurface8* CreateStencilSurface(int width, int height, D3DFORMAT format);
  IDirect3DTexture8* CreateTexture(int width, int height, D3DFORMAT format, D3DPOOL pool, bool renderTarget);
  IDirect3DVertexBuffer8* CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  DWORD CreateVertexShader(const DWORD* declaration, const DWORD* function);
  bool DeleteVertexShader(DWORD handle);
  DWORD CreatePixelShader(const DWORD* function);
  bool DeletePixelShader(DWORD handle);

  bool _IsDeviceLost();
  bool _SetDefaultStates();

 private:
  struct StageCache {
    ID3DTexture* texture = nullptr;
    DWORD address_u = 0, address_v = 0;
    DWORD min_filter = 0, mag_filter = 0;
    DWORD color_op = 0, color_arg1 = 0, color_arg2 = 0;
    DWORD alpha_op = 0, alpha_arg1 = 0, alpha_arg2 = 0;
  };

  void _ReleaseDevice();
  void _ReleaseSavedTargets();
  void _SaveTargets();
  // Fills the presentation parameters for the depth (0 windowed) and applies the swap-effect rule.
  void _FillParameters(D3DPRESENT_PARAMETERS* params, int width, int height, int depth, const D3DDISPLAYMODE& mode);
  bool _TryCreate(D3DPRESENT_PARAMETERS* params);
  // A caching render-state setter.
  bool _State(D3DRENDERSTATETYPE state, DWORD value, DWORD* cache, const char* what);
  bool _State(D3DRENDERSTATETYPE state, bool value, bool* cache, const char* what);
  bool _StageState(int stage, D3DTEXTURESTAGESTATETYPE type, DWORD value, DWORD* cache, const char* what);
  bool _Check(HRESULT hr, const char* what);

  Thread::CCriticalSection section_;
  CD3DTexturePool texture_pool_{&section_};
  CDirect3D8* owner_;
  IDirect3DDevice8* device_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  D3DFORMAT back_buffer_format_ = D3DFMT_UNKNOWN;
  int depth_ = 0;
  bool in_scene_ = false;
  bool present_synchronized_ = false;
  int texture_pool_limit_ = 0;
  bool force_ = true;

  DWORD vertex_shader_ = 0;
  CD3DVertexBuffer* vertex_buffer_ = nullptr;
  bool dither_ = false, specular_ = false, antialias_ = false;
  DWORD shade_mode_ = 0, fill_mode_ = 0;
  DWORD cull_mode_ = 0;
  bool z_enable_ = false, z_write_ = false;
  DWORD z_func_ = 0;
  bool stencil_ = false;
  bool alpha_blend_ = false;
  DWORD src_blend_ = 0, dest_blend_ = 0;
  bool alpha_test_ = false;
  DWORD alpha_func_ = 0, alpha_ref_ = 0;
  bool lighting_ = false;
  DWORD ambient_ = 0;
  CD3DMaterial material_;
  StageCache stages_[kStageCount];
  bool fog_ = false;
  DWORD fog_color_ = 0;
  DWORD fog_start_ = 0, fog_end_ = 0;  // float bits
  bool range_fog_ = false;
  DWORD pixel_shader_ = 0;

  IDirect3DSurface8* saved_target_ = nullptr;
  IDirect3DSurface8* saved_depth_ = nullptr;
  CD3DViewport default_viewport_;
  bool has_zbuffer_ = false;
  bool reset_failed_ = false;
  bool shut_down_ = false;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
