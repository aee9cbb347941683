// Second windows: every visible top-level window but the game's gets a backend window of its
// own. Here: when they are shown, how an owned one's caption is drawn, how the mouse reaches
// them, and the list box that draws its lines on its own thread.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/kernel/text_encoding.h"
#include "platform/window/window_state.h"

namespace platform::detail {

namespace {

// Null until SetTextPainter is called, and Image::Text then draws nothing. Readers load it once
// into a local, so the pointer they test for null is the one they call even if another thread
// replaces it meanwhile.
std::atomic<platform::TextPainter> g_text_painter{nullptr};
// Null until SetTextMeasurer is called, and TextWidth then reports 0 for every string.
std::atomic<platform::TextMeasurer> g_text_measurer{nullptr};

// Colours of what this layer draws itself (X8R8G8B8).
constexpr std::uint32_t kListBack = 0xFFFFFFu;
constexpr std::uint32_t kListText = 0x000000u;
constexpr std::uint32_t kSelectionBack = 0x0A246Au;
constexpr std::uint32_t kSelectionText = 0xFFFFFFu;
constexpr std::uint32_t kFace = 0xD4D0C8u;  // frames, buttons, the scroll bar
constexpr std::uint32_t kTrack = 0xECEAE6u;
constexpr std::uint32_t kShadow = 0x404040u;
constexpr std::uint32_t kCaptionBack = 0x0A246Au;
constexpr std::uint32_t kCaptionText = 0xFFFFFFu;
constexpr int kTitleFontHeight = 14;
constexpr int kCaptionHeight = 24;  // as GetSystemMetrics(SM_CYCAPTION)
constexpr int kButtonWidth = 22;

// An unowned window gets the desktop's frame; an owned one is drawn here whole.
bool IsFramed(const WindowObject& w) { return w.owner == nullptr; }

// A drawing surface in memory, rows from top to bottom without padding, so pixel (x, y) is
// pixels[y * width + x]. The painters below fill one without the system lock and hand over the
// finished pixels.
struct Image {
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;

  // Each side is clamped to zero and widened before the multiplication, so a negative size
  // allocates nothing.
  Image(int w, int h, std::uint32_t fill) : pixels(static_cast<std::size_t>(std::max(0, w)) * std::max(0, h), fill), width(w), height(h) {}

  // x1 and y1 are exclusive, and the box is clipped at the image's edges. Fill(-3, 0, 5, 2, c) on
  // an image 10 wide colours columns 0 to 4 of rows 0 and 1.
  void Fill(int x0, int y0, int x1, int y1, std::uint32_t colour) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    for (int y = y0; y < y1; ++y)
      std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + x0,
                pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + x1, colour);
  }
  void Text(int x, int y, const std::string& sjis, std::uint32_t colour, int font_height, bool bold) {
    platform::TextPainter paint = g_text_painter.load();
    if (paint == nullptr || sjis.empty() || pixels.empty()) return;
    paint(pixels.data(), width, height, x, y, sjis.data(), static_cast<int>(sjis.size()), colour, font_height, bold);
  }
  // A raised button face with a one-pixel shadow.
  void Button(int x0, int y0, int x1, int y1) {
    // The shadow goes down first over the whole box. The face then covers all but the last column
    // and the last row, which stay visible as the shadow.
    Fill(x0, y0, x1, y1, kShadow);
    Fill(x0, y0, x1 - 1, y1 - 1, kFace);
  }
  // A small triangle pointing up or down, centred in the box.
  void Arrow(int x0, int y0, int x1, int y1, bool up) {
    int cx = (x0 + x1) / 2;
    int cy = (y0 + y1) / 2;
    // The rows are 1, 3, 5 and 7 pixels wide. Up starts with the tip at cy - 2 and goes down, down
    // starts with the tip at cy + 1 and goes up, so both arrows fill the same four rows.
    for (int i = 0; i < 4; ++i) {
      int y = up ? cy - 2 + i : cy + 1 - i;
      Fill(cx - i, y, cx + i + 1, y + 1, kShadow);
    }
  }
};

// --- The list box ---------------------------------------------------------------------

int RowsShown(const WindowObject& w) { return std::max(1, w.client_height / platform::kListItemHeight); }
// The highest top_line that still fills the view with whole rows: 30 lines with 10 rows shown give
// 20. It is 0 when everything fits.
int MaxTop(const WindowObject& w) { return std::max(0, static_cast<int>(w.lines.size()) - RowsShown(w)); }

