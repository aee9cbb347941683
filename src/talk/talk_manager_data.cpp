/*
 * Resets the saved state of a talk scene and passes it through an archive, handing each manager's
 * record to its own Clear or serializer.
 */
#include "talk/talk_manager_data.h"

#include <algorithm>

namespace LumoGameSDK4th::GameLibrary {

void TalkManagerData::Clear() {
  pictures.Clear();
  messages.Clear();
  sounds.Clear();
  choices.Clear();
  scriptName.clear();
  commandId = 0;
  waitFixed = waitForClick = leftClickEnds = rightClickEnds = false;
  waitFrames = 0;
  movieWait = false;
  skipMode = false;
  std::fill(std::begin(extra), std::end(extra), 0);
}

// The order of these calls is the record's layout in the archive, so moving, inserting or dropping
// one shifts everything after it for data already saved.
void TalkManagerData::Serialize(IArchive& archive) {
  archive.Transfer(pictures);
  archive.Transfer(messages);
  archive.Transfer(sounds);
  archive.Transfer(choices);
  archive.Transfer(scriptName);
  archive.Transfer(commandId);
  archive.Transfer(waitFixed);
  archive.Transfer(waitForClick);
  archive.Transfer(leftClickEnds);
  archive.Transfer(rightClickEnds);
  archive.Transfer(waitFrames);
  // The skip byte is stored before the movie-wait byte, unlike their order in memory.
  archive.Transfer(skipMode);
  archive.Transfer(movieWait);
  TransferArray(archive, extra);
}

}  // namespace LumoGameSDK4th::GameLibrary
