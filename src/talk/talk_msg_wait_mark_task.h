// The small animated mark that tells the player a message is complete and a click is awaited:
// one row of animation cells, stepped by a fraction of a cell per frame. The message manager
// loads, places, shows and hides it.
#pragma once

#include "gfx3d/texture_multi.h"
#include "objects/divide_texture.h"
#include "objects/task.h"
#include "talk/config_data.h"

namespace LumoGameSDK4th::GameLibrary {

class CTalkMsgWaitMarkTask : public GameBase::ITask {
 public:
  explicit CTalkMsgWaitMarkTask(CConfigData* config) : config_(config) {}
  ~CTalkMsgWaitMarkTask() override { Disable(); }
  CTalkMsgWaitMarkTask(const CTalkMsgWaitMarkTask&) = delete;
  CTalkMsgWaitMarkTask& operator=(const CTalkMsgWaitMarkTask&) = delete;

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override {}
  void Suspend() override;
  void Resume() override;
  void Terminate() override {}

  // The picture as a row of `cells` cells; false when it cannot be loaded.
  bool Load(const char* fileName, int cells);
  // No picture and no cells: the mark draws nothing from now on.
  void Disable();
  void SetFrameCount(int count) { frame_count_ = count; }
  void SetSpeed(float speed) { speed_ = speed; }
  void SetPosition(int x, int y) {
    x_ = x;
    y_ = y;
  }
  // Shown from its first cell, or hidden.
  void Show() {
    visible_ = 1;
    time_ = 0.0f;
  }
  void Hide() { visible_ = 0; }
  bool IsVisible() const { return visible_ != 0; }
  float GetTime() const { return time_; }
  int GetFrameCount() const { return frame_count_; }
  POINT GetPosition() const { return POINT{x_, y_}; }
  bool HasPicture() { return cells_.GetTexture() != nullptr; }

 private:
  Base::Graphics::Graphics3D::CTextureMulti picture_;
  GameBase::CDivideTexture cells_;
  int x_ = 0;
  int y_ = 0;
  int frame_count_ = 0;
  float speed_ = 0.0f;
  float time_ = 0.0f;
  uint8_t visible_ = 0;
  CConfigData* config_;
};

}  // namespace LumoGameSDK4th::GameLibrary