// The scroll bar's thumb: its top and length in client pixels (length 0: nothing to scroll).
void Thumb(const WindowObject& w, int& top, int& length) {
  // The track is what the two arrow buttons leave of the height.
  const int track = std::max(0, w.client_height - 2 * platform::kScrollBarWidth);
  const int total = static_cast<int>(w.lines.size());
  const int rows = RowsShown(w);
  top = platform::kScrollBarWidth;
  length = 0;
  if (total <= rows || track <= 0) return;
  // The thumb takes the share of the track that the visible rows take of all lines, but at least 8
  // pixels so it can be grabbed. A track of 200 with 10 of 40 lines shown gives 50. The lower
  // bound is min(8, track) because std::clamp needs its lower bound not to exceed the upper one.
  length = std::clamp(track * rows / total, std::min(8, track), track);
  const int max_top = MaxTop(w);
  // The thumb travels over what it leaves of the track, in proportion to top_line. With track 200,
  // length 50, max_top 30 and top_line 15 the offset is 150 * 15 / 30 = 75. DragThumb is the
  // inverse of this.
  top += max_top > 0 ? (track - length) * w.top_line / max_top : 0;
}

// Scrolls the list; with the system lock held.
void ScrollTo(WindowObject& w, int top) {
  // Every scroll request ends here, so callers may pass values below zero or past the end. Only a
  // real change asks for a redraw.
  top = std::clamp(top, 0, MaxTop(w));
  if (top != w.top_line) w.list_stale = true;
  w.top_line = top;
}

// Takes the SB_ codes of WM_VSCROLL, with the system lock held by the caller. position counts only
// for the two thumb codes and is a line index, not a pixel.
void ScrollBy(WindowObject& w, int request, int position) {
  const int rows = RowsShown(w);
  switch (request) {
    case SB_LINEUP: ScrollTo(w, w.top_line - 1); break;
    case SB_LINEDOWN: ScrollTo(w, w.top_line + 1); break;
    case SB_PAGEUP: ScrollTo(w, w.top_line - rows); break;
    case SB_PAGEDOWN: ScrollTo(w, w.top_line + rows); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(w, position); break;
    case SB_TOP: ScrollTo(w, 0); break;
    case SB_BOTTOM: ScrollTo(w, MaxTop(w)); break;
    default: break;
  }
}

// A press in the scroll bar: the arrows scroll a line, the track a page, the thumb is taken.
void PressScrollBar(WindowObject& w, int y) {
  int thumb_top = 0;
  int thumb_length = 0;
  // Measured afresh for each press, because lines may have been added since the last drawing.
  Thumb(w, thumb_top, thumb_length);
  if (y < platform::kScrollBarWidth) {
    ScrollBy(w, SB_LINEUP, 0);
  } else if (y >= w.client_height - platform::kScrollBarWidth) {
    ScrollBy(w, SB_LINEDOWN, 0);
  } else if (thumb_length == 0) {
    // This test must come before the two track tests. With length 0 the thumb's top and bottom
    // coincide at the start of the track, and any press there would count as a page down.
    return;
  } else if (y < thumb_top) {
    ScrollBy(w, SB_PAGEUP, 0);
  } else if (y >= thumb_top + thumb_length) {
    ScrollBy(w, SB_PAGEDOWN, 0);
  } else {
    // Remembers how far below the thumb's top it was taken, so that DragThumb keeps the same spot
    // of the thumb under the pointer. A value of 0 or more means a drag is on, and releasing the
    // left button sets it to -1.
    w.thumb_grab = y - thumb_top;
  }
}

void DragThumb(WindowObject& w, int y) {
  int thumb_top = 0;
  int thumb_length = 0;
  Thumb(w, thumb_top, thumb_length);
  // The pixels the thumb can travel. It is zero or less when the thumb fills the track, and the
  // division below would then fail.
  const int room = w.client_height - 2 * platform::kScrollBarWidth - thumb_length;
  if (room <= 0) return;
  const int at = y - w.thumb_grab - platform::kScrollBarWidth;
  // Turns the thumb's offset into a line, adding half the divisor to round to the nearest. With
  // room 150 and MaxTop 30, offset 77 gives 2385 / 150 = 15 and offset 78 gives 2415 / 150 = 16. A
  // pointer beyond either end is left to ScrollTo's clamp.
  ScrollTo(w, (at * MaxTop(w) + room / 2) / room);
}

