// The application frame owns its window's sound device: sounds made on the application
// thread find the window and the interval timer by themselves, the game's focus rule mutes
// them while the window is minimised, and the device goes with the frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "app/app_base.h"
#include "audio/sound_ex.h"
#include "audio/wave_sound.h"
#include "audio_fixture.h"
#include "platform/window/backend.h"
#include "../poll_until.h"

namespace audio_test {
namespace {

namespace AppFrame = LumoGameSDK4th::Base::AppFrame;
using Sound::CDirectSoundManager;
using Sound::CSoundEx;


// Plays a tone at level 500 from inside its frame and applies the game's focus rule each
// frame; the test moves it on through `stage`.
class SoundApp : public AppFrame::CAppBase {
 public:
  std::atomic<int> stage{0};
  std::atomic<bool> device_in_frame{false};
  std::atomic<bool> playing{false};
  std::atomic<bool> faded_out{false};
  std::atomic<bool> open_tried{false};  // the loop has tried to open and play its tone
  std::atomic<CSoundEx*> sound{nullptr};

  void GetWindowInfo(AppFrame::CWindowInfo& info) override {
    info.width = 64;
    info.height = 48;
    info.title = "sound";
  }
  void RunLoop() override {
    AppFrame::CAppFrame frame;
    device_in_frame = CDirectSoundManager::GetInstance()->Find(GetWindowHandle()) != nullptr;
    {
      CSoundEx s;
      if (s.Open("tone.wav") && s.SetVolumeLevel(500) && s.Play(true, 0.0)) {
        sound = &s;
        playing = true;
      }
      open_tried = true;
      while (IsRunning() && stage.load() < 1) {
        bool active = GetWindow()->IsActive();
        if (active) {
          Sound::UnmuteAllWaveSounds();
        } else {
          Sound::MuteAllWaveSounds();
        }
        Sleep(1);
      }
      Sound::UnmuteAllWaveSounds();
      // The fade runs on this application's interval timer.
      s.FadeOutStop(30);
      for (int i = 0; i < 2000 && s.IsPlaying(); ++i) Sleep(1);
      faded_out = !s.IsPlaying() && s.GetVolumeLevel() == 0;
      sound = nullptr;
    }
    while (IsRunning()) Sleep(1);
  }
};

class SoundFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetDebugOutputEcho(false);
    platform::UseRealClock();
    platform::ResetWindowSystemForTest();
    platform::ResetDirectSoundForTest();
    platform::ClearDebugOutputLines();
    folder_.Write("tone.wav", Wave(Tone(1000, 0.5, 2, 44100, 1.0), 2, 44100));
  }
  void TearDown() override {
    Sound::UnmuteAllWaveSounds();
    platform::ResetDirectSoundForTest();
    platform::ResetWindowSystemForTest();
  }

  // What the mixer plays over the next real-time span.
  static std::vector<std::int16_t> Listen(useconds_t us) {
    platform::PumpSoundMixer();
    platform::ClearSoundCapture();
    usleep(us);
    platform::PumpSoundMixer();
    return platform::SoundCapture();
  }

  static bool WaitFor(const std::function<bool()>& done) { return testpoll::PollUntil(done); }

  ScratchFolder folder_;
};

TEST_F(SoundFrameTest, FrameOpensTheWindowsDeviceAndSoundsFollowTheFocusRule) {
  SoundApp app;
  app.SetMainApp(false);
  ASSERT_TRUE(app.Run());
  HWND hwnd = app.GetWindowHandle();
  ASSERT_TRUE(WaitFor([&] { return app.playing.load(); })) << "the tone never played";
  EXPECT_TRUE(app.device_in_frame.load());
  EXPECT_NE(CDirectSoundManager::GetInstance()->Find(hwnd), nullptr);
  std::vector<std::int16_t> heard = Listen(60000);
  EXPECT_NEAR(20 * std::log10(Rms(heard, 0) / kToneRms), -10.01, 0.2);

  ShowWindow(hwnd, SW_MINIMIZE);
  ASSERT_TRUE(WaitFor([&] { return app.sound.load()->GetWaveSound()->GetVolume() == DSBVOLUME_MIN; })) << "minimising did not mute";
  EXPECT_EQ(Rms(Listen(40000), 0), 0.0);
  ShowWindow(hwnd, SW_RESTORE);
  SetActiveWindow(hwnd);
  ASSERT_TRUE(WaitFor([&] { return app.sound.load()->GetWaveSound()->GetVolume() != DSBVOLUME_MIN; })) << "restoring did not unmute";
  EXPECT_NEAR(20 * std::log10(Rms(Listen(40000), 0) / kToneRms), -10.01, 0.2);

  app.stage = 1;
  ASSERT_TRUE(WaitFor([&] { return app.sound.load() == nullptr; })) << "the fade-out never ended";
  EXPECT_TRUE(app.faded_out.load());
  app.Quit();
  app.Stop();
  // The frame went with the loop, and its device with it.
  EXPECT_EQ(CDirectSoundManager::GetInstance()->Find(hwnd), nullptr);
  EXPECT_EQ(platform::LiveDirectSoundDevices(), 0);
}

TEST_F(SoundFrameTest, AFailedDeviceIsReportedAndTheFrameRunsOn) {
  platform::FailDirectSoundCall(platform::DirectSoundCall::kCreate, 1);
  SoundApp app;
  app.SetMainApp(false);
  ASSERT_TRUE(app.Run());
  HWND hwnd = app.GetWindowHandle();
  ASSERT_TRUE(WaitFor([&] { return app.open_tried.load(); })) << "the loop never tried its tone";
  EXPECT_FALSE(app.playing.load());  // no device, so no sound opens
  EXPECT_TRUE(app.CThread::IsRunning());
  EXPECT_EQ(CDirectSoundManager::GetInstance()->Find(hwnd), nullptr);
  bool reported = false;
  for (const std::string& line : platform::DebugOutputLines()) {
    reported |= line.find("CDirectSound::CDirectSound()") != std::string::npos;
  }
  EXPECT_TRUE(reported);
  app.Quit();
  app.Stop();
}

}  // namespace
}  // namespace audio_test
