// The small panel of the configuration screen that fades in while the mouse rests on a
// window-size button: the desktop's resolution in digits and a miniature of the desktop with the
// hovered window size centred in it, the desktop tinted red when the window would not fit.
#pragma once

#include <vector>

#include "game/game_common.h"

#include "gfx3d/texture_multi.h"
#include "objects/divide_texture.h"

class CWindowSizePanel {
 public:
  CWindowSizePanel() = default;
  ~CWindowSizePanel();
  CWindowSizePanel(const CWindowSizePanel&) = delete;
  CWindowSizePanel& operator=(const CWindowSizePanel&) = delete;

  // Loads the pictures; the panel starts invisible on size 0.
  void Load(int width, int height);
  void Release();
  // Size k (0-5) at panel scale q (0 means 1) with the panel's top-left at (x, y), for the
  // desktop's size now.
  void Show(int size, float scale, float x, float y);
  // One update's fade: in while the mouse is on a size button, out otherwise.
  void SetShown(bool shown) { shown_ = shown; }
  void StepAlpha();
  void Draw();

  // For tests and the screen.
  int GetAlpha() const { return alpha_; }
  int GetSize() const { return size_; }
  float GetX() const { return x_; }
  float GetY() const { return y_; }
  float GetDesktopWidth() const { return desktop_width_; }
  float GetDesktopHeight() const { return desktop_height_; }
  float GetDesktopLeft() const { return desktop_left_; }
  float GetDesktopTop() const { return desktop_top_; }
  float GetWindowWidth() const { return window_width_; }
  float GetWindowHeight() const { return window_height_; }
  float GetWindowLeft() const { return window_left_; }
  float GetWindowTop() const { return window_top_; }
  // The window's miniature is larger than the desktop's on one side.
  bool IsTinted() const { return window_scale_x_ > desktop_scale_x_ || window_scale_y_ > desktop_scale_y_; }
  // The digit cells drawn (0-9, 10 the multiplication sign) and their x, all on one row.
  struct Digit {
    int cell;
    float x;
  };
  std::vector<Digit> DigitsToDraw();

 private:
  GameSdk::G3::CTextureMulti panel_;
  GameSdk::G3::CTextureMulti desktop_;
  GameSdk::G3::CTextureMulti window_;
  GameSdk::G3::CTextureMulti digit_texture_;
  GameSdk::Objects::CDivideTexture digits_;
  int alpha_ = 0;
  float x_ = 0.0f;
  float y_ = 0.0f;
  float desktop_left_ = 0.0f;
  float desktop_top_ = 0.0f;
  float desktop_scale_x_ = 0.0f;
  float desktop_scale_y_ = 0.0f;
  float desktop_width_ = 0.0f;
  float desktop_height_ = 0.0f;
  float window_scale_x_ = 0.0f;
  float window_scale_y_ = 0.0f;
  float window_left_ = 0.0f;
  float window_top_ = 0.0f;
  float window_width_ = 0.0f;
  float window_height_ = 0.0f;
  int screen_width_ = 0;
  int screen_height_ = 0;
  int size_ = 0;
  float scale_ = 1.0f;
  bool shown_ = false;
};
