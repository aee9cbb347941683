/*
 * Exercises the DirectSound wrappers on the simulated sound platform: the manager that keeps one
 * device per window, the device with its primary buffer, and the buffers made from it. The base
 * fixture puts a device on the test window before each test; tests that need other capabilities or
 * an injected failure set those first and then initialise a device on a second window. The int
 * results follow one scheme, 1 for success, -1 for a lost buffer and 0 for failure, while the bool
 * methods just return false.
 */
#include "audio/direct_sound.h"

#include <gtest/gtest.h>

#include "audio_fixture.h"

namespace audio_test {
namespace {

using Sound::CDirectSound;
using Sound::CDirectSoundBuffer;
using Sound::CDirectSoundConfig;
using Sound::CDirectSoundManager;

HWND OtherWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7001)); }

WAVEFORMATEX Stereo16() { return WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 18}; }

class DirectSoundDeviceTest : public SoundTest {
 protected:
  // The second device goes before the base class resets the simulated platform. Tests that left
  // none are fine, since Finalize() on an unregistered window does nothing.
  void TearDown() override {
    CDirectSoundManager::GetInstance()->Finalize(OtherWindow());
    SoundTest::TearDown();
  }
};

TEST_F(DirectSoundDeviceTest, OneDevicePerWindowWithAPlayingPrimaryBuffer) {
  ASSERT_NE(device_, nullptr);
  ASSERT_NE(device_->GetPrimaryBuffer(), nullptr);
  platform::SoundBufferInfo info{};
  ASSERT_TRUE(platform::GetSoundBufferInfo(device_->GetPrimaryBuffer()->GetInterface(), &info));
  EXPECT_TRUE(info.primary);
  EXPECT_TRUE(info.playing);
  EXPECT_EQ(info.format.nAvgBytesPerSec, 176400u);

  EXPECT_FALSE(CDirectSoundManager::GetInstance()->Initialize(TestWindow()));
  EXPECT_TRUE(HasDebugLine("CDirectSoundManager::Initialize()"));
  EXPECT_EQ(CDirectSoundManager::GetInstance()->Find(TestWindow()), device_);
  EXPECT_EQ(CDirectSoundManager::GetInstance()->Find(OtherWindow()), nullptr);
  // A second finalisation finds nothing and does nothing.
  CDirectSoundManager::GetInstance()->Finalize(OtherWindow());
}

TEST_F(DirectSoundDeviceTest, HardwareMixingProbeDecidesTheSoftwareFlag) {
  struct Case {
    DWORD hw_buffers;
    // The two values differ in bit 0x8, which asks for software mixing. It is still set with 16
    // hardware buffers and dropped with 17.
    DWORD want_flags;
  } cases[] = {{0, 0x180C8}, {16, 0x180C8}, {17, 0x180C0}};
  for (const Case& c : cases) {
    platform::SetDirectSoundCaps(DSCAPS_SECONDARY16BIT | DSCAPS_SECONDARYSTEREO, c.hw_buffers);
    ASSERT_TRUE(CDirectSoundManager::GetInstance()->Initialize(OtherWindow()));
    CDirectSoundBuffer buffer(CDirectSoundManager::GetInstance()->Find(OtherWindow()));
    WAVEFORMATEX f = Stereo16();
    ASSERT_TRUE(buffer.Create(&f, 4000, false));
    platform::SoundBufferInfo info{};
    ASSERT_TRUE(platform::GetSoundBufferInfo(buffer.GetInterface(), &info));
    EXPECT_EQ(info.flags, c.want_flags) << c.hw_buffers;
    // The buffer was made from the device that is finalised next, so it is released first and not
    // left to its destructor at the end of the loop body.
    buffer.Release();
    CDirectSoundManager::GetInstance()->Finalize(OtherWindow());
  }
  platform::SetDirectSoundCaps(DSCAPS_SECONDARY16BIT | DSCAPS_SECONDARYSTEREO, 0);
  ASSERT_TRUE(CDirectSoundManager::GetInstance()->Initialize(OtherWindow()));
  // The last case ended with 17 buffers, so this shows that a new device without hardware buffers
  // puts the static setting back to 0.
  EXPECT_EQ(CDirectSoundConfig::GetInnerConfig().hardware_mixing.load(), 0);
}

TEST_F(DirectSoundDeviceTest, RefusedPriorityOrPrimaryPlayStillGivesADevice) {
  platform::FailDirectSoundCall(platform::DirectSoundCall::kSetCooperativeLevelPriority, 1);
  ASSERT_TRUE(CDirectSoundManager::GetInstance()->Initialize(OtherWindow()));
  CDirectSound* d = CDirectSoundManager::GetInstance()->Find(OtherWindow());
  EXPECT_EQ(d->GetPrimaryBuffer(), nullptr);
  EXPECT_TRUE(HasDebugLine("SetCooperativeLevel(DSSCL_PRIORITY)"));
  CDirectSoundManager::GetInstance()->Finalize(OtherWindow());

  platform::FailDirectSoundCall(platform::DirectSoundCall::kPlay, 1);
  ASSERT_TRUE(CDirectSoundManager::GetInstance()->Initialize(OtherWindow()));
  d = CDirectSoundManager::GetInstance()->Find(OtherWindow());
  EXPECT_NE(d->GetPrimaryBuffer(), nullptr);
  EXPECT_TRUE(HasDebugLine("CDirectSound::_CreatePrimaryBuffer()"));
  // A primary buffer that refused to play is kept, and other buffers can still be made from the
  // device.
  CDirectSoundBuffer buffer(d);
  WAVEFORMATEX f = Stereo16();
  EXPECT_TRUE(buffer.Create(&f, 4000, false));
}