// Draws a stale list box outside every lock: only the lines in view are copied, so a thread
// adding lines meanwhile waits for nothing but that copy.
void PaintListBox(const std::shared_ptr<WindowObject>& w) {
  WindowSystem& s = System();
  std::vector<std::string> shown;
  int width = 0;
  int height = 0;
  int top = 0;
  int selection = -1;
  int thumb_top = 0;
  int thumb_length = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Tested again under the lock, since the window may have been hidden after PaintListBoxes
    // picked it.
    if (!w->list_stale || !w->second) return;
    w->list_stale = false;
    width = w->client_width;
    height = w->client_height;
    ScrollTo(*w, w->top_line);  // the size or the lines may have changed
    // ScrollTo sets the flag again if it had to move the top line. That move is already part of
    // this drawing, so without this second reset the list would be drawn once more for nothing. A
    // line added after the lock is released sets the flag anew and gets its own drawing.
    w->list_stale = false;
    top = w->top_line;
    selection = w->selection;
    const int rows = height / platform::kListItemHeight + 1;  // a partly shown last line too
    for (int i = top; i < static_cast<int>(w->lines.size()) && i < top + rows; ++i) shown.push_back(w->lines[i]);
    Thumb(*w, thumb_top, thumb_length);
  }
  if (width <= 0 || height <= 0) return;
  Image image(width, height, kListBack);
  const int text_right = width - platform::kScrollBarWidth;
  const int text_offset = (platform::kListItemHeight - platform::kListFontHeight) / 2;
  for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
    const int y = i * platform::kListItemHeight;
    // shown starts at line top, so entry i is line top + i of the list. A selection of -1 matches
    // none.
    const bool selected = top + i == selection;
    if (selected) image.Fill(0, y, text_right, y + platform::kListItemHeight, kSelectionBack);
    image.Text(2, y + text_offset, shown[i], selected ? kSelectionText : kListText, platform::kListFontHeight, false);
  }
  // The scroll bar: track, arrow buttons and thumb.
  const int bar = text_right;
  image.Fill(bar, 0, width, height, kTrack);
  image.Button(bar, 0, width, platform::kScrollBarWidth);
  image.Arrow(bar, 0, width, platform::kScrollBarWidth, true);
  image.Button(bar, height - platform::kScrollBarWidth, width, height);
  image.Arrow(bar, height - platform::kScrollBarWidth, width, height, false);
  if (thumb_length > 0) image.Button(bar, thumb_top, width, thumb_top + thumb_length);
  // The lock is taken again only to hand over the result. The window may have been hidden while
  // the image was drawn, so second is tested once more before the backend is called.
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  w->image = image.pixels;
  w->image_width = width;
  w->image_height = height;
  if (w->second && s.backend) s.backend->ShowSecondImage(w->hwnd, w->image.data(), width, height);
}

// --- Owned windows: frame and caption drawn here --------------------------------------

struct CaptionLayout {
  // Everything here counts from the window's own upper left corner, frame included. A part the
  // style does not ask for stays an empty rectangle, which Inside never hits and PaintOwned skips.
  int border = 0;
  RECT caption{};
  RECT close{};
  RECT maximize{};
  RECT minimize{};
};

// Shared by PaintOwned and HitTest, so the buttons are pressed exactly where they are drawn.
CaptionLayout LayoutCaption(DWORD style, int width) {
  CaptionLayout l;
  RECT frame{0, 0, 0, 0};
  // Growing an empty rectangle by the frame without its caption moves the top edge up by the
  // border's thickness, so the negated top is that thickness.
  FrameOffsets(style & ~WS_CAPTION, false, frame);
  l.border = -frame.top;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Comparing with the full mask keeps a window
  // with only a thin border from getting a caption.
  if ((style & WS_CAPTION) == WS_CAPTION)
    l.caption = RECT{l.border, l.border, width - l.border, l.border + kCaptionHeight};
  // Buttons are dealt out from the right, two pixels apart. With width 200 and border 3 the
  // caption spans 3 to 197, the first button 173 to 195 and the next 149 to 171. A missing button
  // leaves no gap, as the next one takes its place.
  RECT next = RECT{l.caption.right - 2 - kButtonWidth, l.caption.top + 2, l.caption.right - 2, l.caption.bottom - 2};
  auto take = [&next](RECT& button) {
    button = next;
    next.left -= kButtonWidth + 2;
    next.right -= kButtonWidth + 2;
  };
  if (l.caption.bottom > l.caption.top) {
    if (style & WS_SYSMENU) take(l.close);
    if (style & WS_MAXIMIZEBOX) take(l.maximize);
    if (style & WS_MINIMIZEBOX) take(l.minimize);
  }
  return l;
}

// Right and bottom are exclusive, as in Win32, so an empty rectangle contains no point.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// x and y count from the window's upper left corner. Whatever is not a button reports HTCAPTION,
// borders and body included.
int HitTest(const WindowObject& w, int x, int y) {
  const CaptionLayout l = LayoutCaption(w.style, w.rect.right - w.rect.left);
  if (Inside(l.close, x, y)) return HTCLOSE;
  if (Inside(l.maximize, x, y)) return HTMAXBUTTON;
  if (Inside(l.minimize, x, y)) return HTMINBUTTON;
  return HTCAPTION;
}

void DrawCaption(Image& image, const RECT& caption, const std::string& title) {
  image.Fill(caption.left, caption.top, caption.right, caption.bottom, kCaptionBack);
  // The text starts 6 pixels in and (24 - 14) / 2 = 5 pixels down, which centres it in the
  // caption's height.
  image.Text(caption.left + 6, caption.top + (kCaptionHeight - kTitleFontHeight) / 2, title, kCaptionText,
             kTitleFontHeight, true);
}

// The close button's mark: two strokes two pixels wide, crossing at (cx, cy).
void DrawCross(Image& image, int cx, int cy, std::uint32_t colour) {
  // Nine rows, with both strokes meeting at i = 0.
  for (int i = -4; i <= 4; ++i) {
    image.Fill(cx + i, cy + i, cx + i + 2, cy + i + 1, colour);
    image.Fill(cx + i, cy - i, cx + i + 2, cy - i + 1, colour);
  }
}

