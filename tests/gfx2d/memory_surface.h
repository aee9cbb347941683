// An in-memory ISurface for tests: pixels and an optional plane in plain buffers with a chosen
// row padding, a switchable lock, and a record of the notifications it receives.
#pragma once

#include <vector>

#include "gfx2d/surface.h"

namespace gfx2d_test {

using namespace LumoGameSDK4th::Base::Graphics::Graphics2D;

// Pixels and plane live in separate buffers with separate pitches, and row 0 comes first in both.
// Tests set the public flags to make a call fail, then read the counters and recorded
// notifications.
class MemorySurface : public ISurface {
 public:
  // Everything starts at zero. A width of 5 at 3 bytes with padding 2 gives a pitch of 17. A
  // format that isn't a pixel format counts as 1 byte, and a height of zero or less leaves the
  // buffers empty.
  MemorySurface(D3DFORMAT format, int width, int height, bool plane = false, int padding = 0)
      : format_(format), width_(width), height_(height) {
    const int bytes = IsPixelFormat(format) ? PixelFormatBytes(format) : 1;
    pitch_ = width * bytes + padding;
    pixels_.assign(static_cast<size_t>(pitch_) * static_cast<size_t>(height > 0 ? height : 0), 0);
    if (plane) {
      // A positive alpha pitch doubles as the sign that a plane exists; HasAlphaPlane and
      // GetAlphaBits test it.
      alpha_pitch_ = width + padding;
      plane_.assign(static_cast<size_t>(alpha_pitch_) * static_cast<size_t>(height > 0 ? height : 0), 0);
    }
  }

  // Only the flag changes, so the buffers can still be inspected after a release.
  void Release() override { created_ = false; }
  bool IsCreated() override { return created_; }
  bool IsColorKeyEnabled() override { return key_enabled_; }
  bool HasAlphaPlane() override { return alpha_pitch_ > 0; }
  SIZE* GetSize(SIZE* size) override {
    size->cx = width_;
    size->cy = height_;
    return size;
  }
  D3DFORMAT GetFormat() override { return format_; }
  HBITMAP GetBitmapHandle() override { return nullptr; }
  int GetKind() override { return SurfaceKind_Surface; }
  HDC GetDC() override { return nullptr; }
  void ReleaseDC() override {}
  bool Lock() override {
    // A refused lock returns before either counter moves, so lock_calls_ counts successes and
    // lock_depth_ returns to 0 once each is matched by an Unlock.
    if (fail_lock_ || (lock_depth_ > 0 && refuse_nested_)) return false;
    ++lock_depth_;
    ++lock_calls_;
    return true;
  }
  void Unlock() override { --lock_depth_; }
  // null_bits_ imitates a surface that locks successfully but hands out no pixels.
  BYTE* GetBits() override { return null_bits_ || pixels_.empty() ? nullptr : pixels_.data(); }
  BYTE* GetAlphaBits() override { return alpha_pitch_ > 0 ? plane_.data() : nullptr; }
  int GetPitch() override { return pitch_; }
  int GetAlphaPitch() override { return alpha_pitch_; }
  bool Restore() override { return true; }

  struct Blitted {
    ISurface* source;
    int x, y;
    RECT sourceRect, clipRect;
    int opacity;
    DWORD extra;
    RECT affected;
  };
  void OnBlitted(ISurface* source, int x, int y, const RECT& sourceRect, const RECT& clipRect,
                 int opacity, DWORD extra, const RECT& affected) override {
    // The rectangles are copied, but source is kept as a bare pointer and not owned.
    blitted.push_back({source, x, y, sourceRect, clipRect, opacity, extra, affected});
  }
  void OnStretchBlitted(ISurface* source, const RECT&, const RECT&, const RECT&, int, DWORD,
                        const RECT& affected) override {
    // Just the affected rectangle is kept for stretched blits.
    stretched.push_back(affected);
  }

  // No bounds check: x and y must lie inside the surface.
  BYTE* Pixel(int x, int y) { return pixels_.data() + y * pitch_ + x * PixelFormatBytes(format_); }
  BYTE& PlaneByte(int x, int y) { return plane_[static_cast<size_t>(y * alpha_pitch_ + x)]; }
  DWORD Word(int x, int y) { return UnpackRaw(Pixel(x, y)); }
  void SetWord(int x, int y, DWORD v) {
    BYTE* p = Pixel(x, y);
    // Stores the low byte first and drops bytes beyond the pixel size: 0x1234 in a 16-bit format
    // becomes 34 12. Word reads it back the same way.
    for (int i = 0; i < PixelFormatBytes(format_); ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
  }
  std::vector<BYTE>& pixels() { return pixels_; }
  std::vector<BYTE>& plane() { return plane_; }

  bool created_ = true;
  bool key_enabled_ = false;
  bool fail_lock_ = false;
  bool refuse_nested_ = false;
  bool null_bits_ = false;
  int lock_depth_ = 0;
  int lock_calls_ = 0;
  std::vector<Blitted> blitted;
  std::vector<RECT> stretched;

 private:
  DWORD UnpackRaw(const BYTE* p) {
    DWORD v = 0;
    for (int i = 0; i < PixelFormatBytes(format_); ++i) v |= DWORD{p[i]} << (8 * i);
    return v;
  }

  D3DFORMAT format_;
  int width_, height_;
  int pitch_ = 0;
  int alpha_pitch_ = 0;
  std::vector<BYTE> pixels_;
  std::vector<BYTE> plane_;
};

inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace gfx2d_test
