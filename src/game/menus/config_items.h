// What the settings of the configuration screen do to the configuration, kept apart from the
// screen's pictures and buttons: the window-size table, which size and depth buttons a desktop
// and display adapter allow, the voice presets and the combined-speaker slots, the sliders'
// ranges, clicks, drags and digits, and the key binding of the OK and cancel keys.
//
// Every function reads and writes only the CConfigData it is given; a setting outside its table
// (a window-size mode, a preset, a start-up choice read from an old or broken cfg.sav) changes
// nothing rather than reaching past a table.
#pragma once

#include "app/input.h"
#include "game/game_common.h"
#include "talk/config_data.h"

// Window sizes: mode (config 50 and 51), group (config 52), index in the group (config 53).
struct ConfigWindowMode {
  int mode;
  int group;
  int index;
};
inline constexpr ConfigWindowMode kConfigWindowModes[6] = {{0, 0, 0},  {1, 0, 1},  {2, 0, 2},
                                                           {10, 1, 0}, {11, 1, 1}, {12, 1, 2}};
// The size k (0-5) of a window-size mode; -1 for a value that is no mode.
int ConfigSizeOfMode(int mode);

// Display and size buttons of the first section: 0 window, 1 full screen, 2 16-bit, 3 32-bit,
// 4 + k size k.
inline constexpr int kConfigDisplayButtons = 10;
// Which of the ten buttons the desktop (global 20 + k) and the adapter's modes (global 30 + k)
// rule out, for the display mode and size in effect.
void ConfigUnavailableSizes(const GameSdk::Talk::CConfigData& config, bool disabled[kConfigDisplayButtons]);
// The same before a switch to full screen (every size but the one in effect needs an adapter
// mode) and before a switch to a window (full screen needs a mode of the last chosen size).
void ConfigFullScreenChoice(const GameSdk::Talk::CConfigData& config, bool disabled[kConfigDisplayButtons]);
void ConfigWindowChoice(const GameSdk::Talk::CConfigData& config, bool disabled[kConfigDisplayButtons]);

// Whether button `button` (0-9) of the display section shows as selected.
bool ConfigDisplaySelected(const GameSdk::Talk::CConfigData& config, int button);

// The combined speakers' slots 112-120: 100 when every member's slot is on.
void ConfigUpdateVoiceGroups(GameSdk::Talk::CConfigData& config);
// A press of voice-option button 0-6 (voices on, off, cut on, cut off, presets 1-3).
void ConfigApplyVoiceOption(GameSdk::Talk::CConfigData& config, int button);
// A selected preset clicked again: every speaker back on.
void ConfigReleaseVoicePreset(GameSdk::Talk::CConfigData& config);
// A voice switch of the panel: speaker i (0-11) on or off.
void ConfigSetSpeakerVoice(GameSdk::Talk::CConfigData& config, int speaker, bool on);
// Whether voice-option button 0-6 shows as selected.
bool ConfigVoiceOptionSelected(const GameSdk::Talk::CConfigData& config, int button);

// A press of the skip, right-button and key buttons (0-8) and whether each shows as selected.
void ConfigApplyTextOption(GameSdk::Talk::CConfigData& config, int button);
bool ConfigTextOptionSelected(const GameSdk::Talk::CConfigData& config, int button);
// A press of option buttons 10-17 of the first section (effects, waits, confirmations, help).
void ConfigApplyOnOff(GameSdk::Talk::CConfigData& config, int button);

// Sliders 0-7: the value's setting, its maximum, the width unit per value point, the track and
// step-button positions and the digits' places on the 1280 x 720 layout.
struct ConfigSlider {
  int setting;
  int maximum;
  int unit;
  int track_x, track_y;
  int minus_x, minus_y;
  int plus_x, plus_y;
  int digit_x[3];  // hundreds, tens, units
  int digit_y;
};
inline constexpr int kConfigSliders = 8;
extern const ConfigSlider kConfigSliderTable[kConfigSliders];
// The value after a click on the track: 10 towards the click, kept in 0..maximum.
int ConfigSliderClick(int value, int maximum, bool right_of_knob);
// The value under the mouse while the knob is dragged: whole steps of the track, kept in
// 0..maximum however far the mouse leaves the track.
int ConfigSliderDrag(float mouse_x, float track_x, float track_width, int maximum);
// The digits a slider shows, hundreds first: -1 for a digit not drawn. The wait-speed slider
// (3) always shows three; the others drop leading zeros.
void ConfigSliderDigits(int slider, int value, int digits[3]);

// The start-up size choice (global 10, 0-5) as a window-size mode; -1 for any other value.
int ConfigStartUpMode(int choice);

// The keyboard's OK and cancel keys: Space and Return for config 20 = 0, swapped otherwise. The
// mouse and Escape bindings stay.
void ConfigBindOkKeys(GameSdk::Input::CVirtualKey& keys, GameSdk::Input::IKeyBase* keyboard, int return_is_ok);
