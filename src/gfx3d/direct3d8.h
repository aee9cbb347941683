// The per-window Direct3D 8 object with its device and capability record, the process-wide
// list of them, and the base through which every Graphics3D object finds the device of the
// calling thread's window.
#pragma once

#include <vector>

#include "core/critical_section.h"
#include "platform/d3d8/d3d8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CDirect3D8;
class CD3DDevice;

class CD3DDeviceCaps {
 public:
  explicit CD3DDeviceCaps(CDirect3D8* owner);
  virtual ~CD3DDeviceCaps() = default;
  CD3DDeviceCaps(const CD3DDeviceCaps&) = delete;
  CD3DDeviceCaps& operator=(const CD3DDeviceCaps&) = delete;

  // Whether textures of the format (with the usage the flags name) can be made.
  bool IsTextureFormat(D3DFORMAT format, bool renderTarget, bool depthStencil);
  // Pixel shader major version at least 1 and minor version at least `minor`.
  bool IsPixelShaderVersion(int minor);

  CDirect3D8* GetOwner() const { return m_pOwner; }
  const D3DCAPS8& GetCaps() const { return m_Caps; }
  DWORD GetTotalTextureMemory() const { return m_TotalTextureMemory; }
  DWORD GetFreeTextureMemory() const { return m_FreeTextureMemory; }

  // The bytes held in textures (width x height x 4 each), changed by the textures.
  void AddAllocatedTextureBytes(int bytes);
  int GetAllocatedTextureBytes();

  int m_AdapterOrdinal = 0;
  D3DDEVTYPE m_DeviceType = D3DDEVTYPE_HAL;
  CDirect3D8* m_pOwner;
  D3DCAPS8 m_Caps{};
  DWORD m_TotalTextureMemory = 0;
  DWORD m_FreeTextureMemory = 0;

 private:
  int allocated_texture_bytes_ = 0;
  Thread::CCriticalSection counter_section_;
};

class CDirect3D8 {
 public:
  explicit CDirect3D8(HWND window);
  virtual ~CDirect3D8();
  CDirect3D8(const CDirect3D8&) = delete;
  CDirect3D8& operator=(const CDirect3D8&) = delete;

  // IDirect3D8::CreateDevice on adapter 0 with the window as focus window.
  IDirect3DDevice8* CreateDevice(D3DPRESENT_PARAMETERS* params, D3DDEVTYPE type, DWORD behavior);
  // The current mode of adapter 0 (zero on failure).
  bool GetAdapterDisplayMode(D3DDISPLAYMODE* mode);
  // Adapter 0 lists a mode of exactly this size (any format and refresh rate).
  bool FindDisplayMode(int width, int height);

  HWND GetWindowHandle() const { return window_; }
  IDirect3D8* GetDirect3D() const { return direct3d_; }
  CD3DDevice* GetDevice() const { return device_; }
  CD3DDeviceCaps* GetDeviceCaps() const { return caps_; }

 private:
  HWND window_;
  IDirect3D8* direct3d_ = nullptr;
  CD3DDevice* device_ = nullptr;
  CD3DDeviceCaps* caps_ = nullptr;
};

class CDirect3D8Manager {
 public:
  static CDirect3D8Manager* GetInstance();

  bool Initialize(HWND window);
  void Finalize(HWND window);
  CDirect3D8* GetDirect3D8(HWND window);

  CDirect3D8Manager() = default;
  virtual ~CDirect3D8Manager();
  CDirect3D8Manager(const CDirect3D8Manager&) = delete;
  CDirect3D8Manager& operator=(const CDirect3D8Manager&) = delete;

 private:
  std::vector<CDirect3D8*> list_;
  Thread::CCriticalSection section_;
};

class CD3DDeviceReference {
 public:
  virtual ~CD3DDeviceReference() = default;
  // The device of the calling thread's application window, or null.
  static CD3DDevice* GetD3DDevice();
  static CD3DDeviceCaps* GetD3DDeviceCaps();
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
