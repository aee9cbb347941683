/*
 * Wraps DirectDraw 7 for windows and off-screen surfaces. The manager makes one object per window,
 * adds it to a locked list once it has a working interface, and hands out borrowed pointers by
 * window. Surface wrappers register themselves on construction, then create their surface through
 * their object's interface and record the pixel layout they really got. When a DirectDraw object
 * is destroyed, it first asks the surface registry to release its surfaces, then drops its own
 * interface, and gives back COM last.
 */
#include "gfx2d/direct_draw.h"

#include <algorithm>
#include <cstring>

#include "app/change_display.h"
#include "core/com_initialize.h"
#include "core/debug_print.h"
#include "gfx2d/pixel_format.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

using Auxiliary::DebugPrint;
using Thread::CCriticalLock;

namespace {
// Used both for a new object and when leaving full screen. DDSCL_MULTITHREADED makes DirectDraw
// guard its own calls with a lock.
constexpr DWORD kNormalLevel = DDSCL_NORMAL | DDSCL_MULTITHREADED;  // 0x408

// Depth of the current desktop, used as a stand-by when a display-format surface cannot describe
// itself.
int ScreenBitsPerPixel() {
  HDC screen = ::GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ::ReleaseDC(nullptr, screen);
  return bits;
}

// The lookup handed to the display changer. It returns a borrowed interface with no reference
// added, or null for a window without DirectDraw.
IDirectDraw7* WindowDirectDraw(HWND window) {
  CDirectDraw* dd = CDirectDrawManager::GetInstance()->GetDirectDraw(window);
  return dd != nullptr ? dd->m_pDirectDraw : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// CDirectDrawClipper

CDirectDrawClipper::CDirectDrawClipper(CDirectDraw* directDraw) {
  // Every failure here ends with clipper_ null, so a non-null clipper_ is one that is bound to the
  // window.
  IDirectDraw7* dd = directDraw ? directDraw->m_pDirectDraw : nullptr;
  if (dd == nullptr || FAILED(dd->CreateClipper(0, &clipper_, nullptr))) {
    DebugPrint("CDirectDrawClipper::CDirectDrawClipper() DirectDrawClipper作成失敗");
    clipper_ = nullptr;
    return;
  }
  // A clipper without its window has no clip list to follow, so it is released rather than kept
  // half set up.
  if (FAILED(clipper_->SetHWnd(0, directDraw->GetWindow()))) {
    DebugPrint("CDirectDrawClipper::CDirectDrawClipper() SetHWnd()に失敗しました");
    clipper_->Release();
    clipper_ = nullptr;
  }
}

CDirectDrawClipper::~CDirectDrawClipper() {
  if (clipper_ != nullptr) clipper_->Release();
}

// ---------------------------------------------------------------------------------------------
// CDirectDraw

CDirectDraw::CDirectDraw(HWND window) : window_(window) {}

// Order matters: the clipper, display mode and surfaces all go while the DirectDraw interface
// still exists, and COM is given back only after the last interface is released.
CDirectDraw::~CDirectDraw() {
  delete clipper_;
  clipper_ = nullptr;
  if (m_pDirectDraw != nullptr) {
    // Only a full-screen object has a display mode to put back. Returning to the normal level also
    // clears exclusive_.
    if (exclusive_) {
      m_pDirectDraw->RestoreDisplayMode();
      SetCooperativeLevel(kNormalLevel);
    }
    // The wrappers outlive this call but end up empty, so none of them still holds a surface of
    // the interface released next.
    CDirectDrawSurfaceManager::GetInstance()->ReleaseSurfacesOf(this);
    m_pDirectDraw->Release();
    m_pDirectDraw = nullptr;
  }
  // Balances the one counted initialisation taken in _Initialize(), also when that method failed
  // later on.
  if (com_initialized_) Thread::CountedCoUninitialize();
}

// Creates the COM object, initialises it for hardware or else emulation, sets the normal level and
// makes the clipper. On false m_pDirectDraw is null, which is what the manager tests.
bool CDirectDraw::_Initialize() {
  // The flag limits this object to one COM count, matching the single release in the destructor.
  if (!com_initialized_) {
    if (!Thread::CountedCoInitialize()) return false;
    com_initialized_ = true;
  }
  // CoCreateInstance gives an uninitialised object, so Initialize() has to succeed before other
  // DirectDraw calls can work.
  if (FAILED(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw7,
                              reinterpret_cast<void**>(&m_pDirectDraw)))) {
    m_pDirectDraw = nullptr;
    DebugPrint("CDirectDraw::_Initialize() CoCreateInstanceに失敗しました");
    return false;
  }
  // A null GUID selects the active display driver.
  if (FAILED(m_pDirectDraw->Initialize(nullptr))) {
    DebugPrint("CDirectDraw::_Initialize() HALでのInitializeに失敗しました");
    // DDCREATE_EMULATIONONLY is a special value passed in place of a GUID pointer, hence the cast.
    if (FAILED(m_pDirectDraw->Initialize(reinterpret_cast<GUID*>(DDCREATE_EMULATIONONLY)))) {
      DebugPrint("CDirectDraw::_Initialize() HELでのInitializeに失敗しました");
      // An object that initialised neither way is no DirectDraw: let it go, so the manager
      // reports the failure instead of keeping an unusable object.
      m_pDirectDraw->Release();
      m_pDirectDraw = nullptr;
      return false;
    }
  }
  // DirectDraw refuses to create surfaces until a cooperative level has been set.
  SetCooperativeLevel(kNormalLevel);
  delete clipper_;
  // The clipper's constructor reads m_pDirectDraw and the window from this object, so it comes
  // after both are ready. A failed clipper does not fail the initialisation; its GetInterface()
  // then returns null.
  clipper_ = new CDirectDrawClipper(this);
  return true;
}

bool CDirectDraw::SetCooperativeLevel(DWORD flags) {
  if (m_pDirectDraw == nullptr) return false;
  if (FAILED(m_pDirectDraw->SetCooperativeLevel(window_, flags))) return false;
  // Updated only after DirectDraw accepted the flags, so a refused change leaves the recorded
  // state as it was.
  exclusive_ = (flags & DDSCL_FULLSCREEN) != 0;
  return true;
}

// ---------------------------------------------------------------------------------------------
// CDirectDrawManager

CDirectDrawManager* CDirectDrawManager::GetInstance() { return Thread::GetSingleton<CDirectDrawManager>(); }

// The display changer sits below this layer and finds a window's object through this lookup;
// the manager exists before any object does, so every object can be found.
CDirectDrawManager::CDirectDrawManager() { AppFrame::SetDirectDrawLookup(&WindowDirectDraw); }

// The lock covers the duplicate check through to the push, so two threads cannot both add an
// object for the same window. A second call for a window returns false and keeps the first object.
bool CDirectDrawManager::Initialize(HWND window) {
  CCriticalLock lock(lock_);
  for (CDirectDraw* dd : list_) {
    if (dd->GetWindow() == window) {
      DebugPrint("CDirectDrawManager::Initialize() hWndにDirectDrawが複数作成されようとしました");
      return false;
    }
  }
  auto* dd = new CDirectDraw(window);
  if (!dd->_Initialize()) DebugPrint("CDirectDraw::CDirectDraw() DirectDraw作成に失敗しました");
  // The interface pointer decides success. Deleting the failed object also returns any COM count
  // it took.
  if (dd->m_pDirectDraw == nullptr) {
    delete dd;
    return false;
  }
  list_.push_back(dd);
  return true;
}

// An unknown window is ignored. The object leaves the list before its destructor runs, so a lookup
// cannot return one that is being torn down.
void CDirectDrawManager::Uninitialize(HWND window) {
  CCriticalLock lock(lock_);
  auto it = std::find_if(list_.begin(), list_.end(),
                         [window](CDirectDraw* dd) { return dd->GetWindow() == window; });
  if (it == list_.end()) return;
  CDirectDraw* dd = *it;
  list_.erase(it);
  delete dd;
}

// The manager keeps ownership, and the lock covers just the search: the pointer is good until
// Uninitialize() is called for that window.
CDirectDraw* CDirectDrawManager::GetDirectDraw(HWND window) {
  CCriticalLock lock(lock_);
  for (CDirectDraw* dd : list_)
    if (dd->GetWindow() == window) return dd;
  return nullptr;
}

CDirectDrawManager::~CDirectDrawManager() {
  // The lookup is withdrawn first, so the display changer no longer reaches a manager that is
  // going away.
  AppFrame::SetDirectDrawLookup(nullptr);
  if (list_.empty()) return;
  DebugPrint("CDirectDrawManager::~CDirectDrawManager() DirectDrawが解放されずにいるものがあります");
  // Objects still listed were never given to Uninitialize(). Deleting them here also releases
  // their surfaces.
  for (CDirectDraw* dd : list_) delete dd;
  list_.clear();
}

// ---------------------------------------------------------------------------------------------
// CDirectDrawSurface

CDirectDrawSurface::CDirectDrawSurface(CDirectDraw* directDraw) : direct_draw_(directDraw) {
  // Registered before any surface exists, so whatever Create() makes later is already covered by
  // the release walk.
  CDirectDrawSurfaceManager::GetInstance()->Register(this, directDraw);
}

CDirectDrawSurface::~CDirectDrawSurface() {
  // Leaves the registry first, so a walk no longer picks a wrapper whose surface is being
  // released.
  CDirectDrawSurfaceManager::GetInstance()->Unregister(this);
  // Virtual calls in a destructor stop at this class anyway; the qualified name makes that plain.
  CDirectDrawSurface::Release();
}

// Returns the wrapper to its empty state, ready for another Create(). The lock and device context
// are given back first, because both need surface_. On an empty wrapper those two calls simply
// return false.
void CDirectDrawSurface::Release() {
  Unlock();
  ReleaseDC();
  if (surface_ != nullptr) surface_->Release();
  surface_ = nullptr;
  width_ = height_ = 0;
  bit_count_ = 0;
  dc_ = nullptr;
  locked_ = false;
  system_memory_ = false;
  desc_ = {};
}

// Gives 0 by 0 for an empty wrapper and returns the caller's own pointer.
SIZE* CDirectDrawSurface::GetSize(SIZE* size) {
  size->cx = width_;
  size->cy = height_;
  return size;
}

// Derived from the bit count, so alpha is not reported: a surface asked for as A8R8G8B8 has 32
// bits and answers X8R8G8B8. An empty wrapper answers 0.
D3DFORMAT CDirectDrawSurface::GetFormat() {
  switch (bit_count_) {
    case 15: return D3DFMT_X1R5G5B5;
    case 16: return D3DFMT_R5G6B5;
    case 24: return D3DFMT_R8G8B8;
    case 32: return D3DFMT_X8R8G8B8;
    default: return static_cast<D3DFORMAT>(0);
  }
}

HDC CDirectDrawSurface::GetDC() {
  if (!IsCreated()) return nullptr;
  // Calls do not nest: repeated calls share one handle, and a single ReleaseDC() ends it for all
  // of them.
  if (dc_ != nullptr) return dc_;
  // This only logs; the result of the surface's own GetDC() below decides.
  if (locked_) DebugPrint("CDirectDrawSurface::GetDC() Lock中にデバイスコンテキストを取得できません");
  HDC dc = nullptr;
  if (FAILED(surface_->GetDC(&dc))) return nullptr;
  dc_ = dc;
  return dc_;
}

bool CDirectDrawSurface::ReleaseDC() {
  if (!IsCreated() || dc_ == nullptr) return false;
  const HRESULT hr = surface_->ReleaseDC(dc_);
  // Forgotten even when the call failed, so that a stale handle does not block every later Lock().
  dc_ = nullptr;
  return SUCCEEDED(hr);
}

// Locks the whole surface and keeps the description for GetBits() and GetPitch(). It is refused
// while a lock or a device context is outstanding, so each Lock() needs its Unlock() before the
// next.
bool CDirectDrawSurface::Lock() {
  if (!IsCreated()) return false;
  if (locked_) {
    DebugPrint("CDirectDrawSurface::Lock() Lock中に再度lockしようとしました");
    return false;
  }
  if (dc_ != nullptr) {
    DebugPrint("CDirectDrawSurface::Lock() デバイスコンテキスト取得中にLockはできません");
    return false;
  }
  desc_ = {};
  // DirectDraw checks dwSize, so it must be set again after the structure is cleared.
  desc_.dwSize = kDdSurfaceDesc2Size32;
  // DDLOCK_WAIT makes the call wait while the surface is busy instead of returning at once.
  if (FAILED(surface_->Lock(nullptr, &desc_, DDLOCK_WAIT, nullptr))) {
    desc_ = {};
    return false;
  }
  locked_ = true;
  return true;
}

bool CDirectDrawSurface::Unlock() {
  if (!IsCreated() || !locked_) return false;
  const HRESULT hr = surface_->Unlock(nullptr);
  // The state and the pixel address are dropped whatever the result, so GetBits() returns null
  // from here on.
  locked_ = false;
  desc_ = {};
  return SUCCEEDED(hr);
}

BYTE* CDirectDrawSurface::GetBits() {
  return locked_ ? static_cast<BYTE*>(desc_.lpSurface) : nullptr;
}

// The pitch may be larger than the width in bytes, so step rows by this value.
int CDirectDrawSurface::GetPitch() { return locked_ ? desc_.lPitch : 0; }

// A null rectangle means the whole surface, and rectangles of different sizes stretch the picture.
// With colorKey, the key set on the source surface decides which pixels are skipped.
bool CDirectDrawSurface::Blt(IDDrawSurface* source, RECT* destRect, RECT* sourceRect,
                             bool colorKey) {
  if (!IsCreated() || source == nullptr || !source->IsCreated()) return false;
  const DWORD flags = DDBLT_WAIT | (colorKey ? DDBLT_KEYSRC : 0);
  return SUCCEEDED(surface_->Blt(destRect, source->GetInterface(), sourceRect, flags, nullptr));
}

// Copies without stretching, to a top-left position instead of a rectangle. BltFast has its own
// flag set, so the DDBLT values used in Blt() must not be passed here.
bool CDirectDrawSurface::BltFast(IDDrawSurface* source, int x, int y, RECT* sourceRect,
                                 bool colorKey) {
  if (!IsCreated() || source == nullptr || !source->IsCreated()) return false;
  const DWORD flags = DDBLTFAST_WAIT | (colorKey ? DDBLTFAST_SRCCOLORKEY : 0);
  return SUCCEEDED(surface_->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y),
                                     source->GetInterface(), sourceRect, flags));
}

