// A sound a scene script loads and plays by handle. Its playing level is its own volume scaled
// by the group volume (music, effects or voice) that the configuration sets.
#pragma once

#include "audio/sound_ex.h"
#include "scriptscenes/script_sprite_task.h"

namespace LumoGameSDK4th::GameFrameWithScript {

class CGameScript_SoundTask : public CGameScript_ObjectTask {
 public:
  // No group: configuration changes never touch the sound.
  static constexpr int kNoGroup = -1;

  CGameScript_SoundTask() = default;
  ~CGameScript_SoundTask() override { sound_.Close(); }

  // Stores the volume (0..1000) and sets the level to volume x group volume / 1000.
  void SetVolume(int volume);
  void SetGroupVolume(int groupVolume) {
    group_volume_ = groupVolume;
    SetVolume(volume_);
  }
  static int ClampLevel(int value) { return value < 0 ? 0 : value > 1000 ? 1000 : value; }

  Base::Sound::CSoundEx sound_;
  int group_volume_ = 1000;
  int volume_ = 1000;
  int group_ = kNoGroup;
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
