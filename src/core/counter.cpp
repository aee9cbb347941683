/*
 * Set fixes the ends and count and returns to step 0; each later move changes the step and calls
 * Update, which caches the value GetValue returns. Update takes both ends directly and asks the
 * subclass's Calc only for steps in between, so rounding there cannot shift them.
 */
#include "core/counter.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace LumoGameSDK4th::Base::Math {

namespace {
// 32-bit results of products that may exceed 32 bits on the way, wrapped as the platform does.
int Wrap(std::int64_t v) { return static_cast<int>(static_cast<std::uint32_t>(v)); }
int Magnitude(int v) { return v < 0 ? Wrap(-static_cast<std::int64_t>(v)) : v; }
}  // namespace

void CCounterBase::Set(int from, int to, int count) {
  from_ = from;
  to_ = to;
  count_ = count == 0 ? 1 : count;
  SetStep(0);
}

void CCounterBase::SetStep(int step) {
  step_ = Magnitude(step);
  Update();
}

void CCounterBase::Next() {
  if (step_ >= count_) return;
  ++step_;
  Update();
}

void CCounterBase::Prev() {
  if (step_ <= 0) return;
  --step_;
  Update();
}

void CCounterBase::Update() {
  // Magnitude leaves the smallest int negative, so SetStep with it lands on 0 here.
  if (step_ < 0) step_ = 0;
  if (step_ > count_) step_ = count_;
  if (step_ == 0) {
    value_ = from_;
  } else if (step_ == count_) {
    value_ = to_;
  } else {
    value_ = Calc(step_);
  }
}

void CLinearCounter::Set(int from, int to, int count) { CCounterBase::Set(from, to, Magnitude(count)); }

int CLinearCounter::Calc(int step) {
  // 64 bits, since the span and its product with step can exceed an int. Division truncates: 0 to
  // 10 over 4 steps gives 2 at step 1.
  std::int64_t span = static_cast<std::int64_t>(to_) - from_;
  return Wrap(from_ + span * step / count_);
}

void CQuadraticCounter::Set(int from, int to, int count) {
  int c = count == 0 ? 1 : count;
  double square = static_cast<double>(c) * c;
  if (c >= 0) {
    base_ = from;
    scale_ = (static_cast<double>(to) - from) / square;
    reverse_ = false;
  } else {
    // A negative count anchors the curve at the far end: 0 to 100 with count -10 has scale -1, so
    // step 1 gives x = 9 and 100 - 81 = 19.
    base_ = to;
    scale_ = (static_cast<double>(from) - to) / square;
    reverse_ = true;
    c = Magnitude(c);
  }
  CCounterBase::Set(from, to, c);
}

int CQuadraticCounter::Calc(int step) {
  double x = reverse_ ? count_ - step : step;
  return static_cast<int>(base_ + x * x * scale_);
}

void CLogCounter::Set(int from, int to, int count) {
  int c = count == 0 ? 1 : count;
  if (c >= 0) {
    base_ = from;
    // Matches the log(x + 1) in Calc, which is 0 at x = 0 and covers the whole span at x = c.
    scale_ = (static_cast<double>(to) - from) / std::log(c + 1.0);
    reverse_ = false;
  } else {
    base_ = to;
    c = Magnitude(c);
    scale_ = (static_cast<double>(from) - to) / std::log(c + 1.0);
    reverse_ = true;
  }
  CCounterBase::Set(from, to, c);
}

int CLogCounter::Calc(int step) {
  double x = reverse_ ? count_ - step : step;
  return static_cast<int>(base_ + std::log(x + 1.0) * scale_);
}

void CSinCounter::Set(int from, int to, int count) {
  int c = count == 0 ? 1 : count;
  reverse_ = c < 0;
  CCounterBase::Set(from, to, Magnitude(c));
}

int CSinCounter::Calc(int step) {
  int x = reverse_ ? count_ - step : step;
  // Truncated to whole degrees: step 1 of 4 gives 22, and with counts above 90 some neighbouring
  // steps share a value.
  int degrees = Wrap(static_cast<std::int64_t>(x) * 90 / count_);
  double s = std::sin(degrees * 0.017453292519943295);
  if (!reverse_) return static_cast<int>(from_ + s * (static_cast<double>(to_) - from_));
  return static_cast<int>(to_ + s * (static_cast<double>(from_) - to_));
}

}  // namespace LumoGameSDK4th::Base::Math
