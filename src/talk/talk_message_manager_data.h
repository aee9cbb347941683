// The saved records of the talk scene's messages: one message, and the message side's whole
// state with its log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "talk/archive_list.h"

namespace LumoGameSDK4th::GameLibrary {

class MSG_INFO : public ISerialize {
 public:
  // The stored size of a message whose texts are empty.
  static constexpr uint32_t kMinStoredSize = 24;

  MSG_INFO() = default;
  void Clear() { *this = MSG_INFO(); }
  void Serialize(IArchive& archive) override;

  int32_t voiceType = 0;  // selects the voice volume setting of its type
  std::string name;
  std::string text;
  std::string voiceFile;  // empty: no voice
  int32_t voiceVolume = 0;  // percent
  int32_t pan = 0;          // -100 .. 100
};

class TalkMessageManagerData : public ISerialize {
 public:
  static constexpr int32_t kDefaultLogCapacity = 60;

  TalkMessageManagerData() = default;
  void Clear() { *this = TalkMessageManagerData(); }
  void Serialize(IArchive& archive) override;
  // A copy goes to the front of the log; the oldest entries beyond the capacity are dropped
  // (a capacity below 0 keeps none).
  void AddLog(const MSG_INFO& message);

  uint8_t windowShown = 0;
  uint8_t messageShown = 0;
  MSG_INFO current;
  // Per-character timing and motions of the message text.
  int32_t charDelay = 0;
  int32_t disappearDelay = 0;
  int32_t appearMotion = 0;
  int32_t appearFrames = 0;
  int32_t disappearMotion = 0;
  int32_t disappearFrames = 0;
  int32_t logCapacity = kDefaultLogCapacity;
  std::vector<MSG_INFO> log;  // newest first
};

}  // namespace LumoGameSDK4th::GameLibrary
