#include "audio/wave_sound.h"

#include <vector>

#include "audio/direct_sound.h"
#include "audio/wave_sound_ds.h"
#include "core/critical_section.h"

namespace LumoGameSDK4th::Base::Sound {

using Thread::CCriticalLock;

namespace {
// The table of live wave sounds and the audible flag. Sounds are built and destroyed on
// worker threads while the frame loop mutes and unmutes, so one lock guards all of it.
struct WaveSoundTable {
  std::vector<CWaveSound*> entries = std::vector<CWaveSound*>(CWaveSound::kTableSize, nullptr);
  bool audible = true;
  Thread::CCriticalSection lock;
};

WaveSoundTable& Table() {
  // Never destroyed: sounds held by other singletons may outlive any exit-time order.
  static WaveSoundTable* table = new WaveSoundTable;
  return *table;
}
}  // namespace

CWaveSound::CWaveSound(HWND window) : window_(window) {
  WaveSoundTable& t = Table();
  CCriticalLock lock(t.lock);
  // A full table only costs this sound its muting.
  for (CWaveSound*& entry : t.entries) {
    if (entry == nullptr) {
      entry = this;
      break;
    }
  }
}

CWaveSound::~CWaveSound() {
  {
    WaveSoundTable& t = Table();
    CCriticalLock lock(t.lock);
    for (CWaveSound*& entry : t.entries) {
      if (entry == this) entry = nullptr;
    }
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
  WaveSoundTable& t = Table();
  CCriticalLock lock(t.lock);
  if (!t.audible) return;
  t.audible = false;
  for (CWaveSound* sound : t.entries) {
    if (sound != nullptr && sound->inner_ != nullptr) sound->inner_->SetVolume(DSBVOLUME_MIN);
  }
}

void UnmuteAllWaveSounds() {
  WaveSoundTable& t = Table();
  CCriticalLock lock(t.lock);
  if (t.audible) return;
  t.audible = true;
  for (CWaveSound* sound : t.entries) {
    if (sound != nullptr && sound->inner_ != nullptr) sound->inner_->SetVolume(sound->volume_);
  }
}

}  // namespace LumoGameSDK4th::Base::Sound
