/*
 * Plays the talk scene's sounds on a grid of kinds and channels and records each channel's
 * settings, so that a save can bring them back. Preload queues a file, a low-priority worker opens
 * it, and Open takes the finished sound or loads the file on the spot. Volumes are recorded as the
 * caller's percent and scaled by the settings when sent to a sound, so mutes and ducking can be
 * undone from the record. lock_ guards the channels, record and queue, and nested calls take it
 * again. The order of the kind and channel arguments differs between methods.
 */
#include "talk/talk_file_trace.h"
#include "talk/talk_sound_manager.h"

#include "app/app_base.h"
#include "core/debug_print.h"
#include "talk/talk_volume.h"

namespace LumoGameSDK4th::GameLibrary {

using Base::Auxiliary::DebugPrint;
using Base::Sound::CSoundEx;
using Base::Thread::CCriticalLock;

namespace {

// The second-voice types that also give way to a message voice of type 12-18.
struct DuckRule {
  int voiceType;
  // Only the first count entries of types are compared; the rest are zero-filled and would
  // otherwise match type 0.
  int count;
  int types[5];
};
constexpr DuckRule kDuckRules[] = {
    {12, 2, {50, 51}},         {13, 3, {50, 52, 53}},     {14, 3, {51, 53, 54}},
    {15, 3, {50, 53, 54}},     {16, 2, {50, 52}},         {17, 3, {50, 51, 52}},
    {18, 5, {50, 51, 52, 53, 54}},
};

// For voice type 13 this is true for types 50, 52 and 53. A voice type without a rule gives false.
bool DucksAlso(int voiceType, int type) {
  for (const DuckRule& rule : kDuckRules) {
    if (rule.voiceType != voiceType) continue;
    for (int i = 0; i < rule.count; ++i) {
      if (rule.types[i] == type) return true;
    }
  }
  return false;
}

}  // namespace

CTalkSoundManager::CTalkSoundManager(CConfigData* config)
    : config_(config), creator_thread_(GetCurrentThreadId()) {
  // The worker may run before the constructor ends, so the record and the wake-up are set up
  // before Start.
  record_.Clear();
  wake_.Reset();
  Start(THREAD_PRIORITY_LOWEST);
  if (config_ != nullptr) {
    config_->AddListener(this);
    OnUpdateConfig(*config_);
  }
}

CTalkSoundManager::~CTalkSoundManager() {
  // Unsubscribed first, so that no settings change reaches channels that are being released.
  if (config_ != nullptr) config_->RemoveListener(this);
  {
    // Under the lock, so that the worker cannot reset the wake-up after this request.
    CCriticalLock lock(lock_);
    RequestStop();
    wake_.Set();
  }
  ReleaseAll();
  // Called without the lock, which the worker may still need to finish its pass. The class name is
  // required because this class's own Stop hides the thread's.
  CThread::Stop();
}

int CTalkSoundManager::_Index(int kind, int channel, const char* operation) {
  if (kind < 0 || kind >= kKindCount || channel < 0 || channel >= kChannelCount) {
    DebugPrint("CTalkSoundManager::%s() チャンネルが範囲外です : kind %d channel %d", operation, kind, channel);
    return -1;
  }
  // The channels lie kind by kind in one array, so index / kChannelCount gives the kind back and
  // index % kChannelCount the channel. Callers must test for -1 before they index.
  return kind * kChannelCount + channel;
}

int CTalkSoundManager::_VoiceType(int index) const {
  // Looked up by the recorded file name, so Open has to store the name before a voice's volume is
  // worked out.
  return config_ != nullptr ? config_->GetVoiceType(record_.sounds[index].file) : 0;
}

// Music and effects are scaled by one setting, voices by two: the master volume of their kind and
// the volume of the file's voice type. The result is still a percent, which callers turn into a
// level.
int32_t CTalkSoundManager::_TargetPercent(int index, int percent) const {
  switch (index / kChannelCount) {
    case kMusic:
      return PercentOf(_Setting(kConfigMusicVolume), percent);
    case kEffect:
      return PercentOf(_Setting(kConfigEffectVolume), percent);
    case kVoice:
    case kSecondVoice: {
      const int master = index / kChannelCount == kVoice ? kConfigVoiceVolume : kConfigSecondVoiceVolume;
      const int32_t type_volume = config_ != nullptr ? config_->GetVoiceTypeVolume(_VoiceType(index)) : 0;
      return PercentOf(type_volume, PercentOf(_Setting(master), percent));
    }
    default:
      return 0;
  }
}

// ---- Channels ----

bool CTalkSoundManager::Open(int kind, int channel, const char* file) {
  CCriticalLock lock(lock_);
  const int index = _Index(kind, channel, "Open");
  if (index < 0) return false;
  // Release empties the recorded file name, so the new one is stored after it. The recorded volume
  // and pan survive, but Open does not apply them to the new sound.
  Release(kind, channel);
  const std::string name = file != nullptr ? file : "";
  record_.sounds[index].file = name;
  // Entries for this file, kind and channel leave the queue. One with a sound hands its ownership
  // to the channel; one still waiting or already failed is dropped, and the file is opened below.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->file != name || it->kind != kind || it->channel != channel) {
      ++it;
      continue;
    }
    if (it->sound != nullptr) {
      channels_[index] = it->sound;
      pending_.erase(it);
      return true;
    }
    it = pending_.erase(it);
  }
  channels_[index] = new CSoundEx;
  // When this fails, the object stays in the channel and the name in the record until the next
  // Release.
  if (channels_[index]->Open(name.c_str())) return true;
  TalkFileTrace("CTalkSoundManager::Open() サウンドロード失敗:%s", name.c_str());
  return false;
}

