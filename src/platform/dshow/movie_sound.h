// Inside the movie stand-in: the movie's sound as a looping ring buffer of our sound device,
// kept filled a second ahead of its play cursor by the graph's streaming thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/dsound/dsound.h"

namespace platform::dshow {

class MovieSound {
 public:
  MovieSound() = default;
  ~MovieSound();
  MovieSound(const MovieSound&) = delete;
  MovieSound& operator=(const MovieSound&) = delete;

  // Makes the device and the ring; false with a reason.
  bool Create(std::string* error);

  // Gives up to `frames` stereo frames into `out` (null: skip them); fewer means silence.
  using Source = std::function<std::size_t(std::int16_t* out, std::size_t frames)>;
  // Tops the ring up to its lead ahead of the play cursor. After an underrun the sound that
  // was missed is skipped, so the sound stays with the pictures.
  void Fill(const Source& source);
  void Start();
  void Halt();
  void SetVolume(LONG volume);
  void SetPan(LONG pan);

 private:
  void Write(const std::int16_t* samples, DWORD bytes);

  IDirectSound* device_ = nullptr;
  IDirectSoundBuffer* buffer_ = nullptr;
  DWORD size_ = 0;
  DWORD write_offset_ = 0;
  DWORD last_play_ = 0;
  std::uint64_t written_ = 0;  // bytes written since the start
  std::uint64_t played_ = 0;   // bytes the play cursor has passed
  bool playing_ = false;
};

}  // namespace platform::dshow
