/*
 * Turns a cursor position and a click into hover, toggle and one-frame flags, and draws the sheet
 * cell that fits the state. Create must succeed first; until then updates and drawing do nothing.
 * In a frame Update comes before UpdateAutoRelease, because Update clears the flags that the
 * latter sets or reads. The cell chosen for drawing also serves the pixel hit test. CButtonEx
 * starts its spring from the entered flag and wraps the base drawing in an extra matrix.
 */
#include "objects/button.h"

#include "core/sin_table.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/matrix.h"

namespace LumoGameSDK4th::GameBase {

using namespace Base::Graphics::Graphics3D;
using Base::Math::CSinTable;

// Resets the state but not the settings: the enable switches, auto release, its frame count and
// the pixel test survive, so they may be set before Create.
void CButton::Clear() {
  texture_ = nullptr;
  cells_.Set(nullptr, 0, 0);
  columns_ = rows_ = 0;
  over_ = entered_ = selected_ = pressed_ = released_ = disabled_ = false;
  auto_release_count_ = 0;
  hit_ = RECT{kNoHit, kNoHit, kNoHit, kNoHit};
}

bool CButton::Create(ITexture* texture, int columns, int rows, int normalColumn, int normalRow, int overColumn,
                     int overRow, int selectedColumn, int selectedRow, int selectedOverColumn, int selectedOverRow,
                     int disabledColumn, int disabledRow) {
  Clear();
  if (texture == nullptr) return false;
  texture_ = texture;
  columns_ = columns < 1 ? 1 : columns;
  rows_ = rows < 1 ? 1 : rows;
  cell_[kCellNormal] = POINT{normalColumn, normalRow};
  cell_[kCellOver] = POINT{overColumn, overRow};
  cell_[kCellSelected] = POINT{selectedColumn, selectedRow};
  cell_[kCellSelectedOver] = POINT{selectedOverColumn, selectedOverRow};
  cell_[kCellDisabled] = POINT{disabledColumn, disabledRow};
  cells_.Set(texture, columns_, rows_);
  // Needs the grid set above, since the hit rectangle is taken from the cell size.
  SetPosition(0, 0);
  return true;
}

// Create clears the state and moves the button to (0, 0), so everything it would lose is saved and
// put back. The hit rectangle is restored by itself because SetHitRect may have made it differ
// from the cell. The auto release count is not saved and starts again from 0.
void CButton::Recreate() {
  if (!IsCreated()) return;
  const bool over = over_, entered = entered_, selected = selected_, pressed = pressed_, released = released_,
             disabled = disabled_;
  const RECT hit = hit_;
  const int x = x_, y = y_;
  const POINT c[kCellCount] = {cell_[0], cell_[1], cell_[2], cell_[3], cell_[4]};
  Create(texture_, columns_, rows_, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y, c[4].x, c[4].y);
  over_ = over;
  entered_ = entered;
  selected_ = selected;
  pressed_ = pressed;
  released_ = released;
  disabled_ = disabled;
  hit_ = hit;
  x_ = x;
  y_ = y;
}

void CButton::SetPosition(int x, int y) {
  if (!IsCreated()) return;
  x_ = x;
  y_ = y;
  const SIZE cell = cells_.GetCellSize();
  hit_ = RECT{x, y, x + cell.cx, y + cell.cy};
}

SIZE CButton::GetSize() { return IsCreated() ? cells_.GetCellSize() : SIZE{0, 0}; }

// A selected button needs selected_enabled_, which is off by default, and with auto release on it
// ignores the cursor until it is unselected.
bool CButton::_TakesCursor() {
  if (disabled_) return false;
  if (selected_ ? !selected_enabled_ : !normal_enabled_) return false;
  return !(auto_release_ && selected_);
}

bool CButton::IsClickable(int x, int y) { return IsCreated() && _TakesCursor() && HitTest(x, y); }

bool CButton::IsMouseOver() { return IsCreated() && _TakesCursor() && over_; }

bool CButton::HitTest(int x, int y) {
  if (!IsCreated()) return false;
  if (x < hit_.left || x >= hit_.right || y < hit_.top || y >= hit_.bottom) return false;
  return !pixel_hit_test_ || PixelHitTest(x, y);
}

bool CButton::PixelHitTest(int x, int y) {
  if (!IsCreated()) return false;
  const POINT cell = _CurrentCell();
  // Above 0xFFFFFF means a non-zero alpha byte: 0x01000000 hits, 0x00FFFFFF does not. The point is
  // taken relative to the button's position, not to the hit rectangle, which may lie elsewhere.
  return cells_.GetCellPixel(cell.x, cell.y, x - x_, y - y_) > 0xFFFFFFu;
}

// Disabled wins over selected. The over cells appear only while the state gates let the button
// take the cursor.
POINT CButton::_CurrentCell() {
  if (disabled_) return cell_[kCellDisabled];
  if (selected_) return cell_[IsMouseOver() ? kCellSelectedOver : kCellSelected];
  return cell_[IsMouseOver() ? kCellOver : kCellNormal];
}

bool CButton::Update(int x, int y, bool click) {
  if (!IsCreated()) return false;
  // Must be read before the flags are cleared, or each frame of hovering would count as entering.
  const bool wasOver = IsMouseOver();
  over_ = entered_ = pressed_ = released_ = false;
  if (disabled_) return false;
  bool toggled = false;
  // The over flag is already cleared, so a pixel test made here looks at the plain normal or
  // selected cell, not at its over version.
  if (click && IsClickable(x, y)) {
    if (selected_) {
      Unselect();
      released_ = true;
    } else {
      Select();
      pressed_ = true;
    }
    toggled = true;
  }
  if (HitTest(x, y)) over_ = true;
  // The earlier hover passed through the state gates too, so a button that becomes able to take a
  // resting cursor also counts as entered.
  if (IsClickable(x, y) && !wasOver) entered_ = true;
  return toggled;
}

void CButton::UpdateAutoRelease() {
  if (!IsCreated() || disabled_) return;
  if (auto_release_ && selected_) {
    // At or past the count, so that a count set to 0 or below still releases.
    if (++auto_release_count_ >= auto_release_frames_) {
      Unselect();
      released_ = true;
    }
  } else {
    auto_release_count_ = 0;
  }
}

void CButton::DrawMatrix(D3DCOLOR color, const D3DXMATRIX* matrix) {
  if (!IsCreated()) return;
  D3DXMATRIX identity, move, world;
  if (matrix == nullptr) matrix = MatrixIdentity(&identity);
  MatrixTranslation(&move, static_cast<float>(x_), static_cast<float>(y_), 0.0f);
  MatrixMultiply(&world, matrix, &move);
  const POINT cell = _CurrentCell();
  // Equal matrices mean the caller's matrix changes nothing, so the cell can be drawn without a
  // transform.
  if (MatrixEquals(&world, &move)) {
    cells_.DrawCell(cell.x, cell.y, static_cast<float>(x_), static_cast<float>(y_), color);
  } else {
    // The button's position is already in the world matrix, hence the zero offsets.
    cells_.DrawCellMatrix(&world, 0.0f, 0.0f, color, cell.x, cell.y);
  }
}

void CButton::Draw(D3DCOLOR color) {
  D3DXMATRIX identity;
  DrawMatrix(color, MatrixIdentity(&identity));
}

// Select and Unselect both lift a disabled state.
void CButton::Select() {
  if (!IsCreated()) return;
  selected_ = true;
  disabled_ = false;
  auto_release_count_ = 0;
}

void CButton::Unselect() {
  if (!IsCreated()) return;
  selected_ = false;
  disabled_ = false;
  auto_release_count_ = 0;
}

void CButton::Disable() {
  if (!IsCreated()) return;
  disabled_ = true;
  auto_release_count_ = 0;
}

// ---- CButtonEx ----

void CButtonEx::UpdateAutoRelease() {
  // The base runs first, so a release due in this frame is already seen by the selected test
  // below.
  CButton::UpdateAutoRelease();
  if (!IsCreated() || IsDisabled()) return;
  if (IsMouseEntered()) {
    if (!IsAutoRelease() || !IsSelected()) {
      highlight_ = true;
      // Each entry restarts the count. It advances only while the cursor is over the button.
      counter_.Set(0, 128, kHighlightFrames);
    } else {
      highlight_ = false;
    }
  }
  if (IsMouseOver() && highlight_) {
    counter_.Next();
    if (counter_.IsEnd()) highlight_ = false;
  }
}

void CButtonEx::DrawMatrix(D3DCOLOR color, const D3DXMATRIX* matrix) {
  if (!IsCreated() || !IsMouseOver() || !highlight_) {
    CButton::DrawMatrix(color, matrix);
    return;
  }
  D3DXMATRIX identity;
  if (matrix == nullptr) matrix = MatrixIdentity(&identity);
  // Starts 1.5 wide and 0.5 high about the cell's centre and springs back to 1 x 1.
  const int a = 128 - counter_.GetValue();
  // At the start a is 128: Entry(128) is the peak, 65536, and Entry(256) is 0, giving 1.5 and 0.5.
  // At the end a is 0, the two swap roles and both scales are 1.
  const float sx = 1.0f + 0.5f * (static_cast<float>(CSinTable::Entry(a)) / 65536.0f);
  const float sy = 0.5f + 0.5f * (static_cast<float>(CSinTable::Entry(a + 128)) / 65536.0f);
  const SIZE cell = GetSize();
  const float w = static_cast<float>(cell.cx) * scale_, h = static_cast<float>(cell.cy) * scale_;
  D3DXMATRIX centre, scale, back, spring, m1, m2;
  MatrixTranslation(&centre, -w / 2, -h / 2, 0.0f);
  MatrixScaling(&scale, sx, sy, 1.0f);
  MatrixTranslation(&back, w / 2, h / 2, 0.0f);
  MatrixMultiply(&spring, &scale, &back);
  // The caller's matrix applies first, then the move of the cell's centre to the origin, the
  // scaling and the move back. The base adds the button's position last, so the squash stays
  // centred on the cell.
  MatrixMultiply(&m1, matrix, &centre);
  MatrixMultiply(&m2, &m1, &spring);
  if (CD3DDevice* device = CD3DDeviceReference::GetD3DDevice())
    device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  CButton::DrawMatrix(color, &m2);
}

void CButtonEx::Draw(D3DCOLOR color) {
  D3DXMATRIX identity;
  DrawMatrix(color, MatrixIdentity(&identity));
}

}  // namespace LumoGameSDK4th::GameBase
