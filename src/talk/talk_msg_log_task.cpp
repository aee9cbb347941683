/*
 * Keeps the past messages of a talk scene and shows one of them in the two lines of the base
 * class. Show picks the entry by index and opens the log; drawing, paging checks and the voice
 * then all depend on that open state and index.
 */
#include "talk/talk_msg_log_task.h"

#include "talk/talk_volume.h"

namespace LumoGameSDK4th::GameLibrary {

void CTalkMsgLogTask::Draw() {
  if (open_ != 0) ITalkMsgTaskBase::Draw();
}

void CTalkMsgLogTask::Add(const MSG_INFO& message) {
  entries_.insert(entries_.begin(), message);
  const size_t keep = capacity_ > 0 ? static_cast<size_t>(capacity_) : 0;
  if (entries_.size() > keep) entries_.resize(keep);
}

const MSG_INFO* CTalkMsgLogTask::GetEntry(int index) const {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
  return &entries_[static_cast<size_t>(index)];
}

void CTalkMsgLogTask::Show(int index) {
  const MSG_INFO* entry = GetEntry(index);
  if (entry == nullptr) {
    Close();
    return;
  }
  shown_ = index;
  open_ = 1;
  name_.SetText(entry->name.c_str());
  text_.SetText(entry->text.c_str());
  // Setting a text only lays it out; finishing the lines at once shows the entry without typing it
  // again.
  name_.FinishIn();
  text_.FinishIn();
}

void CTalkMsgLogTask::Close() {
  open_ = 0;
  name_.Clear();
  text_.Clear();
}

// A closed log counts entry 0 as the next older one; with entry 2 shown, entry 3 is looked up.
bool CTalkMsgLogTask::HasOlder() const { return GetEntry(open_ != 0 ? shown_ + 1 : 0) != nullptr; }

// With the newest entry shown the lookup is for -1, which gives null and so false.
bool CTalkMsgLogTask::HasNewer() const { return open_ != 0 && GetEntry(shown_ - 1) != nullptr; }

bool CTalkMsgLogTask::HasPlayableVoice() const {
  const MSG_INFO* entry = _Shown();
  if (entry == nullptr || entry->voiceFile.empty() || config_ == nullptr) return false;
  return _Setting(kConfigVoiceVolume) != 0 && _VoiceTypeVolume(config_->GetVoiceType(entry->voiceFile)) != 0;
}

void CTalkMsgLogTask::PlayVoice() {
  if (!HasPlayableVoice()) return;
  const MSG_INFO& entry = *_Shown();
  voice_.Open(entry.voiceFile.c_str());
  const int32_t v = PercentOf(entry.voiceVolume, _Setting(kConfigVoiceVolume));
  voice_.SetVolumeLevel(LevelOfPercent(PercentOf(v, _VoiceTypeVolume(entry.voiceType))));
  voice_.SetPanLevel(LevelOfPercent(entry.pan));
  voice_.Play(false, 0.0);
}

void CTalkMsgLogTask::ClearEntries() {
  entries_.clear();
  voice_.Stop();
}

}  // namespace LumoGameSDK4th::GameLibrary