// Copies what it needs under the lock, draws without it, then locks again to show the result. This
// keeps other threads from waiting on the drawing.
void PaintOwned(const std::shared_ptr<WindowObject>& w) {
  WindowSystem& s = System();
  DWORD style;
  bool maximized;
  std::string title;
  int width;
  int height;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (!w->second) return;
    style = w->style;
    // The maximised state may be held in the flag or in the style bit, and either one selects the
    // restore mark.
    maximized = w->maximized || (w->style & WS_MAXIMIZE) != 0;
    title = w->title;
    width = w->rect.right - w->rect.left;
    height = w->rect.bottom - w->rect.top;
  }
  if (width <= 0 || height <= 0) return;
  Image image(width, height, kFace);
  const CaptionLayout l = LayoutCaption(style, width);
  DrawCaption(image, l.caption, title);
  // The loop runs over the addresses of l's own members, which is what lets the comparisons below
  // tell the buttons apart.
  for (const RECT* b : {&l.close, &l.maximize, &l.minimize}) {
    if (b->right <= b->left) continue;
    image.Button(b->left, b->top, b->right, b->bottom);
    const int cx = (b->left + b->right) / 2;
    const int cy = (b->top + b->bottom) / 2;
    if (b == &l.close) {
      DrawCross(image, cx, cy, kShadow);
    } else if (b == &l.minimize) {
      image.Fill(cx - 4, cy + 3, cx + 4, cy + 5, kShadow);
    } else {
      // Maximise: one box; restore (the window is maximised): two overlapping boxes.
      const int d = maximized ? 2 : 0;
      // A filled box with a smaller face-coloured box inside leaves an outline one pixel wide, two
      // at the top like a title bar. Maximise gives 10 by 10 pixels; restore shrinks it by 2 on
      // every side to 6 by 6.
      image.Fill(cx - 5 + d, cy - 5 + d, cx + 5 - d, cy + 5 - d, kShadow);
      image.Fill(cx - 4 + d, cy - 3 + d, cx + 4 - d, cy + 4 - d, kFace);
      if (maximized) {
        // Of the rear box only the top and right edges are drawn, since the front one hides the
        // rest.
        image.Fill(cx - 1, cy - 6, cx + 6, cy - 5, kShadow);
        image.Fill(cx + 5, cy - 6, cx + 6, cy + 1, kShadow);
      }
    }
  }
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (w->second && s.backend) s.backend->ShowSecondImage(w->hwnd, image.pixels.data(), width, height);
}

}  // namespace

// Brings the backend's window in line with w, and is meant to be called again after a change to
// its style, visibility, title or size. w.second records whether a backend window is showing, and
// the painters and the mouse code go by it. The function takes no lock itself.
void SyncSecondWindow(WindowObject& w) {
  WindowSystem& s = System();
  // The game's own window, child windows, and hidden or minimised ones get no backend window.
  const bool wanted = !w.real && !(w.style & WS_CHILD) && w.visible && !w.minimized;
  if (!wanted) {
    if (w.second && s.backend) s.backend->HideSecondWindow(w.hwnd);
    w.second = false;
    return;
  }
  SecondWindow desc;
  desc.title_utf8 = platform::SjisToUtf8(w.title);
  desc.framed = IsFramed(w);
  desc.topmost = (w.ex_style & WS_EX_TOPMOST) != 0;
  // For a framed window the backend gets the client area, because the desktop puts the frame
  // around it. An owned window passes its whole outer rectangle, because PaintOwned draws the
  // frame inside the image. DeliverSecondWindowEvent picks the mouse origin by the same rule.
  if (desc.framed) {
    const POINT origin = ClientOrigin(w);
    desc.x = origin.x;
    desc.y = origin.y;
    desc.width = w.client_width;
    desc.height = w.client_height;
  } else {
    desc.x = w.rect.left;
    desc.y = w.rect.top;
    desc.width = w.rect.right - w.rect.left;
    desc.height = w.rect.bottom - w.rect.top;
  }
  // A window without area is treated as hidden until a later call finds a size.
  if (desc.width <= 0 || desc.height <= 0) {
    if (w.second) GetBackend()->HideSecondWindow(w.hwnd);
    w.second = false;
    return;
  }
  GetBackend()->ShowSecondWindow(w.hwnd, desc);
  w.second = true;
  // The list's image must be drawn anew for the window just shown or resized. PaintListBoxes does
  // that on the list's own thread.
  if (w.list_box) w.list_stale = true;
}

void PaintSecondWindow(HWND hwnd) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w || w->list_box) return;  // a list box draws itself on its own thread
  bool owned;
  {
    std::lock_guard<std::recursive_mutex> guard(System().lock);
    owned = w->second && !IsFramed(*w);
  }
  // A framed window that is not a list box gets nothing drawn here. The lock is released before
  // this call because PaintOwned draws outside it.
  if (owned) PaintOwned(w);
}

