// The seam between the window system and the backend that shows it (sdl or headless), and
// the hooks through which tests drive and inspect it. Nothing above src/platform/ chooses a
// backend; the kernel's GetBackendKind does, once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace platform {

// Whether the chosen backend has a display to show windows on: the sdl backend connects to it
// here; the headless backend counts only when TAMSEL_BACKEND asked for it (or a test chose
// it), not when it was taken for want of a display. A program that is nothing without a
// window asks this first.
bool OpenDisplay();

// Presents a 32-bit X8R8G8B8 image (top-down rows, `pitch` bytes apart) as the client image of
// the window. The sdl backend shows it scaled into the real window (aspect kept); the headless
// backend keeps it in memory. Every present ends a frame of the input script and, with the
// fixed clock, advances the clock by one frame period. False for an unknown window or a bad
// size.
bool PresentPixels(HWND hwnd, const void* xrgb8888, int width, int height, int pitch);
// PresentPixels in two steps, for a caller that makes the image in place: `fill` writes the
// client image (resized to width x height, rows of `width` pixels) under the window system's
// lock, then ShowClientImage shows it and ends the frame as PresentPixels does. False for an
// unknown window or a bad size (and fill is not called).
bool FillClientImage(HWND hwnd, int width, int height, const std::function<void(std::uint32_t* pixels)>& fill);
void ShowClientImage(HWND hwnd);

// The last image presented to the window (X8R8G8B8 values, top-down, width * height of them).
// False when nothing has been presented to it.
bool GetPresentedFrame(HWND hwnd, std::vector<std::uint32_t>& pixels, int& width, int& height);

// The window's client image for drawing into (GDI fills on the window's DC): 32-bit, top-down.
// Made at the client size, black, when the window has none yet. The pointer stays valid until
// the next present or resize of the image; use it on the window's thread.
bool GetClientImage(HWND hwnd, void*& bits, int& width, int& height, int& pitch);

// Number of frames ended so far (presents, or pumps of the real window's thread that had no
// present since the previous one).
std::uint32_t GetFrameNumber();

// Writes a 32-bit image as a 24-bit bottom-up BMP file (host path). False on a write failure.
bool WriteBmp24(const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height);

// --- Configurable figures -------------------------------------------------------------
// Desktop size and colour depth (headless default 1920x1080, 32 bits; TAMSEL_DESKTOP_BPP
// overrides the depth at start). The sdl backend reports display 0's size.
void SetDesktopSizeForTest(int width, int height);
void SetDesktopBitsPerPixel(int bits);
int GetDesktopBitsPerPixel();
int GetDesktopRefreshRate();
// Swapped mouse buttons (GetSystemMetrics(SM_SWAPBUTTON)).
void SetSwapButtonsForTest(bool swapped);
// Display modes ChangeDisplaySettingsA accepts: depths 16 and 32 (15 asked as 16) by default.
void SetAcceptedDisplayDepthsForTest(const std::vector<int>& depths);
// The emulated display mode while the display is changed (width 0 when not changed).
void GetEmulatedDisplayMode(int& width, int& height, int& bits);

// --- Failure injection ----------------------------------------------------------------
// Makes the named call fail `count` times (-1: always, 0: never again). Names:
// "CreateWindowExA", "RegisterClassExA", "ChangeDisplaySettingsA", "GetKeyboardState".
// TAMSEL_FAIL (comma-separated names) makes them fail always from the start.
void FailCall(const std::string& name, int count);
bool ShouldFail(const char* name);

// --- Input script ---------------------------------------------------------------------
// One event per line, "FRAME EVENT ARGS" (see README). Lines of TAMSEL_INPUT are loaded at the
// first pump. Tests may queue lines directly; FRAME counts from the current frame number when
// `relative` is set. Unknown lines are reported on stderr and skipped.
void QueueInputScript(const std::string& text, bool relative = true);
void ClearInputScript();
// A wait line whose colour never came ends the process with this code after naming the line
// on stderr; a test may take the failure line instead (null restores the default).
constexpr int kScriptWaitFailedExitCode = 3;
void SetInputWaitFailureForTest(std::function<void(const std::string&)> failed);
// Waits of the input script not met yet.
std::size_t PendingInputWaits();

