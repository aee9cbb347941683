/*
 * Copies the top-left part of an SDL window from the X server into a pixel vector. The window is
 * found by title, SDL supplies its X display and window handles, and each fetched pixel is split
 * by the image's own colour masks and scaled to 8 bits per channel.
 */
#include "x11_screenshot.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace d3d8test {

namespace {

SDL_Window* FindSdlWindow(const std::string& title) {
  for (Uint32 id = 1; id < 64; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (w != nullptr && title == SDL_GetWindowTitle(w)) return w;
  }
  return nullptr;
}

// Scales one colour field to 0..255. With mask 0xF800 the shift is 11 and the field maximum 31, so
// 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  // A zero mask has no set bit for the loop below to stop at.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

}  // namespace

bool ScreenshotSdlWindow(const std::string& title, int width, int height, std::vector<std::uint32_t>* pixels,
                         std::string* error) {
  SDL_Window* window = FindSdlWindow(title);
  if (window == nullptr) {
    *error = "no SDL window titled " + title;
    return false;
  }
  SDL_SysWMinfo info;
  // SDL reads the version to learn which struct layout the caller was built with, so it must be
  // set before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    *error = "not an X11 window";
    return false;
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  // XGetImage raises an X error for an area outside the window, and the default handler for that
  // ends the process.
  if (w < width || h < height) {
    *error = "window smaller than asked: " + std::to_string(w) + "x" + std::to_string(h);
    return false;
  }
  Display* display = info.info.x11.display;
  // Sends queued requests and waits until the server has handled them, so earlier drawing on this
  // connection is in the image.
  XSync(display, False);
  XImage* image = XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    *error = "XGetImage failed";
    return false;
  }
  pixels->assign(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      (*pixels)[static_cast<std::size_t>(y) * width + x] =
          (Channel(p, image->red_mask) << 16) | (Channel(p, image->green_mask) << 8) | Channel(p, image->blue_mask);
    }
  }
  XDestroyImage(image);
  return true;
}

}  // namespace d3d8test
