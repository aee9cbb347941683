// The configuration screen: what its settings do to the configuration (one table), and the
// screen on the running game: cancel and defaults with a window-size change, the voice panel and
// the cancel key, a slider heard on the story's music, the window-size panel on four desktops.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/menus/config_items.h"
#include "game/menus/config_scene.h"
#include "draw_log.h"
#include "game_runner.h"
#include "platform/kernel/files.h"
#include "soundgen.h"

namespace gametest {
namespace {

using GameSdk::Talk::CConfigData;

// Settings as (index, value) pairs for a configuration in a table row.
struct ItemsSetting {
  // Values from 1000 up stand for global data, with the 1000 taken off: 1031 means global entry
  // 31. Smaller values are plain setting numbers.
  int index;
  int value;
};

// Writes the pairs in order, so a later pair for the same index wins. The rows rely on this
// running after the common starting values, which it overrides: {1031, 0} turns global entry 31
// from 1 to 0.
void ApplyItemsSettings(CConfigData& config, std::initializer_list<ItemsSetting> settings) {
  for (const ItemsSetting& s : settings) {
    if (s.index >= 1000) {
      config.SetGlobalData(s.index - 1000, s.value);
    } else {
      config.SetSetting(s.index, s.value);
    }
  }
}

// One configuration runs through the presses and then the voice steps, so the order of the blocks
// matters. The rules and the odd values further down use configurations of their own.
TEST(ConfigItems, PressesGroupsAndRules) {
  CConfigData config;
  config.SetDefault();

  // Presses to configuration values: (group, button) -> setting = value.
  const struct {
    char group;  // 't' text options, 'o' on/off, 'v' voice options
    int button;
    int setting;
    int value;
  } kPresses[] = {
      {'t', 0, 7, 1},  {'t', 1, 7, 0},  {'t', 2, 11, 0}, {'t', 3, 11, 2}, {'t', 4, 11, 1}, {'t', 5, 11, 3},
      {'t', 6, 11, 4}, {'t', 7, 20, 0}, {'t', 8, 20, 1}, {'o', 10, 1, 1}, {'o', 11, 1, 0}, {'o', 12, 2, 1},
      {'o', 13, 2, 0}, {'o', 14, 14, 1}, {'o', 15, 14, 0}, {'o', 16, 13, 1}, {'o', 17, 13, 0},
      {'v', 2, 24, 1}, {'v', 3, 24, 0},
  };
  for (const auto& p : kPresses) {
    // 77 is no row's expected value. Without it, a press that did nothing would pass wherever the
    // setting already held the wanted number.
    config.SetSetting(p.setting, 77);
    if (p.group == 't') ConfigApplyTextOption(config, p.button);
    if (p.group == 'o') ConfigApplyOnOff(config, p.button);
    if (p.group == 'v') ConfigApplyVoiceOption(config, p.button);
    EXPECT_EQ(config.GetSetting(p.setting), p.value) << p.group << p.button;
    // The press and the question whether a button is selected are separate functions. Asking right
    // after the press shows that both tie the button to the same value.
    if (p.group == 't') {
      EXPECT_TRUE(ConfigTextOptionSelected(config, p.button)) << p.button;
    }
    if (p.group == 'v') {
      EXPECT_TRUE(ConfigVoiceOptionSelected(config, p.button)) << p.button;
    }
  }

  // Voice presets and switches: speakers 0-11 and the combined slots 112-120 after each step.
  const struct {
    // The name picks the call in the loop below. The rows are steps on one configuration and can't
    // be reordered: "voices on" keeps speakers 6-10 silent from preset 3 and only brings speaker 5
    // back.
    const char* step;
    int preset, voices_on;
    const char* speakers;  // 12 of '1' (100) / '0'
    // Character g belongs to setting 112 + g. Switching speaker 3 off takes "111111100" to
    // "100011000": slots 113, 114, 115 and 118 fall to 0, while 112, 116 and 117 stay at 100.
    const char* groups;    // 112-120
  } kVoices[] = {
      {"preset 1", 1, 0, "000000000000", "000000000"},
      {"release", 0, 1, "111111111111", "111111111"},
      {"preset 2", 2, 0, "000001111110", "000000011"},
      {"preset 3", 3, 1, "111110000001", "111111100"},
      {"voices on", 0, 1, "111111000001", "111111100"},
      {"switch 3 off", 0, 1, "111011000001", "100011000"},
  };
  for (const auto& v : kVoices) {
    const std::string step = v.step;
    if (step == "preset 1") ConfigApplyVoiceOption(config, 4);
    if (step == "release") ConfigReleaseVoicePreset(config);
    if (step == "preset 2") ConfigApplyVoiceOption(config, 5);
    if (step == "preset 3") ConfigApplyVoiceOption(config, 6);
    if (step == "voices on") ConfigApplyVoiceOption(config, 0);
    if (step == "switch 3 off") ConfigSetSpeakerVoice(config, 3, false);
    // Setting 200 holds the preset number, and 0 means none is in force. Releasing a preset,
    // pressing "voices on" and switching a single speaker leave it at 0.
    EXPECT_EQ(config.GetSetting(200), v.preset) << step;
    EXPECT_EQ(config.GetSetting(21), v.voices_on) << step;
    for (int i = 0; i < 12; ++i) {
      const int want = v.speakers[i] == '1' ? 100 : 0;
      EXPECT_EQ(config.GetSetting(100 + i), want) << step << " speaker " << i;
      // The second slots at 150-161 have to follow the first ones at 100-111 through these steps.
      // Only the "voices off" press after the loop lets the two differ.
      EXPECT_EQ(config.GetSetting(150 + i), want) << step << " second slot " << i;
    }
    for (int g = 0; g < 9; ++g) EXPECT_EQ(config.GetSetting(112 + g), v.groups[g] == '1' ? 100 : 0) << step << " group " << g;
  }
  // "Voices off" clears only the second slots of speakers 0-5.
  ConfigApplyVoiceOption(config, 1);
  // After the last row speakers 0 and 11 are both on, so their slots hold 100 beforehand. The 0 in
  // 150 therefore comes from this press, and the 100 in 161 shows where the clearing stops.
  EXPECT_EQ(config.GetSetting(21), 0);
  EXPECT_EQ(config.GetSetting(100), 100);
  EXPECT_EQ(config.GetSetting(150), 0);
  EXPECT_EQ(config.GetSetting(161), 100);

  // Size and depth rules: the disabled buttons (0 window, 1-3 full screen and depths, 4-9 sizes).
  const struct {
    const char* name;
    std::initializer_list<ItemsSetting> settings;
    // Picks the function: 0 ConfigUnavailableSizes, 1 ConfigFullScreenChoice, 2
    // ConfigWindowChoice.
    int rule;  // 0 in effect, 1 before full screen, 2 before a window
    // One character for each button from 0, with '1' for disabled. Size k is button 4 + k, so
    // "0000100100" disables sizes 0 and 3.
    const char* disabled;
  } kRules[] = {
      {"all fit, all listed, window", {}, 0, "0000000000"},
      {"1280 wide too large", {{1020, 1}, {1023, 1}}, 0, "0000100100"},
      {"window, size in effect has no mode", {{0, 0}, {50, 1}, {1031, 0}}, 0, "0111000000"},
      {"full screen, sizes without modes", {{0, 32}, {50, 0}, {1031, 0}, {1035, 0}}, 0, "0000010001"},
      {"full screen, its own size without a mode", {{0, 16}, {50, 1}, {1031, 0}}, 0, "0000000000"},
      {"before full screen", {{0, 0}, {50, 2}, {1030, 0}, {1032, 0}}, 1, "0000100000"},
      {"before a window, chosen size without mode", {{50, 0}, {51, 11}, {1034, 0}}, 2, "0111000000"},
      {"config 50 no mode", {{0, 32}, {50, 99}, {1030, 0}}, 0, "0000000000"},
      {"config 51 no mode", {{51, -5}, {1030, 0}}, 2, "0000000000"},
  };
  for (const auto& r : kRules) {
    CConfigData c;
    c.SetDefault();
    // Entries 20-25 mark a size as too large and 30-35 mark it as having a display mode, both
    // counted by size. The starting point is that everything fits and everything has a mode, so a
    // row names only its exceptions.
    for (int k = 0; k < 6; ++k) {
      c.SetGlobalData(20 + k, 0);
      c.SetGlobalData(30 + k, 1);
    }
    // Setting 0 is 0 for a window and otherwise the colour depth of full screen. Setting 50 is the
    // mode in effect and 51 the last chosen one; both start at 12, which is size 5.
    c.SetSetting(0, 0);
    c.SetSetting(50, 12);
    c.SetSetting(51, 12);
    ApplyItemsSettings(c, r.settings);
    // The array starts without values, so the rule called has to fill every entry, including those
    // of enabled buttons. The string comparison below then covers them all.
    bool disabled[kConfigDisplayButtons];
    if (r.rule == 0) ConfigUnavailableSizes(c, disabled);
    if (r.rule == 1) ConfigFullScreenChoice(c, disabled);
    if (r.rule == 2) ConfigWindowChoice(c, disabled);
    std::string got;
    for (bool d : disabled) got += d ? '1' : '0';
    EXPECT_EQ(got, r.disabled) << r.name;
  }

  // Sliders: clicks of 10 towards the mouse, drags kept on the track, digits.
  const struct {
    int value, maximum;
    bool right;
    int want;
  } kClicks[] = {{5, 100, false, 0}, {95, 100, true, 100}, {195, 200, true, 200}, {50, 100, true, 60},
                 {50, 100, false, 40}, {0, 100, false, 0}};
  // The step is cut at both ends: 95 + 10 stops at 100 and 5 - 10 stops at 0. The maximum belongs
  // to the slider, so 195 may go on to 200.
  for (const auto& c : kClicks) EXPECT_EQ(ConfigSliderClick(c.value, c.maximum, c.right), c.want) << c.value;
  const struct {
    float mouse;
    int maximum;
    int want;
  } kDrags[] = {{-500.0f, 100, 0}, {88.0f, 100, 0}, {90.04f, 100, 0}, {292.0f, 100, 50},
                {496.0f, 100, 100}, {5000.0f, 100, 100}, {292.0f, 200, 100}};
  // The track starts at 88 and is 408 wide, so 292 lies 204 in, which is half: 50 of 100 or 100 of
  // 200. At 90.04 the mouse is about half a unit in, and the value is still 0.
  for (const auto& d : kDrags) EXPECT_EQ(ConfigSliderDrag(d.mouse, 88.0f, 408.0f, d.maximum), d.want) << d.mouse;
  const struct {
    int slider, value;
    // Hundreds, tens and ones, where -1 leaves the place empty. Slider 3 differs from the others
    // in this table: it shows 50 as 0 5 0, with the leading zero drawn.
    int digits[3];
  } kDigits[] = {{0, 5, {-1, -1, 5}}, {0, 50, {-1, 5, 0}}, {0, 100, {1, 0, 0}}, {3, 50, {0, 5, 0}},
                 {3, 200, {2, 0, 0}}, {4, 9, {-1, -1, 9}}, {7, 10, {-1, 1, 0}}};
  for (const auto& d : kDigits) {
    int got[3];
    ConfigSliderDigits(d.slider, d.value, got);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], d.digits[i]) << d.slider << " " << d.value << " digit " << i;
  }
  EXPECT_EQ(kConfigSliderTable[3].digit_x[0], 444);
  EXPECT_EQ(kConfigSliderTable[7].setting, 199);

