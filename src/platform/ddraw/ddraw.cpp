/*
 * Emulates DirectDraw 7 in system memory: a COM factory makes the device object, which creates
 * surfaces, clippers and display modes. A device goes through Initialize, then
 * SetCooperativeLevel, then SetDisplayMode, each refusing to run before the one it depends on.
 * Surfaces keep their pixels in a byte vector that is reached by Lock, by a device context or by a
 * blit, one kind of access at a time. All objects share one State, which holds injected failures,
 * the live surfaces, the exclusive owner and the current mode; the functions at the end let tests
 * steer and inspect it.
 */
#include "platform/ddraw/ddraw.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/window/backend.h"
#include "platform/window/window.h"

const CLSID CLSID_DirectDraw = {0xD7B70EE0, 0x4340, 0x11CF, {0xB0, 0x63, 0x00, 0x20, 0xAF, 0xC2, 0xCD, 0x35}};
const IID IID_IDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const IID IID_IDirectDrawSurface7 = {0x06675A80, 0x3B9B, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const IID IID_IDirectDrawClipper = {0x6C14DB85, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

namespace {

const IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr DWORD kDefaultVideoMemory = 256u * 1024u * 1024u;
// Sizes State::fail, which is indexed by the call's value. An enumerator added after
// kGetSurfaceDesc would index past the array unless this changes with it.
constexpr int kCallCount = static_cast<int>(platform::DirectDrawCall::kGetSurfaceDesc) + 1;

class Surface;

// Shared by the whole process and guarded by `mutex`, which is not recursive: code that holds it
// must not call ShouldFail or destroy a surface or device, since each of those takes it again.
struct State {
  std::mutex mutex;
  // Per call: 0 lets it through, n above 0 fails the next n, and a negative value fails every one
  // until it is set again.
  int fail[kCallCount] = {};
  // Figures for GetAvailableVidMem only; creating or releasing surfaces does not change them.
  DWORD total = kDefaultVideoMemory;
  DWORD free = kDefaultVideoMemory;
  std::set<Surface*> surfaces;
  int objects = 0;
  platform::DirectDrawMode mode;
  // Compared by address only and never dereferenced; the owner clears it on leaving exclusive mode
  // or on destruction.
  const void* exclusive_owner = nullptr;
};

// Made on first use and never deleted, so objects released while the process is shutting down
// still find the mutex and the set.
State& S() {
  static State* state = new State;
  return *state;
}

// Uses up one injected failure if there is one. With a count of 2 the next two calls return true
// and the third returns false; a negative count is not decremented and so never runs out.
bool ShouldFail(platform::DirectDrawCall call) {
  std::lock_guard lock(S().mutex);
  int& n = S().fail[static_cast<int>(call)];
  if (n == 0) return false;
  if (n > 0) --n;
  return true;
}

bool SizeOk(DWORD size) { return size == kDdSurfaceDesc2Size32 || size == sizeof(DDSURFACEDESC2); }

DDPIXELFORMAT RgbFormat(DWORD bits, DWORD r, DWORD g, DWORD b) {
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof(DDPIXELFORMAT);
  pf.dwFlags = DDPF_RGB;
  pf.dwRGBBitCount = bits;
  pf.dwRBitMask = r;
  pf.dwGBitMask = g;
  pf.dwBBitMask = b;
  return pf;
}

// The desktop's format, for surfaces created without a pixel format.
DDPIXELFORMAT DesktopFormat() {
  // A null window gives the screen's device context, which has to be handed back once the depth is
  // read.
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  // A 15-bit desktop is reported as 16 bits with the 5-6-5 masks, not as 5-5-5.
  if (bits == 15 || bits == 16) return RgbFormat(16, 0xF800, 0x7E0, 0x1F);
  if (bits == 24) return RgbFormat(24, 0xFF0000, 0xFF00, 0xFF);
  return RgbFormat(32, 0xFF0000, 0xFF00, 0xFF);
}

// Accepts 16 bits as 5-6-5 or 5-5-5, and 24 or 32 bits with red in the high colour byte.
// Palettised and other layouts fail, so blits and device contexts only ever deal with whole bytes,
// two to four a pixel.
bool FormatOk(const DDPIXELFORMAT& pf) {
  if (!(pf.dwFlags & DDPF_RGB)) return false;
  switch (pf.dwRGBBitCount) {
    case 16:
      return pf.dwBBitMask == 0x1F && ((pf.dwRBitMask == 0xF800 && pf.dwGBitMask == 0x7E0) ||
                                       (pf.dwRBitMask == 0x7C00 && pf.dwGBitMask == 0x3E0));
    case 24:
    case 32:
      return pf.dwRBitMask == 0xFF0000 && pf.dwGBitMask == 0xFF00 && pf.dwBBitMask == 0xFF;
    default:
      return false;
  }
}

template <class Self, class Iface>
HRESULT QueryAs(Self* self, REFIID iid, const IID& own, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, own) || IsEqualGUID(iid, kIidUnknown)) {
    // The caller receives its own reference, to be released separately from the one it asked
    // through.
    self->AddRef();
    *object = static_cast<Iface*>(self);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// A pixel buffer with one access at a time: `locked_` and `dc_` exclude each other and any blit,
// and a clash returns DDERR_SURFACEBUSY instead of waiting. It starts with one reference, which
// belongs to whoever created it. Size, pitch and format stay fixed after construction, so the
// buffer's address does too.
class Surface final : public IDirectDrawSurface7 {
 public:
  Surface(DWORD width, DWORD height, const DDPIXELFORMAT& pf, DWORD caps)
      : width_(width), height_(height), pf_(pf), caps_(caps) {
    bytes_ = pf.dwRGBBitCount / 8;
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and get a
    // pitch of 16. Walk rows by the pitch, not by width times pixel size.
    pitch_ = static_cast<LONG>((width * bytes_ + 3) & ~3u);
    memory_.assign(static_cast<size_t>(pitch_) * height, 0);
    std::lock_guard lock(S().mutex);
    // Registered so that LoseDirectDrawSurfaces can reach it and the live count includes it.
    S().surfaces.insert(this);
  }
  ~Surface() override {
    // The device context was made over memory_, so it goes before the vector is freed.
    if (dc_) DeleteDC(dc_);
    std::lock_guard lock(S().mutex);
    S().surfaces.erase(this);
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QueryAs<Surface, IDirectDrawSurface7>(this, iid, IID_IDirectDrawSurface7, object);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because refs_ no longer exists after the delete.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // Answers for lost, locked and DC-held surfaces alike, and leaves lpSurface null; only Lock
  // gives out the address.
  HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) override {
    if (desc == nullptr || !SizeOk(desc->dwSize)) return DDERR_INVALIDPARAMS;
    if (ShouldFail(platform::DirectDrawCall::kGetSurfaceDesc)) return DDERR_GENERIC;
    std::lock_guard lock(mutex_);
    Describe(desc, false);
    return DD_OK;
  }

  // A null rect means the whole surface. Only one lock can be out, even for rectangles that do not
  // overlap. mutex_ is released on return, so it is locked_ that keeps others off until Unlock;
  // `flags` and `event` are ignored.
  HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) override {
    if (desc == nullptr || !SizeOk(desc->dwSize)) return DDERR_INVALIDPARAMS;
    std::lock_guard lock(mutex_);
    if (lost_) return DDERR_SURFACELOST;
    if (locked_ || dc_) return DDERR_SURFACEBUSY;
    RECT r = Whole();
    if (rect != nullptr) {
      if (!Inside(*rect)) return DDERR_INVALIDPARAMS;
      r = *rect;
    }
    Describe(desc, true);
    // Points at the rectangle's first pixel, not the surface's. For left 10 and top 2 on a
    // 100-pixel-wide, 32-bit surface the pitch is 400 and the offset 2 x 400 + 10 x 4 = 840.
    desc->lpSurface = memory_.data() + static_cast<size_t>(r.top) * pitch_ + r.left * bytes_;
    locked_ = true;
    return DD_OK;
  }

  // The rectangle is ignored, as there is only one lock to end. A surface lost while locked can
  // still be unlocked.
  HRESULT Unlock(LPRECT) override {
    std::lock_guard lock(mutex_);
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    return DD_OK;
  }

  HRESULT GetDC(HDC* dc) override {
    if (dc == nullptr) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    std::lock_guard lock(mutex_);
    if (lost_) return DDERR_SURFACELOST;
    if (locked_ || dc_) return DDERR_SURFACEBUSY;
    // The context is given the address of memory_ itself, with the surface's own pitch and masks,
    // so there is no copy to write back in ReleaseDC.
    dc_ = platform::CreateMemoryTargetDC(memory_.data(), static_cast<int>(width_),
                                         static_cast<int>(height_), pitch_,
                                         static_cast<int>(pf_.dwRGBBitCount), pf_.dwRBitMask,
                                         pf_.dwGBitMask, pf_.dwBBitMask);
    if (dc_ == nullptr) return DDERR_NODC;
    *dc = dc_;
    return DD_OK;
  }

  HRESULT ReleaseDC(HDC dc) override {
    std::lock_guard lock(mutex_);
    // Only the context GetDC handed out is accepted; any other leaves the surface held.
    if (dc_ == nullptr || dc != dc_) return DDERR_NODC;
    DeleteDC(dc_);
    dc_ = nullptr;
    return DD_OK;
  }

  HRESULT Blt(LPRECT dest_rect, LPDIRECTDRAWSURFACE7 source, LPRECT source_rect, DWORD flags,
              LPVOID) override {
    auto* src = static_cast<Surface*>(source);
    // A source is required, so a fill without one is refused. Both rectangles default to whole
    // surfaces, which means that surfaces of different sizes are stretched.
    if (src == nullptr) return DDERR_INVALIDPARAMS;
    const RECT d = dest_rect ? *dest_rect : Whole();
    const RECT s = source_rect ? *source_rect : src->Whole();
    return Copy(src, d, s, (flags & DDBLT_KEYSRC) != 0);
  }

  HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE7 source, LPRECT source_rect,
                  DWORD flags) override {
    auto* src = static_cast<Surface*>(source);
    if (src == nullptr) return DDERR_INVALIDPARAMS;
    const RECT s = source_rect ? *source_rect : src->Whole();
    // The destination takes the source's size, so nothing is scaled: a source from 20 to 52 placed
    // at x = 10 covers 10 to 42. Copy rejects a result that sticks out; it is not clipped.
    const RECT d{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + s.right - s.left,
                 static_cast<LONG>(y) + s.bottom - s.top};
    return Copy(src, d, s, (flags & DDBLTFAST_SRCCOLORKEY) != 0);
  }

  HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override {
    if (!(flags & DDCKEY_SRCBLT)) return DDERR_INVALIDPARAMS;
    std::lock_guard lock(mutex_);
    // A null key removes the colour key: key_ keeps its old value, but has_key_ stops it from
    // being used.
    has_key_ = key != nullptr;
    if (key) key_ = *key;
    return DD_OK;
  }

  HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key) override {
    std::lock_guard lock(mutex_);
    if (!(flags & DDCKEY_SRCBLT) || key == nullptr || !has_key_) return DDERR_INVALIDPARAMS;
    *key = key_;
    return DD_OK;
  }

  HRESULT IsLost() override {
    std::lock_guard lock(mutex_);
    return lost_ ? DDERR_SURFACELOST : DD_OK;
  }

  HRESULT Restore() override {
    std::lock_guard lock(mutex_);
    // A surface that was not lost keeps its pixels, so calling Restore on it changes nothing.
    if (lost_) std::fill(memory_.begin(), memory_.end(), 0);  // contents are not kept
    lost_ = false;
    return DD_OK;
  }

  // Works by the caps CreateSurface settled on: a surface without the video memory flag is never
  // lost.
  void Lose() {
    std::lock_guard lock(mutex_);
    if (caps_ & DDSCAPS_VIDEOMEMORY) lost_ = true;
  }

 private:
  RECT Whole() const { return {0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)}; }
  // Right and bottom are exclusive, and empty or reversed rectangles fail. Copy relies on this,
  // since it divides by the destination's width and height.
  bool Inside(const RECT& r) const {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= static_cast<LONG>(width_) && r.bottom <= static_cast<LONG>(height_);
  }

  void Describe(LPDDSURFACEDESC2 desc, bool with_pointer) const {
    // The caller's size is saved across the clearing, since it says which of the accepted layouts
    // the caller uses. The caller of Describe holds mutex_.
    const DWORD size = desc->dwSize;
    std::memset(desc, 0, sizeof(DDSURFACEDESC2));
    desc->dwSize = size;
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = width_;
    desc->dwHeight = height_;
    desc->lPitch = pitch_;
    desc->ddpfPixelFormat = pf_;
    desc->ddsCaps.dwCaps = caps_;
    if (has_key_) {
      desc->dwFlags |= DDSD_CKSRCBLT;
      desc->ddckCKSrcBlt = key_;
    }
    if (with_pointer) desc->dwFlags |= DDSD_LPSURFACE;
  }

  DWORD PixelAt(const std::uint8_t* p) const {
    // Starts from zero because only bytes_ bytes are copied in; a 24-bit pixel leaves the top byte
    // 0.
    DWORD v = 0;
    std::memcpy(&v, p, bytes_);
    return v;
  }

  // A nearest-pixel copy of one rectangle into another, leaving out keyed source pixels.
  HRESULT Copy(Surface* src, const RECT& d, const RECT& s, bool keyed) {
    std::unique_lock lock_dst(mutex_, std::defer_lock);
    std::unique_lock lock_src(src->mutex_, std::defer_lock);
    // A blit within one surface locks once, as locking the same mutex twice would hang. For two
    // surfaces std::lock takes both without deadlock, even when another thread blits the opposite
    // way.
    if (src == this) {
      lock_dst.lock();
    } else {
      std::lock(lock_dst, lock_src);
    }
    if (lost_ || src->lost_) return DDERR_SURFACELOST;
    if (locked_ || src->locked_ || dc_ || src->dc_) return DDERR_SURFACEBUSY;
    if (!Inside(d) || !src->Inside(s)) return DDERR_INVALIDPARAMS;
    // Bit count and red mask are enough to tell the accepted formats apart: 5-6-5 and 5-5-5
    // already differ in red.
    if (src->pf_.dwRGBBitCount != pf_.dwRGBBitCount || src->pf_.dwRBitMask != pf_.dwRBitMask)
      return DDERR_INVALIDPIXELFORMAT;
    const bool use_key = keyed && src->has_key_;
    const DWORD key = src->key_.dwColorSpaceLowValue;
    // Limits the key to the pixel's own bits: 0xFFFF for two bytes, 0xFFFFFF for three. Four bytes
    // are a separate case because shifting a 32-bit value by 32 is undefined.
    const DWORD mask = bytes_ == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes_)) - 1;
    const std::vector<std::uint8_t> copy = src->memory_;  // overlapping blits read the original
    const LONG dw = d.right - d.left, dh = d.bottom - d.top;
    const LONG sw = s.right - s.left, sh = s.bottom - s.top;
    for (LONG y = 0; y < dh; ++y) {
      const LONG sy = s.top + static_cast<LONG>(static_cast<long long>(y) * sh / dh);
      for (LONG x = 0; x < dw; ++x) {
        // Rounds down to the nearest source pixel. Stretching 2 pixels to 4 reads 0, 0, 1, 1;
        // shrinking 4 to 2 reads 0 and 2.
        const LONG sx = s.left + static_cast<LONG>(static_cast<long long>(x) * sw / dw);
        const std::uint8_t* sp = copy.data() + static_cast<size_t>(sy) * src->pitch_ + sx * bytes_;
        // A keyed source pixel is skipped, so the destination keeps what it had there.
        if (use_key && (PixelAt(sp) & mask) == (key & mask)) continue;
        std::memcpy(memory_.data() + static_cast<size_t>(d.top + y) * pitch_ + (d.left + x) * bytes_,
                    sp, bytes_);
      }
    }
    return DD_OK;
  }

  std::atomic<ULONG> refs_{1};
  std::mutex mutex_;
  DWORD width_, height_;
  DWORD bytes_ = 4;
  LONG pitch_ = 0;
  DDPIXELFORMAT pf_;
  DWORD caps_;
  std::vector<std::uint8_t> memory_;
  bool locked_ = false;
  bool lost_ = false;
  bool has_key_ = false;
  DDCOLORKEY key_{};
  HDC dc_ = nullptr;
};

