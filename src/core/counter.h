// Integer counters that step from a start value to an end value over a number of steps,
// along a line, a parabola, a logarithm or a quarter sine. The two ends are always exact.
#pragma once

namespace LumoGameSDK4th::Base::Math {

class ICounter {
 public:
  // A negative count runs the curve from the other end (linear: the same as positive).
  virtual void Set(int from, int to, int count) = 0;
  virtual int GetValue() = 0;
  virtual void Next() = 0;
  virtual void Prev() = 0;
  // Jumps to |step|, clamped to 0..count.
  virtual void SetStep(int step) = 0;
  virtual int GetStep() = 0;
  virtual bool IsStart() = 0;
  virtual bool IsEnd() = 0;
  virtual int GetFrom() = 0;
  virtual int GetTo() = 0;
  virtual int GetCount() = 0;
  virtual ~ICounter() = default;
  // The value at a step strictly between 0 and count.
  virtual int Calc(int step) = 0;
};

class CCounterBase : public ICounter {
 public:
  void Set(int from, int to, int count) override;
  int GetValue() override { return value_; }
  void Next() override;
  void Prev() override;
  void SetStep(int step) override;
  int GetStep() override { return step_; }
  bool IsStart() override { return step_ == 0; }
  bool IsEnd() override { return step_ == count_; }
  int GetFrom() override { return from_; }
  int GetTo() override { return to_; }
  int GetCount() override { return count_; }

 protected:
  void Update();

  int from_ = 0;
  int to_ = 0;
  int step_ = 0;
  int count_ = 0;
  int value_ = 0;
};

class CLinearCounter : public CCounterBase {
 public:
  void Set(int from, int to, int count) override;
  int Calc(int step) override;
};

// Slow then fast; reversed (negative count) fast then slow.
class CQuadraticCounter : public CCounterBase {
 public:
  void Set(int from, int to, int count) override;
  int Calc(int step) override;

 private:
  double scale_ = 0;
  int base_ = 0;
  bool reverse_ = false;
};

// Fast then slow; reversed slow then fast.
class CLogCounter : public CCounterBase {
 public:
  void Set(int from, int to, int count) override;
  int Calc(int step) override;

 private:
  double scale_ = 0;
  int base_ = 0;
  bool reverse_ = false;
};

// A quarter sine: fast then slow; reversed slow then fast.
class CSinCounter : public CCounterBase {
 public:
  void Set(int from, int to, int count) override;
  int Calc(int step) override;

 private:
  bool reverse_ = false;
};

}  // namespace LumoGameSDK4th::Base::Math