  // Out-of-range values reach no table.
  for (int bad : {-1, 3, 6, 13, 99, 200, -2147483647}) {
    // Mode numbers have a gap: sizes 0-2 are modes 0-2, but sizes 3-5 are modes 10-12. That makes
    // 3 and 6 bad modes although they look small enough.
    EXPECT_EQ(ConfigSizeOfMode(bad), -1) << bad;
  }
  // The opposite direction, from the stored start-up choice to a mode: choice 3 gives 10 and
  // choice 5 gives 12. Choices outside 0-5 give -1, which callers must take as "no size".
  for (const auto& [choice, mode] : {std::pair{0, 0}, {2, 2}, {3, 10}, {5, 12}, {6, -1}, {-1, -1}, {200, -1}}) {
    EXPECT_EQ(ConfigStartUpMode(choice), mode) << choice;
  }
  CConfigData odd;
  odd.SetDefault();
  odd.SetSetting(200, 77);
  // Buttons 4-6 stand for presets 1-3. With 77 stored none of them matches, so none may show as
  // selected.
  for (int b = 4; b < 7; ++b) EXPECT_FALSE(ConfigVoiceOptionSelected(odd, b));
  for (int b : {-1, 18, 100}) EXPECT_FALSE(ConfigDisplaySelected(odd, b));
  // These four numbers lie one past the last ones used above (text 8, on/off 17, voice 6, speaker
  // 11). Nothing is expected of the values; the calls only have to return.
  ConfigApplyTextOption(odd, 9);
  ConfigApplyOnOff(odd, 18);
  ConfigApplyVoiceOption(odd, 7);
  ConfigSetSpeakerVoice(odd, 12, true);
}

