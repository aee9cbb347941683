// A line of text shown as a picture layer: rendered once into a text texture, copied into the
// picture of an embedded picture layer, which then does all placing and drawing. The key-frame
// motion is this layer's own and moves the embedded picture through the property setters.
#pragma once

#include <string>

#include "talk/layers/talk_cg_image.h"

namespace LumoGameSDK4th::GameLibrary {

// Presents an embedded picture as a layer of its own by forwarding placing, drawing and device
// events to it. The base class's motion code works through these virtual setters and getters, so
// parsing reads its starting values from the picture and each motion step writes back to it. The
// inputs of the last successful Load are kept beside the picture so that Restore can render the
// text again.
class CTalkCgImageText : public ITalkCgImageTaskBase {
 public:
  CTalkCgImageText() = default;
  // Must happen here and not in the base destructor: stopping an unfinished one-shot motion
  // applies its last values through the virtual setters, which need this class and picture_ to be
  // alive.
  ~CTalkCgImageText() override { ClearMotion(); }

  void Init() override { picture_.Init(); }
  // The picture's update, then this layer's own motion step.
  void Update() override {
    picture_.Update();
    // Coming second, the values set by this step stand after the picture's update and are what the
    // next Draw uses.
    UpdateMotion();
  }
  void Draw() override { picture_.Draw(); }
  void Restore() override;
  void Suspend() override { picture_.Suspend(); }
  void Resume() override { picture_.Resume(); }
  void Terminate() override { picture_.Terminate(); }

  int GetType() override { return kCgTypeText; }
  // Setter and getter must reach the same object: a pos_x key with value 40 calls SetPosition(40,
  // GetPosition().y) and so leaves y alone.
  void SetPosition(int x, int y) override { picture_.SetPosition(x, y); }
  void SetPositionZ(int z) override { picture_.SetPositionZ(z); }
  void SetScale(float sx, float sy, int cx, int cy) override { picture_.SetScale(sx, sy, cx, cy); }
  void SetRotate(int angle, int cx, int cy) override { picture_.SetRotate(angle, cx, cy); }
  void SetMatrix(const float* m16) override { picture_.SetMatrix(m16); }
  void SetBright(int bright) override { picture_.SetBright(bright); }
  void SetBlur(int blur) override { picture_.SetBlur(blur); }
  void SetBlendMode(int mode) override { picture_.SetBlendMode(mode); }
  POINT GetPosition() override { return picture_.GetPosition(); }
  int GetPositionZ() override { return picture_.GetPositionZ(); }
  void GetScale(float* sx, float* sy, POINT* centre) override { picture_.GetScale(sx, sy, centre); }
  void GetRotate(int* angle, POINT* centre) override { picture_.GetRotate(angle, centre); }
  D3DXMATRIX GetMatrix() override { return picture_.GetMatrix(); }
  int GetBright() override { return picture_.GetBright(); }
  int GetBlur() override { return picture_.GetBlur(); }
  int GetBlendMode() override { return picture_.GetBlendMode(); }
  // Motion text resolves "center" from this size while parsing, a width of 300 giving 150, so load
  // the text before setting such a motion.
  SIZE GetSize() override { return picture_.GetSize(); }
  void SetWave(bool on) override { picture_.SetWave(on); }
  void SetWaveSpeed(int speed) override { picture_.SetWaveSpeed(speed); }
  void SetWavePitch(int pitch) override { picture_.SetWavePitch(pitch); }
  void SetWaveAmplitude(int amplitude) override { picture_.SetWaveAmplitude(amplitude); }
  bool IsWave() override { return picture_.IsWave(); }
  int GetWaveSpeed() override { return picture_.GetWaveSpeed(); }
  int GetWavePitch() override { return picture_.GetWavePitch(); }
  int GetWaveAmplitude() override { return picture_.GetWaveAmplitude(); }
  void SetShakeOffset(int dx, int dy) override { picture_.SetShakeOffset(dx, dy); }
  POINT GetShakeOffset() override { return picture_.GetShakeOffset(); }
  void SetShowMotion(int kind, int frames) override { picture_.SetShowMotion(kind, frames); }
  void SetHideMotion(int kind, int frames) override { picture_.SetHideMotion(kind, frames); }
  void StartShow() override { picture_.StartShow(); }
  void FinishShow() override { picture_.FinishShow(); }
  void StartHide() override { picture_.StartHide(); }
  void FinishHide() override { picture_.FinishHide(); }
  bool DrawForCapture() override { return picture_.DrawForCapture(); }

  virtual bool Load(const char* text, uint32_t userValue, uint32_t shadowColour, int style, int fontType, int fontWidth,
                    int fontHeight);
  // Drops only the picture; the kept text, its settings and the motion keys stay.
  virtual void Release() { picture_.Release(); }
  virtual bool IsCreated() { return picture_.IsCreated(); }

  // The pointer is to a member: the layer keeps ownership, and it is valid only while the layer
  // lives.
  CTalkCgImage* GetPicture() { return &picture_; }

 private:
  // Renders the kept text into the picture's texture.
  bool _Paint();

  // Has its own config, manager and pool pointers, which Load copies from the layer, so set those
  // on the layer before Load.
  CTalkCgImage picture_;
  // This and the fields below change only when Load succeeds.
  std::string text_;
  uint32_t user_value_ = 0;
  uint32_t shadow_colour_ = 0;
  int style_ = 0;
  int font_type_ = 0;
  int font_width_ = 0;
  int font_height_ = 0;
};

}  // namespace LumoGameSDK4th::GameLibrary
