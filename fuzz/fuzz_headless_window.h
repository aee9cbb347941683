// The headless window of the fuzz targets that draw: the window of a stand-in application,
// its software device, the mouse and keyboard (the left button as virtual key 0) and, when
// asked, the sound device. Close it before the graphics and sound singletons go at exit.
#pragma once

#include <cstdlib>

#include "app/app_base.h"
#include "app/input.h"
#include "audio/direct_sound.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "platform/window/window.h"

namespace fuzz {

struct HeadlessFuzzWindow {
  struct Host : LumoGameSDK4th::Base::AppFrame::CAppBase {};

  Host host;
  LumoGameSDK4th::Base::Graphics::Graphics3D::CD3DDevice* device = nullptr;
  LumoGameSDK4th::Base::Input::CMouse mouse;
  LumoGameSDK4th::Base::Input::CKeyboard keyboard;
  LumoGameSDK4th::Base::Input::CVirtualKey keys;

  // Aborts when the window or its device cannot be had (the target would test nothing).
  void Open(int width, int height, bool sound) {
    namespace G3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
    host.CreateWindow();
    LumoGameSDK4th::Base::AppFrame::CWindowInfo info;
    info.width = width;
    info.height = height;
    if (!host.GetWindow()->Create(info)) std::abort();
    LumoGameSDK4th::Base::AppFrame::CAppManager::GetInstance()->RegisterApp(&host);
    if (!G3::CDirect3D8Manager::GetInstance()->Initialize(host.GetWindowHandle())) std::abort();
    device = G3::CD3DDeviceReference::GetD3DDevice();
    if (sound) LumoGameSDK4th::Base::Sound::CDirectSoundManager::GetInstance()->Initialize(host.GetWindowHandle());
    mouse.Create();
    keyboard.Create();
    keys.AddKey(0, &mouse, 1);
  }
  void Close(bool sound) {
    namespace G3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
    keyboard.Release();
    mouse.Release();
    if (sound) LumoGameSDK4th::Base::Sound::CDirectSoundManager::GetInstance()->Finalize(host.GetWindowHandle());
    G3::CDirect3D8Manager::GetInstance()->Finalize(host.GetWindowHandle());
    LumoGameSDK4th::Base::AppFrame::CAppManager::GetInstance()->UnregisterApp(&host);
    host.DestroyWindow();
  }
};

}  // namespace fuzz
