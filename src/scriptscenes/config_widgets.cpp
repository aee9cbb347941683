/*
 * Draws a value slider and a table of picture glyphs, both using pictures borrowed from a texture
 * pool. File names are only stored at first; Load hands back the pictures held so far and takes
 * the named ones, so a changed name has no effect before the next Load. The destructors return the
 * pictures as well, so the pool has to outlive the widgets. A picture that could not be had stays
 * null, and the drawing code tests for that.
 */
#include "scriptscenes/config_widgets.h"

namespace LumoGameSDK4th::GameFrameWithScript {

namespace {

namespace G3 = Base::Graphics::Graphics3D;

G3::CTextureMulti* TakeWidgetPicture(GameBase::CTexturePool* pool, const std::string& file) {
  if (pool == nullptr || file.empty()) return nullptr;
  return pool->GetTexture(file.c_str(), true);
}

// Nulls the caller's pointer even without a pool, so a second call does nothing and no picture is
// released twice.
void ReturnWidgetPicture(GameBase::CTexturePool* pool, G3::CTextureMulti** picture) {
  if (*picture != nullptr && pool != nullptr) pool->ReleaseTexture(*picture);
  *picture = nullptr;
}

}  // namespace

// ---- Slider ----

void CConfigMater::_ReturnPictures() {
  ReturnWidgetPicture(pool_, &frame_);
  ReturnWidgetPicture(pool_, &bar_);
  ReturnWidgetPicture(pool_, &knob_);
}

void CConfigMater::Load() {
  _ReturnPictures();
  frame_ = TakeWidgetPicture(pool_, frame_file_);
  bar_ = TakeWidgetPicture(pool_, bar_file_);
  knob_ = TakeWidgetPicture(pool_, knob_file_);
}

// Clamps against the maximum of this moment, so SetMaximum has to come before SetValue.
void CConfigMater::SetValue(int value) { value_ = value < 0 ? 0 : value > maximum_ ? maximum_ : value; }

SIZE CConfigMater::GetBarSize() const { return bar_ != nullptr ? bar_->GetSize() : SIZE{0, 0}; }

void CConfigMater::UpdateInput(bool down, int x, int y) {
  const SIZE size = GetBarSize();
  // A missing or zero-width bar stops here, before its width is used as a divisor.
  if (!down || size.cx <= 0) return;
  if (x < bar_x_ - 20 || x >= bar_x_ + size.cx + 20 || y < bar_y_ - 5 || y >= bar_y_ + size.cy + 10) return;
  // In 64 bits: a far-off mouse times a large maximum must not wrap before the clamp.
  const long long scaled = static_cast<long long>(x - bar_x_) * (maximum_ + 1LL) / size.cx;
  // With maximum 100 and a bar 200 wide, 50 pixels in gives 50 * 101 / 200 = 25. The extra 1 lets
  // the last pixel reach the top: 199 * 101 / 200 = 100, where a factor of 100 would stop at 99.
  SetValue(scaled < 0 ? -1 : scaled > maximum_ ? maximum_ : static_cast<int>(scaled));
}

bool CConfigMater::IsInHelpArea(int x, int y) const {
  const SIZE size = GetBarSize();
  // Needed although the size is then 0 by 0: the left and upper margins alone would still count as
  // a hit.
  if (bar_ == nullptr) return false;
  return x >= bar_x_ - 10 && x < bar_x_ + size.cx && y >= bar_y_ - 5 && y < bar_y_ + size.cy;
}

void CConfigMater::Draw() {
  if (frame_ == nullptr || bar_ == nullptr) return;
  const SIZE size = bar_->GetSize();
  // Whole pixels: value 25 of 100 on a bar 200 wide fills 50. The knob is shifted by the same
  // amount, so knob_x_ is its place at value 0.
  const float fill = static_cast<float>(static_cast<long long>(value_) * size.cx / maximum_);
  const float bx = static_cast<float>(bar_x_), by = static_cast<float>(bar_y_);
  if (fill > 0.0f) {
    bar_->DrawStretchAs(G3::TextureBlend::kAlpha, bx, by, bx + fill, by + static_cast<float>(size.cy), 0.0f, 0.0f,
                        fill, static_cast<float>(size.cy), 0xFFFFFFFFu);
  }
  frame_->DrawAs(G3::TextureBlend::kAlpha, static_cast<float>(frame_x_), static_cast<float>(frame_y_), 0xFFFFFFFFu);
  if (knob_ != nullptr) {
    knob_->DrawAs(G3::TextureBlend::kAlpha, static_cast<float>(knob_x_) + fill, static_cast<float>(knob_y_),
                  0xFFFFFFFFu);
  }
}

void CConfigMater::Suspend() {
  for (G3::CTextureMulti* picture : {frame_, bar_, knob_}) {
    if (picture != nullptr) picture->OnLostDevice();
  }
}

void CConfigMater::Resume() {
  for (G3::CTextureMulti* picture : {frame_, bar_, knob_}) {
    if (picture != nullptr) picture->OnResetDevice();
  }
}

// ---- Number display ----

void CConfigNumber::_ReturnPictures() {
  for (Glyph& glyph : glyphs_) {
    // The grid refers to the picture, so it lets go before the picture returns to the pool.
    glyph.grid.Set(nullptr, 0, 0);
    ReturnWidgetPicture(pool_, &glyph.picture);
  }
}

void CConfigNumber::SetGlyph(int index, const std::string& file, int columns, int rows, int column, int row) {
  if (index < 0 || index >= kGlyphCount) return;
  Glyph& glyph = glyphs_[index];
  glyph.file = file;
  glyph.columns = columns;
  glyph.rows = rows;
  glyph.column = column;
  glyph.row = row;
}

void CConfigNumber::Load() {
  _ReturnPictures();
  for (Glyph& glyph : glyphs_) {
    glyph.picture = TakeWidgetPicture(pool_, glyph.file);
    if (glyph.picture != nullptr) glyph.grid.Set(glyph.picture, glyph.columns, glyph.rows);
  }
}

bool CConfigNumber::HasGlyph(int glyph) const {
  return glyph >= 0 && glyph < kGlyphCount && glyphs_[glyph].picture != nullptr;
}

void CConfigNumber::DrawGlyph(int glyph, int alpha, int x, int y) {
  if (!HasGlyph(glyph)) return;
  const int a = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
  Glyph& g = glyphs_[glyph];
  // Alpha goes in the top byte over white, so 128 gives 0x80FFFFFF and the glyph keeps its own
  // colours.
  g.grid.DrawCell(g.column, g.row, static_cast<float>(x), static_cast<float>(y),
                  (static_cast<D3DCOLOR>(a) << 24) | 0xFFFFFFu);
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
