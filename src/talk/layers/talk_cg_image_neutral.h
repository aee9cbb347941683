// The layer base with a body for every property operation of a layer to which the property
// means nothing: setters ignore their arguments, getters give 0, false, (0, 0) or the identity
// matrix, and the task operations besides Update and Draw do nothing. The colour layer and
// the effect layers derive from it and answer only the operations they have.
#pragma once

#include "talk/layers/talk_cg_image_task_base.h"

namespace LumoGameSDK4th::GameLibrary {

class CTalkCgImageNeutral : public ITalkCgImageTaskBase {
 public:
  void Init() override {}
  void Update() override {}
  void Restore() override {}
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

  void SetPosition(int, int) override {}
  void SetPositionZ(int) override {}
  void SetScale(float, float, int, int) override {}
  void SetRotate(int, int, int) override {}
  void SetMatrix(const float*) override {}
  void SetBright(int) override {}
  void SetBlur(int) override {}
  void SetBlendMode(int) override {}
  POINT GetPosition() override { return POINT{0, 0}; }
  int GetPositionZ() override { return 0; }
  void GetScale(float* sx, float* sy, POINT* centre) override;
  void GetRotate(int* angle, POINT* centre) override;
  D3DXMATRIX GetMatrix() override;
  int GetBright() override { return 0; }
  int GetBlur() override { return 0; }
  int GetBlendMode() override { return 0; }
  SIZE GetSize() override { return SIZE{0, 0}; }
  void SetWave(bool) override {}
  void SetWaveSpeed(int) override {}
  void SetWavePitch(int) override {}
  void SetWaveAmplitude(int) override {}
  bool IsWave() override { return false; }
  int GetWaveSpeed() override { return 0; }
  int GetWavePitch() override { return 0; }
  int GetWaveAmplitude() override { return 0; }
  void SetShakeOffset(int, int) override {}
  POINT GetShakeOffset() override { return POINT{0, 0}; }
  void SetShowMotion(int, int) override {}
  void SetHideMotion(int, int) override {}
  void StartShow() override {}
  void FinishShow() override {}
  void StartHide() override {}
  void FinishHide() override {}
  TAMSEL_CG_DRAW_FOR_CAPTURE_BY_DRAW
};

// Position, bright and shake offset kept only for the getters (layers that draw in their own
// field and ignore them).
class CTalkCgImageKeptPlacement : public CTalkCgImageNeutral {
 public:
  void SetPosition(int x, int y) override { position_ = POINT{x, y}; }
  POINT GetPosition() override { return position_; }
  void SetBright(int bright) override { bright_ = bright; }
  int GetBright() override { return bright_; }
  void SetShakeOffset(int dx, int dy) override { shake_ = POINT{dx, dy}; }
  POINT GetShakeOffset() override { return shake_; }

 private:
  POINT position_{0, 0};
  int bright_ = 0;
  POINT shake_{0, 0};
};

}  // namespace LumoGameSDK4th::GameLibrary
