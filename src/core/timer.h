// Stopwatches over the multimedia clock or the tick count, and the run-wide raise of the
// timer resolution that decides between them.
#pragma once

#include "platform/kernel/kernel.h"

namespace LumoGameSDK4th::Base::Timer {

class ITimer {
 public:
  virtual void Reset() = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // The total running time; the stopwatch keeps running.
  virtual DWORD GetTime() = 0;
  virtual void SetTime(DWORD milliseconds) = 0;
  virtual ~ITimer() = default;
};

// One stopwatch over a given clock; times are differences modulo 2^32.
template <DWORD (*Now)()>
class CStopwatch : public ITimer {
 public:
  void Reset() override {
    time_ = 0;
    start_ = 0;
  }
  void Start() override {
    time_ = 0;
    start_ = Now();
  }
  void Stop() override { Pause(); }
  void Pause() override {
    time_ += Now() - start_;
    start_ = 0;
  }
  void Resume() override { start_ = Now(); }
  DWORD GetTime() override {
    Pause();
    Resume();
    return time_;
  }
  void SetTime(DWORD milliseconds) override {
    time_ = milliseconds;
    start_ = Now();
  }

 private:
  DWORD time_ = 0;
  DWORD start_ = 0;
};

class CNormalTimer : public CStopwatch<&timeGetTime> {};
class CTickTimer : public CStopwatch<&GetTickCount> {};

class CTimerInitializer {
 public:
  CTimerInitializer();
  virtual ~CTimerInitializer();
  static CTimerInitializer* GetInstance();
  // Whether the resolution was raised (stopwatches then read the multimedia clock).
  bool IsRaised() const { return raised_; }
  UINT GetPeriodMin() const { return caps_.wPeriodMin; }

 private:
  bool raised_ = false;
  TIMECAPS caps_{};
};

// Forwards to a CNormalTimer when the resolution was raised, else to a CTickTimer.
class CTimer : public ITimer {
 public:
  CTimer();
  ~CTimer() override;
  CTimer(const CTimer&) = delete;
  CTimer& operator=(const CTimer&) = delete;

  void Reset() override;
  void Start() override;
  void Stop() override;
  void Pause() override;
  void Resume() override;
  DWORD GetTime() override;
  void SetTime(DWORD milliseconds) override;

 private:
  ITimer* inner_;
};

}  // namespace LumoGameSDK4th::Base::Timer
