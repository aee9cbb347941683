/*
 * Runs the configuration screen: it loads the pictures, lays out the button groups, sliders, help
 * tips and sliding voice panel, and turns presses into settings of the application's shared
 * configuration. Each frame Update feeds the mouse to the button managers, lets the handlers write
 * settings, and applies them; the buttons are then set again from the configuration, which stays
 * the one source of what is shown. Init keeps a copy of the configuration for cancel to put back.
 * A change of window releases the pictures and buttons beforehand and loads them again afterwards
 * at the new scale.
 */
#include "game/menus/config_scene.h"

#include "core/debug_print.h"
#include "game/app.h"
#include "game/menus/config_items.h"
#include "game/menus/menu_drawing.h"
#include "game/random_background.h"
#include "game/title_sub_menu_mark.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/matrix.h"
#include "gfx3d/texture.h"
#include "objects/motion_texture.h"
#include "platform/kernel/kernel.h"

namespace g3 = GameSdk::G3;
using GameSdk::Objects::CButton;
using GameSdk::Talk::CConfigData;

namespace {

constexpr const char* kConfigScreen = "CConfigScene";
// Virtual key numbers. A press of the OK key is also what Update hands to the button managers as a
// click.
constexpr int kConfigKeyOk = 0;
constexpr int kConfigKeyNo = 1;
constexpr int kConfigFreezeFrames = 30;
// Setting 52 is the group of the window size, as in kConfigWindowModes. Group 1, the modes 10 to
// 12, gets the extra band picture that Draw places from layout height 720 downwards.
constexpr int kConfigBand = 52;
// Stored the other way round from its button: 1 leaves the start-up button unselected, any other
// value selects it.
constexpr int kConfigStartUpScreen = 30;
constexpr int kConfigKeySwap = 20;
constexpr int kConfigGlobalStartUpSize = 10;

// A push button releases itself after the press. A choice takes no click while selected, so it is
// left only when the configuration selects another. A toggle takes clicks in both states and
// therefore also reports releases.
enum ConfigClick { kConfigPush, kConfigChoice, kConfigToggle };

// Help tips: the mouse rectangle on the layout (right and bottom excluded), the sheet and cell,
// the place it is shown at.
struct ConfigTip {
  int left, right, top, bottom;
  int sheet, cell;
  int x, y;
};
// Rows are grouped by sheet, with cells counted from 0 in each sheet: 8, 3, 3 and 7 rows make the
// 21 tips. A row added here needs its cell in the sheet and the count in kConfigTipCells to match.
constexpr ConfigTip kConfigTips[CConfigScene::kTips] = {
    {50, 540, 120, 147, 0, 0, 29, 146},    {50, 540, 149, 175, 0, 1, 29, 174},
    {50, 540, 177, 231, 0, 2, 29, 15},     {50, 540, 233, 259, 0, 3, 29, 71},
    {50, 540, 261, 287, 0, 4, 29, 99},     {50, 540, 290, 343, 0, 5, 29, 126},
    {50, 540, 345, 371, 0, 6, 29, 183},    {50, 540, 373, 399, 0, 7, 29, 211},
    {50, 540, 486, 540, 1, 0, 29, 321},    {50, 540, 542, 596, 1, 1, 29, 378},
    {50, 540, 598, 652, 1, 2, 29, 435},    {585, 1080, 119, 147, 2, 0, 555, 146},
    {585, 1080, 149, 203, 2, 1, 555, 174}, {585, 1080, 205, 231, 2, 2, 555, 42},
    {585, 1080, 290, 345, 3, 0, 555, 126}, {585, 1080, 348, 401, 3, 1, 555, 184},
    {585, 1080, 404, 456, 3, 2, 555, 240}, {585, 1080, 460, 512, 3, 3, 555, 296},
    {585, 1080, 516, 540, 3, 4, 555, 353}, {585, 1080, 543, 568, 3, 5, 555, 380},
    {585, 1080, 571, 625, 3, 6, 555, 407},
};
constexpr int kConfigTipCells[4] = {8, 3, 3, 7};

// The order is the button index used everywhere: 0-3 window, full screen and depths, 4-9 the six
// sizes, 10-17 four pairs of on and off.
constexpr POINT kConfigDisplayPlaces[CConfigScene::kDisplayButtons] = {
    {264, 124}, {381, 124}, {264, 152}, {381, 152}, {216, 180}, {323, 180}, {430, 180}, {216, 208}, {323, 208},
    {430, 208}, {264, 236}, {381, 236}, {264, 264}, {381, 264}, {264, 348}, {381, 348}, {264, 376}, {381, 376}};
constexpr POINT kConfigTextPlaces[CConfigScene::kTextButtons] = {{800, 124}, {917, 124}, {752, 152},
                                                                 {859, 152}, {966, 152}, {800, 180},
                                                                 {917, 180}, {800, 208}, {917, 208}};
constexpr POINT kConfigVoicePlaces[CConfigScene::kVoiceButtons] = {{800, 518}, {917, 518}, {800, 546}, {917, 546},
                                                                   {752, 574}, {859, 574}, {966, 574}, {752, 602}};
constexpr POINT kConfigHeaderPlaces[4] = {{24, 89}, {24, 454}, {560, 89}, {560, 259}};

// A sample and the volume setting it is played at. The row number is also the index into tests_
// and test_buttons_.
struct ConfigSoundTest {
  const char* file;
  int setting;
};
constexpr ConfigSoundTest kConfigSoundTests[CConfigScene::kSoundTests] = {
    {"bgm\\bgm01.ogg", 8}, {"se\\se_707.ogg", 9}, {"voice\\hra0_0000.ogg", 10}, {"voice\\hra9_0002.ogg", 199}};

// Takes one column of a sheet with five rows as the button's five pictures and sets how it answers
// clicks. The button is cleared first because _Load runs again after each window change. Without a
// loaded sheet the button gets no pictures, but its click rules are still set.
void MakeConfigButton(CButton& button, g3::CTextureMulti& sheet, int columns, int column, ConfigClick click) {
  button.Clear();
  if (sheet.IsCreated()) button.Create(&sheet, columns, 5, column, 0, column, 1, column, 2, column, 3, column, 4);
  switch (click) {
    case kConfigPush:
      button.SetAutoRelease(true);
      break;
    case kConfigChoice:
      button.SetAutoRelease(false);
      button.SetNormalEnabled(true);
      button.SetSelectedEnabled(false);
      break;
    case kConfigToggle:
      button.SetAutoRelease(false);
      button.SetNormalEnabled(true);
      button.SetSelectedEnabled(true);
      break;
  }
}

// Scales a layout place to the window and derives the hit rectangle from it. The button must have
// its sheet already, since the rectangle's size comes from the cell. Fractions are cut off: x 381
// at scale 0.5 gives 190, and the rectangle starts from that cut value so that it stays on the
// picture.
void PlaceConfigButton(CButton& button, float s, int x, int y) {
  button.SetPosition(static_cast<int>(static_cast<float>(x) * s), static_cast<int>(static_cast<float>(y) * s));
  const POINT p = button.GetPosition();
  const SIZE cell = button.GetSize();
  button.SetHitRect(p.x, p.y, p.x + static_cast<int>(static_cast<float>(cell.cx) * s),
                    p.y + static_cast<int>(static_cast<float>(cell.cy) * s));
}

// One cell of a sheet of equal cells side by side as a motion texture at a layout place.
void SetConfigCellEffect(GameSdk::Objects::CRotateFade2MotionTexture& effect, g3::CTextureMulti& sheet, int cells,
                         int cell, float s, int x, int y) {
  effect.ReleaseTexture();
  if (sheet.IsCreated()) {
    const SIZE size = sheet.GetSize();
    // A cell count below 1 is taken as 1 to avoid a division by zero. For example, a sheet 360
    // wide with 3 cells gives cell 1 the columns 120 up to 240.
    const int width = size.cx / (cells < 1 ? 1 : cells);
    effect.SetTexture(&sheet);
    effect.SetRect(width * cell, 0, width * (cell + 1), size.cy);
  }
  effect.SetAlpha(255);
  effect.SetFrames(15);
  effect.SetPosition(static_cast<int>(static_cast<float>(x) * s), static_cast<int>(static_cast<float>(y) * s));
}

// A picture that failed to load counts as 0 by 0, so the slider geometry still works; its
// rectangle is then empty and no click can fall in it.
SIZE ConfigPictureSize(g3::CTextureMulti& picture) { return picture.IsCreated() ? picture.GetSize() : SIZE{0, 0}; }

}  // namespace

