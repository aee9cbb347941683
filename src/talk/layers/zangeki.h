// The slash effects: short self-running full-screen sequences of pictures, white flashes,
// screen shake, sparks and sound effects that show a sword cut. Each variant is a numbered
// list of steps run one per frame with waits between them, on an 800 x 600 screen.
#pragma once

#include <memory>

#include "audio/sound_ex.h"
#include "core/counter.h"
#include "objects/sprite_texture.h"
#include "objects/task.h"
#include "talk/layers/spark_texture.h"

namespace LumoGameSDK4th::GameLibrary {

class CConfigData;

class CZangekiBase : public GameBase::ITask {
 public:
  static constexpr int kScreenWidth = 800;
  static constexpr int kScreenHeight = 600;
  static constexpr int kSoundSlots = 10;
  enum ShakeState : int { kShakeNone = 0, kShakeDecaying = 1, kShakeSteady = 2 };

  explicit CZangekiBase(CConfigData* config);
  ~CZangekiBase() override;
  CZangekiBase(const CZangekiBase&) = delete;
  CZangekiBase& operator=(const CZangekiBase&) = delete;

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override {}
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

  // Prepares pictures and sounds and starts at step 1.
  virtual void Load(int a, int b) = 0;
  virtual void Finish() { step_ = 0; }
  virtual bool IsEnd() { return step_ == 0; }
  virtual void UpdateParts() = 0;
  virtual void Step() = 0;
  virtual void DrawParts() = 0;
  virtual void RestoreParts() {}
  virtual void SuspendParts() {}
  virtual void ResumeParts() {}

  int GetStep() const { return step_; }
  int GetFlash() const { return flash_; }
  int GetWait() const { return wait_; }
  int GetShakeState() const { return shake_state_; }
  POINT GetShakeOffset() const { return POINT{shake_x_, shake_y_}; }
  // The level the last sound of a slot was given (-1: never played).
  int GetPlayedLevel(int slot) const { return slot >= 0 && slot < kSoundSlots ? played_level_[slot] : -1; }

 protected:
  void _SetShake(int state);
  void _ClearShake();
  void _PlaySe(int slot, int volume);
  bool _OpenSe(int slot, const char* file);
  void _Flash(int frames) { flash_ = frames; }
  void _Wait(int frames) { wait_ = frames; }
  // Whole-screen opaque fill.
  static void _Fill(D3DCOLOR color);

  int step_ = 0;

 private:
  void _ShakeStep();

  int shake_state_ = kShakeNone;
  int shake_x_ = 0, shake_y_ = 0;
  int shake_frame_ = 0;
  int flash_ = 0;
  int wait_ = 0;
  CConfigData* config_;
  Base::Sound::CSoundEx sounds_[kSoundSlots];
  int played_level_[kSoundSlots];
};

// The slash pictures of the wiped variants and the wipe that reveals them.
class CZangekiWiped : public CZangekiBase {
 public:
  static constexpr int kSlashPictures = 12;

  using CZangekiBase::CZangekiBase;
  void UpdateParts() override;
  void RestoreParts() override { sprite_.Restore(); }
  void SuspendParts() override { sprite_.Suspend(); }
  void ResumeParts() override { sprite_.Resume(); }

  GameBase::CSpriteTexture* GetSprite() { return &sprite_; }
  int GetWipeDirection() const { return direction_; }

 protected:
  // Loads slash picture n at (0, 0), alpha 255, and sets the wipe by its direction; a number
  // outside the table loads nothing and keeps the direction.
  void _LoadSlash(int n);
  // Steps the wipe; true once it has ended.
  bool _WipeStep();
  // The zoom-out of variants 3 and 5: true once the x counter has ended.
  bool _ZoomOutStep();
  void _StartZoomOut();

  GameBase::CSpriteTexture sprite_;
  int direction_ = 0;
  Base::Math::CLinearCounter wipe_;
  Base::Math::CLinearCounter zoom_[3];
};

class CZangeki1 : public CZangekiBase {
 public:
  using CZangekiBase::CZangekiBase;
  void Load(int a, int b) override;
  void UpdateParts() override;
  void Step() override;
  void DrawParts() override;
  void RestoreParts() override;
  void SuspendParts() override;
  void ResumeParts() override;
  CSparkTexture* GetSparks() { return &sparks_; }
  GameBase::CSpriteTexture* GetSprite(int i) { return &sprites_[i]; }

 private:
  CSparkTexture sparks_;
  GameBase::CSpriteTexture sprites_[5];
  Base::Math::CLinearCounter counters_[3];
};

class CZangeki2 : public CZangekiWiped {
 public:
  using CZangekiWiped::CZangekiWiped;
  void Load(int a, int b) override;
  void Step() override;
  void DrawParts() override;
};

class CZangeki3 : public CZangekiWiped {
 public:
  using CZangekiWiped::CZangekiWiped;
  void Load(int a, int b) override;
  void Step() override;
  void DrawParts() override;
};

class CZangeki4 : public CZangekiBase {
 public:
  using CZangekiBase::CZangekiBase;
  void Load(int a, int b) override;
  void UpdateParts() override;
  void Step() override;
  void DrawParts() override;
  void RestoreParts() override;
  void SuspendParts() override;
  void ResumeParts() override;
  GameBase::CSpriteTexture* GetSprite(int i) { return i == 0 ? &sprite_a_ : &sprite_b_; }

 private:
  void _Blow(const char* file);

  GameBase::CSpriteTexture sprite_a_;
  GameBase::CSpriteTexture sprite_b_;
  Base::Math::CLinearCounter counters_[3];
};

class CZangeki5 : public CZangekiWiped {
 public:
  using CZangekiWiped::CZangekiWiped;
  void Load(int a, int b) override;
  void Step() override;
  void DrawParts() override;

 private:
  int picture_ = 0;
};

// Variant 0..4 to a new effect; null for any other number.
std::unique_ptr<CZangekiBase> CreateZangeki(int variant, CConfigData* config);

}  // namespace LumoGameSDK4th::GameLibrary
