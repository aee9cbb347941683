/*
 * Clamps both volumes to 0..1000 before scaling, so 500 under group volume 800 gives 400.
 */
#include "scriptscenes/script_sound_task.h"

namespace LumoGameSDK4th::GameFrameWithScript {

void CGameScript_SoundTask::SetVolume(int volume) {
  volume_ = ClampLevel(volume);
  sound_.SetVolumeLevel(volume_ * ClampLevel(group_volume_) / 1000);
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
