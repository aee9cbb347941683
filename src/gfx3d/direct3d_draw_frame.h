// The application's handle on Direct3D: it makes the Direct3D object of its window, and each
// frame clears, begins and ends the scene, presents, and recovers a lost device.
#pragma once

#include "gfx3d/direct3d8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CDirect3DDrawFrame {
 public:
  CDirect3DDrawFrame() = default;
  virtual ~CDirect3DDrawFrame();
  CDirect3DDrawFrame(const CDirect3DDrawFrame&) = delete;
  CDirect3DDrawFrame& operator=(const CDirect3DDrawFrame&) = delete;

  // Makes the Direct3D object of the calling thread's application window.
  bool Initialize();
  // Finalizes the Direct3D object of the window and forgets window and object (a window-size
  // change makes them again with Initialize).
  void Finalize();
  CD3DDevice* GetD3DDevice();
  HWND GetWindowHandle() const { return window_; }

  // Clears the target and the depth buffer: false without a depth buffer, after the target
  // was cleared.
  virtual bool Clear(DWORD color);
  virtual bool BeginScene();
  virtual bool EndScene();
  virtual bool Present(int left, int top, int right, int bottom);
  virtual bool Present();
  virtual bool IsLost();
  virtual bool Reset();

 private:
  HWND window_ = nullptr;
  CDirect3D8* direct3d_ = nullptr;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
