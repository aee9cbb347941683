// The message side of a talk scene as the talk manager drives it: requests turned into window
// and text animations frame by frame, the click-wait mark, the log and its saved record, the
// message voice at its configured level, and a drawn message window.
#include "talk/talk_message_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/window/backend.h"
#include "talk_window_fixture.h"

namespace talktest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;
using LumoGameSDK4th::GameBase::CStringTexture;

constexpr uint32_t kWindowColor = 0x203060;
constexpr uint32_t kMarkColors[] = {0xF00000, 0xE01000, 0xD02000, 0xC03000, 0xB04000, 0xA05000, 0x906000, 0x807000};

// The window 1280 x 280 at y 440 and the lines inside it, for a 1280-wide layout.
const char* kLayout =
    "MsgWinFilename sys\\msgwin.bmp\n"
    "MsgWinPosX 0\n"
    "MsgWinPosY 440\n"
    "MsgWaitMarkFilename sys\\mark.bmp\n"
    "MsgWaitMarkPattern 8\n"
    "MsgWaitMarkPosX 1200\n"
    "MsgWaitMarkPosY 660\n"
    "MsgNamePosX 40\n"
    "MsgNamePosY 460\n"
    "MsgStringPosX 80\n"
    "MsgStringPosY 520\n"
    "MsgFontSize 48\n"
    "MsgColorR 255\nMsgColorG 255\nMsgColorB 255\n"
    "MsgNameColorR 255\nMsgNameColorG 224\nMsgNameColorB 160\n"
    "MsgShadowBright 160\n"
    "MsgLineInterval 8\n"
    "MsgMaxCharNum 60\n"
    "MsgMaxLineNum 3\n"
    "MsgWinButtonPlateDisable 1\n"
    "MsgWinButtonPlatePosX 1280\n"
    "MsgWinButtonPlatePosY 720\n";

MSG_INFO Message(const char* name, const char* text, const char* voice = "", int volume = 100, int pan = 0,
                 int type = 0) {
  MSG_INFO m;
  m.name = name;
  m.text = text;
  m.voiceFile = voice;
  m.voiceVolume = volume;
  m.pan = pan;
  m.voiceType = type;
  return m;
}

class MessageManagerTest : public TalkWindowTest {
 protected:
  void SetUp() override {
    TalkWindowTest::SetUp();
    WritePicture("sys/msgwin.bmp", 1280, 280, {kWindowColor});
    WritePicture("sys/mark.bmp", 64, 8, std::vector<uint32_t>(std::begin(kMarkColors), std::end(kMarkColors)));
  }
  std::unique_ptr<CTalkMessageManager> Make(const std::string& extra = "", bool replay = false) {
    UseSettings(std::string(kLayout) + extra);
    return std::make_unique<CTalkMessageManager>(&Config(), replay);
  }
  // Updates until the condition holds; the number of updates, or -1 after `limit`.
  static int UpdatesUntil(CTalkMessageManager& m, const std::function<bool()>& done, int limit = 400) {
    for (int n = 1; n <= limit; ++n) {
      m.Update();
      if (done()) return n;
    }
    return -1;
  }
  static CStringTexture& Text(CTalkMessageManager& m) { return m.GetTextTask()->GetMessageText(); }
};

