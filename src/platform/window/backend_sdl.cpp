// The sdl backend: one real window, its input and its picture. Only device calls live here.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/window/window_state.h"
#include "platform/window/x11_watch.h"

namespace platform::detail {

namespace {

int VirtualKeyFromScancode(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_NONUSHASH: return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    case SDL_SCANCODE_INTERNATIONAL1: return VK_OEM_102;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    case SDL_SCANCODE_LANG1: return VK_KANA;
    case SDL_SCANCODE_LANG2: return VK_KANJI;
    case SDL_SCANCODE_LANG3: return VK_KANA;
    case SDL_SCANCODE_LANG5: return VK_KANJI;
    case SDL_SCANCODE_INTERNATIONAL2: return VK_KANA;
    case SDL_SCANCODE_INTERNATIONAL4: return VK_CONVERT;
    case SDL_SCANCODE_INTERNATIONAL5: return VK_NONCONVERT;
    case SDL_SCANCODE_SLEEP: return VK_SLEEP;
    case SDL_SCANCODE_HELP: return VK_HELP;
    case SDL_SCANCODE_SELECT: return VK_SELECT;
    case SDL_SCANCODE_EXECUTE: return VK_EXECUTE;
    case SDL_SCANCODE_CLEAR: return VK_CLEAR;
    default: break;
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return VK_F13 + (sc - SDL_SCANCODE_F13);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD1 + (sc - SDL_SCANCODE_KP_1);
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc == SDL_SCANCODE_0) return '0';
  return -1;
}

// Left, right and middle as 0, 1 and 2; -1 for the other buttons.
int ButtonIndex(Uint8 button) {
  return button == SDL_BUTTON_LEFT ? 0 : button == SDL_BUTTON_RIGHT ? 1 : button == SDL_BUTTON_MIDDLE ? 2 : -1;
}

}  // namespace

// Letters and digits follow the active layout's symbol; every other key its position.
int VirtualKeyFromSdl(int keycode, int scancode) {
  if (keycode >= 'a' && keycode <= 'z') return keycode - 'a' + 'A';
  if (keycode >= '0' && keycode <= '9') return keycode;
  return VirtualKeyFromScancode(static_cast<SDL_Scancode>(scancode));
}

namespace {

class SdlBackend : public Backend {
 public:
  ~SdlBackend() override { DestroyRealWindow(); }

  bool OpenDisplay() override { return InitVideo(); }

  bool CreateRealWindow(const std::string& title, int x, int y, int width, int height, bool visible) override {
    if (!InitVideo() || Gone()) return false;
    DestroyGameWindow();
    // Shown once its renderer is made (see ShowWindow).
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    const SDL_Point at = OnDisplay(x, y);
    CallVideo([&] {
      window_ = SDL_CreateWindow(title.c_str(), at.x, at.y, std::max(1, width), std::max(1, height), flags);
    });
    if (window_ == nullptr) {
      std::fprintf(stderr, "SDL_CreateWindow: %s\n", Gone() ? "the display failed" : SDL_GetError());
      return false;
    }
    WatchX11Connection(window_);
    asked_x_ = x;
    asked_y_ = y;
    asked_width_ = std::max(1, width);
    asked_height_ = std::max(1, height);
    kept_width_ = kept_height_ = 0;
    real_width_ = real_height_ = 0;
    lost_reported_ = false;
    CallVideo([&] {
      renderer_ = SDL_CreateRenderer(window_, -1, 0);
      if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      if (renderer_ != nullptr) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
      }
      SDL_StopTextInput();
    });
    // A renderer that draws with OpenGL makes the window anew for it.
    WatchX11Connection(window_);
    if (visible) CallVideo([&] { ShowWindow(window_, kGameWindowMapWait); });
    return true;
  }

  // The game's window goes and, with it, the second windows it drew (they may have been asked
  // for before it came, and wait for it).
  void DestroyRealWindow() override {
    DestroySecondWindows();
    DestroyGameWindow();
  }

