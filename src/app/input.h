// Keyboard and mouse sampled once a frame into two buffers (this frame and the last), and
// game keys bound to any number of (device, code) pairs.
#pragma once

#include <vector>

#include "app/window.h"
#include "core/timer.h"

namespace LumoGameSDK4th::Base::Input {

// What every pollable device offers, so that game keys can mix devices. The meaning of a code is
// up to the device: a mouse button bit or a virtual key code, for instance.
class IKeyBase {
 public:
  // Moves the device on by one frame; the pressed and released answers compare the last two calls.
  virtual bool Update() = 0;
  virtual bool IsDown(int code) = 0;
  virtual bool IsPressed(int code) = 0;
  virtual bool IsReleased(int code) = 0;
  virtual ~IKeyBase() = default;
};

// Adds position, wheel and freezing to the button queries. Positions are in client coordinates.
class IMouse : public IKeyBase {
 public:
  virtual bool SetPosition(const POINT& point) = 0;
  virtual bool SetPosition(int x, int y) = 0;
  virtual void GetPosition(POINT& point) = 0;
  virtual void GetPosition(int& x, int& y) = 0;
  virtual bool IsLeftDown() = 0;
  virtual bool IsRightDown() = 0;
  virtual bool IsMiddleDown() = 0;
  virtual bool IsLeftPressed() = 0;
  virtual bool IsRightPressed() = 0;
  virtual bool IsMiddlePressed() = 0;
  virtual bool IsLeftReleased() = 0;
  virtual bool IsRightReleased() = 0;
  virtual bool IsMiddleReleased() = 0;
  // Notches turned between the last two updates, not a running total.
  virtual int GetWheel() = 0;
  virtual void FreezeForTime(DWORD milliseconds) = 0;
  virtual void FreezeForFrames(DWORD frames) = 0;
  virtual bool IsFrozen() = 0;
  virtual bool IsAvailable() = 0;
};

// Adds a combined key state and freezing; codes are Windows virtual key codes.
class IKeyboard : public IKeyBase {
 public:
  // 0 up, 1 pressed in this frame, 2 held, 3 released in this frame.
  virtual int GetState(int code) = 0;
  virtual void FreezeForTime(DWORD milliseconds) = 0;
  virtual void FreezeForFrames(DWORD frames) = 0;
  virtual bool IsFrozen() = 0;
  virtual bool IsAvailable() = 0;
};

// What ends a freeze: nothing to end, elapsed milliseconds, or a number of updates.
enum FreezeMode { kFreezeNone = 0, kFreezeTime = 1, kFreezeFrames = 2 };

// A device's freeze: for a time on its own stopwatch, or for a count of updates.
class CInputFreeze {
 public:
  bool IsFrozen() const { return mode_ != kFreezeNone; }
  // 0 ends the freeze.
  void ForTime(DWORD milliseconds);
  // The freeze outlasts n calls of CountDown and ends at the next one; 0 ends it at once.
  void ForFrames(DWORD frames);
  // Called once an update, before the states are read.
  void CountDown();

 private:
  int mode_ = kFreezeNone;
  // Read according to mode_: the length in milliseconds, which stays fixed, or the updates left,
  // which falls.
  DWORD amount_ = 0;
  Timer::CTimer timer_;
};

// Mouse state built from window messages, so that clicks shorter than a frame are not lost. It is
// both the polled device and the message hook that feeds it.
class CMouseWin32API : public IMouse, public AppFrame::IWinMsgHook {
 public:
  CMouseWin32API();
  ~CMouseWin32API() override;
  // Copying is barred because the hook list refers to this very object; a copy would never be
  // registered yet would unregister itself.
  CMouseWin32API(const CMouseWin32API&) = delete;
  CMouseWin32API& operator=(const CMouseWin32API&) = delete;

