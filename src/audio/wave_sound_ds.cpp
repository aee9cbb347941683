/*
 * Hands playback calls to an inner sound that is chosen when a file is opened, and keeps a
 * process-wide list of wrappers so that releasing a device can close the sounds on it. A wrapper
 * joins the list when it is built and leaves it when it is destroyed; opening and closing only
 * change its inner sound. While it has none, the forwarded calls answer false, zero or an empty
 * string. One lock guards the list, and changes made during a release pass are held back until the
 * walk is over.
 */
#include "audio/wave_sound_ds.h"

#include <algorithm>

#include "audio/wave_sound_ds_static.h"
#include "audio/wave_sound_ds_stream.h"
#include "core/singleton.h"
#include "platform/kernel/kernel.h"

namespace LumoGameSDK4th::Base::Sound {

using Thread::CCriticalLock;

// From volume 0 the step is 500 per millisecond, so 10 ms in the buffer is at -5000. The last
// write comes before 20 ms, at -9500 or louder, which is why callers set DSBVOLUME_MIN themselves
// before they stop the buffer.
void RampVolumeDown(IDSoundBuffer* buffer) {
  LONG volume = 0;
  if (!buffer->GetVolume(&volume)) return;
  const LONG step = (volume + 10000) / 20;
  const DWORD start = timeGetTime();
  DWORD elapsed = 0;
  do {
    buffer->SetVolume(std::max<LONG>(DSBVOLUME_MIN, volume - step * static_cast<LONG>(elapsed)));
    Sleep(1);
    // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps.
    elapsed = timeGetTime() - start;
  } while (elapsed < 20);
}

CWaveSoundDS::CWaveSoundDS(CDirectSound* device) : device_(device) {
  CWaveSoundDSManager::GetInstance()->Register(device, this);
}

CWaveSoundDS::~CWaveSoundDS() {
  // Leaving the list comes first, so a release pass on another thread can't pick a sound that is
  // being torn down.
  CWaveSoundDSManager::GetInstance()->Unregister(this);
  Close();
}

bool CWaveSoundDS::_Create(const char* name) {
  Close();
  if (name == nullptr) return false;
  CAudioFile file;
  if (!file.Open(name)) {
    file.Close();
    return false;
  }
  // A 2.9-second file gets the static sound, one of exactly 3.0 seconds the stream.
  if (file.GetTotalTime() < kStreamThresholdSeconds) {
    inner_ = new CWaveSoundDSStatic(device_);
  } else {
    inner_ = new CWaveSoundDSStream(device_);
  }
  bool ok = inner_->Create(name, &file);
  // Dropping a failed inner sound keeps the rule the forwarders test: a non-null inner_ was
  // created successfully.
  if (!ok) Close();
  // The static sound has copied everything; the stream opens its own reader.
  file.Close();
  return ok;
}

bool CWaveSoundDS::Open(const char* name) { return _Create(name); }

void CWaveSoundDS::Close() {
  delete inner_;
  inner_ = nullptr;
}

bool CWaveSoundDS::Play(bool loop, double start) { return inner_ ? inner_->Play(loop, start) : false; }
bool CWaveSoundDS::Stop() { return inner_ ? inner_->Stop() : false; }
bool CWaveSoundDS::Pause() { return inner_ ? inner_->Pause() : false; }
bool CWaveSoundDS::Replay() { return inner_ ? inner_->Replay() : false; }
bool CWaveSoundDS::SetPosition(double seconds) { return inner_ ? inner_->SetPosition(seconds) : false; }
double CWaveSoundDS::GetPosition() { return inner_ ? inner_->GetPosition() : 0.0; }
bool CWaveSoundDS::SetVolume(int volume) { return inner_ ? inner_->SetVolume(volume) : false; }
int CWaveSoundDS::GetVolume() { return inner_ ? inner_->GetVolume() : 0; }
bool CWaveSoundDS::SetPan(int pan) { return inner_ ? inner_->SetPan(pan) : false; }
int CWaveSoundDS::GetPan() { return inner_ ? inner_->GetPan() : 0; }
bool CWaveSoundDS::SetFrequency(DWORD frequency) { return inner_ ? inner_->SetFrequency(frequency) : false; }
DWORD CWaveSoundDS::GetFrequency() { return inner_ ? inner_->GetFrequency() : 0; }
bool CWaveSoundDS::IsPlaying() { return inner_ ? inner_->IsPlaying() : false; }
bool CWaveSoundDS::IsPaused() { return inner_ ? inner_->IsPaused() : false; }
bool CWaveSoundDS::IsLoop() { return inner_ ? inner_->IsLoop() : false; }
double CWaveSoundDS::GetLength() { return inner_ ? inner_->GetLength() : 0.0; }
std::string CWaveSoundDS::GetFileName() { return inner_ ? inner_->GetFileName() : std::string(); }
bool CWaveSoundDS::Restore() { return inner_ ? inner_->Restore() : false; }

CWaveSoundDSManager* CWaveSoundDSManager::GetInstance() { return Thread::GetSingleton<CWaveSoundDSManager>(); }

void CWaveSoundDSManager::Register(CDirectSound* device, CWaveSoundDS* sound) {
  CCriticalLock lock(lock_);
  // ReleaseDevice holds lock_ for its whole pass, so in_pass_ is seen set only by calls nested
  // inside that pass on the same thread.
  if (!in_pass_) {
    entries_.push_back({device, sound, true});
  } else if (sound != closing_) {
    added_during_pass_.push_back({device, sound, true});
  }
}

void CWaveSoundDSManager::Unregister(CWaveSoundDS* sound) {
  CCriticalLock lock(lock_);
  if (!in_pass_) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.sound == sound; }),
                   entries_.end());
    return;
  }
  if (sound == closing_) return;
  // Erasing here would shift the entries under the pass's index, so they are only marked; the pass
  // skips them and removes them at its end.
  for (Entry& e : entries_) {
    if (e.sound == sound) e.alive = false;
  }
  added_during_pass_.erase(std::remove_if(added_during_pass_.begin(), added_during_pass_.end(),
                                          [&](const Entry& e) { return e.sound == sound; }),
                           added_during_pass_.end());
}

void CWaveSoundDSManager::ReleaseDevice(CDirectSound* device) {
  CCriticalLock lock(lock_);
  in_pass_ = true;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].device != device || !entries_[i].alive) continue;
    // While closing_ is set, Register and Unregister calls for this same sound are ignored, so its
    // entry survives its own Close.
    closing_ = entries_[i].sound;
    closing_->Close();
    closing_ = nullptr;
  }
  in_pass_ = false;
  // Sounds added during the pass join only now, so the pass doesn't close them.
  entries_.insert(entries_.end(), added_during_pass_.begin(), added_during_pass_.end());
  added_during_pass_.clear();
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.alive; }),
                 entries_.end());
}

}  // namespace LumoGameSDK4th::Base::Sound