// The rectangle of the client image where the desktop's input method was last asked to show
// its windows; false when none was set.
bool GetTextInputRect(RECT& rect);

// --- Message boxes ----------------------------------------------------------------------
struct MessageBoxRecord {
  HWND owner;
  std::string caption;  // as given (Shift-JIS)
  std::string text;     // as given (Shift-JIS)
  UINT type;
  int result;
};
std::vector<MessageBoxRecord> MessageBoxRecords();
void ClearMessageBoxRecords();

// --- Window inspection ----------------------------------------------------------------
struct WindowInfoRecord {
  HWND hwnd;
  std::string class_name;
  std::string title;
  DWORD style;
  DWORD ex_style;
  RECT window_rect;
  int client_width;
  int client_height;
  bool visible;
  bool minimized;
  bool maximized;
  bool topmost;
  bool active;
  bool real;  // the one window the backend shows
  HWND owner;
};
std::vector<WindowInfoRecord> ListWindows();
// Lines of a list-box window.
std::vector<std::string> GetListBoxLines(HWND hwnd);
// The window the backend shows (the first top-level window of the first thread that made
// one), or null.
HWND GetRealWindow();

// --- Second windows ---------------------------------------------------------------------
// Every visible top-level window but the game's gets a window of its own from the backend
// (the sdl backend: a real window; the headless backend: a record). What a second window may
// and may not do:
// - It shows a picture and takes the mouse (moves, buttons, wheel), its close button and its
//   resizing; keyboard input, the input method, the activation the game sees, presenting and
//   the display-mode question stay with the game's window alone.
// - An unowned one (the debug window) gets the desktop's frame and caption; its picture is its
//   client area. An owned one (the full-screen strip) is shown borderless at its outer
//   rectangle, its caption drawn here in the title font.
// - A list box draws itself on its own thread when that thread pumps messages; a line added
//   from another thread costs that thread no more than the append.
// - On a real desktop a window manager may refuse to stack a topmost window over a
//   full-screen one; the window is then shown where the desktop puts it.
struct SecondWindowRecord {
  HWND hwnd;
  std::string title_utf8;
  RECT rect;  // screen rectangle the backend shows
  bool framed;
  bool topmost;
  std::vector<std::uint32_t> image;  // the last picture shown (X8R8G8B8, top-down)
  int image_width;
  int image_height;
};
std::vector<SecondWindowRecord> ListSecondWindows();

// Draws one line of Shift-JIS text in a 32-bit image (top-down, `width` pixels a row), the
// cell's top-left at (x, y), in `rgb`, `font_height` pixels high. The GDI component installs
// it (platform::InstallWindowTextPainter); without it second windows show no text.
using TextPainter = void (*)(std::uint32_t* pixels, int width, int height, int x, int y, const char* sjis,
                            int length, std::uint32_t rgb, int font_height, bool bold);
void SetTextPainter(TextPainter painter);
// The width in pixels of one line drawn by the painter; installed with it.
using TextMeasurer = int (*)(const char* sjis, int length, int font_height, bool bold);
void SetTextMeasurer(TextMeasurer measurer);

// A message box the desktop cannot show is drawn here, in a window of its own: a caption with
// the title and a close button, the text beside the icon, and its buttons ("Yes" and "No", or
// "OK") centred at its foot, kBoxMargin above its bottom edge, kBoxButtonGap apart. Return
// presses the first button, Escape the last; a key counts when it is pressed and released
// while the box is open. Its close button answers as Escape does.
constexpr int kBoxButtonWidth = 75;
constexpr int kBoxButtonHeight = 23;
constexpr int kBoxButtonGap = 8;
constexpr int kBoxMargin = 12;

// The list box's layout: item height, scroll bar width, lines scrolled by one wheel notch.
constexpr int kListItemHeight = 14;
constexpr int kListFontHeight = 12;
constexpr int kScrollBarWidth = 16;
constexpr int kWheelLines = 3;
// Resets the window system between tests: destroys every window object without messages,
// empties every queue, the key table, the input script and the records, and restores the
// default figures. Call only when no other thread uses windows.
void ResetWindowSystemForTest();

}  // namespace platform
