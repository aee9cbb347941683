// Stories played through the talk runner: messages paged by clicks, waits and auto mode
// counted in frames, skip, the log, flow commands, the sound commands on their channels, the
// look-ahead preloads, and saving and restoring the talk state.
#include "talk/talk_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "gfx3d/direct3d8.h"
#include "platform/window/backend.h"
#include "talk/talk_translator_factory.h"
#include "talk_runner.h"
#include "transitions/trans3d_fade.h"

namespace talktest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;
namespace G3 = LumoGameSDK4th::Base::Graphics::Graphics3D;

// Adds to the talk runner a writer for voice files, control of the reported texture memory and a
// check for a message at rest. The cached debug mode is dropped before each test, so a DebugMode
// line in that test's own settings takes effect.
class TalkManagerTest : public TalkRunnerTest {
 protected:
  void SetUp() override {
    TalkRunnerTest::SetUp();
    CTalkTranslatorBase::ResetDebugModeForTest();
  }
  void TearDown() override {
    // The amount goes back before the base class takes the runner down, and only if there are
    // device caps to write to.
    if (G3::CD3DDeviceCaps* caps = G3::CD3DDeviceReference::GetD3DDeviceCaps()) caps->m_TotalTextureMemory = saved_memory_;
    TalkRunnerTest::TearDown();
  }
  // An Ogg Vorbis tone of the given length.
  void WriteOgg(const std::string& path, double seconds) {
    soundgen::Signal s;
    s.frequency = 440;
    // One channel at 22050 samples a second: a length of 0.1 seconds makes 2205 samples.
    const auto samples = soundgen::MakeSamples(s, 1, 22050, static_cast<size_t>(seconds * 22050));
    const auto bytes = soundgen::MakeOgg(samples, 1, 22050);
    folder_.Write(path, std::string(bytes.begin(), bytes.end()));
  }
  // Keeps the amount found so that TearDown can write it back. The ASSERT leaves only this helper,
  // not the calling test.
  void SetTextureMemory(DWORD bytes) {
    G3::CD3DDeviceCaps* caps = G3::CD3DDeviceReference::GetD3DDeviceCaps();
    ASSERT_NE(caps, nullptr);
    saved_memory_ = caps->m_TotalTextureMemory;
    caps->m_TotalTextureMemory = bytes;
  }
  // The whole text stands in a window that has finished showing.
  bool MessageWaiting() {
    // All of these must hold before a click can turn the page: a click during typing only
    // completes the text, so tests step until this is true and click then.
    return Messages().GetTextTask()->GetMessageText().IsVisible() && !Messages().IsTyping() &&
           !Messages().IsErasing() && !Messages().IsWindowAnimating();
  }
  std::string ShownText() { return Messages().GetTextTask()->GetMessage().text; }

  // TearDown writes this value even after a test that never called SetTextureMemory, so the
  // default matters: 0x5000000 is the largest amount at which the look-ahead still queues nothing.
  DWORD saved_memory_ = 0x5000000u;
};

// Each message needs its own click, and the script ends only after the second. The end has an id
// of its own, kScriptEndId, which goes into the read record like a command's, and both messages,
// named or not, land in the log.
TEST_F(TalkManagerTest, MessagesAdvanceOnClickAndTheScriptEndsMarkedRead) {
  Config().SetSetting(kConfigTextSpeed, 50);
  ASSERT_TRUE(Play("ShowMsgWindow\nShowMsg name=A text=first\nShowMsg text=second\n"));
  EXPECT_TRUE(HasDebugLine("scr\\story.txt"));
  ASSERT_GE(StepUntil([&] { return MessageWaiting(); }), 0);
  EXPECT_EQ(ShownText(), "first");
  // Without a click the message stays.
  Steps(20);
  EXPECT_EQ(ShownText(), "first");
  Click();
  ASSERT_GE(StepUntil([&] { return MessageWaiting() && ShownText() == "second"; }), 0);
  EXPECT_FALSE(Manager().IsScriptEnded());
  Click();
  ASSERT_GE(StepUntil([&] { return Manager().IsScriptEnded(); }), 0);
  EXPECT_TRUE(Config().GetReadChecker().IsRead(CTalkManager::kScriptEndId, "scr\\story.txt"));
  EXPECT_EQ(Messages().GetLogTask()->GetEntryCount(), 2);
}

