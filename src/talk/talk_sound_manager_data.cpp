/*
 * Passes every field of the sound record through an archive, and finds an entry by kind and
 * channel.
 */
#include "talk/talk_sound_manager_data.h"

namespace LumoGameSDK4th::GameLibrary {

// Values carry no names, so this order is the layout of a saved entry.
void TalkSoundManagerData::SOUND_DATA::Serialize(IArchive& archive) {
  archive.Transfer(loop);
  archive.Transfer(file);
  archive.Transfer(volume);
  archive.Transfer(pan);
  archive.Transfer(position);
  archive.Transfer(kindSilenced);
}

void TalkSoundManagerData::Serialize(IArchive& archive) {
  for (SOUND_DATA& sound : sounds) archive.Transfer(sound);
}

// Kind 2, channel 5 is entry 2 x 30 + 5 = 65.
TalkSoundManagerData::SOUND_DATA* TalkSoundManagerData::Get(int kind, int channel) {
  if (kind < 0 || kind >= kKindCount || channel < 0 || channel >= kChannelCount) return nullptr;
  return &sounds[kind * kChannelCount + channel];
}

const TalkSoundManagerData::SOUND_DATA* TalkSoundManagerData::Get(int kind, int channel) const {
  return const_cast<TalkSoundManagerData*>(this)->Get(kind, channel);
}

}  // namespace LumoGameSDK4th::GameLibrary