void PaintListBoxes() {
  WindowSystem& s = System();
  std::vector<std::shared_ptr<WindowObject>> stale;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Only lists created on the calling thread are taken, so each thread has to call this for its
    // own. The shared pointers keep the windows alive once the lock is released, and the drawing
    // then holds up no thread that adds lines.
    for (auto& [h, w] : s.windows)
      if (w->list_box && w->list_stale && w->second && w->thread == std::this_thread::get_id()) stale.push_back(w);
  }
  for (const auto& w : stale) PaintListBox(w);
}

void HideAllSecondWindows() {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  for (auto& [h, w] : s.windows) {
    if (w->second && s.backend) s.backend->HideSecondWindow(h);
    // Cleared even without a backend. The window objects stay, and SyncSecondWindow can show them
    // again.
    w->second = false;
  }
}

HWND SecondWindowAt(POINT screen) {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  for (auto& [h, w] : s.windows) {
    // Only topmost windows owned directly by the game's window count, and only while they are
    // showing. Where two overlap, the first in the order of s.windows wins.
    if (!w->second || IsFramed(*w) || !(w->ex_style & WS_EX_TOPMOST) || w->owner != s.real_window) continue;
    if (Inside(w->rect, screen.x, screen.y)) return h;
  }
  return nullptr;
}

// Turns a backend event into posted Win32 messages, so the window procedure handles it later from
// its queue. Framed windows get client messages; owned ones get non-client messages with a hit
// code.
void DeliverSecondWindowEvent(HWND hwnd, const Event& e) {
  WindowSystem& s = System();
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return;
  bool framed;
  POINT origin;
  POINT local;
  int client_width;
  int client_height;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    framed = IsFramed(*w);
    // The mouse position counts from the corner of the backend's window: the client area if
    // framed, the outer rectangle if owned.
    origin = framed ? ClientOrigin(*w) : POINT{w->rect.left, w->rect.top};
    client_width = w->client_width;
    client_height = w->client_height;
  }
  {
    // The mouse position has a lock of its own, taken after the system lock is released so the two
    // are not nested here.
    std::lock_guard<std::mutex> guard(s.input_lock);
    local = s.mouse_local;
  }
  const POINT screen{origin.x + local.x, origin.y + local.y};
  const LPARAM screen_lparam = MAKELPARAM(screen.x, screen.y);
  // An unknown button number counts as the left one, which keeps the index within the four tables
  // below.
  const int button = e.button < 0 || e.button > 2 ? 0 : e.button;
  static const UINT kClientDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT kClientUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  static const UINT kFrameDown[3] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN};
  static const UINT kFrameUp[3] = {WM_NCLBUTTONUP, WM_NCRBUTTONUP, WM_NCMBUTTONUP};
  switch (e.type) {
    case EventType::kClose:
      PostMessageA(hwnd, WM_CLOSE, 0, 0);
      break;
    case EventType::kResized: {
      if (!framed) break;
      // The event carries the new client size, while SetWindowPos wants the outer one. If the
      // frame adds 3 pixels on three sides and 29 on top, 300 by 200 becomes 306 by 232.
      // FrameOffsets moves the left and top edges too, hence the differences.
      RECT outer{0, 0, e.x, e.y};
      FrameOffsets(w->style, w->menu != nullptr, outer);
      SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER);
      break;
    }
    case EventType::kMove:
      if (framed) {
        // Moves outside the client area are dropped, whereas button events are posted wherever
        // they happen.
        if (local.x >= 0 && local.y >= 0 && local.x < client_width && local.y < client_height)
          PostMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(local.x, local.y));
      } else {
        PostMessageA(hwnd, WM_NCMOUSEMOVE, static_cast<WPARAM>(HitTest(*w, local.x, local.y)), screen_lparam);
      }
      break;
    case EventType::kButtonDown:
    case EventType::kButtonUp: {
      const bool down = e.type == EventType::kButtonDown;
      if (framed) {
        PostMessageA(hwnd, down ? kClientDown[button] : kClientUp[button], 0, MAKELPARAM(local.x, local.y));
        break;
      }
      const int hit = HitTest(*w, local.x, local.y);
      int pressed;
      {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        // The old value is read before it is replaced. A left press stores what it hit; a release,
        // or a press of another button, resets it to HTNOWHERE, so one press can complete at most
        // one command.
        pressed = w->pressed_hit;
        w->pressed_hit = down && button == 0 ? hit : HTNOWHERE;
      }
      if (down) {
        PostMessageA(hwnd, kFrameDown[button], static_cast<WPARAM>(hit), screen_lparam);
      } else if (button == 0 && hit == pressed && hit != HTCAPTION) {
        // A caption button pressed and released over itself is its system command.
        WPARAM command = hit == HTCLOSE ? SC_CLOSE : hit == HTMINBUTTON ? SC_MINIMIZE : SC_MAXIMIZE;
        // The maximise button restores a window that is already maximised, matching the mark
        // PaintOwned shows.
        if (hit == HTMAXBUTTON && (w->maximized || (w->style & WS_MAXIMIZE))) command = SC_RESTORE;
        PostMessageA(hwnd, WM_SYSCOMMAND, command, screen_lparam);
      } else {
        PostMessageA(hwnd, kFrameUp[button], static_cast<WPARAM>(hit), screen_lparam);
      }
      break;
    }
    case EventType::kWheel:
      // The high word holds the signed turn in units of WHEEL_DELTA and the low word, the key
      // state, is left at 0. The position is in screen coordinates for framed windows too, as
      // WM_MOUSEWHEEL requires.
      PostMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, e.value * WHEEL_DELTA), screen_lparam);
      break;
    default:
      break;  // keys, text and focus stay with the game's window
  }
}