void CTalkSoundManager::Release(int kind, int channel) {
  CCriticalLock lock(lock_);
  const int index = _Index(kind, channel, "Release");
  if (index < 0) return;
  record_.sounds[index].loop = 0;
  record_.sounds[index].file.clear();
  if (channels_[index] == nullptr) return;
  channels_[index]->Close();
  delete channels_[index];
  channels_[index] = nullptr;
}

void CTalkSoundManager::ReleaseKind(int kind) {
  CCriticalLock lock(lock_);
  for (int c = 0; c < kChannelCount; ++c) Release(kind, c);
}

void CTalkSoundManager::ReleaseAll() {
  CCriticalLock lock(lock_);
  for (int k = 0; k < kKindCount; ++k) ReleaseKind(k);
  ClearPending();
}

void CTalkSoundManager::ClearPending() {
  CCriticalLock lock(lock_);
  // Sounds that Open did not collect still belong to the queue and are deleted with it.
  for (Pending& p : pending_) delete p.sound;
  pending_.clear();
}

void CTalkSoundManager::Preload(int kind, int channel, const char* file) {
  CCriticalLock lock(lock_);
  if (_Index(kind, channel, "Preload") < 0) return;
  const std::string name = file != nullptr ? file : "";
  for (const Pending& p : pending_) {
    // An entry whose file failed to open also blocks a new request, until Open or ClearPending
    // removes it.
    if (p.file == name && p.kind == kind && p.channel == channel) return;
  }
  Pending p;
  p.file = name;
  p.kind = kind;
  p.channel = channel;
  pending_.push_back(std::move(p));
  // Adding the entry and setting the wake-up under one lock keeps the worker's reset from falling
  // between them and leaving the entry unnoticed.
  wake_.Set();
}

bool CTalkSoundManager::SetVolume(int channel, int kind, int percent) {
  CCriticalLock lock(lock_);
  const int index = _Index(kind, channel, "SetVolume");
  if (index < 0) return false;
  // Recorded before the channel is checked, so an empty channel remembers the volume although the
  // result is false. While muted the sound gets level 0, and FadeRestoreAll applies the recorded
  // percent later.
  record_.sounds[index].volume = percent;
  if (channels_[index] == nullptr) return false;
  channels_[index]->SetVolumeLevel(muted_ != 0 ? 0 : LevelOfPercent(_TargetPercent(index, percent)));
  return true;
}

bool CTalkSoundManager::FadeVolume(int channel, int kind, int percent, int ms) {
  CCriticalLock lock(lock_);
  const int index = _Index(kind, channel, "FadeVolume");
  if (index < 0) return false;
  record_.sounds[index].volume = percent;
  if (channels_[index] == nullptr) return false;
  channels_[index]->FadeVolume(LevelOfPercent(_TargetPercent(index, percent)), ms);
  return true;
}

bool CTalkSoundManager::SetPan(int pan, int kind, int channel) {
  CCriticalLock lock(lock_);
  const int index = _Index(kind, channel, "SetPan");
  if (index < 0) return false;
  record_.sounds[index].pan = pan;
  if (channels_[index] == nullptr) return false;
  channels_[index]->SetPanLevel(LevelOfPercent(pan));
  return true;
}

bool CTalkSoundManager::FadePan(int channel, int kind, int pan, int ms) {
  CCriticalLock lock(lock_);
  const int index = _Index(kind, channel, "FadePan");
  if (index < 0) return false;
  record_.sounds[index].pan = pan;
  if (channels_[index] == nullptr) return false;
  channels_[index]->FadePan(LevelOfPercent(pan), ms);
  return true;
}