TEST_F(MessageManagerTest, TypesAfterTheWindowHasShownOverTheFramesOfItsSpeed) {
  // Typing interval and appear motion of the text speeds 30, 75 and 100.
  struct Speed {
    int delay, motion, frames;
  } speeds[] = {{5, 1, 10}, {1, 1, 12}, {0, 0, 0}};
  for (const Speed& sp : speeds) {
    SCOPED_TRACE(sp.delay);
    auto m = Make("MsgWinShowType 1\n");
    m->SetCharDelay(sp.delay);
    m->SetAppearMotion(sp.motion, sp.frames);
    m->SetMessage(Message("", "ABCDEFG"));
    m->RequestTyping();
    EXPECT_TRUE(m->IsBusy());
    EXPECT_TRUE(m->IsTyping());

    // The window fades in over its 15 steps first; typing starts on the update after.
    EXPECT_EQ(UpdatesUntil(*m, [&] { return m->GetWinTask()->GetState() == CTalkMsgWinTask::kShown; }), 15);
    EXPECT_FALSE(Text(*m).IsVisible());
    m->Update();
    EXPECT_TRUE(Text(*m).IsVisible());
    EXPECT_EQ(m->GetData().messageShown, 1);

    // Character k starts k x delay frames after the first; the text stands once the last
    // one's motion has run its frames (a motion takes at least one).
    const int expected = 6 * sp.delay + std::max(sp.frames, 1) - 1;
    int n = 0;
    while (Text(*m).IsAppearing() && n < 400) {
      EXPECT_FALSE(m->GetWaitMarkTask()->IsVisible());
      m->Update();
      ++n;
    }
    EXPECT_EQ(n, expected);
    // The mark comes with the next update and then waits for the click.
    m->Update();
    EXPECT_TRUE(m->GetWaitMarkTask()->IsVisible());
    EXPECT_FALSE(m->IsTyping());
    EXPECT_TRUE(m->IsTextBusy());
  }
}

TEST_F(MessageManagerTest, RequestsWaitForWhatMustHappenFirst) {
  auto m = Make();
  m->SetCharDelay(2);
  m->SetMessage(Message("", "ABCDEF"));
  m->RequestTyping();
  m->Update();  // shown at once (type 0) and typing
  ASSERT_TRUE(Text(*m).IsAppearing());

  // A click while typing shows the whole text on the next update; a second one does nothing.
  m->RequestShowAllText();
  EXPECT_EQ(m->GetTextRequest(), CTalkMessageManager::kTextShowAll);
  m->Update();
  EXPECT_EQ(Text(*m).GetShowState(), CStringTexture::kShown);
  m->RequestShowAllText();
  EXPECT_EQ(m->GetTextRequest(), CTalkMessageManager::kTextNone);

  // Hiding waits until the text is gone.
  m->RequestHideWindow();
  for (int i = 0; i < 3; ++i) m->Update();
  EXPECT_EQ(m->GetWinTask()->GetState(), CTalkMsgWinTask::kShown);
  EXPECT_EQ(m->GetWindowRequest(), CTalkMessageManager::kWindowHide);
  m->RequestEraseText();
  EXPECT_TRUE(m->IsErasing());
  m->Update();
  EXPECT_FALSE(m->GetWaitMarkTask()->IsVisible());
  EXPECT_EQ(m->GetData().messageShown, 0);
  EXPECT_GT(UpdatesUntil(*m, [&] { return m->GetWinTask()->GetState() == CTalkMsgWinTask::kHidden; }, 20), 0);
  EXPECT_FALSE(Text(*m).IsVisible());
  EXPECT_EQ(m->GetData().windowShown, 0);
  EXPECT_FALSE(m->IsBusy());

  // Hiding at once takes the text with it in one update.
  m->SetMessage(Message("", "XY"));
  m->RequestShowAllText();
  m->Update();
  ASSERT_TRUE(Text(*m).IsVisible());
  m->RequestHideWindowAtOnce();
  m->Update();
  EXPECT_FALSE(Text(*m).IsVisible());
  EXPECT_EQ(m->GetWinTask()->GetState(), CTalkMsgWinTask::kHidden);
}

