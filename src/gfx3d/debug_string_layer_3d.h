// The debug statistics overlay: a column of labels with the frame rate, the process's GDI and
// USER object counts and the megabytes held in textures, drawn over the game picture. F6
// hides it, F7 shows it half transparent, F8 fully.
#pragma once

#include "core/timer.h"
#include "gfx3d/texture_text.h"

namespace LumoGameSDK4th::Base::Auxiliary {

class CDebugStringLayer3D {
 public:
  static constexpr int kSlotCount = 20;
  static constexpr int kRingSize = 15;

  CDebugStringLayer3D();
  virtual ~CDebugStringLayer3D();
  CDebugStringLayer3D(const CDebugStringLayer3D&) = delete;
  CDebugStringLayer3D& operator=(const CDebugStringLayer3D&) = delete;

  // Refreshes the values when due, reads F6, F7 and F8 and draws; call inside the scene, after
  // the game's picture. Always true.
  bool Draw();
  // Records the time of the frame just presented (from the stopwatch started at its top).
  void CountFrame();
  // Started by the application at the top of each active frame.
  Timer::CTimer& GetStopwatch() { return stopwatch_; }

  int GetAlpha() const { return alpha_; }
  int GetValue(int slot) const { return slot >= 0 && slot < kSlotCount ? values_[slot] : 0; }
  int GetInstantRate() const { return instant_rate_; }
  Graphics::Graphics3D::CTextureText* GetLabel(int slot) const {
    return slot >= 0 && slot < kSlotCount ? labels_[slot] : nullptr;
  }
  // The refresh counter shared by every overlay of the process (tests).
  static void ResetRefreshCounter() { refresh_counter_ = 0; }

 private:
  void _Refresh();
  void _DrawNumber(int value, float y, DWORD color);

  Graphics::Graphics3D::CTextureText* labels_[kSlotCount] = {};
  Graphics::Graphics3D::CTextureText* digits_[10] = {};
  int alpha_ = 0;
  int values_[kSlotCount] = {};
  int instant_rate_ = 0;
  DWORD ring_[kRingSize] = {};
  int ring_index_ = 0;
  Timer::CTimer stopwatch_;

  static int refresh_counter_;
};

}  // namespace LumoGameSDK4th::Base::Auxiliary