// Only remembers its window; blits in this emulation never consult it. The window is atomic, so no
// mutex is needed.
class Clipper final : public IDirectDrawClipper {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QueryAs<Clipper, IDirectDrawClipper>(this, iid, IID_IDirectDrawClipper, object);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT SetHWnd(DWORD, HWND window) override {
    window_ = window;
    return DD_OK;
  }
  HRESULT GetHWnd(HWND* window) override {
    if (window == nullptr) return DDERR_INVALIDPARAMS;
    *window = window_;
    return DD_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  std::atomic<HWND> window_{nullptr};
};

class DirectDraw final : public IDirectDraw7 {
 public:
  DirectDraw() {
    std::lock_guard lock(S().mutex);
    ++S().objects;
  }
  ~DirectDraw() override {
    // Has to come before the lock below, because Restore takes the shared mutex itself.
    Restore();
    std::lock_guard lock(S().mutex);
    if (S().exclusive_owner == this) S().exclusive_owner = nullptr;
    --S().objects;
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QueryAs<DirectDraw, IDirectDraw7>(this, iid, IID_IDirectDraw7, object);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  HRESULT Initialize(GUID* driver) override {
    std::lock_guard lock(mutex_);
    if (initialized_) return DDERR_ALREADYINITIALIZED;
    // The pointer is read as a number: null and the two DDCREATE constants are values here, not
    // addresses. A pointer to a real driver GUID is refused.
    const auto kind = reinterpret_cast<std::uintptr_t>(driver);
    if (kind == 0 || kind == DDCREATE_HARDWAREONLY) {
      if (ShouldFail(platform::DirectDrawCall::kInitializeHardware)) return DDERR_GENERIC;
    } else if (kind == DDCREATE_EMULATIONONLY) {
      if (ShouldFail(platform::DirectDrawCall::kInitializeEmulation)) return DDERR_GENERIC;
    } else {
      return DDERR_INVALIDPARAMS;
    }
    // Set only on success, so after a failed hardware attempt the caller may try again on the same
    // object with emulation.
    initialized_ = true;
    return DD_OK;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    std::lock_guard lock(mutex_);
    if (!initialized_) return DDERR_NOTINITIALIZED;
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    // Exclusive and full screen must be given together or not at all; without them DDSCL_NORMAL is
    // required.
    if (exclusive != ((flags & DDSCL_FULLSCREEN) != 0)) return DDERR_INVALIDPARAMS;
    if (!exclusive && !(flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
    if (ShouldFail(platform::DirectDrawCall::kSetCooperativeLevel)) return DDERR_GENERIC;
    // Taken only after ShouldFail has returned, since that locks the same mutex.
    std::lock_guard state(S().mutex);
    if (exclusive) {
      if (window == nullptr) return DDERR_INVALIDPARAMS;
      if (S().exclusive_owner != nullptr && S().exclusive_owner != this)
        return DDERR_EXCLUSIVEMODEALREADYSET;
      S().exclusive_owner = this;
    } else if (S().exclusive_owner == this) {
      // Gives up ownership but leaves any display mode this object set; that takes
      // RestoreDisplayMode or the object's destruction.
      S().exclusive_owner = nullptr;
    }
    window_ = window;
    level_ = flags;
    return DD_OK;
  }

  // The change itself is the window system's emulation of a display mode (the desktop is
  // never really switched); DirectDraw remembers that it made it so that it can undo it.
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refresh,
                         DWORD flags) override {
    std::lock_guard lock(mutex_);
    if (!initialized_) return DDERR_NOTINITIALIZED;
    if (!(level_ & DDSCL_EXCLUSIVE)) return DDERR_NOEXCLUSIVEMODE;
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return DDERR_INVALIDPARAMS;
    if (bits == 15) bits = 16;
    if (ShouldFail(platform::DirectDrawCall::kSetDisplayMode)) return DDERR_GENERIC;
    DEVMODEA mode{};
    mode.dmSize = sizeof(DEVMODEA);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = bits;
    // Done before the shared state is touched, so a refused mode leaves both the recorded mode and
    // mode_changed_ as they were.
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL)
      return DDERR_UNSUPPORTEDMODE;
    std::lock_guard state(S().mutex);
    S().mode = {width, height, bits, refresh};
    mode_changed_ = true;
    return DD_OK;
  }

  HRESULT RestoreDisplayMode() override {
    // An injected failure returns before anything is undone; mode_changed_ stays set, and the
    // destructor still restores the mode.
    if (ShouldFail(platform::DirectDrawCall::kRestoreDisplayMode)) return DDERR_GENERIC;
    return Restore();
  }

  HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) override {
    if (desc == nullptr || !SizeOk(desc->dwSize)) return DDERR_INVALIDPARAMS;
    int width = 0, height = 0, bits = 0;
    platform::GetEmulatedDisplayMode(width, height, bits);
    DDPIXELFORMAT pf = DesktopFormat();
    // Width 0 stands for no emulated mode, and the real screen's size and format are reported.
    // Otherwise 16 bits is described as 5-6-5 and any other depth as 32 bits.
    if (width == 0) {
      width = GetSystemMetrics(SM_CXSCREEN);
      height = GetSystemMetrics(SM_CYSCREEN);
    } else if (bits == 16) {
      pf = RgbFormat(16, 0xF800, 0x7E0, 0x1F);
    } else {
      pf = RgbFormat(32, 0xFF0000, 0xFF00, 0xFF);
    }
    const DWORD size = desc->dwSize;
    std::memset(desc, 0, sizeof(DDSURFACEDESC2));
    desc->dwSize = size;
    desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<DWORD>(width);
    desc->dwHeight = static_cast<DWORD>(height);
    desc->ddpfPixelFormat = pf;
    return DD_OK;
  }

