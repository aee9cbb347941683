// soundgen: writes WAVE and Ogg Vorbis fixtures.
//   soundgen wave|ogg OUT [--seconds S] [--rate R] [--channels C] [--bits 8|16]
//                         [--tone HZ] [--amplitude A] [--counting] [--silence] [--quality Q]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "soundgen.h"

namespace {
// Gives main the exit code 2 for bad arguments, apart from the 1 of a failed write.
int Usage() {
  std::fprintf(stderr,
               "usage: soundgen wave|ogg OUT [--seconds S] [--rate R] [--channels C] [--bits 8|16]\n"
               "                [--tone HZ] [--amplitude A] [--counting] [--silence] [--quality Q]\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string kind = argv[1];
  std::string out = argv[2];
  if (kind != "wave" && kind != "ogg") return Usage();
  double seconds = 1.0;
  int rate = 44100, channels = 2, bits = 16;
  float quality = 0.4f;
  soundgen::Signal signal;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i onto the value, so the loop does not take it for an option; nullptr means the option
    // was the last argument.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    // The options without a value must be tested before the branch that calls next(). Placed after
    // it, they would swallow the following argument, or fail when they come last.
    if (a == "--counting") {
      signal.kind = soundgen::Signal::Kind::kCounting;
    } else if (a == "--silence") {
      signal.kind = soundgen::Signal::Kind::kSilence;
    } else if ((v = next()) == nullptr) {
      return Usage();
    } else if (a == "--seconds") {
      seconds = std::atof(v);
    } else if (a == "--rate") {
      rate = std::atoi(v);
    } else if (a == "--channels") {
      channels = std::atoi(v);
    } else if (a == "--bits") {
      bits = std::atoi(v);
    } else if (a == "--tone") {
      signal.frequency = std::atof(v);
    } else if (a == "--amplitude") {
      signal.amplitude = std::atof(v);
    } else if (a == "--quality") {
      quality = static_cast<float>(std::atof(v));
    } else {
      return Usage();
    }
  }
  // atoi and atof give 0 for text that is not a number, so such a rate, channel count, sample
  // width or length also ends here.
  if (rate <= 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || seconds <= 0) return Usage();
  // The fraction of a frame is dropped: 0.5 seconds at 11025 Hz is 5512.5, which becomes 5512
  // frames.
  auto frames = static_cast<std::size_t>(seconds * rate);
  auto samples = soundgen::MakeSamples(signal, channels, rate, frames);
  std::vector<std::uint8_t> bytes;
  if (kind == "wave") {
    soundgen::WaveOptions options;
    options.bits = bits;
    bytes = soundgen::MakeWave(samples, channels, rate, options);
  } else {
    bytes = soundgen::MakeOgg(samples, channels, rate, quality);
  }
  // MakeOgg returns no bytes when the encoder refuses the settings. Testing that first leaves the
  // target untouched.
  if (bytes.empty() || !soundgen::WriteFile(out, bytes)) {
    std::fprintf(stderr, "soundgen: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