// The swap exchanges Space and Return between game keys 0 and 1. The mouse buttons on both keys
// and Escape on key 1 have to stay where they are.
TEST(ConfigItems, KeyRebindingKeepsMouseAndEscape) {
  GameSdk::Input::CKeyboard keyboard;
  GameSdk::Input::CMouse mouse;
  GameSdk::Input::CVirtualKey keys;
  keys.AddKey(0, &mouse, 1);
  keys.AddKey(0, &keyboard, VK_SPACE);
  keys.AddKey(1, &mouse, 2);
  keys.AddKey(1, &keyboard, VK_RETURN);
  keys.AddKey(1, &keyboard, VK_ESCAPE);
  // Mouse codes are returned negative, so one list of numbers shows device, code and order
  // together: -1 is mouse button 1.
  auto codes = [&](int game_key) {
    std::vector<int> out;
    for (const auto& b : keys.GetBindings(static_cast<BYTE>(game_key))) out.push_back(b.device == &mouse ? -b.code : b.code);
    return out;
  };
  // Twice over: a second swap must not take Escape for the key it moves.
  for (int round = 0; round < 2; ++round) {
    ConfigBindOkKeys(keys, &keyboard, 1);
    EXPECT_EQ(codes(0), (std::vector<int>{-1, VK_RETURN}));
    // A moved key goes to the end of its list. Return stood before Escape when the keys were
    // added, but after a swap there and back it follows Escape, so the expected lists differ from
    // the starting order.
    EXPECT_EQ(codes(1), (std::vector<int>{-2, VK_ESCAPE, VK_SPACE}));
    ConfigBindOkKeys(keys, &keyboard, 0);
    EXPECT_EQ(codes(0), (std::vector<int>{-1, VK_SPACE}));
    EXPECT_EQ(codes(1), (std::vector<int>{-2, VK_ESCAPE, VK_RETURN}));
  }
}