TEST_F(TalkManagerTest, AClickDuringTypingShowsTheWholeText) {
  // Speed 0 types slowest, with a character delay of 11. The 19 characters could not all appear
  // within the 3 steps allowed after the click, so reaching the full text that soon is the click's
  // doing.
  Config().SetSetting(kConfigTextSpeed, 0);
  ASSERT_TRUE(Play("ShowMsg text=\"a long line of text\"\n"));
  ASSERT_GE(StepUntil([&] { return Messages().GetTextTask()->GetMessageText().IsAppearing(); }), 0);
  Click();
  ASSERT_GE(StepUntil([&] { return MessageWaiting(); }, 3), 0);
}

// The effect speed scales a wait as a percentage: 62 frames at 100 become 31 at 50, while fixed=1
// keeps the 62 in both that case and the one with script waits off.
TEST_F(TalkManagerTest, WaitsCountTheirFrames) {
  struct Case {
    int effectSpeed, scriptWaits;
    const char* wait;
    int frames;
  } cases[] = {
      {100, 1, "ms=1000", 62}, {50, 1, "ms=1000", 31}, {50, 1, "ms=1000 fixed=1", 62},
      // Script waits off: a wait that is not fixed ends in the next frame.
      {100, 0, "ms=1000", 1},  {100, 0, "ms=1000 fixed=1", 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    // A fresh manager for each case, so no wait or script position is left from the one before.
    manager_.reset();
    Config().SetSetting(kConfigEffectSpeed, c.effectSpeed);
    Config().SetSetting(kConfigScriptWaits, c.scriptWaits);
    ASSERT_TRUE(Play(std::string("Wait ") + c.wait + "\nComment\n"));
    // This step runs the Wait command itself; the frames are counted from the next one.
    Step();
    EXPECT_TRUE(Manager().IsWaiting());
    EXPECT_EQ(StepUntil([&] { return !Manager().IsWaiting(); }), c.frames);
  }
}

// With ms=0 and click=1 there is no time limit: ten steps pass and the first wait still holds.
// Each wait is tried with the wrong button first, then with its own.
TEST_F(TalkManagerTest, AClickWaitEndsOnlyWithItsButton) {
  ASSERT_TRUE(Play("Wait ms=0 click=1 left=1\nWait ms=0 click=1 right=1\n"));
  Steps(10);
  EXPECT_TRUE(Data().waitForClick);
  RightClick();
  EXPECT_TRUE(Data().waitForClick);
  const uint32_t first = CurrentId();
  Click();
  Step();
  EXPECT_NE(CurrentId(), first);  // the second wait has started: only a right click ends it
  Steps(5);
  Click();
  // The left click has not ended the second wait, as its flag for the right button is still set.
  EXPECT_TRUE(Data().rightClickEnds);
  RightClick();
  Step();
  EXPECT_TRUE(Manager().IsScriptEnded());
}

// The count grows with the text and shrinks with the auto speed. The text has 32 characters, so at
// speed 50 it is (100 - 50) * 32 / 16 + 25 = 125 frames, and the second message shows after just
// that many steps.
TEST_F(TalkManagerTest, AutoModeAdvancesAfterTheCountOfItsText) {
  Config().SetSetting(kConfigTextSpeed, 100);
  Config().SetSetting(kConfigAutoSpeed, 50);
  Manager().SetAutoMode(true);
  ASSERT_TRUE(Play("ShowMsg text=0123456789abcdef0123456789abcdef\nShowMsg text=next\n"));
  Step();
  EXPECT_EQ(Manager().GetAutoCount(), (100 - 50) * 32 / 16 + 25);
  // The whole text stands with the next frame; the count runs from there.
  EXPECT_EQ(StepUntil([&] { return ShownText() == "next"; }, 400), 125);
  // Auto speed 100: no count at all.
  Config().SetSetting(kConfigAutoSpeed, 100);
  // At speed 100 the constant 25 is dropped too, so the length of the text no longer matters.
  Manager().SetAutoCount("whatever");
  EXPECT_EQ(Manager().GetAutoCount(), 0);
}

// One right click leaves one mode, skip before auto. The window is still shown at the end, so
// neither click went on to hide it.
TEST_F(TalkManagerTest, RightClickLeavesSkipModeThenAutoMode) {
  Config().SetSetting(kConfigTextSpeed, 100);
  ASSERT_TRUE(Play("ShowMsg text=one\nShowMsg text=two\n"));
  ASSERT_GE(StepUntil([&] { return MessageWaiting(); }), 0);
  Manager().SetAutoMode(true);
  Manager().SetSkipMode(true);
  Manager().SetPaused(true);  // hold the skip for this frame only
  RightClick();
  EXPECT_FALSE(Manager().GetSkipMode());
  EXPECT_TRUE(Manager().GetAutoMode());
  RightClick();
  EXPECT_FALSE(Manager().GetAutoMode());
  EXPECT_TRUE(Manager().IsWindowShown());
}

// With read-only skip on, holding CONTROL is not enough: the command after the current one must be
// in the read record. With the setting off, the key or skip mode works without that record.
TEST_F(TalkManagerTest, ReadOnlySkipFollowsTheReadLines) {
  Config().SetSetting(kConfigReadOnlySkip, 1);
  ASSERT_TRUE(Play("Wait ms=1000\nComment\nComment\n"));
  Step();
  Step(false, false, "0 key_down CONTROL\n");
  EXPECT_FALSE(Manager().IsSkipping());  // the next command was never read
  EXPECT_TRUE(Manager().IsWaiting());
  // The skip check looks at nextId, so marking this one id turns IsSkipping true at once, before
  // another frame runs.
  SCRIPT_COMMAND* current = Manager().GetCommandControl()->GetCurrentCommand();
  ASSERT_NE(current, nullptr);
  Config().GetReadChecker().Add("scr\\story.txt", current->nextId);
  EXPECT_TRUE(Manager().IsSkipping());
  Step();
  EXPECT_FALSE(Manager().IsWaiting());  // skipping ends the wait
  // From here the read record no longer counts: releasing the key alone stops the skip, and
  // SetSkipMode alone starts it.
  Config().SetSetting(kConfigReadOnlySkip, 0);
  Step(false, false, "0 key_up CONTROL\n");
  EXPECT_FALSE(Manager().IsSkipping());
  Manager().SetSkipMode(true);
  EXPECT_TRUE(Manager().IsSkipping());
}

// A higher speed means a shorter delay between characters. At 100 the delay, the appear motion and
// its frames are all 0, so the text stands at once.
TEST_F(TalkManagerTest, TextSpeedSetsTypingAndAppearMotion) {
  struct Case {
    int speed, delay, motion, frames;
  } cases[] = {{30, 5, 1, 10}, {75, 1, 1, 12}, {100, 0, 0, 0}, {0, 11, 1, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    Config().SetSetting(kConfigTextSpeed, c.speed);
    // NotifyUpdate carries the changed setting to the message manager, whose record is read next;
    // the same manager serves all the cases.
    Config().NotifyUpdate();
    const TalkMessageManagerData d = Messages().GetData();
    EXPECT_EQ(d.charDelay, c.delay);
    EXPECT_EQ(d.appearMotion, c.motion);
    EXPECT_EQ(d.appearFrames, c.frames);
  }
}

// The first turn of the wheel opens the log at index 0 and the next moves to 1. Turning the other
// way goes back to 0, and one more turn from there closes the log.
TEST_F(TalkManagerTest, TheWheelPagesTheLogAndAClickClosesIt) {
  Config().SetSetting(kConfigTextSpeed, 100);
  ASSERT_TRUE(Play("ShowMsg text=one\nShowMsg text=two\nShowMsg text=three\n"));
  // Two clicks page past the first two messages, so the log has entries to move between while the
  // third is on screen.
  for (int i = 0; i < 2; ++i) {
    ASSERT_GE(StepUntil([&] { return MessageWaiting(); }), 0);
    Click();
  }
  ASSERT_GE(StepUntil([&] { return MessageWaiting() && ShownText() == "three"; }), 0);
  CTalkMsgLogTask* log = Messages().GetLogTask();
  Wheel(-1);
  ASSERT_TRUE(log->IsOpen());
  EXPECT_EQ(log->GetShownIndex(), 0);
  Wheel(-1);
  EXPECT_EQ(log->GetShownIndex(), 1);
  const uint32_t id = CurrentId();
  Steps(5);
  EXPECT_EQ(CurrentId(), id);  // nothing runs under the log
  Wheel(1);
  EXPECT_EQ(log->GetShownIndex(), 0);
  Wheel(1);
  EXPECT_FALSE(log->IsOpen());
  Wheel(-1);
  ASSERT_TRUE(log->IsOpen());
  Click();
  EXPECT_FALSE(log->IsOpen());
  EXPECT_EQ(ShownText(), "three");  // the click only closed the log
}

// With the right button setting at 0, a right click hides the window. The next click is spent on
// bringing it back, so the message does not advance.
TEST_F(TalkManagerTest, RightClickHidesTheWindowAndAnyClickShowsItAgain) {
  Config().SetSetting(kConfigTextSpeed, 100);
  Config().SetSetting(kConfigRightButton, 0);
  ASSERT_TRUE(Play("ShowMsg text=one\nShowMsg text=two\n"));
  ASSERT_GE(StepUntil([&] { return MessageWaiting(); }), 0);
  RightClick();
  EXPECT_FALSE(Manager().IsWindowShown());
  Click();
  EXPECT_TRUE(Manager().IsWindowShown());
  EXPECT_EQ(ShownText(), "one");  // the click did nothing else
}

// The waits hold the script between showing and hiding, so each window state can be seen before
// the next command changes it.
TEST_F(TalkManagerTest, WindowCommandsShowAndHideTheWindow) {
  Config().SetSetting(kConfigTextSpeed, 100);
  ASSERT_TRUE(Play("ShowMsgWindow\nWait ms=100\nHideMsgWindow\nWait ms=100\nShowBalloon\nHideBalloon\n"
                   "HideAllBalloon\nMultiPlayBGM\nMultiPlaySE\nBeginFog\nComment\n"));
  Steps(3);
  EXPECT_EQ(Messages().GetWinTask()->GetState(), CTalkMsgWinTask::kShown);
  ASSERT_GE(StepUntil([&] { return Messages().GetWinTask()->GetState() == CTalkMsgWinTask::kHidden; }), 0);
  // The balloon and no-operation commands only pass.
  EXPECT_GE(StepUntil([&] { return Manager().IsScriptEnded(); }), 0);
}

// The entry goes to the log without starting any text, so the script runs to its end with no
// click. A voice of voice\.ogg has no name before the extension and is stored as empty.
TEST_F(TalkManagerTest, PushMessageLogOnlyFillsTheLog) {
  ASSERT_TRUE(Play("PushMessageLog name=N text=logged voice=voice\\.ogg\n"));
  Steps(2);
  ASSERT_EQ(Messages().GetLogTask()->GetEntryCount(), 1);
  EXPECT_EQ(Messages().GetLogTask()->GetEntry(0)->text, "logged");
  EXPECT_EQ(Messages().GetLogTask()->GetEntry(0)->voiceFile, "");
  EXPECT_FALSE(Messages().IsTextBusy());
  EXPECT_TRUE(Manager().IsScriptEnded());
}

TEST_F(TalkManagerTest, MessageVoicesAreLookedForInTheirFolders) {
  WriteOgg("voice/miy/v1.ogg", 0.1);
  WriteOgg("v2.ogg", 0.1);
  WriteOgg("voice/v3.ogg", 0.1);
  Config().SetSetting(kConfigTextSpeed, 100);
  ASSERT_TRUE(Play("ShowMsg text=a voice=v1\nShowMsg text=b voice=v2\nShowMsg text=c voice=voice\\v3.ogg\n"
                   "ShowMsg text=d voice=voice\\.ogg\nShowMsg text=e voice=none\nShowMsg text=f\n"));
  // One entry for each ShowMsg, in story order. A forward slash marks a path the search put
  // together: v1 becomes voice/miy/v1.ogg, while voice\v3.ogg keeps the script's own spelling.
  const char* expected[] = {"voice/miy/v1.ogg", "v2.ogg", "voice\\v3.ogg", "", "voice\\none.ogg", ""};
  for (const char* voice : expected) {
    SCOPED_TRACE(voice);
    ASSERT_GE(StepUntil([&] { return MessageWaiting(); }), 0);
    EXPECT_EQ(Messages().GetTextTask()->GetMessage().voiceFile, voice);
    Click();
  }
  EXPECT_TRUE(HasDebugLine("VoiceFile NotFind : voice\\none.ogg , none.ogg"));
}

// The third argument of Play turns replay mode on. The jump then passes over PlaySE, so effect
// channel 0 stays empty; the same story without replay mode loads the sound.
TEST_F(TalkManagerTest, IsPlayViewJumpsOnlyInReplayMode) {
  WriteSound("se/a.wav", 0.5);
  const char* story = "IsPlayView target=after\nPlaySE ch=0 volume=100 file=se\\a.wav\nafter: Wait ms=1000\n";
  ASSERT_TRUE(Play(story, "scr\\story.txt", true));
  Step();
  EXPECT_EQ(Sounds().GetSound(CTalkSoundManager::kEffect, 0), nullptr);
  EXPECT_TRUE(Manager().IsWaiting());
  manager_.reset();
  ASSERT_TRUE(Play(story));
  Step();
  EXPECT_NE(Sounds().GetSound(CTalkSoundManager::kEffect, 0), nullptr);
}

// The command jumps to itself without ever ending the frame on its own, so Execute has to give the
// frame back, which it reports with a line. The script counts as still running.
TEST_F(TalkManagerTest, AReplayJumpOntoItselfStillEndsTheFrame) {
  ASSERT_TRUE(Play("again: IsPlayView target=again\n", "scr\\story.txt", true));
  Steps(2);  // each Update returns
  EXPECT_TRUE(HasDebugLine("CScriptCommandControl::Execute()"));
  EXPECT_FALSE(Manager().IsScriptEnded());
}

// The first flash waits its 500 ms plus 120: 620 * 60 / 1000 gives 37 frames. The second adds up
// its parts: 6 frames in for 100 ms, 12 for 200 ms and 6 out, 24 in all.
TEST_F(TalkManagerTest, FlashesWaitForTheirLength) {
  Config().SetSetting(kConfigScreenEffects, 1);
  ASSERT_TRUE(Play("FlushCmd ms=500 r=255 g=0 b=0\n"
                   "FlushCmd ms=200 r=1 g=2 b=3 fade_in=1 in_ms=100 fade_out=1 out_ms=100 wait=3\n"));
  Step();
  EXPECT_EQ(G3::GetTrans3DFlushColor(), 0xFFFF0000u);
  EXPECT_EQ(Data().waitFrames, (500 + 120) * 60 / 1000);
  EXPECT_TRUE(Pictures().IsInTransition());
  // This is the id the script stands at while the first flash is still waiting; it changes once
  // those 37 frames are over.
  const uint32_t second = CurrentId();
  EXPECT_EQ(StepUntil([&] { return CurrentId() != second; }), 37);
  int r = 0, g = 0, b = 0;
  G3::GetTrans3DFlushFadeColor(&r, &g, &b);
  // One sum checks the three parts: r=1, g=2 and b=3 give 1 + 20 + 300 = 321.
  EXPECT_EQ(r + g * 10 + b * 100, 1 + 20 + 300);
  EXPECT_EQ(Data().waitFrames, 6 + 12 + 6);
  // The flash colors are set through free functions and not held by the manager, so they are put
  // back to white for later tests.
  G3::SetTrans3DFlushColor(0xFFFFFFFFu);
  G3::SetTrans3DFlushFadeColor(255, 255, 255);
}

TEST_F(TalkManagerTest, TheMovieWaitHoldsOnlyWhileItsLayerPlays) {
  ASSERT_TRUE(Play("IsZangekiWait\nComment\nWait ms=1000\n"));
  Step();
  EXPECT_TRUE(Data().movieWait);
  const uint32_t id = CurrentId();
  Step();  // no layer 100001: nothing holds the script
  EXPECT_NE(CurrentId(), id);
  // The flag stays until the record is cleared.
  EXPECT_TRUE(Data().movieWait);
  Manager().Reset();
  EXPECT_FALSE(Data().movieWait);
}

// A failed PlayScript returns false and leaves no script to run, so the next frame already reports
// the end.
TEST_F(TalkManagerTest, AScriptThatCannotBeOpenedEndsAtOnce) {
  EXPECT_FALSE(Manager().PlayScript("scr\\missing.txt"));
  EXPECT_TRUE(HasDebugLine("スクリプト再生失敗 : scr\\missing.txt"));
  Step();
  EXPECT_TRUE(Manager().IsScriptEnded());
}

// The story is cut into five parts, each ending in a wait for a left click, and the five clicks
// below release them in turn. The ms=0 changes apply at once, so the record holds the later
// values: music volume 40, not the 80 it started with.
TEST_F(TalkManagerTest, SoundCommandsDriveTheirChannels) {
  WriteSound("bgm/m.wav", 2.5);
  WriteSound("se/s.wav", 2.5);
  WriteOgg("voice/kok/v.ogg", 2.5);
  // Each part waits for a left click.
  ASSERT_TRUE(Play("PlayBGM ch=2 volume=80 pan=10 file=bgm\\m.wav\n"
                   "SetBGMVolume ch=2 volume=40 ms=0\nSetBGMPan ch=2 pan=-20 ms=0\n"
                   "PlaySE ch=3 volume=70 pan=0 repeat=1 file=se\\s.wav\n"
                   "SetSEVolume ch=3 volume=30 ms=0\nSetSEPan ch=3 pan=5 ms=0\n"
                   "PlayVoice ch=0 volume=90 file=voice\\v.ogg\nPlayVoice ch=4 volume=90 second=1 file=voice\\v.ogg\n"
                   "SetVoiceVolume ch=0 volume=50 ms=0\nSetVoicePan ch=4 pan=7 ms=0 second=1\n"
                   "Wait click=1 left=1\n"
                   "StopBGM ch=2\nStopSE ch=3\nStopVoice ch=0\nWait click=1 left=1\n"
                   "PlayBGM ch=0 file=bgm\\m.wav\nPlaySE ch=0 file=se\\s.wav\nPlayVoice ch=1 file=voice\\v.ogg\n"
                   "Wait click=1 left=1\nStopAllBGM\nStopAllSE\nStopAllVoice\nWait click=1 left=1\n"
                   "PlayBGM ch=0 file=bgm\\m.wav\nPlaySE ch=1 file=se\\s.wav\nStopAllSound\nWait click=1 left=1\n"));
  using K = CTalkSoundManager;
  auto playing = [&](int kind, int ch) { return Sounds().IsPlaying(kind, ch); };
  // Steps the talk scene on every poll, as starts, stops and fades need further frames to take
  // effect.
  auto until = [&](const std::function<bool()>& done) {
    return WaitFor([&] {
      Step();
      return done();
    });
  };
  Step();
  ASSERT_TRUE(until([&] { return playing(K::kMusic, 2) && playing(K::kEffect, 3) && playing(K::kVoice, 1); }));
  const TalkSoundManagerData d = Sounds().GetData();
  EXPECT_EQ(d.Get(K::kMusic, 2)->volume, 40);
  EXPECT_EQ(d.Get(K::kMusic, 2)->pan, -20);
  EXPECT_EQ(d.Get(K::kEffect, 3)->volume, 30);
  EXPECT_EQ(d.Get(K::kEffect, 3)->pan, 5);
  // Voice channels are shifted by one; the voice was found in a speaker folder.
  EXPECT_EQ(d.Get(K::kVoice, 1)->file, "voice/kok/v.ogg");
  EXPECT_EQ(d.Get(K::kVoice, 1)->volume, 50);
  // The shift by one holds for second voices too: ch=4 with second=1 plays on channel 5 of its own
  // kind.
  EXPECT_TRUE(playing(K::kSecondVoice, 5));
  EXPECT_EQ(d.Get(K::kSecondVoice, 5)->pan, 7);

  Click();
  ASSERT_TRUE(until([&] { return !playing(K::kMusic, 2) && !playing(K::kEffect, 3) && !playing(K::kVoice, 1); }));
  // StopVoice without second=1 touches only the first kind of voice; the second one goes on until
  // StopAllVoice.
  EXPECT_TRUE(playing(K::kSecondVoice, 5));

  Click();
  ASSERT_TRUE(until([&] { return playing(K::kMusic, 0) && playing(K::kEffect, 0); }));
  EXPECT_EQ(Sounds().GetData().Get(K::kVoice, 2)->file, "voice/kok/v.ogg");
  Click();
  // Voices fade out over 1 ms at the least.
  ASSERT_TRUE(until([&] {
    return !playing(K::kMusic, 0) && !playing(K::kEffect, 0) && !playing(K::kVoice, 2) && !playing(K::kSecondVoice, 5);
  }));

  Click();
  ASSERT_TRUE(until([&] { return !playing(K::kMusic, 0) && !playing(K::kEffect, 1); }));
  Click();
  EXPECT_TRUE(Manager().IsScriptEnded());
}

// Voice channels are shifted by one, so the valid-looking ch=29 becomes 30, the number in the
// debug line, and p0=-2 becomes -1. Each of these commands is passed over and the script still
// reaches its Wait.
TEST_F(TalkManagerTest, ChannelsOutsideTheTableDoNothing) {
  WriteSound("se/s.wav", 1);
  // By number: the compiler refuses a channel outside the table by name.
  ASSERT_TRUE(Play("PlayVoice ch=29 file=se\\s.wav\nPlaySE p0=-1 file=se\\s.wav\nPlaySE p0=30 file=se\\s.wav\n"
                   "StopBGM p0=99\nSetVoiceVolume p0=-2 volume=1\nWait ms=100\n"));
  Step();
  const TalkSoundManagerData d = Sounds().GetData();
  for (int kind = 0; kind < CTalkSoundManager::kKindCount; ++kind) {
    for (int ch = 0; ch < CTalkSoundManager::kChannelCount; ++ch) EXPECT_EQ(d.Get(kind, ch)->file, "") << kind << ch;
  }
  EXPECT_TRUE(HasDebugLine("CTransPlayVoice::Translate() チャンネルが範囲外です : 30"));
  EXPECT_TRUE(Manager().IsWaiting());
}

// The names are split at spaces, and voice\.ogg is dropped as it has no name. The bare name a gets
// its folder and extension, which leaves voice\a.ogg and voice\b.ogg in the queue.
TEST_F(TalkManagerTest, MultiPlayVoicePlaysItsNamesOneAfterAnother) {
  WriteOgg("voice/a.ogg", 0.15);
  WriteOgg("voice/b.ogg", 0.15);
  ASSERT_TRUE(Play("MultiPlayVoice ch=4 volume=60 pan=0 files=\"a voice\\.ogg voice\\b.ogg\"\nWait ms=5000\n"));
  Step();
  EXPECT_EQ(Manager().GetVoiceQueue(), (std::vector<std::string>{"voice\\a.ogg", "voice\\b.ogg"}));
  EXPECT_TRUE(Manager().IsVoiceQueueActive());
  // The volume is stored on effect channel 4, but no sound is loaded there: the queue plays
  // through the manager's own script voice.
  EXPECT_EQ(Sounds().GetData().Get(CTalkSoundManager::kEffect, 4)->volume, 60);
  EXPECT_EQ(Sounds().GetSound(CTalkSoundManager::kEffect, 4), nullptr);
  ASSERT_TRUE(WaitFor([&] {
    Step();
    return Manager().GetVoiceQueueIndex() == 1;
  }));
  EXPECT_TRUE(Manager().GetScriptVoice().IsPlaying());
  ASSERT_TRUE(WaitFor([&] {
    Step();
    return !Manager().IsVoiceQueueActive();
  }));
  // With no valid name nothing queues.
  manager_.reset();
  ASSERT_TRUE(Play("MultiPlayVoice ch=4 volume=60 files=voice\\.ogg\n"));
  Step();
  EXPECT_TRUE(Manager().GetVoiceQueue().empty());
  EXPECT_FALSE(Manager().IsVoiceQueueActive());
}

// The record holds the frames left of the wait, yet a restored manager does not wait them out: it
// goes on with the command behind the Wait, here PlaySE.
TEST_F(TalkManagerTest, ARecordTakenDuringAWaitResumesAtTheNextCommand) {
  WriteSound("se/s.wav", 1);
  ASSERT_TRUE(Play("Wait ms=1000\nPlaySE ch=0 file=se\\s.wav\nWait ms=1000\n"));
  Steps(5);
  ASSERT_TRUE(Manager().IsWaiting());
  const TalkManagerData saved = Manager().GetData();
  EXPECT_EQ(saved.scriptName, "scr\\story.txt");
  EXPECT_GT(saved.waitFrames, 0);

  manager_.reset();
  Manager().SetData(saved);
  EXPECT_FALSE(Manager().IsWaiting());
  Step();
  EXPECT_NE(Sounds().GetSound(CTalkSoundManager::kEffect, 0), nullptr);
  EXPECT_TRUE(Manager().IsWaiting());  // the second wait
}

TEST_F(TalkManagerTest, ARecordTakenDuringAChoiceShowsTheChoiceAgain) {
  WritePicture("sys/c1.bmp", 100, 30, {0xFF0000});
  WritePicture("sys/c2.bmp", 100, 30, {0x00FF00});
  ASSERT_TRUE(Play("Wait ms=1000\n"));
  Step();
  const std::string files[] = {"sys\\c1.bmp", "sys\\c2.bmp"};
  // The choices are set on the selection manager directly, as the story itself only waits. Skip
  // mode is put on as well to show that it travels in the same record.
  Manager().GetSelectionManager()->SetChoices(2, files);
  Manager().GetSelectionManager()->Show();
  Manager().SetSkipMode(true);
  const TalkManagerData saved = Manager().GetData();
  ASSERT_TRUE(saved.choices.shown);

  manager_.reset();
  Manager().SetData(saved);
  EXPECT_EQ(Manager().GetSelectionManager()->GetState(), CTalkSelectionManager::kShown);
  EXPECT_EQ(Manager().GetSelectionManager()->GetCount(), 2);
  EXPECT_TRUE(Manager().GetSkipMode());
}

// The log's place is part of the record only while the log is open: a log opened and closed
// again leaves the record as it was before.
TEST_F(TalkManagerTest, ARecordKeepsTheLogPlaceOnlyWhileTheLogIsOpen) {
  ASSERT_TRUE(Play("PushMessageLog text=a\nPushMessageLog text=b\nPushMessageLog text=c\nWait ms=1000\n"));
  Steps(2);
  // Compares the whole record as stored bytes, so a leftover in any serialized field shows, not
  // only in the two log fields checked by name.
  const auto stored = [&] {
    TalkManagerData record = Manager().GetData();
    LumoGameSDK4th::Base::File::CArchive archive(true);
    archive.Transfer(record);
    return archive.GetBuffer();
  };
  const std::vector<uint8_t> before = stored();
  CTalkMsgLogTask* log = Messages().GetLogTask();
  // Opens at place 2, not 0, so a place left behind after Close would differ from the cleared
  // value.
  log->Show(2);
  ASSERT_TRUE(log->IsOpen());
  const TalkManagerData open = Manager().GetData();
  EXPECT_EQ(open.extra[TalkManagerData::kExtraLogOpen], 1);
  EXPECT_EQ(open.extra[TalkManagerData::kExtraLogPosition], 2);
  log->Close();
  const TalkManagerData closed = Manager().GetData();
  EXPECT_EQ(closed.extra[TalkManagerData::kExtraLogOpen], 0);
  EXPECT_EQ(closed.extra[TalkManagerData::kExtraLogPosition], 0);
  EXPECT_EQ(stored(), before);
  // Taken a second time, because reading the record must not change the state it describes.
  EXPECT_EQ(stored(), before);
}

// Reset clears the script name and the text but leaves both modes on, and it puts a picture on the
// base layer so that the screen is not left without one.
TEST_F(TalkManagerTest, ResetKeepsSkipAndAutoModeAndLeavesABlackScreen) {
  ASSERT_TRUE(Play("ShowMsg text=x\n"));
  Steps(3);
  Manager().SetSkipMode(true);
  Manager().SetAutoMode(true);
  Manager().Reset();
  EXPECT_TRUE(Manager().GetSkipMode());
  EXPECT_TRUE(Manager().GetAutoMode());
  EXPECT_EQ(Manager().GetScriptName(), "");
  EXPECT_NE(Pictures().FindLayer(CTalkManager::kBaseLayer), nullptr);
  EXPECT_FALSE(Messages().IsTextBusy());
}

// The limit is exclusive: 0x5000001 bytes queue preloads and 0x5000000 do not. The look-ahead
// stops at ShowMsg, so a.bmp and c.bmp are queued but z.bmp is not, and PlaySE on channel 40,
// outside the table, adds no sound.
TEST_F(TalkManagerTest, LookAheadQueuesPreloadsUpToTheNextStopOnlyWithLargeTextureMemory) {
  WritePicture("bg/a.bmp", 64, 36, {0x102030});
  WritePicture("bg/c.bmp", 64, 36, {0x302010});
  WritePicture("bg/z.bmp", 64, 36, {0x302010});
  WriteSound("se/s.wav", 1);
  const char* story =
      "Wait ms=1000\nLoadBg file=bg\\a.bmp\nLoadCg file=bg\\c.bmp\nPlaySE ch=2 file=se\\s.wav\n"
      "PlaySE p0=40 file=se\\s.wav\nShowMsg text=x\nLoadBg file=bg\\z.bmp\n";
  for (DWORD memory : {0x5000001u, 0x5000000u}) {
    SCOPED_TRACE(memory);
    // Dropping the manager empties the queues of the case before, so the counts below belong to
    // this amount of memory alone.
    manager_.reset();
    SetTextureMemory(memory);
    ASSERT_TRUE(Play(story));
    Step();
    const bool large = memory > 0x5000000u;
    EXPECT_EQ(Pictures().GetPendingCount(), large ? 2 : 0);
    const auto pending = Sounds().GetPending();
    ASSERT_EQ(pending.size(), large ? 1u : 0u);
    if (large) {
      EXPECT_EQ(pending[0].channel, 2);
    }
    // Marked read either way.
    EXPECT_TRUE(Config().GetReadChecker().IsRead(2, "scr\\story.txt"));
  }
}

TEST_F(TalkManagerTest, DebugModeTurnsTheLookAheadOff) {
  Settings("DebugMode 1\n");
  WritePicture("bg/a.bmp", 64, 36, {0x102030});
  // This amount is above the look-ahead's limit, so the empty queue below comes from debug mode
  // and not from too little memory. Commands ahead are still marked read.
  SetTextureMemory(0x8000000u);
  ASSERT_TRUE(Play("Wait ms=1000\nLoadBg file=bg\\a.bmp\nShowMsg text=x\n"));
  Step();
  EXPECT_EQ(Pictures().GetPendingCount(), 0);
  EXPECT_TRUE(Config().GetReadChecker().IsRead(2, "scr\\story.txt"));
}

TEST_F(TalkManagerTest, TransitionsAndWaitsScaleByTheEffectSpeed) {
  Config().SetSetting(kConfigEffectSpeed, 50);
  // The division drops the remainder: 61 * 50 / 100 is 30.5 and gives 30.
  EXPECT_EQ(Manager().ScaleByEffectSpeed(61), 30);
  Manager().SetWait(false, 100, false, false, false);
  EXPECT_EQ(Data().waitFrames, 50);
  // With true as the first argument the wait is fixed, so the 100 frames stay as they are.
  // MsToFrames does not scale either: 1000 ms is 60 frames even at effect speed 50.
  Manager().SetWait(true, 100, false, false, false);
  EXPECT_EQ(Data().waitFrames, 100);
  EXPECT_EQ(Manager().MsToFrames(1000), 60);
}

}  // namespace
}  // namespace talktest