bool CTalkSoundManager::Play(int channel, int repeat, int fadeInMs, double start, int kind) {
  CCriticalLock lock(lock_);
  const int index = _Index(kind, channel, "Play");
  if (index < 0) return false;
  // Repeat 0 stands for looping, and SetData restarts only sounds recorded as loops.
  record_.sounds[index].loop = repeat == 0 ? 1 : 0;
  CSoundEx* sound = channels_[index];
  if (sound == nullptr) return false;
  return fadeInMs > 0 ? sound->PlayFadeIn(repeat, fadeInMs, start) : sound->PlayRepeat(repeat, start);
}

bool CTalkSoundManager::Stop(int kind, int channel, int fadeOutMs) {
  CCriticalLock lock(lock_);
  const int index = _Index(kind, channel, "Stop");
  if (index < 0) return false;
  // Cleared as soon as the stop is asked for, so a save made during the fade-out does not start
  // the loop again.
  record_.sounds[index].loop = 0;
  CSoundEx* sound = channels_[index];
  if (sound == nullptr) return false;
  return fadeOutMs > 0 ? sound->FadeOutStop(fadeOutMs) : sound->Stop();
}

void CTalkSoundManager::StopKind(int kind, int fadeOutMs) {
  CCriticalLock lock(lock_);
  if (_Index(kind, 0, "StopKind") < 0) return;
  for (int c = 0; c < kChannelCount; ++c) Stop(kind, c, fadeOutMs);
}

bool CTalkSoundManager::IsPlaying(int kind, int channel) {
  CCriticalLock lock(lock_);
  const int index = _Index(kind, channel, "IsPlaying");
  return index >= 0 && channels_[index] != nullptr && channels_[index]->IsPlaying();
}

// ---- Every channel ----

void CTalkSoundManager::FadeMuteAll(int ms) {
  CCriticalLock lock(lock_);
  // Goes to the sounds directly, because FadeVolume would overwrite the recorded percents that
  // FadeRestoreAll needs.
  for (CSoundEx* sound : channels_) {
    if (sound != nullptr) sound->FadeVolume(0, ms);
  }
  muted_ = 1;
}

void CTalkSoundManager::FadeRestoreAll(int ms) {
  CCriticalLock lock(lock_);
  for (int i = 0; i < kKindCount * kChannelCount; ++i) {
    // FadeVolume does not look at muted_, so this works while the flag is still set.
    if (channels_[i] != nullptr) FadeVolume(i % kChannelCount, i / kChannelCount, record_.sounds[i].volume, ms);
  }
  muted_ = 0;
}

void CTalkSoundManager::PauseAll() {
  CCriticalLock lock(lock_);
  for (CSoundEx* sound : channels_) {
    if (sound != nullptr && sound->IsPlaying()) sound->Pause();
  }
}

void CTalkSoundManager::ResumeAll() {
  CCriticalLock lock(lock_);
  for (CSoundEx* sound : channels_) {
    if (sound != nullptr && sound->IsPaused()) sound->Replay();
  }
}

void CTalkSoundManager::DuckSecondVoices(int voiceType) {
  CCriticalLock lock(lock_);
  for (int c = kDuckFirst; c <= kDuckLast; ++c) {
    const int index = kSecondVoice * kChannelCount + c;
    CSoundEx* sound = channels_[index];
    if (sound == nullptr) continue;
    const int type = _VoiceType(index);
    // A voice of type 12 fades second voices of type 62 here and those of types 50 and 51 through
    // the rules below. The others return to their recorded volume, which undoes an earlier
    // ducking.
    if (type == voiceType + 50) {
      sound->FadeVolume(0, kDuckMs);
    } else {
      FadeVolume(c, kSecondVoice, record_.sounds[index].volume, kDuckMs);
    }
    // Has to come after the branch above, which has just sent a type named in the rules back to
    // its recorded volume.
    if (DucksAlso(voiceType, type)) sound->FadeVolume(0, kDuckMs);
  }
}

void CTalkSoundManager::RestoreSecondVoices() {
  CCriticalLock lock(lock_);
  for (int c = kDuckFirst; c <= kDuckLast; ++c) {
    const int index = kSecondVoice * kChannelCount + c;
    if (channels_[index] != nullptr) FadeVolume(c, kSecondVoice, record_.sounds[index].volume, kDuckMs);
  }
}

void CTalkSoundManager::SilenceKind(int kind) {
  CCriticalLock lock(lock_);
  if (_Index(kind, 0, "SilenceKind") < 0) return;
  for (int c = 0; c < kChannelCount; ++c) {
    const int index = kind * kChannelCount + c;
    if (channels_[index] == nullptr) continue;
    // At once: setting the level ends any fade on the way.
    channels_[index]->SetVolumeLevel(0);
    // The flag makes OnUpdateConfig pass the channel by, so a settings change does not make it
    // audible again. The recorded volume stays as it was.
    record_.sounds[index].kindSilenced = 1;
  }
}