// Runs the real screen on the game: SetUp supplies pictures and a one-message story, Open brings
// the screen up, and the click and key helpers feed input as script lines, one frame at a time.
// Buttons are looked up at the moment of use, because a size change moves them.
class ConfigSceneTest : public GameRunnerTest {
 protected:
  void SetUp() override {
    GameRunnerTest::SetUp();
    MakePicture("sys/msgwin.bmp", 800, 140, 0x203060);
    // Plain single-colour pictures. The colours don't matter here but the sizes do: the slider
    // fill test counts on a 400 x 16 picture from this table.
    const struct {
      const char* name;
      int w, h;
    } kPictures[] = {
        {"obj/h000_000.bmp", 348, 200}, {"obj/h001_001.bmp", 1000, 130}, {"obj/h001_002.bmp", 200, 130},
        {"obj/h003_001.bmp", 900, 130}, {"obj/h004_001.bmp", 400, 130},  {"obj/h004_003.bmp", 100, 240},
        {"obj/h001_003.bmp", 64, 160},  {"obj/h001_010.bmp", 408, 16},   {"obj/h001_006.bmp", 400, 16},
        {"obj/h001_005.bmp", 408, 16},  {"obj/h001_004.bmp", 16, 28},    {"obj/h001_007.bmp", 200, 200},
        {"obj/h005_000.bmp", 1124, 560}, {"obj/h005_001.bmp", 1200, 375}, {"obj/e001_001.bmp", 747, 150},
        {"obj/h001_009.bmp", 360, 240}, {"obj/a004_002.bmp", 320, 180},  {"obj/a004_001.bmp", 320, 180},
        {"obj/a004_000.bmp", 176, 24},  {"obj/e002_002.bmp", 140, 20},   {"obj/h001_008.bmp", 320, 20},
    };
    for (const auto& p : kPictures) MakePicture(p.name, p.w, p.h, 0x405060);
    WriteMessageStory("00_00_00", "m");
  }
  // Creates the folder first, since the names carry sub-folders such as obj/. A failed ASSERT_TRUE
  // only leaves this helper: the test is marked as failed, but its caller goes on.
  void MakePicture(const std::string& name, int w, int h, uint32_t colour) {
    const std::filesystem::path path = std::filesystem::path(folder_.host()) / name;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(platform::WriteBmp24(path.string(), std::vector<uint32_t>(static_cast<size_t>(w) * h, colour), w, h));
  }
  // Both conditions are needed: a scene may already be the current one while its transition is
  // still running or another change is under way.
  bool Settled() { return !App().IsSceneTransition() && !App().m_SceneControl->IsChangingScene(); }
  // Returns nullptr when the screen does not come up and settle within the frame limit, so callers
  // have to check before they use it. The pointer belongs to the scene control.
  CConfigScene* Open() {
    App().CallScene(SceneId_Config, 30);
    if (FramesUntil([&] { return App().m_SceneControl->GetCurrentScene() == SceneId_Config && Settled(); }) < 0) {
      return nullptr;
    }
    Frames(31);  // past the input freeze of the call
    return static_cast<CConfigScene*>(App().m_SceneControl->GetTaskControl()->GetTask(SceneId_Config));
  }
  // Takes two frames: the move and the press share the first, the release has the second. A test
  // that must look at the state between press and release sends the two frames itself.
  void ClickAt(int x, int y) {
    Frame("0 move " + std::to_string(x) + " " + std::to_string(y) + "\n0 down left\n");
    Frame("0 up left\n");
  }
  // Aims 3 pixels inside the top left corner. The position is read on each call, so the click
  // still lands after the screen was rebuilt at another scale.
  void ClickButton(GameSdk::Objects::CButton& button) {
    const POINT p = button.GetPosition();
    ClickAt(p.x + 3, p.y + 3);
  }
  void Key(const char* key) {
    Frame(std::string("0 key_down ") + key + "\n");
    Frame(std::string("0 key_up ") + key + "\n");
  }
  void ClientSize(int& w, int& h) { App().GetClientSize(w, h); }
};

