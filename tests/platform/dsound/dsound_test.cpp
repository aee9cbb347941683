/*
 * Checks the DirectSound implementation by playing buffers and comparing the mixed output sample
 * by sample. The fixture puts the platform on a manual clock and opens a device at priority level,
 * so time moves only when a test advances it. Tests go through the same path: Make creates a
 * buffer, Write fills it through Lock and Unlock, Play starts it, and Run steps the clock, pumps
 * the mixer and returns the capture. The capture is interleaved 16-bit stereo at 44100 Hz, so 10
 * ms is exactly 441 frames or 882 samples. Clock, capture and injected failures belong to the
 * platform layer and not to the device, so they are reset around each test.
 */
#include "platform/dsound/dsound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

// A made-up handle with no window behind it. The tests rely on SetCooperativeLevel accepting it as
// it is.
HWND FakeWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234)); }

// Derives the dependent fields so that they agree: 2 channels of 16 bits give a block align of 2 *
// 16 / 8 = 4, and at 44100 Hz a byte rate of 176400. Descriptions whose align does not match are
// refused, so tests that want a bad format change a field afterwards.
WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  WORD align = static_cast<WORD>(channels * bits / 8);
  return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

class DirectSoundTest : public ::testing::Test {
 protected:
  // The manual clock is set before the device exists, so the buffers run on it from the start. A
  // failed ASSERT here keeps the test body from running with a null device.
  void SetUp() override {
    platform::SetDebugOutputEcho(false);
    platform::UseManualClock(5000);
    platform::ResetDirectSoundForTest();
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds_, nullptr), DS_OK);
    // Priority level is what lets the primary buffer test call SetFormat; at normal level that
    // call is refused.
    ASSERT_EQ(ds_->SetCooperativeLevel(FakeWindow(), DSSCL_PRIORITY), DS_OK);
  }
  // Buffers go before their device. ds_ can be null here, either because creation failed or
  // because a test released the device itself and cleared the pointer.
  void TearDown() override {
    for (IDirectSoundBuffer* b : buffers_) b->Release();
    if (ds_ != nullptr) ds_->Release();
    platform::ResetDirectSoundForTest();
    platform::UseRealClock();
  }

  // The fixture keeps the reference to the returned buffer and releases it in TearDown; a test
  // that releases one itself must first take it out of buffers_. The default flags allow volume
  // and pan but not frequency, which is why the conversion test adds DSBCAPS_CTRLFREQUENCY.
  IDirectSoundBuffer* Make(const WAVEFORMATEX& format, DWORD bytes, DWORD flags = 0x180C8) {
    // lpwfxFormat is a pointer to non-const, so the description gets a local copy. It lives only
    // until Make returns.
    WAVEFORMATEX f = format;
    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    if (b != nullptr) buffers_.push_back(b);
    return b;
  }

  // Writes `samples` (interleaved int16) at `offset` through Lock/Unlock.
  void Write(IDirectSoundBuffer* b, DWORD offset, const std::vector<std::int16_t>& samples) {
    DWORD bytes = static_cast<DWORD>(samples.size() * 2);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // A span that runs past the end of the buffer comes back as two parts, the tail and then the
    // start, and together they must cover the whole request.
    ASSERT_EQ(b->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
    ASSERT_EQ(n1 + n2, bytes);
    std::memcpy(p1, samples.data(), n1);
    // n2 is 0 when the span did not wrap, and p2 may then be null. The second part continues the
    // source where the first stopped, n1 bytes in.
    if (n2) std::memcpy(p2, reinterpret_cast<const BYTE*>(samples.data()) + n1, n2);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  }

  // Advances the clock in 10 ms steps and returns what was mixed meanwhile.
  std::vector<std::int16_t> Run(DWORD ms) {
    // Drops what earlier calls mixed, so index 0 of the result is the first sample of this run.
    platform::ClearSoundCapture();
    // The time is rounded up to whole steps: Run(30) mixes three blocks of 441 frames, and Run(15)
    // would mix two.
    for (DWORD t = 0; t < ms; t += 10) {
      platform::AdvanceManualClock(10);
      platform::PumpSoundMixer();
    }
    return platform::SoundCapture();
  }

  // Owned by the fixture. Set it to null after releasing it in a test, or TearDown releases it
  // again.
  IDirectSound8* ds_ = nullptr;
  std::vector<IDirectSoundBuffer*> buffers_;
};