void CTalkSoundManager::OnUpdateConfig(CConfigData&) {
  CCriticalLock lock(lock_);
  for (int i = 0; i < kKindCount * kChannelCount; ++i) {
    if (record_.sounds[i].kindSilenced == 0 && channels_[i] != nullptr) {
      // Sending the recorded percent through SetVolume again works it out with the new settings,
      // and keeps it at level 0 while muted.
      SetVolume(i % kChannelCount, i / kChannelCount, record_.sounds[i].volume);
    }
  }
}

TalkSoundManagerData CTalkSoundManager::GetData() {
  CCriticalLock lock(lock_);
  TalkSoundManagerData copy = record_;
  for (int i = 0; i < kKindCount * kChannelCount; ++i) {
    // The position is read only when a copy is asked for; record_ itself is not kept up to date
    // with it.
    copy.sounds[i].position = channels_[i] != nullptr ? channels_[i]->GetPosition() : 0.0;
  }
  return copy;
}

void CTalkSoundManager::SetData(const TalkSoundManagerData& record) {
  CCriticalLock lock(lock_);
  // The record may be this manager's own.
  const TalkSoundManagerData saved = record;
  // This clears the file names in record_, so the loop below must read from the copy.
  ReleaseAll();
  for (int k = 0; k < kKindCount; ++k) {
    for (int c = 0; c < kChannelCount; ++c) {
      const TalkSoundManagerData::SOUND_DATA& e = saved.sounds[k * kChannelCount + c];
      if (e.file.empty()) continue;
      Open(k, c, e.file.c_str());
      // Volume and pan follow Open because they need the channel's sound and, for voices, the
      // recorded file name that gives the type.
      SetVolume(c, k, e.volume);
      SetPan(e.pan, k, c);
      // A sound that was not looping is left open but not started; a loop goes on from its saved
      // position.
      if (e.loop != 1) continue;
      if (e.kindSilenced == 1) SilenceKind(k);
      Play(c, 0, kRestoreFadeInMs, e.position, k);
    }
  }
}

// ---- Queries ----

CSoundEx* CTalkSoundManager::GetSound(int kind, int channel) {
  CCriticalLock lock(lock_);
  const int index = _Index(kind, channel, "GetSound");
  // The channel keeps ownership: the next Open or Release on it deletes the sound, and the lock no
  // longer protects the pointer once this returns.
  return index >= 0 ? channels_[index] : nullptr;
}

std::vector<CTalkSoundManager::PendingState> CTalkSoundManager::GetPending() {
  CCriticalLock lock(lock_);
  std::vector<PendingState> out;
  // An entry that was tried but has no sound is a file that failed to open.
  for (const Pending& p : pending_) out.push_back(PendingState{p.file, p.kind, p.channel, p.sound != nullptr, p.tried});
  return out;
}

bool CTalkSoundManager::IsMuted() {
  CCriticalLock lock(lock_);
  return muted_ != 0;
}

// ---- Worker ----

void CTalkSoundManager::OnStop() { wake_.Set(); }

void CTalkSoundManager::ThreadProc() {
  Base::AppFrame::AttachCurrentThreadToApp(creator_thread_);
  while (IsRunning()) {
    {
      // Held while the file is opened, so that Preload, Open and ClearPending cannot change the
      // queue under p. A game thread call that needs the lock waits for that one file.
      CCriticalLock lock(lock_);
      bool waiting = false;
      bool opened = false;
      for (Pending& p : pending_) {
        if (p.tried) continue;
        if (opened) {
          waiting = true;
          break;
        }
        // One sound a pass, so that the game thread gets the lock in between. A file that does
        // not open is not handed over: the channel's own open then fails and can look elsewhere.
        p.tried = true;
        auto* sound = new CSoundEx;
        if (sound->Open(p.file.c_str())) {
          p.sound = sound;
        } else {
          delete sound;
        }
        opened = true;
      }
      // Three untried entries take three passes: the first two leave the wake-up set, so the wait
      // below returns at once, and the third resets it, so the worker sleeps until the next
      // Preload or a stop.
      if (IsRunning() && !waiting) wake_.Reset();
    }
    // A stop asked before the reset above set the wake-up again after it; one asked since
    // finds IsRunning false here.
    if (!IsRunning()) break;
    wake_.Wait(INFINITE);
    if (!IsRunning()) break;
    // The lock is free during this pause.
    Sleep(5);
  }
}

}  // namespace LumoGameSDK4th::GameLibrary
