// Our sound fixture writer: WAVE files in the layout the player reads, and Ogg Vorbis files
// through libvorbisenc. Used by the soundgen command and by tests that make fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

// What the samples hold.
struct Signal {
  enum class Kind { kTone, kCounting, kSilence };
  Kind kind = Kind::kTone;
  double frequency = 440.0;  // tone, Hz
  double amplitude = 0.5;    // tone, of full scale
};

// Interleaved 16-bit samples: `frames` frames of `channels` channels at `rate`. A counting
// signal holds k in frame k (every channel; the right channel of stereo holds -k); a tone is
// a sine at the frequency and amplitude given.
std::vector<std::int16_t> MakeSamples(const Signal& signal, int channels, int rate, std::size_t frames);

struct WaveOptions {
  int bits = 16;  // 8 (unsigned) or 16 (signed)
  // Extra chunk bytes between "fmt " and "data" (a "LIST" chunk); keep it a multiple of 4
  // minus 8 to stay on the reader's 4-byte grid.
  std::uint32_t extra_chunk_bytes = 0;
  // When not 0, the size written in the "data" chunk header instead of the real one.
  std::uint32_t claimed_data_bytes = 0;
};

// A RIFF/WAVE file image of the samples (16-bit samples are narrowed for 8-bit files).
std::vector<std::uint8_t> MakeWave(const std::vector<std::int16_t>& samples, int channels, int rate,
                                   const WaveOptions& options = {});

// An Ogg Vorbis file image of the samples, VBR at `quality` (-0.1 .. 1.0); empty on failure.
std::vector<std::uint8_t> MakeOgg(const std::vector<std::int16_t>& samples, int channels, int rate,
                                  float quality = 0.4f);

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace soundgen
