// The software Direct3D 8 device: render and stage states, resources, shaders, vertex
// processing, drawing through the rasterizer, present and the lost state.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/d3d8/rasterizer.h"
#include "platform/d3d8/ref_counted.h"
#include "platform/d3d8/resources.h"
#include "platform/d3d8/shader.h"

namespace platform::d3d8 {

// The capability record with the configured figures.
void FillCaps(D3DCAPS8* caps);
// The adapter's current mode: the configured figures, else the window system's desktop.
D3DDISPLAYMODE AdapterDisplayMode();

// The window seam: the client size of a window (false when unknown) and the hand-over of a
// presented frame (0x00RRGGBB, top row first) to the window's client image: `fill` writes the
// image (width * height pixels) under the window system's lock (false, without a call, for no
// window), then the image is shown.
bool WindowClientSize(HWND window, int* width, int* height);
bool WindowMinimized(HWND window);
bool FillWindowImage(HWND window, int width, int height, const std::function<void(std::uint32_t* image)>& fill);
void ShowWindowImage(HWND window);
// A buffer of width * height pixels for the next presented frame, recycled from an earlier
// one. With `keep_last` it holds the last presented frame when that has the same size (else
// black): a rectangle present changes only the rectangle.
std::vector<std::uint32_t> TakeFrameBuffer(int width, int height, bool keep_last);
// Keeps a presented frame for GetLastPresentedFrame.
void StorePresentedFrame(PresentedFrame&& frame);
// The draw log: whether it is on, and the record of one draw.
bool DrawLogOn();
void LogDraw(DrawRecord&& record);

class Device final : public RefCounted<IDirect3DDevice8> {
 public:
  Device(IDirect3D8* object, HWND focus_window, DWORD behavior);
  ~Device() override;

  // Makes the back buffer from the parameters; false when they cannot be met.
  HRESULT Initialize(D3DPRESENT_PARAMETERS* params);

  // Test hooks.
  void Lose(int queries);
  void EndLoss();
  int default_pool_alive_at_reset() const { return default_alive_at_reset_; }
  int DefaultPoolAlive() const;


  HRESULT TestCooperativeLevel() override;
  HRESULT GetDirect3D(IDirect3D8** object) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND override_window, const void* dirty_region) override;
  HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** buffer) override;
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                    IDirect3DSurface8** surface) override;
  HRESULT CopyRects(IDirect3DSurface8* source, const RECT* source_rects, UINT count, IDirect3DSurface8* destination,
                    const POINT* dest_points) override;
  HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** target) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** depth) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT GetMaterial(D3DMATERIAL8* material) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride) override;
  HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override;
  HRESULT SetVertexShader(DWORD handle) override;
  HRESULT GetVertexShader(DWORD* handle) override;
  HRESULT DeleteVertexShader(DWORD handle) override;
  HRESULT SetVertexShaderConstant(DWORD first_register, const void* data, DWORD register_count) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
  HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override;
  HRESULT SetPixelShader(DWORD handle) override;
  HRESULT GetPixelShader(DWORD* handle) override;
  HRESULT DeletePixelShader(DWORD handle) override;
  HRESULT SetPixelShaderConstant(DWORD first_register, const void* data, DWORD register_count) override;
  HRESULT ResourceManagerDiscardBytes(DWORD bytes) override;

 private:
  struct VertexShader {
    ShaderProgram program;
    int input_type[16];  // declaration type per input register, -1 when unused
    int input_offset[16];
  };
  enum class Loss { kNone, kLost, kNotReset };

  void FollowWindowState();
  void SetDefaultStates();
  void ReleaseBindings();
  bool MakeBackBuffer(D3DPRESENT_PARAMETERS* params);
  void BindDepth(Surface* depth);
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitive_count, const std::uint8_t* data, std::size_t size, UINT stride);
  bool FetchVertices(const std::uint8_t* data, UINT stride, UINT count, std::vector<RasterVertex>* out,
                     int* coord_sets);
  void ToScreen(const float clip[4], RasterVertex* v) const;
  RECT ViewportClip() const;
  void LogDrawCall(D3DPRIMITIVETYPE type, UINT primitive_count, const std::uint8_t* data, UINT count, UINT stride,
                   const std::vector<RasterVertex>& vertices, int coord_sets);

  std::recursive_mutex mutex_;
  IDirect3D8* object_;
  HWND window_;
  DWORD behavior_;
  D3DPRESENT_PARAMETERS params_{};
  std::shared_ptr<DeviceLink> link_;
  Surface* back_buffer_ = nullptr;
  Surface* render_target_ = nullptr;
  Surface* auto_depth_ = nullptr;     // the automatic depth-stencil surface, when asked for
  Surface* depth_stencil_ = nullptr;  // the bound depth-stencil surface (referenced), or none
  D3DVIEWPORT8 viewport_{};
  DWORD render_states_[D3DRS_MAX] = {};
  DWORD stage_states_[kMaxStages][D3DTSS_MAX] = {};
  Texture* textures_[kMaxStages] = {};
  VertexBuffer* stream_ = nullptr;
  UINT stream_stride_ = 0;
  DWORD vertex_shader_ = 0;
  DWORD pixel_shader_ = 0;
  std::map<DWORD, VertexShader> vertex_shaders_;
  std::map<DWORD, ShaderProgram> pixel_shaders_;
  DWORD next_handle_ = 1;
  float vs_constants_[96][4] = {};
  float ps_constants_[8][4] = {};
  D3DMATRIX world_{}, view_{}, projection_{};
  D3DMATERIAL8 material_{};
  bool in_scene_ = false;
  Loss loss_ = Loss::kNone;
  int lost_queries_ = 0;
  bool minimized_loss_ = false;
  int default_alive_at_reset_ = 0;
};

}  // namespace platform::d3d8
