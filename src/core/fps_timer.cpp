#include "core/fps_timer.h"

namespace LumoGameSDK4th::Base::Timer {

CFPSTimer::CFPSTimer() { SetFPS(kDefaultFPS); }

void CFPSTimer::SetFPS(unsigned fps) {
  if (fps == fps_) return;
  fps_ = fps;
  Reset();
}

void CFPSTimer::Reset() {
  if (fps_ == 0) return;
  stopwatch_.Start();
  last_frame_ = timeGetTime();
  accumulator_ = 0;
  skip_frame_ = false;
  frame_length_ = 65536000u / fps_;
}

void CFPSTimer::RestartStopwatch() { stopwatch_.Start(); }

DWORD CFPSTimer::CheckStall() {
  DWORD time = stopwatch_.GetTime();
  if (time >= (frame_length_ >> 16) * 2) {
    Reset();
    return 0;
  }
  return time;
}

void CFPSTimer::Wait() {
  DWORD now = timeGetTime();
  // Fixed point: the fraction of a millisecond carries from frame to frame, so the frames
  // keep their exact mean length.
  accumulator_ = (accumulator_ & 0xFFFFu) + frame_length_;
  DWORD frame = accumulator_ >> 16;
  DWORD elapsed = now - last_frame_;
  if (elapsed < frame) {
    Sleep(frame - elapsed);
    last_frame_ += frame;
    skip_frame_ = false;
    return;
  }
  DWORD late = elapsed - frame;
  if (late > kMaxLate) late = 0;
  skip_frame_ = late >= 3 * frame;
  last_frame_ = now - late;
  Sleep(0);
}

}  // namespace LumoGameSDK4th::Base::Timer
