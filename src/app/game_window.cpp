/*
 * Carries the game window between windowed and full-screen display and runs the caption strip that
 * drops down in full screen. Each message goes first to the strip's handler when it bears the
 * strip's handle, otherwise through the full-screen logic, then OnMessage, then the hooks. System
 * commands and mouse moves lead to SetFullScreen, ShowStrip or HideStrip, and SetFullScreen stores
 * the mode that the handlers read back. Activity is kept in two flags, one for the main window and
 * one for the strip, because activating one deactivates the other. The strip borrows the main
 * window's menu, so it has to hand it back before it is destroyed.
 */
#include "app/game_window.h"

#include "app/change_display.h"
#include "platform/gdi/gdi.h"

namespace LumoGameSDK4th::Base::AppFrame {

// During destruction virtual calls stop at this class, so a full-screen change made here reaches
// its empty NotifyFullScreenChanged and not that of a derived class.
CGameWindow::~CGameWindow() { Destroy(); }

bool CGameWindow::Create(const CWindowInfo& info) {
  // Set before the window is created, so an erase message sent during creation already finds it
  // and the background is erased once.
  erase_once_ = true;
  main_active_ = CWindow::Create(info);
  return main_active_;
}

void CGameWindow::Destroy() {
  // The strip goes first, while the main window that owns it and lends it the menu still exists;
  // the display mode is then restored before the handle is lost.
  DestroyStrip();
  if (GetHandle() != nullptr) SetFullScreen(0);
  CWindow::Destroy();
}

bool CGameWindow::IsActive() {
  if (GetHandle() == nullptr) return false;
  if (GetFullScreenMode() == 0) return main_active_;
  // In full screen the game stays active while the user works in the strip, although the main
  // window has been deactivated.
  return main_active_ || strip_active_;
}

void CGameWindow::PaintBlack() {
  HDC dc = GetDC(GetHandle());
  if (dc == nullptr) return;
  // The rectangle is fixed at 1280 by 960 whatever the client size; GDI clips what lies outside
  // the window.
  FillRect(dc, &kBlackRect, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(GetHandle(), dc);
}

// A mode of 0 means windowed; any other value is the colour depth handed to the display changer,
// so 32 asks for width x height at 32 bits. Returns false without a changer or when the change
// fails.
bool CGameWindow::SetFullScreen(int mode) {
  IChangeDisplay* changer = Changer();
  if (changer == nullptr) return false;
  HWND hwnd = GetHandle();
  int width = Info().width;
  int height = Info().height;
  if (mode != 0) {
    if (Menu() != nullptr) SetMenu(hwnd, nullptr);
    // The frame and menu go before the mode changes, so that the client area fills the window from
    // the screen's origin.
    SetStyle(WS_POPUP | WS_VISIBLE | WS_SYSMENU | WS_MINIMIZEBOX);
    SetExStyle(0);
    SetWindowPos(hwnd, HWND_TOP, 0, 0, width, height, 0);
    if (!changer->ChangeDisplay(width, height, mode)) {
      // Back to the window whatever the changer reports.
      if (changer->IsChanged()) changer->Reset();
      // The styles were already altered above, so they have to be undone even if the display never
      // changed. Listeners are told 0 because the request ended in windowed mode.
      RestoreWindowedState();
      StoreFullScreenMode(0);
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyFullScreenChanged(0);
      return false;
    }
    PaintBlack();
    BringWindowToTop(hwnd);
  } else {
    // Nothing to undo: the call succeeds without repainting or notifying. This makes the call from
    // Destroy harmless for a window that never left the desktop.
    if (!changer->IsChanged() && GetFullScreenMode() == 0) return true;
    // Read before the window is hidden and shown normally, which would lose the minimised state
    // that is put back further down.
    bool minimized = ::IsIconic(hwnd) != FALSE;
    ShowWindow(hwnd, SW_HIDE);
    HideStrip();
    if (!changer->Reset()) return false;
    ShowWindow(hwnd, SW_HIDE);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    RestoreWindowedState();
    if (minimized) ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
    PaintBlack();
  }
  StoreFullScreenMode(mode);
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyFullScreenChanged(GetFullScreenMode());
  return true;
}

LRESULT CGameWindow::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The strip shares the main window's class, so only the handle tells their messages apart. It
  // matches once ShowStrip has stored the handle.
  if (strip_ != nullptr && hwnd == strip_) return StripProc(hwnd, message, wparam, lparam);
  LRESULT r = FullScreenHandler(hwnd, message, wparam, lparam);
  // A nonzero result means the message is finished; 0 lets it travel on to OnMessage and the
  // hooks.
  if (r != 0) return r;
  r = OnMessage(hwnd, message, wparam, lparam);
  if (r != 0) return r;
  // The default maximise is held back because maximising means full screen here. The low four bits
  // of wparam are used by the system and masked off: 0xF032 becomes 0xF030, SC_MAXIMIZE.
  bool default_processing = !(message == WM_SYSCOMMAND && (wparam & 0xFFF0u) == SC_MAXIMIZE);
  return Hooks().Dispatch(hwnd, message, wparam, lparam, PreviousProc(), default_processing);
}

// The strip has no behaviour of its own: closing, commands and mouse input are passed to the main
// window, so its caption buttons act on the game.
LRESULT CGameWindow::StripProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ACTIVATE:
      strip_active_ = LOWORD(wparam) != 0;
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_CLOSE:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_NCLBUTTONUP:
    case WM_NCMBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
      SendMessageA(GetHandle(), message, wparam, lparam);
      return 1;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

LRESULT CGameWindow::FullScreenHandler(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  bool full_screen = GetFullScreenMode() != 0;
  switch (message) {
    case WM_ACTIVATE:
      // The low word is 0 on deactivation; the high word carries the minimised state and must not
      // take part in the test.
      main_active_ = LOWORD(wparam) != 0;
      return 0;
    case WM_ERASEBKGND:
      // Returning 1 claims the background is erased, which avoids flicker. Only the first erase
      // after creation passes on to further handling.
      if (!erase_once_) return 1;
      erase_once_ = false;
      return 0;
    case WM_ACTIVATEAPP:
      // With the display-settings changer, switching to another program gives the desktop its mode
      // back. The flags set by WM_ACTIVATE decide whether the strip or the main window is still
      // active.
      if (!IsActive() && IsDisplayChanged() && Changer() != nullptr && Changer()->GetKind() == 1) SetFullScreen(0);
      return 0;
    case WM_SYSCOMMAND:
      switch (wparam & 0xFFF0u) {
        case SC_MINIMIZE:
          if (!full_screen) return 0;
          // The mode is saved before SetFullScreen(0) overwrites it, so that a later restore or
          // maximise can return to it.
          return_mode_ = GetFullScreenMode();
          minimized_from_full_screen_ = true;
          ShowWindow(hwnd, SW_MINIMIZE);
          SetFullScreen(0);
          // Minimised again because leaving full screen shows the window on its way back to the
          // desktop.
          ShowWindow(hwnd, SW_MINIMIZE);
          return 1;
        case SC_MAXIMIZE:
          if (full_screen) return 0;
          // Coming back from a minimised full screen reuses the saved mode; a plain maximise takes
          // the desktop's present depth, or 32 when no screen DC is available.
          if (minimized_from_full_screen_) {
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
            minimized_from_full_screen_ = false;
            SetFullScreen(return_mode_);
          } else {
            if (::IsIconic(hwnd)) ShowWindow(hwnd, SW_SHOWMAXIMIZED);
            HDC screen = GetDC(nullptr);
            int bits = screen != nullptr ? GetDeviceCaps(screen, BITSPIXEL) : 32;
            if (screen != nullptr) ReleaseDC(nullptr, screen);
            SetFullScreen(bits);
          }
          return 1;
        case SC_RESTORE:
          // Restoring a visible full-screen window means going back to windowed; restoring one
          // minimised from full screen means entering it again. Anything else is left to later
          // handling.
          if (!::IsIconic(hwnd) && IsDisplayChanged()) {
            SetFullScreen(0);
            return 1;
          }
          if (!full_screen && minimized_from_full_screen_) {
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
            minimized_from_full_screen_ = false;
            SetFullScreen(return_mode_);
            return 1;
          }
          return 0;
        case SC_KEYMENU:
          // Without the strip there is no menu to open in full screen, so the menu key is
          // swallowed.
          return (full_screen && !strip_shown_) ? 1 : 0;
        default:
          return 0;
      }
    case WM_MOUSEMOVE:
      if (!full_screen) return 0;
      // Only row 0 opens the strip, but it stays until the pointer is below its full height. With
      // a height of 40, row 39 keeps it and row 40 hides it.
      if (strip_shown_ && GET_Y_LPARAM(lparam) >= strip_height_) {
        HideStrip();
      } else if (!strip_shown_ && GET_Y_LPARAM(lparam) == 0) {
        ShowStrip();
      }
      return 0;
    default:
      return 0;
  }
}

void CGameWindow::ShowStrip() {
  const CWindowInfo& info = Info();
  // WS_VISIBLE is removed so the strip appears only after its menu and user data are set.
  DWORD style = (info.style & ~WS_VISIBLE) | WS_MAXIMIZE;
  // A client area of zero height grows to just the frame, caption and menu: edges of -31 and 8
  // would give a strip 39 high.
  RECT r{0, 0, info.width, 0};
  AdjustWindowRectEx(&r, style, HasMenu() ? TRUE : FALSE, WS_EX_TOPMOST);
  strip_width_ = info.width;
  strip_height_ = r.bottom - r.top;
  strip_ = CreateWindowExA(WS_EX_TOPMOST, info.class_name.c_str(), info.title.c_str(), style, 0, 0, strip_width_,
                           strip_height_, GetHandle(), nullptr, info.window_class.hInstance, nullptr);
  if (strip_ == nullptr) {
    strip_width_ = strip_height_ = 0;
    return;
  }
  DeleteMenu(GetSystemMenu(strip_, FALSE), SC_MOVE, MF_BYCOMMAND);
  SetMenu(strip_, Menu());
  // Attaches this object to the strip's handle, as the strip is created here directly and not
  // through CWindow::Create.
  SetWindowLongPtrA(strip_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ShowWindow(strip_, SW_SHOW);
  BringWindowToTop(strip_);
  strip_shown_ = true;
}

void CGameWindow::HideStrip() {
  if (!strip_shown_) return;
  DestroyStrip();
  SetActiveWindow(GetHandle());
  BringWindowToTop(GetHandle());
}

void CGameWindow::DestroyStrip() {
  if (strip_ != nullptr) {
    HWND strip = strip_;
    // DestroyWindow also destroys a menu still attached to the window.
    SetMenu(strip, nullptr);  // the menu belongs to the main window
    DestroyWindow(strip);
    // Cleared only after DestroyWindow, so messages sent during the destruction still go to
    // StripProc and not to the main window's handlers.
    strip_ = nullptr;
  }
  strip_shown_ = false;
  strip_active_ = false;
  strip_width_ = strip_height_ = 0;
}

void CGameAppBase::CGameWindowEx::NotifyFullScreenChanged(int mode) {
  // Passes the new mode to the owning application, if there is one.
  if (GetMediator() != nullptr) GetMediator()->OnFullScreenChanged(mode);
}

}  // namespace LumoGameSDK4th::Base::AppFrame