// Only video memory can be lost, so system-memory surfaces answer false without asking. Any
// failure code from DirectDraw counts as lost.
bool CDirectDrawSurface::IsLost() {
  if (!IsCreated() || system_memory_) return false;
  return FAILED(surface_->IsLost());
}

// Gets the memory back but not the picture; the caller has to draw the contents again.
bool CDirectDrawSurface::Restore() { return IsCreated() && SUCCEEDED(surface_->Restore()); }

// Tries the requested memory first. A failed video-memory request is repeated in system memory, so
// a caller that cares must check IsSystemMemory() afterwards. On false the wrapper is empty.
bool CDirectDrawSurface::Create(int width, int height, D3DFORMAT format, bool systemMemory) {
  Release();
  DWORD flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  // Without DDSD_PIXELFORMAT DirectDraw gives the surface the display's own format.
  if (format != kDisplayPixelFormat) flags |= DDSD_PIXELFORMAT;
  const DWORD caps =
      DDSCAPS_OFFSCREENPLAIN | (systemMemory ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY);
  if (CreateSurface(width, height, format, systemMemory, flags, caps)) return true;
  if (!systemMemory &&
      CreateSurface(width, height, format, true, flags, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY))
    return true;
  Release();
  return false;
}

// One attempt with the given flags and caps. It starts from an empty wrapper, so a second attempt
// inherits nothing from the first.
bool CDirectDrawSurface::CreateSurface(int width, int height, D3DFORMAT format, bool systemMemory,
                                       DWORD flags, DWORD caps) {
  Release();
  DDSURFACEDESC2 desc{};
  desc.dwSize = kDdSurfaceDesc2Size32;
  desc.dwFlags = flags;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
  desc.ddsCaps.dwCaps = caps;
  if (format != kDisplayPixelFormat) {
    DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    pf.dwSize = sizeof(DDPIXELFORMAT);
    pf.dwFlags = DDPF_RGB;
    switch (format) {
      case D3DFMT_R8G8B8:
        pf.dwRGBBitCount = 24, pf.dwRBitMask = 0xFF0000, pf.dwGBitMask = 0xFF00, pf.dwBBitMask = 0xFF;
        break;
      case D3DFMT_A8R8G8B8:
      // Both 32-bit formats give the same request, since no alpha mask or alpha flag is set.
      case D3DFMT_X8R8G8B8:
        pf.dwRGBBitCount = 32, pf.dwRBitMask = 0xFF0000, pf.dwGBitMask = 0xFF00, pf.dwBBitMask = 0xFF;
        break;
      case D3DFMT_R5G6B5:
        pf.dwRGBBitCount = 16, pf.dwRBitMask = 0xF800, pf.dwGBitMask = 0x7E0, pf.dwBBitMask = 0x1F;
        break;
      // DirectDraw counts 5-5-5 as 16 bits; the masks alone set it apart from 5-6-5. This class
      // records it as 15.
      case D3DFMT_X1R5G5B5:
      case D3DFMT_A1R5G5B5:
        pf.dwRGBBitCount = 16, pf.dwRBitMask = 0x7C00, pf.dwGBitMask = 0x3E0, pf.dwBBitMask = 0x1F;
        break;
      // Formats without a case fail before DirectDraw is called.
      default:
        return false;
    }
  }
  IDirectDraw7* dd = direct_draw_ ? direct_draw_->m_pDirectDraw : nullptr;
  if (dd == nullptr || FAILED(dd->CreateSurface(&desc, &surface_, nullptr))) {
    surface_ = nullptr;
    Release();
    return false;
  }
  system_memory_ = systemMemory;
  width_ = width;
  height_ = height;

  // Reads back what was really created, since a display-format request does not say which layout
  // it will get.
  DDSURFACEDESC2 got{};
  got.dwSize = kDdSurfaceDesc2Size32;
  // The surface itself is usable, so the bit count falls back to the requested format, or to the
  // screen's depth for the display format.
  if (FAILED(surface_->GetSurfaceDesc(&got))) {
    DebugPrint("CDirectDrawSurface::Create() GetSurfaceDescに失敗しました");
    switch (format) {
      case D3DFMT_R8G8B8: bit_count_ = 24; break;
      case D3DFMT_A8R8G8B8:
      case D3DFMT_X8R8G8B8: bit_count_ = 32; break;
      case D3DFMT_R5G6B5: bit_count_ = 16; break;
      case D3DFMT_X1R5G5B5:
      case D3DFMT_A1R5G5B5: bit_count_ = 15; break;
      default: bit_count_ = format == kDisplayPixelFormat ? ScreenBitsPerPixel() : 0; break;
    }
    return true;
  }
  const DDPIXELFORMAT& pf = got.ddpfPixelFormat;
  const DWORD bits = pf.dwRGBBitCount;
  // Masks 7C00/3E0/1F give 15. Any other 16-bit layout is recorded as 16, with a log line if it is
  // not 5-6-5.
  if (bits == 16) {
    if (pf.dwRBitMask == 0x7C00 && pf.dwGBitMask == 0x3E0 && pf.dwBBitMask == 0x1F) {
      bit_count_ = 15;
    } else {
      if (!(pf.dwRBitMask == 0xF800 && pf.dwGBitMask == 0x7E0 && pf.dwBBitMask == 0x1F))
        DebugPrint("CDirectDrawSurface::Create() 16bpp不明フォーマット[RGB:%x,%x,%x]",
                   pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask);
      bit_count_ = 16;
    }
    return true;
  }
  // An 8-bit display, for example, ends here: the surface is dropped and Create() moves on to its
  // system-memory attempt if it has one.
  if (bits != 24 && bits != 32) {
    DebugPrint("CDirectDrawSurface::Create() %dbpp不明フォーマット[RGB:0x%X,0x%X,0x%X]",
               static_cast<int>(bits), pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask);
    Release();
    return false;
  }
  // Unusual masks are only logged; the surface is kept and treated by its bit count.
  if (pf.dwRBitMask != 0xFF0000 || pf.dwGBitMask != 0xFF00 || pf.dwBBitMask != 0xFF)
    DebugPrint("CDirectDrawSurface::Create() %dbpp不明フォーマット[RGB:0x%X,0x%X,0x%X]",
               static_cast<int>(bits), pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask);
  bit_count_ = static_cast<int>(bits);
  return true;
}

