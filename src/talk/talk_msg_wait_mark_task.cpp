/*
 * Animates a row of picture cells while the mark is visible. Update advances a fractional time,
 * and Draw takes its whole part as the cell number and scales the cell by the configured window
 * width class.
 */
#include "talk/talk_msg_wait_mark_task.h"

#include "gfx3d/matrix.h"

namespace LumoGameSDK4th::GameLibrary {

using namespace Base::Graphics::Graphics3D;

bool CTalkMsgWaitMarkTask::Load(const char* fileName, int cells) {
  // The old picture goes first, so a failed load leaves the mark without picture or cells.
  Disable();
  if (!picture_.CreateFromFile(fileName, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) return false;
  cells_.Set(&picture_, cells, 1);
  return true;
}

void CTalkMsgWaitMarkTask::Disable() {
  // The cells point to the picture, so they let go of it before it is released.
  cells_.Set(nullptr, 0, 0);
  picture_.Release();
}

void CTalkMsgWaitMarkTask::Update() {
  if (visible_ == 0) return;
  time_ += speed_;
  // Subtracting keeps the fraction: with 8 frames and speed 0.5, 7.75 becomes 8.25 and then 0.25.
  if (time_ >= static_cast<float>(frame_count_)) time_ -= static_cast<float>(frame_count_);
}

void CTalkMsgWaitMarkTask::Draw() {
  SetLinearTextureFilter();
  if (visible_ == 0) return;
  const int cell = static_cast<int>(time_);
  float scale = 1.0f;
  switch (config_ != nullptr ? config_->GetSetting(kConfigWindowWidthClass) : 0) {
    case 0:
      cells_.DrawCell(cell, 0, static_cast<float>(x_), static_cast<float>(y_), 0xFFFFFFFFu);
      return;
    case 1:
      scale = 0.8f;
      break;
    case 2:
      scale = 0.625f;
      break;
    default:
      return;
  }
  D3DXMATRIX scaling, move, world;
  MatrixScaling(&scaling, scale, scale, 1.0f);
  MatrixTranslation(&move, static_cast<float>(x_), static_cast<float>(y_), 0.0f);
  MatrixMultiply(&world, &scaling, &move);
  cells_.DrawCellMatrix(&world, 0.0f, 0.0f, 0xFFFFFFFFu, cell, 0);
}

void CTalkMsgWaitMarkTask::Suspend() { picture_.OnLostDeviceByOwner(); }

void CTalkMsgWaitMarkTask::Resume() { picture_.OnResetDeviceByOwner(); }

}  // namespace LumoGameSDK4th::GameLibrary
