/*
 * Creates and runs a platform window, passes its messages to the object and switches it between
 * window and full screen. Create builds the window from a description and stores the object's
 * pointer in it; from then on StaticWindowProc finds the object, which offers each message to
 * OnMessage, then to the hooks, then to the previous or default procedure. The stored description
 * is the reference for size, styles and position when full screen is left. Destroy undoes Create
 * and is also run at its start and on its failures.
 */
#include "app/window.h"

#include <algorithm>
#include <cstring>

#include "app/app_initializer.h"
#include "app/change_display.h"
#include "platform/gdi/gdi.h"

namespace LumoGameSDK4th::Base::AppFrame {

using Thread::CCriticalLock;

void CWinMsgHookList::Add(IWinMsgHook* hook) {
  CCriticalLock lock(section_);
  hooks_.push_back(hook);
}

void CWinMsgHookList::Remove(IWinMsgHook* hook) {
  CCriticalLock lock(section_);
  hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), hook), hooks_.end());
}

void CWinMsgHookList::Clear() {
  CCriticalLock lock(section_);
  hooks_.clear();
}

LRESULT CWinMsgHookList::Dispatch(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, WNDPROC previous,
                                  bool default_processing) {
  {
    CCriticalLock lock(section_);
    // A hook may add or remove hooks (same thread, recursive lock): walk a copy.
    std::vector<IWinMsgHook*> hooks = hooks_;
    // The copy may still name a hook that an earlier one has just removed and perhaps deleted, so
    // each is looked up in the live list before the call. A hook added during the walk first sees
    // the next message.
    for (IWinMsgHook* hook : hooks) {
      if (std::find(hooks_.begin(), hooks_.end(), hook) == hooks_.end()) continue;
      LRESULT r = hook->OnMessage(hwnd, message, wparam, lparam);
      if (r != 0) return r;
    }
  }
  // The lock is released by now, so the window procedures below run without it.
  if (!default_processing) return 0;
  if (previous != nullptr) return CallWindowProcA(previous, hwnd, message, wparam, lparam);
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

CWindowInfo::CWindowInfo() {
  std::memset(&window_class, 0, sizeof(window_class));
  window_class.cbSize = 48;
  window_class.style = 0;
  window_class.lpfnWndProc = nullptr;
  window_class.hInstance = GetProgramInstance();
  window_class.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_class.hIconSm = nullptr;
  class_name = "Application";
  title = "Application";
  style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  ex_style = 0;
  x = 0;
  y = 0;
  width = 1280;
  height = 720;
  parent = nullptr;
  center = true;
  adjust = true;
  focus = false;
  control_id = 0;
}

// Unlike the constructor this leaves no usable defaults: without a created window, HasMenu is
// false and the client size is 0 by 0.
void CWindowInfo::Clear() {
  std::memset(&window_class, 0, sizeof(window_class));
  class_name.clear();
  menu_name.clear();
  title.clear();
  style = 0;
  ex_style = 0;
  x = y = width = height = 0;
  parent = nullptr;
  center = adjust = focus = false;
  control_id = 0;
}

// Associating a null context detaches the input method and returns the old context, which the
// destructor puts back.
CIME::CIME(HWND hwnd) : hwnd_(hwnd), previous_(ImmAssociateContext(hwnd, nullptr)) {}

CIME::~CIME() {
  if (IsWindow(hwnd_)) ImmAssociateContext(hwnd_, previous_);
}

bool IsSystemWindowClass(const char* name) {
  // The comparison is exact, capitals included: "EDIT" matches, "Edit" does not.
  static const char* const kClasses[] = {"BUTTON", "COMBOBOX", "EDIT", "LISTBOX", "MDICLIENT", "SCROLLBAR", "STATIC"};
  if (name == nullptr) return false;
  for (const char* c : kClasses)
    if (std::strcmp(c, name) == 0) return true;
  return false;
}

CWindow::CWindow() : changer_(new CChangeDisplayWin32API) {
  info_.Clear();
  // Windows the platform draws itself (the debug list, the full-screen strip) write their text
  // with the same engine as ours.
  platform::InstallWindowTextPainter();
}

CWindow::~CWindow() {
  // Must come before the changer is deleted, since leaving full screen needs it.
  Destroy();
  DeleteDisplayChanger();
}

LRESULT CALLBACK CWindow::StaticWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* window = reinterpret_cast<CWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // The pointer is null until Create stores it and again once Destroy clears it, so messages sent
  // during CreateWindowExA get default processing only.
  if (window == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
  return window->WindowProc(hwnd, message, wparam, lparam);
}

bool CWindow::Create(const CWindowInfo& description) {
  CCriticalLock lock(section_);
  Destroy();
  CWindowInfo info = description;
  info.window_class.lpfnWndProc = &CWindow::StaticWindowProc;
  bool has_menu = !info.menu_name.empty();
  RECT r{0, 0, info.width, info.height};
  // With adjust set, width and height mean the client area and the frame is added around them;
  // otherwise they are the outer size.
  if (info.adjust) AdjustWindowRectEx(&r, info.style, has_menu ? TRUE : FALSE, info.ex_style);
  int outer_width = r.right - r.left;
  int outer_height = r.bottom - r.top;
  if (info.center) {
    // On a 1920 by 1080 screen an outer size of 1286 by 749 gives x = 960 - 643 = 317 and y = 540
    // - 374 = 166.
    info.x = GetSystemMetrics(SM_CXSCREEN) / 2 - outer_width / 2;
    info.y = GetSystemMetrics(SM_CYSCREEN) / 2 - outer_height / 2;
  }
  bool system_class = IsSystemWindowClass(info.class_name.c_str());
  if (!system_class) {
    WNDCLASSEXA existing;
    // A class left registered by an earlier window is reused, because registering the same name
    // twice fails.
    if (!GetClassInfoExA(info.window_class.hInstance, info.class_name.c_str(), &existing)) {
      WNDCLASSEXA wc = info.window_class;
      wc.lpszClassName = info.class_name.c_str();
      wc.lpszMenuName = nullptr;
      if (RegisterClassExA(&wc) == 0) {
        Destroy();
        return false;
      }
    }
  }
  // For a child window the platform reads the menu parameter as the control id.
  HMENU child_id = system_class ? reinterpret_cast<HMENU>(static_cast<std::intptr_t>(info.control_id)) : nullptr;
  // WS_VISIBLE is held back so the window appears only after its menu, object pointer and
  // procedure are in place; the original style decides on showing it at the end.
  hwnd_ = CreateWindowExA(info.ex_style, info.class_name.c_str(), info.title.c_str(), info.style & ~WS_VISIBLE,
                          info.x, info.y, outer_width, outer_height, info.parent, child_id,
                          info.window_class.hInstance, nullptr);
  if (hwnd_ == nullptr) {
    Destroy();
    return false;
  }
  info_ = info;
  if (!system_class && has_menu) {
    menu_ = LoadMenuA(info.window_class.hInstance, info.menu_name.c_str());
    if (menu_ != nullptr) {
      SetMenu(hwnd_, menu_);
    } else {
      // With the name cleared HasMenu turns false, and later size calculations reserve no menu
      // bar.
      info_.menu_name.clear();
    }
  }
  // Has to precede the subclassing below: a system control whose messages arrived with no pointer
  // set would get default processing instead of its own procedure.
  SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  if (info.focus) ::SetFocus(hwnd_);
  ime_ = new CIME(hwnd_);
  if (system_class) {
    previous_proc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWindow::StaticWindowProc)));
  }
  if (info.style & WS_VISIBLE) {
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    BringWindowToTop(hwnd_);
  }
  return true;
}