// The clock seeds the choice of background and overlay, so it can differ from one visit to the
// next.
CConfigScene::CConfigScene() : random_(timeGetTime()) {}

// Leaves both listener lists before anything is freed, so that no notification reaches a screen
// half taken down. The sound tests are stopped before _Release because stopping them still looks
// at the buttons that _Release clears.
CConfigScene::~CConfigScene() {
  CApp* app = GetMediator();
  if (app != nullptr) app->m_ConfigData.RemoveListener(this);
  CChangeWindowManager::GetInstance()->RemoveListener(this);
  _StopSoundTests();
  _Release();
}

float CConfigScene::_Scale() { return MenuScreenScale(GetMediator()); }

// Uses the application pointer unchecked; Update has tested it before calling.
bool CConfigScene::_InSceneChange() {
  CApp* app = GetMediator();
  return app->m_SceneControl != nullptr &&
         (app->m_SceneControl->IsChangingScene() || app->m_SceneControl->GetTaskControl()->IsInTransition());
}

// The index is not checked and must lie within the group's array. It is ignored for the single
// buttons of kGroupG and kGroupI, and any group not listed yields the close button.
CButton& CConfigScene::GetButton(int group, int index) {
  switch (group) {
    case kGroupA: return commands_[index];
    case kGroupB: return display_buttons_[index];
    case kGroupC: return text_buttons_[index];
    case kGroupD: return voice_buttons_[index];
    case kGroupE: return test_buttons_[index];
    case kGroupF: return step_buttons_[index];
    case kGroupG: return start_up_button_;
    case kGroupH: return voice_switches_[index];
    default: return close_button_;
  }
}

// The copy for cancel is taken here and not in _Load, because _Load runs again after every window
// change and would then overwrite the original settings with the changed ones.
void CConfigScene::Init() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  CChangeWindowManager::GetInstance()->AddListener(this);
  saved_.Assign(app->m_ConfigData);
  _Load();
}

// Lets go of users before what they use: the managers drop their button pointers before the
// buttons are cleared, and the effects, tips, emblem and digits drop their textures before the
// pictures are released. With confirmation_ null, Update and Draw do nothing until the next _Load.
void CConfigScene::_Release() {
  delete confirmation_;
  confirmation_ = nullptr;
  for (CButtonManager& manager : managers_) manager.Clear();
  for (CButton& b : commands_) b.Clear();
  for (CButton& b : display_buttons_) b.Clear();
  for (CButton& b : text_buttons_) b.Clear();
  for (CButton& b : voice_buttons_) b.Clear();
  for (CButton& b : test_buttons_) b.Clear();
  for (CButton& b : step_buttons_) b.Clear();
  for (CButton& b : voice_switches_) b.Clear();
  start_up_button_.Clear();
  close_button_.Clear();
  for (auto& effect : command_effects_) effect.ReleaseTexture();
  for (auto& tip : tips_) tip.ReleaseTexture();
  emblem_.Set(nullptr, 0, 0);
  digits_.Set(nullptr, 0, 0);
  menu_bar_.Release();
  size_panel_.Release();
  for (g3::CTextureMulti* picture :
       {&background_, &overlay_, &frame_, &emblem_texture_, &band_, &command_sheet_, &command_effect_sheet_,
        &display_sheet_, &on_off_sheet_, &text_sheet_, &preset_sheet_, &test_sheet_, &step_sheet_, &slider_back_,
        &slider_fill_, &slider_frame_, &slider_knob_, &digit_texture_, &start_up_sheet_, &voice_panel_picture_,
        &voice_switch_sheet_, &close_sheet_}) {
    picture->Release();
  }
  for (g3::CTextureMulti& header : headers_) header.Release();
  for (g3::CTextureMulti& sheet : tip_sheets_) sheet.Release();
}

