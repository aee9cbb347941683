/*
 * Passes one message, and the message side's whole state, through an archive field by field. The
 * order of the Transfer calls is the stored layout, so moving one changes it.
 */
#include "talk/talk_message_manager_data.h"

namespace LumoGameSDK4th::GameLibrary {

void MSG_INFO::Serialize(IArchive& archive) {
  archive.Transfer(voiceType);
  archive.Transfer(name);
  archive.Transfer(text);
  archive.Transfer(voiceFile);
  archive.Transfer(voiceVolume);
  archive.Transfer(pan);
}

void TalkMessageManagerData::Serialize(IArchive& archive) {
  archive.Transfer(windowShown);
  archive.Transfer(messageShown);
  archive.Transfer(current);
  archive.Transfer(charDelay);
  archive.Transfer(disappearDelay);
  archive.Transfer(appearMotion);
  archive.Transfer(appearFrames);
  archive.Transfer(disappearMotion);
  archive.Transfer(disappearFrames);
  archive.Transfer(logCapacity);
  TransferList(archive, log, MSG_INFO::kMinStoredSize, CountForm::kSigned,
               [&archive](MSG_INFO& message) { archive.Transfer(message); });
}

void TalkMessageManagerData::AddLog(const MSG_INFO& message) {
  log.insert(log.begin(), message);
  // A capacity of 0 or less keeps nothing, not even the entry just inserted. With capacity 60 and
  // 60 entries held, the insert makes 61 and the resize drops the last.
  size_t keep = logCapacity > 0 ? static_cast<size_t>(logCapacity) : 0;
  if (log.size() > keep) log.resize(keep);
}

}  // namespace LumoGameSDK4th::GameLibrary
