// The Direct3D 8 object: adapter 0, its modes, format support, capabilities and devices.
#include <algorithm>
#include <atomic>

#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/ref_counted.h"

namespace platform::d3d8 {

namespace {

// Answers the questions a program asks before it has a device, then makes the device. Modes,
// formats and capabilities come from the configured figures and the adapter's current mode, read
// afresh on each call, so the object holds no state beyond its reference count. The same figures
// decide whether device creation may use hardware vertex processing. Several calls also consult a
// test hook that can make them fail.
std::vector<D3DDISPLAYMODE> AdapterModes() {
  const D3D8Figures& f = D3D8Config();
  D3DDISPLAYMODE desktop = AdapterDisplayMode();
  std::vector<D3DDISPLAYMODE> modes;
  auto add = [&](UINT w, UINT h) {
    for (const D3DDISPLAYMODE& m : modes) {
      // A size is listed once, so a desktop of 800x600 that is also a configured window mode adds
      // nothing.
      if (m.Width == w && m.Height == h) return;
    }
    modes.push_back(D3DDISPLAYMODE{w, h, desktop.RefreshRate, desktop.Format});
  };
  for (const SIZE& s : f.window_modes) add(static_cast<UINT>(s.cx), static_cast<UINT>(s.cy));
  add(desktop.Width, desktop.Height);
  // Ordered by width, then height: 1280x720 comes before 1280x1024, and both after 1024x768.
  std::sort(modes.begin(), modes.end(), [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    return a.Width != b.Width ? a.Width < b.Width : a.Height < b.Height;
  });
  return modes;
}

bool Listed(const std::vector<D3DFORMAT>& list, D3DFORMAT f) {
  return std::find(list.begin(), list.end(), f) != list.end();
}

class Object final : public RefCounted<IDirect3D8> {
 public:
  UINT GetAdapterCount() override { return 1; }

  UINT GetAdapterModeCount(UINT adapter) override {
    return adapter == 0 ? static_cast<UINT>(AdapterModes().size()) : 0;
  }

  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override {
    if (adapter != 0 || out == nullptr) return D3DERR_INVALIDCALL;
    // The list is rebuilt here, so an index matches an earlier GetAdapterModeCount only while the
    // figures and the desktop mode stay the same.
    std::vector<D3DDISPLAYMODE> modes = AdapterModes();
    if (mode >= modes.size()) return D3DERR_INVALIDCALL;
    *out = modes[mode];
    return D3D_OK;
  }

  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override {
    if (adapter != 0 || out == nullptr) return D3DERR_INVALIDCALL;
    *out = AdapterDisplayMode();
    return D3D_OK;
  }

  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resource_type,
                            D3DFORMAT format) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (ShouldFailD3D8Call("CheckDeviceFormat", format)) return D3DERR_NOTAVAILABLE;
    if (resource_type != D3DRTYPE_TEXTURE && resource_type != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
    const D3D8Figures& f = D3D8Config();
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
      // Depth-stencil surfaces only; no depth textures.
      return resource_type == D3DRTYPE_SURFACE && Listed(f.depth_formats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // A render target has to be in both lists: passing this test still leaves the texture format
    // test below.
    if ((usage & D3DUSAGE_RENDERTARGET) && !Listed(f.render_target_formats, format)) return D3DERR_NOTAVAILABLE;
    return Listed(f.texture_formats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS8* caps) override {
    if (adapter != 0 || caps == nullptr) return D3DERR_INVALIDCALL;
    if (ShouldFailD3D8Call("GetDeviceCaps")) return D3DERR_INVALIDDEVICE;
    FillCaps(caps);
    return D3D_OK;
  }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window, DWORD behavior,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override {
    // The result is nulled before the other checks, so a caller sees null after any later failure.
    if (device == nullptr) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != 0 || params == nullptr) return D3DERR_INVALIDCALL;
    if (type < D3DDEVTYPE_HAL || type > D3DDEVTYPE_SW) return D3DERR_INVALIDCALL;
    if (ShouldFailD3D8Call("CreateDevice", type)) return D3DERR_NOTAVAILABLE;
    DWORD processing = behavior & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                   D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one of the three flags must be set: none gives 0 and two give a sum, and neither
    // equals a single flag.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING) {
      return D3DERR_INVALIDCALL;
    }
    // Mixed processing has its own flag, so it passes here even without hardware_tnl.
    if ((behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) && !D3D8Config().hardware_tnl) return D3DERR_NOTAVAILABLE;
    auto* d = new Device(this, focus_window, behavior);
    HRESULT hr = d->Initialize(params);
    // Released, not deleted, because the device is reference counted; *device stays null.
    if (FAILED(hr)) {
      d->Release();
      return hr;
    }
    *device = d;
    return D3D_OK;
  }
};

}  // namespace

}  // namespace platform::d3d8

IDirect3D8* Direct3DCreate8(UINT sdk_version) {
  if (sdk_version != D3D_SDK_VERSION) return nullptr;
  if (platform::ShouldFailD3D8Call("Direct3DCreate8")) return nullptr;
  return new platform::d3d8::Object();
}
