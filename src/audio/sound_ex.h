// The sound object the game keeps for music, effects and voices: a shared sound with volume
// and pan levels on a logarithmic 0..1000 scale, fades driven by the application's interval
// timer, and play with a repeat count.
#pragma once

#include "audio/shared_sound.h"
#include "core/counter.h"
#include "core/critical_section.h"

namespace LumoGameSDK4th::Base::AppFrame {
class IAppBase;
}
namespace LumoGameSDK4th::Base::Timer {
class CIntervalTimer;
}

namespace LumoGameSDK4th::Base::Sound {

class CSoundEx : public CSharedSound {
 public:
  static constexpr int kMaxLevel = 1000;
  // The fade timer: first step after this, then one step per period.
  static constexpr DWORD kFadeDelay = 10;
  static constexpr DWORD kFadePeriod = 15;

  // Takes the application of the calling thread; its interval timer runs the fades.
  CSoundEx();
  ~CSoundEx() override;

  bool Open(const char* name) override;
  void Close() override;
  bool Play(bool loop, double start) override;
  bool Stop() override;
  bool Pause() override;
  bool Replay() override;
  bool SetVolume(int volume) override;
  bool SetPan(int pan) override;

  // count 0 loops, 1 plays once, n >= 2 plays n passes, a negative count loops.
  virtual bool PlayRepeat(int count, double start);
  // Plays from level 0 up to the level set before, over ms.
  virtual bool PlayFadeIn(int count, int ms, double start);
  // Fades to level 0 and stops there; true when the fade started.
  virtual bool FadeOutStop(int ms);
  virtual void FadeVolume(int level, int ms);
  virtual void FadePan(int level, int ms);
  virtual bool SetVolumeLevel(int level);
  virtual int GetVolumeLevel();
  virtual bool SetPanLevel(int level);
  virtual int GetPanLevel();

  // The curves: level 0..1000 to hundredths of a decibel (-10000..0), and -1000..1000 to pan
  // (-10000..10000). Levels out of range count by their magnitude, clamped to 1000.
  static int LevelToVolume(int level);
  static int LevelToPan(int level);

 private:
  Timer::CIntervalTimer* GetTimer();
  bool HasWave() { return GetWaveSound() != nullptr; }
  // Set through the shared layer, leaving any fade running.
  bool ApplyVolumeLevel(int level);
  bool ApplyPanLevel(int level);

  // A fade of the volume or the pan level, stepped by an interval-timer entry.
  struct Fade {
    bool active = false;
    DWORD id = 0;
    Math::CLinearCounter counter;
    // Each start gets a new serial, so a timer call of an entry already removed (it may have
    // been taken out of the timer's list just before) does nothing.
    unsigned serial = 0;
  };
  // Sets the counter and adds the timer entry; false when there is no timer to step it.
  bool ArmFade(Fade& fade, int from, int to, int ms, void (CSoundEx::*step)(unsigned));
  // Clears the fade and removes its entry; false when it was not running.
  bool DisarmFade(Fade& fade);
  // One timer call: sets the counter's level and steps on; true when that was the last.
  bool StepFade(Fade& fade, unsigned serial, bool (CSoundEx::*apply)(int));

  void StartVolumeFade(int level, int ms, bool stop_at_end);
  void StopVolumeFade();
  void StartPanFade(int level, int ms);
  void StopPanFade();
  void StartRepeat(int count, double start);
  void StopRepeat();
  DWORD AddRepeatEntry(DWORD lead);

  void OnVolumeFade(unsigned serial);
  void OnPanFade(unsigned serial);
  void OnRepeat(unsigned serial);

  Fade volume_fade_;
  Fade pan_fade_;
  bool repeat_ = false;
  DWORD repeat_id_ = 0;
  int stop_at_end_ = 0;
  int repeats_left_ = 0;
  AppFrame::IAppBase* app_ = nullptr;
  Thread::CCriticalSection fade_lock_;

  // As a fade's serial.
  unsigned repeat_serial_ = 0;
  // The entry the last repeat call replaced from inside its own callback: that call may still
  // be returning when the sound goes, so the destructor waits for it too. Timer calls run one
  // at a time, so only the last one can still be running.
  DWORD retired_repeat_id_ = 0;
};

}  // namespace LumoGameSDK4th::Base::Sound
