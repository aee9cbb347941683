// Inside the window component: what a backend does. Backends only move pixels and events;
// every rule of the window system (messages, key tables, activation) lives above them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace platform::detail {

enum class EventType {
  kClose,
  kMove,        // x, y client coordinates
  kButtonDown,  // button 0 left, 1 right, 2 middle (physical)
  kButtonUp,
  kWheel,  // value: notches, positive away from the user
  kKeyDown,  // value: virtual-key code; repeat
  kKeyUp,
  kText,     // text: UTF-8 committed text
  kEditing,  // text: UTF-8 composition (empty: the composition ended); value: cursor in characters
  kFocusGained,  // by the game's window, or by a second window (target)
  kFocusLost,    // the same; value: 1 when the focus went to a window of the player's own, 0 for another program's
  kMinimized,
  kRestored,
  kMaximized,
  kExposed,
  kAnswer,  // value: IDOK, IDYES or IDNO for the next message box
  kShot,
  kResized,  // x, y: the new size a second window (target), or the game's window, was given from outside
  kDisplayLost,  // the display went away or refused the game's window: nothing can be shown any more
};

struct Event {
  EventType type;
  int x = 0;
  int y = 0;
  int button = 0;
  int value = 0;
  bool repeat = false;
  std::string text;
  // A second window the event happened in (x, y then count from its top-left corner); null
  // for the game's window.
  HWND target = nullptr;
};

// A second top-level window as the backend shows it (see ShowSecondWindow).
struct SecondWindow {
  std::string title_utf8;
  int x = 0;  // screen position and size of what the backend shows
  int y = 0;
  int width = 0;
  int height = 0;
  bool framed = false;  // the desktop draws its frame and caption; else borderless
  bool topmost = false;
  bool dialog = false;  // a box of the game's window, kept above it by the desktop, in full screen too
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Connects to the display (the sdl backend's video); false when there is none.
  virtual bool OpenDisplay() = 0;
  // Real window; called on the thread that owns it. Its client area (x, y: the screen point of
  // its top-left corner, as the window system places it) and client size are what the game
  // asks; a desktop may keep a place or a size of its own, which the backend then shows the
  // client image in.
  virtual bool CreateRealWindow(const std::string& title_utf8, int x, int y, int width, int height, bool visible) = 0;
  virtual void DestroyRealWindow() = 0;
  virtual void SetTitle(const std::string& title_utf8) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetMinimized(bool minimized) = 0;
  virtual void SetFullscreen(bool fullscreen) = 0;
  virtual void SetClientRect(int x, int y, int width, int height) = 0;
  virtual void SetTopmost(bool topmost) = 0;
  virtual void Raise() = 0;
  virtual void SetTextInput(bool on) = 0;
  // Where the desktop's input method shows its windows: a rectangle of the client image.
  virtual void SetTextInputRect(const RECT& rect) = 0;
  virtual bool WarpMouse(int x, int y) = 0;
  // Appends pending events (called on the real window's thread at each pump).
  virtual void Poll(std::vector<Event>& out) = 0;
  // Shows the client image; on the real window's thread.
  virtual void Show(const std::uint32_t* pixels, int width, int height) = 0;
  // Desktop size.
  virtual void DesktopSize(int& width, int& height) = 0;
  // Second windows (every visible top-level window but the game's), keyed by their handle.
  // These three may be called from any thread, with the system lock held: a backend whose
  // device belongs to the game's window's thread does the work at its next Poll.
  // ShowSecondWindow makes the window or brings it up to date; HideSecondWindow removes it;
  // ShowSecondImage shows its picture (width x height, X8R8G8B8, top-down).
  virtual void ShowSecondWindow(HWND hwnd, const SecondWindow& desc) = 0;
  virtual void HideSecondWindow(HWND hwnd) = 0;
  virtual void ShowSecondImage(HWND hwnd, const std::uint32_t* pixels, int width, int height) = 0;
  // What the backend shows now (or is about to show at the next Poll).
  virtual std::vector<SecondWindowRecord> SecondWindows() = 0;
  // The desktop's own modal box; returns IDOK/IDYES/IDNO, or 0 when it could not be shown.
  // `scripted` is the answer the script gave (0: none).
  virtual int ShowMessageBox(const std::string& caption_utf8, const std::string& text_utf8, UINT type, int scripted) = 0;
  // After a box was open, when nothing was shown in the game's window: a window destroyed from
  // outside meanwhile, or a display lost, is reported at the next Poll, before a frame is shown
  // to it. On the real window's thread.
  virtual void CheckRealWindow() {}
};

std::unique_ptr<Backend> MakeSdlBackend();
std::unique_ptr<Backend> MakeHeadlessBackend();

// Input script parsing (shared by tests and TAMSEL_INPUT): returns false for an unknown line.
struct ScriptedEvent {
  std::uint32_t frame;
  Event event;
};
bool ParseInputLine(const std::string& line, ScriptedEvent& out, std::string& error);
// "FRAME wait X Y RRGGBB [TIMEOUT]": from FRAME on, the script waits until the presented frame
// shows the colour at the client point; the lines after it count from that frame. TIMEOUT
// frames (600 by default) without it fail the run.
struct ScriptWait {
  std::uint32_t frame = 0;  // when checking starts; relative to the previous wait until armed
  int x = 0;
  int y = 0;
  std::uint32_t rgb = 0;
  std::uint32_t timeout = 600;
  int line = 0;
  std::string source;  // the script's name for the failure line
  bool armed = false;  // frame is absolute
  std::uint32_t started = 0;  // the first frame it was checked
  bool checking = false;
  std::vector<ScriptedEvent> then;  // frames relative to the frame the colour appeared
};
// Parses a wait line; false (with error) when the line is a wait but malformed, and `is_wait`
// false for any other event.
bool ParseWaitLine(const std::string& line, ScriptWait& out, bool& is_wait, std::string& error);
int VirtualKeyFromName(const std::string& name);  // -1 when unknown
// The virtual-key code of an SDL key (keycode and scancode); -1 for keys without one.
int VirtualKeyFromSdl(int keycode, int scancode);

}  // namespace platform::detail
