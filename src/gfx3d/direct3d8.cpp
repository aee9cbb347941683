#include "gfx3d/direct3d8.h"

#include <algorithm>
#include <cstring>

#include "core/debug_print.h"
#include "core/singleton.h"
#include "gfx3d/app_link.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/restore_3d_resource.h"
#include "gfx3d/system_information.h"
#include "gfx3d/texture_video_memory.h"
#include "platform/window/window.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

using Auxiliary::DebugPrint;
using Thread::CCriticalLock;

// ---- CD3DDeviceCaps ----

CD3DDeviceCaps::CD3DDeviceCaps(CDirect3D8* owner) : m_pOwner(owner) {
  std::memset(&m_Caps, 0, sizeof(m_Caps));
  DWORD total = 0, free = 0;
  Auxiliary::GetTextureVideoMemory(&total, &free);
  m_TotalTextureMemory = total;
  m_FreeTextureMemory = free;
  IDirect3D8* d3d = owner != nullptr ? owner->GetDirect3D() : nullptr;
  if (d3d == nullptr) return;
  HRESULT hr = d3d->GetDeviceCaps(static_cast<UINT>(m_AdapterOrdinal), m_DeviceType, &m_Caps);
  if (FAILED(hr)) {
    std::memset(&m_Caps, 0, sizeof(m_Caps));
    DebugPrint("CD3DDeviceCaps::CD3DDeviceCaps() GetDeviceCaps()に失敗[APIReturnValue:%s]",
               GetD3DErrorString(hr).c_str());
    return;
  }
  Auxiliary::WriteSystemInformation(this);
  // A device without pixel shaders counts as one with almost no texture memory (32 bytes),
  // which every memory threshold then treats as the smallest class.
  if (!IsPixelShaderVersion(0)) {
    if (m_TotalTextureMemory >= 32) m_TotalTextureMemory = 32;
    if (m_FreeTextureMemory >= 32) m_FreeTextureMemory = 32;
  }
}

bool CD3DDeviceCaps::IsTextureFormat(D3DFORMAT format, bool renderTarget, bool depthStencil) {
  IDirect3D8* d3d = m_pOwner != nullptr ? m_pOwner->GetDirect3D() : nullptr;
  if (d3d == nullptr) return false;
  D3DDISPLAYMODE mode{};
  HRESULT hr = d3d->GetAdapterDisplayMode(static_cast<UINT>(m_AdapterOrdinal), &mode);
  if (FAILED(hr)) {
    DebugPrint("CD3DDeviceCaps::IsTextureFormat() GetAdapterDisplayMode()に失敗[APIReturnValue:%s]",
               GetD3DErrorString(hr).c_str());
    return false;
  }
  DWORD usage = renderTarget ? D3DUSAGE_RENDERTARGET : depthStencil ? D3DUSAGE_DEPTHSTENCIL : 0u;
  hr = d3d->CheckDeviceFormat(static_cast<UINT>(m_AdapterOrdinal), m_DeviceType, mode.Format, usage,
                              D3DRTYPE_TEXTURE, format);
  if (FAILED(hr)) {
    DebugPrint("CD3DDeviceCaps::IsTextureFormat() CheckDeviceFormat()に失敗[APIReturnValue:%s]",
               GetD3DErrorString(hr).c_str());
    return false;
  }
  return true;
}

bool CD3DDeviceCaps::IsPixelShaderVersion(int minor) {
  const DWORD version = m_Caps.PixelShaderVersion;
  const int major_part = static_cast<int>((version >> 8) & 0xFFu);
  const int minor_part = static_cast<int>(version & 0xFFu);
  return major_part >= 1 && minor_part >= minor;
}

void CD3DDeviceCaps::AddAllocatedTextureBytes(int bytes) {
  CCriticalLock lock(counter_section_);
  allocated_texture_bytes_ += bytes;
}

int CD3DDeviceCaps::GetAllocatedTextureBytes() {
  CCriticalLock lock(counter_section_);
  return allocated_texture_bytes_;
}

// ---- CDirect3D8 ----

CDirect3D8::CDirect3D8(HWND window) : window_(window) {
  direct3d_ = Direct3DCreate8(D3D_SDK_VERSION);
  if (direct3d_ == nullptr) {
    static const char kMessage[] = "CDirect3D8::CDirect3D8() Direct3D作成に失敗しました";
    DebugPrint("%s", kMessage);
    std::string text = std::string(kMessage) + "\r\n" + "DirectX8に対応したデバイスドライバが必要です。";
    MessageBoxA(nullptr, text.c_str(), "error", MB_ICONERROR);
    return;
  }
  // The device reads the memory figures while it is made, so the capabilities come first.
  caps_ = new CD3DDeviceCaps(this);
  device_ = new CD3DDevice(this);
}

CDirect3D8::~CDirect3D8() {
  delete device_;
  device_ = nullptr;
  delete caps_;
  caps_ = nullptr;
  if (direct3d_ != nullptr) direct3d_->Release();
  direct3d_ = nullptr;
}