// Builds the whole screen for the current window, at Init and again after each window change. The
// order matters: pictures first, since buttons take their cell sizes from them; then buttons and
// managers; then the ruled-out sizes; and last _ReflectConfig, which passes over disabled display
// buttons.
void CConfigScene::_Load() {
  CApp* app = GetMediator();
  CConfigData& config = app->m_ConfigData;
  ++load_count_;
  // The slider rectangles change with the window, so a drag does not carry on across a reload.
  dragging_ = false;
  pending_restore_ = -1;
  delete confirmation_;
  confirmation_ = new CConfirmationWindow(app);
  menu_bar_.SetMediator(app);
  menu_bar_.Init();
  menu_bar_.SetConfirmationWindow(confirmation_);
  menu_bar_.SelectButton(CMenuBar::kConfig);

  LoadMenuPicture(background_, PickRandomBackground(random_, kRandomBackground), kConfigScreen);
  LoadMenuPicture(overlay_, PickRandomBackground(random_, kRandomFilter), kConfigScreen);
  LoadMenuPicture(frame_, "obj\\e000_000.bmp", kConfigScreen);
  LoadMenuPicture(emblem_texture_, "obj\\e000_001.bmp", kConfigScreen);
  // Released even when it is not loaded again, so a change to a size of the other group does not
  // keep the old band.
  band_.Release();
  if (config.GetSetting(kConfigBand) == 1) LoadMenuPicture(band_, "obj\\m000_000.bmp", kConfigScreen);
  LoadMenuPicture(command_sheet_, "obj\\h000_000.bmp", kConfigScreen);
  LoadMenuPicture(command_effect_sheet_, "obj\\h000_001.bmp", kConfigScreen);
  static const char* const kHeaders[4] = {"obj\\h001_000.bmp", "obj\\h002_000.bmp", "obj\\h003_000.bmp",
                                          "obj\\h004_000.bmp"};
  for (int i = 0; i < 4; ++i) LoadMenuPicture(headers_[i], kHeaders[i], kConfigScreen);
  LoadMenuPicture(display_sheet_, "obj\\h001_001.bmp", kConfigScreen);
  LoadMenuPicture(on_off_sheet_, "obj\\h001_002.bmp", kConfigScreen);
  LoadMenuPicture(text_sheet_, "obj\\h003_001.bmp", kConfigScreen);
  LoadMenuPicture(preset_sheet_, "obj\\h004_001.bmp", kConfigScreen);
  LoadMenuPicture(test_sheet_, "obj\\h004_003.bmp", kConfigScreen);
  LoadMenuPicture(step_sheet_, "obj\\h001_003.bmp", kConfigScreen);
  LoadMenuPicture(slider_back_, "obj\\h001_010.bmp", kConfigScreen);
  LoadMenuPicture(slider_fill_, "obj\\h001_006.bmp", kConfigScreen);
  LoadMenuPicture(slider_frame_, "obj\\h001_005.bmp", kConfigScreen);
  LoadMenuPicture(slider_knob_, "obj\\h001_004.bmp", kConfigScreen);
  LoadMenuPicture(digit_texture_, "obj\\e002_002.bmp", kConfigScreen);
  LoadMenuPicture(start_up_sheet_, "obj\\h001_007.bmp", kConfigScreen);
  static const char* const kTipSheets[4] = {"obj\\h001_008.bmp", "obj\\h002_001.bmp", "obj\\h003_002.bmp",
                                            "obj\\h004_002.bmp"};
  for (int i = 0; i < 4; ++i) LoadMenuPicture(tip_sheets_[i], kTipSheets[i], kConfigScreen);
  LoadMenuPicture(voice_panel_picture_, "obj\\h005_000.bmp", kConfigScreen);
  LoadMenuPicture(voice_switch_sheet_, "obj\\h005_001.bmp", kConfigScreen);
  LoadMenuPicture(close_sheet_, "obj\\e001_001.bmp", kConfigScreen);
  // The emblem sheet holds 6 cells and the digit sheet 10, so a digit's value is its column. A
  // null texture marks the digits as not drawable, which _DrawSliders tests.
  emblem_.Set(emblem_texture_.IsCreated() ? &emblem_texture_ : nullptr, 6, 1);
  digits_.Set(digit_texture_.IsCreated() ? &digit_texture_ : nullptr, 10, 1);

  // Read afresh on every load, because all places and hit rectangles below depend on the size of
  // the window.
  const float s = _Scale();
  for (CButtonManager& manager : managers_) manager.Clear();
  static const POINT kCommandPlaces[kCommands] = {{736, 31}, {856, 31}, {976, 31}};
  for (int i = 0; i < kCommands; ++i) {
    MakeConfigButton(commands_[i], command_sheet_, 3, i, kConfigPush);
    PlaceConfigButton(commands_[i], s, kCommandPlaces[i].x, kCommandPlaces[i].y);
    SetConfigCellEffect(command_effects_[i], command_effect_sheet_, 3, i, s, 696 + 120 * i, 86);
    managers_[kGroupA].AddButton(&commands_[i], &command_effects_[i]);
  }
  for (int i = 0; i < kDisplayButtons; ++i) {
    // The first ten buttons have a column each in their own sheet. The other eight share the two
    // columns of the on/off sheet: button 12 takes column 0 (on) and button 13 column 1 (off).
    if (i < 10) {
      MakeConfigButton(display_buttons_[i], display_sheet_, 10, i, kConfigChoice);
    } else {
      MakeConfigButton(display_buttons_[i], on_off_sheet_, 2, i % 2, kConfigChoice);
    }
    PlaceConfigButton(display_buttons_[i], s, kConfigDisplayPlaces[i].x, kConfigDisplayPlaces[i].y);
    managers_[kGroupB].AddButton(&display_buttons_[i], nullptr);
  }
  for (int i = 0; i < kTextButtons; ++i) {
    MakeConfigButton(text_buttons_[i], text_sheet_, 9, i, kConfigChoice);
    PlaceConfigButton(text_buttons_[i], s, kConfigTextPlaces[i].x, kConfigTextPlaces[i].y);
    managers_[kGroupC].AddButton(&text_buttons_[i], nullptr);
  }
  for (int i = 0; i < kVoiceButtons; ++i) {
    if (i < 4) {
      MakeConfigButton(voice_buttons_[i], on_off_sheet_, 2, i % 2, kConfigChoice);
    } else {
      // Presets 4-6 are toggles so that a second click can release them. Button 7 only opens the
      // voice panel and keeps no state, hence a push button.
      MakeConfigButton(voice_buttons_[i], preset_sheet_, 4, i - 4, i == 7 ? kConfigPush : kConfigToggle);
    }
    PlaceConfigButton(voice_buttons_[i], s, kConfigVoicePlaces[i].x, kConfigVoicePlaces[i].y);
    managers_[kGroupD].AddButton(&voice_buttons_[i], nullptr);
  }
  for (int i = 0; i < kSoundTests; ++i) {
    MakeConfigButton(test_buttons_[i], test_sheet_, 1, 0, kConfigToggle);
    // The four tests stand 56 units apart, at heights 294, 350, 406 and 462, and share one
    // single-column sheet.
    PlaceConfigButton(test_buttons_[i], s, 949, 294 + 56 * i);
    managers_[kGroupE].AddButton(&test_buttons_[i], nullptr);
  }
  for (int i = 0; i < kSliderSteps; ++i) {
    // Two step buttons belong to each slider, minus on even and plus on odd numbers: button 5 is
    // the plus of slider 2. _UpdateSliderSteps relies on the same pairing.
    const ConfigSlider& slider = kConfigSliderTable[i / 2];
    MakeConfigButton(step_buttons_[i], step_sheet_, 2, i % 2, kConfigPush);
    if (i % 2 == 0) {
      PlaceConfigButton(step_buttons_[i], s, slider.minus_x, slider.minus_y);
    } else {
      PlaceConfigButton(step_buttons_[i], s, slider.plus_x, slider.plus_y);
    }
    managers_[kGroupF].AddButton(&step_buttons_[i], nullptr);
  }
  MakeConfigButton(start_up_button_, start_up_sheet_, 1, 0, kConfigToggle);
  PlaceConfigButton(start_up_button_, s, 101, 403);
  managers_[kGroupG].AddButton(&start_up_button_, nullptr);
  for (int i = 0; i < kVoiceSwitches; ++i) {
    MakeConfigButton(voice_switches_[i], voice_switch_sheet_, 12, i, kConfigToggle);
    // Speakers fill rows of four. Speaker 6 is in column 2 of row 1, at x 115 + 235 * 2 = 585 and
    // y 143 + 175 = 318.
    PlaceConfigButton(voice_switches_[i], s, 115 + 235 * (i % 4), 143 + 175 * (i / 4));
    managers_[kGroupH].AddButton(&voice_switches_[i], nullptr);
  }
  MakeConfigButton(close_button_, close_sheet_, 9, 8, kConfigPush);
  PlaceConfigButton(close_button_, s, 928, 74);
  managers_[kGroupI].AddButton(&close_button_, nullptr);
  for (int k = 0; k < kTips; ++k) {
    const ConfigTip& tip = kConfigTips[k];
    SetConfigCellEffect(tips_[k], tip_sheets_[tip.sheet], kConfigTipCells[tip.sheet], tip.cell, s, tip.x, tip.y);
  }

  // Must come before _ReflectConfig, which then skips the ruled-out buttons instead of selecting
  // or unselecting them.
  _DisableUnavailableSizes();
  if (config.GetSetting(kConfigStartUpScreen) == 1) {
    start_up_button_.Unselect();
  } else {
    start_up_button_.Select();
  }
  for (CButtonManager& manager : managers_) {
    manager.SetMediator(app);
    manager.SetActive(true);
  }
  voice_panel_state_ = -1;
  // Joined only once the buttons exist, because OnUpdateConfig sets their states.
  // OnBeforeChangeWindow leaves the list again, so each load pairs with one removal.
  config.AddListener(this);
  listening_ = true;
  _SetSoundTestLockOuts();
  int w = 0;
  int h = 0;
  app->GetClientSize(w, h);
  size_panel_.Load(w, h);
  emblem_turn_.Set(360, -360, 15);
  emblem_started_ = false;
  // The counter is the panel's offset in hundredths of the screen height: 100 is fully below the
  // screen, 0 is in place.
  voice_panel_counter_.Set(100, 0, 30);
  _ReflectConfig();
}