void CWindow::Destroy() {
  CCriticalLock lock(section_);
  // Full screen is left while the window still exists, since the restore works on its handle. If
  // the display was not changed, this returns at once.
  if (hwnd_ != nullptr) SetFullScreen(0);
  delete ime_;
  ime_ = nullptr;
  if (menu_ != nullptr) {
    // A menu still attached would be destroyed together with the window, so it is detached first
    // and destroyed exactly once.
    if (hwnd_ != nullptr) SetMenu(hwnd_, nullptr);
    DestroyMenu(menu_);
    menu_ = nullptr;
  }
  if (hwnd_ != nullptr) {
    // Messages sent while the platform window goes away no longer reach this object.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  hwnd_ = nullptr;
  previous_proc_ = nullptr;
  info_.Clear();
}

bool CWindow::ShowAnimated(DWORD milliseconds) {
  if (hwnd_ == nullptr) return false;
  // Every supported system is past Windows 2000, so the fade path is taken.
  return AnimateWindow(hwnd_, milliseconds, AW_BLEND | AW_ACTIVATE) != FALSE;
}

bool CWindow::Show() {
  if (hwnd_ == nullptr) return false;
  ShowWindow(hwnd_, SW_SHOW);
  return true;
}

bool CWindow::HideAnimated(DWORD milliseconds) {
  if (hwnd_ == nullptr) return false;
  return AnimateWindow(hwnd_, milliseconds, AW_BLEND | AW_HIDE) != FALSE;
}

bool CWindow::Hide() {
  if (hwnd_ == nullptr) return false;
  ShowWindow(hwnd_, SW_HIDE);
  return true;
}

void CWindow::SetStyle(DWORD style) {
  SetWindowLongA(hwnd_, GWL_STYLE, static_cast<LONG>(style));
  // The platform caches frame data, so a new style takes full effect only after SWP_FRAMECHANGED.
  // The other flags keep position, size and order, which makes the zeros unused.
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

void CWindow::SetExStyle(DWORD ex_style) {
  SetWindowLongA(hwnd_, GWL_EXSTYLE, static_cast<LONG>(ex_style));
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

void CWindow::Move(int x, int y) { SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }

void CWindow::SetClientSize(int width, int height) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE));
  DWORD ex_style = static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_EXSTYLE));
  // Child windows cannot have a menu bar, so no height is added for one.
  bool menu = HasMenu() && !(style & WS_CHILD);
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, style, menu ? TRUE : FALSE, ex_style);
  int w = r.right - r.left;
  int h = r.bottom - r.top;
  RECT current{};
  GetWindowRect(hwnd_, &current);
  int x = current.left;
  int y = current.top;
  // A centred window is centred again for its new size; otherwise the top left corner stays where
  // it is.
  if (info_.center) {
    x = GetSystemMetrics(SM_CXSCREEN) / 2 - w / 2;
    y = GetSystemMetrics(SM_CYSCREEN) / 2 - h / 2;
  }
  SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER);
  // Kept for GetClientSize and for the next switch to or from full screen.
  info_.width = width;
  info_.height = height;
}