// ---------------------------------------------------------------------------------------------
// CDirectDrawSurfaceManager

CDirectDrawSurfaceManager* CDirectDrawSurfaceManager::GetInstance() {
  // Never destroyed: wrappers and DirectDraw objects that go at exit still unregister here.
  static CDirectDrawSurfaceManager* instance = [] {
    CCriticalLock global(Thread::SingletonCreationLock());
    return new CDirectDrawSurfaceManager;
  }();
  return instance;
}

void CDirectDrawSurfaceManager::Register(CDirectDrawSurface* surface, CDirectDraw* directDraw) {
  CCriticalLock lock(lock_);
  if (walking_) {
    // The wrapper being released already has its entry, so registering it again would list it
    // twice.
    if (surface != releasing_) added_during_walk_.push_back({surface, directDraw, true});
    return;
  }
  registry_.push_back({surface, directDraw, true});
}

// Outside a walk the entry is erased. During one, erasing would shift the indexes in use, so the
// entry is only marked dead and the walk removes it at the end.
void CDirectDrawSurfaceManager::Unregister(CDirectDrawSurface* surface) {
  CCriticalLock lock(lock_);
  if (walking_) {
    if (surface == releasing_) return;
    for (Entry& e : registry_)
      if (e.surface == surface) e.alive = false;
    for (Entry& e : added_during_walk_)
      if (e.surface == surface) e.alive = false;
    return;
  }
  auto it = std::find_if(registry_.begin(), registry_.end(),
                         [surface](const Entry& e) { return e.surface == surface; });
  if (it != registry_.end()) registry_.erase(it);
}