// Disables the tests that would sound over something already playing. The music test goes when the
// application's music player or channels 0-9 of sound kind 0 in either talk manager are playing;
// the last voice test goes when a channel of kind 3 is heard. It is judged once per load, so
// sounds that start or end later do not change it.
void CConfigScene::_SetSoundTestLockOuts() {
  CApp* app = GetMediator();
  bool music = app->m_BgmSound.IsPlaying();
  for (GameSdk::Talk::CTalkManager* talk : {app->m_TalkManager.get(), app->m_PlayViewTalkManager.get()}) {
    if (talk == nullptr) continue;
    // The test of music in the loop condition ends the search at the first hit, and the second
    // manager's loop then does not run at all.
    for (int channel = 0; channel < 10 && !music; ++channel) music = talk->IsSoundPlaying(0, channel);
  }
  if (music) test_buttons_[0].Disable();
  if (app->m_TalkManager != nullptr && app->m_TalkManager->GetSoundManager() != nullptr) {
    GameSdk::Talk::CTalkSoundManager* sounds = app->m_TalkManager->GetSoundManager();
    const GameSdk::Talk::TalkSoundManagerData record = sounds->GetData();
    for (int channel = 0; channel < GameSdk::Talk::TalkSoundManagerData::kChannelCount; ++channel) {
      const auto* entry = record.Get(3, channel);
      // A channel at volume 0 does not lock the test out, even while it is playing.
      if (entry != nullptr && entry->volume != 0 && sounds->IsPlaying(3, channel)) {
        test_buttons_[3].Disable();
        break;
      }
    }
  }
}

// Only disables, and does not bring a button back that is available again. Callers that change the
// display mode therefore unselect all ten first, as both _Prepare methods do.
void CConfigScene::_ApplyDisabled(const bool disabled[10]) {
  for (int i = 0; i < kConfigDisplayButtons; ++i) {
    if (disabled[i]) display_buttons_[i].Disable();
  }
}

void CConfigScene::_DisableUnavailableSizes() {
  bool disabled[kConfigDisplayButtons];
  ConfigUnavailableSizes(GetMediator()->m_ConfigData, disabled);
  _ApplyDisabled(disabled);
}

// Resets the ten display buttons and then rules out those that full screen cannot offer. It reads
// the configuration as it stands, so _UpdateDisplayButtons calls it before writing the new mode.
void CConfigScene::_PrepareFullScreenChoice() {
  for (int i = 0; i < kConfigDisplayButtons; ++i) display_buttons_[i].Unselect();
  bool disabled[kConfigDisplayButtons];
  ConfigFullScreenChoice(GetMediator()->m_ConfigData, disabled);
  _ApplyDisabled(disabled);
}

void CConfigScene::_PrepareWindowChoice() {
  for (int i = 0; i < kConfigDisplayButtons; ++i) display_buttons_[i].Unselect();
  bool disabled[kConfigDisplayButtons];
  ConfigWindowChoice(GetMediator()->m_ConfigData, disabled);
  _ApplyDisabled(disabled);
}

void CConfigScene::_UpdateVoiceGroups() { ConfigUpdateVoiceGroups(GetMediator()->m_ConfigData); }

// Makes every button show what the configuration says, whatever was clicked. It is called after
// each applied change and on every notification, so it must not write settings itself.
void CConfigScene::_ReflectConfig() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  const CConfigData& config = app->m_ConfigData;
  auto set = [](CButton& button, bool selected) {
    if (selected) {
      button.Select();
    } else {
      button.Unselect();
    }
  };
  for (int i = 0; i < kDisplayButtons; ++i) {
    if (i < kConfigDisplayButtons) {
      // Disabled buttons are passed over, so a size the desktop or adapter rules out stays
      // disabled.
      if (!display_buttons_[i].IsDisabled()) set(display_buttons_[i], ConfigDisplaySelected(config, i));
    } else {
      // Even buttons switch a setting on, odd ones off.
      const bool on = (i % 2) == 0;
      // One setting for each pair of buttons from 10 on. Button 15 gives (15 - 10) / 2 = 2, thus
      // setting 14, and being odd it is selected when that setting is 0.
      static const int kSettings[4] = {1, 2, 14, 13};
      const int setting = kSettings[(i - 10) / 2];
      set(display_buttons_[i], on ? config.GetSetting(setting) != 0 : config.GetSetting(setting) == 0);
    }
  }
  for (int i = 0; i < kTextButtons; ++i) set(text_buttons_[i], ConfigTextOptionSelected(config, i));
  for (int i = 0; i < 4; ++i) set(voice_buttons_[i], ConfigVoiceOptionSelected(config, i));
  // All three presets are unselected before one is selected, so that two do not show as chosen
  // together in between.
  for (int i = 4; i < 7; ++i) voice_buttons_[i].Unselect();
  for (int i = 4; i < 7; ++i) {
    if (ConfigVoiceOptionSelected(config, i)) voice_buttons_[i].Select();
  }
  voice_buttons_[7].Unselect();
  set(start_up_button_, config.GetSetting(kConfigStartUpScreen) != 1);
  for (int i = 0; i < kVoiceSwitches; ++i) set(voice_switches_[i], config.GetSetting(100 + i) != 0);
  close_button_.Unselect();
}

// The level is the setting times ten, the same rule as in _PlaySoundTest: a setting of 8 gives
// level 80.
void CConfigScene::_SetSoundTestVolumes() {
  const CConfigData& config = GetMediator()->m_ConfigData;
  for (int k = 0; k < kSoundTests; ++k) tests_[k].SetVolumeLevel(config.GetSetting(kConfigSoundTests[k].setting) * 10);
}

// The configuration's notification. Setting the levels here lets a test that is already playing
// follow its volume slider.
void CConfigScene::OnUpdateConfig(CConfigData& config) {
  (void)config;
  _SetSoundTestVolumes();
  _ReflectConfig();
}

// If the file cannot be opened, only a debug message is written and nothing plays. The level is
// set before playing so that the sample starts at the configured volume.
void CConfigScene::_PlaySoundTest(int k) {
  if (!tests_[k].Open(kConfigSoundTests[k].file)) {
    GameSdk::Aux::DebugPrint("CConfigScene : 音を開けません : %s", kConfigSoundTests[k].file);
    return;
  }
  tests_[k].SetVolumeLevel(GetMediator()->m_ConfigData.GetSetting(kConfigSoundTests[k].setting) * 10);
  tests_[k].Play(true, 0);
}

// Stops and closes all four samples and lifts the buttons still held down, so the buttons agree
// with the silence. It may be called when nothing is playing.
void CConfigScene::_StopSoundTests() {
  for (int k = 0; k < kSoundTests; ++k) {
    tests_[k].Stop();
    tests_[k].Close();
    if (test_buttons_[k].IsSelected()) test_buttons_[k].Unselect();
  }
}

// Holds back mouse and keyboard together, since the OK key can come from either, for 30 frames
// after a press that may start a window change.
void CConfigScene::_FreezeInput() {
  CApp* app = GetMediator();
  app->m_Mouse.FreezeForFrames(kConfigFreezeFrames);
  app->m_Keyboard.FreezeForFrames(kConfigFreezeFrames);
}

// Makes the new settings take effect, then shows them. Handlers write their settings first and
// call this last.
void CConfigScene::_ApplyChange() {
  GetMediator()->ApplyConfig();
  _ReflectConfig();
}