// Follows one screen through three loads: the first opening, the change to 1024 x 576, and the
// cancel that returns to 800 x 600. The load count tells a true rebuild from a mere change of
// values.
TEST_F(ConfigSceneTest, CancelAfterASizeChangeRestoresSizeAndValues) {
  Start("14");
  Frames(3);
  const int start_mode = App().m_ConfigData.GetSetting(50);
  ASSERT_EQ(start_mode, 12);  // a first start opens at 800 x 600
  CConfigScene* scene = Open();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->GetLoadCount(), 1);
  // Cancel without a size change only puts values back.
  const int brightness = App().m_ConfigData.GetSetting(6);
  ClickButton(scene->GetButton(CConfigScene::kGroupF, 1));
  // The button raises setting 6 by one and stops at 100, so a default that already stands at 100
  // is expected to stay there.
  EXPECT_EQ(App().m_ConfigData.GetSetting(6), brightness + 1 > 100 ? 100 : brightness + 1);
  Frames(31);
  const int builds = App().GetTalkManagerBuilds();
  ClickButton(scene->GetButton(CConfigScene::kGroupA, 1));
  // -1 means that no size has to be restored. The talk manager's build count below confirms it:
  // putting values back must not build the story's manager again.
  EXPECT_EQ(scene->GetPendingRestore(), -1);
  EXPECT_EQ(App().m_ConfigData.GetSetting(6), brightness);
  Frames(31);
  EXPECT_EQ(App().GetTalkManagerBuilds(), builds);

  // 1024 x 576: the window is made again and the screen rebuilt.
  ClickButton(scene->GetButton(CConfigScene::kGroupB, 5));
  // The press only records the wish: the requested mode and settings 51 to 53 are set at once. The
  // window itself changes in the two frames that follow, so its size and setting 50 are checked
  // after those.
  EXPECT_EQ(App().m_RequestedWindowMode, 1);
  EXPECT_EQ(App().m_ConfigData.GetSetting(51), 1);
  EXPECT_EQ(App().m_ConfigData.GetSetting(52), 0);
  EXPECT_EQ(App().m_ConfigData.GetSetting(53), 1);
  Frames(2);
  int w = 0, h = 0;
  ClientSize(w, h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 576);
  // The scene object survives the size change and loads its contents again in place, which is why
  // the pointer from Open can still be used here.
  EXPECT_EQ(scene->GetLoadCount(), 2);
  EXPECT_EQ(App().m_ConfigData.GetSetting(50), 1);
  EXPECT_TRUE(scene->GetButton(CConfigScene::kGroupB, 5).IsSelected());
  // The rebuilt screen stands at the new scale.
  EXPECT_EQ(scene->GetButton(CConfigScene::kGroupA, 0).GetPosition().x, 736 * 1024 / 1280);
  Frames(31);

  // The press's frame computes the restore; the next frame makes the window again.
  const POINT cancel = scene->GetButton(CConfigScene::kGroupA, 1).GetPosition();
  Frame("0 move " + std::to_string(cancel.x + 3) + " " + std::to_string(cancel.y + 3) + "\n0 down left\n");
  // 5 is a size, not a mode: size 5 is mode 12, the 800 x 600 in which the screen was opened. The
  // next frame turns it into the requested mode.
  EXPECT_EQ(scene->GetPendingRestore(), 5);
  Frame("0 up left\n");
  EXPECT_EQ(App().m_RequestedWindowMode, 12);
  EXPECT_EQ(App().m_ConfigData.GetSetting(0), 0);
  Frames(2);
  ClientSize(w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(App().m_ConfigData.GetSetting(50), 12);
  EXPECT_EQ(App().m_ConfigData.GetSetting(51), 12);
  EXPECT_EQ(scene->GetLoadCount(), 3);
}