  HRESULT CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* surface,
                        IUnknown* outer) override {
    if (surface == nullptr) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (desc == nullptr || !SizeOk(desc->dwSize) || outer != nullptr) return DDERR_INVALIDPARAMS;
    {
      std::lock_guard lock(mutex_);
      if (!initialized_) return DDERR_NOTINITIALIZED;
    }
    const DWORD need = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    if ((desc->dwFlags & need) != need || desc->dwWidth == 0 || desc->dwHeight == 0 ||
        desc->dwWidth > 16384 || desc->dwHeight > 16384)
      return DDERR_INVALIDPARAMS;
    DDPIXELFORMAT pf = DesktopFormat();
    if (desc->dwFlags & DDSD_PIXELFORMAT) {
      pf = desc->ddpfPixelFormat;
      if (!FormatOk(pf)) return DDERR_INVALIDPIXELFORMAT;
      pf.dwSize = sizeof(DDPIXELFORMAT);
    }
    DWORD caps = desc->ddsCaps.dwCaps;
    // Whatever is not asked for in system memory counts as video memory, which makes it subject to
    // the injected creation failure and to being lost.
    if (!(caps & DDSCAPS_SYSTEMMEMORY)) {
      if (ShouldFail(platform::DirectDrawCall::kCreateVideoSurface)) return DDERR_OUTOFVIDEOMEMORY;
      caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    }
    *surface = new Surface(desc->dwWidth, desc->dwHeight, pf, caps);
    return DD_OK;
  }

