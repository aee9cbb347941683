// Our movie fixture writer: a few seconds of numbered frames and a tone, encoded with the
// FFmpeg libraries into any container they write (chosen by the file extension). The frame
// number is drawn as big black and white blocks that survive lossy coding; the reader below
// is the one definition of the picture that tests use to check what the player shows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace moviegen {

struct Options {
  int width = 160;   // even (4:2:0 coding)
  int height = 120;  // even
  int fps = 25;
  int frames = 50;
  std::string video_codec = "mpeg4";  // any FFmpeg encoder name
  // Sound: a sine tone over the whole movie, or none.
  bool audio = true;
  std::string audio_codec = "mp2";
  int audio_rate = 22050;
  int audio_channels = 1;
  double tone_hz = 441.0;
  double amplitude = 0.5;  // of full scale
};

// Writes the movie; false with a reason on failure.
bool WriteMovie(const std::string& path, const Options& options, std::string* error);

struct Rgb {
  std::uint8_t r, g, b;
};

// The picture of frame `frame` (0 .. 1023), row 0 at the top: the upper half holds the frame
// number in 10 columns, most significant bit left, white for 1 and black for 0; the lower
// half is red on the left and blue on the right (so a picture upside down, mirrored or with
// red and blue exchanged reads as no frame at all).
constexpr int kFrameBits = 10;
Rgb PatternPixel(int frame, int x, int y, int width, int height);

// Reads the frame number back from a picture given pixel by pixel (row 0 at the top), by
// looking at the centre of each block; -1 when the picture is not an upright pattern.
int ReadPatternFrame(const std::function<Rgb(int x, int y)>& pixel, int width, int height);

}  // namespace moviegen