  bool Update() override;
  bool IsDown(int code) override;
  bool IsPressed(int code) override;
  bool IsReleased(int code) override;
  bool SetPosition(const POINT& point) override;
  bool SetPosition(int x, int y) override;
  void GetPosition(POINT& point) override;
  void GetPosition(int& x, int& y) override;
  // The named queries pass the button codes 1, 2 and 4 for left, right and middle.
  bool IsLeftDown() override { return IsDown(1); }
  bool IsRightDown() override { return IsDown(2); }
  bool IsMiddleDown() override { return IsDown(4); }
  bool IsLeftPressed() override { return IsPressed(1); }
  bool IsRightPressed() override { return IsPressed(2); }
  bool IsMiddlePressed() override { return IsPressed(4); }
  bool IsLeftReleased() override { return IsReleased(1); }
  bool IsRightReleased() override { return IsReleased(2); }
  bool IsMiddleReleased() override { return IsReleased(4); }
  int GetWheel() override;
  void FreezeForTime(DWORD milliseconds) override;
  void FreezeForFrames(DWORD frames) override;
  bool IsFrozen() override { return freeze_.IsFrozen(); }
  bool IsAvailable() override { return true; }
  // Runs as messages arrive and touches only the collecting fields; the queries see the effect
  // after the next Update.
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  static int ButtonIndex(int code);
  void ClearAll();

  HWND hwnd_;
  // Not owned, and may be null. It is asked for activity and the full-screen mode, so it must
  // outlive this device.
  AppFrame::IWindow* window_;
  // Column of buttons_ for this frame, 0 or 1; current_ ^ 1 is the last frame.
  int current_ = 0;
  // Indexed by button, then by frame.
  BYTE buttons_[3][2] = {};
  int wheel_ = 0;
  CInputFreeze freeze_;
  // Whether each button is down according to the latest messages; it carries over from one update
  // to the next.
  BYTE held_[3] = {};
  // Latched by a down message and cleared by Update, so a quick click survives until it has been
  // sampled.
  BYTE pressed_[3] = {};
  // Collects notches until Update moves them to wheel_.
  int wheel_accumulator_ = 0;
};

// Keyboard state taken as a whole snapshot at each update. It needs no message hook, but a key
// pressed and released between two updates goes unnoticed.
class CKeyboardWin32API : public IKeyboard {
 public:
  CKeyboardWin32API();
  bool Update() override;
  bool IsDown(int code) override;
  bool IsPressed(int code) override;
  bool IsReleased(int code) override;
  int GetState(int code) override;
  void FreezeForTime(DWORD milliseconds) override;
  void FreezeForFrames(DWORD frames) override;
  bool IsFrozen() override { return freeze_.IsFrozen(); }
  bool IsAvailable() override { return true; }

 private:
  bool Bit(int table, int code) const;
  int MapCode(int code) const;

  // Not owned; null counts as always active.
  AppFrame::IWindow* window_;
  int current_ = 0;
  // One table per frame. GetKeyboardState fills 256 bytes of it, and Bit refuses codes beyond
  // that.
  BYTE tables_[2][260] = {};
  CInputFreeze freeze_;
};

// A mouse that can be used before a device exists: until Create, and after Release, queries answer
// false or 0 and commands do nothing. Otherwise each call is handed to the device.
class CMouse : public IMouse {
 public:
  CMouse() = default;
  // The call resolves to this class's Release, since a derived part is already gone.
  ~CMouse() override { Release(); }
  // The device is owned through a plain pointer, so a copy would delete it a second time.
  CMouse(const CMouse&) = delete;
  CMouse& operator=(const CMouse&) = delete;
  bool Update() override { return Ok() && device_->Update(); }
  bool IsDown(int code) override { return Ok() && device_->IsDown(code); }
  bool IsPressed(int code) override { return Ok() && device_->IsPressed(code); }
  bool IsReleased(int code) override { return Ok() && device_->IsReleased(code); }
  bool SetPosition(const POINT& p) override { return Ok() && device_->SetPosition(p); }
  bool SetPosition(int x, int y) override { return Ok() && device_->SetPosition(x, y); }
  void GetPosition(POINT& p) override;
  void GetPosition(int& x, int& y) override;
  bool IsLeftDown() override { return Ok() && device_->IsLeftDown(); }
  bool IsRightDown() override { return Ok() && device_->IsRightDown(); }
  bool IsMiddleDown() override { return Ok() && device_->IsMiddleDown(); }
  bool IsLeftPressed() override { return Ok() && device_->IsLeftPressed(); }
  bool IsRightPressed() override { return Ok() && device_->IsRightPressed(); }
  bool IsMiddlePressed() override { return Ok() && device_->IsMiddlePressed(); }
  bool IsLeftReleased() override { return Ok() && device_->IsLeftReleased(); }
  bool IsRightReleased() override { return Ok() && device_->IsRightReleased(); }
  bool IsMiddleReleased() override { return Ok() && device_->IsMiddleReleased(); }
  int GetWheel() override { return Ok() ? device_->GetWheel() : 0; }
  void FreezeForTime(DWORD ms) override {
    if (Ok()) device_->FreezeForTime(ms);
  }
  void FreezeForFrames(DWORD n) override {
    if (Ok()) device_->FreezeForFrames(n);
  }
  bool IsFrozen() override { return Ok() && device_->IsFrozen(); }
  bool IsAvailable() override { return Ok(); }
  // Virtual, so a derived class can supply another kind of device.
  virtual bool Create();
  virtual void Release();

