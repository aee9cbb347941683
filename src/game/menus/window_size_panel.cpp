/*
 * Draws a fading panel that compares a window size with the desktop, at one common reduction. Load
 * brings in the pictures, and Show must follow it, because the layout is worked out from their
 * sizes and kept in the fields. StepAlpha then moves the opacity while Draw only reads the stored
 * layout, so a changed desktop resolution appears at the next Show.
 */
#include "game/menus/window_size_panel.h"

#include "game/change_window.h"
#include "game/menus/menu_drawing.h"
#include "gfx3d/matrix.h"
#include "platform/window/window.h"

namespace g3 = GameSdk::G3;

namespace {

constexpr const char* kPanelScreen = "CWindowSizePanel";

SIZE PanelPictureSize(g3::CTextureMulti& picture) { return picture.IsCreated() ? picture.GetSize() : SIZE{0, 0}; }

// The picture scaled by (sx, sy), then moved to (x, y).
void DrawPanelPicture(g3::CTextureMulti& picture, float x, float y, float sx, float sy, D3DCOLOR color) {
  if (!picture.IsCreated()) return;
  D3DXMATRIX scale, move, world;
  // Scale comes first in the product, so x and y stay plain screen positions and are not
  // multiplied by sx and sy.
  g3::MatrixScaling(&scale, sx, sy, 1.0f);
  g3::MatrixTranslation(&move, x, y, 0.0f);
  g3::MatrixMultiply(&world, &scale, &move);
  picture.DrawTransformAs(g3::TextureBlend::kAlpha, &world, 0.0f, 0.0f, color);
}

}  // namespace

CWindowSizePanel::~CWindowSizePanel() { Release(); }

void CWindowSizePanel::Release() {
  // The digit divider points at digit_texture_, so it is detached before that texture is released.
  digits_.Set(nullptr, 0, 0);
  panel_.Release();
  desktop_.Release();
  window_.Release();
  digit_texture_.Release();
}

void CWindowSizePanel::Load(int width, int height) {
  (void)width;
  (void)height;
  LoadMenuPicture(panel_, "obj\\h001_009.bmp", kPanelScreen);
  LoadMenuPicture(desktop_, "obj\\a004_002.bmp", kPanelScreen);
  LoadMenuPicture(window_, "obj\\a004_001.bmp", kPanelScreen);
  LoadMenuPicture(digit_texture_, "obj\\a004_000.bmp", kPanelScreen);
  // Eleven cells in one row: the digits and the multiplication sign. Without the texture the
  // divider gets null, and Draw leaves the digits out.
  digits_.Set(digit_texture_.IsCreated() ? &digit_texture_ : nullptr, 11, 1);
  alpha_ = 0;
  size_ = 0;
  shown_ = false;
}

void CWindowSizePanel::Show(int size, float scale, float x, float y) {
  screen_width_ = GetSystemMetrics(SM_CXSCREEN);
  screen_height_ = GetSystemMetrics(SM_CYSCREEN);
  // At least 1, because both are divisors below.
  const float W = static_cast<float>(screen_width_ > 0 ? screen_width_ : 1);
  const float H = static_cast<float>(screen_height_ > 0 ? screen_height_ : 1);
  size_ = size < 0 ? 0 : (size > 5 ? 5 : size);
  scale_ = scale == 0.0f ? 1.0f : scale;
  x_ = x;
  y_ = y;

  float w = W / 10.0f;
  float h = H / 10.0f;
  // Miniature pixels per desktop pixel, the same for both axes so that proportions hold. It starts
  // at a tenth; a 1920x1080 desktop would be 192 wide, so the width is held at 160, e becomes 1/12
  // and the height 90.
  float e = w / W;
  if (w > 160.0f) {
    w = 160.0f;
    e = 160.0f / W;
    h = e * H;
  }
  // Tested after the width, on the height already reduced. A 1080x1920 desktop gives 108x192, then
  // 84.375x150 with e = 0.078125. This step only shrinks the width, so the 160 limit still holds.
  if (h > 150.0f) {
    h = 150.0f;
    e = 150.0f / H;
    w = W * e;
  }
  desktop_width_ = w * scale_;
  desktop_height_ = h * scale_;

  const SIZE panel = PanelPictureSize(panel_);
  const SIZE desk = PanelPictureSize(desktop_);
  const SIZE win = PanelPictureSize(window_);
  // A picture that did not load has size 0; its scale becomes 0 instead of a division by zero.
  desktop_scale_x_ = desk.cx > 0 ? desktop_width_ / static_cast<float>(desk.cx) : 0.0f;
  desktop_scale_y_ = desk.cy > 0 ? desktop_height_ / static_cast<float>(desk.cy) : 0.0f;
  desktop_left_ = x + static_cast<float>(panel.cx) / 2.0f - static_cast<float>(desk.cx) * desktop_scale_x_ / 2.0f;
  desktop_top_ = y + static_cast<float>(panel.cy) / 2.0f - static_cast<float>(desk.cy) * desktop_scale_y_ / 2.0f;

  // Uses the desktop's e, so both miniatures compare truly: at e = 1/12 a window 1200 wide becomes
  // 100 beside a desktop of 160.
  window_width_ = static_cast<float>(kWindowSizes[size_].width) * e * scale_;
  window_height_ = static_cast<float>(kWindowSizes[size_].height) * e * scale_;
  window_scale_x_ = win.cx > 0 ? window_width_ / static_cast<float>(win.cx) : 0.0f;
  window_scale_y_ = win.cy > 0 ? window_height_ / static_cast<float>(win.cy) : 0.0f;
  // Centred on the desktop miniature; a larger window sticks out equally on both sides.
  window_left_ = desktop_left_ + desktop_width_ / 2.0f - window_width_ / 2.0f;
  window_top_ = desktop_top_ + desktop_height_ / 2.0f - window_height_ / 2.0f;
}