// Empties every live wrapper of the given object. The wrappers stay registered, since their owners
// still hold them and will unregister them later.
void CDirectDrawSurfaceManager::ReleaseSurfacesOf(CDirectDraw* directDraw) {
  CCriticalLock lock(lock_);
  walking_ = true;
  // Indexes, not iterators: a Release may register a new surface (into the second list).
  for (size_t i = 0; i < registry_.size(); ++i) {
    if (registry_[i].direct_draw != directDraw || !registry_[i].alive) continue;
    // Lets Register() and Unregister() recognise calls made by this very wrapper from inside its
    // Release().
    releasing_ = registry_[i].surface;
    releasing_->Release();
    releasing_ = nullptr;
  }
  walking_ = false;
  // Merged before the clean-up, so entries that were added and then died during the walk are
  // removed too.
  registry_.insert(registry_.end(), added_during_walk_.begin(), added_during_walk_.end());
  added_during_walk_.clear();
  registry_.erase(std::remove_if(registry_.begin(), registry_.end(),
                                 [](const Entry& e) { return !e.alive; }),
                  registry_.end());
}

// Counts wrappers, including those that hold no surface at the moment.
int CDirectDrawSurfaceManager::GetCount() {
  CCriticalLock lock(lock_);
  return static_cast<int>(registry_.size());
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
