// The saved record of the talk scene's sounds: one entry per channel of each sound kind.
#pragma once

#include <cstdint>
#include <string>

#include "talk/archive_list.h"

namespace LumoGameSDK4th::GameLibrary {

class TalkSoundManagerData : public ISerialize {
 public:
  static constexpr int kKindCount = 4;  // music, effects, voices, second voices
  static constexpr int kChannelCount = 30;

  class SOUND_DATA : public ISerialize {
   public:
    SOUND_DATA() = default;
    void Clear() { *this = SOUND_DATA(); }
    void Serialize(IArchive& archive) override;

    uint8_t loop = 0;  // 1 while the channel loops without end
    std::string file;  // empty: the channel is free
    int32_t volume = 0;  // percent given by the script
    int32_t pan = 0;     // -100 .. 100
    double position = 0;  // seconds, filled when the record is taken
    uint8_t kindSilenced = 0;  // 1 in a restored record silences the whole kind at once
  };

  TalkSoundManagerData() = default;
  void Clear() { *this = TalkSoundManagerData(); }
  void Serialize(IArchive& archive) override;
  // The entry of a channel; null outside the kinds and channels.
  SOUND_DATA* Get(int kind, int channel);
  const SOUND_DATA* Get(int kind, int channel) const;

  SOUND_DATA sounds[kKindCount * kChannelCount];  // kind x 30 + channel
};

}  // namespace LumoGameSDK4th::GameLibrary
