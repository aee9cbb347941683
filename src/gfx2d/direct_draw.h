// DirectDraw: at most one DirectDraw 7 object per window (CDirectDraw with its clipper, kept by
// CDirectDrawManager), and the DirectDraw off-screen surface wrapper (CDirectDrawSurface) with
// the registry that releases every surface of an object before the object goes.
#pragma once

#include <vector>

#include "core/critical_section.h"
#include "core/singleton.h"
#include "gfx2d/pixel_format.h"
#include "platform/ddraw/ddraw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

class CDirectDraw;

// Owns one clipper tied to a window, so that drawing through it stays within the window's visible
// area.
class CDirectDrawClipper {
 public:
  explicit CDirectDrawClipper(CDirectDraw* directDraw);
  virtual ~CDirectDrawClipper();
  CDirectDrawClipper(const CDirectDrawClipper&) = delete;
  CDirectDrawClipper& operator=(const CDirectDrawClipper&) = delete;

  // Borrowed, and null when creation or the binding to the window failed.
  IDirectDrawClipper* GetInterface() const { return clipper_; }

 private:
  IDirectDrawClipper* clipper_ = nullptr;
};

// One window's DirectDraw interface. It owns the interface, the clipper and one COM count, so it
// must not be copied.
class CDirectDraw {
 public:
  // Only stores the window; nothing can be used until _Initialize() has returned true.
  explicit CDirectDraw(HWND window);
  virtual ~CDirectDraw();
  CDirectDraw(const CDirectDraw&) = delete;
  CDirectDraw& operator=(const CDirectDraw&) = delete;

  bool _Initialize();
  // Returns false before initialisation or when DirectDraw refuses the flags.
  bool SetCooperativeLevel(DWORD flags);

  HWND GetWindow() const { return window_; }
  CDirectDrawClipper* GetClipper() const { return clipper_; }
  // True while the last accepted cooperative level included DDSCL_FULLSCREEN.
  bool IsExclusive() const { return exclusive_; }

  // Read directly by the display-mode change and the video-memory query.
  IDirectDraw7* m_pDirectDraw = nullptr;

 private:
  HWND window_;
  CDirectDrawClipper* clipper_ = nullptr;
  bool exclusive_ = false;
  // Set once this object holds a COM count that its destructor must return.
  bool com_initialized_ = false;
};

// Owns the DirectDraw objects and keeps at most one for each window.
class CDirectDrawManager {
 public:
  static CDirectDrawManager* GetInstance();

  // False if the window already has an object or DirectDraw could not be started.
  bool Initialize(HWND window);
  // Deletes the object, so pointers obtained from GetDirectDraw() for this window are dangling
  // afterwards.
  void Uninitialize(HWND window);
  CDirectDraw* GetDirectDraw(HWND window);

  virtual ~CDirectDrawManager();

 private:
  // The constructor is private, and this friend is what lets the shared singleton helper call it.
  template <class T>
  friend T* Thread::GetSingleton();
  CDirectDrawManager();
  // Guards list_.
  Thread::CCriticalSection lock_;
  std::vector<CDirectDraw*> list_;
};

// The interface other surfaces are blitted through: Blt() and BltFast() need only IsCreated() and
// GetInterface() from their source, so any implementation can be one.
class IDDrawSurface {
 public:
  virtual void Release() = 0;
  virtual SIZE* GetSize(SIZE* size) = 0;
  virtual D3DFORMAT GetFormat() = 0;
  virtual bool QueryFlag(DWORD value) = 0;  // always false
  virtual DWORD QueryValue() = 0;           // always 0
  virtual HDC GetDC() = 0;
  virtual bool ReleaseDC() = 0;
  virtual bool Lock() = 0;
  virtual bool Unlock() = 0;
  virtual BYTE* GetBits() = 0;
  virtual int GetPitch() = 0;
  virtual bool Blt(IDDrawSurface* source, RECT* destRect, RECT* sourceRect, bool colorKey) = 0;
  virtual bool BltFast(IDDrawSurface* source, int x, int y, RECT* sourceRect, bool colorKey) = 0;
  virtual bool IsCreated() = 0;
  virtual bool IsLost() = 0;
  virtual bool Restore() = 0;
  virtual bool IsSystemMemory() = 0;
  virtual IDirectDrawSurface7* GetInterface() = 0;
  virtual ~IDDrawSurface() = default;
};

