// The common base of every picture layer of the talk scene: the property operations each
// layer class answers, and the key-frame motion, written as a small text, that animates
// those properties frame by frame through step counters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/counter.h"
#include "objects/task.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3dx8.h"

namespace LumoGameSDK4th::GameLibrary {

class CConfigData;
class CTalkCgImageManager;
}  // namespace LumoGameSDK4th::GameLibrary

namespace LumoGameSDK4th::GameBase {
class CTexturePool;
}  // namespace LumoGameSDK4th::GameBase

namespace LumoGameSDK4th::GameLibrary {

enum MotionKind : int32_t {
  kMotionPosX = 0,
  kMotionPosY = 1,
  kMotionPosZ = 2,
  kMotionScale = 3,
  kMotionScaleX = 4,
  kMotionScaleY = 5,
  kMotionRotate = 6,
  kMotionBright = 7,
  kMotionBlur = 8,
};

// One accepted line of motion text.
struct MotionKey {
  int32_t kind = kMotionPosX;
  std::unique_ptr<Base::Math::ICounter> counter;
  int32_t centreX = 0;
  int32_t centreY = 0;
  int32_t start = 0;
};

// The state a layer has once its motion has run out.
struct MotionEndState {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  int32_t bright = 0;
  int32_t blur = 0;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  POINT scaleCentre{0, 0};
  int32_t angle = 0;
  POINT rotationCentre{0, 0};
};

// Class ids that GetType returns (not the stored layer kinds).
enum TalkCgImageType : int {
  kCgTypeImage = 0,
  kCgTypeAnime = 1,
  kCgTypeAnime2 = 2,
  kCgTypeColor = 3,
  kCgTypeAura = 4,
  kCgTypeNoise = 5,
  kCgTypeNoiseEx = 6,
  kCgTypeRain = 7,
  kCgTypeRainEx = 8,
  kCgTypeScrollX = 9,
  kCgTypeScrollY = 10,
  kCgTypeSand = 11,
  kCgTypeZangeki = 12,
  kCgTypeMovie = 13,
  kCgTypeText = 14,
  kCgTypeParticle1 = 15,
  kCgTypeEye = 16,
  kCgTypeRestoredPicture = 17,
};

class ITalkCgImageTaskBase : public GameBase::ITask {
 public:
  // A scale inside a motion is carried as the integer scale x 65535.
  static constexpr float kMotionScaleUnit = 65535.0f;
  static constexpr int kMotionTokens = 8;

  ITalkCgImageTaskBase() = default;
  ~ITalkCgImageTaskBase() override;
  ITalkCgImageTaskBase(const ITalkCgImageTaskBase&) = delete;
  ITalkCgImageTaskBase& operator=(const ITalkCgImageTaskBase&) = delete;

  void SetConfig(CConfigData* config) { config_ = config; }
  void SetManager(CTalkCgImageManager* manager) { manager_ = manager; }
  // The pool the manager shares among its layers.
  void SetTexturePool(GameBase::CTexturePool* pool) { pool_ = pool; }
  CConfigData* GetConfig() const { return config_; }
  CTalkCgImageManager* GetManager() const { return manager_; }
  GameBase::CTexturePool* GetTexturePool() const { return pool_; }

  virtual int GetType() = 0;
  virtual void SetPosition(int x, int y) = 0;
  virtual void SetPositionZ(int z) = 0;
  virtual void SetScale(float sx, float sy, int cx, int cy) = 0;
  virtual void SetRotate(int angle, int cx, int cy) = 0;
  virtual void SetMatrix(const float* m16) = 0;
  virtual void SetBright(int bright) = 0;
  virtual void SetBlur(int blur) = 0;
  virtual void SetBlendMode(int mode) = 0;
  virtual POINT GetPosition() = 0;
  virtual int GetPositionZ() = 0;
  virtual void GetScale(float* sx, float* sy, POINT* centre) = 0;
  virtual void GetRotate(int* angle, POINT* centre) = 0;
  virtual D3DXMATRIX GetMatrix() = 0;
  virtual int GetBright() = 0;
  virtual int GetBlur() = 0;
  virtual int GetBlendMode() = 0;
  virtual SIZE GetSize() = 0;
  virtual void SetWave(bool on) = 0;
  virtual void SetWaveSpeed(int speed) = 0;
  virtual void SetWavePitch(int pitch) = 0;
  virtual void SetWaveAmplitude(int amplitude) = 0;
  virtual bool IsWave() = 0;
  virtual int GetWaveSpeed() = 0;
  virtual int GetWavePitch() = 0;
  virtual int GetWaveAmplitude() = 0;
  virtual void SetShakeOffset(int dx, int dy) = 0;
  virtual POINT GetShakeOffset() = 0;
  virtual void SetShowMotion(int kind, int frames) = 0;
  virtual void SetHideMotion(int kind, int frames) = 0;
  virtual void StartShow() = 0;
  virtual void FinishShow() = 0;
  virtual void StartHide() = 0;
  virtual void FinishHide() = 0;

  virtual void ClearMotion();
  virtual void ParseMotionText(const char* text, MotionEndState* end);
  virtual void SetMotionText(const char* text);
  virtual void ParseMotionText3D(const char* text, MotionEndState* end);
  virtual void SetMotionText3D(const char* text);
  virtual void StartMotion(bool loop);
  virtual void StopMotion();
  virtual bool IsMotionPlaying() { return playing_; }
  virtual void SetMotionFrame(int frame) { motion_frame_ = frame; }
  virtual int GetMotionFrame() { return motion_frame_; }
  // Drawn into the save thumbnail.
  virtual bool DrawForCapture() = 0;
  // Layers that play a self-ending effect (a movie, a slash) hold the talk scene's movie wait
  // while they have one that has not finished.
  virtual bool HasEffect() { return false; }
  virtual bool IsEffectFinished() { return true; }

  // Advances the motion by one frame; every layer class calls it once from its Update.
  void UpdateMotion();
  // Sets playing, loop and frame directly (a motion resumed from a save).
  void ResumeMotionAt(int frame, bool loop);
  bool IsMotionLooping() const { return loop_; }
  std::size_t GetMotionKeyCount() const { return keys_.size(); }

 protected:
  // Window width / 1280 of the configuration; 1 without one.
  double _WindowFactor() const;
  // The screen-effects setting is on (on without a configuration).
  bool _EffectsOn() const;

  int32_t opacity_ = 255;

 private:
  void _Parse(const char* text, bool withZ, MotionEndState* end);
  void _ApplyMotionKey(const MotionKey& key, int value);
  void _FinishMotion();

  CConfigData* config_ = nullptr;
  CTalkCgImageManager* manager_ = nullptr;
  GameBase::CTexturePool* pool_ = nullptr;
  std::vector<std::unique_ptr<MotionKey>> keys_;
  bool playing_ = false;
  bool loop_ = false;
  int32_t motion_frame_ = 0;
};

// The body most classes give DrawForCapture: their Draw, then true.
#define TAMSEL_CG_DRAW_FOR_CAPTURE_BY_DRAW \
  bool DrawForCapture() override {         \
    Draw();                                \
    return true;                           \
  }

}  // namespace LumoGameSDK4th::GameLibrary
