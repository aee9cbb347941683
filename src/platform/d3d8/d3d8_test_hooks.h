// Figures the Direct3D 8 stand-in reports, and the hooks tests use to change them, to make
// calls fail, to lose a device and to read what was presented.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"

namespace platform {

// What the adapter and the device report. Defaults are the project figures.
// Desktop figures left 0 follow the window system (desktop or emulated mode and depth).
struct D3D8Figures {
  UINT desktop_width = 0;
  UINT desktop_height = 0;
  UINT refresh_rate = 0;
  D3DFORMAT adapter_format = D3DFMT_UNKNOWN;
  // Adapter modes besides the desktop size (all at refresh_rate in adapter_format).
  std::vector<SIZE> window_modes = {{1280, 720}, {1024, 576}, {800, 450}, {1280, 960}, {1024, 768}, {800, 600}};
  DWORD pixel_shader_version = D3DPS_VERSION(1, 4);
  DWORD vertex_shader_version = D3DVS_VERSION(1, 1);
  DWORD max_texture_width = 2048;
  DWORD max_texture_height = 2048;
  bool square_only = false;
  DWORD max_blend_stages = 8;
  bool hardware_tnl = true;
  // Texture memory has one figure, DirectDraw's GetAvailableVidMem (platform::
  // SetDirectDrawVideoMemory), which the device capabilities read.
  std::vector<D3DFORMAT> texture_formats = {20, 21, 22, 23, 24, 25, 26, 27, 29, 30};
  std::vector<D3DFORMAT> render_target_formats = {21, 22, 23, 24};
  // Depth-stencil surfaces hold their values but no draw tests against them: no Part draws with
  // the depth test on.
  std::vector<D3DFORMAT> depth_formats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
  // Client size used for a back buffer of width or height 0 when the window is unknown.
  UINT default_client_width = 1280;
  UINT default_client_height = 720;
  // D3DSWAPEFFECT_COPY_VSYNC waits for the next 60 Hz tick of the clock.
  bool vsync_pacing = true;
};

// The figures in force (changes apply to objects and devices made afterwards, and to
// adapter queries at once).
D3D8Figures& D3D8Config();
void ResetD3D8Config();

// Failure injection. name is one of "Direct3DCreate8", "GetDeviceCaps", "CheckDeviceFormat",
// "CreateDevice", "Reset", "CreateTexture", "CreateImageSurface", "CreateDepthStencilSurface",
// "SetRenderTarget", "LockRect", "CopyRects",
// "CreateVertexBuffer", "VertexBufferLock", "D3DXAssembleShader", "CreatePixelShader",
// "CreateVertexShader". times < 0 fails always. With an argument filter only calls whose
// argument matches fail (the device type of CreateDevice, the pool of CreateTexture, the
// format of CheckDeviceFormat, CreateImageSurface and LockRect's surface).
constexpr std::int64_t kAnyArgument = -1;
void FailD3D8Call(const std::string& name, int times, std::int64_t argument = kAnyArgument);
void ClearD3D8Failures();
// Consumes one injected failure of the call when one applies (used by the stand-in itself).
bool ShouldFailD3D8Call(const std::string& name, std::int64_t argument = kAnyArgument);

// Lost device. The device (or every device for null) reports D3DERR_DEVICELOST for the next
// `queries` calls of TestCooperativeLevel (forever for queries < 0, until released), then
// D3DERR_DEVICENOTRESET until a successful Reset.
void LoseD3D8Device(IDirect3DDevice8* device, int queries = -1);
void EndD3D8DeviceLoss(IDirect3DDevice8* device);
// Default-pool resources that were still alive at the device's last Reset.
int D3D8DefaultPoolAliveAtLastReset(IDirect3DDevice8* device);
// Default-pool resources alive now.
int D3D8DefaultPoolAlive(IDirect3DDevice8* device);

// The last frame a device presented, as 0x00RRGGBB pixels top row first.
struct PresentedFrame {
  HWND window = nullptr;
  int width = 0;
  int height = 0;
  RECT rect{};          // the presented rectangle of the back buffer
  DWORD time = 0;       // timeGetTime at the present
  DWORD swap_effect = 0;
  std::vector<std::uint32_t> pixels;
};
bool GetLastPresentedFrame(PresentedFrame* frame);
std::uint64_t PresentedFrameCount();
void ClearPresentedFrames();

// Reads any surface (also render targets in the default pool) as 0xAARRGGBB pixels, top row
// first, with the device's texel expansion.
std::vector<std::uint32_t> ReadD3D8Surface(IDirect3DSurface8* surface);
// Reads a depth-stencil surface: the depth field of each texel as 0..1, top row first.
std::vector<float> ReadD3D8Depth(IDirect3DSurface8* surface);

// Draw log for geometry tests: while on, every draw call a device accepts is recorded with
// what it drew with (only the newest `keep` records are kept).
struct LoggedVertex {
  float x = 0, y = 0, z = 0, rhw = 1;  // on the target, after the vertex stage
  D3DCOLOR diffuse = 0xFFFFFFFFu;
  float tex[8][2] = {};
};
struct DrawRecord {
  IDirect3DDevice8* device = nullptr;  // not referenced: compare only
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT primitive_count = 0;
  DWORD vertex_shader = 0;  // FVF code (even) or vertex shader handle (odd)
  DWORD pixel_shader = 0;   // 0: the fixed-function stages
  int coord_sets = 0;       // texture-coordinate sets the vertices carry
  IDirect3DSurface8* render_target = nullptr;  // not referenced
  D3DVIEWPORT8 viewport{};
  std::vector<DWORD> render_states;              // D3DRS_MAX values, by state number
  std::vector<std::vector<DWORD>> stage_states;  // [stage][D3DTSS_MAX values]
  IDirect3DBaseTexture8* textures[8] = {};       // bound per stage; not referenced
  std::vector<std::uint8_t> vertex_bytes;        // the vertices as the caller gave them
  UINT stride = 0;
  std::vector<LoggedVertex> vertices;            // the same after the vertex stage
};
void SetD3D8DrawLog(bool on, std::size_t keep = 4096);
std::vector<DrawRecord> D3D8DrawLog();
void ClearD3D8DrawLog();

// Rasterizer switches for tests and benchmarks: the specialised span loops (else the general
// per-pixel path does every draw) and the number of threads drawing may use (0 = automatic:
// TAMSEL_RASTER_THREADS when set, else every processor).
void SetD3D8FastPathEnabled(bool enabled);
void SetD3D8RasterThreads(int threads);
// Whether the span loops may use AVX2 where the processor has it (else SSE2 only).
void SetD3D8WideVectorsAllowed(bool allowed);
// Whether runs of draws that add weighted point samples of one texture are summed in one go
// (on by default, never with the fast paths off), and how many such runs were since the start.
void SetD3D8TapSumsFused(bool fused);
int D3D8TapSumRunsDrawn();

}  // namespace platform