void CWindowSizePanel::StepAlpha() {
  // A full fade takes 26 steps each way: 25 steps reach 250 going in, or 5 going out, and the last
  // is clamped.
  alpha_ += shown_ ? 10 : -10;
  if (alpha_ > 255) alpha_ = 255;
  if (alpha_ < 0) alpha_ = 0;
}

std::vector<CWindowSizePanel::Digit> CWindowSizePanel::DigitsToDraw() {
  std::vector<Digit> out;
  const float q = scale_;
  const int W = screen_width_;
  const int H = screen_height_;
  // Width digits have fixed places, so a width of 800 leaves the thousands place blank and its 8
  // stays at 33.
  if (W / 1000 > 0) out.push_back({(W / 1000) % 10, x_ + 20.0f * q});
  out.push_back({(W / 100) % 10, x_ + 33.0f * q});
  out.push_back({(W / 10) % 10, x_ + 46.0f * q});
  out.push_back({W % 10, x_ + 59.0f * q});
  const float panel_width = static_cast<float>(PanelPictureSize(panel_).cx);
  const float cell_width = static_cast<float>(digits_.GetTexture() != nullptr ? digits_.GetCellSize().cx : 0);
  out.push_back({10, x_ + (panel_width / 2.0f - cell_width / 2.0f) * q});
  // The height packs to the left instead: 1080 fills 115, 128, 141 and 154, while 900 starts at
  // 115 and ends at 141.
  float at = x_ + 115.0f * q;
  if (H / 1000 > 0) {
    out.push_back({(H / 1000) % 10, at});
    at += 13.0f * q;
  }
  for (int place : {100, 10, 1}) {
    out.push_back({(H / place) % 10, at});
    at += 13.0f * q;
  }
  return out;
}

void CWindowSizePanel::Draw() {
  if (alpha_ <= 0) return;
  // Opacity goes in the top byte; white below it leaves the picture's own colours unchanged.
  const D3DCOLOR c = static_cast<D3DCOLOR>(alpha_) << 24 | 0xFFFFFFu;
  DrawPanelPicture(panel_, x_, y_, scale_, scale_, c);
  DrawPanelPicture(desktop_, desktop_left_, desktop_top_, desktop_scale_x_, desktop_scale_y_, c);
  DrawPanelPicture(window_, window_left_, window_top_, window_scale_x_, window_scale_y_, c);
  // Drawn after the window, so the tint also covers the part of the window lying over the desktop.
  // Its opacity is half the panel's, 127 at most, and it fades along with it.
  if (IsTinted()) {
    DrawPanelPicture(desktop_, desktop_left_, desktop_top_, desktop_scale_x_, desktop_scale_y_,
                     static_cast<D3DCOLOR>(alpha_ / 2) << 24 | 0xFF8080u);
  }
  if (digits_.GetTexture() == nullptr) return;
  D3DXMATRIX scale;
  g3::MatrixScaling(&scale, scale_, scale_, 1.0f);
  const float y = y_ + 34.0f * scale_;
  for (const Digit& d : DigitsToDraw()) {
    D3DXMATRIX move, world;
    g3::MatrixTranslation(&move, d.x, y, 0.0f);
    g3::MatrixMultiply(&world, &scale, &move);
    digits_.DrawCellMatrix(&world, 0.0f, 0.0f, c, d.cell, 0);
  }
}
