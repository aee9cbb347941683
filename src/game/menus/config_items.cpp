/*
 * Turns settings-screen button clicks and slider moves into setting values, and reads the settings
 * back to tell which buttons are selected or unavailable. The functions keep no state of their
 * own: everything lives in the CConfigData passed in, whose global data also says which sizes fit
 * and which the adapter offers. Button numbers are the link between the functions, since the same
 * number picks the value to write and the test for selection. Voice changes write the speaker
 * slots first and then recompute the group flags from them. The last function works on the key
 * bindings instead.
 */
#include "game/menus/config_items.h"

#include <vector>

#include "platform/window/window.h"

using GameSdk::Talk::CConfigData;

namespace {

constexpr int kItemsGlobalTooLarge = 20;  // + size k: 1 when the size does not fit the desktop
constexpr int kItemsGlobalHasMode = 30;   // + size k: 1 when the adapter offers the size
// Speaker n sits at 100 + n and again at 150 + n, with n from 0 to 11. The group flags follow
// directly at 112 to 120, so a larger n in the first block would overwrite them.
constexpr int kItemsVoiceSlot = 100;
constexpr int kItemsSecondSlot = 150;
constexpr int kItemsVoicesOn = 21;
constexpr int kItemsVoiceCut = 24;
constexpr int kItemsPreset = 200;

void SetItemsRange(CConfigData& config, int first, int last, int value) {
  for (int i = first; i <= last; ++i) config.SetSetting(i, value);
}

// Speakers first..last (0-11) in both slot blocks.
void SetItemsSpeakers(CConfigData& config, int first, int last, int value) {
  SetItemsRange(config, kItemsVoiceSlot + first, kItemsVoiceSlot + last, value);
  SetItemsRange(config, kItemsSecondSlot + first, kItemsSecondSlot + last, value);
}

bool ItemsHasMode(const CConfigData& config, int size) { return config.GetGlobalData(kItemsGlobalHasMode + size) == 1; }

// Size k belongs to display button 4 + k. Flags are only ever set here, so callers clear the array
// first and can then combine several tests.
void ItemsDisableTooLarge(const CConfigData& config, bool disabled[kConfigDisplayButtons]) {
  for (int k = 0; k < 6; ++k) {
    if (config.GetGlobalData(kItemsGlobalTooLarge + k) != 0) disabled[4 + k] = true;
  }
}

// The size in use is exempt from this test, but keeps a flag already set for being too large. When
// the stored mode matches no known size, no button is disabled here.
void ItemsDisableWithoutMode(const CConfigData& config, bool disabled[kConfigDisplayButtons]) {
  const int current = ConfigSizeOfMode(config.GetSetting(GameSdk::Talk::kConfigWindowSize));
  if (current < 0) return;
  for (int k = 0; k < 6; ++k) {
    if (k != current && !ItemsHasMode(config, k)) disabled[4 + k] = true;
  }
}

// Works in the opposite direction: the size is fixed and the full-screen buttons 1 to 3 are
// disabled if the adapter lacks it. A size of -1 leaves them alone.
void ItemsDisableFullScreen(const CConfigData& config, int size, bool disabled[kConfigDisplayButtons]) {
  if (size >= 0 && !ItemsHasMode(config, size)) disabled[1] = disabled[2] = disabled[3] = true;
}

bool ItemsFullScreen(const CConfigData& config) {
  const int mode = config.GetSetting(GameSdk::Talk::kConfigDisplayMode);
  return mode == 16 || mode == 32;
}

}  // namespace

int ConfigSizeOfMode(int mode) {
  for (int k = 0; k < 6; ++k) {
    if (kConfigWindowModes[k].mode == mode) return k;
  }
  return -1;
}

