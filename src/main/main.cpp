// The program entry. Until the game layer exists, the application is a minimal one whose
// frame clears and presents the screen through its draw frame and paces itself; the start-up
// and shut-down follow the order the SDK relies on.
#include <cstdio>
#include <memory>

#include "app/app_base.h"
#include "app/app_initializer.h"
#include "app/script_tool.h"
#include "core/debug_window.h"
#include "core/mutex.h"
#include "core/thread_manager.h"
#include "core/fps_timer.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/debug_string_layer_3d.h"
#include "gfx3d/direct3d_draw_frame.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/process.h"
#include "platform/window/backend.h"

using namespace LumoGameSDK4th;
using namespace LumoGameSDK4th::Base;

namespace {

class CPlayerFrame : public AppFrame::CAppFrame {
 public:
  void Main() override {
    Timer::CFPSTimer timer;
    int fps = AppFrame::GetInitializerInt("FPS");
    timer.SetFPS(fps > 0 ? fps : 60);
    Graphics::Graphics3D::CDirect3DDrawFrame draw;
    draw.Initialize();
    // The statistics overlay of "DebugMode", gone before the device it draws with.
    std::unique_ptr<Auxiliary::CDebugStringLayer3D> overlay;
    if (AppFrame::GetInitializerInt("DebugMode") != 0) overlay = std::make_unique<Auxiliary::CDebugStringLayer3D>();
    while (IsRunning()) {
      AppFrame::IWindow* window = GetApp() != nullptr ? GetApp()->GetWindow() : nullptr;
      const bool minimised = window != nullptr && window->IsIconic();
      const bool active = window == nullptr || (window->IsActive() && !minimised);
      // A lost device is reset before drawing, but not while the window is minimised.
      if (draw.IsLost() && !minimised) draw.Reset();
      if (active && overlay) overlay->GetStopwatch().Start();
      if (active) {
        timer.RestartStopwatch();
        timer.CheckStall();
      }
      if (!timer.IsSkipFrame() && !draw.IsLost() && draw.BeginScene()) {
        draw.Clear(kClearColor);
        if (active && overlay) overlay->Draw();
        draw.EndScene();
        draw.Present();
        if (active && overlay) overlay->CountFrame();
      }
      // A device that presents in step with the display paces the loop itself.
      Graphics::Graphics3D::CD3DDevice* device = draw.GetD3DDevice();
      if (device == nullptr || !device->IsPresentSynchronized()) timer.Wait();
    }
  }

 private:
  static constexpr DWORD kClearColor = 0xFF000000u;
};

class CPlayerApp : public AppFrame::CGameAppBase {
 public:
  ~CPlayerApp() override {
    RequestStop();
    Stop();
  }
  void GetWindowInfo(AppFrame::CWindowInfo& info) override {
    info.width = AppFrame::GetInitializerInt("WindowWidth");
    info.height = AppFrame::GetInitializerInt("WindowHeight");
    info.title = AppFrame::GetInitializerString("WindowTitle");
  }
  void RunLoop() override {
    CPlayerFrame frame;
    frame.Run();
  }
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command) {
  auto* initializer = new AppFrame::CAppInitializer(instance, previous, command_line, show_command);
  GameLibrary::CScriptToolHelper::GetInstance()->Initialize();

  AppFrame::CSingleApp single;
  single.Create();
  if (!single.IsFirstInstance()) {
    Thread::CThreadManager::GetInstance()->StopAll();
    single.Close();
    delete initializer;
    return 0;
  }

  Thread::CMutex app_mutex;
  std::string app_name = AppFrame::GetInitializerString("AppName");
  if (app_mutex.Create(app_name.c_str()) != Thread::CMutex::kCreated) {
    app_mutex.Close();
    single.Close();
    delete initializer;
    return 0;
  }

  HDC screen = GetDC(nullptr);
  int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  if (bits == 24) {
    MessageBoxA(nullptr,
                "画面解像度24bitカラーで起動することができません。\n16bitカラーか、32bitカラーに変更して、再度変更してください。",
                "警告", MB_OK | MB_ICONERROR);
    app_mutex.Close();
    single.Close();
    delete initializer;
    return 0;
  }

  Auxiliary::CDebugWindow* debug_window = Auxiliary::CDebugWindow::GetInstance();
  debug_window->SetLogEnabled(true);
  debug_window->OpenLogFile();
  if (AppFrame::GetInitializerInt("DebugMode") != 0) Auxiliary::EnableDebugWindow();

  // A window that could not be made was reported through the debug print; the run still ends
  // in order, but as a failure, so that scripts and users can tell.
  bool has_window = false;
  {
    auto* app = new CPlayerApp;
    has_window = app->Run();
    Thread::CThreadManager::GetInstance()->WaitAll();
    delete app;
  }

  app_mutex.Close();
  single.Close();
  delete initializer;
  return has_window ? 0 : 1;
}

int main(int argc, char** argv) {
  // Without a display the player would run unseen until killed: only a run that asked for no
  // window goes on.
  if (!platform::OpenDisplay()) {
    std::fputs("no display: set DISPLAY, or TAMSEL_BACKEND=headless for a run without a window\n", stderr);
    return 1;
  }
  platform::SetCommandLineFromArgs(argc, argv);
  // The command line after the program path, as the entry receives it.
  LPSTR all = GetCommandLineA();
  LPSTR rest = all;
  if (*rest == '"') {
    ++rest;
    while (*rest != '\0' && *rest != '"') ++rest;
    if (*rest == '"') ++rest;
  } else {
    while (*rest != '\0' && *rest != ' ') ++rest;
  }
  while (*rest == ' ') ++rest;
  return WinMain(reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000)), nullptr, rest, SW_SHOWNORMAL);
}