TEST_F(MessageManagerTest, ClicksThroughTheWindowCompleteEraseAndLogTheMessage) {
  // What the talk scene does with a click the window did not take: finish the typing, or
  // take the standing message out into the log.
  auto m = Make();
  auto click = [&] {
    Frame();  // the button up for a frame, so that the next press counts
    Frame("0 move 320 300\n0 down left\n0 up left\n");
    const POINT p = MousePosition();
    if (m->GetWinTask()->Input(p.x, p.y, mouse_.IsLeftPressed()) || !mouse_.IsLeftPressed()) return;
    if (m->IsTyping()) {
      m->RequestShowAllText();
    } else if (m->IsTextBusy() && !m->IsErasing()) {
      m->AddLog(m->GetTextTask()->GetMessage());
      m->RequestEraseText();
    }
  };
  m->SetCharDelay(3);
  for (const char* text : {"first", "second"}) {
    m->SetMessage(Message("", text));
    m->RequestTyping();
    for (int i = 0; i < 4; ++i) m->Update();
    ASSERT_TRUE(m->IsTyping());
    click();
    m->Update();
    EXPECT_EQ(Text(*m).GetShowState(), CStringTexture::kShown);
    m->Update();
    EXPECT_TRUE(m->GetWaitMarkTask()->IsVisible());
    click();
    m->Update();
    EXPECT_FALSE(m->GetWaitMarkTask()->IsVisible());
    EXPECT_GT(UpdatesUntil(*m, [&] { return !m->IsTextBusy(); }, 10), 0);
  }
  ASSERT_EQ(m->GetLogTask()->GetEntryCount(), 2);
  EXPECT_EQ(m->GetLogTask()->GetEntry(0)->text, "second");
  EXPECT_EQ(m->GetLogTask()->GetEntry(1)->text, "first");
}

TEST_F(MessageManagerTest, FourToThreeSizesMoveEveryPartButTheSquareDown) {
  const std::string extra =
      "MsgWinSquareMovement 240\nMsgWinSquareFilename sys\\msgwin.bmp\nMsgWinSquarePosX 10\nMsgWinSquarePosY 20\n";
  for (int aspect : {0, 1}) {
    SCOPED_TRACE(aspect);
    config_.reset();
    Config().SetSetting(kConfigWindowAspect, aspect);
    auto m = Make(extra);
    const int d = aspect == 1 ? 120 : 0;  // 240 at s = 0.5
    EXPECT_EQ(m->GetWaitMarkTask()->GetPosition().y, 330 + d);
    EXPECT_EQ(m->GetWinTask()->GetWindowPosition().y, 220 + d);
    EXPECT_EQ(m->GetWinTask()->GetSquarePosition().y, 10);
    EXPECT_EQ(Text(*m).GetPosition().y, 260 + d);
    EXPECT_EQ(m->GetTextTask()->GetNameLine().GetPosition().y, 230 + d);
    EXPECT_EQ(m->GetLogTask()->GetMessageText().GetPosition().y, 260 + d);
    EXPECT_EQ(m->GetWinTask()->GetPlateHoverArea().top, 360 + d);
  }
}

// Pixel settings past any window are held at the largest window size, so that the layout's sums
// of them stay in range: a position and the 4:3 sizes' movement, a line's place and the spacing.
// On an unscaled 1280 x 960 screen; each case changes one line of the layout.
TEST_F(MessageManagerTest, PixelSettingsPastAnyWindowAreHeldAtTheLargestWindowSize) {
  constexpr int kHeld = 65535;
  const auto make = [&](const std::string& lines) {
    std::string layout = std::string(kLayout) + "MsgWinSquareMovement 240\n";
    std::istringstream changes(lines);
    for (std::string line; std::getline(changes, line);) {
      const size_t at = layout.find(line.substr(0, line.find(' ') + 1));
      layout.replace(at, layout.find('\n', at) - at, line);
    }
    UseSettings(layout);
    config_.reset();
    Config(1280, 960).SetSetting(kConfigWindowAspect, 1);
    auto m = std::make_unique<CTalkMessageManager>(&Config(), false);
    m->SetMessage(Message("name", std::string(150, 'a').c_str()));  // three lines of 60 columns
    return m;
  };
  // The distance from each line of the message to the next.
  const auto steps = [](CTalkMessageManager& m) {
    POINT p[3];
    for (int line = 0; line < 3; ++line) EXPECT_TRUE(Text(m).GetCharPosition(line, 0, p[line]));
    return std::vector<int>{p[1].y - p[0].y, p[2].y - p[1].y};
  };
  const int step = steps(*make("MsgLineInterval 8"))[0] - 8;  // a line's own height
  const struct {
    const char* line;
    int name_y, mark_y, text_x, spacing;
  } cases[] = {
      {"MsgNamePosY 2147483647", kHeld + 240, 900, 80, 8},
      {"MsgWinSquareMovement -2147483648\nMsgNamePosY -2147483648", -2 * kHeld, 660 - kHeld, 80, 8},
      {"MsgWinSquareMovement 2147483647", 460 + kHeld, 660 + kHeld, 80, 8},
      {"MsgStringPosX 2147483647", 700, 900, kHeld, 8},
      {"MsgLineInterval 2147483647", 700, 900, 80, kHeld},
      {"MsgLineInterval -2147483648", 700, 900, 80, -kHeld},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto m = make(c.line);
    EXPECT_EQ(m->GetTextTask()->GetNameLine().GetPosition().y, c.name_y);
    EXPECT_EQ(m->GetWaitMarkTask()->GetPosition().y, c.mark_y);
    EXPECT_EQ(Text(*m).GetPosition().x, c.text_x);
    EXPECT_EQ(steps(*m), (std::vector<int>{step + c.spacing, step + c.spacing}));
  }
}

