/*
 * Adds logarithmic levels, timed fades and counted repeats to the shared sound. A fade or repeat
 * is a flag, a serial and an interval-timer entry: starting takes a new serial, each callback
 * checks flag and serial, and stopping clears the flag and removes the entry. Callers and
 * callbacks take fade_lock_ first and the shared lock below it second. Stop ends both fades and
 * the repeat before the wave, and opening, closing and playing go through it. These calls nest, so
 * fade_lock_ must allow the same thread in again.
 */
#include "audio/sound_ex.h"

#include <algorithm>
#include <cstdlib>

#include "app/app_base.h"
#include "core/function_callback.h"
#include "core/interval_timer.h"

namespace LumoGameSDK4th::Base::Sound {

using Template::make_function_callback;
using Thread::CCriticalLock;

namespace {

// The level curves, worked out once through the same logarithmic counters the levels are
// defined by: volume from -10000 up to 0 and pan out to either side, the pan curve run
// backwards so it moves slowly near the centre.
struct LevelCurves {
  // One entry more than kMaxLevel, so that both 0 and 1000 are valid indices.
  int volume[CSoundEx::kMaxLevel + 1];
  int pan_right[CSoundEx::kMaxLevel + 1];
  int pan_left[CSoundEx::kMaxLevel + 1];
  LevelCurves() {
    Math::CLogCounter v, r, l;
    v.Set(DSBVOLUME_MIN, DSBVOLUME_MAX, CSoundEx::kMaxLevel);
    r.Set(0, DSBPAN_RIGHT, -CSoundEx::kMaxLevel);
    l.Set(0, DSBPAN_LEFT, -CSoundEx::kMaxLevel);
    for (int k = 0; k <= CSoundEx::kMaxLevel; ++k) {
      v.SetStep(k);
      r.SetStep(k);
      l.SetStep(k);
      volume[k] = v.GetValue();
      pan_right[k] = r.GetValue();
      pan_left[k] = l.GetValue();
    }
  }
};

const LevelCurves& Curves() {
  // Built on first use; the language makes that safe when the game and a timer callback get here
  // together.
  static const LevelCurves curves;
  return curves;
}

int LevelIndex(int level) {
  // Widened before taking the magnitude, because that of the lowest int does not fit an int. Level
  // -250 gives 250 and -1500 gives 1000.
  long long magnitude = std::llabs(static_cast<long long>(level));
  return static_cast<int>(std::min<long long>(magnitude, CSoundEx::kMaxLevel));
}

// Milliseconds before the end of a pass at which the repeat starts polling.
DWORD RepeatLead(double length_seconds, DWORD before_end) {
  DWORD length = length_seconds > 0 ? static_cast<DWORD>(length_seconds * 1000.0) : 0;
  // A pass shorter than the lead is polled at once rather than after a wrapped delay.
  return length > before_end ? length - before_end : 0;
}

// The first delay runs from just before playback starts, the later ones from just after a restart.
constexpr DWORD kRepeatFirstLead = 20;
constexpr DWORD kRepeatNextLead = 19;
constexpr DWORD kRepeatPoll = 1;

}  // namespace

int CSoundEx::LevelToVolume(int level) { return Curves().volume[LevelIndex(level)]; }

int CSoundEx::LevelToPan(int level) {
  const LevelCurves& c = Curves();
  // The sign picks the side and the magnitude the distance: -250 reads pan_left[250], and 0 reads
  // pan_right[0].
  return level < 0 ? c.pan_left[LevelIndex(level)] : c.pan_right[LevelIndex(level)];
}

CSoundEx::CSoundEx() : app_(AppFrame::GetCurrentApp()) {}

CSoundEx::~CSoundEx() {
  DWORD ids[4];
  {
    // Under the lock no callback can add a new entry between the stops and the copying of the ids.
    CCriticalLock lock(fade_lock_);
    StopVolumeFade();
    StopPanFade();
    StopRepeat();
    // Stopping keeps the ids, so an entry that has ended is waited for as well; its last call may
    // still be returning.
    ids[0] = volume_fade_.id;
    ids[1] = pan_fade_.id;
    ids[2] = repeat_id_;
    ids[3] = retired_repeat_id_;
  }
  // Outside the fade lock: a timer call may be waiting for it, and must finish before the
  // object goes.
  bool used = std::any_of(std::begin(ids), std::end(ids), [](DWORD id) { return id != 0; });
  if (used) {
    if (Timer::CIntervalTimer* timer = GetTimer()) {
      for (DWORD id : ids) {
        if (id != 0) timer->WaitRemoved(id);
      }
    }
  }
  CSoundEx::Close();
}

Timer::CIntervalTimer* CSoundEx::GetTimer() { return app_ != nullptr ? app_->GetIntervalTimer() : nullptr; }

// --- ISound ------------------------------------------------------------------------------

bool CSoundEx::Open(const char* name) {
  CCriticalLock lock(fade_lock_);
  // Ends fades and the repeat of the old file first, so none of their timer calls acts on the new
  // one.
  Close();
  return CSharedSound::Open(name);
}

void CSoundEx::Close() {
  CCriticalLock lock(fade_lock_);
  // Stop comes first because a volume fade cut short still writes its target level; the Close
  // below then resets the stored volume.
  Stop();
  CSharedSound::Close();
}

bool CSoundEx::Play(bool loop, double start) {
  CCriticalLock lock(fade_lock_);
  // Without this, a counted repeat still polling would start the sound again after this play had
  // ended.
  Stop();
  return CSharedSound::Play(loop, start);
}

bool CSoundEx::Stop() {
  CCriticalLock lock(fade_lock_);
  StopVolumeFade();
  StopPanFade();
  StopRepeat();
  return CSharedSound::Stop();
}

bool CSoundEx::Pause() {
  CCriticalLock lock(fade_lock_);
  if (Timer::CIntervalTimer* timer = GetTimer()) {
    // The flag must be tested because the id keeps its last value after a fade has ended.
    if (volume_fade_.active) timer->Pause(volume_fade_.id);
    if (pan_fade_.active) timer->Pause(pan_fade_.id);
    // The repeat takes a sound that is not playing for a finished pass, so its polling has to
    // pause along with the sound.
    if (repeat_) timer->Pause(repeat_id_);
  }
  return CSharedSound::Pause();
}

bool CSoundEx::Replay() {
  CCriticalLock lock(fade_lock_);
  if (Timer::CIntervalTimer* timer = GetTimer()) {
    if (volume_fade_.active) timer->Resume(volume_fade_.id);
    if (pan_fade_.active) timer->Resume(pan_fade_.id);
    if (repeat_) timer->Resume(repeat_id_);
  }
  return CSharedSound::Replay();
}

bool CSoundEx::SetVolume(int volume) {
  CCriticalLock lock(fade_lock_);
  // Cutting a fade writes that fade's target, so it has to happen before the requested volume is
  // set. SetPan keeps the same order.
  StopVolumeFade();
  return CSharedSound::SetVolume(volume);
}

bool CSoundEx::SetPan(int pan) {
  CCriticalLock lock(fade_lock_);
  StopPanFade();
  return CSharedSound::SetPan(pan);
}

// --- Levels ------------------------------------------------------------------------------

bool CSoundEx::ApplyVolumeLevel(int level) { return CSharedSound::SetVolume(LevelToVolume(level)); }
bool CSoundEx::ApplyPanLevel(int level) { return CSharedSound::SetPan(LevelToPan(level)); }

bool CSoundEx::SetVolumeLevel(int level) {
  CCriticalLock lock(fade_lock_);
  StopVolumeFade();
  return ApplyVolumeLevel(level);
}

int CSoundEx::GetVolumeLevel() {
  CCriticalLock lock(fade_lock_);
  int volume = CSharedSound::GetVolume();
  // The first level whose volume reaches the stored one (the curve rises).
  const int* curve = Curves().volume;
  // A volume between two entries rounds up to the next level, and where neighbouring levels share
  // a volume the lowest is returned. A volume above the whole curve gives level 0.
  const int* found = std::lower_bound(curve, curve + kMaxLevel + 1, volume);
  return found == curve + kMaxLevel + 1 ? 0 : static_cast<int>(found - curve);
}

bool CSoundEx::SetPanLevel(int level) {
  CCriticalLock lock(fade_lock_);
  StopPanFade();
  return ApplyPanLevel(level);
}

int CSoundEx::GetPanLevel() {
  CCriticalLock lock(fade_lock_);
  int pan = CSharedSound::GetPan();
  if (pan == 0) return 0;
  const LevelCurves& c = Curves();
  for (int k = 0; k <= kMaxLevel; ++k) {
    // The left curve falls from 0, so its comparison is reversed. On either side a pan between two
    // entries rounds outward.
    if (pan < 0 && c.pan_left[k] <= pan) return -k;
    if (pan > 0 && c.pan_right[k] >= pan) return k;
  }
  return 0;
}

// --- Fades -------------------------------------------------------------------------------

void CSoundEx::FadeVolume(int level, int ms) {
  CCriticalLock lock(fade_lock_);
  if (HasWave()) StartVolumeFade(level, ms, false);
}

bool CSoundEx::FadeOutStop(int ms) {
  CCriticalLock lock(fade_lock_);
  if (!HasWave()) return false;
  StartVolumeFade(0, ms, true);
  return true;
}

void CSoundEx::FadePan(int level, int ms) {
  CCriticalLock lock(fade_lock_);
  if (HasWave()) StartPanFade(level, ms);
}

bool CSoundEx::ArmFade(Fade& fade, int from, int to, int ms, void (CSoundEx::*step)(unsigned)) {
  // A fade of 1000 ms gets 1000 / 15 = 66 steps; the remainder is dropped.
  fade.counter.Set(from, to, ms / static_cast<int>(kFadePeriod));
  // Set even when there is no timer, because the caller then stops the fade and only an active
  // fade applies its target.
  fade.active = true;
  Timer::CIntervalTimer* timer = GetTimer();
  if (timer == nullptr) return false;
  unsigned serial = ++fade.serial;
  // The callers hold fade_lock_, so a callback that fires at once waits until the id has been
  // stored.
  fade.id = timer->Add(make_function_callback([this, step, serial] { (this->*step)(serial); }), kFadeDelay,
                       kFadePeriod, 0);
  return true;
}

bool CSoundEx::DisarmFade(Fade& fade) {
  if (!fade.active) return false;
  // The flag turns away a call that is already past the timer's list. The id is kept for the
  // destructor to wait on.
  fade.active = false;
  if (Timer::CIntervalTimer* timer = GetTimer()) timer->Remove(fade.id);
  return true;
}

bool CSoundEx::StepFade(Fade& fade, unsigned serial, bool (CSoundEx::*apply)(int)) {
  // If fade 4 was replaced by fade 5, a late call carrying 4 ends here and does not advance the
  // new counter.
  if (!fade.active || serial != fade.serial) return false;
  (this->*apply)(fade.counter.GetValue());
  if (fade.counter.IsEnd()) return true;
  fade.counter.Next();
  return false;
}

void CSoundEx::StartVolumeFade(int level, int ms, bool stop_at_end) {
  // A running fade first jumps to its target, which then becomes the new start: a fade from 200 to
  // 800 interrupted by one to 100 goes on from 800.
  StopVolumeFade();
  // Must follow the stop above, which uses up the flag of the previous fade.
  stop_at_end_ = stop_at_end ? 1 : 0;
  // Without an application timer to step it, the fade ends at once, at its target.
  if (!ArmFade(volume_fade_, GetVolumeLevel(), level, ms, &CSoundEx::OnVolumeFade)) StopVolumeFade();
}

void CSoundEx::StopVolumeFade() {
  if (!DisarmFade(volume_fade_)) return;
  if (stop_at_end_ != 0) {
    // Cleared before Stop, which calls this method again; the fade is inactive by then, so the
    // nested call returns at its first test.
    stop_at_end_ = 0;
    Stop();
  }
  // A fade cut short ends on its target and not where it stood. After FadeOutStop that is level 0,
  // so the sound stays silent until its volume is set again.
  ApplyVolumeLevel(volume_fade_.counter.GetTo());
}

void CSoundEx::OnVolumeFade(unsigned serial) {
  CCriticalLock lock(fade_lock_);
  // A completed fade takes the same path as a cut one, so the final level and the pending stop are
  // handled in one place.
  if (StepFade(volume_fade_, serial, &CSoundEx::ApplyVolumeLevel)) StopVolumeFade();
}

void CSoundEx::StartPanFade(int level, int ms) {
  StopPanFade();
  if (!ArmFade(pan_fade_, GetPanLevel(), level, ms, &CSoundEx::OnPanFade)) StopPanFade();
}

void CSoundEx::StopPanFade() {
  if (DisarmFade(pan_fade_)) ApplyPanLevel(pan_fade_.counter.GetTo());
}

void CSoundEx::OnPanFade(unsigned serial) {
  CCriticalLock lock(fade_lock_);
  if (StepFade(pan_fade_, serial, &CSoundEx::ApplyPanLevel)) StopPanFade();
}

bool CSoundEx::PlayFadeIn(int count, int ms, double start) {
  CCriticalLock lock(fade_lock_);
  Stop();
  if (HasWave()) {
    // Read after Stop, so if a fade was running, its target is the level to rise to.
    int target = GetVolumeLevel();
    SetVolumeLevel(0);
    // PlayRepeat calls Stop, which would end a fade at once, so the fade is started after it. The
    // level is already 0, so the first samples are silent.
    PlayRepeat(count, start);
    StartVolumeFade(target, ms, false);
  }
  return true;
}

// --- Repeat ------------------------------------------------------------------------------

bool CSoundEx::PlayRepeat(int count, double start) {
  CCriticalLock lock(fade_lock_);
  Stop();
  if (!HasWave()) return false;
  // Looping and a single pass are left to the wave itself; two or more passes need the timer.
  if (count == 0) return CSharedSound::Play(true, start);
  if (count == 1) return CSharedSound::Play(false, start);
  StartRepeat(count, start);
  return true;
}

void CSoundEx::StartRepeat(int count, double start) {
  StopRepeat();
  if (count < 0) {
    CSharedSound::Play(true, start);
    return;
  }
  if (repeat_) return;
  Timer::CIntervalTimer* timer = GetTimer();
  // The entry is added before repeat_ and repeats_left_ are set. The lock held by PlayRepeat keeps
  // an early callback waiting until both are ready.
  if (timer != nullptr) repeat_id_ = AddRepeatEntry(RepeatLead(CSharedSound::GetLength(), kRepeatFirstLead));
  CSharedSound::Play(false, start);
  // Without an application timer nothing can start the later passes: one pass only.
  repeat_ = timer != nullptr;
  // The pass just started is already counted: a count of 3 leaves 2 for OnRepeat.
  repeats_left_ = count - 1;
}

DWORD CSoundEx::AddRepeatEntry(DWORD lead) {
  unsigned serial = ++repeat_serial_;
  // The timer is not checked here, so the caller must know that there is one.
  return GetTimer()->Add(make_function_callback([this, serial] { OnRepeat(serial); }), lead, kRepeatPoll, 0);
}

void CSoundEx::StopRepeat() {
  if (!repeat_) return;
  repeat_ = false;
  if (Timer::CIntervalTimer* timer = GetTimer()) timer->Remove(repeat_id_);
}

void CSoundEx::OnRepeat(unsigned serial) {
  CCriticalLock lock(fade_lock_);
  if (!repeat_ || serial != repeat_serial_) return;
  if (repeats_left_ <= 0) {
    StopRepeat();
    return;
  }
  if (CSharedSound::IsPlaying()) return;  // poll again in a millisecond
  // Later passes begin at 0; the start position applies to the first pass only.
  CSharedSound::Play(false, 0.0);
  --repeats_left_;
  // With a count of 3, the first gap starts pass two and leaves 1, the second starts pass three
  // and leaves 0. Polling then ends while the last pass plays out.
  if (repeats_left_ <= 0) {
    StopRepeat();
    return;
  }
  Timer::CIntervalTimer* timer = GetTimer();
  // A new entry with a long first delay spares polling every millisecond through the whole pass.
  timer->Remove(repeat_id_);
  retired_repeat_id_ = repeat_id_;
  repeat_id_ = AddRepeatEntry(RepeatLead(CSharedSound::GetLength(), kRepeatNextLead));
}

}  // namespace LumoGameSDK4th::Base::Sound