TEST_F(ConfigSceneTest, DefaultsSwapKeysBackAndTakeTheStartUpSize) {
  Start("14");
  Frames(3);
  CConfigData& config = App().m_ConfigData;
  config.SetSetting(20, 1);
  // The setting and the key bindings are two separate states, so both are put into the swapped
  // form by hand. The defaults then have to bring both back.
  ConfigBindOkKeys(App().m_VirtualKey, &App().m_Keyboard, 1);
  config.SetGlobalData(10, 1);  // the start-up choice was 1024 x 576
  // An arbitrary value that only has to differ from the default, so that the check below notices
  // when the defaults were not applied.
  config.SetSetting(8, 13);
  CConfigScene* scene = Open();
  ASSERT_NE(scene, nullptr);
  ClickButton(scene->GetButton(CConfigScene::kGroupA, 0));
  EXPECT_EQ(config.GetSetting(20), 0);
  EXPECT_NE(config.GetSetting(8), 13);
  EXPECT_EQ(config.GetSetting(51), 1);
  EXPECT_EQ(App().m_RequestedWindowMode, 1);
  bool space_ok = false;
  // The device is compared as well as the code, since a mouse binding also carries a plain number.
  for (const auto& b : App().m_VirtualKey.GetBindings(0)) space_ok = space_ok || (b.device == &App().m_Keyboard && b.code == VK_SPACE);
  EXPECT_TRUE(space_ok);
  Frames(2);
  int w = 0, h = 0;
  ClientSize(w, h);
  EXPECT_EQ(w, 1024);
  // A start-up choice outside the table changes no size.
  Frames(31);
  config.SetGlobalData(10, 200);
  ClickButton(scene->GetButton(CConfigScene::kGroupA, 0));
  // Choice 200 has no mode, so the request stays at 1 from the press before.
  EXPECT_EQ(App().m_RequestedWindowMode, 1);
}

TEST_F(ConfigSceneTest, CancelKeyClosesTheVoicePanelThenLeaves) {
  Start("14");
  Frames(3);
  CConfigScene* scene = Open();
  ASSERT_NE(scene, nullptr);
  ClickButton(scene->GetButton(CConfigScene::kGroupD, 7));
  // State 2 is the fully open panel. The switches are pressed only then, and the 60-frame limit
  // turns a panel that hangs into a failure.
  ASSERT_GE(FramesUntil([&] { return scene->GetVoicePanelState() == 2; }, 60), 0);
  // A switch of the panel: speaker 2 off, presets cleared.
  ClickButton(scene->GetButton(CConfigScene::kGroupH, 2));
  // Speaker 2 has its own slot at 102 and shares the combined slot 116, which must drop as soon as
  // one of its speakers is off.
  EXPECT_EQ(App().m_ConfigData.GetSetting(102), 0);
  EXPECT_EQ(App().m_ConfigData.GetSetting(116), 0);
  Key("ESCAPE");
  // States from 3 on are the closing panel and -1 is the closed one. The key has used two frames
  // by now, so the exact step is left open.
  EXPECT_GE(scene->GetVoicePanelState(), 3);
  ASSERT_GE(FramesUntil([&] { return scene->GetVoicePanelState() == -1; }, 60), 0);
  Frames(2);
  // The first Escape must be used up by the panel. If it reached the screen too, the screen would
  // be leaving by now.
  EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), SceneId_Config);
  Key("ESCAPE");
  EXPECT_GE(FramesUntil([&] { return App().m_SceneControl->GetCurrentScene() == SceneId_GameMain && Settled(); }), 0);
}

TEST_F(ConfigSceneTest, SliderOnStoryMusicActsInTheSameFrame) {
  soundgen::Signal tone;
  folder_.Write("bgm/a.wav", soundgen::MakeWave(soundgen::MakeSamples(tone, 2, 44100, 44100 * 4), 2, 44100));
  WriteStory("00_00_00", "PlayBGM ch=0 volume=100 pan=0 fade=0 file=bgm\\a.wav\nShowMsgWindow\nShowMsg text=\"m\"\n");
  Start("14");
  GameSdk::Talk::CTalkSoundManager* sounds = App().m_TalkManager->GetSoundManager();
  // The story starts its music some frames in. Without this wait there would be no sound whose
  // volume could be compared.
  ASSERT_GE(FramesUntil([&] { return App().m_TalkManager->IsSoundPlaying(0, 0); }, 300), 0);
  App().m_ConfigData.SetSetting(8, 80);
  // Brings the 80 into effect before the level is read below; otherwise the comparison would start
  // from the volume of an older setting.
  App().ApplyConfig();
  CConfigScene* scene = Open();
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(scene->GetButton(CConfigScene::kGroupE, 0).IsDisabled());
  EXPECT_FALSE(scene->GetButton(CConfigScene::kGroupE, 1).IsDisabled());
  const int before = sounds->GetSound(0, 0)->GetVolumeLevel();
  // A click left of the music slider's knob: 80 -> 70, heard in this frame.
  const RECT track = scene->SliderTrackRect(4);
  Frame("0 move " + std::to_string(track.left + 2) + " " + std::to_string(track.top + 2) + "\n0 down left\n");
  EXPECT_EQ(App().m_ConfigData.GetSetting(8), 70);
  EXPECT_LT(sounds->GetSound(0, 0)->GetVolumeLevel(), before);
  Frame("0 up left\n");
  EXPECT_TRUE(scene->GetButton(CConfigScene::kGroupE, 0).IsDisabled());

  // A drag of the knob goes on past the track's right end and stops at 100.
  const RECT knob = scene->SliderKnobRect(4);
  Frame("0 move " + std::to_string(knob.left + 2) + " " + std::to_string(knob.top + 2) + "\n0 down left\n");
  EXPECT_TRUE(scene->IsDragging());
  // The mouse is 50 pixels past the end and 100 below the top of the track. While the button is
  // held only the horizontal position counts, and the value stops at its limit.
  Frame("0 move " + std::to_string(track.right + 50) + " " + std::to_string(track.top + 100) + "\n");
  EXPECT_EQ(App().m_ConfigData.GetSetting(8), 100);
  Frame("0 move " + std::to_string(track.left - 100) + " " + std::to_string(track.top) + "\n");
  EXPECT_EQ(App().m_ConfigData.GetSetting(8), 0);
  Frame("0 up left\n");
  // One more frame after the release before the drag is expected to be over.
  Frame();
  EXPECT_FALSE(scene->IsDragging());
}