void CConfigScene::CommandDefaults() {
  CApp* app = GetMediator();
  CConfigData& config = app->m_ConfigData;
  // The key binding lives outside the configuration, so resetting the settings alone would leave
  // the keys swapped. It has to be done first, while the setting still tells that they are.
  if (config.GetSetting(kConfigKeySwap) == 1) ConfigBindOkKeys(app->m_VirtualKey, &app->m_Keyboard, 0);
  config.SetDefault();
  // The default size comes from the global data and not from SetDefault. A choice outside 0-5
  // gives mode -1 and k = -1, and the window is then left alone, as it also is when that size is
  // already in effect.
  const int mode = ConfigStartUpMode(config.GetGlobalData(kConfigGlobalStartUpSize));
  const int k = ConfigSizeOfMode(mode);
  if (k >= 0 && config.GetSetting(GameSdk::Talk::kConfigWindowSize) != mode) {
    config.SetSetting(GameSdk::Talk::kConfigWindowSizeChosen, mode);
    config.SetSetting(GameSdk::Talk::kConfigWindowAspect, kConfigWindowModes[k].group);
    config.SetSetting(GameSdk::Talk::kConfigWindowWidthClass, kConfigWindowModes[k].index);
    // The size is only requested here; the settings beside it are written to agree with the
    // request, and display mode 0 means a window.
    app->m_RequestedWindowMode = mode;
    config.SetSetting(GameSdk::Talk::kConfigDisplayMode, 0);
  }
  _StopSoundTests();
  _ApplyChange();
  if (voice_panel_state_ != -1) voice_panel_counter_.Set(0, 0, 0);
}

// Puts the copy from Init back. Whatever depends on the difference between old and new, the key
// binding and the window size, must be worked out before Assign overwrites the current settings.
void CConfigScene::CommandCancel() {
  CApp* app = GetMediator();
  CConfigData& config = app->m_ConfigData;
  _StopSoundTests();
  if (saved_.GetSetting(kConfigKeySwap) != config.GetSetting(kConfigKeySwap)) {
    ConfigBindOkKeys(app->m_VirtualKey, &app->m_Keyboard, saved_.GetSetting(kConfigKeySwap) == 0 ? 0 : 1);
  }
  pending_restore_ = -1;
  const int saved_mode = saved_.GetSetting(GameSdk::Talk::kConfigWindowSizeChosen);
  const int k = ConfigSizeOfMode(saved_mode);
  if (saved_mode != config.GetSetting(GameSdk::Talk::kConfigWindowSize) && k >= 0) {
    const int depth = saved_.GetSetting(GameSdk::Talk::kConfigDisplayMode);
    // Packs size and depth into one number: 0-5 for a window, 6-11 for 16-bit and 12-17 for 32-bit
    // full screen. Size 2 at 32 bits gives 14; below, 14 % 6 = 2 finds the size again and 14 / 6 =
    // 2 the depth.
    pending_restore_ = k + (depth == 16 ? 6 : (depth == 32 ? 12 : 0));
  }
  // The listeners stay: the copy taken at Init carries none of its own.
  config.Assign(saved_);
  if (pending_restore_ >= 0) {
    static const int kDepths[3] = {0, 16, 32};
    // The value -1 matches no mode, so the restored settings do not claim a size as being in
    // effect while the change is still only requested.
    config.SetSetting(GameSdk::Talk::kConfigWindowSize, -1);
    app->m_RequestedWindowMode = kConfigWindowModes[pending_restore_ % 6].mode;
    config.SetSetting(GameSdk::Talk::kConfigDisplayMode, kDepths[pending_restore_ / 6]);
  }
  _ReflectConfig();
  app->ApplyConfig();
}

// Leaves without touching the configuration. Changes were written as they were made, so going back
// keeps them.
void CConfigScene::CommandBack() {
  CApp* app = GetMediator();
  app->ReturnScene();
  MarkTitleSubMenuReturn(app);
  _StopSoundTests();
}

// Moves the voice panel through its states: -1 closed, 0 about to open, 1 sliding in, 2 open, 3
// about to close, 4 sliding out. It returns true in every state but closed and open, and Update
// then stops, so no button acts while the panel moves. Button 7 of the voice section sets state 0;
// the close button or the cancel key sets 3.
bool CConfigScene::_UpdateVoicePanel() {
  switch (voice_panel_state_) {
    case 0:
      voice_panel_counter_.Set(100, 0, 30);
      // The menu bar takes no mouse from here until the panel has slid out completely; each lock
      // needs the matching release in state 4.
      menu_bar_.SetMouseLock(true);
      voice_panel_state_ = 1;
      return true;
    case 1:
      voice_panel_counter_.Next();
      if (voice_panel_counter_.IsEnd()) {
        voice_panel_counter_.Set(0, 0, 30);
        voice_panel_state_ = 2;
      }
      return true;
    case 3:
      voice_panel_counter_.Set(0, 100, 30);
      voice_panel_state_ = 4;
      return true;
    case 4:
      voice_panel_counter_.Next();
      if (voice_panel_counter_.IsEnd()) {
        voice_panel_counter_.Set(100, 0, 30);
        close_button_.Unselect();
        menu_bar_.SetMouseLock(false);
        voice_panel_state_ = -1;
      }
      return true;
    default: return false;
  }
}

// Fades a tip in when the mouse enters its rectangle and out when it leaves. A tip still fading
// out is not started again until it has vanished, even if the mouse is back inside. The right and
// bottom edges are excluded: at scale 0.5 the first tip covers x 25 up to, but not including, 270.
void CConfigScene::_UpdateTips(int mouse_x, int mouse_y) {
  const float s = _Scale();
  for (int k = 0; k < kTips; ++k) {
    const ConfigTip& tip = kConfigTips[k];
    const bool inside = static_cast<float>(mouse_x) >= static_cast<float>(tip.left) * s &&
                        static_cast<float>(mouse_x) < static_cast<float>(tip.right) * s &&
                        static_cast<float>(mouse_y) >= static_cast<float>(tip.top) * s &&
                        static_cast<float>(mouse_y) < static_cast<float>(tip.bottom) * s;
    if (inside && !tips_[k].IsVisible()) {
      tips_[k].StartIn();
    } else if (!inside && tips_[k].IsVisible() && !tips_[k].IsDisappearing()) {
      tips_[k].StartOut();
    }
  }
}

// Runs one frame, with early exits in a fixed order: a scene change, a moving voice panel and an
// open confirmation each keep the buttons from being read. Only then are the managers fed and the
// handlers called.
void CConfigScene::Update() {
  CApp* app = GetMediator();
  if (app == nullptr || confirmation_ == nullptr) return;
  int mouse_x = 0;
  int mouse_y = 0;
  app->m_Mouse.GetPosition(mouse_x, mouse_y);
  const int click = app->m_VirtualKey.IsPressed(kConfigKeyOk) ? 1 : 0;
  const bool no_pressed = app->m_VirtualKey.IsPressed(kConfigKeyNo);

  emblem_turn_.Next();
  // Once the menu bar has a chosen button from 0 to 5, the emblem's turn is started again, a
  // single time per load.
  if (!emblem_started_ && menu_bar_.GetChosenButton() >= 0 && menu_bar_.GetChosenButton() <= 5) {
    emblem_turn_.Set(360, -360, 15);
    emblem_started_ = true;
  }
  if (_InSceneChange()) return;
  menu_bar_.Update();
  if (_UpdateVoicePanel()) return;
  confirmation_->UpdateMouse(click, mouse_x, mouse_y);
  confirmation_->Update();
  if (confirmation_->GetState() != CConfirmationWindow::kClosed) return;

  // Taken once, so the whole frame treats the panel alike. If button 7 is pressed below, the state
  // becomes 0, but the panel starts to move only in the next frame.
  const bool panel_open = voice_panel_state_ == 2;
  for (int g = kGroupA; g <= kGroupG; ++g) {
    if (panel_open) {
      managers_[g].UpdateMouse(0, CButtonManager::kOffScreen, CButtonManager::kOffScreen);
    } else {
      managers_[g].UpdateMouse(click, mouse_x, mouse_y);
    }
  }
  for (int g = kGroupH; g <= kGroupI; ++g) {
    if (panel_open) {
      managers_[g].UpdateMouse(click, mouse_x, mouse_y);
    } else {
      managers_[g].UpdateMouse(0, CButtonManager::kOffScreen, CButtonManager::kOffScreen);
    }
  }
  // Runs after the mouse has been handed over; the handlers below read the pressed, released and
  // entered states this leaves.
  for (CButtonManager& manager : managers_) manager.Update();
  for (auto& tip : tips_) tip.Update();

  for (int i = 0; i < kCommands; ++i) {
    if (commands_[i].IsMouseEntered()) app->PlayCursorSound();
    if (!commands_[i].IsPressed()) continue;
    app->PlayDecideSound();
    if (i == 0) {
      CommandDefaults();
    } else if (i == 1) {
      CommandCancel();
    } else {
      CommandBack();
    }
    _FreezeInput();
  }

  // The cancel key closes an open panel first and leaves the screen only when there is none.
  // Either way the frame ends here, so the same press is not used again below.
  if (no_pressed && !app->IsSceneTransition()) {
    app->PlayCancelSound();
    if (voice_panel_state_ == 2) {
      voice_panel_state_ = 3;
    } else {
      CommandBack();
    }
    return;
  }

  _UpdateTips(mouse_x, mouse_y);
  _UpdateDisplayButtons();
  _UpdateTextButtons();
  _UpdateVoiceButtons();
  _UpdateSliderSteps();
  _UpdateSoundTests();
  _UpdateStartUpButton();
  if (!panel_open) _UpdateSliders(mouse_x, mouse_y);
  // The cancel key can still be set here only if a scene transition kept the branch above from
  // taking it.
  if (panel_open) _UpdateVoicePanelButtons(no_pressed);
  _UpdateSizePanel();
}

