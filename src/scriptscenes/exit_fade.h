// The fade to black that ends the program from the frame's screens (talk, settings, save and
// load, galleries): the sounds of both talk managers fade out while the screen darkens, and
// the application is asked to close when the fade is through.
#pragma once

#include "core/counter.h"

namespace LumoGameSDK4th::GameFrameWithScript {

class CGameFrameWithScript;

class CScriptExitFade {
 public:
  static constexpr int kSteps = 60;
  static constexpr int kSoundFadeMs = 1000;

  // The counter from 0 to 255 over 60 steps, and both talk managers' sounds to silence.
  void Start(CGameFrameWithScript* frame);
  // One step while on; at the end the application is asked to close.
  void Step(CGameFrameWithScript* frame);
  // Black over the whole window with the counter as its alpha, while on.
  void Draw(CGameFrameWithScript* frame);
  bool IsOn() const { return on_; }
  int GetAlpha() { return counter_.GetValue(); }

 private:
  bool on_ = false;
  Base::Math::CLinearCounter counter_;
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
