// The X display under the sdl backend's video device: its failures are noted here instead of
// ending the process, as Xlib's own handlers do (exit code 1 from whichever thread met the
// failure, no configuration written, the other threads running on into the static
// destructors). The backend reads the note and the game ends in order. The few things the
// backend asks of X itself, past SDL, are here too.
#pragma once

#include <csetjmp>

struct SDL_Window;
union SDL_Event;

namespace platform::detail {

// Takes over Xlib's process-wide handlers; call before the video device opens, so SDL keeps
// them behind its own.
void WatchX11Failures();
// Once the device's connection is known (the game's window): a lost connection no longer ends
// the process, a request refused on that window is known as the window destroyed by another
// program, and the display's own events reach the event queue too (X11SizeTaken). Nothing for a
// window of another video driver.
void WatchX11Connection(SDL_Window* window);
// True for the display's notice that `window` took a size (width x height), as the server sends
// it when the size changes. A notice a window manager or the backend itself sent is not one: it
// may say a size the window never had.
bool X11SizeTaken(SDL_Window* window, const SDL_Event& event, int& width, int& height);
// Before the game itself destroys the window it watched.
void ForgetX11Window(SDL_Window* window);
// Before `box` is first shown: marks it as a dialog of `owner`, so that window managers keep it
// above its owner, in full screen too (a topmost window of its own is kept under a full-screen
// game, or not shown at all). Nothing for windows of another video driver.
void MarkX11Dialog(SDL_Window* box, SDL_Window* owner);
// Who holds the display's input focus now: one of the player's own windows (one of `windows`,
// the game's window first, or a box shown for the game's window by a process of its own: the
// system's message box, a window transient for it), another program's window, or no program's
// window at all: none, the root window, the window manager's own (as for a moment while a
// focused window goes, until the window manager hands the focus on) or a window gone since.
// Another program's for windows of another video driver. Call within CallVideo.
enum class FocusHolder { kOwn, kOther, kNobody };
FocusHolder X11FocusHolder(SDL_Window* const* windows, int count);
// Maps `window`, raised, unless it is mapped already, and waits at most `wait_ms` for the
// display to map it; true when it did (and for windows of another video driver, which SDL
// shows itself). A window manager may hold a window unmapped for as long as it likes (i3 holds
// one behind a full-screen window until it is focused), and SDL's own show waits for the map for
// ever. The map that comes later reaches SDL as its window shown. Call within CallVideo.
bool MapX11Window(SDL_Window* window, int wait_ms);
// Asks the display about `window` and waits for the answer: a window destroyed from outside, or
// a lost connection, is then noted as a failure. Call it through CallVideo.
void CheckX11Window(SDL_Window* window);
// True once the connection was lost or the server refused a request that nobody expected to
// fail (the game's window destroyed by another program, for one). A request refused because a
// window of another program went is none: that window is only gone.
bool X11Failed();
// What became of the display when that is more than its loss ("the game's window was destroyed
// by another program"), or null.
const char* X11FailureCause();

// The size the window has on the display (SDL's for a window of another video driver), made
// SDL's size of the window too. A window manager that keeps a size of its own (tiling the
// window, or holding it in full screen) refuses the size SDL asked without telling the window
// anything new, and SDL goes on taking the refused size for the window's: it would draw and map
// the mouse for a window of that size. Call within CallVideo.
void FollowRealWindowSize(SDL_Window* window, int& width, int& height);

// Where a call into the video device goes back to when the connection is found lost during it;
// null outside such calls.
sigjmp_buf*& VideoLanding();

// Runs `call`, calls into SDL's video device and nothing that must be destroyed or unlocked,
// unless the display failed before. When the connection is found lost during it, the call is
// left at once: on a dead connection Xlib writes its next request through a null buffer, or
// waits for ever for an event that cannot come. False when it did not run or the display
// failed meanwhile.
template <class Call>
bool CallVideo(Call&& call) {
  if (X11Failed()) return false;
  sigjmp_buf landing;
  sigjmp_buf* const outer = VideoLanding();
  if (sigsetjmp(landing, 0) == 0) {
    VideoLanding() = &landing;
    call();
  }
  VideoLanding() = outer;
  return !X11Failed();
}

}  // namespace platform::detail