// The list-box class: its lines, its selection and its scrolling. It keeps every line until it
// is emptied. Lines may come from any thread; drawing happens on its own thread's pump.
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  // A handle that is not known gives LB_ERR for every message, not just the list-box ones.
  if (!w) return LB_ERR;
  WindowSystem& s = System();
  switch (message) {
    case LB_ADDSTRING: {
      const char* text = reinterpret_cast<const char*>(lparam);
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      // A null text becomes an empty line, so the index returned below still names a line that
      // exists.
      w->lines.emplace_back(text != nullptr ? text : "");
      w->list_stale = true;
      return static_cast<LRESULT>(w->lines.size() - 1);
    }
    case LB_GETCOUNT: {
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      return static_cast<LRESULT>(w->lines.size());
    }
    case LB_SETCURSEL: {
      // The selected line is scrolled into view.
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      w->list_stale = true;
      // An index of -1 becomes the largest unsigned value here, so it clears the selection and
      // returns LB_ERR like any index past the end.
      if (static_cast<std::size_t>(wparam) >= w->lines.size()) {
        w->selection = -1;
        return LB_ERR;
      }
      w->selection = static_cast<int>(wparam);
      if (w->selection < w->top_line) ScrollTo(*w, w->selection);
      if (w->selection >= w->top_line + RowsShown(*w)) ScrollTo(*w, w->selection - RowsShown(*w) + 1);
      return w->selection;
    }
    case LB_GETCURSEL: {
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      return w->selection;
    }
    case LB_GETTOPINDEX: {
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      return w->top_line;
    }
    case LB_RESETCONTENT: {
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      w->lines.clear();
      w->selection = -1;
      w->top_line = 0;
      w->list_stale = true;
      return 0;
    }
    case LB_GETTEXTLEN:
    case LB_GETTEXT: {
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      if (static_cast<std::size_t>(wparam) >= w->lines.size()) return LB_ERR;
      const std::string& line = w->lines[wparam];
      // The terminating zero is copied too, so the caller's buffer needs one byte more than the
      // length LB_GETTEXTLEN returns. With a null buffer only the length is returned.
      if (message == LB_GETTEXT && lparam != 0) std::memcpy(reinterpret_cast<char*>(lparam), line.c_str(), line.size() + 1);
      return static_cast<LRESULT>(line.size());
    }
    case WM_MOUSEWHEEL: {
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      // Turning the wheel away from the user gives a positive delta and moves towards the first
      // line. Multiplying first keeps small turns: at 3 lines a notch, a delta of 60 gives 180 /
      // 120 = 1 line, where dividing first would give 0.
      ScrollTo(*w, w->top_line - GET_WHEEL_DELTA_WPARAM(wparam) * platform::kWheelLines / WHEEL_DELTA);
      return 0;
    }
    case WM_VSCROLL: {
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      ScrollBy(*w, LOWORD(wparam), static_cast<short>(HIWORD(wparam)));
      return 0;
    }
    case WM_LBUTTONDOWN: {
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      const int x = static_cast<short>(LOWORD(lparam));
      // Only the scroll bar's column reacts to the mouse. A press on a line does not select it;
      // the selection changes through LB_SETCURSEL and LB_RESETCONTENT.
      if (x >= w->client_width - platform::kScrollBarWidth) PressScrollBar(*w, static_cast<short>(HIWORD(lparam)));
      return 0;
    }
    case WM_MOUSEMOVE: {
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      // The coordinate is read as signed, so a pointer above the window gives a negative y and
      // scrolls to the top instead of far down.
      if (w->thumb_grab >= 0) DragThumb(*w, static_cast<short>(HIWORD(lparam)));
      return 0;
    }
    case WM_LBUTTONUP: {
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      w->thumb_grab = -1;
      return 0;
    }
    case WM_PAINT: {
      {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        // Nothing is drawn here. The flag makes the next PaintListBoxes on this thread do it, and
        // the lock is released before the default procedure runs.
        w->list_stale = true;
      }
      return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

// --- A message box drawn here ----------------------------------------------------------

namespace {

constexpr int kBoxFontHeight = 12;
constexpr int kBoxLineHeight = 18;
constexpr int kBoxIconSize = 32;
constexpr int kBoxMinWidth = 200;
constexpr std::uint32_t kBoxText = 0x000000u;

int TextWidth(const std::string& sjis, int font_height, bool bold) {
  platform::TextMeasurer measure = g_text_measurer.load();
  // An empty string is 0 wide without asking the measurer.
  return measure != nullptr && !sjis.empty() ? measure(sjis.data(), static_cast<int>(sjis.size()), font_height, bold) : 0;
}

// The icon the box was asked for: a disc with its mark.
void DrawBoxIcon(Image& image, const RECT& r, UINT icon) {
  std::uint32_t disc = 0x2060C0u;
  std::uint32_t mark = 0xFFFFFFu;
  if (icon == MB_ICONERROR) disc = 0xC02020u;
  if (icon == MB_ICONWARNING) {
    disc = 0xF0C020u;
    mark = 0x000000u;
  }
  const int cx = (r.left + r.right) / 2;
  const int cy = (r.top + r.bottom) / 2;
  const int radius = (r.right - r.left) / 2;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      // Distances are doubled so that they can be taken from pixel centres in whole numbers, which
      // keeps the disc symmetric. For a 32 pixel box the limit is 4 * 16 * 16 = 1024: the middle
      // of the top row gives 1 + 961 and is inside, a corner gives 961 + 961 and is not.
      const int dx = 2 * (x - cx) + 1;
      const int dy = 2 * (y - cy) + 1;
      if (dx * dx + dy * dy <= 4 * radius * radius) image.Fill(x, y, x + 1, y + 1, disc);
    }
  }
  if (icon == MB_ICONERROR) {
    // Three crosses, each one pixel further right, widen the strokes from two pixels to four.
    for (int d = -1; d <= 1; ++d) DrawCross(image, cx - 1 + d, cy, mark);
  } else if (icon == MB_ICONWARNING) {
    image.Fill(cx - 2, cy - 10, cx + 2, cy + 4, mark);  // "!"
    image.Fill(cx - 2, cy + 7, cx + 2, cy + 11, mark);
  } else {
    image.Fill(cx - 2, cy - 10, cx + 2, cy - 6, mark);  // "i"
    image.Fill(cx - 2, cy - 3, cx + 2, cy + 11, mark);
  }
}

}  // namespace

