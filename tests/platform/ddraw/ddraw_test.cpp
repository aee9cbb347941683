/*
 * Exercises the DirectDraw 7 object through its COM interface: set-up, display modes, surfaces,
 * locking, blits, video memory and clippers. The fixture gives each test a freshly created,
 * initialised object at the normal cooperative level, and Make builds surfaces from it. Hooks in
 * the platform namespace force failures, lose surfaces and expose the current mode, so the tests
 * can reach states that ordinary calls do not produce. Tests release what they create before the
 * fixture drops the object and checks that no surface or object is left.
 */
#include "platform/ddraw/ddraw.h"
#include "platform/window/backend.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// An arbitrary non-null handle; no window is created for these tests, so the calls that receive it
// must manage without a real one.
HWND FakeWindow() { return reinterpret_cast<HWND>(0x1234); }

class DirectDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetDirectDrawForTest();
    ASSERT_EQ(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw7,
                               reinterpret_cast<void**>(&dd_)),
              S_OK);
    ASSERT_EQ(dd_->Initialize(nullptr), DD_OK);
    ASSERT_EQ(dd_->SetCooperativeLevel(FakeWindow(), DDSCL_NORMAL | DDSCL_MULTITHREADED), DD_OK);
  }
  // dd_ is null here when a test has already released it. The live counts come last, so a surface
  // that a test forgot to release can show up as a failure.
  void TearDown() override {
    if (dd_) dd_->Release();
    platform::ResetDirectDrawForTest();
    EXPECT_EQ(platform::LiveDirectDrawSurfaceCount(), 0);
    EXPECT_EQ(platform::LiveDirectDrawObjectCount(), 0);
  }

  // Creates a surface and hands its reference to the caller, or returns null when CreateSurface
  // fails; pass `result` to see the code. With bits == 0 the pixel format flag is left off, so the
  // masks are ignored and the object picks the format.
  IDirectDrawSurface7* Make(DWORD w, DWORD h, DWORD bits, DWORD r, DWORD g, DWORD b,
                            DWORD caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY,
                            HRESULT* result = nullptr) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = kDdSurfaceDesc2Size32;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | (bits ? DDSD_PIXELFORMAT : 0);
    desc.dwWidth = w;
    desc.dwHeight = h;
    desc.ddsCaps.dwCaps = caps;
    desc.ddpfPixelFormat = {32, DDPF_RGB, 0, bits, r, g, b, 0};
    IDirectDrawSurface7* s = nullptr;
    HRESULT hr = dd_->CreateSurface(&desc, &s, nullptr);
    if (result) *result = hr;
    return s;
  }

  IDirectDraw7* dd_ = nullptr;
};

TEST_F(DirectDrawTest, InitialiseOnceAndFallBackToEmulation) {
  EXPECT_EQ(dd_->Initialize(nullptr), DDERR_ALREADYINITIALIZED);
  IDirectDraw7* other = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw7,
                             reinterpret_cast<void**>(&other)),
            S_OK);
  // Forces one failure of the hardware path. The failed Initialize must leave the object
  // uninitialised, or the emulation-only call after it would return DDERR_ALREADYINITIALIZED.
  platform::FailDirectDrawCall(platform::DirectDrawCall::kInitializeHardware, 1);
  EXPECT_TRUE(FAILED(other->Initialize(nullptr)));
  EXPECT_EQ(other->Initialize(reinterpret_cast<GUID*>(DDCREATE_EMULATIONONLY)), DD_OK);
  other->Release();

  platform::FailDirectDrawCall(platform::DirectDrawCall::kCreate, 1);
  // Starts as a non-null value so that the check below proves the failed create wrote null to it.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IDirectDraw7, &none)));
  EXPECT_EQ(none, nullptr);
}

