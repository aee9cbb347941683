/*
 * Decodes a whole file into one device buffer and plays it from there, with the buffer's own
 * cursor as the playback position. Open and Create both end in the same state: buffer filled,
 * cursor at 0, not looping, not paused. A lost buffer is noticed when Play, Replay or IsPlaying
 * gets -1 from the device; Restore then reopens the file by its stored name and puts the position
 * and settings back. Because that replaces buffer_, code that may have restored has to test _Ready
 * again.
 */
#include "audio/wave_sound_ds_static.h"

namespace LumoGameSDK4th::Base::Sound {

CWaveSoundDSStatic::~CWaveSoundDSStatic() { Close(); }

bool CWaveSoundDSStatic::Create(const char* name, CAudioFile* file) {
  Close();
  if (file == nullptr || name == nullptr) return false;
  WAVEFORMATEX format = file->GetFormat();
  if (format.nAvgBytesPerSec == 0 || format.nBlockAlign == 0) return false;
  double length = file->GetTotalTime();
  // The buffer is sized from the playing time: 2.5 seconds at 176400 bytes per second gives 441000
  // bytes. A length that comes to no bytes is refused.
  auto size = static_cast<DWORD>(length * format.nAvgBytesPerSec);
  if (size == 0) return false;
  buffer_ = new CDirectSoundBuffer(device_);
  if (!buffer_->Create(&format, size, false)) {
    delete buffer_;
    buffer_ = nullptr;
    return false;
  }
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0;
  DWORD n2 = 0;
  // Locking the whole buffer from offset 0 can't wrap, so the data goes through the first region
  // alone.
  if (buffer_->Lock(0, size, &p1, &n1, &p2, &n2) != 1) {
    Close();
    return false;
  }
  // A short file leaves the rest of the buffer as created: silent.
  bool end = false;
  file->Read(p1, n1, false, &end);
  if (!buffer_->Unlock(p1, n1, p2, n2)) {
    Close();
    return false;
  }
  name_ = name;
  length_ = length;
  bytes_per_second_ = format.nAvgBytesPerSec;
  block_align_ = format.nBlockAlign;
  loop_ = 0;
  paused_ = 0;
  buffer_->SetCurrentPosition(0);
  return true;
}

bool CWaveSoundDSStatic::Open(const char* name) {
  Close();
  CAudioFile file;
  if (!file.Open(name)) return false;
  bool ok = Create(name, &file);
  file.Close();
  return ok;
}

// Also clears the name and the flags, so whoever wants to reopen the same file must copy them
// beforehand.
void CWaveSoundDSStatic::Close() {
  if (buffer_ != nullptr) {
    buffer_->Stop();
    buffer_->Release();
    delete buffer_;
    buffer_ = nullptr;
  }
  name_.clear();
  length_ = 0.0;
  bytes_per_second_ = 0;
  block_align_ = 0;
  loop_ = 0;
  paused_ = 0;
}

bool CWaveSoundDSStatic::_PlayBuffer(bool loop) {
  int result = buffer_->Play(loop);
  if (result == -1) {
    Restore();
    // Restore deletes the old buffer and may fail to build a new one.
    if (!_Ready()) return false;
    result = buffer_->Play(loop);
  }
  return result == 1;
}

bool CWaveSoundDSStatic::Play(bool loop, double start) {
  if (!_Ready()) return false;
  paused_ = 0;
  // Asks _BufferPlaying, not IsPlaying, so a lost buffer isn't rebuilt here; _PlayBuffer deals
  // with the loss after the position and loop_ are set, and Restore carries both over.
  if (_BufferPlaying()) buffer_->Stop();
  SetPosition(start);
  loop_ = loop ? 1 : 0;
  return _PlayBuffer(loop);
}

bool CWaveSoundDSStatic::Stop() {
  if (!_Ready()) return false;
  paused_ = 0;
  if (!IsPlaying()) return true;
  LONG volume = 0;
  buffer_->GetVolume(&volume);
  RampVolumeDown(buffer_);
  // Silence, stop, then the old volume: putting the volume back before the stop would let a burst
  // of sound through after the fade, and leaving it out would keep the next Play silent.
  buffer_->SetVolume(DSBVOLUME_MIN);
  bool stopped = buffer_->Stop();
  buffer_->SetVolume(volume);
  buffer_->SetCurrentPosition(0);
  return stopped;
}

bool CWaveSoundDSStatic::Pause() {
  if (!_Ready() || paused_) return false;
  // Set even when nothing plays, so a later Replay is accepted. A second Pause returns false.
  paused_ = 1;
  if (!IsPlaying()) return true;
  LONG volume = 0;
  buffer_->GetVolume(&volume);
  RampVolumeDown(buffer_);
  buffer_->SetVolume(DSBVOLUME_MIN);
  bool stopped = buffer_->Stop();
  // Unlike Stop, the cursor stays where it halted, and Replay goes on from there.
  buffer_->SetVolume(volume);
  return stopped;
}

bool CWaveSoundDSStatic::Replay() {
  if (!_Ready() || !paused_) return false;
  paused_ = 0;
  return _PlayBuffer(loop_ != 0);
}

bool CWaveSoundDSStatic::SetPosition(double seconds) {
  if (!_Ready() || bytes_per_second_ == 0) return false;
  // Negative times become 0. At 176400 bytes per second with 4-byte frames, 0.1235 seconds gives
  // byte 21785, which is cut to 21784.
  auto position = static_cast<DWORD>(seconds > 0.0 ? seconds * bytes_per_second_ : 0.0);
  // Whole sample frames only.
  if (block_align_ > 1) position -= position % block_align_;
  return buffer_->SetCurrentPosition(position);
}

double CWaveSoundDSStatic::GetPosition() {
  if (!_Ready() || bytes_per_second_ == 0) return 0.0;
  DWORD play = 0;
  DWORD write = 0;
  if (!buffer_->GetCurrentPosition(&play, &write)) return 0.0;
  return static_cast<double>(play) / bytes_per_second_;
}

bool CWaveSoundDSStatic::SetVolume(int volume) { return _Ready() && buffer_->SetVolume(volume); }

int CWaveSoundDSStatic::GetVolume() {
  LONG v = 0;
  return _Ready() && buffer_->GetVolume(&v) ? v : 0;
}

bool CWaveSoundDSStatic::SetPan(int pan) { return _Ready() && buffer_->SetPan(pan); }

int CWaveSoundDSStatic::GetPan() {
  LONG v = 0;
  return _Ready() && buffer_->GetPan(&v) ? v : 0;
}

bool CWaveSoundDSStatic::SetFrequency(DWORD frequency) { return _Ready() && buffer_->SetFrequency(frequency); }

DWORD CWaveSoundDSStatic::GetFrequency() {
  DWORD v = 0;
  return _Ready() && buffer_->GetFrequency(&v) ? v : 0;
}

// A lost buffer counts as not playing. Restore depends on this never calling back into it.
bool CWaveSoundDSStatic::_BufferPlaying() {
  DWORD status = 0;
  return buffer_->GetStatus(&status) == 1 && (status & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
}

bool CWaveSoundDSStatic::IsPlaying() {
  if (!_Ready()) return false;
  DWORD status = 0;
  int result = buffer_->GetStatus(&status);
  if (result == -1) {
    Restore();
    if (!_Ready()) return false;
    result = buffer_->GetStatus(&status);
  }
  return result == 1 && (status & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
}

bool CWaveSoundDSStatic::Restore() {
  if (!_Ready()) return false;
  DWORD status = 0;
  if (buffer_->GetStatus(&status) == 1) return true;
  // Gets the device memory back so the settings below can be read; the samples are not kept by a
  // restore, hence the full reopen that follows.
  buffer_->Restore();
  const CDirectSoundConfig::_InnerConfig& config = CDirectSoundConfig::GetInnerConfig();
  std::string name = name_;
  int volume = GetVolume();
  int pan = config.pan_control ? GetPan() : 0;
  DWORD frequency = config.frequency_control ? GetFrequency() : 0;
  double position = GetPosition();
  BYTE paused = paused_;
  BYTE loop = loop_;
  // The buffer's status, read directly: a buffer still lost counts as not playing, and
  // IsPlaying (which restores) is never asked from here.
  bool playing = _BufferPlaying();
  // Open closes first, which deletes the buffer and clears name_, loop_ and paused_, so all that
  // must survive was copied above.
  if (!Open(name.c_str())) return false;
  SetPosition(position);
  SetVolume(volume);
  // A buffer created without pan or frequency control refuses these calls, so they are made only
  // when the configuration asks for the control.
  if (config.pan_control) SetPan(pan);
  if (config.frequency_control) SetFrequency(frequency);
  loop_ = loop;
  if (playing) {
    buffer_->Play(loop != 0);
  } else {
    paused_ = paused;
  }
  return true;
}

}  // namespace LumoGameSDK4th::Base::Sound
