// Where presented frames go: kept for tests in every backend, and handed to the window
// backend's client image (the one call into the window component).
#include <mutex>

#include "platform/d3d8/device.h"

namespace platform::d3d8 {

namespace {

struct FrameStore {
  std::mutex mutex;
  PresentedFrame last;
  bool have = false;
  std::uint64_t count = 0;
};

FrameStore& Frames() {
  static FrameStore store;
  return store;
}

}  // namespace

bool WindowClientSize(HWND, int*, int*) {
  // The window component offers no client size yet; the device falls back to its figures.
  return false;
}

void PresentToWindow(HWND, const std::uint32_t*, int, int) {
  // The window component offers no present seam yet; the frame store below keeps the image.
}

void StorePresentedFrame(PresentedFrame&& frame) {
  FrameStore& store = Frames();
  std::lock_guard<std::mutex> guard(store.mutex);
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

void ClearPresentedFrames() {
  auto& store = d3d8::Frames();
  std::lock_guard<std::mutex> guard(store.mutex);
  store.last = PresentedFrame();
  store.have = false;
  store.count = 0;
}

}  // namespace platform