// One off-screen surface that can be created, released and created again. Lock() and GetDC()
// exclude each other in that Lock() is refused while a device context is held.
class CDirectDrawSurface : public IDDrawSurface {
 public:
  explicit CDirectDrawSurface(CDirectDraw* directDraw);
  ~CDirectDrawSurface() override;
  CDirectDrawSurface(const CDirectDrawSurface&) = delete;
  CDirectDrawSurface& operator=(const CDirectDrawSurface&) = delete;

  void Release() override;
  SIZE* GetSize(SIZE* size) override;
  D3DFORMAT GetFormat() override;
  bool QueryFlag(DWORD) override { return false; }
  DWORD QueryValue() override { return 0; }
  HDC GetDC() override;
  bool ReleaseDC() override;
  bool Lock() override;
  bool Unlock() override;
  BYTE* GetBits() override;
  int GetPitch() override;
  bool Blt(IDDrawSurface* source, RECT* destRect, RECT* sourceRect, bool colorKey) override;
  bool BltFast(IDDrawSurface* source, int x, int y, RECT* sourceRect, bool colorKey) override;
  bool IsCreated() override { return surface_ != nullptr; }
  bool IsLost() override;
  bool Restore() override;
  bool IsSystemMemory() override { return system_memory_; }
  // Borrowed; Release() or a new Create() makes it invalid.
  IDirectDrawSurface7* GetInterface() override { return surface_; }

  // Tries video memory and then system memory, unless system memory was asked for.
  virtual bool Create(int width, int height, D3DFORMAT format, bool systemMemory);
  // The single attempt behind Create(), virtual so that a derived class can change how a surface
  // is made.
  virtual bool CreateSurface(int width, int height, D3DFORMAT format, bool systemMemory,
                             DWORD flags, DWORD caps);

  CDirectDraw* GetDirectDraw() const { return direct_draw_; }
  // Bits per pixel as determined at creation: 15 (5-5-5), 16 (5-6-5), 24, 32; 0 unknown.
  int GetBitCount() const { return bit_count_; }

 private:
  // Not owned; its interface is read at each creation.
  CDirectDraw* direct_draw_;
  IDirectDrawSurface7* surface_ = nullptr;
  // Where the surface really ended up, which can differ from what was asked.
  bool system_memory_ = false;
  int bit_count_ = 0;
  int width_ = 0;
  int height_ = 0;
  // Filled by Lock() and cleared by Unlock(); its address and pitch mean something only while
  // locked_ is true.
  DDSURFACEDESC2 desc_{};
  bool locked_ = false;
  // The handle shared by repeated GetDC() calls, null when none is out.
  HDC dc_ = nullptr;
};

// Every DirectDraw surface wrapper, so that destroying a CDirectDraw releases its surfaces
// first. Registrations made while such a walk runs are reconciled after it.
class CDirectDrawSurfaceManager {
 public:
  static CDirectDrawSurfaceManager* GetInstance();

  void Register(CDirectDrawSurface* surface, CDirectDraw* directDraw);
  void Unregister(CDirectDrawSurface* surface);
  void ReleaseSurfacesOf(CDirectDraw* directDraw);
  int GetCount();

  virtual ~CDirectDrawSurfaceManager() = default;

 private:
  CDirectDrawSurfaceManager() = default;
  struct Entry {
    CDirectDrawSurface* surface;
    CDirectDraw* direct_draw;
    // Cleared when the wrapper unregisters during a walk; such an entry must not be followed, as
    // its wrapper may be gone.
    bool alive;
  };
  // Guards all the members below and is held for the whole walk.
  Thread::CCriticalSection lock_;
  std::vector<Entry> registry_;
  // Keeps registry_ from growing while the walk goes through it.
  std::vector<Entry> added_during_walk_;
  bool walking_ = false;
  // The wrapper whose Release() is running, null between releases.
  CDirectDrawSurface* releasing_ = nullptr;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
