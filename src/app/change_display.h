// Full screen by changing the display mode to the window's client size and restoring it.
#pragma once

#include "platform/window/window.h"

struct IDirectDraw7;

namespace LumoGameSDK4th::Base::AppFrame {

class IChangeDisplay {
 public:
  virtual bool ChangeDisplay(int width, int height, int bits) = 0;
  virtual bool IsModeSupported(int width, int height, int bits) = 0;
  virtual bool Reset() = 0;
  virtual bool IsChanged() = 0;
  virtual int GetKind() = 0;
  virtual ~IChangeDisplay() = default;
};

// Through the platform's display settings.
class CChangeDisplayWin32API : public IChangeDisplay {
 public:
  CChangeDisplayWin32API() = default;
  ~CChangeDisplayWin32API() override;
  bool ChangeDisplay(int width, int height, int bits) override;
  bool IsModeSupported(int width, int height, int bits) override;
  bool Reset() override;
  bool IsChanged() override { return changed_; }
  int GetKind() override { return 1; }

 private:
  bool changed_ = false;
};

// Through the window's DirectDraw object; the display settings when there is none.
class CChangeDisplayDDraw : public IChangeDisplay {
 public:
  CChangeDisplayDDraw();
  ~CChangeDisplayDDraw() override;
  bool ChangeDisplay(int width, int height, int bits) override;
  bool IsModeSupported(int width, int height, int bits) override;
  bool Reset() override;
  bool IsChanged() override;
  int GetKind() override { return 2; }

 private:
  HWND hwnd_ = nullptr;
  IDirectDraw7* ddraw_ = nullptr;
  bool changed_ = false;
  CChangeDisplayWin32API fallback_;
};

// How the DirectDraw changer finds the DirectDraw object of a window: the DirectDraw manager
// of the pixel layer installs this; without it no window has one.
using DirectDrawLookup = IDirectDraw7* (*)(HWND hwnd);
void SetDirectDrawLookup(DirectDrawLookup lookup);

}  // namespace LumoGameSDK4th::Base::AppFrame
