// The complete saved state of one talk scene: the records of its four managers, where the
// script stands, the talk wait and the skip, log and auto state.
#pragma once

#include <cstdint>
#include <string>

#include "talk/archive_list.h"
#include "talk/layers/talk_cg_image_manager_data.h"
#include "talk/talk_message_manager_data.h"
#include "talk/talk_selection_manager_data.h"
#include "talk/talk_sound_manager_data.h"

namespace LumoGameSDK4th::GameLibrary {

class TalkManagerData : public ISerialize {
 public:
  static constexpr int kExtraCount = 200;
  // Meaning of the first extra values; the others are kept and always 0.
  static constexpr int kExtraLogOpen = 0;
  static constexpr int kExtraLogPosition = 1;
  static constexpr int kExtraAutoMode = 2;

  TalkManagerData() { Clear(); }
  TalkManagerData(const TalkManagerData& other) = default;
  TalkManagerData& operator=(const TalkManagerData& other) = default;
  void Clear();
  void Assign(const TalkManagerData& other) { *this = other; }
  void Serialize(IArchive& archive) override;

  TalkCgImageManagerData pictures;
  TalkMessageManagerData messages;
  TalkSoundManagerData sounds;
  TalkSelectionManagerData choices;
  std::string scriptName;  // empty: no script
  uint32_t commandId = 0;
  bool waitFixed = false;
  bool waitForClick = false;
  bool leftClickEnds = false;
  bool rightClickEnds = false;
  int32_t waitFrames = 0;
  bool movieWait = false;
  bool skipMode = false;
  int32_t extra[kExtraCount] = {};
};

}  // namespace LumoGameSDK4th::GameLibrary