void CWindow::SetSize(int width, int height) {
  // Takes the outer size and leaves the stored client size alone, unlike SetClientSize.
  SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

void CWindow::SetTitle(const char* text) { SetWindowTextA(hwnd_, text); }

std::string CWindow::GetTitle() {
  if (hwnd_ == nullptr) return std::string();
  char buffer[260];
  // Longer titles are cut to 259 bytes plus the terminator.
  GetWindowTextA(hwnd_, buffer, sizeof(buffer));
  return buffer;
}

void CWindow::ApplyStyle() { SetStyle(info_.style); }

void CWindow::ApplyExStyle() { SetExStyle(info_.ex_style); }

void CWindow::ApplyPosition() {
  if (info_.center) {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    int w = r.right - r.left;
    int h = r.bottom - r.top;
    Move(GetSystemMetrics(SM_CXSCREEN) / 2 - w / 2, GetSystemMetrics(SM_CYSCREEN) / 2 - h / 2);
  } else {
    Move(info_.x, info_.y);
  }
}

void CWindow::ApplyClientSize() { SetClientSize(info_.width, info_.height); }

void CWindow::GetClientSize(int& width, int& height) {
  width = info_.width;
  height = info_.height;
}

// GetActiveWindow looks only at the calling thread's windows, so a call from another thread gives
// false.
bool CWindow::IsActive() { return hwnd_ != nullptr && GetActiveWindow() == hwnd_ && !::IsIconic(hwnd_); }

bool CWindow::IsIconic() { return hwnd_ != nullptr && ::IsIconic(hwnd_) != FALSE; }

bool CWindow::HasMenu() { return !info_.menu_name.empty(); }

void CWindow::SetFocus() { ::SetFocus(hwnd_); }

LRESULT CWindow::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT r = OnMessage(hwnd, message, wparam, lparam);
  if (r != 0) return r;
  return hooks_.Dispatch(hwnd, message, wparam, lparam, previous_proc_, true);
}