// A stereo counting source: frame k holds k on the left and -k on the right.
std::vector<std::int16_t> Counting(int frames, int start = 0) {
  std::vector<std::int16_t> s;
  for (int k = start; k < start + frames; ++k) {
    // From k = 32768 on the cast wraps to negative values. The test that asks for 44100 frames
    // compares only frame 4410, well below that.
    s.push_back(static_cast<std::int16_t>(k));
    s.push_back(static_cast<std::int16_t>(-k));
  }
  return s;
}

// Starts 100 frames before the end of a 1000-frame buffer and plays 4410 frames, so the wrap is
// crossed five times, at i = 100, 1100, 2100, 3100 and 4100. None of these falls on a 441-frame
// block edge, so the mixer has to wrap inside a block.
TEST_F(DirectSoundTest, LoopingBufferPlaysEverySampleInOrderAcrossTheWrap) {
  const int frames = 1000;
  IDirectSoundBuffer* b = Make(Pcm(2, 44100, 16), frames * 4);
  Write(b, 0, Counting(frames));
  // Positions are in bytes, hence frame 900 times 4 bytes per frame.
  ASSERT_EQ(b->SetCurrentPosition(900 * 4), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  std::vector<std::int16_t> out = Run(100);
  ASSERT_EQ(out.size(), 4410u * 2);
  for (std::size_t i = 0; i < 4410; ++i) {
    // The expected frame number: i = 99 gives 999, and i = 100 gives 0 again.
    int k = static_cast<int>((900 + i) % frames);
    ASSERT_EQ(out[i * 2], k) << i;
    ASSERT_EQ(out[i * 2 + 1], -k) << i;
  }
  DWORD status = 0;
  ASSERT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
}

// With the capture off (the player's case) the mix goes on, the buffer's cursor moves, and
// nothing is kept; turned on again it keeps what follows.
TEST_F(DirectSoundTest, CaptureOffKeepsNothingWhileTheMixGoesOn) {
  // One second of sound, so the 110 ms played here never reach the wrap and the cursor can be
  // compared directly.
  const int frames = 44100;
  IDirectSoundBuffer* b = Make(Pcm(2, 44100, 16), frames * 4);
  Write(b, 0, Counting(frames));
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  platform::SetSoundCapture(false);
  EXPECT_TRUE(Run(100).empty());
  DWORD play = 0, write = 0;
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  // 100 ms at 44100 Hz is 4410 frames, or 17640 bytes, although nothing was captured meanwhile.
  EXPECT_EQ(play, 4410u * 4);
  platform::SetSoundCapture(true);
  const std::vector<std::int16_t> out = Run(10);
  ASSERT_EQ(out.size(), 441u * 2);
  EXPECT_EQ(out[0], 4410);  // goes on where the mix was
}

// Locks 20 frames from frame 990 of 1000: ten are left before the end, so the second part holds
// frames 0 to 9.
TEST_F(DirectSoundTest, LockAcrossTheWrapReturnsTwoPartsThatLandInPlace) {
  const int frames = 1000;
  IDirectSoundBuffer* b = Make(Pcm(2, 44100, 16), frames * 4);
  Write(b, 0, Counting(frames));
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(b->Lock(990 * 4, 20 * 4, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 10u * 4);
  EXPECT_EQ(n2, 10u * 4);
  // A locked region starts with the buffer's current content.
  std::int16_t first[2];
  std::memcpy(first, p1, 4);
  EXPECT_EQ(first[0], 990);
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  // Puts 5000 to 5009 in frames 990 to 999 and 5010 to 5019 in frames 0 to 9. Playing from 985
  // must then give five old frames, the twenty new ones, and old frame 10.
  Write(b, 990 * 4, Counting(20, 5000));
  ASSERT_EQ(b->SetCurrentPosition(985 * 4), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  std::vector<std::int16_t> out = Run(10);
  std::vector<int> want = {985, 986, 987, 988, 989};
  for (int k = 5000; k < 5020; ++k) want.push_back(k);
  want.push_back(10);
  // Only the 26 frames around the new data are compared, on the left channel; the block holds 441.
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(out[i * 2], want[i]) << i;
}

TEST_F(DirectSoundTest, LockRefusesBadSpansAndLostBuffers) {
  IDirectSoundBuffer* b = Make(Pcm(2, 44100, 16), 4000);
  void *p1, *p2;
  DWORD n1, n2;
  // In order: an empty span, one that is a frame longer than the buffer, an offset just past the
  // last byte, and an offset further out.
  struct Case {
    DWORD offset, bytes;
  } cases[] = {{0, 0}, {0, 4004}, {4000, 4}, {5000, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(b->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM) << c.offset << " " << c.bytes;
  }
  // The second argument is the number of Restore calls that will be refused, which does not matter
  // here because Restore is not called.
  platform::LoseSoundBuffer(b, 0);
  EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
}

// The buffer lasts exactly one 10 ms block. Of the three blocks mixed, the first 882 samples are
// the tone and the rest must be silence.
TEST_F(DirectSoundTest, OneShotBufferStopsAtItsEndWithPositionZero) {
  IDirectSoundBuffer* b = Make(Pcm(2, 44100, 16), 441 * 4);
  std::vector<std::int16_t> tone(441 * 2, 1000);
  Write(b, 0, tone);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  std::vector<std::int16_t> out = Run(30);
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], i < 441 * 2 ? 1000 : 0) << i;
  // The values start non-zero, so the zeros expected below must have been written by the calls.
  DWORD status = 7, play = 1, write = 1;
  ASSERT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 0u);
}

TEST_F(DirectSoundTest, CursorsFollowTheClockAndPositionsAlignToFrames) {
  IDirectSoundBuffer* b = Make(Pcm(2, 44100, 16), 44100 * 4);
  // 529 is not a multiple of the 4-byte frame and is rounded down to 528. Without that, playback
  // would start inside a sample and mix up the channels.
  ASSERT_EQ(b->SetCurrentPosition(529), DS_OK);
  DWORD play, write;
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 528u);
  EXPECT_EQ(write, 528u);  // stopped: nothing is ahead
  ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // The mixer is not pumped here, so the cursor has to be worked out from the clock: 250 ms is
  // 11025 frames.
  platform::AdvanceManualClock(250);
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 11025u * 4);
  EXPECT_EQ(write, (11025u + 882u) * 4);  // 20 ms ahead
  ASSERT_EQ(b->Stop(), DS_OK);
  platform::AdvanceManualClock(250);
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 11025u * 4);  // Stop keeps the position
  // The size itself is already out of range; the last valid position lies inside the buffer.
  EXPECT_EQ(b->SetCurrentPosition(44100 * 4), DSERR_INVALIDPARAM);
}