TEST_F(ConfigSceneTest, WindowSizePanelOnFourDesktops) {
  Start("14");
  Frames(3);
  CConfigScene* scene = Open();
  ASSERT_NE(scene, nullptr);
  CWindowSizePanel& panel = scene->GetWindowSizePanel();
  const struct {
    int w, h, size;
    // Desktop and window are drawn with one divisor, so their proportions can be compared: 12 for
    // the 1920 desktop (1920 / 12 = 160, 1280 / 12 = 106.67) and 10 for the other three.
    float desk_w, desk_h, win_w, win_h;
    // Set where the chosen window does not fit: 1280 x 720 on a desktop 1024 wide. A window
    // exactly as wide as the desktop, as in the second row, is not tinted.
    bool tinted;
    // Cells 0-9 are the digits and cell 10 is the sign between width and height.
    std::vector<int> digits;  // cells left to right
    float height_x;           // x of the first height digit
  } kDesktops[] = {
      {1920, 1080, 0, 160.0f, 90.0f, 1280.0f / 12.0f, 60.0f, false, {1, 9, 2, 0, 10, 1, 0, 8, 0}, 115.0f},
      {1280, 1024, 3, 128.0f, 102.4f, 128.0f, 96.0f, false, {1, 2, 8, 0, 10, 1, 0, 2, 4}, 115.0f},
      {1024, 768, 0, 102.4f, 76.8f, 128.0f, 72.0f, true, {1, 0, 2, 4, 10, 7, 6, 8}, 115.0f},
      {800, 600, 5, 80.0f, 60.0f, 80.0f, 60.0f, false, {8, 0, 0, 10, 6, 0, 0}, 115.0f},
  };
  for (const auto& d : kDesktops) {
    platform::SetDesktopSizeForTest(d.w, d.h);
    // The desktop size has to be set before this call. With the panel's corner at (100, 200) its
    // middle is (280, 320), the point both outlines are centred on.
    panel.Show(d.size, 0.0f, 100.0f, 200.0f);
    EXPECT_NEAR(panel.GetDesktopWidth(), d.desk_w, 0.01f) << d.w;
    EXPECT_NEAR(panel.GetDesktopHeight(), d.desk_h, 0.01f) << d.w;
    EXPECT_NEAR(panel.GetWindowWidth(), d.win_w, 0.01f) << d.w;
    EXPECT_NEAR(panel.GetWindowHeight(), d.win_h, 0.01f) << d.w;
    EXPECT_EQ(panel.IsTinted(), d.tinted) << d.w;
    // Centred in the 360 x 240 panel.
    EXPECT_NEAR(panel.GetDesktopLeft() + panel.GetDesktopWidth() / 2.0f, 280.0f, 0.01f);
    EXPECT_NEAR(panel.GetWindowTop() + panel.GetWindowHeight() / 2.0f, 320.0f, 0.01f);
    const std::vector<CWindowSizePanel::Digit> digits = panel.DigitsToDraw();
    std::vector<int> cells;
    for (const auto& digit : digits) cells.push_back(digit.cell);
    EXPECT_EQ(cells, d.digits) << d.w;
    size_t sign = 0;
    while (sign < digits.size() && digits[sign].cell != 10) ++sign;
    // Guards the index below: the list must hold a sign and at least one digit after it.
    ASSERT_LT(sign + 1, digits.size());
    EXPECT_FLOAT_EQ(digits[sign + 1].x, 100.0f + d.height_x) << d.w;
    // A three-digit width starts 13 further right than a four-digit one, while the height starts
    // at the same place in all four rows.
    EXPECT_FLOAT_EQ(digits[0].x, d.w >= 1000 ? 120.0f : 133.0f) << d.w;
  }
  platform::SetDesktopSizeForTest(1920, 1080);
  // The mouse on a size button fades the panel in for that size; off the buttons, out.
  const POINT p = scene->GetButton(CConfigScene::kGroupB, 8).GetPosition();
  Frame("0 move " + std::to_string(p.x + 3) + " " + std::to_string(p.y + 3) + "\n");
  Frames(3);
  // Button 8 is size 4, because the size buttons begin at 4. The frame of the move and the three
  // after it add 10 each, which makes an alpha of 40; one frame off the buttons takes 10 away.
  EXPECT_EQ(panel.GetSize(), 4);
  EXPECT_EQ(panel.GetAlpha(), 40);
  Frame("0 move 5 700\n");
  EXPECT_EQ(panel.GetAlpha(), 30);
}