RECT CWindow::WindowedRect() {
  RECT r{0, 0, info_.width, info_.height};
  AdjustWindowRectEx(&r, info_.style, (HasMenu() && !(info_.style & WS_CHILD)) ? TRUE : FALSE, info_.ex_style);
  int w = r.right - r.left;
  int h = r.bottom - r.top;
  int x = info_.x;
  int y = info_.y;
  if (info_.center) {
    x = GetSystemMetrics(SM_CXSCREEN) / 2 - w / 2;
    y = GetSystemMetrics(SM_CYSCREEN) / 2 - h / 2;
  }
  return RECT{x, y, x + w, y + h};
}

void CWindow::RestoreWindowedState() {
  if (menu_ != nullptr) SetMenu(hwnd_, menu_);
  SetStyle(info_.style);
  SetExStyle(info_.ex_style);
  RECT r = WindowedRect();
  // HWND_NOTOPMOST undoes the topmost placement that full screen set.
  SetWindowPos(hwnd_, HWND_NOTOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, 0);
}

bool CWindow::SetFullScreen(int mode) {
  if (changer_ == nullptr) return false;
  if (mode != 0) {
    // The menu is only detached; menu_ keeps the handle so that RestoreWindowedState can attach it
    // again.
    if (menu_ != nullptr) SetMenu(hwnd_, nullptr);
    SetStyle(WS_POPUP | WS_VISIBLE | WS_SYSMENU | WS_MINIMIZEBOX);
    SetExStyle(0);
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, info_.width, info_.height, 0);
    if (!changer_->ChangeDisplay(info_.width, info_.height, mode)) {
      // Back to the window whatever the changer reports, so no pop-up topmost window is left.
      if (changer_->IsChanged()) changer_->Reset();
      RestoreWindowedState();
      full_screen_mode_ = 0;
      return false;
    }
  } else {
    // Already windowed counts as success, which lets Destroy call this without checking.
    if (!changer_->IsChanged()) return true;
    // If the display cannot be reset, the window and the stored mode stay as they are.
    if (!changer_->Reset()) return false;
    RestoreWindowedState();
  }
  full_screen_mode_ = mode;
  return true;
}

bool CWindow::IsDisplayModeSupported(int bits) {
  if (changer_ == nullptr) return false;
  for (const auto& size : kScreenSizes)
    if (!changer_->IsModeSupported(size[0], size[1], bits)) return false;
  return true;
}

bool CWindow::IsDisplayChanged() { return changer_ != nullptr && changer_->IsChanged(); }

void CWindow::CreateDisplayChanger(int kind) {
  DeleteDisplayChanger();
  // Kind 1 selects DirectDraw; other values fall back to the Win32 changer.
  if (kind == 1) {
    changer_ = new CChangeDisplayDDraw;
  } else {
    changer_ = new CChangeDisplayWin32API;
  }
}

void CWindow::DeleteDisplayChanger() {
  delete changer_;
  changer_ = nullptr;
}

}  // namespace LumoGameSDK4th::Base::AppFrame