// Carries out a press in the first section. Window, depth and size presses write the related
// settings and leave the wanted size in m_RequestedWindowMode; the on/off pairs go to
// ConfigApplyOnOff. Every press then freezes the input and applies the change.
void CConfigScene::_UpdateDisplayButtons() {
  CApp* app = GetMediator();
  CConfigData& config = app->m_ConfigData;
  for (int i = 0; i < kDisplayButtons; ++i) {
    CButton& button = display_buttons_[i];
    if (button.IsMouseEntered()) app->PlayCursorSound();
    if (!button.IsPressed()) continue;
    app->PlayDecideSound();
    if (i == 0) {
      // Back to a window uses the last chosen size, not the one in effect. If the stored value is
      // no known mode, nothing is changed or requested.
      const int mode = config.GetSetting(GameSdk::Talk::kConfigWindowSizeChosen);
      const int k = ConfigSizeOfMode(mode);
      if (k >= 0) {
        config.SetSetting(GameSdk::Talk::kConfigWindowWidthClass, kConfigWindowModes[k].index);
        app->m_RequestedWindowMode = mode;
        config.SetSetting(GameSdk::Talk::kConfigDisplayMode, 0);
        _PrepareWindowChoice();
      }
    } else if (i <= 3) {
      // Full screen keeps the size now in effect and records it as the chosen one, so that a later
      // return to a window finds the same size.
      const int mode = config.GetSetting(GameSdk::Talk::kConfigWindowSize);
      const int k = ConfigSizeOfMode(mode);
      if (k >= 0) {
        _PrepareFullScreenChoice();
        config.SetSetting(GameSdk::Talk::kConfigWindowSizeChosen, mode);
        config.SetSetting(GameSdk::Talk::kConfigWindowWidthClass, kConfigWindowModes[k].index);
        app->m_RequestedWindowMode = mode;
        config.SetSetting(GameSdk::Talk::kConfigDisplayMode, i == 2 ? 16 : 32);
      }
      _StopSoundTests();
    } else if (i < kConfigDisplayButtons) {
      // Size buttons start at 4: button 8 is entry 4 of the table, mode 11 in group 1 with index
      // 1.
      const ConfigWindowMode& size = kConfigWindowModes[i - 4];
      _DisableUnavailableSizes();
      config.SetSetting(GameSdk::Talk::kConfigWindowSizeChosen, size.mode);
      config.SetSetting(GameSdk::Talk::kConfigWindowAspect, size.group);
      config.SetSetting(GameSdk::Talk::kConfigWindowWidthClass, size.index);
      const int display = config.GetSetting(GameSdk::Talk::kConfigDisplayMode);
      // In a window the new size is requested with display mode 0. In full screen the depth
      // setting is kept, and the size is requested only if that depth is 16 or 32.
      if (app->GetFullScreenMode() == 0) {
        config.SetSetting(GameSdk::Talk::kConfigDisplayMode, 0);
        app->m_RequestedWindowMode = size.mode;
      } else if (display == 16 || display == 32) {
        app->m_RequestedWindowMode = size.mode;
      }
      _StopSoundTests();
    } else {
      ConfigApplyOnOff(config, i);
    }
    _FreezeInput();
    _ApplyChange();
  }
}

void CConfigScene::_UpdateTextButtons() {
  CApp* app = GetMediator();
  CConfigData& config = app->m_ConfigData;
  for (int i = 0; i < kTextButtons; ++i) {
    if (text_buttons_[i].IsMouseEntered()) app->PlayCursorSound();
    if (!text_buttons_[i].IsPressed()) continue;
    app->PlayDecideSound();
    ConfigApplyTextOption(config, i);
    // Buttons 7 and 8 choose the OK key. The keys are bound at once from the setting just written,
    // because the binding is kept apart from the configuration.
    if (i >= 7) ConfigBindOkKeys(app->m_VirtualKey, &app->m_Keyboard, config.GetSetting(kConfigKeySwap));
    _ApplyChange();
  }
}

// Handles the voice options, the presets and the button that opens the voice panel. Only the
// presets 4-6 are toggles, so only they have a release to answer, which turns every speaker back
// on.
void CConfigScene::_UpdateVoiceButtons() {
  CApp* app = GetMediator();
  CConfigData& config = app->m_ConfigData;
  for (int i = 0; i < kVoiceButtons; ++i) {
    CButton& button = voice_buttons_[i];
    if (button.IsMouseEntered()) app->PlayCursorSound();
    if (button.IsPressed()) {
      app->PlayDecideSound();
      if (i == 7) {
        voice_panel_state_ = 0;
        close_button_.Unselect();
      } else {
        ConfigApplyVoiceOption(config, i);
      }
      // The combined speakers' slots depend on their members, so they are worked out again before
      // the change is applied.
      _UpdateVoiceGroups();
      _ApplyChange();
    } else if (i >= 4 && i < 7 && button.IsReleased()) {
      app->PlayCancelSound();
      ConfigReleaseVoicePreset(config);
      _ApplyChange();
    }
  }
}

void CConfigScene::_UpdateSliderSteps() {
  CApp* app = GetMediator();
  CConfigData& config = app->m_ConfigData;
  for (int i = 0; i < kSliderSteps; ++i) {
    if (step_buttons_[i].IsMouseEntered()) app->PlayCursorSound();
    if (!step_buttons_[i].IsPressed()) continue;
    app->PlayDecideSound();
    const ConfigSlider& slider = kConfigSliderTable[i / 2];
    const int value = config.GetSetting(slider.setting);
    // At 0 or at the maximum the step is dropped, so a value within the range cannot be stepped
    // out of it.
    if (i % 2 == 0 && value > 0) config.SetSetting(slider.setting, value - 1);
    if (i % 2 == 1 && value < slider.maximum) config.SetSetting(slider.setting, value + 1);
    _ApplyChange();
  }
}

