/*
 * Runs a settings screen whose widgets are placed by a layout file and whose values live in the
 * frame's configuration. Init copies that configuration, creates the widgets, reads the layout
 * block by block and sets the widgets from the settings. Each Update feeds key and mouse to the
 * box, buttons and sliders, writes presses and slider positions into the configuration, then has
 * the frame apply them. Applying comes back through OnUpdateConfig, which moves the widgets to the
 * stored values, so the configuration stays the one source of truth. Ids tie keywords, widgets,
 * help slots and settings together.
 */
#include "scriptscenes/config_scene.h"

#include <cstdio>
#include <string>

#include "core/debug_print.h"

namespace LumoGameSDK4th::GameFrameWithScript {

namespace {

// Chooses which _Read method parses the block that follows a keyword.
enum class ConfigBlockKind { kObject, kButton, kSlider, kNumber };

// One layout keyword with the reader it needs. The id indexes the array for that kind, so slider 3
// and number 3 belong together; object blocks do not use it.
struct ConfigBlockKeyword {
  std::string keyword;
  ConfigBlockKind kind;
  int id;
};

// Every block keyword of the layout, in the order the reader tests them.
const std::vector<ConfigBlockKeyword>& ConfigKeywords() {
  // Built once and never changed afterwards, which ReadLayout relies on: it passes on pointers
  // into these strings and uses the index it gets back to look up the same table.
  static const std::vector<ConfigBlockKeyword> table = [] {
    std::vector<ConfigBlockKeyword> t;
    t.push_back({"#object", ConfigBlockKind::kObject, 0});
    // A name's position here is its button id, so this order must match ButtonId from 0 to 33.
    // Inserting a name in the middle would shift every later button to the wrong action.
    const char* const buttons[] = {
        "#button_gotosave",         "#button_gotoload",           "#button_gotocgview",
        "#button_gotoplayview",     "#button_gotosoundview",      "#button_gotoconfig",
        "#button_gototitle",        "#button_gotoexit",           "#button_init",
        "#button_cancel",           "#button_ok",                 "#cfg_button_window",
        "#cfg_button_full",         "#cfg_button_16bit",          "#cfg_button_24bit",
        "#cfg_button_32bit",        "#cfg_button_effect_on",      "#cfg_button_effect_off",
        "#cfg_button_wait_on",      "#cfg_button_wait_off",       "#cfg_button_tutorial_on",
        "#cfg_button_tutorial_off", "#cfg_button_confirm_win_on", "#cfg_button_confirm_win_off",
        "#cfg_button_skip_part",    "#cfg_button_skip_all",       "#cfg_button_rclick_win",
        "#cfg_button_rclick_skip",  "#cfg_button_rclick_save",    "#cfg_button_rclick_load",
        "#cfg_button_rclick_config", "#button_bgm_preview",       "#button_se_preview",
        "#button_voice_preview",
    };
    for (int id = 0; id < static_cast<int>(sizeof(buttons) / sizeof(buttons[0])); ++id) {
      t.push_back({buttons[id], ConfigBlockKind::kButton, id});
    }
    for (int n = 0; n < CExecuteConfigScene::kVoiceCount; ++n) {
      char name[32];
      // File names count from 01 and ids from kVoiceFirst: voice01 becomes button 40 and voice20
      // becomes button 59.
      std::snprintf(name, sizeof name, "#cfg_button_voice%02d", n + 1);
      t.push_back({name, ConfigBlockKind::kButton, CExecuteConfigScene::kVoiceFirst + n});
    }
    // The order sets the slider ids and must match kConfigSliderSlots. For example, wait_speed is
    // entry 3, which is kWaitSlider, and edits slot 12.
    const char* const sliders[] = {"win_bright", "msg_speed",    "auto_speed",  "wait_speed",
                                   "bgm_volume", "se_volume",    "voice_volume"};
    for (int id = 0; id < CExecuteConfigScene::kUsedSliderCount; ++id) {
      t.push_back({std::string("#mater_").append(sliders[id]), ConfigBlockKind::kSlider, id});
    }
    for (int id = 0; id < CExecuteConfigScene::kUsedSliderCount; ++id) {
      t.push_back({std::string("#number_").append(sliders[id]), ConfigBlockKind::kNumber, id});
    }
    return t;
  }();
  return table;
}

// Configuration slots of the sliders 0..6.
constexpr int kConfigSliderSlots[CExecuteConfigScene::kUsedSliderCount] = {6, 4, 5, 12, 8, 9, 10};
// The wait slider's setting runs to 200 at the slider's maximum, where the other sliders run to
// 100. OnUpdateConfig, Update and _DrawNumber must all use the same scale.
constexpr int kWaitScale = 200;

void ConfigSceneDebug(const char* what, const std::string& keyword) {
  Base::Auxiliary::DebugPrint("CExecuteConfigScene: %s %s: %s", CExecuteConfigScene::kLayoutFile, keyword.c_str(),
                              what);
}

}  // namespace

CExecuteConfigScene::CExecuteConfigScene() = default;

// Covers a screen destroyed without Terminate. After Terminate listening_ is false and the widgets
// are already gone, so neither step does anything twice.
CExecuteConfigScene::~CExecuteConfigScene() {
  if (listening_ && GetMediator() != nullptr) GetMediator()->RemoveConfigListener(this);
  _Release();
}

int CExecuteConfigScene::SliderSlot(int id) {
  return id >= 0 && id < kUsedSliderCount ? kConfigSliderSlots[id] : -1;
}

// Ids 34 to 39 and 60 to 99 have no keyword and give -1. Update looks at types 0 and 3 when it
// decides whether a selected button still keeps its help showing.
int CExecuteConfigScene::ButtonType(int id) {
  if (id >= kGotoSave && id <= kGotoExit) return 3;
  if (id >= kInit && id <= kOk) return 4;
  if (id >= kWindow && id <= kRClickConfig) return 0;
  if (id >= kBgmPreview && id <= kVoicePreview) return 2;
  if (id >= kVoiceFirst && id < kVoiceFirst + kVoiceCount) return 2;
  return -1;
}

// Null for an id out of range, and also for a valid id before Init or after the widgets are
// released.
CGameScript_ButtonSpriteTask* CExecuteConfigScene::GetButton(int id) const {
  return id >= 0 && id < kButtonCount ? buttons_[id].get() : nullptr;
}
CConfigMater* CExecuteConfigScene::GetSlider(int id) const {
  return id >= 0 && id < kSliderCount ? sliders_[id].get() : nullptr;
}
CConfigNumber* CExecuteConfigScene::GetNumber(int id) const {
  return id >= 0 && id < kSliderCount ? numbers_[id].get() : nullptr;
}
// Gives 0, 0 both for numbers out of range and for a place the layout did not supply, so the
// result alone cannot tell the two apart.
POINT CExecuteConfigScene::GetPlace(int number, int place) const {
  if (number < 0 || number >= kSliderCount || place < 0 || place >= kPlaceCount) return POINT{0, 0};
  return places_[number][place];
}

// ---- Start and end ----

void CExecuteConfigScene::Init() {
  CGameFrameWithScript* frame = GetMediator();
  frame->AddConfigListener(this);
  listening_ = true;
  // Taken before any widget can change a setting, because this copy is what the cancel button
  // restores.
  snapshot_.Assign(frame->GetConfigData());
  GameBase::CTexturePool* pool = &frame->GetTexturePool();
  box_ = std::make_unique<CGameScript_MessageBoxTask>(pool, frame->GetWindowWidth(), frame->GetWindowHeight());
  // Every array entry gets an object, including ids no keyword can reach, so the loops over the
  // arrays need no null checks.
  for (auto& button : buttons_) button = std::make_unique<CGameScript_ButtonSpriteTask>(pool);
  for (auto& slider : sliders_) slider = std::make_unique<CConfigMater>(pool);
  for (auto& number : numbers_) number = std::make_unique<CConfigNumber>(pool);
  // Created last of the widgets, so a non-null help_ means all the others exist too. The other
  // methods use it as their test that Init has got this far.
  help_ = std::make_unique<CHelpPreviewSlots>(pool, kHelpSlotCount, true);
  CLayoutFileReader reader;
  if (!reader.Load(kLayoutFile)) {
    // Only the cancel key works then.
    Base::Auxiliary::DebugPrint("CExecuteConfigScene: %s cannot be read; the screen is empty", kLayoutFile);
    return;
  }
  ReadLayout(reader);
  buttons_[kGotoConfig]->Select();
  // Must follow ReadLayout, because slider values are computed from the maximums read there.
  // Without this call the first Update would find the sliders' starting values different from the
  // settings and write them over the user's choices.
  OnUpdateConfig(frame->GetConfigData());
}

void CExecuteConfigScene::_Release() {
  box_.reset();
  pictures_.clear();
  for (auto& button : buttons_) button.reset();
  for (auto& slider : sliders_) slider.reset();
  for (auto& number : numbers_) number.reset();
  help_.reset();
}

void CExecuteConfigScene::Terminate() {
  // A configuration notice that arrives between the release and the removal of the listener does
  // no harm: OnUpdateConfig returns at once when help_ is null.
  _Release();
  if (listening_) GetMediator()->RemoveConfigListener(this);
  listening_ = false;
}

// ---- The layout file ----

void CExecuteConfigScene::ReadLayout(CLayoutFileReader& reader) {
  layout_read_ = true;
  const std::vector<ConfigBlockKeyword>& table = ConfigKeywords();
  std::vector<const char*> keywords;
  keywords.reserve(table.size());
  for (const ConfigBlockKeyword& k : table) keywords.push_back(k.keyword.c_str());
  // NextBlock gives the index of the keyword it found, and a negative number ends the loop. A
  // keyword that appears twice is read twice: a second object adds another picture, while a second
  // button or slider block loads into the same widget.
  for (int found = reader.NextBlock(keywords); found >= 0; found = reader.NextBlock(keywords)) {
    const ConfigBlockKeyword& block = table[static_cast<size_t>(found)];
    bool whole = false;
    switch (block.kind) {
      case ConfigBlockKind::kObject: whole = _ReadObject(reader); break;
      case ConfigBlockKind::kButton: whole = _ReadButton(reader, block.id); break;
      case ConfigBlockKind::kSlider: whole = _ReadSlider(reader, block.id); break;
      case ConfigBlockKind::kNumber: whole = _ReadNumber(reader, block.id); break;
    }
    // What was read is used; the rest keeps its defaults.
    if (!whole) ConfigSceneDebug("the block ends before its last line", block.keyword);
    reader.SkipToBlockEnd();
  }
}

bool CExecuteConfigScene::_ReadObject(CLayoutFileReader& reader) {
  LayoutCellBlock cell;
  const bool whole = reader.ReadCellBlock(&cell);
  auto task = std::make_unique<CGameScript_DivideSpriteTask>(&GetMediator()->GetTexturePool());
  if (!task->Load(cell.file.c_str(), true, cell.columns, cell.rows)) {
    ConfigSceneDebug("the picture cannot be loaded", cell.file);
    // The picture is left out, but the result still tells only whether the block was complete, so
    // a missing image is not also reported as a short block.
    return whole;
  }
  task->x_ = cell.x;
  task->y_ = cell.y;
  task->cell_column_ = cell.column;
  task->cell_row_ = cell.row;
  task->SetBright(255);
  // Pictures are drawn in the order they are stored, so a later object block lies over an earlier
  // one.
  pictures_.push_back(std::move(task));
  return whole;
}

bool CExecuteConfigScene::_ReadButton(CLayoutFileReader& reader, int id) {
  LayoutButtonBlock block;
  const bool whole = reader.ReadButtonBlock(&block, true);
  CGameScript_ButtonSpriteTask* button = buttons_[id].get();
  button->Load(ButtonType(id), block.file.c_str(), true, block.columns, block.rows, block.cells);
  button->SetPosition(block.x, block.y);
  button->SetBright(255);
  _SetHelp(id, block.help_file, block.help_x, block.help_y, block.help_motion);
  return whole;
}

bool CExecuteConfigScene::_ReadSlider(CLayoutFileReader& reader, int id) {
  std::string frame, bar, knob, help;
  int fx = 0, fy = 0, bx = 0, by = 0, kx = 0, ky = 0;
  int maximum = CConfigMater::kDefaultMaximum, ignored = 0;
  int hx = 0, hy = 0, unused = 0, kind = 0;
  // The chain stops at the first line that cannot be read, and everything after it keeps the value
  // set above. The unused pairs still have to be read, because the help motion kind stands on the
  // line after them.
  const bool whole = reader.ReadString(&frame) && reader.ReadString(&bar) && reader.ReadString(&knob) &&
                     reader.ReadPlace(&fx, &fy) && reader.ReadPlace(&bx, &by) && reader.ReadPlace(&kx, &ky) &&
                     reader.ReadPair(&maximum, &ignored) && reader.ReadString(&help) && reader.ReadPlace(&hx, &hy) &&
                     reader.ReadPair(&unused, &unused) && reader.ReadPair(&unused, &unused) &&
                     reader.ReadPair(&kind, &ignored);
  if (maximum <= 0) ConfigSceneDebug("a slider maximum below 1 counts as 100", frame);
  CConfigMater* slider = sliders_[id].get();
  slider->SetFiles(frame, bar, knob);
  slider->SetFramePosition(fx, fy);
  slider->SetBarPosition(bx, by);
  slider->SetKnobPosition(kx, ky);
  slider->SetMaximum(maximum);
  slider->Load();
  // Slider help lies behind the button help in the same slot array, so slider 3 uses slot 103.
  // Update shows it with the same sum.
  _SetHelp(kButtonCount + id, help, hx, hy, kind);
  return whole;
}

bool CExecuteConfigScene::_ReadNumber(CLayoutFileReader& reader, int id) {
  // Glyphs 0 to 9 are the digits; 10 and 11 are drawn only for the wait slider.
  constexpr int kGlyphLines = 12;
  LayoutGlyph glyphs[kGlyphLines];
  POINT places[kPlaceCount] = {};
  bool whole = true;
  for (LayoutGlyph& glyph : glyphs) {
    if (!reader.ReadGlyph(&glyph)) {
      whole = false;
      break;
    }
  }
  for (int p = 0; whole && p < kPlaceCount; ++p) {
    int x = 0, y = 0;
    whole = reader.ReadPlace(&x, &y);
    // Stored only after a complete read, so a broken line leaves its place at 0, 0 and not half
    // filled.
    if (whole) places[p] = POINT{x, y};
  }
  // Glyphs and places the block does not give are left empty.
  CConfigNumber* number = numbers_[id].get();
  for (int g = 0; g < kGlyphLines; ++g) {
    number->SetGlyph(g, glyphs[g].file, glyphs[g].columns, glyphs[g].rows, glyphs[g].column, glyphs[g].row);
  }
  number->Load();
  for (int p = 0; p < kPlaceCount; ++p) places_[id][p] = places[p];
  return whole;
}

void CExecuteConfigScene::_SetHelp(int slot, const std::string& file, int x, int y, int kind) {
  if (CHelpPreviewSlots::MotionNumber(kind) < 0) ConfigSceneDebug("a help motion kind outside 0 to 5 shows no help", file);
  help_->Set(slot, file, x, y, kind);
}

// ---- The configuration's values on the screen ----

void CExecuteConfigScene::OnUpdateConfig(GameLibrary::CConfigData& config) {
  if (help_ == nullptr) return;  // before Init or after Terminate
  // Selects the chosen ids and unselects the rest of the range, so a group never keeps an old
  // choice. More than one id may be chosen: a setting of 24 selects both kFull and k24Bit and
  // clears the window, 16-bit and 32-bit buttons.
  auto choose = [this](int first, int last, std::initializer_list<int> chosen) {
    for (int id = first; id <= last; ++id) {
      bool on = false;
      for (int c : chosen) on = on || c == id;
      if (on) {
        buttons_[id]->Select();
      } else {
        buttons_[id]->Unselect();
      }
    }
  };
  switch (config.GetSetting(0)) {
    case 0: choose(kWindow, k32Bit, {kWindow}); break;
    case 16: choose(kWindow, k32Bit, {kFull, k16Bit}); break;
    case 24: choose(kWindow, k32Bit, {kFull, k24Bit}); break;
    case 32: choose(kWindow, k32Bit, {kFull, k32Bit}); break;
    default: break;
  }
  choose(kEffectOn, kEffectOff, {config.GetSetting(1) != 0 ? kEffectOn : kEffectOff});
  choose(kWaitOn, kWaitOff, {config.GetSetting(2) != 0 ? kWaitOn : kWaitOff});
  choose(kTutorialOn, kTutorialOff, {config.GetSetting(13) != 0 ? kTutorialOn : kTutorialOff});
  choose(kConfirmOn, kConfirmOff, {config.GetSetting(14) != 0 ? kConfirmOn : kConfirmOff});
  choose(kSkipPart, kSkipAll, {config.GetSetting(7) != 0 ? kSkipPart : kSkipAll});
  // These values do not follow the order of the buttons: 1 is kRClickConfig and 2 is kRClickSkip.
  // They must agree with kOptions in _ButtonActions. Any other value leaves the group as it was.
  switch (config.GetSetting(11)) {
    case 0: choose(kRClickWin, kRClickConfig, {kRClickWin}); break;
    case 1: choose(kRClickWin, kRClickConfig, {kRClickConfig}); break;
    case 2: choose(kRClickWin, kRClickConfig, {kRClickSkip}); break;
    case 3: choose(kRClickWin, kRClickConfig, {kRClickSave}); break;
    case 4: choose(kRClickWin, kRClickConfig, {kRClickLoad}); break;
    default: break;
  }
  for (int n = 0; n < kVoiceCount; ++n) {
    if (config.GetSetting(100 + n) != 0) {
      buttons_[kVoiceFirst + n]->Select();
    } else {
      buttons_[kVoiceFirst + n]->Unselect();
    }
  }
  for (int id = 0; id < kUsedSliderCount; ++id) {
    CConfigMater* slider = sliders_[id].get();
    const long long slot = config.GetSetting(kConfigSliderSlots[id]);
    const long long scale = id == kWaitSlider ? kWaitScale : 100;
    // The reverse of the sum in Update. With a maximum of 100, a wait setting of 100 gives 100 *
    // 100 / 200 = 50, the middle of the bar, while a volume of 100 gives 100. Results outside the
    // slider's range become -1 or the maximum.
    const long long value = slider->GetMaximum() * slot / scale;
    slider->SetValue(value < 0 ? -1 : value > slider->GetMaximum() ? slider->GetMaximum() : static_cast<int>(value));
  }
}

// ---- Each frame ----

void CExecuteConfigScene::_CloseBox() {
  // Both buttons are unselected whichever of them opened the box, so this need not know the box's
  // kind.
  box_->Close();
  buttons_[kGotoTitle]->Unselect();
  buttons_[kGotoExit]->Unselect();
}

void CExecuteConfigScene::_Confirm(int kind) {
  if (box_ == nullptr) return;
  box_->PrepareAndOpen(kind);
}

void CExecuteConfigScene::Update() {
  CGameFrameWithScript* frame = GetMediator();
  if (box_ == nullptr || help_ == nullptr) return;
  GameLibrary::CConfigData& config = frame->GetConfigData();
  Base::Input::CVirtualKey* keys = frame->GetVirtualKey();
  const bool decidePressed = keys != nullptr && keys->IsPressed(0);
  const bool decideDown = keys != nullptr && keys->IsDown(0);
  const bool cancelPressed = keys != nullptr && keys->IsPressed(1);
  // Without a mouse the position stays far off the screen, so no button or slider there counts as
  // touched.
  int mx = -9999, my = -9999;
  if (frame->GetMouse() != nullptr) frame->GetMouse()->GetPosition(mx, my);
  const bool changing = frame->IsTransition();
  // Buttons and sliders get no input during a scene change, while the box is open or moving, or
  // once the exit fade has begun. They are still updated every frame, with a position of -1, -1
  // and no press.
  const bool input = !changing && !box_->IsOpen() && !box_->IsMoving() && !exit_fade_.IsOn();

  // 1. The box.
  if (!changing && !exit_fade_.IsOn()) {
    box_->UpdateInput(decidePressed, mx, my);
  } else {
    box_->UpdateInput(false, -9999, -9999);
  }
  box_->Update();
  // 2. The exit fade ends the program.
  exit_fade_.Step(frame);
  // 3.
  for (auto& picture : pictures_) picture->Update();
  help_->Update();
  // 4. Cancel closes the box, else leaves.
  if (cancelPressed && !changing && !box_->IsMoving() && !exit_fade_.IsOn()) {
    frame->PlayCancelSound();
    // The key closes an open box first, so leaving from there takes a second press. It keeps the
    // changes made so far; only the cancel button puts the snapshot back.
    if (box_->IsOpen()) {
      _CloseBox();
    } else {
      frame->ReturnScene(1, 20);
    }
  }
  // 5. Buttons: only the first one under the mouse sees it.
  bool hovered = false;
  bool mouseTaken = false;
  for (int id = 0; id < kButtonCount; ++id) {
    CGameScript_ButtonSpriteTask* button = buttons_[id].get();
    if (input && !mouseTaken) {
      button->UpdateInput(decidePressed, mx, my);
    } else {
      button->UpdateInput(false, -1, -1);
    }
    // Tested after the button has had its input, so the first hit still sees the mouse and only
    // later ids are shut out. Where buttons 3 and 5 overlap, button 3 gets it.
    if (button->HitRectContains(mx, my)) {
      mouseTaken = true;
      // A selected button of type 0 or 3 does not hold the help open. Init selects kGotoConfig,
      // which is type 3, so resting the mouse on it lets the help be hidden.
      if (!((button->type_ == 0 || button->type_ == 3) && button->IsSelected())) hovered = true;
    }
    button->Update();
    if (button->IsMouseEntered()) {
      frame->PlayCursorSound();
      help_->Show(id, true);
    }
    if (button->IsPressed()) frame->PlayDecideSound();
  }
  // 6. Sliders.
  for (int id = 0; id < kSliderCount; ++id) {
    CConfigMater* slider = sliders_[id].get();
    if (input) {
      slider->UpdateInput(decideDown, mx, my);
    } else {
      slider->UpdateInput(false, -1, -1);
    }
    if (input && slider->IsInHelpArea(mx, my)) {
      hovered = true;
      help_->Show(kButtonCount + id, true);
    }
  }
  // 7.
  if (!hovered) help_->HideAll();
  // 8. The box's answers.
  if (box_->IsButtonEntered(0) || box_->IsButtonEntered(1)) frame->PlayCursorSound();
  // Answer 0 carries out what the box asked, chosen by the kind it was opened with. Answer 1 only
  // closes it.
  if (box_->IsButtonPressed(0)) {
    frame->PlayDecideSound();
    if (box_->GetKind() == kMessageBoxExit) {
      exit_fade_.Start(frame);
    } else if (box_->GetKind() == kMessageBoxGotoTitle) {
      frame->JumpTitleClearScene();
    }
  }
  if (box_->IsButtonPressed(1)) {
    frame->PlayDecideSound();
    _CloseBox();
  }
  // 9 to 11.
  bool changed = _ButtonActions();
  for (int n = 0; n < kVoiceCount; ++n) {
    CGameScript_ButtonSpriteTask* voice = buttons_[kVoiceFirst + n].get();
    if (voice->IsPressed()) {
      // Voice n uses slot 100 + n, so button 40 edits slot 100. A press stores 100 and a release
      // stores 0; OnUpdateConfig treats anything but 0 as on.
      config.SetSetting(100 + n, 100);
      changed = true;
    }
    if (voice->IsReleased()) {
      config.SetSetting(100 + n, 0);
      changed = true;
    }
  }
  for (int id = 0; id < kUsedSliderCount; ++id) {
    const CConfigMater* slider = sliders_[id].get();
    const int scale = id == kWaitSlider ? kWaitScale : 100;
    // The product is formed in 64 bits so that a large slider maximum cannot overflow it, and the
    // maximum must not be 0. For the wait slider, position 50 of 100 gives 50 * 200 / 100 = 100.
    const int value = static_cast<int>(static_cast<long long>(slider->GetValue()) * scale / slider->GetMaximum());
    // Only a real difference is written. Otherwise every frame would count as a change and apply
    // the screen mode again.
    if (value != config.GetSetting(kConfigSliderSlots[id])) {
      config.SetSetting(kConfigSliderSlots[id], value);
      changed = true;
    }
  }
  // 12. Applying tells every listener, this screen too, so the selection follows.
  if (changed) frame->ApplyScreenMode();
}

// Carries out the pressed buttons apart from the voices, which Update handles. The result is true
// only when an option button wrote a setting; init and cancel apply their changes themselves.
bool CExecuteConfigScene::_ButtonActions() {
  CGameFrameWithScript* frame = GetMediator();
  GameLibrary::CConfigData& config = frame->GetConfigData();
  auto pressed = [this](int id) { return buttons_[id]->IsPressed(); };
  if (pressed(kInit)) {
    config.SetDefault();
    // Applied here and not left to Update, since the sliders must take the new values before
    // Update compares them with the settings. Otherwise their old positions would be written back
    // over the defaults.
    frame->ApplyScreenMode();
  }
  if (pressed(kCancel)) {
    // The whole configuration returns to its state at Init, including changes already applied. OK
    // needs no such step, because every change is live as soon as it is made.
    config.Assign(snapshot_);
    frame->ApplyScreenMode();
    frame->ReturnScene(1, 20);
  }
  if (pressed(kOk)) frame->ReturnScene(1, 20);
  const int jumps[][2] = {{kGotoSave, SceneKind_Save},         {kGotoLoad, SceneKind_Load},
                          {kGotoCgView, SceneKind_CgView},     {kGotoPlayView, SceneKind_PlayView},
                          {kGotoSoundView, SceneKind_SoundView}, {kGotoConfig, SceneKind_Config}};
  for (const auto& jump : jumps) {
    if (pressed(jump[0])) frame->JumpBuiltinScene(jump[1], 1, 20);
  }
  const bool confirm = config.GetSetting(GameLibrary::kConfigConfirmations) != 0;
  if (pressed(kGotoTitle)) {
    // The answer arrives in a later frame, through the box's buttons in Update. With confirmations
    // off, the same action happens at once.
    if (confirm && box_ != nullptr) {
      _Confirm(kMessageBoxGotoTitle);
    } else {
      frame->JumpTitleClearScene();
    }
  }
  if (pressed(kGotoExit)) {
    if (confirm && box_ != nullptr) {
      _Confirm(kMessageBoxExit);
    } else {
      exit_fade_.Start(frame);
    }
  }
  // The option buttons: id, configuration slot, value.
  static constexpr int kOptions[][3] = {
      {kWindow, 0, 0},        {kFull, 0, 32},         {k16Bit, 0, 16},       {k24Bit, 0, 24},
      {k32Bit, 0, 32},        {kEffectOn, 1, 1},      {kEffectOff, 1, 0},    {kWaitOn, 2, 1},
      {kWaitOff, 2, 0},       {kTutorialOn, 13, 1},   {kTutorialOff, 13, 0}, {kConfirmOn, 14, 1},
      {kConfirmOff, 14, 0},   {kSkipPart, 7, 1},      {kSkipAll, 7, 0},      {kRClickWin, 11, 0},
      {kRClickSkip, 11, 2},   {kRClickSave, 11, 3},   {kRClickLoad, 11, 4},  {kRClickConfig, 11, 1},
  };
  bool changed = false;
  // Rows are handled in order, so if two buttons of one group were pressed in the same frame the
  // later row would win. kFull stores 32, so switching to full screen also picks 32-bit colour.
  for (const auto& option : kOptions) {
    if (!pressed(option[0])) continue;
    config.SetSetting(option[1], option[2]);
    changed = true;
  }
  return changed;
}

// ---- Drawing ----

void CExecuteConfigScene::_DrawNumber(int id) {
  CConfigNumber* number = numbers_[id].get();
  const GameLibrary::CConfigData& config = GetMediator()->GetConfigData();
  auto glyph = [&](int g, int place) { number->DrawGlyph(g, 255, places_[id][place].x, places_[id][place].y); };
  if (id == kWaitSlider) {
    // Shown reversed, so a smaller setting gives a larger number, and the ones digit is dropped. A
    // setting of 50 gives 150: digit 1 at place 2, digit 5 at place 0, with glyphs 10 and 11 at
    // places 3 and 1.
    const int v = kWaitScale - config.GetSetting(kConfigSliderSlots[id]);
    glyph(10, 3);
    glyph((v / 100) % 10, 2);
    glyph(11, 1);
    glyph((v / 10) % 10, 0);
    return;
  }
  const int v = config.GetSetting(kConfigSliderSlots[id]);
  // Place 0 takes the ones digit, and higher places are drawn only when needed. So 75 draws 5 and
  // 7 at places 0 and 1, and 100 fills places 0 to 2.
  glyph(v % 10, 0);
  if (v >= 10) glyph((v / 10) % 10, 1);
  if (v >= 100) glyph((v / 100) % 10, 2);
}

void CExecuteConfigScene::Draw() {
  CGameFrameWithScript* frame = GetMediator();
  frame->ClearScreen(0xFF000000u);
  if (help_ == nullptr) return;
  // The order of the calls is the stacking order: still pictures at the back, then buttons,
  // sliders and their numbers, then help, the box, and last the exit fade over everything.
  for (auto& picture : pictures_) picture->Draw();
  for (auto& button : buttons_) button->Draw();
  for (auto& slider : sliders_) slider->Draw();
  for (int id = 0; id < kUsedSliderCount; ++id) _DrawNumber(id);
  // The setting only hides the help. Update goes on showing and moving it, so turning the setting
  // on takes effect in the next drawn frame.
  if (frame->GetConfigData().GetSetting(GameLibrary::kConfigButtonEffects) != 0) help_->Draw();
  box_->Draw();
  exit_fade_.Draw(frame);
}

void CExecuteConfigScene::Restore() {
  // The frame may call this before Init or after Terminate, when the widgets are null; Suspend and
  // Resume keep the same guard.
  if (help_ == nullptr) return;
  box_->Restore();
  for (auto& picture : pictures_) picture->Restore();
  for (auto& button : buttons_) button->Restore();
  for (auto& slider : sliders_) slider->Restore();
  help_->Restore();
}

void CExecuteConfigScene::Suspend() {
  if (help_ == nullptr) return;
  box_->Suspend();
  for (auto& picture : pictures_) picture->Suspend();
  for (auto& button : buttons_) button->Suspend();
  for (auto& slider : sliders_) slider->Suspend();
  help_->Suspend();
}

void CExecuteConfigScene::Resume() {
  if (help_ == nullptr) return;
  box_->Resume();
  for (auto& picture : pictures_) picture->Resume();
  for (auto& button : buttons_) button->Resume();
  for (auto& slider : sliders_) slider->Resume();
  help_->Resume();
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