// Odd values are planted before the screen opens, then Window, Defaults and Cancel are pressed in
// turn. None of them may ask for a new size.
TEST_F(ConfigSceneTest, OutOfRangeSettingsOpenAndPressSafely) {
  Start("14");
  Frames(3);
  CConfigData& config = App().m_ConfigData;
  config.SetSetting(51, 53);
  // Read back instead of assumed to be 53, so the last check compares with what the configuration
  // really stored.
  const int odd_chosen = config.GetSetting(51);
  config.SetSetting(53, 9999);
  config.SetSetting(200, 1000);
  config.SetGlobalData(10, -4);
  CConfigScene* scene = Open();
  ASSERT_NE(scene, nullptr);
  for (int b = 4; b < 7; ++b) EXPECT_FALSE(scene->GetButton(CConfigScene::kGroupD, b).IsSelected());
  // Window with a last-chosen size that is no mode changes nothing.
  const int requested = App().m_RequestedWindowMode;
  // Puts the button into the unselected state by hand, so that the click below is a fresh choice
  // of Window.
  scene->GetButton(CConfigScene::kGroupB, 0).Unselect();
  ClickButton(scene->GetButton(CConfigScene::kGroupB, 0));
  EXPECT_EQ(App().m_RequestedWindowMode, requested);
  Frames(31);
  ClickButton(scene->GetButton(CConfigScene::kGroupA, 0));
  // The start-up choice of -4 has no mode either, so the defaults reset values without touching
  // the size.
  EXPECT_EQ(App().m_RequestedWindowMode, requested);
  Frames(31);
  // Cancel restores the odd values and asks for no size.
  ClickButton(scene->GetButton(CConfigScene::kGroupA, 1));
  EXPECT_EQ(scene->GetPendingRestore(), -1);
  EXPECT_EQ(config.GetSetting(51), odd_chosen);
}

// Each slider's fill (400 x 16 here) covers its track from the left to the knob, (x, y) to
// (x + unit x value, y + 16) of the 1280 layout, scaled once with the window (800 wide here).
TEST_F(ConfigSceneTest, SliderFillsLieOnTheirTracks) {
  Start("14");
  Frames(3);
  ASSERT_NE(Open(), nullptr);
  int w = 0, h = 0;
  ClientSize(w, h);
  const float s = static_cast<float>(w) / 1280.0f;
  // At a scale of 1 a fill drawn unscaled, or scaled twice, would land in the same place and the
  // test would prove nothing.
  ASSERT_LT(s, 1.0f);
  const std::vector<platform::DrawRecord> log = DrawsOf([&] { Frame(); });
  for (int j = 0; j < kConfigSliders; ++j) {
    const ConfigSlider& slider = kConfigSliderTable[j];
    const int value = App().m_ConfigData.GetSetting(slider.setting);
    // A slider at 0 has no fill to look for.
    if (value <= 0) continue;
    const float x = static_cast<float>(slider.track_x) * s, y = static_cast<float>(slider.track_y) * s;
    // The value is capped at the slider's maximum, so a larger stored value is expected to fill
    // the track and not to run past it.
    const float right = static_cast<float>(slider.track_x + slider.unit * std::min(value, slider.maximum)) * s;
    // The fill's tiles: the draws with its top, bottom and left edge, or starting where one ends.
    const DrawnBox fill = UnionOf(log, [&](const DrawnBox& b) {
      // All edges are compared within one pixel, because scaling gives fractions. The left and
      // right limits keep out other pictures that share the row.
      return std::abs(b.top - y) < 1.0f && std::abs(b.bottom - y - 16.0f * s) < 1.0f && b.left >= x - 1.0f &&
             b.right <= right + 1.0f;
    });
    // The joined tiles have to reach both ends. A tile missing at either end, or no matching draw,
    // shows up here.
    const bool found = std::abs(fill.left - x) < 1.0f && std::abs(fill.right - right) < 1.0f;
    EXPECT_TRUE(found) << "slider " << j << " at value " << value;
  }
}

}  // namespace
}  // namespace gametest
