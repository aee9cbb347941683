// The window of an application: its description, the platform window, the message hooks and
// the switch between window and full screen.
#pragma once

#include <string>
#include <vector>

#include "core/critical_section.h"
#include "platform/window/window.h"

namespace LumoGameSDK4th::Base::AppFrame {

class IChangeDisplay;

// Sees every message of a window; a non-zero result consumes it.
class IWinMsgHook {
 public:
  virtual LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) = 0;
  virtual ~IWinMsgHook() = default;
};

class CWinMsgHookList {
 public:
  virtual void Add(IWinMsgHook* hook);
  // Removes every entry equal to the hook.
  virtual void Remove(IWinMsgHook* hook);
  virtual void Clear();
  // The hooks in list order; the first non-zero result is returned. When all returned 0:
  // 0 without the default flag, else the previous procedure's or the default processing's.
  virtual LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, WNDPROC previous,
                           bool default_processing);
  virtual ~CWinMsgHookList() = default;

 private:
  std::vector<IWinMsgHook*> hooks_;
  Thread::CCriticalSection section_;
};

// The description a window is created from.
struct CWindowInfo {
  CWindowInfo();
  virtual ~CWindowInfo() = default;
  CWindowInfo(const CWindowInfo&) = default;
  CWindowInfo& operator=(const CWindowInfo&) = default;
  // Everything zero and empty (a window's copy before Create).
  void Clear();

  WNDCLASSEXA window_class;
  std::string class_name;
  std::string menu_name;  // empty: no menu
  std::string title;
  DWORD style;
  DWORD ex_style;
  int x;
  int y;
  int width;
  int height;
  HWND parent;
  bool center;
  bool adjust;
  bool focus;
  int control_id;
};

// Turns the input method off for a window while it lives.
class CIME {
 public:
  explicit CIME(HWND hwnd);
  virtual ~CIME();
  HIMC GetPreviousContext() const { return previous_; }
  // The text entry hands the context back to the window while it takes input and keeps it
  // here again afterwards.
  void SetPreviousContext(HIMC context) { previous_ = context; }

 private:
  HWND hwnd_;
  HIMC previous_;
};

class IWindow {
 public:
  virtual bool Create(const CWindowInfo& info) = 0;
  virtual void Destroy() = 0;
  virtual bool ShowAnimated(DWORD milliseconds) = 0;
  virtual bool Show() = 0;
  virtual bool HideAnimated(DWORD milliseconds) = 0;
  virtual bool Hide() = 0;
  virtual void SetStyle(DWORD style) = 0;
  virtual void SetExStyle(DWORD ex_style) = 0;
  virtual void Move(int x, int y) = 0;
  virtual void SetClientSize(int width, int height) = 0;
  virtual void SetSize(int width, int height) = 0;
  virtual void SetTitle(const char* text) = 0;
  virtual std::string GetTitle() = 0;
  virtual void ApplyStyle() = 0;
  virtual void ApplyExStyle() = 0;
  virtual void ApplyPosition() = 0;
  virtual void ApplyClientSize() = 0;
  virtual HWND GetHandle() = 0;
  virtual void GetClientSize(int& width, int& height) = 0;
  virtual bool IsActive() = 0;
  virtual bool IsIconic() = 0;
  virtual bool HasMenu() = 0;
  virtual void SetFocus() = 0;
  virtual CIME* GetIME() = 0;
  virtual void AddHook(IWinMsgHook* hook) = 0;
  virtual void RemoveHook(IWinMsgHook* hook) = 0;
  virtual LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) = 0;
  virtual bool SetFullScreen(int mode) = 0;
  virtual bool IsDisplayModeSupported(int bits) = 0;
  virtual void SelectDisplayChanger(int kind) = 0;
  virtual bool IsDisplayChanged() = 0;
  virtual int GetFullScreenMode() = 0;
  virtual ~IWindow() = default;
};

class CWindow : public IWindow {
 public:
  CWindow();
  ~CWindow() override;
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;

  bool Create(const CWindowInfo& info) override;
  void Destroy() override;
  bool ShowAnimated(DWORD milliseconds) override;
  bool Show() override;
  bool HideAnimated(DWORD milliseconds) override;
  bool Hide() override;
  void SetStyle(DWORD style) override;
  void SetExStyle(DWORD ex_style) override;
  void Move(int x, int y) override;
  void SetClientSize(int width, int height) override;
  void SetSize(int width, int height) override;
  void SetTitle(const char* text) override;
  std::string GetTitle() override;
  void ApplyStyle() override;
  void ApplyExStyle() override;
  void ApplyPosition() override;
  void ApplyClientSize() override;
  HWND GetHandle() override { return hwnd_; }
  void GetClientSize(int& width, int& height) override;
  bool IsActive() override;
  bool IsIconic() override;
  bool HasMenu() override;
  void SetFocus() override;
  CIME* GetIME() override { return ime_; }
  void AddHook(IWinMsgHook* hook) override { hooks_.Add(hook); }
  void RemoveHook(IWinMsgHook* hook) override { hooks_.Remove(hook); }
  LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool SetFullScreen(int mode) override;
  bool IsDisplayModeSupported(int bits) override;
  void SelectDisplayChanger(int kind) override { CreateDisplayChanger(kind); }
  bool IsDisplayChanged() override;
  int GetFullScreenMode() override { return full_screen_mode_; }

  virtual LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) { return 0; }
  virtual void CreateDisplayChanger(int kind);
  virtual void DeleteDisplayChanger();

  // The procedure of every class the SDK registers and every system window it subclasses.
  static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  // The six window sizes the game offers, in the order they are asked.
  static constexpr int kScreenSizes[6][2] = {{800, 600}, {1024, 768}, {1280, 960},
                                             {800, 450}, {1024, 576}, {1280, 720}};

 protected:
  const CWindowInfo& Info() const { return info_; }
  IChangeDisplay* Changer() { return changer_; }
  WNDPROC PreviousProc() const { return previous_proc_; }
  CWinMsgHookList& Hooks() { return hooks_; }
  void StoreFullScreenMode(int mode) { full_screen_mode_ = mode; }
  HMENU Menu() const { return menu_; }
  // The outer rectangle of the stored client size under the stored styles and menu, placed
  // centred or at the stored position.
  RECT WindowedRect();
  // Leaves the emulated full screen: menu, styles and placement as in a window.
  void RestoreWindowedState();
  Thread::CCriticalSection& WindowSection() { return section_; }

 private:
  HWND hwnd_ = nullptr;
  HMENU menu_ = nullptr;
  CWindowInfo info_;
  CIME* ime_ = nullptr;
  CWinMsgHookList hooks_;
  WNDPROC previous_proc_ = nullptr;
  IChangeDisplay* changer_ = nullptr;
  int full_screen_mode_ = 0;
  Thread::CCriticalSection section_;
};

// System window classes: never registered by the SDK, subclassed instead.
bool IsSystemWindowClass(const char* name);

}  // namespace LumoGameSDK4th::Base::AppFrame
