/*
 * Owns at most one CWaveSound and forwards the sound operations to it, answering false, zero or an
 * empty string when there is none. Open replaces the wave and Close drops it. The volume is also
 * kept in this object, so the message hook can apply it again when the window's activation
 * changes.
 */
#include "audio/sound.h"

#include "app/app_base.h"
#include "audio/wave_sound.h"

namespace LumoGameSDK4th::Base::Sound {

namespace {
constexpr UINT kActivate = 6;      // WM_ACTIVATE
constexpr UINT kActivateApp = 28;  // WM_ACTIVATEAPP
}  // namespace

CSound::CSound() : window_(AppFrame::GetCurrentWindowHandle()) {}

CSound::~CSound() { CSound::Close(); }

bool CSound::Open(const char* name) {
  // The old wave goes before the new one is tried, so a failed Open leaves the object closed and
  // not on its previous file.
  delete wave_;
  wave_ = new CWaveSound(window_);
  if (wave_->Open(name)) return true;
  delete wave_;
  wave_ = nullptr;
  return false;
}

void CSound::Close() {
  // Zero is full volume, so the closed file's attenuation is not carried over.
  volume_ = 0;
  delete wave_;
  wave_ = nullptr;
}

bool CSound::SetVolume(int volume) {
  // Stored before the wave is asked, so GetVolume reports the requested value even when the wave
  // refuses it.
  volume_ = volume;
  return wave_ ? wave_->SetVolume(volume) : false;
}

// The 0 given while closed also means full volume, so it cannot be used to tell whether a sound is
// open.
int CSound::GetVolume() { return wave_ ? volume_ : 0; }
std::string CSound::GetFileName() { return wave_ ? wave_->GetFileName() : std::string(); }
bool CSound::Play(bool loop, double start) { return wave_ ? wave_->Play(loop, start) : false; }
bool CSound::Stop() { return wave_ ? wave_->Stop() : false; }
bool CSound::Pause() { return wave_ ? wave_->Pause() : false; }
bool CSound::Replay() { return wave_ ? wave_->Replay() : false; }
bool CSound::SetPosition(double seconds) { return wave_ ? wave_->SetPosition(seconds) : false; }
double CSound::GetPosition() { return wave_ ? wave_->GetPosition() : 0.0; }
bool CSound::SetPan(int pan) { return wave_ ? wave_->SetPan(pan) : false; }
int CSound::GetPan() { return wave_ ? wave_->GetPan() : 0; }
bool CSound::SetFrequency(DWORD frequency) { return wave_ ? wave_->SetFrequency(frequency) : false; }
DWORD CSound::GetFrequency() { return wave_ ? wave_->GetFrequency() : 0; }
bool CSound::IsPlaying() { return wave_ ? wave_->IsPlaying() : false; }
bool CSound::IsPaused() { return wave_ ? wave_->IsPaused() : false; }
bool CSound::IsLoop() { return wave_ ? wave_->IsLoop() : false; }
double CSound::GetLength() { return wave_ ? wave_->GetLength() : 0.0; }
void CSound::SetWindow(HWND window) { window_ = window; }

LRESULT CSound::OnMessage(HWND, UINT message, WPARAM, LPARAM) {
  // Through the virtual slot, so a shared sound takes its lock.
  if ((message == kActivate || message == kActivateApp) && wave_ != nullptr) SetVolume(volume_);
  return 0;
}

}  // namespace LumoGameSDK4th::Base::Sound
