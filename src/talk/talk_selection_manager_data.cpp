/*
 * Passes the record's fields through the archive in a fixed order that saved games depend on.
 */
#include "talk/talk_selection_manager_data.h"

namespace LumoGameSDK4th::GameLibrary {

void TalkSelectionManagerData::Serialize(IArchive& archive) {
  archive.Transfer(shown);
  archive.Transfer(count);
  for (std::string& file : files) archive.Transfer(file);
}

}  // namespace LumoGameSDK4th::GameLibrary