// Volume and pan are in hundredths of a decibel, so the factor is 10^(value / 2000): -600 gives
// 10^-0.3, about 0.501. A positive pan lowers the left channel and a negative one the right, and
// pan multiplies with volume: -2000 with pan -1000 gives 0.1 on the left and about 0.032 on the
// right. -10000 counts as silence.
TEST_F(DirectSoundTest, VolumeAndPanScaleTheChannels) {
  struct Case {
    LONG volume, pan;
    double left, right;
  } cases[] = {
      {0, 0, 1.0, 1.0},
      {-600, 0, std::pow(10.0, -0.3), std::pow(10.0, -0.3)},
      {0, 2000, 0.1, 1.0},
      {-2000, -1000, 0.1, 0.1 * std::pow(10.0, -0.5)},
      {-10000, 0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    IDirectSoundBuffer* b = Make(Pcm(2, 44100, 16), 441 * 4);
    Write(b, 0, std::vector<std::int16_t>(441 * 2, 20000));
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    ASSERT_EQ(b->SetPan(c.pan), DS_OK);
    LONG v = 1, p = 1;
    ASSERT_EQ(b->GetVolume(&v), DS_OK);
    ASSERT_EQ(b->GetPan(&p), DS_OK);
    EXPECT_EQ(v, c.volume);
    EXPECT_EQ(p, c.pan);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    std::vector<std::int16_t> out = Run(10);
    // Samples 100 and 101 are the left and right of frame 50. The tolerance of 1.5 leaves room for
    // rounding to whole samples.
    EXPECT_NEAR(out[100], 20000 * c.left, 1.5) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[101], 20000 * c.right, 1.5) << c.volume << " " << c.pan;
    // The buffers of earlier cases stay alive until TearDown. One left looping would be added to
    // the output of the next case.
    b->Stop();
  }
  // Volume can only attenuate, so anything above 0 is refused, and pan ends at -10000.
  EXPECT_EQ(buffers_[0]->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffers_[0]->SetPan(-10001), DSERR_INVALIDPARAM);
}