// "MsgFontSize" is held within the window picture's smaller side (the screen's height without a
// picture), in the 1280-wide units, with a line; the message, the name and the log then show
// their characters at that size.
TEST_F(MessageManagerTest, TheFontIsHeldToWhatTheMessageWindowCanShow) {
  WritePicture("sys/narrow.bmp", 200, 300, {kWindowColor});
  const struct {
    const char* lines;  // replacing those of the layout
    int screen_width, screen_height;
    int font;  // the height the texts are given
    const char* told;  // the line's end; null: none
  } cases[] = {
      {"MsgFontSize 48", 1280, 720, 48, nullptr},
      {"MsgFontSize 280", 1280, 720, 280, nullptr},
      {"MsgFontSize 281", 1280, 720, 280, " : 281 -> 280"},
      {"MsgFontSize 2147483647", 1280, 720, 280, " : 2147483647 -> 280"},
      {"MsgFontSize -2147483648", 1280, 720, -280, " : -2147483648 -> -280"},
      {"MsgFontSize 4000", 640, 360, 140, " : 4000 -> 280"},
      {"MsgFontSize 4000\nMsgWinFilename sys\\narrow.bmp", 1280, 720, 200, " : 4000 -> 200"},
      {"MsgFontSize 4000\nMsgWinFilename sys\\none.bmp", 1280, 720, 720, " : 4000 -> 720"},
      {"MsgFontSize 4000\nMsgWinFilename sys\\none.bmp", 800, 600, 600, " : 4000 -> 960"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string layout = kLayout;
    std::istringstream changes(c.lines);
    for (std::string line; std::getline(changes, line);) {
      const size_t at = layout.find(line.substr(0, line.find(' ') + 1));
      layout.replace(at, layout.find('\n', at) - at, line);
    }
    UseSettings(layout);
    config_.reset();
    Config(c.screen_width, c.screen_height);
    platform::SetDebugOutputEcho(false);
    platform::ClearDebugOutputLines();
    auto m = std::make_unique<CTalkMessageManager>(&Config(), false);
    platform::SetDebugOutputEcho(true);
    std::vector<std::string> told;
    for (const std::string& line : platform::DebugOutputLines()) {
      if (line.find("MsgFontSize") != std::string::npos) told.push_back(line);
    }
    if (c.told == nullptr) {
      EXPECT_TRUE(told.empty()) << told[0];
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0], std::string("CTalkMessageManager::CTalkMessageManager() MsgFontSize がメッセージウィンドウに収まりません") +
                             c.told + "\r\n");
    }
    m->SetMessage(Message("N", "M"));
    m->GetLogTask()->Add(Message("N", "L"));
    m->GetLogTask()->Show(0);
    for (CStringTexture* text : {&Text(*m), &m->GetTextTask()->GetNameLine(), &m->GetLogTask()->GetMessageText()}) {
      EXPECT_EQ(text->GetFont()->m_Height, c.font);
      SIZE size{};
      EXPECT_TRUE(text->GetCharSize(0, 0, size));
      EXPECT_GE(size.cy, std::abs(c.font));  // the character was made at that size
    }
  }
}