// A test button is a toggle: the press starts the sample, the second click stops it and closes the
// file.
void CConfigScene::_UpdateSoundTests() {
  CApp* app = GetMediator();
  for (int k = 0; k < kSoundTests; ++k) {
    if (test_buttons_[k].IsMouseEntered()) app->PlayCursorSound();
    if (test_buttons_[k].IsPressed()) {
      app->PlayDecideSound();
      switch (k) {
        case 0: _PlayBgmTest(); break;
        case 1: _PlaySeTest(); break;
        case 2: _PlayVoiceTest(); break;
        default: _PlayExtraVoiceTest(); break;
      }
    } else if (test_buttons_[k].IsReleased()) {
      app->PlayCancelSound();
      tests_[k].Stop();
      tests_[k].Close();
    }
  }
}

void CConfigScene::_UpdateStartUpButton() {
  CApp* app = GetMediator();
  if (start_up_button_.IsMouseEntered()) app->PlayCursorSound();
  if (start_up_button_.IsPressed()) {
    app->PlayDecideSound();
    // Selected stores 0 and unselected stores 1, the same inverse that _Load and _ReflectConfig
    // read back.
    app->m_ConfigData.SetSetting(kConfigStartUpScreen, 0);
  } else if (start_up_button_.IsReleased()) {
    app->PlayCancelSound();
    app->m_ConfigData.SetSetting(kConfigStartUpScreen, 1);
  }
}

// The knob is centred on track_x + unit * value and begins 6 units above the track. With a track
// at 700, unit 2, value 50 and a knob 20 wide, its left edge is 700 - 10 + 100 = 790, or 395 at
// scale 0.5. _DrawSliders places the picture by the same sum, and the two must agree or the knob
// cannot be grabbed where it is seen.
RECT CConfigScene::SliderKnobRect(int j) {
  const float s = _Scale();
  const ConfigSlider& slider = kConfigSliderTable[j];
  const SIZE knob = ConfigPictureSize(slider_knob_);
  const int value = GetMediator()->m_ConfigData.GetSetting(slider.setting);
  const float x = (static_cast<float>(slider.track_x) - static_cast<float>(knob.cx) / 2.0f +
                   static_cast<float>(slider.unit * value)) * s;
  const float y = static_cast<float>(slider.track_y - 6) * s;
  return RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + static_cast<float>(knob.cx) * s),
              static_cast<LONG>(y + static_cast<float>(knob.cy) * s)};
}

// Uses the frame picture for the extent of the track, as the drag in _UpdateSliders does for its
// width.
RECT CConfigScene::SliderTrackRect(int j) {
  const float s = _Scale();
  const ConfigSlider& slider = kConfigSliderTable[j];
  const SIZE track = ConfigPictureSize(slider_frame_);
  const float x = static_cast<float>(slider.track_x) * s;
  const float y = static_cast<float>(slider.track_y) * s;
  return RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + static_cast<float>(track.cx) * s),
              static_cast<LONG>(y + static_cast<float>(track.cy) * s)};
}

// Handles clicks on the tracks and dragging of the knobs. One knob at most is dragged, remembered
// in dragged_slider_, and the drag goes on wherever the mouse moves until the OK key is let go.
void CConfigScene::_UpdateSliders(int mouse_x, int mouse_y) {
  CApp* app = GetMediator();
  CConfigData& config = app->m_ConfigData;
  const float s = _Scale();
  const bool ok_pressed = app->m_VirtualKey.IsPressed(kConfigKeyOk);
  bool over_button = false;
  // A press on a button of these groups, such as a step button beside a track, must not move a
  // slider as well.
  for (int g : {kGroupB, kGroupC, kGroupD, kGroupE, kGroupF}) {
    for (int i = 0; i < managers_[g].GetCount(); ++i) over_button = over_button || managers_[g].GetEntry(i).button->IsMouseOver();
  }
  auto in = [mouse_x, mouse_y](const RECT& r) {
    return mouse_x >= r.left && mouse_x < r.right && mouse_y >= r.top && mouse_y < r.bottom;
  };
  for (int j = 0; j < kConfigSliders; ++j) {
    const ConfigSlider& slider = kConfigSliderTable[j];
    if (!app->m_VirtualKey.IsDown(kConfigKeyOk)) dragging_ = false;
    const RECT knob = SliderKnobRect(j);
    const RECT track = SliderTrackRect(j);
    if (ok_pressed && !over_button && !dragging_) {
      // The knob is tested before the track it lies on, so that a press on it starts a drag
      // instead of a jump.
      if (in(knob)) {
        dragging_ = true;
        dragged_slider_ = j;
      } else if (in(track)) {
        const int value = config.GetSetting(slider.setting);
        // The knob itself is ruled out by now, so its left edge is enough to tell the side. The
        // step is 10 towards the click and stops at the ends: 95 with a maximum of 100 becomes
        // 100.
        config.SetSetting(slider.setting, ConfigSliderClick(value, slider.maximum, mouse_x > knob.left));
        _ApplyChange();
      }
    }
    if (dragging_ && dragged_slider_ == j) {
      const float width = static_cast<float>(ConfigPictureSize(slider_frame_).cx) * s;
      const int value = ConfigSliderDrag(static_cast<float>(mouse_x), static_cast<float>(slider.track_x) * s, width,
                                         slider.maximum);
      // Written and applied only when the value has changed, so a mouse held still does not apply
      // the configuration in every frame.
      if (value != config.GetSetting(slider.setting)) {
        config.SetSetting(slider.setting, value);
        app->ApplyConfig();
      }
    }
  }
}

// Reads the panel's speaker switches and its close button. A press turns the speaker's voice on, a
// release turns it off, and the loop stops at the first switch that changed.
void CConfigScene::_UpdateVoicePanelButtons(bool no_pressed) {
  CApp* app = GetMediator();
  for (int i = 0; i < kVoiceSwitches; ++i) {
    const bool pressed = voice_switches_[i].IsPressed();
    if (!pressed && !voice_switches_[i].IsReleased()) continue;
    if (pressed) {
      app->PlayDecideSound();
    } else {
      app->PlayCancelSound();
    }
    ConfigSetSpeakerVoice(app->m_ConfigData, i, pressed);
    _ApplyChange();
    break;
  }
  if (close_button_.IsMouseEntered()) app->PlayCursorSound();
  if (close_button_.IsPressed() || no_pressed) {
    app->PlayCancelSound();
    // Only asks for closing; _UpdateVoicePanel begins the slide in the next frame.
    voice_panel_state_ = 3;
  }
}

// Shows the size preview for the size button under the mouse, aligned with that button and placed
// below the last row. The fade is stepped in every frame, so the panel can also fade out after the
// mouse has left.
void CConfigScene::_UpdateSizePanel() {
  const float s = _Scale();
  bool shown = false;
  for (int k = 0; k < 6; ++k) {
    CButton& button = display_buttons_[4 + k];
    if (!button.IsMouseOver()) continue;
    const POINT below = display_buttons_[9].GetPosition();
    // The button's position is already scaled but its cell size is not. At scale 0.5 a top edge of
    // 104 and a cell 24 high give 104 + 12 = 116.
    const float y = static_cast<float>(below.y) + static_cast<float>(display_buttons_[9].GetSize().cy) * s;
    size_panel_.Show(k, 0.0f, static_cast<float>(button.GetPosition().x), y);
    shown = true;
  }
  size_panel_.SetShown(shown);
  size_panel_.StepAlpha();
}

void CConfigScene::_DrawPicture(g3::CTextureMulti& picture, const D3DXMATRIX* scale, float x, float y, D3DCOLOR color) {
  if (!picture.IsCreated()) return;
  const D3DXMATRIX world = PlaceMenuItem(scale, _Scale(), x, y);
  picture.DrawTransformAs(g3::TextureBlend::kAlpha, &world, 0.0f, 0.0f, color);
}

