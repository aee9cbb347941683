// DirectDraw 7 of the platform interface, reached through CoCreateInstance(CLSID_DirectDraw).
// Surfaces live in ordinary memory and report the bit count and masks they were asked for;
// GetDC gives a GDI device context on their pixels. Display-mode changes are emulated.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/kernel/com_classes.h"
#include "platform/kernel/win_types.h"

extern const CLSID CLSID_DirectDraw;
extern const IID IID_IDirectDraw7;
extern const IID IID_IDirectDrawSurface7;
extern const IID IID_IDirectDrawClipper;

#define DD_OK S_OK
#define DDERR_GENERIC E_FAIL
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_INVALIDOBJECT (static_cast<HRESULT>(0x88760082u))
#define DDERR_INVALIDPIXELFORMAT (static_cast<HRESULT>(0x88760091u))
#define DDERR_ALREADYINITIALIZED (static_cast<HRESULT>(0x88760005u))
#define DDERR_NOTINITIALIZED (static_cast<HRESULT>(0x80040001u))
#define DDERR_NOEXCLUSIVEMODE (static_cast<HRESULT>(0x887600E1u))
#define DDERR_EXCLUSIVEMODEALREADYSET (static_cast<HRESULT>(0x88760245u))
#define DDERR_OUTOFVIDEOMEMORY (static_cast<HRESULT>(0x8876017Cu))
#define DDERR_SURFACEBUSY (static_cast<HRESULT>(0x887601AEu))
#define DDERR_SURFACELOST (static_cast<HRESULT>(0x887601C2u))
#define DDERR_NOTLOCKED (static_cast<HRESULT>(0x887602A8u))
#define DDERR_UNSUPPORTEDMODE (static_cast<HRESULT>(0x8876024Eu))
#define DDERR_NODC (static_cast<HRESULT>(0x887601ACu))

// Initialize: a null GUID pointer is the hardware driver; these values stand for the others.
#define DDCREATE_HARDWAREONLY 0x1u
#define DDCREATE_EMULATIONONLY 0x2u

#define DDSCL_FULLSCREEN 0x1u
#define DDSCL_ALLOWREBOOT 0x2u
#define DDSCL_NOWINDOWCHANGES 0x4u
#define DDSCL_NORMAL 0x8u
#define DDSCL_EXCLUSIVE 0x10u
#define DDSCL_MULTITHREADED 0x400u

#define DDSD_CAPS 0x1u
#define DDSD_HEIGHT 0x2u
#define DDSD_WIDTH 0x4u
#define DDSD_PITCH 0x8u
#define DDSD_LPSURFACE 0x800u
#define DDSD_PIXELFORMAT 0x1000u
#define DDSD_CKSRCBLT 0x10000u

#define DDSCAPS_OFFSCREENPLAIN 0x40u
#define DDSCAPS_PRIMARYSURFACE 0x200u
#define DDSCAPS_SYSTEMMEMORY 0x800u
#define DDSCAPS_TEXTURE 0x1000u
#define DDSCAPS_VIDEOMEMORY 0x4000u
#define DDSCAPS_LOCALVIDMEM 0x10000000u

#define DDPF_ALPHAPIXELS 0x1u
#define DDPF_RGB 0x40u

#define DDLOCK_WAIT 0x1u
#define DDBLT_KEYSRC 0x8000u
#define DDBLT_WAIT 0x1000000u
#define DDBLTFAST_NOCOLORKEY 0x0u
#define DDBLTFAST_SRCCOLORKEY 0x1u
#define DDBLTFAST_WAIT 0x10u
#define DDCKEY_SRCBLT 0x8u

struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

struct DDSCAPS2 {
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCaps3;
  DWORD dwCaps4;
};
using LPDDSCAPS2 = DDSCAPS2*;

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

// Size fields accept 124 (the quoted figure) and sizeof of this record.
struct DDSURFACEDESC2 {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwMipMapCount;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS2 ddsCaps;
  DWORD dwTextureStage;
};
using LPDDSURFACEDESC2 = DDSURFACEDESC2*;
constexpr DWORD kDdSurfaceDesc2Size32 = 124;

struct IDirectDrawSurface7;
struct IDirectDrawClipper;
using LPDIRECTDRAWSURFACE7 = IDirectDrawSurface7*;
using LPDIRECTDRAWCLIPPER = IDirectDrawClipper*;

struct IDirectDrawClipper : IUnknown {
  virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;
  virtual HRESULT GetHWnd(HWND* window) = 0;
};

struct IDirectDrawSurface7 : IUnknown {
  virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) = 0;
  // Whole surface only (rect null); pointer and pitch into desc.
  virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) = 0;
  virtual HRESULT Unlock(LPRECT rect) = 0;
  virtual HRESULT GetDC(HDC* dc) = 0;
  virtual HRESULT ReleaseDC(HDC dc) = 0;
  virtual HRESULT Blt(LPRECT dest_rect, LPDIRECTDRAWSURFACE7 source, LPRECT source_rect,
                      DWORD flags, LPVOID fx) = 0;
  virtual HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE7 source, LPRECT source_rect,
                          DWORD flags) = 0;
  virtual HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) = 0;
  virtual HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key) = 0;
  virtual HRESULT IsLost() = 0;
  virtual HRESULT Restore() = 0;
};

struct IDirectDraw7 : IUnknown {
  virtual HRESULT Initialize(GUID* driver) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refresh,
                                 DWORD flags) = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
  virtual HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) = 0;
  virtual HRESULT CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* surface,
                                IUnknown* outer) = 0;
  virtual HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) = 0;
  virtual HRESULT GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) = 0;
};
using LPDIRECTDRAW7 = IDirectDraw7*;

namespace platform {
// Calls a test can make fail.
enum class DirectDrawCall {
  kCreate,               // CoCreateInstance of the DirectDraw class
  kInitializeHardware,   // Initialize(NULL)
  kInitializeEmulation,  // Initialize(DDCREATE_EMULATIONONLY)
  kSetCooperativeLevel,
  kSetDisplayMode,
  kRestoreDisplayMode,
  kGetAvailableVidMem,
  kCreateVideoSurface,   // CreateSurface asking for video memory
  kGetSurfaceDesc,
};
// The next `count` calls fail (-1: every call until cleared with 0).
void FailDirectDrawCall(DirectDrawCall call, int count);
// Forgets every injected failure and restores the figures below.
void ResetDirectDrawForTest();
// Texture memory that GetAvailableVidMem reports (bytes): 256 MiB total, free = total.
void SetDirectDrawVideoMemory(DWORD total, DWORD free);
// Marks every video-memory surface lost (IsLost reports it until Restore).
void LoseDirectDrawSurfaces();
// Surfaces and DirectDraw objects alive now.
int LiveDirectDrawSurfaceCount();
int LiveDirectDrawObjectCount();
// The emulated display mode set through DirectDraw; width 0 when the desktop's.
struct DirectDrawMode {
  DWORD width = 0;
  DWORD height = 0;
  DWORD bits = 0;
  DWORD refresh = 0;  // as asked; 0 is the default rate
};
DirectDrawMode CurrentDirectDrawMode();
// The flags of the object's last accepted SetCooperativeLevel (0 before any).
DWORD DirectDrawCooperativeLevel(IDirectDraw7* object);
}  // namespace platform