TEST_F(MessageManagerTest, MarkStepsThroughItsCellsAndIsClampedToTheGrid) {
  // The mark's cell is told by the colour drawn at its place (width class 0: unscaled).
  auto drawn_cell = [&](CTalkMsgWaitMarkTask& mark) {
    Present(0x000000, [&] { mark.Draw(); });
    const DWORD c = Pixel(600 + 4, 330 + 4);
    for (int i = 0; i < 8; ++i) {
      if (c == kMarkColors[i]) return i;
    }
    return c == 0 ? -1 : -2;
  };
  {
    auto m = Make("MsgWaitMarkSpeed 0.25\n");
    CTalkMsgWaitMarkTask& mark = *m->GetWaitMarkTask();
    mark.Show();
    std::vector<int> cells;
    for (int i = 0; i < 36; ++i) {
      cells.push_back(drawn_cell(mark));
      mark.Update();
    }
    for (int i = 0; i < 36; ++i) EXPECT_EQ(cells[i], (i / 4) % 8) << i;
  }
  {
    auto m = Make("MsgWaitMarkSpeed 10\n");
    CTalkMsgWaitMarkTask& mark = *m->GetWaitMarkTask();
    mark.Show();
    std::vector<int> cells;
    for (int i = 0; i < 5; ++i) {
      mark.Update();
      cells.push_back(drawn_cell(mark));
    }
    // 10, 12, 14, 16, 18, each less 8 once: the last two stay above the grid.
    EXPECT_EQ(cells, (std::vector<int>{2, 4, 6, 7, 7}));
  }
  {
    std::filesystem::remove("sys/mark.bmp");
    auto m = Make("MsgWaitMarkSpeed 0.25\n");
    m->GetWaitMarkTask()->Show();
    EXPECT_EQ(drawn_cell(*m->GetWaitMarkTask()), -1);
  }
}

TEST_F(MessageManagerTest, TheLogKeepsItsCapacityNewestFirstAndRestoresFromTheRecord) {
  auto m = Make();
  CTalkMsgLogTask& log = *m->GetLogTask();
  EXPECT_FALSE(log.HasOlder());
  log.Show(0);
  EXPECT_FALSE(log.IsOpen());

  for (int i = 1; i <= 61; ++i) m->AddLog(Message("", std::to_string(i).c_str()));
  EXPECT_EQ(log.GetEntryCount(), 60);
  EXPECT_EQ(log.GetEntry(0)->text, "61");
  EXPECT_EQ(log.GetEntry(59)->text, "2");
  EXPECT_EQ(m->GetData().log.size(), 60u);
  EXPECT_EQ(m->GetData().log.back().text, "2");

  // Paging: older from the newest, newer back; both ends stop.
  EXPECT_TRUE(log.HasOlder());
  log.Show(0);
  EXPECT_TRUE(log.IsOpen());
  EXPECT_FALSE(log.HasNewer());
  EXPECT_EQ(log.GetMessageText().GetText(), "61");
  log.Show(1);
  EXPECT_TRUE(log.HasNewer());
  log.Show(59);
  EXPECT_FALSE(log.HasOlder());
  log.Close();
  EXPECT_FALSE(log.IsOpen());

  // A restored capacity of 10 keeps the newest 10; one below 0 keeps none.
  TalkMessageManagerData record = m->GetData();
  for (int32_t capacity : {10, -1}) {
    SCOPED_TRACE(capacity);
    record.logCapacity = capacity;
    m->SetData(record);
    const int kept = capacity > 0 ? capacity : 0;
    EXPECT_EQ(log.GetEntryCount(), kept);
    EXPECT_EQ(m->GetData().log.size(), static_cast<size_t>(kept));
    if (kept > 0) {
      EXPECT_EQ(log.GetEntry(0)->text, "61");
      EXPECT_EQ(m->GetData().log.back().text, "52");
    }
    m->AddLog(Message("", "new"));
    EXPECT_EQ(log.GetEntryCount(), kept);
  }
}

