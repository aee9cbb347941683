// The interface of every pixel surface (bitmaps, DirectDraw surfaces, text surfaces, Direct3D
// surfaces and textures). A concrete surface supplies storage, size, format and locking; the
// interface implements, once for all surfaces, single-pixel access, clearing and filling, the
// colour key, the owner, the restore switch, the change notifications and the 24-bit BMP export.
//
// Storage contract: between a successful Lock and the matching Unlock, pixel (x, y) lies at
// GetBits() + y * GetPitch() + x * bytes per pixel; an optional alpha plane holds one byte per
// pixel (0 transparent, 255 opaque) at GetAlphaBits() + y * GetAlphaPitch() + x. Where a surface
// has a plane the generic operations keep the opacity there and write the pixel's own alpha
// channel opaque; without a plane the opacity goes into the pixel's alpha channel.
#pragma once

#include "gfx2d/pixel_format.h"
#include "platform/kernel/win_types.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

// GetKind numbers, one per concrete surface class.
enum SurfaceKind : int {
  SurfaceKind_DIB = 0,
  SurfaceKind_DIBSection = 1,
  SurfaceKind_DDSurface = 2,
  SurfaceKind_Surface = 3,
  SurfaceKind_D3DSurface = 5,
  SurfaceKind_D3DTexture = 6,
  SurfaceKind_TextSurface = 7,
};

inline constexpr DWORD kDefaultColorKey = 0xFF00FF00u;

class ISurface {
 public:
  ISurface();

  // Supplied by each concrete surface.
  virtual void Release() = 0;
  virtual bool IsCreated() = 0;
  virtual bool IsColorKeyEnabled() = 0;
  virtual bool HasAlphaPlane() = 0;
  virtual SIZE* GetSize(SIZE* size) = 0;
  virtual D3DFORMAT GetFormat() = 0;
  virtual HBITMAP GetBitmapHandle() = 0;
  virtual int GetKind() = 0;
  virtual HDC GetDC() = 0;
  virtual void ReleaseDC() = 0;
  virtual bool Lock() = 0;
  virtual void Unlock() = 0;
  virtual BYTE* GetBits() = 0;
  virtual BYTE* GetAlphaBits() = 0;
  virtual int GetPitch() = 0;
  virtual int GetAlphaPitch() = 0;
  virtual bool Restore() = 0;

  // Implemented here for every surface.
  virtual void SetPixel(int x, int y, DWORD color);
  virtual DWORD GetPixel(int x, int y);
  virtual void SetPixelAlpha(int x, int y, BYTE alpha);
  virtual BYTE GetPixelAlpha(int x, int y);
  virtual bool Clear();
  virtual bool Fill(DWORD color);
  virtual bool FillRect(DWORD color, const RECT& rect);
  virtual bool FillColor(DWORD color);
  virtual bool FillRectColor(DWORD color, const RECT& rect);
  virtual bool FillTransparent(DWORD unused);
  virtual bool FillRectTransparent(DWORD unused, const RECT& rect);
  // Scaled copy: the software layer has no scaled loop, so no pixel is written (see the source).
  virtual bool Blt(ISurface* source, const RECT& destRect, const RECT& sourceRect);
  virtual void SetColorKey(DWORD color);
  // The key as this surface's format can hold it (alpha 0 for formats other than the 32- and
  // 24-bit ones).
  virtual DWORD GetColorKey();
  virtual void SetOwner(HWND owner);
  virtual HWND GetOwner();
  virtual void EnableRestore(bool enable);
  virtual bool IsEnableRestore();
  // Notifications; they do nothing here.
  virtual void OnStretchBlitted(ISurface* source, const RECT& destRect, const RECT& sourceRect,
                                const RECT& clipRect, int opacity, DWORD extra,
                                const RECT& affectedRect);
  virtual void OnBlitted(ISurface* source, int x, int y, const RECT& sourceRect,
                         const RECT& clipRect, int opacity, DWORD extra, const RECT& affectedRect);
  virtual void OnStretchBlittedEx(ISurface* source, const RECT& destRect, const RECT& sourceRect,
                                  const RECT& clipRect, int opacity, DWORD extra,
                                  const RECT& affectedRect);
  virtual ~ISurface();

  // Writes the surface as an uncompressed 24-bit bottom-up BMP (no alpha).
  bool SaveBitmap(const char* path);
  // Enters CSurfaceManager with the owner when the restore switch is on.
  void RegisterToManager();

  // Convenience for callers: width and height from GetSize.
  int GetWidth();
  int GetHeight();

 protected:
  ISurface(const ISurface&) = default;
  ISurface& operator=(const ISurface&) = default;

 private:
  bool FillRectWith(DWORD color, const RECT& rect, bool colorOnly);

  HWND owner_ = nullptr;
  bool restore_enabled_ = true;
  DWORD color_key_ = kDefaultColorKey;
};

// Holds a surface's pixel lock for a scope: Lock in the constructor (a null surface is not
// locked), Unlock in the destructor only when that Lock succeeded.
class CSurfaceLocker {
 public:
  explicit CSurfaceLocker(ISurface* surface);
  virtual ~CSurfaceLocker();
  CSurfaceLocker(const CSurfaceLocker&) = delete;
  CSurfaceLocker& operator=(const CSurfaceLocker&) = delete;

  bool IsLocked() const { return locked_; }
  // Ends the lock early (the destructor then does nothing).
  void Unlock();

 private:
  ISurface* surface_;
  bool locked_ = false;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