// Both are needed: without the measurer LayoutBox would size the box as if its text had no width,
// and without the painter the text would be missing.
bool CanDrawBox() { return g_text_painter.load() != nullptr && g_text_measurer.load() != nullptr; }

// One pixel of outline, the caption with its close button, the icon and the text, and the
// buttons centred at the foot.
DrawnBox LayoutBox(const std::string& caption, const std::string& text, UINT type) {
  DrawnBox box;
  box.title = caption;
  // These four bits of a message box type choose the icon. One that DrawBoxIcon has no mark for,
  // such as the question mark, becomes 0, and the text then starts at the margin.
  box.icon = type & 0xF0u;
  if (box.icon != MB_ICONERROR && box.icon != MB_ICONWARNING && box.icon != MB_ICONINFORMATION) box.icon = 0;
  // Splits the text at line feeds and drops a carriage return before them, so "a\\r\\nb" gives "a"
  // and "b". An empty text still gives one empty line, and so does whatever follows a final line
  // feed.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    box.lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The low four bits choose the buttons. Every set but Yes/No gets a single OK.
  if ((type & 0x0Fu) == MB_YESNO) {
    box.buttons = {{RECT{}, IDYES, "Yes"}, {RECT{}, IDNO, "No"}};
  } else {
    box.buttons = {{RECT{}, IDOK, "OK"}};
  }
  int text_width = 0;
  for (const std::string& line : box.lines) text_width = std::max(text_width, TextWidth(line, kBoxFontHeight, false));
  const int text_height = static_cast<int>(box.lines.size()) * kBoxLineHeight;
  const int count = static_cast<int>(box.buttons.size());
  const int buttons_width = count * platform::kBoxButtonWidth + (count - 1) * platform::kBoxButtonGap;
  const int body_left = 1 + platform::kBoxMargin;
  box.text_x = body_left + (box.icon != 0 ? kBoxIconSize + platform::kBoxMargin : 0);
  // The widest need wins: the minimum, the text, the row of buttons or the caption, each with its
  // margins and the outline. A title 150 wide needs 150 + 6 + 22 + 8 + 2 = 188, so the minimum of
  // 200 still holds.
  box.width = std::max({kBoxMinWidth, box.text_x + text_width + platform::kBoxMargin + 1,
                        buttons_width + 2 * platform::kBoxMargin + 2,
                        TextWidth(caption, kTitleFontHeight, true) + 6 + kButtonWidth + 8 + 2});
  box.caption = RECT{1, 1, box.width - 1, 1 + kCaptionHeight};
  box.close = RECT{box.caption.right - 2 - kButtonWidth, box.caption.top + 2, box.caption.right - 2, box.caption.bottom - 2};
  const int body_top = box.caption.bottom + platform::kBoxMargin;
  // The taller of text and icon sets the height. One line beside an icon gives 32, and text_y then
  // moves down by (32 - 18) / 2 = 7 to centre it.
  const int body_height = std::max(text_height, box.icon != 0 ? kBoxIconSize : 0);
  if (box.icon != 0) box.icon_rect = RECT{body_left, body_top, body_left + kBoxIconSize, body_top + kBoxIconSize};
  box.text_y = body_top + (body_height - text_height) / 2;
  const int buttons_top = body_top + body_height + platform::kBoxMargin;
  box.height = buttons_top + platform::kBoxButtonHeight + platform::kBoxMargin + 1;
  int left = (box.width - buttons_width) / 2;
  for (DrawnBox::Button& b : box.buttons) {
    b.rect = RECT{left, buttons_top, left + platform::kBoxButtonWidth, buttons_top + platform::kBoxButtonHeight};
    left += platform::kBoxButtonWidth + platform::kBoxButtonGap;
  }
  return box;
}

