/*
 * Plays generated files through the wave sound classes and checks the samples that come out and
 * the state the objects report. A test opens a file, sets volume or pan, calls Play, and then Run
 * moves playback on and returns the interleaved 16-bit output for Frequency and Rms to measure.
 * CWaveSoundDS is given the device directly and wraps an inner static or streaming sound. CSound
 * and CSharedSound reach the device through their window, so SetWindow comes before Open, and they
 * store a volume apart from the one applied to the wave sound. The mute and activation tests
 * compare those two volumes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "audio/shared_sound.h"
#include "audio/sound.h"
#include "audio/wave_sound.h"
#include "audio/wave_sound_ds.h"
#include "audio/wave_sound_ds_static.h"
#include "audio/wave_sound_ds_stream.h"
#include "audio_fixture.h"

namespace audio_test {
namespace {

using Sound::CSharedSound;
using Sound::CSound;
using Sound::CWaveSoundDS;
using Sound::CWaveSoundDSStatic;
using Sound::CWaveSoundDSStream;


// Gives the tests a one-second stereo tone of 1000 Hz at half amplitude. Muting is global, not per
// sound, so TearDown lifts it even when a failed assertion leaves a test between mute and unmute;
// otherwise the next test would start silent.
class WaveSoundTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    folder_.Write("tone.wav", Wave(Tone(1000, 0.5, 2, 44100, 1.0), 2, 44100));
  }
  void TearDown() override {
    Sound::UnmuteAllWaveSounds();
    SoundTest::TearDown();
  }
};

TEST_F(WaveSoundTest, ShortFilePlaysWholeAtItsFrequencyAndStopsAtItsEnd) {
  CWaveSoundDS sound(device_);
  ASSERT_TRUE(sound.Open("tone.wav"));
  ASSERT_NE(dynamic_cast<CWaveSoundDSStatic*>(sound.GetInner()), nullptr);
  EXPECT_NEAR(sound.GetLength(), 1.0, 1e-9);
  EXPECT_EQ(sound.GetFileName(), "tone.wav");
  ASSERT_TRUE(sound.Play(false, 0.0));
  EXPECT_TRUE(sound.IsPlaying());
  std::vector<std::int16_t> out = Run(1200);
  // The output is interleaved, so one second is 44100 frames of 2 samples, 88200 in all. Run has
  // to cover more than that second, both for this range to exist and to leave a tail that can be
  // checked for silence.
  std::vector<std::int16_t> played(out.begin(), out.begin() + 44100 * 2);
  EXPECT_NEAR(Frequency(played, 0), 1000.0, 1.0);
  EXPECT_NEAR(Rms(played, 0), kToneRms, 20);
  EXPECT_NEAR(Rms(played, 1), kToneRms, 20);
  EXPECT_EQ(Rms(out, 0, 44100), 0.0);  // nothing after the end
  EXPECT_FALSE(sound.IsPlaying());
  EXPECT_EQ(sound.GetPosition(), 0.0);
}

TEST_F(WaveSoundTest, VolumeAndPanSetTheLevelOfEachChannel) {
  struct Case {
    int volume, pan;
    // Volume and pan are in hundredths of a decibel, and pan only lowers the opposite channel. For
    // {-600, 2000} the right stays at -6 dB while the left gets -6 - 20 = -26 dB; for {0, -1000}
    // only the right drops, by 10 dB.
    double left_db, right_db;
  } cases[] = {{0, 0, 0, 0}, {-600, 0, -6, -6}, {-600, 2000, -26, -6}, {0, -1000, 0, -10}};
  CWaveSoundDS sound(device_);
  ASSERT_TRUE(sound.Open("tone.wav"));
  for (const Case& c : cases) {
    ASSERT_TRUE(sound.SetVolume(c.volume));
    ASSERT_TRUE(sound.SetPan(c.pan));
    EXPECT_EQ(sound.GetVolume(), c.volume);
    EXPECT_EQ(sound.GetPan(), c.pan);
    // From the second case on, the loop of the previous case is still running, so volume and pan
    // are changed on a playing sound and Play starts it again without a Stop.
    ASSERT_TRUE(sound.Play(true, 0.0));
    std::vector<std::int16_t> out = Run(200);
    EXPECT_NEAR(20 * std::log10(Rms(out, 0) / kToneRms), c.left_db, 0.1) << c.volume << " " << c.pan;
    EXPECT_NEAR(20 * std::log10(Rms(out, 1) / kToneRms), c.right_db, 0.1) << c.volume << " " << c.pan;
  }
  // Frequency control is off by default.
  EXPECT_FALSE(sound.SetFrequency(22050));
  EXPECT_EQ(sound.GetFrequency(), 0u);
}

TEST_F(WaveSoundTest, ThreeSecondsIsTheStreamingThreshold) {
  soundgen::Signal silence;
  silence.kind = soundgen::Signal::Kind::kSilence;
  // 131859 / 44100 is 2.99 s and 132300 / 44100 is exactly 3 s, so the pair also fixes that the
  // limit itself already streams.
  folder_.Write("short.wav", Wave(soundgen::MakeSamples(silence, 1, 44100, 131859), 1, 44100));  // 2.99 s
  folder_.Write("long.wav", Wave(soundgen::MakeSamples(silence, 1, 44100, 132300), 1, 44100));   // 3.00 s
  CWaveSoundDS a(device_);
  CWaveSoundDS b(device_);
  ASSERT_TRUE(a.Open("short.wav"));
  ASSERT_TRUE(b.Open("long.wav"));
  EXPECT_NE(dynamic_cast<CWaveSoundDSStatic*>(a.GetInner()), nullptr);
  EXPECT_NE(dynamic_cast<CWaveSoundDSStream*>(b.GetInner()), nullptr);
}

TEST_F(WaveSoundTest, PauseReplayAndStopKeepTheirPromises) {
  CWaveSoundDS sound(device_);
  ASSERT_TRUE(sound.Open("tone.wav"));
  EXPECT_FALSE(sound.Replay());  // not paused
  ASSERT_TRUE(sound.SetVolume(-300));
  ASSERT_TRUE(sound.Play(false, 0.0));
  Run(300);
  ASSERT_TRUE(sound.Pause());
  EXPECT_FALSE(sound.Pause());
  EXPECT_TRUE(sound.IsPaused());
  EXPECT_FALSE(sound.IsPlaying());
  double paused_at = sound.GetPosition();
  // Strictly more than the 0.3 s that were run, because the sound goes on playing while Pause
  // ramps its volume down.
  EXPECT_GT(paused_at, 0.3);
  EXPECT_EQ(sound.GetVolume(), -300);  // back after the ramp
  std::vector<std::int16_t> out = Run(100);
  EXPECT_EQ(Rms(out, 0), 0.0);
  // Stop on a paused sound clears the pause and leaves the position.
  EXPECT_TRUE(sound.Stop());
  EXPECT_FALSE(sound.IsPaused());
  EXPECT_DOUBLE_EQ(sound.GetPosition(), paused_at);

  ASSERT_TRUE(sound.Play(true, 0.5));
  EXPECT_TRUE(sound.IsLoop());
  Run(100);
  ASSERT_TRUE(sound.Pause());
  ASSERT_TRUE(sound.Replay());
  EXPECT_TRUE(sound.IsPlaying());
  ASSERT_TRUE(sound.Stop());
  EXPECT_FALSE(sound.IsPlaying());
  // Stopping a playing sound rewinds it, unlike the Stop on a paused sound above, which kept the
  // position.
  EXPECT_EQ(sound.GetPosition(), 0.0);
  EXPECT_EQ(sound.GetVolume(), -300);
}

TEST_F(WaveSoundTest, StartTimesLandOnWholeSampleFrames) {
  folder_.Write("count.wav", Wave(Counting(2, 44100, 1.0), 2, 44100));
  CWaveSoundDS sound(device_);
  ASSERT_TRUE(sound.Open("count.wav"));
  // 0.003 s * 44100 is 132.3, which must become frame 132. Cutting at bytes instead would give
  // 529, one byte into the frame that starts at 528, and scramble every sample. In the counting
  // file the left channel holds the frame number and the right its negative, so the output names
  // the frame it started on.
  ASSERT_TRUE(sound.Play(false, 0.003));
  std::vector<std::int16_t> out = Run(10);
  EXPECT_EQ(out[0], 132);
  EXPECT_EQ(out[1], -132);
  EXPECT_EQ(out[2], 133);
}

TEST_F(WaveSoundTest, LostBufferIsRebuiltFromTheFileWithoutEndlessRestores) {
  CWaveSoundDS sound(device_);
  ASSERT_TRUE(sound.Open("tone.wav"));
  ASSERT_TRUE(sound.SetVolume(-600));
  // The platform restore keeps failing; the sound rebuilds its buffer from the file.
  platform::LoseAllSoundBuffers(100);
  EXPECT_FALSE(sound.IsPlaying());
  EXPECT_EQ(sound.GetVolume(), -600);
  platform::LoseAllSoundBuffers(100);
  ASSERT_TRUE(sound.Play(true, 0.0));  // lost at play: restored once and played again
  std::vector<std::int16_t> out = Run(100);
  // The level proves two things: the samples were read from the file again, since silence would
  // give minus infinity here, and the volume set before the loss was applied to the rebuilt
  // buffer.
  EXPECT_NEAR(20 * std::log10(Rms(out, 0) / kToneRms), -6, 0.1);
}

TEST_F(WaveSoundTest, ReleasingTheDeviceClosesItsSounds) {
  CWaveSoundDS sound(device_);
  ASSERT_TRUE(sound.Open("tone.wav"));
  ASSERT_TRUE(sound.Play(true, 0.0));
  // The device goes while the sound is still open and looping. The sound must end up closed, with
  // no file name, and later calls on it must fail rather than reach the released device.
  Sound::CDirectSoundManager::GetInstance()->Finalize(TestWindow());
  EXPECT_FALSE(sound.IsPlaying());
  EXPECT_EQ(sound.GetFileName(), "");
  EXPECT_FALSE(sound.Play(true, 0.0));
  // The manager is a singleton, so without this the window would be left with no device after the
  // test.
  ASSERT_TRUE(Sound::CDirectSoundManager::GetInstance()->Initialize(TestWindow()));
}

TEST_F(WaveSoundTest, PackedOggAndWavePlayWhole) {
  std::vector<std::uint8_t> ogg = soundgen::MakeOgg(Tone(500, 0.5, 1, 22050, 1.0), 1, 22050);
  folder_.WritePak("se", {{"tone.ogg", ogg}, {"tone.wav", Wave(Tone(600, 0.25, 1, 11025, 1.0), 1, 11025)}});
  struct Case {
    const char* name;
    // The RMS of a sine is its peak over the square root of 2: about 11585 for the half-amplitude
    // file and 5792 for the quarter one.
    double hz, rms;
  } cases[] = {{"se\\tone.ogg", 500, 0.5 * 32767 / std::sqrt(2.0)}, {"se\\tone.wav", 600, 0.25 * 32767 / std::sqrt(2.0)}};
  for (const Case& c : cases) {
    CSound sound;
    sound.SetWindow(TestWindow());
    ASSERT_TRUE(sound.Open(c.name)) << c.name;
    ASSERT_TRUE(sound.Play(false, 0.0));
    std::vector<std::int16_t> out = Run(1100);
    // Keeps 0.1 s to 0.9 s, so the edges of the decoded sound don't disturb the measurement. Both
    // sources are mono and below 44100 Hz, so the checks also cover the rate conversion and,
    // through channel 1, the copy to the right side.
    std::vector<std::int16_t> body(out.begin() + 4410 * 2, out.begin() + 39690 * 2);
    EXPECT_NEAR(Frequency(body, 0), c.hz, c.hz * 0.002) << c.name;
    EXPECT_NEAR(Rms(body, 1), c.rms, c.rms * 0.03) << c.name;
    EXPECT_FALSE(sound.IsPlaying());
  }
}

TEST_F(WaveSoundTest, BadFilesFailWithADebugLineAndLeaveNoStaleAudio) {
  std::vector<std::uint8_t> ogg = soundgen::MakeOgg(Tone(440, 0.5, 2, 44100, 1.0), 2, 44100);
  std::vector<std::uint8_t> not_riff = Wave(Tone(440, 0.5, 2, 44100, 1.0), 2, 44100);
  std::memcpy(not_riff.data(), "JUNK", 4);
  std::vector<std::uint8_t> cut_header = not_riff;
  std::memcpy(cut_header.data(), "RIFF", 4);
  // Even the plain PCM header takes 44 bytes, so 40 bytes end inside it although the RIFF tag is
  // right again.
  cut_header.resize(40);
  folder_.Write("cut.ogg", std::vector<std::uint8_t>(ogg.begin(), ogg.begin() + 300));
  folder_.Write("junk.wav", not_riff);
  folder_.Write("cut.wav", cut_header);
  // Sound wave data under an .ogg name: the open must fail, not fall back on what the content
  // looks like.
  folder_.Write("wave.ogg", Wave(Tone(440, 0.5, 2, 44100, 1.0), 2, 44100));
  CSound sound;
  sound.SetWindow(TestWindow());
  for (const char* name : {"cut.ogg", "junk.wav", "cut.wav", "wave.ogg"}) {
    // Opened and started again in each round, since the failed open of the round before closed it.
    ASSERT_TRUE(sound.Open("tone.wav"));
    ASSERT_TRUE(sound.Play(true, 0.0));
    Run(50);
    platform::ClearDebugOutputLines();
    EXPECT_FALSE(sound.Open(name)) << name;
    EXPECT_FALSE(platform::DebugOutputLines().empty()) << name;
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_EQ(sound.GetFileName(), "");
    std::vector<std::int16_t> out = Run(50);
    EXPECT_EQ(Rms(out, 0), 0.0) << name;  // the old sound went with the failed open
  }
}

TEST_F(WaveSoundTest, MuteKeepsStoredVolumesAndUnmuteBringsThemBack) {
  CSound a, b;
  a.SetWindow(TestWindow());
  b.SetWindow(TestWindow());
  EXPECT_EQ(a.GetVolume(), 0);
  ASSERT_TRUE(a.Open("tone.wav"));
  ASSERT_TRUE(b.Open("tone.wav"));
  // Opposite pans keep the two sounds apart in the mix: the left channel measures a alone, the
  // right b alone.
  ASSERT_TRUE(b.SetPan(10000));  // b only on the right
  ASSERT_TRUE(b.SetVolume(-600));
  ASSERT_TRUE(a.SetPan(-10000));
  ASSERT_TRUE(a.Play(true, 0.0));
  ASSERT_TRUE(b.Play(true, 0.0));
  Sound::MuteAllWaveSounds();
  // Muting twice needs only one unmute below: it is a state, not a count.
  Sound::MuteAllWaveSounds();
  ASSERT_TRUE(a.SetVolume(-2000));  // stored while muted
  EXPECT_EQ(a.GetVolume(), -2000);
  EXPECT_EQ(a.GetWaveSound()->GetVolume(), DSBVOLUME_MIN);
  std::vector<std::int16_t> out = Run(100);
  EXPECT_EQ(Rms(out, 0), 0.0);
  EXPECT_EQ(Rms(out, 1), 0.0);
  Sound::UnmuteAllWaveSounds();
  out = Run(100);
  EXPECT_NEAR(20 * std::log10(Rms(out, 0) / kToneRms), -20, 0.1);
  EXPECT_NEAR(20 * std::log10(Rms(out, 1) / kToneRms), -6, 0.1);
  a.Close();
  EXPECT_EQ(a.GetVolume(), 0);
}

TEST_F(WaveSoundTest, ActivationMessagesReapplyTheStoredVolume) {
  CSharedSound sound;
  sound.SetWindow(TestWindow());
  ASSERT_TRUE(sound.Open("tone.wav"));
  ASSERT_TRUE(sound.SetVolume(-1000));
  ASSERT_TRUE(sound.GetWaveSound()->GetInner()->SetVolume(-5000));  // behind the object's back
  EXPECT_EQ(sound.OnMessage(TestWindow(), 15, 0, 0), 0);
  // Message 15 leaves the applied volume alone, while 6 and 28 below write the stored -1000 back.
  // The inner volume is spoiled again between those two so that the second has something to undo.
  EXPECT_EQ(sound.GetWaveSound()->GetVolume(), -5000);
  EXPECT_EQ(sound.OnMessage(TestWindow(), 6, 1, 0), 0);
  EXPECT_EQ(sound.GetWaveSound()->GetVolume(), -1000);
  ASSERT_TRUE(sound.GetWaveSound()->GetInner()->SetVolume(-5000));
  EXPECT_EQ(sound.OnMessage(TestWindow(), 28, 0, 0), 0);
  EXPECT_EQ(sound.GetWaveSound()->GetVolume(), -1000);
}

// Entries freed at the end and in the middle of the table are taken again; muting reaches
// every live sound whichever entry it holds.
TEST_F(WaveSoundTest, MuteReachesSoundsInFreedAndRetakenEntries) {
  auto open = [](int volume) {
    auto s = std::make_unique<CSound>();
    s->SetWindow(TestWindow());
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to return
    // the sound.
    EXPECT_TRUE(s->Open("tone.wav"));
    EXPECT_TRUE(s->SetVolume(volume));
    return s;
  };
  // The declarators are evaluated from left to right, so b and c open after a, and d and e open
  // only once b and c are gone.
  auto a = open(-100), b = open(-200), c = open(-300);
  b.reset();
  c.reset();
  auto d = open(-400), e = open(-500);
  Sound::MuteAllWaveSounds();
  for (CSound* s : {a.get(), d.get(), e.get()}) EXPECT_EQ(s->GetWaveSound()->GetVolume(), DSBVOLUME_MIN);
  Sound::UnmuteAllWaveSounds();
  // The volumes all differ, so a sound given another entry's volume would show.
  EXPECT_EQ(a->GetWaveSound()->GetVolume(), -100);
  EXPECT_EQ(d->GetWaveSound()->GetVolume(), -400);
  EXPECT_EQ(e->GetWaveSound()->GetVolume(), -500);
}

TEST_F(WaveSoundTest, WindowWithoutDeviceCannotOpen) {
  CSound sound;
  // No device was initialized for this window handle. Open has to fail without leaving a wave
  // sound behind, and Play must then return false.
  sound.SetWindow(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x9999)));
  EXPECT_FALSE(sound.Open("tone.wav"));
  EXPECT_EQ(sound.GetWaveSound(), nullptr);
  EXPECT_FALSE(sound.Play(false, 0.0));
}

TEST_F(WaveSoundTest, MuteTableIsSafeWhileAWorkerOpensAndClosesSounds) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 40; ++i) {
      CSharedSound s;
      s.SetWindow(TestWindow());
      s.Open("tone.wav");
      s.SetVolume(-100);
      s.Close();
    }
    done = true;
  });
  // Each pass ends with an unmute, so the table is left unmuted however the worker's timing falls.
  while (!done) {
    Sound::MuteAllWaveSounds();
    Sound::UnmuteAllWaveSounds();
  }
  worker.join();
  // Opened after the join, this sound shows that the table still registers, mutes and restores
  // once the contention is over.
  CSound kept;
  kept.SetWindow(TestWindow());
  ASSERT_TRUE(kept.Open("tone.wav"));
  ASSERT_TRUE(kept.SetVolume(-700));
  Sound::MuteAllWaveSounds();
  EXPECT_EQ(kept.GetWaveSound()->GetVolume(), DSBVOLUME_MIN);
  Sound::UnmuteAllWaveSounds();
  EXPECT_EQ(kept.GetWaveSound()->GetVolume(), -700);
}

}  // namespace
}  // namespace audio_test