// Draws each slider from back to front: background, filled part, frame, knob and digits.
void CConfigScene::_DrawSliders(const D3DXMATRIX* scale) {
  const CConfigData& config = GetMediator()->m_ConfigData;
  const float s = _Scale();
  const SIZE knob = ConfigPictureSize(slider_knob_);
  const SIZE fill = ConfigPictureSize(slider_fill_);
  for (int j = 0; j < kConfigSliders; ++j) {
    const ConfigSlider& slider = kConfigSliderTable[j];
    int value = config.GetSetting(slider.setting);
    // A stored value outside the range is limited for drawing only; the setting itself is left as
    // it is.
    if (value < 0) value = 0;
    if (value > slider.maximum) value = slider.maximum;
    const float x = static_cast<float>(slider.track_x);
    const float y = static_cast<float>(slider.track_y);
    _DrawPicture(slider_back_, scale, x, y, 0xFFFFFFFFu);
    if (slider_fill_.IsCreated() && value > 0) {
      // The width taken from the fill picture follows the value: 25 of 100 takes 75 columns of a
      // picture 300 wide. It is drawn up to the knob's centre at unit * value, and is stretched if
      // the two widths differ.
      const float part = static_cast<float>(fill.cx) * static_cast<float>(value) / static_cast<float>(slider.maximum);
      const float right = x + static_cast<float>(slider.unit * value);
      // Layout coordinates: the scaling matrix scales them.
      slider_fill_.DrawStretchTransformAs(g3::TextureBlend::kAlpha, scale, x, y, right, y + static_cast<float>(fill.cy),
                                          0.0f, 0.0f, part, static_cast<float>(fill.cy), 0xFFFFFFFFu);
    }
    _DrawPicture(slider_frame_, scale, x, y, 0xFFFFFFFFu);
    _DrawPicture(slider_knob_, scale, x - static_cast<float>(knob.cx) / 2.0f + static_cast<float>(slider.unit * value),
                 y - 6.0f, 0xFFFFFFFFu);
    if (digits_.GetTexture() == nullptr) continue;
    int digits[3];
    ConfigSliderDigits(j, value, digits);
    for (int d = 0; d < 3; ++d) {
      if (digits[d] < 0) continue;
      const D3DXMATRIX world =
          PlaceMenuItem(scale, s, static_cast<float>(slider.digit_x[d]), static_cast<float>(slider.digit_y));
      digits_.DrawCellMatrix(&world, 0.0f, 0.0f, 0xFFFFFFFFu, digits[d], 0);
    }
  }
}

// Draws from back to front, so the order of the calls decides what covers what: the sections, the
// menu bar, the voice panel, then the frame, and the confirmation on top. The texture filter is
// linear for the scaled pictures and is set to point at the end.
void CConfigScene::Draw() {
  CApp* app = GetMediator();
  if (app == nullptr || confirmation_ == nullptr) return;
  const CConfigData& config = app->m_ConfigData;
  const float s = _Scale();
  D3DXMATRIX scale;
  g3::MatrixScaling(&scale, s, s, 1.0f);
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  _DrawPicture(background_, &scale, 0.0f, 0.0f, 0xFFFFFFFFu);
  _DrawPicture(overlay_, &scale, 0.0f, 0.0f, 0xFFFFFFFFu);
  for (int i = 0; i < 4; ++i) {
    _DrawPicture(headers_[i], &scale, static_cast<float>(kConfigHeaderPlaces[i].x),
                 static_cast<float>(kConfigHeaderPlaces[i].y), 0xFFFFFFFFu);
  }
  _DrawSliders(&scale);
  managers_[kGroupB].DrawButtons(&scale);
  managers_[kGroupC].DrawButtons(&scale);
  managers_[kGroupD].DrawButtons(&scale);
  managers_[kGroupE].Draw(&scale, 0xFFFFFFFFu);
  managers_[kGroupF].Draw(&scale, 0xFFFFFFFFu);
  managers_[kGroupG].Draw(&scale, 0xFFFFFFFFu);
  managers_[kGroupA].DrawButtons(&scale);

  DrawMenuEmblem(emblem_, &scale, s, 22.0f, 18.0f, emblem_turn_.GetValue(), 5);
  menu_bar_.Draw(&scale);
  if (config.GetSetting(GameSdk::Talk::kConfigButtonEffects) != 0) {
    managers_[kGroupA].DrawEffects(&scale);
    // Tips are hidden as soon as the voice panel leaves its closed state, since they belong to the
    // sections beneath it.
    if (voice_panel_state_ == -1) {
      for (auto& tip : tips_) tip.DrawMatrix(&scale);
    }
  }
  size_panel_.Draw();

  if (voice_panel_state_ != -1) {
    const int v = voice_panel_counter_.GetValue();
    // The screen behind darkens as the panel rises: offset 100 gives alpha 0, 50 gives 64 and 0
    // gives 128.
    g3::DrawColorRect(g3::CD3DDeviceReference::GetD3DDevice(), static_cast<D3DCOLOR>((100 - v) * 128 / 100) << 24, 0.0f,
                      0.0f, 1280.0f * s, 720.0f * s);
    D3DXMATRIX down, moved;
    // The offset is in window pixels and already contains the scale: at 50 it is 360 times the
    // scale. It is therefore applied after the scaling matrix; the other order would scale it
    // twice.
    g3::MatrixTranslation(&down, 0.0f, static_cast<float>(v) * 720.0f / 100.0f * s, 0.0f);
    g3::MatrixMultiply(&moved, &scale, &down);
    _DrawPicture(voice_panel_picture_, &moved, 78.0f, 89.0f, 0xFFFFFFFFu);
    // The switches are drawn one by one, not by their manager, so that speakers turned off can be
    // shown darkened.
    for (CButton& button : voice_switches_) button.DrawMatrix(button.IsSelected() ? 0xFFFFFFFFu : 0xFF808080u, &moved);
    managers_[kGroupI].Draw(&moved, 0xFFFFFFFFu);
  }
  _DrawPicture(frame_, &scale, 0.0f, 0.0f, 0xFFFFFFFFu);
  if (config.GetSetting(kConfigBand) == 1) _DrawPicture(band_, &scale, 0.0f, 720.0f, 0xFFFFFFFFu);
  confirmation_->Draw();
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}

void CConfigScene::Restore() {
  // Every group and tip comes back after a lost device, the sound tests' buttons included.
  for (CButtonManager& manager : managers_) manager.Restore();
  for (auto& tip : tips_) tip.Restore();
  // The confirmation is absent between the release and the reload around a window change.
  if (confirmation_ != nullptr) confirmation_->Restore();
}

void CConfigScene::Suspend() {
  for (CButtonManager& manager : managers_) manager.Suspend();
}

void CConfigScene::Resume() {
  for (CButtonManager& manager : managers_) manager.Resume();
}

// Gives up the pictures and buttons before the window changes. The copy for cancel is kept, so
// cancel still works after the change.
void CConfigScene::OnBeforeChangeWindow() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  // Only this screen leaves the list: the talk systems the change rebuilds leave it with their
  // destruction, and a scene waiting under this one still wants to hear of changes.
  app->m_ConfigData.RemoveListener(this);
  listening_ = false;
  _Release();
}

// Loads everything again for the new window. _Load also joins the configuration's listeners again
// and leaves the voice panel closed.
void CConfigScene::OnAfterChangeWindowLate() {
  if (GetMediator() == nullptr) return;
  GameSdk::Aux::DebugTrace("ConfigSceneリリース");
  _Load();
  GameSdk::Aux::DebugTrace("ConfigScene読み込み終了");
}
