// The application frame: an application owns a thread, a window made on that thread and an
// interval timer; its frame runs the game's main loop; the manager maps threads to both.
#pragma once

#include <vector>

#include "app/window.h"
#include "core/critical_section.h"
#include "core/event.h"
#include "core/interval_timer.h"
#include "core/thread.h"

namespace LumoGameSDK4th::Base::AppFrame {

class IAppBase {
 public:
  virtual void RunLoop() = 0;
  virtual bool Run() = 0;
  virtual void Close() = 0;
  virtual void Quit() = 0;
  virtual bool IsRunning() = 0;
  virtual void RequestStop() = 0;
  virtual IWindow* GetWindow() = 0;
  virtual HWND GetWindowHandle() = 0;
  virtual Timer::CIntervalTimer* GetIntervalTimer() = 0;
  virtual ~IAppBase() = default;
  virtual void SetMainApp(bool main) = 0;
  virtual bool IsMainApp() = 0;
  virtual void OnCreate() = 0;
  virtual void GetWindowInfo(CWindowInfo& info) = 0;
  virtual void OnUnusedHook() = 0;
  virtual void OnExitLoop() = 0;
  virtual bool CanClose() = 0;
  virtual void PumpMessages() = 0;
  virtual void CreateWindow() = 0;
  virtual void DestroyWindow() = 0;
};

class CAppBase : public IAppBase, public IWinMsgHook, public Thread::CThread {
 public:
  CAppBase();
  ~CAppBase() override;
  CAppBase(const CAppBase&) = delete;
  CAppBase& operator=(const CAppBase&) = delete;

  void RunLoop() override;
  bool Run() override;
  void Close() override;
  void Quit() override;
  bool IsRunning() override;
  void RequestStop() override;
  IWindow* GetWindow() override { return window_; }
  HWND GetWindowHandle() override;
  Timer::CIntervalTimer* GetIntervalTimer() override { return &interval_timer_; }
  void SetMainApp(bool main) override { main_app_ = main; }
  bool IsMainApp() override { return main_app_; }
  void OnCreate() override {}
  void GetWindowInfo(CWindowInfo& info) override {}
  void OnUnusedHook() override {}
  void OnExitLoop() override {}
  bool CanClose() override { return true; }
  void PumpMessages() override;
  void CreateWindow() override;
  void DestroyWindow() override;

  // The application's own message hook.
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  // The application thread's body.
  void ThreadProc() override;

  // How long Run waits for the window.
  static constexpr DWORD kCreateWindowTimeout = 10000;

 protected:
  // The window object the application makes (CGameAppBase makes its game window).
  virtual CWindow* MakeWindowObject();
  Thread::CEvent m_CreateWndEvent;

 private:
  CWindow* window_ = nullptr;
  Timer::CIntervalTimer interval_timer_;
  bool quit_requested_ = false;
  bool main_app_ = true;
  Thread::CCriticalSection close_section_;
};

class CGameWindow;

// The base of the game's application: its window is a game window that reports every change
// between window and full screen.
class CGameAppBase : public CAppBase {
 public:
  class CGameWindowEx;
  CGameAppBase() = default;
  ~CGameAppBase() override;
  virtual void OnFullScreenChanged(int mode) {}

 protected:
  CWindow* MakeWindowObject() override;
};

class IAppFrame {
 public:
  virtual void Main() = 0;
  virtual void Run() = 0;
  virtual void Close() = 0;
  virtual void Quit() = 0;
  virtual bool IsRunning() = 0;
  virtual void RequestStop() = 0;
  virtual IAppBase* GetApp() = 0;
  virtual HWND GetWindowHandle() = 0;
  virtual bool SetFullScreen(int mode) = 0;
  virtual bool IsColorDepthSupported(int bits) = 0;
  virtual bool IsFullScreen() = 0;
  virtual int GetFullScreenMode() = 0;
  virtual ~IAppFrame() = default;
};

// The sound subsystem's place in the frame: it is bound to the window when the frame is built
// and released when the frame goes. The sound subsystem installs the two calls.
class CDirectSoundFrame {
 public:
  using Hook = void (*)(HWND hwnd);
  explicit CDirectSoundFrame(HWND hwnd);
  ~CDirectSoundFrame();
  CDirectSoundFrame(const CDirectSoundFrame&) = delete;
  CDirectSoundFrame& operator=(const CDirectSoundFrame&) = delete;
  static void SetHooks(Hook initialize, Hook finalize);

 private:
  HWND hwnd_;
};

class CAppFrame : public IAppFrame {
 public:
  CAppFrame();
  ~CAppFrame() override;
  CAppFrame(const CAppFrame&) = delete;
  CAppFrame& operator=(const CAppFrame&) = delete;

  void Main() override;
  void Run() override;
  void Close() override;
  void Quit() override;
  bool IsRunning() override;
  void RequestStop() override;
  IAppBase* GetApp() override { return app_; }
  HWND GetWindowHandle() override { return hwnd_; }
  bool SetFullScreen(int mode) override;
  bool IsColorDepthSupported(int bits) override;
  bool IsFullScreen() override;
  int GetFullScreenMode() override;

 private:
  IAppBase* app_ = nullptr;
  HWND hwnd_ = nullptr;
  bool supports_16_ = false;
  bool supports_24_ = false;
  bool supports_32_ = false;
  CDirectSoundFrame sound_frame_;
};

class CAppManager {
 public:
  struct Entry {
    DWORD owner_thread;
    IAppBase* app;
    IAppFrame* frame;
    std::vector<DWORD> attached;
  };
  CAppManager() = default;
  virtual ~CAppManager() = default;
  static CAppManager* GetInstance();

  void RegisterApp(IAppBase* app);
  void UnregisterApp(IAppBase* app);
  void RegisterFrame(IAppFrame* frame);
  void UnregisterFrame(IAppFrame* frame);
  // The entry of the calling thread (as owner or attached); false when none. Copies it, less its attached threads.
  bool FindEntry(Entry& out);
  void AttachThread(DWORD owner_thread, DWORD thread);
  std::size_t GetEntryCount();

 private:
  std::vector<Entry> entries_;
  Thread::CCriticalSection section_;
};

IAppBase* GetCurrentApp();
HWND GetCurrentWindowHandle();
void AttachCurrentThreadToApp(DWORD owner_thread_id);
void AddWinMsgHook(IWinMsgHook* hook);
void RemoveWinMsgHook(IWinMsgHook* hook);

}  // namespace LumoGameSDK4th::Base::AppFrame