 private:
  // Checked before every use of device_; the null test has to come first.
  bool Ok() const { return device_ != nullptr && device_->IsAvailable(); }
  IMouse* device_ = nullptr;
};

// The keyboard counterpart of CMouse, with the same ownership and the same answers while there is
// no device.
class CKeyboard : public IKeyboard {
 public:
  CKeyboard() = default;
  ~CKeyboard() override { Release(); }
  CKeyboard(const CKeyboard&) = delete;
  CKeyboard& operator=(const CKeyboard&) = delete;
  bool Update() override { return Ok() && device_->Update(); }
  bool IsDown(int code) override { return Ok() && device_->IsDown(code); }
  bool IsPressed(int code) override { return Ok() && device_->IsPressed(code); }
  bool IsReleased(int code) override { return Ok() && device_->IsReleased(code); }
  // Without a device every key counts as up.
  int GetState(int code) override { return Ok() ? device_->GetState(code) : 0; }
  void FreezeForTime(DWORD ms) override {
    if (Ok()) device_->FreezeForTime(ms);
  }
  void FreezeForFrames(DWORD n) override {
    if (Ok()) device_->FreezeForFrames(n);
  }
  bool IsFrozen() override { return Ok() && device_->IsFrozen(); }
  bool IsAvailable() override { return Ok(); }
  virtual bool Create();
  virtual void Release();

 private:
  bool Ok() const { return device_ != nullptr && device_->IsAvailable(); }
  // Owned: made by Create, deleted by Release.
  IKeyboard* device_ = nullptr;
};

// Maps game keys 0 to 254 to physical keys, so the game asks about actions and not about devices.
// It keeps no state of its own; each query goes to the bound devices, which must be updated
// beforehand.
class CVirtualKey {
 public:
  struct Binding {
    // Not owned: unbind a device before it is destroyed. Null is skipped by the queries.
    IKeyBase* device;
    int code;
  };
  CVirtualKey() = default;
  virtual ~CVirtualKey();
  // Adding the same device and code twice keeps a single binding.
  void AddKey(BYTE game_key, IKeyBase* device, int code);
  void RemoveKey(BYTE game_key, IKeyBase* device);
  bool IsDown(BYTE game_key);
  bool IsPressed(BYTE game_key);
  bool IsReleased(BYTE game_key);
  // Refers to the live list, so adding or removing keys can invalidate iterators into it.
  const std::vector<Binding>& GetBindings(BYTE game_key) const { return keys_[game_key]; }

 private:
  // One list for each value of a BYTE, so no game key can index out of range.
  std::vector<Binding> keys_[256];
};

}  // namespace LumoGameSDK4th::Base::Input
