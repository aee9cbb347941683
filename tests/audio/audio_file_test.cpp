/*
 * Checks how CAudioFile opens, seeks, reads and loops WAVE and Ogg sounds, loose or inside a pak.
 * Each test writes generated sounds into a scratch folder that is also the current folder, opens
 * them by relative name, and compares samples, times and the end flag with values worked out from
 * the generator's settings. The counting signal carries the frame number in the left channel and
 * its negative in the right, so one sample pair tells exactly where a read started. Refusals are
 * also checked through the captured debug lines.
 */
#include "audio/audio_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "audio_fixture.h"

namespace audio_test {
namespace {

using Sound::CAudioFile;
using Sound::IAudioFile;

class AudioFileTest : public ::testing::Test {
 protected:
  // The captured debug lines are global to the process; without this clearing, a message left by
  // an earlier test would satisfy HasDebugLine().
  void SetUp() override {
    platform::SetDebugOutputEcho(false);
    platform::ClearDebugOutputLines();
  }
  bool HasDebugLine(const std::string& part) {
    for (const std::string& line : platform::DebugOutputLines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  ScratchFolder folder_;
};

// Reads `bytes` from the file and returns them as samples.
std::vector<std::int16_t> ReadSamples(CAudioFile& file, std::size_t bytes, bool loop, bool* end) {
  // Read() takes a size in bytes and returns the bytes delivered, so both are halved for 16-bit
  // samples. Shrinking to the delivered count makes a short read visible as a short vector.
  std::vector<std::int16_t> out(bytes / 2);
  std::uint32_t got = file.Read(out.data(), static_cast<std::uint32_t>(bytes), loop, end);
  out.resize(got / 2);
  return out;
}

TEST_F(AudioFileTest, ReaderFollowsTheExtensionAndReportsTheFormat) {
  std::vector<std::uint8_t> wave = Wave(Tone(440, 0.5, 2, 44100, 2.0), 2, 44100);
  std::vector<std::uint8_t> ogg = soundgen::MakeOgg(Tone(440, 0.5, 1, 22050, 1.0), 1, 22050);
  folder_.Write("a.wav", wave);
  folder_.Write("noext", wave);
  folder_.Write("b.ogg", ogg);
  folder_.Write("c.OGG", ogg);
  folder_.Write("d.wav", ogg);
  struct Case {
    const char* name;
    bool opens;
    int type;
    double seconds;
    // Channels x 2 bytes x sample rate: 2 x 2 x 44100 = 176400 for the wave, 1 x 2 x 22050 = 44100
    // for the decoded Ogg.
    DWORD bytes_per_second;
  } cases[] = {
      {"a.wav", true, IAudioFile::kTypeWave, 2.0, 176400}, {"noext", true, IAudioFile::kTypeWave, 2.0, 176400},
      {"b.ogg", true, IAudioFile::kTypeOgg, 1.0, 44100},   {"c.OGG", true, IAudioFile::kTypeOgg, 1.0, 44100},
      {"d.wav", false, 0, 0.0, 0},                         {"missing.ogg", false, 0, 0.0, 0},
  };
  for (const Case& c : cases) {
    CAudioFile file;
    EXPECT_EQ(file.Open(c.name), c.opens) << c.name;
    EXPECT_EQ(file.GetType(), c.type) << c.name;
    EXPECT_NEAR(file.GetTotalTime(), c.seconds, 1e-6) << c.name;
    EXPECT_EQ(file.GetFormat().nAvgBytesPerSec, c.bytes_per_second) << c.name;
    if (c.opens) {
      EXPECT_EQ(file.GetFormat().wFormatTag, WAVE_FORMAT_PCM);
      EXPECT_EQ(file.GetFormat().wBitsPerSample, 16);
      EXPECT_TRUE(file.IsOpen());
    }
  }
  EXPECT_TRUE(HasDebugLine("CAudioFileWAVE::Open()"));  // the Ogg named .wav
}

TEST_F(AudioFileTest, WaveReadEndsAtTheDataEndAndStartsOverAfterIt) {
  const int frames = 44100;  // 1 s
  folder_.Write("count.wav", Wave(Counting(2, 44100, 1.0), 2, 44100));
  CAudioFile file;
  ASSERT_TRUE(file.Open("count.wav"));
  ASSERT_TRUE(file.SeekTime(0.9));
  bool end = false;
  // 0.9 s is frame 39690, which leaves 4410 of the 44100 frames. The request is for twice that, so
  // a read without looping must come back short with the end flag set.
  std::vector<std::int16_t> s = ReadSamples(file, 8820 * 4, false, &end);
  EXPECT_TRUE(end);
  ASSERT_EQ(s.size(), 4410u * 2);  // up to the end only
  // Frame numbers above 32767 wrap in a 16-bit sample, so they are compared as unsigned: 39690 is
  // stored as -25846 and cast back.
  EXPECT_EQ(static_cast<std::uint16_t>(s[0]), 39690);
  EXPECT_EQ(static_cast<std::uint16_t>(s.back() * -1), static_cast<std::uint16_t>(frames - 1));
  s = ReadSamples(file, 8, false, &end);
  EXPECT_FALSE(end);
  EXPECT_EQ(s[0], 0);  // the next read starts at the first sample
  EXPECT_EQ(s[2], 1);

  // A looping read of 1.5 s from the 1-s sound wraps once and fills the whole request.
  ASSERT_TRUE(file.SeekTime(0.0));
  s = ReadSamples(file, 66150 * 4, true, &end);
  EXPECT_FALSE(end);
  ASSERT_EQ(s.size(), 66150u * 2);
  // The indexes cover both ends of the read and the wrap: 44099 is the last frame of the sound,
  // 44100 must hold 0 again, and 66149 must hold 22049.
  for (int k : {0, 44099, 44100, 44101, 66149}) {
    EXPECT_EQ(static_cast<std::uint16_t>(s[k * 2]), static_cast<std::uint16_t>(k % frames)) << k;
    EXPECT_EQ(static_cast<std::int16_t>(-s[k * 2 + 1]), static_cast<std::int16_t>(k % frames)) << k;
  }
}

TEST_F(AudioFileTest, WaveSeekLandsOnWholeSampleFrames) {
  folder_.Write("count.wav", Wave(Counting(2, 44100, 1.0), 2, 44100));
  CAudioFile file;
  ASSERT_TRUE(file.Open("count.wav"));
  // 3 ms is 529.2 bytes: the read starts at byte 528, frame 132, channels in order.
  ASSERT_TRUE(file.SeekTime(0.003));
  bool end = false;
  std::vector<std::int16_t> s = ReadSamples(file, 16, false, &end);
  // Starting at byte 529 would split a sample, and starting at 530 would swap left and right; 132
  // followed by -132 rules out both.
  EXPECT_EQ(s[0], 132);
  EXPECT_EQ(s[1], -132);
  EXPECT_EQ(s[2], 133);
  EXPECT_NEAR(file.GetCurrentTime(), 0.003, 0.001);
}

TEST_F(AudioFileTest, WaveDataSizeIsLimitedToTheBytesPresent) {
  soundgen::WaveOptions inflated;
  inflated.claimed_data_bytes = 2 * 44100 * 4;  // twice what follows
  folder_.Write("short.wav", Wave(Counting(2, 44100, 1.0), 2, 44100, inflated));
  CAudioFile file;
  ASSERT_TRUE(file.Open("short.wav"));
  // The length comes from the 176400 bytes really present; the 352800 claimed by the header would
  // give 2 s.
  EXPECT_NEAR(file.GetTotalTime(), 1.0, 1e-6);
  bool end = false;
  std::vector<std::int16_t> s = ReadSamples(file, 2 * 44100 * 4, false, &end);
  EXPECT_TRUE(end);
  EXPECT_EQ(s.size(), 44100u * 2);  // what was read, not what was asked
}

TEST_F(AudioFileTest, WaveVariantsTheReaderAcceptsAndRefuses) {
  std::vector<std::int16_t> samples = Counting(2, 44100, 0.1);
  soundgen::WaveOptions list_chunk;
  list_chunk.extra_chunk_bytes = 24;  // keeps "data" on the 4-byte grid
  soundgen::WaveOptions eight_bit;
  eight_bit.bits = 8;
  std::vector<std::uint8_t> not_riff = Wave(samples, 2, 44100);
  std::memcpy(not_riff.data(), "RIFX", 4);
  std::vector<std::uint8_t> header_only = Wave(samples, 2, 44100);
  // Thirty bytes stop short of the "data" chunk, which starts at byte 36 in a plain PCM wave file.
  header_only.resize(30);
  folder_.Write("list.wav", Wave(samples, 2, 44100, list_chunk));
  folder_.Write("mono8.wav", Wave(Counting(1, 8000, 0.1), 1, 8000, eight_bit));
  folder_.Write("notriff.wav", not_riff);
  folder_.Write("cut.wav", header_only);
  folder_.Write("empty.wav", {});

  CAudioFile list;
  ASSERT_TRUE(list.Open("list.wav"));
  bool end = false;
  std::vector<std::int16_t> s = ReadSamples(list, 8, false, &end);
  EXPECT_EQ(s[2], 1);

  CAudioFile mono8;
  ASSERT_TRUE(mono8.Open("mono8.wav"));
  EXPECT_EQ(mono8.GetFormat().nBlockAlign, 1);
  EXPECT_EQ(mono8.GetFormat().nAvgBytesPerSec, 8000u);

  CAudioFile bad;
  EXPECT_FALSE(bad.Open("notriff.wav"));
  EXPECT_TRUE(HasDebugLine("CAudioFileWAVE::Open()"));
  EXPECT_FALSE(bad.Open("empty.wav"));
  // A header without a data chunk still opens, but with no format and no data.
  platform::ClearDebugOutputLines();
  ASSERT_TRUE(bad.Open("cut.wav"));
  EXPECT_EQ(bad.GetFormat().nAvgBytesPerSec, 0u);
  EXPECT_EQ(bad.GetTotalTime(), 0.0);
  char buffer[16];
  // Looping over empty data must return 0 at once; a loop that waits for the buffer to fill would
  // never end.
  EXPECT_EQ(bad.Read(buffer, sizeof(buffer), true, &end), 0u);
  EXPECT_TRUE(HasDebugLine("data"));
}

TEST_F(AudioFileTest, OggDecodesTheToneAndLoops) {
  folder_.Write("tone.ogg", soundgen::MakeOgg(Tone(1000, 0.5, 2, 44100, 1.0), 2, 44100));
  CAudioFile file;
  ASSERT_TRUE(file.Open("tone.ogg"));
  bool end = false;
  std::vector<std::int16_t> s = ReadSamples(file, 44100 * 4, false, &end);
  ASSERT_EQ(s.size(), 44100u * 2);
  EXPECT_NEAR(Frequency(s, 0), 1000.0, 2.0);
  // A sine at half of full scale has an RMS of about 11585; the tolerance of 600, about 5 %,
  // allows for lossy coding.
  EXPECT_NEAR(Rms(s, 1, 1000, 40000), 0.5 * 32767 / std::sqrt(2.0), 600);
  EXPECT_NEAR(file.GetCurrentTime(), 1.0, 0.01);
  // The read before took exactly the whole second, so this one finds nothing left: no bytes, and
  // the end flag set.
  s = ReadSamples(file, 4000, false, &end);
  EXPECT_TRUE(end);
  EXPECT_TRUE(s.empty());
  // Looping keeps delivering across the end.
  ASSERT_TRUE(file.SeekTime(0.5));
  s = ReadSamples(file, 44100 * 4, true, &end);
  EXPECT_FALSE(end);
  EXPECT_EQ(s.size(), 44100u * 2);
  // From 0.5 s, one second of looped sound passes the end at 1.0 s and stops at 0.5 s again.
  EXPECT_NEAR(file.GetCurrentTime(), 0.5, 0.01);
}

TEST_F(AudioFileTest, BadOggFilesFailWithADebugLine) {
  std::vector<std::uint8_t> ogg = soundgen::MakeOgg(Tone(440, 0.5, 2, 44100, 1.0), 2, 44100);
  std::vector<std::uint8_t> cut(ogg.begin(), ogg.begin() + 200);
  folder_.Write("cut.ogg", cut);
  folder_.Write("wave.ogg", Wave(Tone(440, 0.5, 2, 44100, 0.5), 2, 44100));
  folder_.Write("empty.ogg", {});
  for (const char* name : {"cut.ogg", "wave.ogg", "empty.ogg"}) {
    platform::ClearDebugOutputLines();
    CAudioFile file;
    EXPECT_FALSE(file.Open(name)) << name;
    EXPECT_EQ(file.GetType(), 0);
    char buffer[64];
    // Read() on a file that did not open returns 0 even when looping, and here it is given a null
    // end pointer.
    EXPECT_EQ(file.Read(buffer, sizeof(buffer), true, nullptr), 0u);
    if (std::strcmp(name, "empty.ogg") != 0) {
      EXPECT_TRUE(HasDebugLine("CAudioFileOGG::Open()")) << name;
    }
  }
}

TEST_F(AudioFileTest, PakMembersReadLikeLooseFiles) {
  std::vector<std::uint8_t> ogg = soundgen::MakeOgg(Tone(440, 0.5, 2, 44100, 1.0), 2, 44100);
  std::vector<std::uint8_t> wave = Wave(Counting(2, 44100, 0.5), 2, 44100);
  folder_.Write("tone.ogg", ogg);
  folder_.WritePak("pk", {{"tone.ogg", ogg}, {"count.wav", wave}});
  CAudioFile loose, packed;
  ASSERT_TRUE(loose.Open("tone.ogg"));
  ASSERT_TRUE(packed.Open("pk\\tone.ogg"));
  EXPECT_EQ(packed.GetFileSize(), ogg.size());
  EXPECT_DOUBLE_EQ(packed.GetTotalTime(), loose.GetTotalTime());
  bool end = false;
  EXPECT_EQ(ReadSamples(packed, 20000, false, &end), ReadSamples(loose, 20000, false, &end));
  ASSERT_TRUE(packed.SeekTime(0.25));
  ASSERT_TRUE(loose.SeekTime(0.25));
  EXPECT_EQ(ReadSamples(packed, 4000, false, &end), ReadSamples(loose, 4000, false, &end));

  CAudioFile count;
  ASSERT_TRUE(count.Open("pk\\count.wav"));
  ASSERT_TRUE(count.SeekTime(0.1));
  std::vector<std::int16_t> s = ReadSamples(count, 8, false, &end);
  // 0.1 s is frame 4410, which comes out only if the seek is counted from the member's own data
  // and not from the start of the archive.
  EXPECT_EQ(s[0], 4410);
}

}  // namespace
}  // namespace audio_test
