#include "audio/wave_sound.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "audio/direct_sound.h"
#include "audio/wave_sound_ds.h"
#include "core/critical_section.h"

namespace LumoGameSDK4th::Base::Sound {

using Thread::CCriticalLock;

namespace {
// The table's lock serves its waiters in turn: the frame loop mutes and unmutes in quick
// succession while workers build, open and close sounds, and an unfair lock lets the loop take
// it again before a waiting worker wakes. Not recursive; nothing under it comes back here.
class CTableLock : public Thread::ICriticalSection {
 public:
  void Enter() override {
    std::unique_lock<std::mutex> guard(mutex_);
    const std::uint64_t ticket = next_++;
    turn_.wait(guard, [&] { return serving_ == ticket; });
  }
  void Leave() override {
    std::lock_guard<std::mutex> guard(mutex_);
    ++serving_;
    turn_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ = 0;
  std::uint64_t serving_ = 0;
};

// The table of live wave sounds and the audible flag. Sounds are built and destroyed on
// worker threads while the frame loop mutes and unmutes, so one lock guards all of it; the
// flag is also read without it, so a frame that changes nothing costs no lock.
struct WaveSoundTable {
  std::vector<CWaveSound*> entries = std::vector<CWaveSound*>(CWaveSound::kTableSize, nullptr);
  // Entries from here on are free: the passes over the table stop here.
  std::size_t used = 0;
  std::atomic<bool> audible{true};
  CTableLock lock;
};

WaveSoundTable& Table() {
  // Never destroyed: sounds held by other singletons may outlive any exit-time order.
  static WaveSoundTable* table = new WaveSoundTable;
  return *table;
}

// Gives every entered sound with an inner sound the volume `volume_of` says, once the flag
// changed to `audible`.
template <class VolumeOf>
void SetAudible(bool audible, VolumeOf volume_of) {
  WaveSoundTable& t = Table();
  if (t.audible.load() == audible) return;
  CCriticalLock lock(t.lock);
  if (t.audible.load() == audible) return;
  t.audible = audible;
  for (std::size_t i = 0; i < t.used; ++i) {
    CWaveSound* sound = t.entries[i];
    if (sound != nullptr && sound->GetInner() != nullptr) sound->GetInner()->SetVolume(volume_of(*sound));
  }
}
}  // namespace

CWaveSound::CWaveSound(HWND window) : window_(window) {
  WaveSoundTable& t = Table();
  CCriticalLock lock(t.lock);
  // A full table only costs this sound its muting.
  for (std::size_t i = 0; i < t.entries.size(); ++i) {
    if (t.entries[i] == nullptr) {
      t.entries[i] = this;
      if (i >= t.used) t.used = i + 1;
      break;
    }
  }
}

CWaveSound::~CWaveSound() {
  {
    WaveSoundTable& t = Table();
    CCriticalLock lock(t.lock);
    for (std::size_t i = 0; i < t.used; ++i) {
      if (t.entries[i] == this) t.entries[i] = nullptr;
    }
    while (t.used > 0 && t.entries[t.used - 1] == nullptr) --t.used;
  }
  Close();
}

bool CWaveSound::Open(const char* name) {
  Close();
  CDirectSound* device = CDirectSoundManager::GetInstance()->Find(window_);
  if (device == nullptr) return false;
  auto* inner = new CWaveSoundDS(device);
  if (!inner->Open(name)) {
    delete inner;
    return false;
  }
  WaveSoundTable& t = Table();
  CCriticalLock lock(t.lock);
  inner_ = inner;
  return true;
}

void CWaveSound::Close() {
  CWaveSoundDS* inner;
  {
    WaveSoundTable& t = Table();
    CCriticalLock lock(t.lock);
    inner = inner_;
    inner_ = nullptr;
  }
  delete inner;
}

bool CWaveSound::SetVolume(int volume) {
  WaveSoundTable& t = Table();
  CCriticalLock lock(t.lock);
  volume_ = volume;
  if (inner_ == nullptr) return false;
  return inner_->SetVolume(t.audible ? volume : DSBVOLUME_MIN);
}

int CWaveSound::GetVolume() { return inner_ ? inner_->GetVolume() : 0; }
bool CWaveSound::Play(bool loop, double start) { return inner_ ? inner_->Play(loop, start) : false; }
bool CWaveSound::Stop() { return inner_ ? inner_->Stop() : false; }
bool CWaveSound::Pause() { return inner_ ? inner_->Pause() : false; }
bool CWaveSound::Replay() { return inner_ ? inner_->Replay() : false; }
bool CWaveSound::SetPosition(double seconds) { return inner_ ? inner_->SetPosition(seconds) : false; }
double CWaveSound::GetPosition() { return inner_ ? inner_->GetPosition() : 0.0; }
bool CWaveSound::SetPan(int pan) { return inner_ ? inner_->SetPan(pan) : false; }
int CWaveSound::GetPan() { return inner_ ? inner_->GetPan() : 0; }
bool CWaveSound::SetFrequency(DWORD frequency) { return inner_ ? inner_->SetFrequency(frequency) : false; }
DWORD CWaveSound::GetFrequency() { return inner_ ? inner_->GetFrequency() : 0; }
bool CWaveSound::IsPlaying() { return inner_ ? inner_->IsPlaying() : false; }
bool CWaveSound::IsPaused() { return inner_ ? inner_->IsPaused() : false; }
bool CWaveSound::IsLoop() { return inner_ ? inner_->IsLoop() : false; }
double CWaveSound::GetLength() { return inner_ ? inner_->GetLength() : 0.0; }
std::string CWaveSound::GetFileName() { return inner_ ? inner_->GetFileName() : std::string(); }
bool CWaveSound::Restore() { return inner_ ? inner_->Restore() : false; }

void MuteAllWaveSounds() {
  SetAudible(false, [](CWaveSound&) { return DSBVOLUME_MIN; });
}

void UnmuteAllWaveSounds() {
  SetAudible(true, [](CWaveSound& sound) { return sound.volume_; });
}

}  // namespace LumoGameSDK4th::Base::Sound