TEST_F(DirectDrawTest, DisplayModeNeedsTheExclusiveLevelAndIsRestoredOnRelease) {
  // The fixture set DDSCL_NORMAL, so a mode change is refused until the exclusive level is taken.
  EXPECT_EQ(dd_->SetDisplayMode(800, 600, 32, 0, 0), DDERR_NOEXCLUSIVEMODE);
  ASSERT_EQ(dd_->SetCooperativeLevel(FakeWindow(), DDSCL_MULTITHREADED | DDSCL_EXCLUSIVE |
                                                       DDSCL_FULLSCREEN),
            DD_OK);
  EXPECT_EQ(platform::DirectDrawCooperativeLevel(dd_),
            DDSCL_MULTITHREADED | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
  // Depth matters as well as size: 800 x 600 is refused at 24 bits here but accepted at 32 further
  // down.
  EXPECT_EQ(dd_->SetDisplayMode(800, 600, 24, 0, 0), DDERR_UNSUPPORTEDMODE);
  EXPECT_EQ(dd_->SetDisplayMode(1024, 768, 16, 60, 0), DD_OK);
  EXPECT_EQ(platform::CurrentDirectDrawMode().width, 1024u);
  EXPECT_EQ(platform::CurrentDirectDrawMode().bits, 16u);
  EXPECT_EQ(platform::CurrentDirectDrawMode().refresh, 60u);
  // The count of 1 covers a single call: the first RestoreDisplayMode fails and the later one
  // succeeds.
  platform::FailDirectDrawCall(platform::DirectDrawCall::kRestoreDisplayMode, 1);
  EXPECT_EQ(dd_->RestoreDisplayMode(), DDERR_GENERIC);
  EXPECT_EQ(platform::CurrentDirectDrawMode().width, 1024u) << "a refused restore keeps the mode";
  int w = 0, h = 0, bits = 0;
  platform::GetEmulatedDisplayMode(w, h, bits);
  EXPECT_EQ(w, 1024) << "the window system emulates the mode";
  DDSURFACEDESC2 mode{};
  mode.dwSize = sizeof(mode);
  EXPECT_EQ(dd_->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwHeight, 768u);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
  EXPECT_EQ(dd_->RestoreDisplayMode(), DD_OK);
  // A width of 0 stands for no mode set, both here and in the window system's emulated mode.
  EXPECT_EQ(platform::CurrentDirectDrawMode().width, 0u);
  platform::GetEmulatedDisplayMode(w, h, bits);
  EXPECT_EQ(w, 0);
  // Sets a mode again so that the release has something to undo.
  EXPECT_EQ(dd_->SetDisplayMode(800, 600, 32, 0, 0), DD_OK);
  dd_->Release();
  // Keeps TearDown from releasing the object a second time.
  dd_ = nullptr;
  EXPECT_EQ(platform::CurrentDirectDrawMode().width, 0u) << "releasing the object restores";
}

TEST_F(DirectDrawTest, SurfacesReportTheirFormatAndRefuseOthers) {
  struct Case {
    DWORD bits, r, g, b;
    bool ok;
  } cases[] = {
      {24, 0xFF0000, 0xFF00, 0xFF, true},  {32, 0xFF0000, 0xFF00, 0xFF, true},
      {16, 0xF800, 0x7E0, 0x1F, true},     {16, 0x7C00, 0x3E0, 0x1F, true},
      {16, 0xF00, 0xF0, 0xF, false},       {8, 0xE0, 0x1C, 0x3, false},
  };
  // The masks decide as well as the depth. At 16 bits, 5-6-5 (green 0x7E0, six bits) and 5-5-5
  // (green 0x3E0, five bits) are accepted, while 4-4-4 is refused.
  for (const Case& c : cases) {
    IDirectDrawSurface7* s = Make(5, 3, c.bits, c.r, c.g, c.b);
    ASSERT_EQ(s != nullptr, c.ok) << c.bits << " " << c.r;
    if (!s) continue;
    DDSURFACEDESC2 desc{};
    desc.dwSize = kDdSurfaceDesc2Size32;
    ASSERT_EQ(s->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, c.bits);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, c.r);
    EXPECT_EQ(desc.dwWidth, 5u);
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
    s->Release();
  }
  // Without a pixel format: the desktop's.
  IDirectDrawSurface7* s = Make(2, 2, 0, 0, 0, 0);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  ASSERT_EQ(s->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
  s->Release();
}

TEST_F(DirectDrawTest, RefusedVideoMemoryAndLoss) {
  // A count of -1 keeps the failure in force until it is set back to 0 below. It concerns video
  // memory surfaces alone, so the system memory surface in between is still created.
  platform::FailDirectDrawCall(platform::DirectDrawCall::kCreateVideoSurface, -1);
  HRESULT hr = S_OK;
  EXPECT_EQ(Make(4, 4, 32, 0xFF0000, 0xFF00, 0xFF, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, &hr),
            nullptr);
  EXPECT_EQ(hr, DDERR_OUTOFVIDEOMEMORY);
  IDirectDrawSurface7* sys =
      Make(4, 4, 32, 0xFF0000, 0xFF00, 0xFF, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
  ASSERT_NE(sys, nullptr);
  platform::FailDirectDrawCall(platform::DirectDrawCall::kCreateVideoSurface, 0);
  IDirectDrawSurface7* video = Make(4, 4, 32, 0xFF0000, 0xFF00, 0xFF);
  // Loss strikes video memory only: the system surface stays usable, while the video one reports
  // lost until Restore.
  platform::LoseDirectDrawSurfaces();
  EXPECT_EQ(sys->IsLost(), DD_OK);
  EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(video->Restore(), DD_OK);
  EXPECT_EQ(video->IsLost(), DD_OK);
  sys->Release();
  video->Release();
}

TEST_F(DirectDrawTest, LockAndDeviceContextExcludeEachOther) {
  IDirectDrawSurface7* s = Make(6, 4, 16, 0xF800, 0x7E0, 0x1F);
  DDSURFACEDESC2 desc{};
  desc.dwSize = kDdSurfaceDesc2Size32;
  ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_NE(desc.lpSurface, nullptr);
  // Six pixels of two bytes need 12 bytes; the pitch may be larger, so rows must be stepped by
  // lPitch and not by width.
  EXPECT_GE(desc.lPitch, 12);
  // Pointer and pitch are kept because desc is passed to further Lock calls, and the pixels are
  // read through them after GDI has drawn.
  void* bits = desc.lpSurface;
  const LONG pitch = desc.lPitch;
  // A second lock is refused even from the same thread, and so is a device context; one Unlock
  // then ends the single lock, which makes the next Unlock an error.
  EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  HDC dc = nullptr;
  EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->Unlock(nullptr), DD_OK);
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);

  ASSERT_EQ(s->GetDC(&dc), DD_OK);
  EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  // Right and bottom are exclusive, so this fills x 1 and 2 of row 1. White in 5-6-5 is 0xFFFF,
  // and pixels 0 and 3 of that row must stay 0.
  RECT r{1, 1, 3, 2};
  EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
  EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
  auto* row = reinterpret_cast<WORD*>(static_cast<BYTE*>(bits) + pitch);
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[1], 0xFFFF) << "GDI drew into the surface's own pixels";
  EXPECT_EQ(row[2], 0xFFFF);
  EXPECT_EQ(row[3], 0);
  s->Release();
}

