/*
 * Turns window messages and keyboard snapshots into per-frame states that can be asked for down,
 * just pressed and just released. The mouse collects messages between updates, and its Update
 * moves them into one of two buffers; the keyboard copies the system's key table instead. In both,
 * current_ selects this frame's buffer and the other holds the last frame, so Update should run
 * once a frame before any query: a second call would make a new press look held. The facades own
 * one device each, and virtual keys ask any number of devices in turn.
 */
#include "app/input.h"

#include <cstring>

#include "app/app_base.h"

namespace LumoGameSDK4th::Base::Input {

namespace {
// Null when there is no current application. The devices then count as active, and the mouse
// treats the window as not in full screen.
AppFrame::IWindow* CurrentWindowObject() {
  AppFrame::IAppBase* app = AppFrame::GetCurrentApp();
  return app != nullptr ? app->GetWindow() : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Mouse

CMouseWin32API::CMouseWin32API() : hwnd_(AppFrame::GetCurrentWindowHandle()), window_(CurrentWindowObject()) {
  ClearAll();
  // Registered last, when the state is ready for messages. The window was taken from the current
  // application at construction and is not looked up again.
  AppFrame::AddWinMsgHook(this);
}

// The hook list holds a pointer to this object, so it has to leave the list before it dies.
CMouseWin32API::~CMouseWin32API() { AppFrame::RemoveWinMsgHook(this); }

// Codes 1, 2 and 4 are the values of VK_LBUTTON, VK_RBUTTON and VK_MBUTTON and give rows 0, 1 and
// 2. Any other code gives -1, which the queries answer with false.
int CMouseWin32API::ButtonIndex(int code) {
  switch (code) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    default:
      return -1;
  }
}

void CInputFreeze::ForTime(DWORD milliseconds) {
  mode_ = milliseconds == 0 ? kFreezeNone : kFreezeTime;
  amount_ = milliseconds;
  // The stopwatch restarts with each new freeze, so a second call replaces the time left and does
  // not add to it.
  if (milliseconds != 0) timer_.Start();
}

void CInputFreeze::ForFrames(DWORD frames) {
  mode_ = frames == 0 ? kFreezeNone : kFreezeFrames;
  amount_ = frames;
}

void CInputFreeze::CountDown() {
  if (mode_ == kFreezeTime) {
    if (timer_.GetTime() >= amount_) mode_ = kFreezeNone;
  } else if (mode_ == kFreezeFrames) {
    // The count is tested before it is lowered: after ForFrames(2) two updates take it to 0 while
    // still frozen, and the third lifts the freeze.
    if (amount_ == 0) {
      mode_ = kFreezeNone;
    } else {
      --amount_;
    }
  }
}

// Wipes both frames, not just the current one, so buttons that were down vanish without being
// reported as released. A button still held physically counts again only at its next down message.
void CMouseWin32API::ClearAll() {
  std::memset(buttons_, 0, sizeof(buttons_));
  std::memset(held_, 0, sizeof(held_));
  std::memset(pressed_, 0, sizeof(pressed_));
  wheel_ = 0;
  wheel_accumulator_ = 0;
  current_ = 0;
}

// Counts the freeze down even while the window is inactive. An inactive window, or a pointer
// outside the client area, drops all buttons and wheel movement; the result is true either way.
bool CMouseWin32API::Update() {
  freeze_.CountDown();
  if (window_ == nullptr || window_->IsActive()) {
    wheel_ = wheel_accumulator_;
    wheel_accumulator_ = 0;
    // The buffers swap roles: what was this frame becomes the last one, and the older is
    // overwritten.
    current_ ^= 1;
    // A click that starts and ends between two updates leaves held_ at 0 but pressed_ at 1, so it
    // still shows as down for one frame and as released in the next.
    for (int b = 0; b < 3; ++b) buttons_[b][current_] = (held_[b] != 0 || pressed_[b] != 0) ? 1 : 0;
    std::memset(pressed_, 0, sizeof(pressed_));
    // Without a window there is no client area to test the pointer against.
    if (hwnd_ == nullptr) return true;
    POINT p;
    GetPosition(p);
    RECT client{};
    GetClientRect(hwnd_, &client);
    if (p.x >= 0 && p.y >= 0 && p.x < client.right && p.y < client.bottom) return true;
  }
  ClearAll();
  return true;
}

bool CMouseWin32API::IsDown(int code) {
  int b = ButtonIndex(code);
  if (IsFrozen() || b < 0) return false;
  return buttons_[b][current_] != 0;
}

bool CMouseWin32API::IsPressed(int code) {
  int b = ButtonIndex(code);
  if (IsFrozen() || b < 0) return false;
  // Last frame 0 and this frame 1 is a press; 1 and 1 is merely held.
  return buttons_[b][current_ ^ 1] == 0 && buttons_[b][current_] != 0;
}

bool CMouseWin32API::IsReleased(int code) {
  int b = ButtonIndex(code);
  if (IsFrozen() || b < 0) return false;
  return buttons_[b][current_ ^ 1] != 0 && buttons_[b][current_] == 0;
}

int CMouseWin32API::GetWheel() { return IsFrozen() ? 0 : wheel_; }

bool CMouseWin32API::SetPosition(const POINT& point) { return SetPosition(point.x, point.y); }

// Takes client coordinates. They are converted to screen coordinates only when windowed, since in
// full screen the two coincide.
bool CMouseWin32API::SetPosition(int x, int y) {
  POINT p{x, y};
  if (window_ == nullptr || window_->GetFullScreenMode() == 0) ClientToScreen(hwnd_, &p);
  return SetCursorPos(p.x, p.y) != FALSE;
}

void CMouseWin32API::GetPosition(POINT& point) {
  GetCursorPos(&point);
  // In full screen the screen is the client area.
  if (window_ == nullptr || window_->GetFullScreenMode() == 0) ScreenToClient(hwnd_, &point);
}

void CMouseWin32API::GetPosition(int& x, int& y) {
  POINT p;
  GetPosition(p);
  x = p.x;
  y = p.y;
}

void CMouseWin32API::FreezeForTime(DWORD milliseconds) {
  // Forgets input from before the freeze. Messages and updates go on being recorded meanwhile, so
  // a button held when the freeze ends reads as down.
  if (milliseconds != 0) ClearAll();
  freeze_.ForTime(milliseconds);
}

void CMouseWin32API::FreezeForFrames(DWORD frames) {
  if (frames != 0) ClearAll();
  freeze_.ForFrames(frames);
}

LRESULT CMouseWin32API::OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  int down = -1;
  int up = -1;
  switch (message) {
    case WM_LBUTTONDOWN:
      down = 0;
      break;
    case WM_RBUTTONDOWN:
      down = 1;
      break;
    case WM_MBUTTONDOWN:
      down = 2;
      break;
    case WM_LBUTTONUP:
    // A button pressed in the client area may be let go over the frame; without the non-client
    // messages it would stay held.
    case WM_NCLBUTTONUP:
      up = 0;
      break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
      up = 1;
      break;
    case WM_MBUTTONUP:
    case WM_NCMBUTTONUP:
      up = 2;
      break;
    case WM_MOUSEWHEEL:
      // One notch away from the user counts -1, toward the user +1.
      wheel_accumulator_ += static_cast<short>(HIWORD(wparam)) / -120;
      break;
    default:
      break;
  }
  if (down >= 0) {
    // Only a change from up to down counts as a press; a repeated down message for a held button
    // does not latch another.
    if (!held_[down]) pressed_[down] = 1;
    held_[down] = 1;
  }
  if (up >= 0) held_[up] = 0;
  return 0;
}

// ---------------------------------------------------------------------------------------
// Keyboard

CKeyboardWin32API::CKeyboardWin32API() : window_(CurrentWindowObject()) {}

// GetKeyboardState follows the messages the calling thread has taken from its queue, so this
// belongs on the thread that pumps them. When the call fails or the window is inactive, both
// tables are cleared, so no key seems released.
bool CKeyboardWin32API::Update() {
  freeze_.CountDown();
  if (window_ == nullptr || window_->IsActive()) {
    current_ ^= 1;
    if (!GetKeyboardState(tables_[current_])) {
      std::memset(tables_, 0, sizeof(tables_));
      return false;
    }
  } else {
    std::memset(tables_, 0, sizeof(tables_));
  }
  return true;
}

int CKeyboardWin32API::MapCode(int code) const {
  // With the mouse buttons swapped in the system settings, a query for one button reads the
  // other's entry.
  if ((code == VK_LBUTTON || code == VK_RBUTTON) && GetSystemMetrics(SM_SWAPBUTTON) != 0)
    return code == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON;
  return code;
}

bool CKeyboardWin32API::Bit(int table, int code) const {
  if (code < 0 || code > 255) return false;
  // The high bit tells whether the key is down; the low bit is the toggle state of keys such as
  // Caps Lock and is ignored.
  return (tables_[table][code] & 0x80) != 0;
}

bool CKeyboardWin32API::IsDown(int code) {
  if (IsFrozen()) return false;
  return Bit(current_, MapCode(code));
}

bool CKeyboardWin32API::IsPressed(int code) {
  if (IsFrozen()) return false;
  int c = MapCode(code);
  return !Bit(current_ ^ 1, c) && Bit(current_, c);
}

bool CKeyboardWin32API::IsReleased(int code) {
  if (IsFrozen()) return false;
  int c = MapCode(code);
  return Bit(current_ ^ 1, c) && !Bit(current_, c);
}

int CKeyboardWin32API::GetState(int code) {
  // A key just pressed is also down, so the press has to be tested before the hold. While frozen,
  // all three tests fail and the result is 0.
  if (IsPressed(code)) return 1;
  if (IsReleased(code)) return 3;
  if (IsDown(code)) return 2;
  return 0;
}

// Unlike the mouse, the tables are kept; the freeze only hides them from the queries.
void CKeyboardWin32API::FreezeForTime(DWORD milliseconds) { freeze_.ForTime(milliseconds); }

void CKeyboardWin32API::FreezeForFrames(DWORD frames) { freeze_.ForFrames(frames); }

// ---------------------------------------------------------------------------------------
// Facades and game keys

void CMouse::GetPosition(POINT& p) {
  // An absent or frozen device reports the client origin and not the last known position.
  if (!Ok() || device_->IsFrozen()) {
    p = POINT{0, 0};
    return;
  }
  device_->GetPosition(p);
}

void CMouse::GetPosition(int& x, int& y) {
  POINT p;
  GetPosition(p);
  x = p.x;
  y = p.y;
}

bool CMouse::Create() {
  // The old device goes first, which takes its message hook out before a new one is added. The new
  // mouse binds to whichever window is current at this moment.
  Release();
  device_ = new CMouseWin32API;
  return true;
}

void CMouse::Release() {
  delete device_;
  // Cleared so that a repeated Release, as from Create or the destructor, deletes nothing twice.
  device_ = nullptr;
}

bool CKeyboard::Create() {
  // Calling Create again replaces the device and starts with empty tables.
  Release();
  device_ = new CKeyboardWin32API;
  return true;
}

void CKeyboard::Release() {
  delete device_;
  device_ = nullptr;
}

CVirtualKey::~CVirtualKey() {
  for (auto& list : keys_) list.clear();
}

void CVirtualKey::AddKey(BYTE game_key, IKeyBase* device, int code) {
  // 255 means no game key, so its list stays empty and its queries answer false.
  if (game_key == 255) return;
  for (const Binding& b : keys_[game_key])
    if (b.device == device && b.code == code) return;
  keys_[game_key].push_back(Binding{device, code});
}

// Removes one binding per call, the first of this device with a nonzero code. A key bound twice to
// the same device needs two calls; bindings with code 0 stay.
void CVirtualKey::RemoveKey(BYTE game_key, IKeyBase* device) {
  auto& list = keys_[game_key];
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->device == device && it->code != 0) {
      list.erase(it);
      return;
    }
  }
}

bool CVirtualKey::IsDown(BYTE game_key) {
  for (const Binding& b : keys_[game_key])
    if (b.device != nullptr && b.device->IsDown(b.code)) return true;
  return false;
}

// One binding is enough, whatever the others do: with A held and B newly pressed on the same game
// key, this answers true again.
bool CVirtualKey::IsPressed(BYTE game_key) {
  for (const Binding& b : keys_[game_key])
    if (b.device != nullptr && b.device->IsPressed(b.code)) return true;
  return false;
}

bool CVirtualKey::IsReleased(BYTE game_key) {
  // Likewise true when one bound key is let go while another is still down.
  for (const Binding& b : keys_[game_key])
    if (b.device != nullptr && b.device->IsReleased(b.code)) return true;
  return false;
}

}  // namespace LumoGameSDK4th::Base::Input