// Asks for the position and volume flags alone. Pan and frequency then fail for reading as well as
// for setting, and the notify interface is not offered.
TEST_F(DirectSoundTest, ControlsNotAskedForAreUnavailable) {
  IDirectSoundBuffer* b = Make(Pcm(2, 44100, 16), 4000, DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME);
  LONG pan;
  DWORD frequency;
  EXPECT_EQ(b->SetPan(100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->GetPan(&pan), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->GetFrequency(&frequency), DSERR_CONTROLUNAVAIL);
  void* notify = nullptr;
  EXPECT_EQ(b->QueryInterface(IID_IDirectSoundNotify, &notify), E_NOINTERFACE);
}

TEST_F(DirectSoundTest, OtherRatesAndFormatsAreConvertedToTheMix) {
  // 22050 Hz mono counting source in steps of 100: the mix interpolates halfway values.
  IDirectSoundBuffer* b = Make(Pcm(1, 22050, 16), 400 * 2, 0x180C8 | DSBCAPS_CTRLFREQUENCY);
  std::vector<std::int16_t> ramp;
  // The largest value is 399 * 50 = 19950, which fits in 16 bits.
  for (int k = 0; k < 400; ++k) ramp.push_back(static_cast<std::int16_t>(k * 50));
  Write(b, 0, ramp);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  std::vector<std::int16_t> out = Run(10);
  // At half the mix rate each source frame covers two output frames, so the source step of 50
  // becomes 25: output 3 lies halfway between 50 and 100, at 75. The mono source must appear
  // equally on both channels.
  for (int i = 0; i < 400; ++i) {
    ASSERT_EQ(out[i * 2], i * 25) << i;
    ASSERT_EQ(out[i * 2 + 1], i * 25) << i;
  }
  // SetFrequency changes the pace: 44100 plays the ramp at its own step.
  ASSERT_EQ(b->SetFrequency(44100), DS_OK);
  ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  // At 44100 Hz the 441 mixed frames outlast the ramp's 400, so this buffer has ended by itself
  // before the 8-bit one starts. Still playing, it would add to the value checked at the end.
  out = Run(10);
  // Index 20 is the left sample of frame 10, and 10 * 50 = 500.
  EXPECT_EQ(out[2 * 10], 500);
  ASSERT_EQ(b->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
  DWORD frequency = 0;
  ASSERT_EQ(b->GetFrequency(&frequency), DS_OK);
  EXPECT_EQ(frequency, 22050u);

  // 8-bit unsigned: 0x80 is silence, 0xC0 is +16384.
  IDirectSoundBuffer* b8 = Make(Pcm(2, 44100, 8), 441 * 2);
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(b8->Lock(0, 441 * 2, &p1, &n1, &p2, &n2, 0), DS_OK);
  // The lock covers the buffer from its start, so there is no second part to fill. Each byte 0xC0
  // becomes (192 - 128) * 256 = 16384.
  std::memset(p1, 0xC0, n1);
  ASSERT_EQ(b8->Unlock(p1, n1, p2, n2), DS_OK);
  ASSERT_EQ(b8->Play(0, 0, 0), DS_OK);
  out = Run(10);
  EXPECT_EQ(out[0], 16384);
}

TEST_F(DirectSoundTest, BuffersAreMixedAndClipped) {
  IDirectSoundBuffer* a = Make(Pcm(2, 44100, 16), 441 * 4);
  IDirectSoundBuffer* b = Make(Pcm(2, 44100, 16), 441 * 4);
  Write(a, 0, std::vector<std::int16_t>(441 * 2, 20000));
  Write(b, 0, std::vector<std::int16_t>(441 * 2, 20000));
  a->Play(0, 0, 0);
  b->Play(0, 0, 0);
  std::vector<std::int16_t> out = Run(10);
  // The sum is 40000. It must stop at the 16-bit maximum instead of wrapping round to a negative
  // value.
  EXPECT_EQ(out[0], 32767);
}

TEST_F(DirectSoundTest, LostBufferIsSilentUntilRestoredStoppedAndZeroed) {
  IDirectSoundBuffer* b = Make(Pcm(2, 44100, 16), 441 * 4);
  Write(b, 0, std::vector<std::int16_t>(441 * 2, 1000));
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // The 2 makes the next two Restore calls fail, and the third succeeds.
  platform::LoseSoundBuffer(b, 2);
  std::vector<std::int16_t> out = Run(20);
  for (std::int16_t s : out) ASSERT_EQ(s, 0);
  DWORD status = 0;
  ASSERT_EQ(b->GetStatus(&status), DS_OK);
  // The loss also clears the playing and looping bits; only the lost flag is reported.
  EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
  EXPECT_EQ(b->Restore(), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Restore(), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Restore(), DS_OK);
  ASSERT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  // Restore leaves the buffer stopped, so it has to be started again before its content can be
  // heard.
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  out = Run(10);
  for (std::int16_t s : out) ASSERT_EQ(s, 0);  // its content went with the loss
}

TEST_F(DirectSoundTest, ReleasedBufferIsSilentAtOnce) {
  IDirectSoundBuffer* b = Make(Pcm(2, 44100, 16), 441 * 4);
  Write(b, 0, std::vector<std::int16_t>(441 * 2, 1000));
  b->Play(0, 0, DSBPLAY_LOOPING);
  // Hands the reference over to the test; otherwise TearDown would release the buffer a second
  // time.
  buffers_.clear();
  b->Release();
  std::vector<std::int16_t> out = Run(10);
  for (std::int16_t s : out) ASSERT_EQ(s, 0);
}

TEST_F(DirectSoundTest, SecondaryBufferDescriptionsAreChecked) {
  WAVEFORMATEX good = Pcm(2, 44100, 16);
  WAVEFORMATEX zero{};
  WAVEFORMATEX extensible = good;
  extensible.wFormatTag = 0xFFFE;
  WAVEFORMATEX bad_align = good;
  // Two 16-bit channels need an align of 4, so 3 contradicts the other fields.
  bad_align.nBlockAlign = 3;
  // Beyond the bad formats, the sizes refused are zero, 2 bytes, which is less than one frame, and
  // 4 bytes more than 64 MiB.
  struct Case {
    WAVEFORMATEX* format;
    DWORD bytes;
    HRESULT want;
  } cases[] = {
      {&good, 4000, DS_OK},          {nullptr, 4000, DSERR_BADFORMAT},       {&zero, 4000, DSERR_BADFORMAT},
      {&extensible, 4000, DSERR_BADFORMAT}, {&bad_align, 4000, DSERR_BADFORMAT}, {&good, 0, DSERR_INVALIDPARAM},
      {&good, 2, DSERR_INVALIDPARAM}, {&good, 64u * 1024 * 1024 + 4, DSERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    DSBUFFERDESC desc{};
    // The full structure size is accepted here, as 36 is in the other tests.
    desc.dwSize = sizeof(DSBUFFERDESC);
    desc.dwFlags = 0x180C8;
    desc.dwBufferBytes = c.bytes;
    desc.lpwfxFormat = c.format;
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), c.want) << c.bytes;
    if (b != nullptr) {
      platform::SoundBufferInfo info{};
      ASSERT_TRUE(platform::GetSoundBufferInfo(b, &info));
      EXPECT_EQ(info.flags, 0x180C8u);
      WAVEFORMATEX back{};
      DWORD written = 0;
      ASSERT_EQ(b->GetFormat(&back, 18, &written), DS_OK);
      EXPECT_EQ(written, 18u);
      EXPECT_EQ(back.nAvgBytesPerSec, 176400u);
      // This buffer was not made through Make, so TearDown does not know it.
      b->Release();
    }
  }
}

TEST_F(DirectSoundTest, PrimaryBufferTakesTheFormatAtPriorityLevel) {
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  // A primary buffer is described without size or format; both stay zero from the initialisation.
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  WAVEFORMATEX f = Pcm(2, 44100, 16);
  f.cbSize = 18;  // ignored for PCM
  EXPECT_EQ(primary->SetFormat(&f), DS_OK);
  EXPECT_EQ(primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(primary->Stop(), DS_OK);
  // The level is checked when SetFormat is called, not when the buffer is created, so lowering it
  // afterwards makes the same call fail.
  ASSERT_EQ(ds_->SetCooperativeLevel(FakeWindow(), DSSCL_NORMAL), DS_OK);
  EXPECT_EQ(primary->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
  primary->Release();
}

TEST_F(DirectSoundTest, DeviceCapsAndForcedFailures) {
  DSCAPS caps{};
  caps.dwSize = 96;
  ASSERT_EQ(ds_->GetCaps(&caps), DS_OK);
  EXPECT_TRUE(caps.dwFlags & DSCAPS_SECONDARY16BIT);
  EXPECT_TRUE(caps.dwFlags & DSCAPS_SECONDARYSTEREO);
  EXPECT_EQ(caps.dwMaxHwMixingAllBuffers, 0u);
  platform::SetDirectSoundCaps(DSCAPS_SECONDARY16BIT | DSCAPS_SECONDARYSTEREO, 32);
  ASSERT_EQ(ds_->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwMaxHwMixingAllBuffers, 32u);

  // Arms a failure for the next call of the given kind. It is used up by that call, so the one
  // after it succeeds.
  platform::FailDirectSoundCall(platform::DirectSoundCall::kGetCaps, 1);
  EXPECT_TRUE(FAILED(ds_->GetCaps(&caps)));
  EXPECT_EQ(ds_->GetCaps(&caps), DS_OK);
  platform::FailDirectSoundCall(platform::DirectSoundCall::kSetCooperativeLevelPriority, 1);
  EXPECT_TRUE(FAILED(ds_->SetCooperativeLevel(FakeWindow(), DSSCL_PRIORITY)));
  EXPECT_EQ(ds_->SetCooperativeLevel(FakeWindow(), DSSCL_NORMAL), DS_OK);
  // Armed before the buffer is created: the failure waits for a Play and does not touch
  // CreateSoundBuffer.
  platform::FailDirectSoundCall(platform::DirectSoundCall::kPlay, 1);
  IDirectSoundBuffer* b = Make(Pcm(2, 44100, 16), 4000);
  EXPECT_TRUE(FAILED(b->Play(0, 0, 0)));
  EXPECT_EQ(b->Play(0, 0, 0), DS_OK);

  IDirectSound* other = nullptr;
  platform::FailDirectSoundCall(platform::DirectSoundCall::kCreate, 1);
  EXPECT_TRUE(FAILED(DirectSoundCreate(nullptr, &other, nullptr)));
  // Creation can fail in two stages. In both the caller's pointer stays null and no half-made
  // device is left, so the count below still shows only the fixture's.
  platform::FailDirectSoundCall(platform::DirectSoundCall::kInitialize, 1);
  EXPECT_TRUE(FAILED(DirectSoundCreate(nullptr, &other, nullptr)));
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(platform::LiveDirectSoundDevices(), 1);

  // The COM route gives an uninitialised device.
  IDirectSound* fresh = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound,
                             reinterpret_cast<void**>(&fresh)),
            S_OK);
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  IDirectSoundBuffer* none = nullptr;
  // The description has neither size nor format, yet the error is the uninitialised one, so the
  // device state is checked first.
  EXPECT_EQ(fresh->CreateSoundBuffer(&desc, &none, nullptr), DSERR_UNINITIALIZED);
  EXPECT_EQ(fresh->Initialize(nullptr), DS_OK);
  EXPECT_EQ(fresh->Initialize(nullptr), DSERR_ALREADYINITIALIZED);
  EXPECT_EQ(platform::LiveDirectSoundDevices(), 2);
  fresh->Release();
  EXPECT_EQ(platform::LiveDirectSoundDevices(), 1);
}

TEST_F(DirectSoundTest, BuffersOfAReleasedDeviceFallSilent) {
  IDirectSoundBuffer* b = Make(Pcm(2, 44100, 16), 441 * 4);
  Write(b, 0, std::vector<std::int16_t>(441 * 2, 1000));
  b->Play(0, 0, DSBPLAY_LOOPING);
  ds_->Release();
  // Keeps TearDown from releasing the device twice. The buffer object outlives its device and is
  // still released there, but it can no longer be played.
  ds_ = nullptr;
  std::vector<std::int16_t> out = Run(10);
  for (std::int16_t s : out) ASSERT_EQ(s, 0);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_INVALIDCALL);
}

}  // namespace