  // After the display failed nothing more is asked of it: what it held goes with the process.
  void DestroyGameWindow() {
    if (window_ != nullptr) ForgetX11Window(window_);
    CallVideo([&] {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
      if (window_ != nullptr) SDL_DestroyWindow(window_);
    });
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
  }

  void SetTitle(const std::string& title) override {
    if (window_ != nullptr) CallVideo([&] { SDL_SetWindowTitle(window_, title.c_str()); });
  }
  void SetVisible(bool visible) override {
    if (window_ == nullptr) return;
    CallVideo([&] {
      if (visible) ShowWindow(window_, kGameWindowMapWait); else SDL_HideWindow(window_);
    });
  }
  void SetMinimized(bool minimized) override {
    if (window_ == nullptr) return;
    bool now = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
    CallVideo([&] {
      if (minimized && !now) SDL_MinimizeWindow(window_);
      // Mapped first: SDL's restore waits for the map for ever.
      if (!minimized && now && MapX11Window(window_, kGameWindowMapWait)) SDL_RestoreWindow(window_);
    });
  }
  void SetFullscreen(bool fullscreen) override {
    if (window_ == nullptr) return;
    CallVideo([&] { SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); });
  }
  // The place is asked only when the game asks another one: a window the user or the desktop
  // moved stays where it is until then.
  void SetClientRect(int x, int y, int width, int height) override {
    if (window_ == nullptr || width <= 0 || height <= 0) return;
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) return;
    asked_width_ = width;
    asked_height_ = height;
    const bool moved = x != asked_x_ || y != asked_y_;
    asked_x_ = x;
    asked_y_ = y;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const SDL_Point at = OnDisplay(x, y);
    CallVideo([&] {
      if (w != width || h != height) SDL_SetWindowSize(window_, width, height);
      if (moved) SDL_SetWindowPosition(window_, at.x, at.y);
    });
  }
  void SetTopmost(bool topmost) override {
    if (window_ != nullptr) CallVideo([&] { SDL_SetWindowAlwaysOnTop(window_, topmost ? SDL_TRUE : SDL_FALSE); });
  }
  void Raise() override {
    if (window_ != nullptr) CallVideo([&] { SDL_RaiseWindow(window_); });
  }
  void SetTextInput(bool on) override {
    CallVideo([&] {
      if (on) SDL_StartTextInput(); else SDL_StopTextInput();
    });
  }
  void SetTextInputRect(const RECT& rect) override {
    if (window_ == nullptr) return;
    SDL_Point a = ToWindow(rect.left, rect.top);
    SDL_Point b = ToWindow(rect.right, rect.bottom);
    SDL_Rect r{a.x, a.y, std::max(1, b.x - a.x), std::max(1, b.y - a.y)};
    CallVideo([&] { SDL_SetTextInputRect(&r); });
  }
  bool WarpMouse(int x, int y) override {
    if (window_ == nullptr) return false;
    SDL_Rect r = ImageRect();
    if (image_width_ > 0 && image_height_ > 0) {
      x = r.x + x * r.w / image_width_;
      y = r.y + y * r.h / image_height_;
    }
    return CallVideo([&] { SDL_WarpMouseInWindow(window_, x, y); });
  }

  void Poll(std::vector<Event>& out) override {
    if (window_ == nullptr || ReportLoss(out)) return;
    // A size the desktop kept against the one asked last is the window's, for the picture and
    // the mouse.
    int width = 0;
    int height = 0;
    CallVideo([&] { FollowRealWindowSize(window_, width, height); });
    ApplySecondWindows();
    bool resized = false;
    // The window had the size asked since the last poll, though it may have another one now: a
    // size from outside after it is a new one, not the one the desktop kept.
    bool took_asked = false;
    SDL_Event e;
    int got = 0;
    while (CallVideo([&] { got = SDL_PollEvent(&e); }) && got != 0) {
      int taken_width = 0;
      int taken_height = 0;
      if (X11SizeTaken(window_, e, taken_width, taken_height)) {
        if (taken_width == asked_width_ && taken_height == asked_height_) took_asked = true;
        continue;
      }
      if (SecondWindowEvent(e, out)) continue;
      switch (e.type) {
        case SDL_QUIT:
          out.push_back(Event{EventType::kClose});
          break;
        case SDL_WINDOWEVENT:
          if (e.window.windowID != SDL_GetWindowID(window_)) break;
          switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: out.push_back(Event{EventType::kClose}); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST: {
              std::lock_guard<std::mutex> guard(second_lock_);
              if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) FocusGained(nullptr, out); else FocusLost(nullptr, out);
              break;
            }
            case SDL_WINDOWEVENT_MINIMIZED: out.push_back(Event{EventType::kMinimized}); break;
            case SDL_WINDOWEVENT_MAXIMIZED: out.push_back(Event{EventType::kMaximized}); break;
            case SDL_WINDOWEVENT_RESTORED: out.push_back(Event{EventType::kRestored}); break;
            case SDL_WINDOWEVENT_EXPOSED: out.push_back(Event{EventType::kExposed}); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: resized = true; break;
            case SDL_WINDOWEVENT_LEAVE: {
              Event m{EventType::kMove};
              m.x = -1;
              m.y = -1;
              out.push_back(m);
              break;
            }
            default: break;
          }
          break;
        case SDL_MOUSEMOTION: {
          Event m{EventType::kMove};
          ToClient(e.motion.x, e.motion.y, m.x, m.y);
          out.push_back(m);
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          const int button = ButtonIndex(e.button.button);
          if (button < 0) break;
          Event m{EventType::kMove};
          ToClient(e.button.x, e.button.y, m.x, m.y);
          out.push_back(m);
          Event b{e.type == SDL_MOUSEBUTTONDOWN ? EventType::kButtonDown : EventType::kButtonUp};
          b.button = button;
          out.push_back(b);
          break;
        }
        case SDL_MOUSEWHEEL: {
          int notches = e.wheel.y;
          if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
          // Whole notches only; fractional motion of fine wheels accumulates.
          wheel_fraction_ += e.wheel.preciseY - static_cast<float>(e.wheel.y);
          if (wheel_fraction_ >= 1.0f || wheel_fraction_ <= -1.0f) {
            int extra = static_cast<int>(wheel_fraction_);
            wheel_fraction_ -= static_cast<float>(extra);
            notches += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -extra : extra;
          }
          if (notches != 0) {
            Event w{EventType::kWheel};
            w.value = notches;
            out.push_back(w);
          }
          break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          int vk = VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
          if (vk < 0) break;
          Event k{e.type == SDL_KEYDOWN ? EventType::kKeyDown : EventType::kKeyUp};
          k.value = vk;
          k.repeat = e.key.repeat != 0;
          out.push_back(k);
          break;
        }
        case SDL_TEXTINPUT: {
          Event t{EventType::kText};
          t.text = e.text.text;
          out.push_back(t);
          break;
        }
        case SDL_TEXTEDITING: {
          Event t{EventType::kEditing};
          t.text = e.edit.text;
          t.value = e.edit.start;
          out.push_back(t);
          break;
        }
        case SDL_TEXTEDITING_EXT: {
          // A composition too long for the plain event.
          Event t{EventType::kEditing};
          t.text = e.editExt.text != nullptr ? e.editExt.text : "";
          t.value = e.editExt.start;
          SDL_free(e.editExt.text);
          out.push_back(t);
          break;
        }
        default:
          break;
      }
    }
    if (ReportLoss(out)) return;
    if (pending_loss_.waiting) {
      std::lock_guard<std::mutex> guard(second_lock_);
      SettleFocusLoss(out);
    }
    if (took_asked) kept_width_ = kept_height_ = 0;
    if (resized || took_asked || width != real_width_ || height != real_height_) ReportForeignSize(width, height, out);
    real_width_ = width;
    real_height_ = height;
  }

  void Show(const std::uint32_t* pixels, int width, int height) override {
    if (renderer_ == nullptr || Gone()) return;
    if (texture_ == nullptr || width != image_width_ || height != image_height_) {
      CallVideo([&] {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
      });
      image_width_ = width;
      image_height_ = height;
    }
    if (texture_ == nullptr) return;
    SDL_Rect r = ImageRect();
    CallVideo([&] {
      SDL_UpdateTexture(texture_, nullptr, pixels, width * 4);
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, texture_, nullptr, &r);
      SDL_RenderPresent(renderer_);
    });
  }

  void DesktopSize(int& width, int& height) override {
    SDL_DisplayMode mode;
    if (InitVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      width = mode.w;
      height = mode.h;
    }
  }

  // --- Second windows ------------------------------------------------------------------
  // Asked for from any thread; made, moved, drawn and removed on this window's thread at the
  // next Poll, since the video device belongs to it.
  void ShowSecondWindow(HWND hwnd, const SecondWindow& desc) override {
    std::lock_guard<std::mutex> guard(second_lock_);
    Second& w = second_[hwnd];
    w.remove = false;
    if (w.window != nullptr && SameDesc(w.desc, desc)) return;
    w.desc = desc;
    w.desc_changed = true;
  }
  void HideSecondWindow(HWND hwnd) override {
    std::lock_guard<std::mutex> guard(second_lock_);
    auto it = second_.find(hwnd);
    if (it != second_.end()) it->second.remove = true;
  }
  void ShowSecondImage(HWND hwnd, const std::uint32_t* pixels, int width, int height) override {
    std::lock_guard<std::mutex> guard(second_lock_);
    auto it = second_.find(hwnd);
    if (it == second_.end()) return;
    it->second.image.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
    it->second.image_width = width;
    it->second.image_height = height;
    it->second.image_changed = true;
  }
  std::vector<SecondWindowRecord> SecondWindows() override {
    std::lock_guard<std::mutex> guard(second_lock_);
    std::vector<SecondWindowRecord> out;
    for (auto& [hwnd, w] : second_) {
      if (w.remove) continue;
      const SecondWindow& d = w.desc;
      out.push_back(SecondWindowRecord{hwnd, d.title_utf8, RECT{d.x, d.y, d.x + d.width, d.y + d.height}, d.framed,
                                       d.topmost, w.image, w.image_width, w.image_height});
    }
    return out;
  }

  int ShowMessageBox(const std::string& caption, const std::string& text, UINT type, int scripted) override {
    if (Gone()) return 0;
    bool yes_no = (type & 0x0Fu) == MB_YESNO;
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    if (yes_no) {
      buttons[0] = SDL_MessageBoxButtonData{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
      buttons[1] = SDL_MessageBoxButtonData{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
      count = 2;
    } else {
      buttons[0] = SDL_MessageBoxButtonData{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
      count = 1;
    }
    Uint32 icon = (type & 0xF0u) == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
                  : (type & 0xF0u) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxData data{icon, window_, caption.c_str(), text.c_str(), count, buttons, nullptr};
    int pressed = 0;
    int shown = -1;
    CallVideo([&] { shown = SDL_ShowMessageBox(&data, &pressed); });
    if (shown != 0) {
      // The box's own process may have ended for a display that went meanwhile.
      CheckRealWindow();
      return 0;
    }
    if (pressed > 0) return pressed;
    // Closed without a button, it answered nothing: a question is then not a yes. A scripted
    // answer stands in for the player's.
    return scripted != 0 ? scripted : (yes_no ? IDNO : IDOK);
  }

  void CheckRealWindow() override {
    if (window_ != nullptr) CallVideo([&] { CheckX11Window(window_); });
  }

 private:
  struct Second {
    SecondWindow desc;
    bool desc_changed = true;
    bool remove = false;
    std::vector<std::uint32_t> image;
    int image_width = 0;
    int image_height = 0;
    bool image_changed = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texture_width = 0;
    int texture_height = 0;
  };

  static bool SameDesc(const SecondWindow& a, const SecondWindow& b) {
    return a.title_utf8 == b.title_utf8 && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
           a.framed == b.framed && a.topmost == b.topmost && a.dialog == b.dialog;
  }

  static void DestroySecond(Second& w) {
    CallVideo([&] {
      if (w.texture != nullptr) SDL_DestroyTexture(w.texture);
      if (w.renderer != nullptr) SDL_DestroyRenderer(w.renderer);
      if (w.window != nullptr) SDL_DestroyWindow(w.window);
    });
    w.texture = nullptr;
    w.renderer = nullptr;
    w.window = nullptr;
  }

  void DestroySecondWindows() {
    std::lock_guard<std::mutex> guard(second_lock_);
    for (auto& [hwnd, w] : second_) DestroySecond(w);
    second_.clear();
  }

  void ApplySecondWindows() {
    std::lock_guard<std::mutex> guard(second_lock_);
    if (Gone()) return;
    for (auto it = second_.begin(); it != second_.end();) {
      Second& w = it->second;
      if (w.remove) {
        DestroySecond(w);
        it = second_.erase(it);
        continue;
      }
      const SecondWindow& d = w.desc;
      if (w.window == nullptr) {
        // Shown once made (a dialog once marked as the game window's), see ShowWindow.
        Uint32 flags = SDL_WINDOW_HIDDEN |
                       (d.framed ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
        if (d.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        CallVideo([&] {
          w.window = SDL_CreateWindow(d.title_utf8.c_str(), d.x, d.y, std::max(1, d.width), std::max(1, d.height), flags);
        });
        if (w.window == nullptr) {
          std::fprintf(stderr, "SDL_CreateWindow: %s\n", Gone() ? "the display failed" : SDL_GetError());
          w.remove = true;  // not asked again until shown anew
          ++it;
          continue;
        }
        // Small pictures changing now and then: the software renderer needs no second context.
        CallVideo([&] { w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE); });
        // Not asked to be activated: window managers raise and focus a new dialog of the focused
        // window themselves, and one (i3) takes that request for a window other than the one in
        // full screen as a reason to end the full screen.
        CallVideo([&] {
          if (d.dialog) MarkX11Dialog(w.window, window_);
          ShowWindow(w.window, kSecondWindowMapWait);
        });
        w.desc_changed = false;
        w.image_changed = true;
      } else if (w.desc_changed) {
        CallVideo([&] {
          SDL_SetWindowTitle(w.window, d.title_utf8.c_str());
          SDL_SetWindowPosition(w.window, d.x, d.y);
          int cw = 0;
          int ch = 0;
          SDL_GetWindowSize(w.window, &cw, &ch);
          if (cw != d.width || ch != d.height) SDL_SetWindowSize(w.window, std::max(1, d.width), std::max(1, d.height));
          SDL_SetWindowAlwaysOnTop(w.window, d.topmost ? SDL_TRUE : SDL_FALSE);
          if (d.topmost) SDL_RaiseWindow(w.window);
        });
        w.desc_changed = false;
      }
      if (w.image_changed && w.renderer != nullptr && !w.image.empty()) {
        if (w.texture == nullptr || w.texture_width != w.image_width || w.texture_height != w.image_height) {
          CallVideo([&] {
            if (w.texture != nullptr) SDL_DestroyTexture(w.texture);
            w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                          w.image_width, w.image_height);
          });
          w.texture_width = w.image_width;
          w.texture_height = w.image_height;
        }
        if (w.texture != nullptr) {
          CallVideo([&] {
            SDL_UpdateTexture(w.texture, nullptr, w.image.data(), w.image_width * 4);
            SDL_RenderClear(w.renderer);
            SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
            SDL_RenderPresent(w.renderer);
          });
        }
        w.image_changed = false;
      }
      ++it;
    }
  }

  // Who holds the focus now: the game's window, a second window or the system's box for the
  // game's window (own), another program's window, or none. Called with second_lock_ held.
  FocusHolder HolderOfFocus() {
    std::vector<SDL_Window*> windows{window_};
    for (auto& [hwnd, w] : second_)
      if (w.window != nullptr) windows.push_back(w.window);
    FocusHolder holder = FocusHolder::kOther;
    CallVideo([&] { holder = X11FocusHolder(windows.data(), static_cast<int>(windows.size())); });
    return holder;
  }

  // The focus left one of the player's windows (`target`, null for the game's): the loss says
  // whether it went to another of its own. Focus at no window is not yet another program's: as
  // a window of the player's goes (the system's box, answered), the focus is at none until the
  // window manager hands it on, and a loss judged only later (after the box, which held up the
  // game's thread) would find it there. Such a loss waits until a window holds the focus, for
  // kFocusSettleMs at most. Called with second_lock_ held.
  void FocusLost(HWND target, std::vector<Event>& out) {
    SettleFocusLoss(out, true);
    const FocusHolder holder = HolderOfFocus();
    if (holder == FocusHolder::kNobody) {
      pending_loss_ = PendingLoss{true, target, SDL_GetTicks64() + kFocusSettleMs};
      return;
    }
    out.push_back(Event{EventType::kFocusLost, 0, 0, 0, holder == FocusHolder::kOwn ? 1 : 0, false, {}, target});
  }
  void FocusGained(HWND target, std::vector<Event>& out) {
    SettleFocusLoss(out, true);
    out.push_back(Event{EventType::kFocusGained, 0, 0, 0, 0, false, {}, target});
  }
  // A loss waiting for a holder of the focus is reported: as a loss to the player's own window
  // when `own` (one of its windows gained or lost the focus since, so the focus went there),
  // otherwise once a window holds the focus, or as another program's once the wait is over.
  // Called with second_lock_ held.
  void SettleFocusLoss(std::vector<Event>& out, bool own = false) {
    if (!pending_loss_.waiting) return;
    FocusHolder holder = own ? FocusHolder::kOwn : HolderOfFocus();
    if (holder == FocusHolder::kNobody) {
      if (SDL_GetTicks64() < pending_loss_.deadline) return;
      holder = FocusHolder::kOther;
    }
    pending_loss_.waiting = false;
    out.push_back(Event{EventType::kFocusLost, 0, 0, 0, holder == FocusHolder::kOwn ? 1 : 0, false, {},
                        pending_loss_.target});
  }

  // Shows a window it made hidden. A window manager that has not mapped it within `wait_ms`
  // (for a second window: no longer than the display itself takes) maps it when it will, and SDL
  // then takes it as shown; until then the window is missing, and nothing waits for it. Call
  // within CallVideo.
  static void ShowWindow(SDL_Window* window, int wait_ms) {
    if (MapX11Window(window, wait_ms)) SDL_ShowWindow(window);  // mapped: SDL takes note, waits for nothing
  }

  // An event of a second window becomes an event aimed at it; true when the event was one
  // (text typed there is dropped: text input stays with the game).
  bool SecondWindowEvent(const SDL_Event& e, std::vector<Event>& out) {
    Uint32 id = 0;
    switch (e.type) {
      case SDL_WINDOWEVENT: id = e.window.windowID; break;
      case SDL_MOUSEMOTION: id = e.motion.windowID; break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: id = e.button.windowID; break;
      case SDL_MOUSEWHEEL: id = e.wheel.windowID; break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: id = e.key.windowID; break;
      case SDL_TEXTINPUT: id = e.text.windowID; break;
      default: return false;
    }
    if (id == 0 || (window_ != nullptr && id == SDL_GetWindowID(window_))) return false;
    std::lock_guard<std::mutex> guard(second_lock_);
    for (auto& [hwnd, w] : second_) {
      if (w.window == nullptr || SDL_GetWindowID(w.window) != id) continue;
      Event m{EventType::kMove};
      m.target = hwnd;
      switch (e.type) {
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            out.push_back(Event{EventType::kClose, 0, 0, 0, 0, false, {}, hwnd});
          } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            out.push_back(Event{EventType::kResized, e.window.data1, e.window.data2, 0, 0, false, {}, hwnd});
          } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            w.image_changed = true;
          } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            FocusGained(hwnd, out);
          } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            FocusLost(hwnd, out);
          }
          break;
        case SDL_MOUSEMOTION:
          m.x = e.motion.x;
          m.y = e.motion.y;
          out.push_back(m);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          const int button = ButtonIndex(e.button.button);
          if (button < 0) break;
          m.x = e.button.x;
          m.y = e.button.y;
          out.push_back(m);
          Event b{e.type == SDL_MOUSEBUTTONDOWN ? EventType::kButtonDown : EventType::kButtonUp};
          b.button = button;
          b.target = hwnd;
          out.push_back(b);
          break;
        }
        case SDL_MOUSEWHEEL:
          if (e.wheel.y != 0) {
            Event wheel{EventType::kWheel};
            wheel.value = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            wheel.target = hwnd;
            out.push_back(wheel);
          }
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          // Whether a window of its own takes keys is decided above (most leave them to the game).
          const int vk = VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
          if (vk < 0) break;
          Event k{e.type == SDL_KEYDOWN ? EventType::kKeyDown : EventType::kKeyUp};
          k.value = vk;
          k.repeat = e.key.repeat != 0;
          k.target = hwnd;
          out.push_back(k);
          break;
        }
        default:
          break;
      }
      return true;
    }
    return false;
  }

  // A display that does not answer at once (a busy or just-started server) is tried again for
  // a while. SDL's drivers without a screen ("offscreen", "dummy") are taken only when named
  // in SDL_VIDEODRIVER: falling back on one would leave the player running with no window.
  static bool InitVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
    WatchX11Failures();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Long compositions and commits arrive whole instead of cut at 32 bytes.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool any_driver = named != nullptr && *named != '\0';
    constexpr int kAttempts = 10;
    for (int attempt = 1;; ++attempt) {
      std::string error;
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool unseen =
            driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        if (any_driver || !unseen) return true;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = std::string("no display answered (only the \"") + driver + "\" driver started)";
      } else {
        error = SDL_GetError();
      }
      if (attempt == kAttempts) {
        std::fprintf(stderr, "SDL video: %s\n", error.c_str());
        return false;
      }
      SDL_Delay(200);
    }
  }

  static bool Gone() { return X11Failed(); }

  // The display's failure, once: afterwards nothing more is polled.
  bool ReportLoss(std::vector<Event>& out) {
    if (!Gone()) return false;
    if (!lost_reported_) out.push_back(Event{EventType::kDisplayLost});
    lost_reported_ = true;
    return true;
  }

  // A size the game's window was given from outside (a window manager's border, another
  // program), as it is on the display. A size the desktop keeps against the one asked again is
  // not reported again: the window would otherwise be sized back and forth for ever.
  void ReportForeignSize(int w, int h, std::vector<Event>& out) {
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) return;
    if (w == asked_width_ && h == asked_height_) {
      kept_width_ = kept_height_ = 0;
      return;
    }
    if (w == kept_width_ && h == kept_height_ && asked_width_ == kept_asked_width_ && asked_height_ == kept_asked_height_)
      return;
    kept_width_ = w;
    kept_height_ = h;
    kept_asked_width_ = asked_width_;
    kept_asked_height_ = asked_height_;
    out.push_back(Event{EventType::kResized, w, h});
  }

  // A point of the screen the window system knows (the first display's) on SDL's desktop.
  static SDL_Point OnDisplay(int x, int y) {
    SDL_Rect bounds{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(0, &bounds) != 0) bounds = SDL_Rect{0, 0, 0, 0};
    return SDL_Point{bounds.x + x, bounds.y + y};
  }

  // The client image keeps its aspect ratio inside the real window (letterboxed).
  SDL_Rect ImageRect() const {
    int ww = 0;
    int wh = 0;
    if (renderer_ != nullptr) SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    if (image_width_ <= 0 || image_height_ <= 0 || ww <= 0 || wh <= 0) return SDL_Rect{0, 0, ww, wh};
    int w = ww;
    int h = static_cast<int>(static_cast<long long>(ww) * image_height_ / image_width_);
    if (h > wh) {
      h = wh;
      w = static_cast<int>(static_cast<long long>(wh) * image_width_ / image_height_);
    }
    return SDL_Rect{(ww - w) / 2, (wh - h) / 2, w, h};
  }

  // A point of the client image in window coordinates (through the letterbox and HiDPI scale).
  SDL_Point ToWindow(int x, int y) const {
    SDL_Rect r = ImageRect();
    if (image_width_ > 0 && image_height_ > 0 && r.w > 0 && r.h > 0) {
      x = r.x + static_cast<int>(static_cast<long long>(x) * r.w / image_width_);
      y = r.y + static_cast<int>(static_cast<long long>(y) * r.h / image_height_);
    }
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (renderer_ != nullptr) SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (ow > 0 && oh > 0) {
      x = x * ww / ow;
      y = y * wh / oh;
    }
    return SDL_Point{x, y};
  }

  void ToClient(int wx, int wy, int& x, int& y) const {
    if (image_width_ <= 0 || image_height_ <= 0 || window_ == nullptr) {
      x = wx;
      y = wy;
      return;
    }
    // Window points to renderer pixels (HiDPI), then into the letterboxed image.
    int ww = 0;
    int wh = 0;
    int ow = 0;
    int oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (ww > 0 && wh > 0) {
      wx = wx * ow / ww;
      wy = wy * oh / wh;
    }
    SDL_Rect r = ImageRect();
    if (r.w <= 0 || r.h <= 0) {
      x = wx;
      y = wy;
      return;
    }
    auto floor_div = [](long long a, long long b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); };
    x = floor_div(static_cast<long long>(wx - r.x) * image_width_, r.w);
    y = floor_div(static_cast<long long>(wy - r.y) * image_height_, r.h);
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int image_width_ = 0;
  int image_height_ = 0;
  float wheel_fraction_ = 0.0f;
  // The client place and size last asked of the game's window, and a foreign size already
  // reported against the size then asked.
  int asked_x_ = 0;
  int asked_y_ = 0;
  int asked_width_ = 0;
  int asked_height_ = 0;
  int kept_width_ = 0;
  int kept_height_ = 0;
  int kept_asked_width_ = 0;
  int kept_asked_height_ = 0;
  // The window's size on the display at the last poll.
  int real_width_ = 0;
  int real_height_ = 0;
  bool lost_reported_ = false;
  // A focus loss waiting for a window to hold the focus (FocusLost).
  struct PendingLoss {
    bool waiting = false;
    HWND target = nullptr;
    Uint64 deadline = 0;
  } pending_loss_;
  static constexpr Uint64 kFocusSettleMs = 3000;
  // How long the game's window, which the game draws into next, may take to be mapped; a second
  // window does without.
  static constexpr int kGameWindowMapWait = 2000;
  static constexpr int kSecondWindowMapWait = 0;
  std::mutex second_lock_;
  std::map<HWND, Second> second_;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() { return std::make_unique<SdlBackend>(); }

}  // namespace platform::detail

#if defined(__SANITIZE_ADDRESS__)
// System libraries keep allocations for the life of the process (the session bus and X11
// behind SDL, fontconfig's parsed configuration behind GDI); not ours to mend. One
// definition for the whole platform layer: the linker takes only one.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\nleak:libfontconfig.so\nleak:libSDL2\n";
}
#endif
