// The frame-rate timer that paces the frame loop and tells it when to skip drawing.
#pragma once

#include "core/timer.h"

namespace LumoGameSDK4th::Base::Timer {

class IFPSTimer {
 public:
  virtual void RestartStopwatch() = 0;
  virtual DWORD CheckStall() = 0;
  virtual void Wait() = 0;
  virtual bool IsSkipFrame() = 0;
  virtual void Reset() = 0;
  virtual void SetFPS(unsigned fps) = 0;
  virtual unsigned GetFPS() = 0;
  virtual ~IFPSTimer() = default;
};

class CFPSTimer : public IFPSTimer {
 public:
  static constexpr unsigned kDefaultFPS = 60;
  // A frame later than this is forgiven: the schedule restarts from now.
  static constexpr DWORD kMaxLate = 250;

  CFPSTimer();
  void RestartStopwatch() override;
  // The stopwatch time, or 0 after a Reset when it reached two frame lengths.
  DWORD CheckStall() override;
  void Wait() override;
  bool IsSkipFrame() override { return skip_frame_; }
  void Reset() override;
  void SetFPS(unsigned fps) override;
  unsigned GetFPS() override { return fps_; }
  // The frame length in 16.16 fixed-point milliseconds.
  DWORD GetFrameLength() const { return frame_length_; }

 private:
  unsigned fps_ = 0;
  DWORD last_frame_ = 0;
  DWORD frame_length_ = 0;
  DWORD accumulator_ = 0;
  bool skip_frame_ = false;
  CTimer stopwatch_;
};

}  // namespace LumoGameSDK4th::Base::Timer