  HRESULT CreateClipper(DWORD, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) override {
    if (clipper == nullptr || outer != nullptr) return DDERR_INVALIDPARAMS;
    *clipper = new Clipper;
    return DD_OK;
  }

  HRESULT GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) override {
    if (caps == nullptr) return DDERR_INVALIDPARAMS;
    if (ShouldFail(platform::DirectDrawCall::kGetAvailableVidMem)) return DDERR_GENERIC;
    std::lock_guard state(S().mutex);
    // Either figure may be left out by passing null.
    if (total) *total = S().total;
    if (free) *free = S().free;
    return DD_OK;
  }

  DWORD Level() {
    std::lock_guard lock(mutex_);
    return level_;
  }

 private:
  // Undoes this object's mode change; also when the object goes, whatever a test injected.
  HRESULT Restore() {
    std::lock_guard lock(mutex_);
    if (!mode_changed_) return DD_OK;
    // A null mode asks Windows' display call to return to the default settings.
    ChangeDisplaySettingsA(nullptr, 0);
    std::lock_guard state(S().mutex);
    S().mode = {};
    mode_changed_ = false;
    return DD_OK;
  }

  std::atomic<ULONG> refs_{1};
  // Guards the fields below. Where both are needed it is taken before the shared State mutex; keep
  // that order, or two threads could deadlock.
  std::mutex mutex_;
  bool initialized_ = false;
  bool mode_changed_ = false;
  HWND window_ = nullptr;
  DWORD level_ = 0;
};