TEST_F(MessageManagerTest, AnOpenLogHoldsTheCurrentMessageAndTheMark) {
  auto m = Make("MsgWaitMarkSpeed 0.25\n");
  m->AddLog(Message("", "old"));
  m->SetCharDelay(1);
  m->SetMessage(Message("", "ABCDEFGH"));
  m->RequestTyping();
  m->Update();
  m->GetLogTask()->Show(0);
  for (int i = 0; i < 20; ++i) m->Update();
  EXPECT_TRUE(Text(*m).IsAppearing());
  m->GetLogTask()->Close();
  // The mark appears and steps in the same update.
  ASSERT_GT(UpdatesUntil(*m, [&] { return m->GetWaitMarkTask()->IsVisible(); }, 20), 0);
  EXPECT_EQ(m->GetWaitMarkTask()->GetTime(), 0.25f);
  m->GetLogTask()->Show(0);
  for (int i = 0; i < 3; ++i) m->Update();
  EXPECT_EQ(m->GetWaitMarkTask()->GetTime(), 0.25f);
  m->GetLogTask()->Close();
  m->Update();
  EXPECT_EQ(m->GetWaitMarkTask()->GetTime(), 0.5f);
}

TEST_F(MessageManagerTest, ARestoredMessageStandsWholeWithoutTypingOrVoice) {
  WriteSound("voice/a.wav", 1.0);
  auto m = Make();
  m->SetCharDelay(4);
  m->SetAppearMotion(1, 10);
  TalkMessageManagerData record;
  record.windowShown = 1;
  record.messageShown = 1;
  record.current = Message("name", "restored", "voice\\a.wav");
  record.charDelay = 3;
  record.appearMotion = 1;
  record.appearFrames = 8;
  m->SetData(record);
  EXPECT_FALSE(m->IsVoiceBusy());
  m->Update();
  EXPECT_EQ(m->GetWinTask()->GetState(), CTalkMsgWinTask::kShown);
  EXPECT_EQ(Text(*m).GetShowState(), CStringTexture::kShown);
  EXPECT_EQ(Text(*m).GetText(), "restored");
  EXPECT_FALSE(m->GetTextTask()->IsVoicePlaying());
  EXPECT_EQ(m->GetTextTask()->GetVoice().GetFileName(), "");
  const TalkMessageManagerData now = m->GetData();
  EXPECT_EQ(now.charDelay, 3);
  EXPECT_EQ(now.appearFrames, 8);
}