// pressed uses the values BoxHit returns: kBoxClose, a button's index, or -1 for none. The result
// holds box.width * box.height pixels, row by row.
std::vector<std::uint32_t> PaintBox(const DrawnBox& box, int pressed) {
  Image image(box.width, box.height, kShadow);
  // The shadow colour left uncovered around the edge is the box's outline.
  image.Fill(1, 1, box.width - 1, box.height - 1, kFace);
  DrawCaption(image, box.caption, box.title);
  const RECT& c = box.close;
  if (pressed == kBoxClose) {
    image.Fill(c.left, c.top, c.right, c.bottom, kShadow);
    image.Fill(c.left + 1, c.top + 1, c.right, c.bottom, kFace);
  } else {
    image.Button(c.left, c.top, c.right, c.bottom);
  }
  // The mark moves with the sunk button face.
  const int shift = pressed == kBoxClose ? 1 : 0;
  DrawCross(image, (c.left + c.right) / 2 + shift, (c.top + c.bottom) / 2 + shift, kShadow);
  if (box.icon != 0) DrawBoxIcon(image, box.icon_rect, box.icon);
  for (std::size_t i = 0; i < box.lines.size(); ++i)
    image.Text(box.text_x, box.text_y + static_cast<int>(i) * kBoxLineHeight + (kBoxLineHeight - kBoxFontHeight) / 2,
               box.lines[i], kBoxText, kBoxFontHeight, false);
  for (std::size_t i = 0; i < box.buttons.size(); ++i) {
    const DrawnBox::Button& b = box.buttons[i];
    const RECT& r = b.rect;
    const bool down = pressed == static_cast<int>(i);
    if (down) {
      // Sunk: the shadow on the upper left, the label a pixel down and right.
      image.Fill(r.left, r.top, r.right, r.bottom, kShadow);
      image.Fill(r.left + 1, r.top + 1, r.right, r.bottom, kFace);
    } else {
      image.Button(r.left, r.top, r.right, r.bottom);
    }
    // The frame lies one pixel outside the button's rectangle, so it stays in place when the
    // button sinks.
    if (i == 0) {
      // The button Return presses wears a dark frame.
      image.Fill(r.left - 1, r.top - 1, r.right + 1, r.top, kBoxText);
      image.Fill(r.left - 1, r.bottom, r.right + 1, r.bottom + 1, kBoxText);
      image.Fill(r.left - 1, r.top, r.left, r.bottom, kBoxText);
      image.Fill(r.right, r.top, r.right + 1, r.bottom, kBoxText);
    }
    const std::string label = b.label;
    const int d = down ? 1 : 0;
    // The label is centred by its measured width, which is why the measurer must use the same font
    // height and weight as the painter.
    image.Text(r.left + (platform::kBoxButtonWidth - TextWidth(label, kBoxFontHeight, false)) / 2 + d,
               r.top + (platform::kBoxButtonHeight - kBoxFontHeight) / 2 + d, label, kBoxText, kBoxFontHeight, false);
  }
  return image.pixels;
}

// x and y count from the box's upper left corner. The answer can be passed to PaintBox as it is.
int BoxHit(const DrawnBox& box, int x, int y) {
  if (Inside(box.close, x, y)) return kBoxClose;
  for (std::size_t i = 0; i < box.buttons.size(); ++i)
    if (Inside(box.buttons[i].rect, x, y)) return static_cast<int>(i);
  return -1;
}

}  // namespace platform::detail

namespace platform {

// Takes effect with the next text drawn; images already shown are not redrawn. Passing null
// switches text off again.
void SetTextPainter(TextPainter painter) { detail::g_text_painter = painter; }
void SetTextMeasurer(TextMeasurer measurer) { detail::g_text_measurer = measurer; }

std::vector<SecondWindowRecord> ListSecondWindows() {
  detail::WindowSystem& s = detail::System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (!s.backend) return {};
  return s.backend->SecondWindows();
}

}  // namespace platform
