/*
 * Plays a movie's sound through a two-second looping buffer. Create must succeed before the other
 * calls have an effect. Fill works out how far the play cursor moved, pulls samples from the
 * source and passes them to Write, which copies them in at write_offset_. The totals written_ and
 * played_ do not wrap with the ring, so their difference is the sound still queued.
 */
#include "platform/dshow/movie_sound.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dshow/movie_decoder.h"

namespace platform::dshow {
namespace {
constexpr DWORD kBytesPerFrame = 4;
constexpr DWORD kRingBytes = 2 * kSoundRate * kBytesPerFrame;  // two seconds
constexpr DWORD kLeadBytes = kSoundRate * kBytesPerFrame;      // one second ahead
}  // namespace

MovieSound::~MovieSound() {
  // The buffer goes before the device, because releasing the last device reference detaches its
  // buffers and Stop would then be refused.
  if (buffer_ != nullptr) {
    buffer_->Stop();
    buffer_->Release();
  }
  if (device_ != nullptr) device_->Release();
}

bool MovieSound::Create(std::string* error) {
  HRESULT hr = DirectSoundCreate(nullptr, &device_, nullptr);
  if (FAILED(hr)) {
    device_ = nullptr;
    *error = "no sound device";
    return false;
  }
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, kSoundRate, kSoundRate * kBytesPerFrame, kBytesPerFrame, 16, 0};
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_GLOBALFOCUS;
  desc.dwBufferBytes = kRingBytes;
  desc.lpwfxFormat = &format;
  hr = device_->CreateSoundBuffer(&desc, &buffer_, nullptr);
  if (FAILED(hr)) {
    buffer_ = nullptr;
    *error = "no sound buffer";
    return false;
  }
  size_ = kRingBytes;
  return true;
}

void MovieSound::Write(const std::int16_t* samples, DWORD bytes) {
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (FAILED(buffer_->Lock(write_offset_, bytes, &p1, &n1, &p2, &n2, 0))) return;
  std::memcpy(p1, samples, n1);
  if (p2 != nullptr) std::memcpy(p2, reinterpret_cast<const BYTE*>(samples) + n1, n2);
  buffer_->Unlock(p1, n1, p2, n2);
  write_offset_ = (write_offset_ + bytes) % size_;
  written_ += bytes;
}

void MovieSound::Fill(const Source& source) {
  if (buffer_ == nullptr) return;
  DWORD play = 0, write = 0;
  if (FAILED(buffer_->GetCurrentPosition(&play, &write))) return;
  // Adding size_ before the modulo carries the difference across a wrap: from 352000 to 1000 in
  // the 352800-byte ring gives 1800. A full lap between two calls cannot be seen, so while playing
  // Fill must run more often than every two seconds.
  played_ += (play + size_ - last_play_) % size_;
  last_play_ = play;
  if (played_ > written_) {
    // The cursor ran past what was written: skip that much sound and write from the cursor.
    std::uint64_t missed = played_ - written_;
    source(nullptr, static_cast<std::size_t>(missed / kBytesPerFrame));
    written_ = played_;
    write_offset_ = play;
  }
  std::uint64_t queued = written_ - played_;
  if (queued >= kLeadBytes) return;
  // With 100000 bytes queued, 76400 are wanted, or 19100 frames; rounding to whole frames keeps
  // left and right in place.
  DWORD bytes = static_cast<DWORD>(kLeadBytes - queued) / kBytesPerFrame * kBytesPerFrame;
  std::vector<std::int16_t> samples(bytes / 2, 0);
  source(samples.data(), bytes / kBytesPerFrame);  // what it does not give stays silent
  Write(samples.data(), bytes);
}

void MovieSound::Start() {
  if (buffer_ == nullptr || playing_) return;
  if (SUCCEEDED(buffer_->Play(0, 0, DSBPLAY_LOOPING))) playing_ = true;
}

void MovieSound::Halt() {
  if (buffer_ == nullptr || !playing_) return;
  buffer_->Stop();
  playing_ = false;
}

void MovieSound::SetVolume(LONG volume) {
  if (buffer_ != nullptr) buffer_->SetVolume(std::clamp<LONG>(volume, DSBVOLUME_MIN, DSBVOLUME_MAX));
}

void MovieSound::SetPan(LONG pan) {
  if (buffer_ != nullptr) buffer_->SetPan(std::clamp<LONG>(pan, DSBPAN_LEFT, DSBPAN_RIGHT));
}

}  // namespace platform::dshow
