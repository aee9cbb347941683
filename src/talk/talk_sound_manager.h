// The talk scene's sounds: music, effects, voices and second voices on 30 numbered channels
// each. It applies the configured volumes, mutes and restores everything with fades, lowers
// second voices while a message voice speaks, mirrors every channel in its save record, and
// opens sounds ahead of time on a worker thread when the script's look-ahead asks for them.
#pragma once

#include <string>
#include <vector>

#include "audio/sound_ex.h"
#include "core/critical_section.h"
#include "core/event.h"
#include "core/thread.h"
#include "talk/config_data.h"
#include "talk/talk_sound_manager_data.h"

namespace LumoGameSDK4th::GameLibrary {

class CTalkSoundManager : public INotifyUpdateConfig, public Base::Thread::CThread {
 public:
  enum Kind { kMusic = 0, kEffect = 1, kVoice = 2, kSecondVoice = 3 };
  static constexpr int kKindCount = TalkSoundManagerData::kKindCount;
  static constexpr int kChannelCount = TalkSoundManagerData::kChannelCount;
  // Second-voice channels that give way to a message voice.
  static constexpr int kDuckFirst = 1;
  static constexpr int kDuckLast = 11;
  static constexpr int kDuckMs = 300;
  static constexpr int kRestoreFadeInMs = 500;

  // Starts the worker, registers with the configuration and applies its volumes.
  explicit CTalkSoundManager(CConfigData* config);
  ~CTalkSoundManager() override;
  CTalkSoundManager(const CTalkSoundManager&) = delete;
  CTalkSoundManager& operator=(const CTalkSoundManager&) = delete;

  // Every operation on a channel outside the kinds and channels does nothing: false and a
  // debug line.
  bool Open(int kind, int channel, const char* file);
  void Release(int kind, int channel);
  void ReleaseKind(int kind);
  void ReleaseAll();
  void ClearPending();
  // Queues the file for the worker unless the same file waits for that channel already.
  void Preload(int kind, int channel, const char* file);
  bool SetVolume(int channel, int kind, int percent);
  bool FadeVolume(int channel, int kind, int percent, int ms);
  bool SetPan(int pan, int kind, int channel);
  // The pan stored, and the sound's pan level faded to pan x 10.
  bool FadePan(int channel, int kind, int pan, int ms);
  // repeat 0 loops without end.
  bool Play(int channel, int repeat, int fadeInMs, double start, int kind);
  bool Stop(int kind, int channel, int fadeOutMs);
  // Stop of the 30 channels of a kind, all under one hold of the lock.
  void StopKind(int kind, int fadeOutMs);
  bool IsPlaying(int kind, int channel);
  void FadeMuteAll(int ms);
  void FadeRestoreAll(int ms);
  void PauseAll();
  void ResumeAll();
  // Called each frame while a message voice of this type plays or is about to.
  void DuckSecondVoices(int voiceType);
  void RestoreSecondVoices();
  void SilenceKind(int kind);
  void OnUpdateConfig(CConfigData& config) override;
  // The record with the play positions filled in.
  TalkSoundManagerData GetData();
  // Opens, sets and restarts the looping channels of a saved record.
  void SetData(const TalkSoundManagerData& record);

  // For tests and the talk manager: the channel's sound (null when empty), the pending files
  // in order, and whether the sounds are muted.
  Base::Sound::CSoundEx* GetSound(int kind, int channel);
  struct PendingState {
    std::string file;
    int kind;
    int channel;
    bool opened;
    bool tried;
  };
  std::vector<PendingState> GetPending();
  bool IsMuted();
  Base::Thread::CCriticalSection& GetLock() { return lock_; }

 protected:
  void ThreadProc() override;
  void OnStop() override;

 private:
  struct Pending {
    Base::Sound::CSoundEx* sound = nullptr;  // null until the worker opened it
    bool tried = false;                        // a file that did not open stays null
    std::string file;
    int kind = 0;
    int channel = 0;
  };

  // -1 (with a debug line naming the operation) outside the table.
  static int _Index(int kind, int channel, const char* operation);
  // The channel's volume in percent of full, from the configuration.
  int32_t _TargetPercent(int index, int percent) const;
  int32_t _Setting(int index) const { return config_ != nullptr ? config_->GetSetting(index) : 0; }
  int _VoiceType(int index) const;

  CConfigData* config_;
  Base::Sound::CSoundEx* channels_[kKindCount * kChannelCount] = {};
  std::vector<Pending> pending_;  // oldest first
  TalkSoundManagerData record_;
  Base::Thread::CEventManual wake_;
  uint8_t muted_ = 0;
  Base::Thread::CCriticalSection lock_;
  DWORD creator_thread_;
};

}  // namespace LumoGameSDK4th::GameLibrary
