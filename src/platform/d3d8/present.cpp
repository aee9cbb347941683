// Where presented frames go: kept for tests in every backend, and handed to the window
// backend's client image (the one call into the window component). Also the draw log.
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/d3d8/device.h"
#include "platform/window/backend.h"
#include "platform/window/window.h"

namespace platform::d3d8 {

namespace {

// Keeps the last presented frame and a bounded log of draws, each in a store with its own mutex,
// and passes images to the window system. Frame memory goes round: TakeFrameBuffer hands out the
// spare pixels, the caller fills them, and StorePresentedFrame makes them the last frame and the
// former last frame the new spare. Without a live window the image calls do nothing, while the
// stores still work.
struct FrameStore {
  std::mutex mutex;
  PresentedFrame last;
  std::vector<std::uint32_t> spare;  // the frame before the last, its memory used again
  bool have = false;
  std::uint64_t count = 0;
};

FrameStore& Frames() {
  static FrameStore store;
  return store;
}

struct DrawLogStore {
  std::mutex mutex;
  // Atomic so that DrawLogOn can read it without the mutex.
  std::atomic<bool> on{false};
  std::size_t keep = 0;
  std::deque<DrawRecord> records;
};

DrawLogStore& DrawLogs() {
  static DrawLogStore store;
  return store;
}

}  // namespace

bool WindowClientSize(HWND window, int* width, int* height) {
  if (window == nullptr || !IsWindow(window)) return false;
  RECT r{};
  if (!GetClientRect(window, &r)) return false;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  return true;
}

bool WindowMinimized(HWND window) { return window != nullptr && IsWindow(window) && IsIconic(window); }

bool FillWindowImage(HWND window, int width, int height, const std::function<void(std::uint32_t* image)>& fill) {
  // Tests may run a device without a window: the frame store below keeps the image then.
  if (window == nullptr || !IsWindow(window)) return false;
  return FillClientImage(window, width, height, fill);
}

void ShowWindowImage(HWND window) {
  if (window != nullptr && IsWindow(window)) ShowClientImage(window);
}

D3DDISPLAYMODE AdapterDisplayMode() {
  const D3D8Figures& f = D3D8Config();
  // Each figure is replaced on its own: a width of 1024 with a height of 0 keeps 1024 and takes
  // the system's height.
  D3DDISPLAYMODE mode{f.desktop_width, f.desktop_height, f.refresh_rate, f.adapter_format};
  // Unset figures follow the window system (its desktop, or the emulated display mode).
  if (mode.Width == 0) mode.Width = static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN));
  if (mode.Height == 0) mode.Height = static_cast<UINT>(GetSystemMetrics(SM_CYSCREEN));
  if (mode.RefreshRate == 0) mode.RefreshRate = static_cast<UINT>(GetDesktopRefreshRate());
  if (mode.Format == D3DFMT_UNKNOWN) {
    int bits = GetDesktopBitsPerPixel();
    // Any depth other than 16 or 15, such as 24, becomes X8R8G8B8.
    mode.Format = bits == 16 ? D3DFMT_R5G6B5 : bits == 15 ? D3DFMT_X1R5G5B5 : D3DFMT_X8R8G8B8;
  }
  return mode;
}

bool DrawLogOn() { return DrawLogs().on.load(std::memory_order_relaxed); }

void LogDraw(DrawRecord&& record) {
  DrawLogStore& store = DrawLogs();
  std::lock_guard<std::mutex> guard(store.mutex);
  // Checked again under the lock, since the log may have been switched off after a caller asked
  // DrawLogOn. A keep of 0 must stop here too, or pop_front below would run on an empty deque.
  if (!store.on || store.keep == 0) return;
  if (store.records.size() >= store.keep) store.records.pop_front();
  store.records.push_back(std::move(record));
}

std::vector<std::uint32_t> TakeFrameBuffer(int width, int height, bool keep_last) {
  FrameStore& store = Frames();
  std::lock_guard<std::mutex> guard(store.mutex);
  // Widened before multiplying, so the product is not computed in int.
  const std::size_t size = static_cast<std::size_t>(width) * height;
  std::vector<std::uint32_t> pixels = std::move(store.spare);
  store.spare.clear();
  if (!keep_last) {
    // Pixels left from an older frame can stay in place, so the caller must write the whole image.
    pixels.resize(size);
  } else if (store.have && store.last.width == width && store.last.height == height) {
    pixels.assign(store.last.pixels.begin(), store.last.pixels.end());
  } else {
    pixels.assign(size, 0u);
  }
  return pixels;
}

void StorePresentedFrame(PresentedFrame&& frame) {
  FrameStore& store = Frames();
  std::lock_guard<std::mutex> guard(store.mutex);
  // The old pixels move out first; the next line would otherwise discard their memory.
  store.spare = std::move(store.last.pixels);
  store.last = std::move(frame);
  store.have = true;
  ++store.count;
}

}  // namespace platform::d3d8

namespace platform {

bool GetLastPresentedFrame(PresentedFrame* frame) {
  auto& store = d3d8::Frames();
  std::lock_guard<std::mutex> guard(store.mutex);
  if (!store.have || frame == nullptr) return false;
  *frame = store.last;
  return true;
}

std::uint64_t PresentedFrameCount() {
  auto& store = d3d8::Frames();
  std::lock_guard<std::mutex> guard(store.mutex);
  return store.count;
}

// Trims from the front, so the newest records stay, even when the log is being switched off with a
// keep above 0.
void SetD3D8DrawLog(bool on, std::size_t keep) {
  auto& store = d3d8::DrawLogs();
  std::lock_guard<std::mutex> guard(store.mutex);
  store.keep = keep;
  store.on = on;
  while (store.records.size() > keep) store.records.pop_front();
}

std::vector<DrawRecord> D3D8DrawLog() {
  auto& store = d3d8::DrawLogs();
  std::lock_guard<std::mutex> guard(store.mutex);
  return std::vector<DrawRecord>(store.records.begin(), store.records.end());
}

void ClearD3D8DrawLog() {
  auto& store = d3d8::DrawLogs();
  std::lock_guard<std::mutex> guard(store.mutex);
  store.records.clear();
}

// The spare memory is kept, and with have false the next keep_last buffer starts black.
void ClearPresentedFrames() {
  auto& store = d3d8::Frames();
  std::lock_guard<std::mutex> guard(store.mutex);
  store.last = PresentedFrame();
  store.have = false;
  store.count = 0;
}

}  // namespace platform