// Full screen limits which sizes can be picked, while a window limits whether full screen can be
// picked. Sizes too large for the desktop are disabled in both cases.
void ConfigUnavailableSizes(const CConfigData& config, bool disabled[kConfigDisplayButtons]) {
  for (int i = 0; i < kConfigDisplayButtons; ++i) disabled[i] = false;
  ItemsDisableTooLarge(config, disabled);
  if (ItemsFullScreen(config)) {
    ItemsDisableWithoutMode(config, disabled);
  } else {
    ItemsDisableFullScreen(config, ConfigSizeOfMode(config.GetSetting(GameSdk::Talk::kConfigWindowSize)), disabled);
  }
}

// Applies the adapter test to the sizes whatever display mode is stored.
void ConfigFullScreenChoice(const CConfigData& config, bool disabled[kConfigDisplayButtons]) {
  for (int i = 0; i < kConfigDisplayButtons; ++i) disabled[i] = false;
  ItemsDisableTooLarge(config, disabled);
  ItemsDisableWithoutMode(config, disabled);
}

// Tests full screen against the chosen size setting, not the window size setting that
// ConfigUnavailableSizes reads.
void ConfigWindowChoice(const CConfigData& config, bool disabled[kConfigDisplayButtons]) {
  for (int i = 0; i < kConfigDisplayButtons; ++i) disabled[i] = false;
  ItemsDisableTooLarge(config, disabled);
  ItemsDisableFullScreen(config, ConfigSizeOfMode(config.GetSetting(GameSdk::Talk::kConfigWindowSizeChosen)), disabled);
}

// Two display buttons can be selected at once: mode 32 selects both 1 and 3. From button 4 on, the
// button's table mode is compared with the stored window size.
bool ConfigDisplaySelected(const CConfigData& config, int button) {
  const int mode = config.GetSetting(GameSdk::Talk::kConfigDisplayMode);
  switch (button) {
    case 0: return mode == 0;
    case 1: return mode != 0;
    case 2: return mode == 16;
    case 3: return mode == 32;
    default: break;
  }
  if (button < 4 || button >= kConfigDisplayButtons) return false;
  return config.GetSetting(GameSdk::Talk::kConfigWindowSize) == kConfigWindowModes[button - 4].mode;
}

// A group is 100 only if all its members are nonzero in the first speaker block; the second block
// is not consulted. With speaker 3 at 0, groups 1, 2, 3 and 6 become 0, which are slots 113, 114,
// 115 and 118.
void ConfigUpdateVoiceGroups(CConfigData& config) {
  static const std::vector<int> kMembers[9] = {{0, 1}, {0, 2, 3}, {1, 3, 4}, {0, 3, 4}, {0, 2},
                                               {0, 1, 2}, {0, 1, 2, 3, 4}, {6, 7}, {7, 8, 9}};
  for (int g = 0; g < 9; ++g) {
    bool all = true;
    for (int member : kMembers[g]) all = all && config.GetSetting(kItemsVoiceSlot + member) != 0;
    config.SetSetting(kItemsVoiceSlot + 12 + g, all ? 100 : 0);
  }
}

void ConfigApplyVoiceOption(CConfigData& config, int button) {
  switch (button) {
    case 0:
      config.SetSetting(kItemsVoicesOn, 1);
      config.SetSetting(kItemsPreset, 0);
      SetItemsSpeakers(config, 0, 5, 100);
      break;
    case 1:
      config.SetSetting(kItemsVoicesOn, 0);
      // Only the second block is cleared, so the group flags are recomputed from unchanged
      // first-block levels.
      SetItemsRange(config, kItemsSecondSlot, kItemsSecondSlot + 5, 0);
      break;
    case 2: config.SetSetting(kItemsVoiceCut, 1); break;
    case 3: config.SetSetting(kItemsVoiceCut, 0); break;
    case 4:
      config.SetSetting(kItemsPreset, 1);
      config.SetSetting(kItemsVoicesOn, 0);
      SetItemsSpeakers(config, 0, 11, 0);
      break;
    case 5:
      config.SetSetting(kItemsPreset, 2);
      config.SetSetting(kItemsVoicesOn, 0);
      // Clearing all twelve first matters: speakers 0 to 4 and 11 end at 0, 5 to 10 at 100, and
      // only the last two groups come out on.
      SetItemsSpeakers(config, 0, 11, 0);
      SetItemsSpeakers(config, 5, 10, 100);
      break;
    case 6:
      config.SetSetting(kItemsPreset, 3);
      config.SetSetting(kItemsVoicesOn, 1);
      SetItemsSpeakers(config, 0, 11, 100);
      SetItemsSpeakers(config, 5, 10, 0);
      break;
    default: return;
  }
  ConfigUpdateVoiceGroups(config);
}