TEST_F(MessageManagerTest, MessageAndLogVoicesPlayAtTheConfiguredLevels) {
  folder_.Write("cfg/voice_type.ini", "#type 7\nhra\n##\n");
  WriteSound("voice/hra0.wav", 1.0);
  WriteSound("voice/kok0.wav", 1.0);
  auto m = Make();
  CConfigData& config = Config();
  struct Case {
    int voice, typeVolume, messageVolume, pan;
    int level, panLevel;
  } cases[] = {{80, 100, 100, 50, 800, 500}, {55, 77, 33, -100, 130, -1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    config.SetSetting(kConfigVoiceVolume, c.voice);
    config.SetSetting(kConfigVoiceTypeVolume + 7, c.typeVolume);
    m->SetMessage(Message("", "A", "voice\\hra0.wav", c.messageVolume, c.pan, 7));
    m->RequestShowAllText();
    EXPECT_TRUE(m->IsVoiceBusy());
    m->Update();
    CTalkMsgTask& text = *m->GetTextTask();
    EXPECT_TRUE(text.IsVoicePlaying());
    EXPECT_EQ(text.GetVoice().GetVolumeLevel(), c.level);
    EXPECT_EQ(text.GetVoice().GetPanLevel(), c.panLevel);
    // The log plays the entry's voice alike, with the entry's own voice type.
    m->AddLog(text.GetMessage());
    m->GetLogTask()->Show(0);
    ASSERT_TRUE(m->GetLogTask()->HasPlayableVoice());
    m->GetLogTask()->PlayVoice();
    EXPECT_EQ(m->GetLogTask()->GetVoice().GetVolumeLevel(), c.level);
    m->GetLogTask()->Close();
    m->RequestEraseText();
    m->Update();
    m->Update();
  }

  // A voice type whose setting lies outside the block (a damaged save) counts as type 0.
  config.SetSetting(kConfigVoiceVolume, 80);
  config.SetSetting(kConfigVoiceTypeVolume, 60);
  m->SetMessage(Message("", "A", "voice\\kok0.wav", 100, 0, 5000));
  m->RequestShowAllText();
  m->Update();
  EXPECT_EQ(m->GetTextTask()->GetVoice().GetVolumeLevel(), 480);
  m->RequestEraseText();
  m->Update();
  m->Update();

  // A voice type at volume 0 opens nothing; neither does a skipping scene.
  config.SetSetting(kConfigVoiceTypeVolume + 7, 0);
  m->SetMessage(Message("", "B", "voice\\hra0.wav", 100, 0, 7));
  EXPECT_FALSE(m->IsVoiceBusy());
  m->GetTextTask()->GetVoice().Close();
  m->RequestShowAllText();
  m->Update();
  EXPECT_EQ(m->GetTextTask()->GetVoice().GetFileName(), "");
  m->AddLog(m->GetTextTask()->GetMessage());
  m->GetLogTask()->Show(0);
  EXPECT_FALSE(m->GetLogTask()->HasPlayableVoice());
  m->GetLogTask()->Close();
  m->RequestHideWindowAtOnce();
  m->Update();

  config.SetSetting(kConfigVoiceTypeVolume + 7, 100);
  m->SetSkippingQuery([] { return true; });
  m->SetMessage(Message("", "C", "voice\\hra0.wav", 100, 0, 7));
  m->RequestShowAllText();
  m->Update();
  EXPECT_EQ(m->GetTextTask()->GetVoice().GetFileName(), "");
  EXPECT_EQ(m->GetVoiceDone(), 1);
  m->SetSkippingQuery(nullptr);
}

TEST_F(MessageManagerTest, ANewMessageCutsTheVoiceOnlyWhenTheConfigurationSaysSo) {
  WriteSound("voice/long.wav", 3.0);
  auto m = Make();
  CConfigData& config = Config();
  struct Case {
    int cut, cut2;
    bool stopped;
  } cases[] = {{1, 0, true}, {0, 1, true}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cut << c.cut2);
    config.SetSetting(kConfigVoiceCut, c.cut);
    config.SetSetting(kConfigVoiceCut2, c.cut2);
    m->SetMessage(Message("", "A", "voice\\long.wav"));
    m->RequestShowAllText();
    m->Update();
    ASSERT_TRUE(m->GetTextTask()->IsVoicePlaying());
    m->RequestEraseText();
    m->Update();
    EXPECT_EQ(!m->GetTextTask()->IsVoicePlaying(), c.stopped);
    m->GetTextTask()->GetVoice().Stop();
    m->Update();
  }
}

// A record taken after a message was given but before its window let it type (the window still
// fading in) restores the line whole, with the window, without its voice and with one log entry.
TEST_F(MessageManagerTest, ARecordTakenBeforeTypingStartsRestoresTheLine) {
  WriteSound("voice/a.wav", 1.0);
  auto m = Make("MsgWinShowType 1\n");
  const MSG_INFO line = Message("name", "waiting", "voice\\a.wav");
  m->SetMessage(line);
  m->AddLog(line);
  m->RequestTyping();
  m->Update();
  ASSERT_EQ(m->GetWinTask()->GetState(), CTalkMsgWinTask::kShowing);
  const TalkMessageManagerData record = m->GetData();
  EXPECT_EQ(record.messageShown, 1);
  auto loaded = Make("MsgWinShowType 1\n");
  loaded->SetData(record);
  EXPECT_GT(UpdatesUntil(*loaded, [&] { return Text(*loaded).GetShowState() == CStringTexture::kShown; }, 40), 0);
  EXPECT_EQ(Text(*loaded).GetText(), "waiting");
  EXPECT_FALSE(loaded->GetTextTask()->IsVoicePlaying());
  EXPECT_EQ(loaded->GetData().log.size(), 1u);
}

}  // namespace
}  // namespace talktest
