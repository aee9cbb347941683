// The saved record of the talk scene's choices.
#pragma once

#include <cstdint>
#include <string>

#include "talk/archive_list.h"

namespace LumoGameSDK4th::GameLibrary {

class TalkSelectionManagerData : public ISerialize {
 public:
  static constexpr int kMaxChoices = 20;

  TalkSelectionManagerData() = default;
  void Clear() { *this = TalkSelectionManagerData(); }
  // All 20 file names are stored, empty ones included. The count is kept as read: whoever
  // builds buttons from it limits it to the 20 there are.
  void Serialize(IArchive& archive) override;

  bool shown = false;
  int32_t count = 0;
  std::string files[kMaxChoices];
};

}  // namespace LumoGameSDK4th::GameLibrary
