/*
 * Picks the clock behind a stopwatch once, when a CTimer is built, and forwards its calls there.
 * The choice rests on the CTimerInitializer singleton, which tries to raise the system timer
 * resolution in its constructor and gives the raise back in its destructor.
 */
#include "core/timer.h"

#include "core/singleton.h"

namespace LumoGameSDK4th::Base::Timer {

CTimerInitializer::CTimerInitializer() {
  // A finest period of 8 ms or more is not requested, and CTimer then uses the tick count.
  if (timeGetDevCaps(&caps_, sizeof(caps_)) == TIMERR_NOERROR && caps_.wPeriodMin < 8) {
    raised_ = timeBeginPeriod(caps_.wPeriodMin) == TIMERR_NOERROR;
  }
}

CTimerInitializer::~CTimerInitializer() {
  // timeEndPeriod must get the same value as timeBeginPeriod, which is why caps_ is kept; a raise
  // that failed is not undone.
  if (raised_) timeEndPeriod(caps_.wPeriodMin);
}

CTimerInitializer* CTimerInitializer::GetInstance() { return Thread::GetSingleton<CTimerInitializer>(); }

CTimer::CTimer() {
  if (CTimerInitializer::GetInstance()->IsRaised()) {
    inner_ = new CNormalTimer;
  } else {
    inner_ = new CTickTimer;
  }
}

CTimer::~CTimer() { delete inner_; }

void CTimer::Reset() {
  if (inner_ != nullptr) inner_->Reset();
}
void CTimer::Start() {
  if (inner_ != nullptr) inner_->Start();
}
void CTimer::Stop() {
  if (inner_ != nullptr) inner_->Stop();
}
void CTimer::Pause() {
  if (inner_ != nullptr) inner_->Pause();
}
void CTimer::Resume() {
  if (inner_ != nullptr) inner_->Resume();
}
DWORD CTimer::GetTime() { return inner_ != nullptr ? inner_->GetTime() : 0; }
void CTimer::SetTime(DWORD milliseconds) {
  if (inner_ != nullptr) inner_->SetTime(milliseconds);
}

}  // namespace LumoGameSDK4th::Base::Timer