IDirect3DDevice8* CDirect3D8::CreateDevice(D3DPRESENT_PARAMETERS* params, D3DDEVTYPE type, DWORD behavior) {
  if (direct3d_ == nullptr) return nullptr;
  IDirect3DDevice8* device = nullptr;
  HRESULT hr = direct3d_->CreateDevice(0, type, window_, behavior, params, &device);
  if (FAILED(hr)) {
    DebugPrint("CDirect3D8::CreateDevice() CreateDevice()に失敗[APIReturnValue:%s]", GetD3DErrorString(hr).c_str());
    if (device != nullptr) device->Release();
    return nullptr;
  }
  return device;
}

bool CDirect3D8::GetAdapterDisplayMode(D3DDISPLAYMODE* mode) {
  std::memset(mode, 0, sizeof(*mode));
  if (direct3d_ == nullptr) return false;
  HRESULT hr = direct3d_->GetAdapterDisplayMode(0, mode);
  if (FAILED(hr)) {
    std::memset(mode, 0, sizeof(*mode));
    DebugPrint("CDirect3D8::GetAdapterDisplayMode() GetAdapterDisplayMode()に失敗[APIReturnValue:%s]",
               GetD3DErrorString(hr).c_str());
    return false;
  }
  return true;
}

bool CDirect3D8::FindDisplayMode(int width, int height) {
  if (direct3d_ == nullptr) return false;
  const UINT count = direct3d_->GetAdapterModeCount(0);
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode{};
    if (FAILED(direct3d_->EnumAdapterModes(0, i, &mode))) continue;
    if (static_cast<int>(mode.Width) == width && static_cast<int>(mode.Height) == height) return true;
  }
  return false;
}

// ---- CDirect3D8Manager ----

CDirect3D8Manager* CDirect3D8Manager::GetInstance() {
  // The restore manager is made first so that it outlives this list: devices still listed at
  // exit run their destroy walk from this list's destructor.
  static CRestore3DResourceManager* const restore = CRestore3DResourceManager::GetInstance();
  (void)restore;
  return Thread::GetSingleton<CDirect3D8Manager>();
}

CDirect3D8Manager::~CDirect3D8Manager() {
  if (!list_.empty()) {
    DebugPrint("CDirect3D8Manager::~CDirect3D8Manager() Direct3Dが解放されずにいるものがあります");
    for (CDirect3D8* d : list_) delete d;
    list_.clear();
  }
}

bool CDirect3D8Manager::Initialize(HWND window) {
  auto listed = [&] {
    for (CDirect3D8* d : list_)
      if (d->GetWindowHandle() == window) return true;
    return false;
  };
  auto refuse = [] {
    DebugPrint("CDirect3DManager::Initialize() hWndにDirect3Dが複数作成されようとしました");
    return false;
  };
  {
    CCriticalLock lock(section_);
    if (listed()) return refuse();
  }
  // Made outside the list's lock: the device takes its own lock while it is made, and the
  // resources it calls look the device up in this list under the device lock.
  auto* created = new CDirect3D8(window);
  if (created->GetDirect3D() == nullptr) {
    delete created;
    return false;
  }
  {
    CCriticalLock lock(section_);
    if (!listed()) {
      list_.push_back(created);
      return true;
    }
  }
  delete created;  // another thread listed the window meanwhile
  return refuse();
}

void CDirect3D8Manager::Finalize(HWND window) {
  CDirect3D8* found = nullptr;
  {
    CCriticalLock lock(section_);
    for (CDirect3D8* d : list_)
      if (d->GetWindowHandle() == window) {
        found = d;
        break;
      }
  }
  if (found == nullptr) return;
  // The device is shut down outside the list's lock while it is still listed: its destroy walk
  // takes the device lock, which a loading thread may hold while it looks its device up here,
  // and the resources it calls still find their device.
  if (found->GetDevice() != nullptr) found->GetDevice()->Shutdown();
  {
    CCriticalLock lock(section_);
    auto it = std::find(list_.begin(), list_.end(), found);
    if (it == list_.end()) return;  // finalised meanwhile by another caller
    list_.erase(it);
  }
  delete found;
}

CDirect3D8* CDirect3D8Manager::GetDirect3D8(HWND window) {
  CCriticalLock lock(section_);
  for (CDirect3D8* d : list_)
    if (d->GetWindowHandle() == window) return d;
  return nullptr;
}

// ---- CD3DDeviceReference ----

CD3DDevice* CD3DDeviceReference::GetD3DDevice() {
  HWND window = CurrentWindowKey();
  if (window == nullptr) return nullptr;
  CDirect3D8* d = CDirect3D8Manager::GetInstance()->GetDirect3D8(window);
  return d != nullptr ? d->GetDevice() : nullptr;
}

CD3DDeviceCaps* CD3DDeviceReference::GetD3DDeviceCaps() {
  HWND window = CurrentWindowKey();
  if (window == nullptr) return nullptr;
  CDirect3D8* d = CDirect3D8Manager::GetInstance()->GetDirect3D8(window);
  return d != nullptr ? d->GetDeviceCaps() : nullptr;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