// Raises all twelve speakers in both blocks, so all nine groups become 100.
void ConfigReleaseVoicePreset(CConfigData& config) {
  config.SetSetting(kItemsPreset, 0);
  config.SetSetting(kItemsVoicesOn, 1);
  SetItemsSpeakers(config, 0, 11, 100);
  ConfigUpdateVoiceGroups(config);
}

// Changing one speaker drops the preset and turns voices on, even when that speaker is being
// switched off.
void ConfigSetSpeakerVoice(CConfigData& config, int speaker, bool on) {
  if (speaker < 0 || speaker > 11) return;
  SetItemsSpeakers(config, speaker, speaker, on ? 100 : 0);
  config.SetSetting(kItemsPreset, 0);
  config.SetSetting(kItemsVoicesOn, 1);
  ConfigUpdateVoiceGroups(config);
}

bool ConfigVoiceOptionSelected(const CConfigData& config, int button) {
  switch (button) {
    case 0: return config.GetSetting(kItemsVoicesOn) == 1;
    case 1: return config.GetSetting(kItemsVoicesOn) != 1;
    case 2: return config.GetSetting(kItemsVoiceCut) != 0;
    case 3: return config.GetSetting(kItemsVoiceCut) == 0;
    case 4:
    case 5:
    // Presets 1 to 3 match buttons 4 to 6; preset 0 selects none of them.
    case 6: return config.GetSetting(kItemsPreset) == button - 3;
    default: return false;
  }
}

namespace {

// Skip, right button and keys: the setting and the value each button writes.
struct ItemsTextOption {
  int setting;
  int value;
};
constexpr ItemsTextOption kItemsTextOptions[9] = {{7, 1},  {7, 0},  {11, 0}, {11, 2}, {11, 1},
                                                  {11, 3}, {11, 4}, {20, 0}, {20, 1}};
constexpr ItemsTextOption kItemsOnOff[8] = {{1, 1}, {1, 0}, {2, 1}, {2, 0}, {14, 1}, {14, 0}, {13, 1}, {13, 0}};

}  // namespace

void ConfigApplyTextOption(CConfigData& config, int button) {
  if (button < 0 || button >= 9) return;
  config.SetSetting(kItemsTextOptions[button].setting, kItemsTextOptions[button].value);
}

bool ConfigTextOptionSelected(const CConfigData& config, int button) {
  if (button < 0 || button >= 9) return false;
  const int value = config.GetSetting(kItemsTextOptions[button].setting);
  // "Skip all text" and "Return is OK" stand for every value but the other button's.
  if (button == 1) return value != 1;
  if (button == 8) return value != 0;
  return value == kItemsTextOptions[button].value;
}

// Buttons 10 to 17 map to table rows 0 to 7, so button 13 writes 0 to setting 2.
void ConfigApplyOnOff(CConfigData& config, int button) {
  if (button < 10 || button >= 18) return;
  config.SetSetting(kItemsOnOff[button - 10].setting, kItemsOnOff[button - 10].value);
}

