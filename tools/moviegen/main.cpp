// moviegen: writes a movie fixture of numbered frames and a tone.
//   moviegen OUT [--size WxH] [--fps N] [--frames N] [--video-codec NAME]
//                [--audio-codec NAME] [--audio-rate R] [--channels C] [--tone HZ] [--silent]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "moviegen.h"

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: moviegen OUT [--size WxH] [--fps N] [--frames N] [--video-codec NAME]\n"
               "                [--audio-codec NAME] [--audio-rate R] [--channels C] [--tone HZ] [--silent]\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  moviegen::Options o;
  std::string out = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--silent") {
      o.audio = false;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    std::string v = argv[++i];
    if (a == "--size") {
      if (std::sscanf(v.c_str(), "%dx%d", &o.width, &o.height) != 2) return Usage();
    } else if (a == "--fps") {
      o.fps = std::atoi(v.c_str());
    } else if (a == "--frames") {
      o.frames = std::atoi(v.c_str());
    } else if (a == "--video-codec") {
      o.video_codec = v;
    } else if (a == "--audio-codec") {
      o.audio_codec = v;
    } else if (a == "--audio-rate") {
      o.audio_rate = std::atoi(v.c_str());
    } else if (a == "--channels") {
      o.audio_channels = std::atoi(v.c_str());
    } else if (a == "--tone") {
      o.tone_hz = std::atof(v.c_str());
    } else {
      return Usage();
    }
  }
  std::string error;
  if (!moviegen::WriteMovie(out, o, &error)) {
    std::fprintf(stderr, "moviegen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