TEST_F(DirectSoundDeviceTest, FailedCreationRegistersNoDevice) {
  struct Case {
    platform::DirectSoundCall call;
    const char* line;
  } cases[] = {{platform::DirectSoundCall::kCreate, "CoCreateInstance"},
               {platform::DirectSoundCall::kInitialize, "Initialize"}};
  for (const Case& c : cases) {
    platform::ClearDebugOutputLines();
    platform::FailDirectSoundCall(c.call, 1);
    EXPECT_FALSE(CDirectSoundManager::GetInstance()->Initialize(OtherWindow()));
    EXPECT_EQ(CDirectSoundManager::GetInstance()->Find(OtherWindow()), nullptr);
    EXPECT_TRUE(HasDebugLine(c.line)) << c.line;
    EXPECT_TRUE(HasDebugLine("CDirectSound::CDirectSound()")) << c.line;
  }
  // Just the fixture's device remains: Initialize fails after the object was created, so that
  // object must have been released again.
  EXPECT_EQ(platform::LiveDirectSoundDevices(), 1);
}

TEST_F(DirectSoundDeviceTest, EmptyWrapperFailsEveryOperation) {
  CDirectSoundBuffer no_device(nullptr);
  WAVEFORMATEX f = Stereo16();
  EXPECT_FALSE(no_device.Create(&f, 4000, false));
  // This wrapper has a device, but Create() without a format fails and leaves no interface, so the
  // calls below meet an empty wrapper.
  CDirectSoundBuffer buffer(device_);
  EXPECT_FALSE(buffer.Create(nullptr, 4000, false));
  EXPECT_EQ(buffer.GetInterface(), nullptr);
  LONG v;
  DWORD d, w;
  void *p1, *p2;
  EXPECT_FALSE(buffer.SetVolume(0));
  EXPECT_FALSE(buffer.GetVolume(&v));
  EXPECT_FALSE(buffer.GetCurrentPosition(&d, &w));
  EXPECT_FALSE(buffer.Stop());
  EXPECT_EQ(buffer.Play(true), 0);
  EXPECT_EQ(buffer.Lock(0, 4, &p1, &d, &p2, &w), 0);
  EXPECT_EQ(buffer.GetStatus(&d), 0);
  EXPECT_EQ(buffer.Restore(), 0);
  EXPECT_EQ(buffer.GetNotify(), nullptr);
}

TEST_F(DirectSoundDeviceTest, LostBufferReportsMinusOneUntilRestored) {
  CDirectSoundBuffer buffer(device_);
  WAVEFORMATEX f = Stereo16();
  ASSERT_TRUE(buffer.Create(&f, 4000, true));
  EXPECT_EQ(buffer.GetNotify(), nullptr);  // notify is not offered: not an error
  EXPECT_EQ(buffer.Play(true), 1);
  DWORD status = 0;
  EXPECT_EQ(buffer.GetStatus(&status), 1);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  // The second argument is the number of Restore() calls that still fail, here one.
  platform::LoseSoundBuffer(buffer.GetInterface(), 1);
  void *p1, *p2;
  DWORD n1, n2;
  EXPECT_EQ(buffer.GetStatus(&status), -1);
  EXPECT_EQ(buffer.Play(false), -1);
  EXPECT_EQ(buffer.Lock(0, 4, &p1, &n1, &p2, &n2), -1);
  EXPECT_EQ(buffer.Restore(), -1);
  EXPECT_EQ(buffer.Restore(), 1);
  EXPECT_EQ(buffer.GetStatus(&status), 1);
  EXPECT_EQ(buffer.Play(false), 1);
}

TEST_F(DirectSoundDeviceTest, FreshBufferIsSilentAndPlaysWhatIsWritten) {
  CDirectSoundBuffer buffer(device_);
  WAVEFORMATEX f = Stereo16();
  ASSERT_TRUE(buffer.Create(&f, 441 * 4, false));
  EXPECT_EQ(buffer.Play(true), 1);
  std::vector<std::int16_t> out = Run(20);
  for (std::int16_t s : out) ASSERT_EQ(s, 0);
  void *p1, *p2;
  DWORD n1, n2;
  // Locking the full 1764 bytes from offset 0 needs no wrap, so the first region covers everything
  // and the second has nothing to fill.
  ASSERT_EQ(buffer.Lock(0, 441 * 4, &p1, &n1, &p2, &n2), 1);
  std::vector<std::int16_t> tone(441 * 2, 3000);
  std::memcpy(p1, tone.data(), n1);
  ASSERT_TRUE(buffer.Unlock(p1, n1, p2, n2));
  ASSERT_TRUE(buffer.SetVolume(-2000));
  ASSERT_TRUE(buffer.SetPan(-10000));
  out = Run(20);
  // Volume is in hundredths of a decibel: -2000 is a factor of 0.1, so 3000 becomes 300. Indexes
  // 200 and 201 are left and right of frame 100.
  EXPECT_NEAR(out[200], 300, 1);  // -20 dB
  EXPECT_EQ(out[201], 0);         // panned hard left
}

}  // namespace
}  // namespace audio_test