// Row order matters, because ConfigSliderDigits singles out slider 3 by its index.
const ConfigSlider kConfigSliderTable[kConfigSliders] = {
    {6, 100, 4, 88, 321, 52, 317, 516, 317, {443, 458, 473}, 293},
    {4, 100, 4, 88, 518, 52, 514, 516, 514, {443, 458, 473}, 490},
    {5, 100, 4, 88, 574, 52, 570, 516, 570, {443, 458, 473}, 546},
    // The hundreds digit stands 15 left of the tens like every other slider's.
    {12, 200, 2, 88, 630, 52, 626, 516, 626, {444, 459, 474}, 602},
    {8, 100, 4, 624, 323, 588, 319, 1052, 319, {979, 994, 1009}, 295},
    {9, 100, 4, 624, 379, 588, 375, 1052, 375, {979, 994, 1009}, 351},
    {10, 100, 4, 624, 435, 588, 431, 1052, 431, {979, 994, 1009}, 407},
    {199, 100, 4, 624, 491, 588, 487, 1052, 487, {979, 994, 1009}, 463},
};

// Moves by 10 and clamps: 95 goes to 100 for a maximum of 100, and 5 goes down to 0.
int ConfigSliderClick(int value, int maximum, bool right_of_knob) {
  value += right_of_knob ? 10 : -10;
  return value < 0 ? 0 : (value > maximum ? maximum : value);
}

// Converts pixels to a value, rounding down. With the track at 100, width 200 and maximum 100, a
// step is 2 pixels, so mouse 151 gives 25. The first check prevents a division by zero.
int ConfigSliderDrag(float mouse_x, float track_x, float track_width, int maximum) {
  if (maximum <= 0 || track_width <= 0.0f) return 0;
  const float at = (mouse_x - track_x) / (track_width / static_cast<float>(maximum));
  if (at <= 0.0f) return 0;
  if (at >= static_cast<float>(maximum)) return maximum;
  return static_cast<int>(at);
}

// Leading zeros become -1, except on slider 3: 7 gives -1, -1, 7 there 0, 0, 7. Inner zeros stay,
// so 105 gives 1, 0, 5.
void ConfigSliderDigits(int slider, int value, int digits[3]) {
  if (value < 0) value = 0;
  digits[0] = (value / 100) % 10;
  digits[1] = (value / 10) % 10;
  digits[2] = value % 10;
  if (slider == 3) return;
  if (value <= 99) digits[0] = -1;
  if (value <= 9) digits[1] = -1;
}

int ConfigStartUpMode(int choice) { return choice >= 0 && choice < 6 ? kConfigWindowModes[choice].mode : -1; }

// Game key 0 gets the OK key and game key 1 the other. Any nonzero return_is_ok means Return, in
// line with ConfigTextOptionSelected.
void ConfigBindOkKeys(GameSdk::Input::CVirtualKey& keys, GameSdk::Input::IKeyBase* keyboard, int return_is_ok) {
  const int ok_key = return_is_ok == 0 ? VK_SPACE : VK_RETURN;
  const int no_key = return_is_ok == 0 ? VK_RETURN : VK_SPACE;
  for (BYTE game_key : {BYTE{0}, BYTE{1}}) {
    // Only Space and Return move: every other keyboard binding (Escape) is put back.
    std::vector<int> kept;
    int count = 0;
    for (const GameSdk::Input::CVirtualKey::Binding& b : keys.GetBindings(game_key)) {
      if (b.device != keyboard || b.code == 0) continue;
      ++count;
      if (b.code != VK_SPACE && b.code != VK_RETURN) kept.push_back(b.code);
    }
    // RemoveKey is given no key code, so it is called once per counted keyboard binding and the
    // kept codes are added again. Collecting them beforehand avoids changing the bindings while
    // looping over them.
    for (int i = 0; i < count; ++i) keys.RemoveKey(game_key, keyboard);
    for (int code : kept) keys.AddKey(game_key, keyboard, code);
    keys.AddKey(game_key, keyboard, game_key == 0 ? ok_key : no_key);
  }
}
