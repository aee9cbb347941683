// The property operations of a layer that has no such properties of its own: setters do
// nothing, getters give zero values (the identity for the matrix). Effect layers that draw
// by their own rules start from it and answer only what they use.
#pragma once

#include "talk/layers/talk_cg_image_task_base.h"

namespace LumoGameSDK4th::GameLibrary {

// The identity of the property getters of layers that have no such property.
D3DXMATRIX IdentityLayerMatrix();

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
  void GetScale(float* sx, float* sy, POINT* centre) override {
    if (sx != nullptr) *sx = 0.0f;
    if (sy != nullptr) *sy = 0.0f;
    if (centre != nullptr) *centre = POINT{0, 0};
  }
  void GetRotate(int* angle, POINT* centre) override {
    if (angle != nullptr) *angle = 0;
    if (centre != nullptr) *centre = POINT{0, 0};
  }
  D3DXMATRIX GetMatrix() override { return IdentityLayerMatrix(); }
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

}  // namespace LumoGameSDK4th::GameLibrary