TEST_F(DirectDrawTest, BlitsCopyAndLeaveOutTheSourceKey) {
  IDirectDrawSurface7* src = Make(2, 1, 32, 0xFF0000, 0xFF00, 0xFF);
  IDirectDrawSurface7* dst = Make(4, 2, 32, 0xFF0000, 0xFF00, 0xFF);
  DDSURFACEDESC2 desc{};
  desc.dwSize = kDdSurfaceDesc2Size32;
  ASSERT_EQ(src->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  static_cast<DWORD*>(desc.lpSurface)[0] = 0x00FF00;
  static_cast<DWORD*>(desc.lpSurface)[1] = 0x123456;
  src->Unlock(nullptr);
  // Low and high are equal, so the key is exactly one colour, that of source pixel 0.
  DDCOLORKEY key{0x00FF00, 0x00FF00};
  ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);

  // Source pixel 0 matches the key and is skipped, so row 1 keeps its 0 at x 1; pixel 1 lands at x
  // 2.
  EXPECT_EQ(dst->BltFast(1, 1, src, nullptr, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY), DD_OK);
  // Two source pixels placed at x 3 would end at x 5 on a surface 4 wide. BltFast does not clip,
  // so it refuses the call.
  EXPECT_EQ(dst->BltFast(3, 1, src, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDPARAMS);
  // Covers row 0 only, which leaves the BltFast result in row 1 intact. Each source pixel fills
  // two columns, and without a key flag the key colour is copied too, giving 0x00FF00 at x 0 and
  // 1.
  RECT whole{0, 0, 4, 1};
  EXPECT_EQ(dst->Blt(&whole, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);  // stretched x2
  ASSERT_EQ(dst->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  const auto* p = static_cast<const DWORD*>(desc.lpSurface);
  // lPitch counts bytes, so the step to row 1 is made on a byte pointer.
  const DWORD* row1 = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(desc.lpSurface) + desc.lPitch);
  EXPECT_EQ(p[0], 0x00FF00u);
  EXPECT_EQ(p[1], 0x00FF00u);
  EXPECT_EQ(p[2], 0x123456u);
  EXPECT_EQ(p[3], 0x123456u);
  EXPECT_EQ(row1[1], 0u) << "keyed pixel left out";
  EXPECT_EQ(row1[2], 0x123456u);
  dst->Unlock(nullptr);
  src->Release();
  dst->Release();
}

TEST_F(DirectDrawTest, TextureMemoryClipperAndInjectedFailure) {
  DDSCAPS2 caps{DDSCAPS_TEXTURE, 0, 0, 0};
  DWORD total = 0, free = 0;
  EXPECT_EQ(dd_->GetAvailableVidMem(&caps, &total, &free), DD_OK);
  // 268435456 bytes is 256 MB, the amount reported until SetDirectDrawVideoMemory changes it.
  EXPECT_EQ(total, 268435456u);
  EXPECT_EQ(free, total);
  platform::SetDirectDrawVideoMemory(64u << 20, 32u << 20);
  EXPECT_EQ(dd_->GetAvailableVidMem(&caps, &total, &free), DD_OK);
  EXPECT_EQ(total, 64u << 20);
  platform::FailDirectDrawCall(platform::DirectDrawCall::kGetAvailableVidMem, 1);
  EXPECT_TRUE(FAILED(dd_->GetAvailableVidMem(&caps, &total, &free)));

  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(dd_->CreateClipper(0, &clipper, nullptr), DD_OK);
  EXPECT_EQ(clipper->SetHWnd(0, FakeWindow()), DD_OK);
  clipper->Release();
}

}  // namespace