HRESULT CreateDirectDraw(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Only IDirectDraw7 can be asked for at creation, not even IUnknown. The object comes back
  // uninitialised, so Initialize is the caller's next step.
  if (!IsEqualGUID(iid, IID_IDirectDraw7)) return E_NOINTERFACE;
  if (ShouldFail(platform::DirectDrawCall::kCreate)) return E_FAIL;
  *object = static_cast<IDirectDraw7*>(new DirectDraw);
  return S_OK;
}

// In the file that defines the class id, so the class exists wherever it can be named.
const bool g_registered = platform::RegisterComClass(CLSID_DirectDraw, &CreateDirectDraw);

}  // namespace

namespace platform {
// Replaces the count already set for this call instead of adding to it; 0 cancels the injection.
void FailDirectDrawCall(DirectDrawCall call, int count) {
  std::lock_guard lock(S().mutex);
  S().fail[static_cast<int>(call)] = count;
}

// Clears injected failures and memory figures only; live objects, the exclusive owner and the
// current mode stay.
void ResetDirectDrawForTest() {
  std::lock_guard lock(S().mutex);
  std::fill(std::begin(S().fail), std::end(S().fail), 0);
  S().total = S().free = kDefaultVideoMemory;
}

void SetDirectDrawVideoMemory(DWORD total, DWORD free) {
  std::lock_guard lock(S().mutex);
  S().total = total;
  S().free = free;
}

void LoseDirectDrawSurfaces() {
  std::vector<Surface*> all;
  {
    std::lock_guard lock(S().mutex);
    all.assign(S().surfaces.begin(), S().surfaces.end());
    // The extra reference keeps each surface alive once the shared mutex is released.
    for (Surface* s : all) s->AddRef();
  }
  // Runs without the shared mutex because Release may drop the last reference, and the destructor
  // takes that mutex to leave the set.
  for (Surface* s : all) {
    s->Lose();
    s->Release();
  }
}

int LiveDirectDrawSurfaceCount() {
  std::lock_guard lock(S().mutex);
  return static_cast<int>(S().surfaces.size());
}

int LiveDirectDrawObjectCount() {
  std::lock_guard lock(S().mutex);
  return S().objects;
}

// Gives the mode last set through SetDisplayMode, or a default-constructed one if there was none
// or it has been restored.
DirectDrawMode CurrentDirectDrawMode() {
  std::lock_guard lock(S().mutex);
  return S().mode;
}

// The pointer must come from this implementation, as the cast is unchecked. The result is the
// flags of the last successful SetCooperativeLevel, or 0 before one or for null.
DWORD DirectDrawCooperativeLevel(IDirectDraw7* object) {
  return object != nullptr ? static_cast<DirectDraw*>(object)->Level() : 0;
}
}  // namespace platform
