// The message log of a talk scene: the last messages, newest first, one of which is shown in
// place of the current message while the player pages back, with its voice on request.
// Paging is the talk manager's; this task stores, shows and plays.
#pragma once

#include <vector>

#include "talk/talk_msg_task.h"

namespace LumoGameSDK4th::GameLibrary {

class CTalkMsgLogTask : public ITalkMsgTaskBase {
 public:
  CTalkMsgLogTask() = default;
  ~CTalkMsgLogTask() override = default;

  // The lines only while an entry is shown.
  void Draw() override;

  // A copy goes to the front; the oldest beyond the capacity are dropped (none kept below 0).
  void Add(const MSG_INFO& message);
  // Null when there is no entry there (0 = newest).
  const MSG_INFO* GetEntry(int index) const;
  int GetEntryCount() const { return static_cast<int>(entries_.size()); }
  // Shows the entry at once, or closes the log when there is none.
  void Show(int index);
  void Close();
  bool HasOlder() const;
  bool HasNewer() const;
  bool HasPlayableVoice() const;
  // The shown entry's voice, once from the start; also while the scene skips.
  void PlayVoice();
  void StopVoice() { voice_.Stop(); }
  // The message manager's clear: entries emptied and the voice stopped.
  void ClearEntries();

  void SetCapacity(int32_t capacity) { capacity_ = capacity; }
  int32_t GetCapacity() const { return capacity_; }
  bool IsOpen() const { return open_ != 0; }
  int GetShownIndex() const { return shown_; }
  Base::Sound::CSoundEx& GetVoice() { return voice_; }

 private:
  const MSG_INFO* _Shown() const { return open_ != 0 ? GetEntry(shown_) : nullptr; }

  std::vector<MSG_INFO> entries_;  // newest first
  Base::Sound::CSoundEx voice_;
  int32_t capacity_ = TalkMessageManagerData::kDefaultLogCapacity;
  uint8_t open_ = 0;
  int shown_ = 0;
};

}  // namespace LumoGameSDK4th::GameLibrary
