/*
 * Runs the message window of a talk scene, the plate that comes and goes with the pointer, and the
 * buttons on both. A declaration file is read into blocks, and CreateButton turns a block into a
 * button with an optional motion effect. The show and hide calls set counters and an animating
 * state, Update steps the counters and settles the state, and the draw methods turn the resulting
 * offsets and alpha into matrices and colours. Input depends on the same states: buttons get the
 * pointer only while the part they sit on is not animating.
 */
#include "talk/talk_msg_win_task.h"

#include <cstring>
#include <iterator>

#include "core/utility.h"
#include "files/script_reader.h"
#include "gfx3d/matrix.h"
#include "talk/talk_test_hooks.h"

namespace LumoGameSDK4th::GameLibrary {

using namespace Base::Graphics::Graphics3D;
using Base::Auxiliary::StringToInt;
using GameBase::CButton;
using GameBase::CMotionTextureBase;

namespace {

struct NamedId {
  const char* name;
  int id;
};
// Each row carries its own id, so the order of the rows has no meaning: "Skip" is 6 and stands
// before "Auto", which is 5.
constexpr NamedId kButtonIds[] = {
    {"Save", 0},  {"Load", 1},   {"QuickSave", 2}, {"QuickLoad", 3}, {"BackSelection", 4}, {"Skip", 6},
    {"Auto", 5},  {"HideWin", 7}, {"Config", 8},   {"Title", 9},     {"Exit", 10},         {"BackText", 11},
    {"NextText", 12}, {"Voice", 13}, {"GotoSystem", 14}, {"ReturnSystem", 15},
};

// The motion numbers of the effect kinds 0-6: none, fade, zoom-fades 10, 9, 12, 11, rotate-fade 2.
constexpr int kEffectMotions[] = {0, 1, 21, 19, 25, 23, 41};

// The test switch of talk_test_hooks.h.
bool g_msg_buttons_share_clicks = false;

// The cast drops the fraction: 33 at scale 0.8 is 26.4 and gives 26.
int Scaled(int value, double scale) { return static_cast<int>(value * scale); }

// The block's fields in order; a line "##" ends the optional effect part early, the end of
// the file ends the block wherever it comes.
void ReadBlock(Base::File::CScriptReader& reader, double scale, int offsetY, MsgButtonBlock* b) {
  std::string t[2];
  // Up to the last cell every line is required and "##" is not looked for. If the file ends early,
  // the fields not yet read keep the values they had.
  auto line = [&] { return reader.ReadTokens(t, 2); };
  if (!line()) return;
  b->picture = t[0];
  if (!line()) return;
  b->behaviour = StringToInt(t[0]);
  if (!line()) return;
  b->x = Scaled(StringToInt(t[0]), scale);
  // The offset is added after scaling and is not scaled itself: y 100 at scale 0.8 with offsetY 10
  // gives 90.
  b->y = Scaled(StringToInt(t[1]), scale) + offsetY;
  if (!line()) return;
  b->columns = StringToInt(t[0]);
  b->rows = StringToInt(t[1]);
  for (POINT& cell : b->cells) {
    if (!line()) return;
    cell = POINT{StringToInt(t[0]), StringToInt(t[1])};
  }
  // False at the end of the file or on "##". A block without an effect still needs its "##" when
  // another block follows, or the header of that block would be read as the effect picture.
  auto optional = [&] { return line() && t[0] != "##"; };
  if (!optional()) return;
  b->effectPicture = t[0];
  if (!optional()) return;
  b->effectX = Scaled(StringToInt(t[0]), scale);
  b->effectY = Scaled(StringToInt(t[1]), scale) + offsetY;
  if (!optional()) return;
  b->effectColumns = StringToInt(t[0]);
  b->effectRows = StringToInt(t[1]);
  if (!optional()) return;
  b->effectColumn = StringToInt(t[0]);
  b->effectRow = StringToInt(t[1]);
  if (!optional()) return;
  b->effectKind = StringToInt(t[0]);
  // Passes over extra lines up to "##", so the caller's next read starts at the following header.
  while (optional()) {
  }
}

D3DCOLOR WithAlpha(int alpha) {
  // Without the clamp a value above 255 would lose its high bits in the shift. 300 is held to 255,
  // and 128 gives 0x80FFFFFF, white at about half opacity.
  const int a = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
  return (static_cast<D3DCOLOR>(a) << 24) | 0x00FFFFFFu;
}

// The scaling stands first in the product, so the move is not scaled: with scale 0.8 and x 100, a
// point at 50 lands on 140.
D3DXMATRIX ScaleThenMove(float scale, float x, float y) {
  D3DXMATRIX scaling, move, world;
  MatrixScaling(&scaling, scale, scale, 1.0f);
  MatrixTranslation(&move, x, y, 0.0f);
  MatrixMultiply(&world, &scaling, &move);
  return world;
}

// The old picture is released before the name is looked at, so a null or empty name serves to
// remove a picture. After a failed load the picture is not created, and _DrawPicture passes over
// it.
bool LoadPicture(CTextureMulti& picture, const char* fileName) {
  picture.Release();
  return fileName != nullptr && *fileName != '\0' &&
         picture.CreateFromFile(fileName, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
}

}  // namespace

// Compares the whole name, upper and lower case included; an unknown name gives -1.
int MsgButtonIdOfName(const std::string& name) {
  for (const NamedId& n : kButtonIds) {
    if (name == n.name) return n.id;
  }
  return -1;
}

// Looks for block headers and leaves the lines after each one to ReadBlock; other lines between
// blocks are passed over. Blocks are appended to what `out` already holds. False means only that
// the file could not be loaded: a block with an unknown name is kept with id -1, and so is one cut
// short by the end of the file.
bool ReadMsgButtonDeclaration(const char* fileName, double scale, int offsetY, MsgButtonDeclaration* out) {
  Base::File::CScriptReader reader;
  if (fileName == nullptr || *fileName == '\0' || !reader.Load(fileName)) return false;
  std::string t[2];
  while (reader.ReadTokens(t, 2)) {
    if (t[0] == "DisableWaitMark") {
      out->disableWaitMark = true;
      continue;
    }
    MsgButtonBlock block;
    if (t[0] == "#under") {
      block.group = MsgButtonBlock::kUnder;
    } else if (t[0] == "#inner") {
      block.group = MsgButtonBlock::kInner;
    } else if (t[0] == "#under2") {
      block.group = MsgButtonBlock::kUnder2;
    } else {
      continue;
    }
    block.name = t[1];
    block.id = MsgButtonIdOfName(block.name);
    ReadBlock(reader, scale, offsetY, &block);
    out->blocks.push_back(std::move(block));
  }
  return true;
}

CTalkMsgWinTask::CTalkMsgWinTask(CConfigData* config)
    : mediator<CTalkMessageManager>(nullptr), config_(config) {}

// The buttons and effects hold pointers to pool textures, so each slot is released before the pool
// is cleared.
CTalkMsgWinTask::~CTalkMsgWinTask() {
  for (int i = 0; i < kButtonCount; ++i) _ReleaseButton(i);
  pool_.Clear();
}

// Relative to a screen 1280 wide: a width of 1024 gives 0.8 and 800 gives 0.625. Without a
// configuration nothing is scaled.
float CTalkMsgWinTask::_Scale() const {
  return config_ != nullptr ? static_cast<float>(config_->GetScreenWidth() / 1280.0) : 1.0f;
}

void CTalkMsgWinTask::SetWindowPicture(const char* fileName, int x, int y) {
  LoadPicture(window_picture_, fileName);
  window_pos_ = POINT{x, y};
}

void CTalkMsgWinTask::SetPlatePicture(const char* fileName, int x, int y) {
  LoadPicture(plate_picture_, fileName);
  plate_pos_ = POINT{x, y};
}

void CTalkMsgWinTask::SetPlateShowType(int type) {
  plate_type_ = type;
  // The hidden plate's offset and alpha depend on the type, so they are set anew here; otherwise
  // the plate would keep the resting values of the former type.
  HidePlateAtOnce();
}

void CTalkMsgWinTask::SetSquarePicture(const char* fileName, int x, int y) {
  LoadPicture(square_picture_, fileName);
  square_pos_ = POINT{x, y};
}

void CTalkMsgWinTask::SetPhasePicture(const char* fileName, int x, int y) {
  LoadPicture(phase_picture_, fileName);
  // The name is kept whether or not the picture could be loaded; null is stored as an empty name.
  phase_name_ = fileName != nullptr ? fileName : "";
  phase_pos_ = POINT{x, y};
}

CButton* CTalkMsgWinTask::GetButton(int index) {
  return index >= 0 && index < kButtonCount ? &buttons_[index] : nullptr;
}

CMotionTextureBase* CTalkMsgWinTask::GetEffect(int index) {
  return index >= 0 && index < kButtonCount ? effects_[index] : nullptr;
}

// ---- Window and plate states ----

bool CTalkMsgWinTask::PartMotion::Step(int type) {
  // Advances the counters that belong to the type and copies their values into the part. The
  // result is true once all of those counters have ended, so a slide that is over still waits for
  // its fade. A type without a motion ends at once.
  switch (type) {
    case kFade:
      alpha_counter.Next();
      alpha = alpha_counter.GetValue();
      return alpha_counter.IsEnd();
    case kSlideFade:
      slide.Next();
      alpha_counter.Next();
      offset_y = slide.GetValue();
      alpha = alpha_counter.GetValue();
      return slide.IsEnd() && alpha_counter.IsEnd();
    case kMove:
      move_x.Next();
      move_y.Next();
      alpha_counter.Next();
      offset_x = move_x.GetValue();
      offset_y = move_y.GetValue();
      alpha = alpha_counter.GetValue();
      return move_x.IsEnd() && move_y.IsEnd() && alpha_counter.IsEnd();
    default:
      return true;
  }
}

// Starts from the hidden state whatever went before, so the fade runs from alpha 0 to 255 even
// when the window was already shown. This also hides the plate at once.
void CTalkMsgWinTask::Show() {
  HideAtOnce();
  switch (show_type_) {
    case kFade:
      window_.alpha_counter.Set(window_.alpha, 255, kAnimationSteps);
      break;
    case kSlideFade:
      window_.slide.Set(window_picture_.GetSize().cy, 0, -kAnimationSteps);
      window_.alpha_counter.Set(window_.alpha, 255, kAnimationSteps);
      // Takes the starting offset over now, so a draw before the next Update does not show the
      // window at its final place.
      window_.offset_y = window_.slide.GetValue();
      break;
    default:
      // Any other type has no effect: shown at once rather than held in its showing state.
      ShowAtOnce();
      return;
  }
  window_.state = kShowing;
}

void CTalkMsgWinTask::ShowAtOnce() {
  window_.offset_x = window_.offset_y = 0;
  window_.alpha = 255;
  window_.state = kShown;
}

// Unlike Show, starts from the current alpha and offset, so a window that is still appearing
// leaves from where it is. The plate is sent away along with it.
void CTalkMsgWinTask::Hide() {
  switch (show_type_) {
    case kFade:
      window_.alpha_counter.Set(window_.alpha, 0, kAnimationSteps);
      break;
    case kSlideFade:
      window_.slide.Set(window_.offset_y, window_picture_.GetSize().cy, kAnimationSteps);
      window_.alpha_counter.Set(window_.alpha, 0, kAnimationSteps);
      break;
    default:
      HideAtOnce();
      return;
  }
  window_.state = kHiding;
  HidePlate();
}

void CTalkMsgWinTask::HideAtOnce() {
  window_.offset_x = window_.offset_y = 0;
  window_.alpha = 0;
  window_.state = kHidden;
  HidePlateAtOnce();
}

// With the plate disabled there is no picture height to use, so the plate's buttons slide by a
// fixed 30.
int CTalkMsgWinTask::_PlateSlideHeight() { return plate_enabled_ != 0 ? plate_picture_.GetSize().cy : 30; }

// Hides the plate first, which puts offset and alpha at the start of the motion. A moving plate
// then travels from its rest offset to 0, while the other motions bring alpha from 0 to 255.
void CTalkMsgWinTask::ShowPlate() {
  HidePlateAtOnce();
  const POINT rest = _PlateRestOffset();
  switch (plate_type_) {
    case kFade:
      plate_.alpha_counter.Set(plate_.alpha, 255, kAnimationSteps);
      break;
    case kSlideFade:
      plate_.slide.Set(_PlateSlideHeight(), 0, -kAnimationSteps);
      plate_.alpha_counter.Set(plate_.alpha, 255, kAnimationSteps);
      plate_.offset_y = plate_.slide.GetValue();
      break;
    case kMove:
      plate_.move_x.Set(rest.x, 0, -kAnimationSteps);
      plate_.move_y.Set(rest.y, 0, -kAnimationSteps);
      // The alpha stays at 255, but the counter must still be set, because Step waits for it as
      // well as for both moves.
      plate_.alpha_counter.Set(255, 255, kAnimationSteps);
      break;
    default:
      ShowPlateAtOnce();
      return;
  }
  plate_.state = kShowing;
}

void CTalkMsgWinTask::ShowPlateAtOnce() {
  plate_.offset_x = plate_.offset_y = 0;
  plate_.alpha = 255;
  plate_.state = kShown;
}

// Begins at the plate's current offset and alpha. The moving type goes back to its rest offset and
// stays opaque; the others end at alpha 0.
void CTalkMsgWinTask::HidePlate() {
  const POINT rest = _PlateRestOffset();
  switch (plate_type_) {
    case kFade:
      plate_.alpha_counter.Set(plate_.alpha, 0, kAnimationSteps);
      break;
    case kSlideFade:
      plate_.slide.Set(plate_.offset_y, _PlateSlideHeight(), kAnimationSteps);
      plate_.alpha_counter.Set(plate_.alpha, 0, kAnimationSteps);
      break;
    case kMove:
      plate_.move_x.Set(plate_.offset_x, rest.x, -kAnimationSteps);
      plate_.move_y.Set(plate_.offset_y, rest.y, -kAnimationSteps);
      plate_.alpha_counter.Set(255, 255, kAnimationSteps);
      break;
    default:
      HidePlateAtOnce();
      return;
  }
  plate_.state = kHiding;
}

// For the moving type hidden does not mean invisible: the plate stays opaque at its rest offset,
// and DrawOverlay goes on drawing it. The other types end transparent with no offset.
void CTalkMsgWinTask::HidePlateAtOnce() {
  plate_.state = kHidden;
  if (plate_type_ == kMove) {
    // The plate rests at its bottom position.
    const POINT rest = _PlateRestOffset();
    plate_.offset_x = rest.x;
    plate_.offset_y = rest.y;
    plate_.alpha = 255;
    return;
  }
  plate_.offset_x = plate_.offset_y = 0;
  plate_.alpha = 0;
}

// ---- Buttons ----

void CTalkMsgWinTask::_ReleaseButton(int index) {
  // The button and the effect use the pool's textures, so each is cleared or deleted before its
  // texture goes back. The effect is owned by this slot. Setting the pointers to null lets an
  // empty slot pass through here again without a second release.
  buttons_[index].Clear();
  if (button_pictures_[index] != nullptr) pool_.ReleaseTexture(button_pictures_[index]);
  button_pictures_[index] = nullptr;
  delete effects_[index];
  effects_[index] = nullptr;
  if (effect_pictures_[index] != nullptr) pool_.ReleaseTexture(effect_pictures_[index]);
  effect_pictures_[index] = nullptr;
  effect_names_[index].clear();
}

// Fills one slot anew, releasing what it held; an index outside the slots is ignored. A missing
// effect picture or an effect kind outside the table leaves the button without an effect but
// otherwise complete.
void CTalkMsgWinTask::CreateButton(int index, const MsgButtonBlock& block) {
  if (index < 0 || index >= kButtonCount) return;
  _ReleaseButton(index);
  CButton& button = buttons_[index];
  button_pictures_[index] = pool_.GetTexture(block.picture.c_str(), false);
  const POINT* c = block.cells;
  button.Create(button_pictures_[index], block.columns, block.rows, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y,
                c[3].x, c[3].y, c[4].x, c[4].y);
  button.SetPosition(block.x, block.y);
  if (button.IsCreated()) {
    const SIZE cell = button.GetSize();
    const float s = _Scale();
    // The block's position is already scaled, the cell size is not, so only the size is multiplied
    // here: at x 100, a cell 50 wide with scale 0.8 ends at 140.
    button.SetHitRect(block.x, block.y, block.x + static_cast<int>(cell.cx * s), block.y + static_cast<int>(cell.cy * s));
  }

  if (!block.effectPicture.empty()) {
    effect_pictures_[index] = pool_.GetTexture(block.effectPicture.c_str(), false);
    const bool known = block.effectKind >= 0 && block.effectKind < static_cast<int>(std::size(kEffectMotions));
    if (effect_pictures_[index] != nullptr && known) {
      // The declared kind is an index into the table, not a motion number: kind 2 creates motion
      // 21.
      CMotionTextureBase* effect = factory_.CreateMotionTexture(kEffectMotions[block.effectKind]);
      if (effect != nullptr) {
        effect->SetCellTexture(effect_pictures_[index], block.effectColumns, block.effectRows, block.effectColumn,
                               block.effectRow);
        effect->SetPosition(block.effectX, block.effectY);
        effect->SetAlpha(255);
        effect->SetFrames(kAnimationSteps);
        // Puts the effect in its finished-out state, where it waits until Input starts it for an
        // entered button.
        effect->FinishOut();
        effects_[index] = effect;
        effect_names_[index] = block.effectPicture;
      }
    }
  }

  // Behaviours 0 and 1 differ only in auto release, and 2 is 0 with the selected state enabled
  // too. Any other number leaves these switches as they are.
  switch (block.behaviour) {
    case 0:
      button.SetAutoRelease(false);
      button.SetNormalEnabled(true);
      button.SetSelectedEnabled(false);
      break;
    case 1:
      button.SetAutoRelease(true);
      button.SetNormalEnabled(true);
      button.SetSelectedEnabled(false);
      break;
    case 2:
      button.SetAutoRelease(false);
      button.SetNormalEnabled(true);
      button.SetSelectedEnabled(true);
      break;
    default:
      break;
  }
}

// ---- Frame ----

void CTalkMsgWinTask::Update() {
  for (CMotionTextureBase* effect : effects_) {
    if (effect != nullptr) effect->Update();
  }
  // Step runs only while the window is animating. When it reports the end, the settled state is
  // set through the at-once calls, which also fix offset and alpha at their final values. The end
  // of hiding therefore hides the plate at once too, even if its own motion is not over.
  if (window_.IsAnimating() && window_.Step(show_type_)) {
    if (window_.state == kShowing) {
      ShowAtOnce();
    } else {
      HideAtOnce();
    }
  }
  if (plate_.IsAnimating() && plate_.Step(plate_type_)) {
    if (plate_.state == kShowing) {
      ShowPlateAtOnce();
    } else {
      HidePlateAtOnce();
    }
  }
  for (CButton& button : buttons_) button.UpdateAutoRelease();
}

void SetMsgButtonsShareClicksForTest(bool on) { g_msg_buttons_share_clicks = on; }

// The area reaches down to the bottom of the screen in each case. With the plate enabled its right
// edge follows the scaled picture: a plate at x 200, 400 wide, at scale 0.8 ends at 520. The
// moving type shifts the left and top edges by the current offset and, when enabled, leaves out a
// strip of 20 scaled pixels at the top.
RECT CTalkMsgWinTask::GetPlateHoverArea() {
  const float s = _Scale();
  const int screen_w = config_ != nullptr ? config_->GetScreenWidth() : 0;
  const int screen_h = config_ != nullptr ? config_->GetScreenHeight() : 0;
  RECT area{plate_pos_.x, plate_pos_.y, screen_w, screen_h};
  if (plate_type_ == kMove) {
    area.left += plate_.offset_x;
    area.top += plate_.offset_y;
  }
  if (plate_enabled_ != 0) {
    area.right = plate_pos_.x + static_cast<int>(plate_picture_.GetSize().cx * s);
    if (plate_type_ == kMove) area.top += static_cast<int>(20 * s);
  }
  return area;
}

// Decides whether a button sees the real pointer. The first and third groups share the plate, and
// second_group_ selects which of them is active; both need window and plate to be present and
// still. The middle group belongs to the window and gives way where the shown plate lies over it.
bool CTalkMsgWinTask::_TakesRealInput(int index, bool capture, bool inShownPlate) const {
  if (capture) return false;
  const bool plate_ready = window_.state != kHidden && !IsAnimating() && plate_.state != kHidden && !IsPlateAnimating();
  if (index < kGroupSize) return plate_ready && second_group_ == 0;
  if (index < 2 * kGroupSize) return window_.state == kShown && !inShownPlate;
  return plate_ready && second_group_ == 1;
}

// Covers `first` up to but not including `last`. Disabled buttons count as well, so the pointer is
// still reported as being over them.
bool CTalkMsgWinTask::_AnyHit(int first, int last, int x, int y) {
  for (int i = first; i < last; ++i) {
    if (buttons_[i].IsCreated() && _InRect(buttons_[i].GetHitRect(), x, y)) return true;
  }
  return false;
}

// Handles one pointer sample in a fixed order: the plate is shown or hidden, the buttons are
// updated, the effects follow the entered button, and the result tells whether the pointer is over
// the window's controls. The plate comes first because its new state decides which buttons may
// react.
bool CTalkMsgWinTask::Input(int x, int y, bool click) {
  const bool in_area = _InHoverArea(x, y);
  if (window_.state != kHidden && !IsAnimating()) {
    // While the plate is animating neither branch applies, so a motion that has begun runs to its
    // end before the pointer can turn it round.
    if (plate_.state == kHidden && in_area) {
      ShowPlate();
    } else if (plate_.state != kHidden && !IsPlateAnimating() && !in_area) {
      HidePlate();
    }
  }

  // Tested again because ShowPlate or HidePlate may just have changed the plate's state and
  // offset.
  const bool in_shown_plate = plate_.state == kShown && _InHoverArea(x, y);
  bool capture = false;
  for (int i = 0; i < kButtonCount; ++i) {
    CButton& button = buttons_[i];
    if (!_TakesRealInput(i, capture && !g_msg_buttons_share_clicks, in_shown_plate)) {
      // The button is updated even so, with a position that stands for no pointer, instead of
      // being left out.
      button.Update(kNoPointer, kNoPointer, false);
      continue;
    }
    button.Update(x, y, click);
    // The first button that can react takes the pointer, and later ones in index order get none. A
    // selected button with neither auto release nor the selected state enabled, as behaviour 0
    // sets it up, does not take it, so a button beneath can.
    if (button.IsCreated() && !button.IsDisabled() && _InRect(button.GetHitRect(), x, y) &&
        (button.IsAutoRelease() || button.IsSelectedEnabled() || !button.IsSelected())) {
      capture = true;
    }
  }

  for (int i = 0; i < kButtonCount; ++i) {
    if (!buttons_[i].IsMouseEntered()) continue;
    // An effect that is already in or coming in is left alone; one that is going out is started
    // again.
    if (effects_[i] != nullptr && (!effects_[i]->IsVisible() || effects_[i]->IsDisappearing())) effects_[i]->StartIn();
    for (int j = 0; j < kButtonCount; ++j) {
      if (j != i && effects_[j] != nullptr && effects_[j]->IsVisible() && !effects_[j]->IsDisappearing()) {
        effects_[j]->StartOut();
      }
    }
  }
  // Entering a button sends out the effects of the others; this covers the pointer leaving all of
  // them.
  if (!capture) {
    for (CMotionTextureBase* effect : effects_) {
      if (effect != nullptr && effect->IsVisible() && !effect->IsDisappearing()) effect->StartOut();
    }
  }

  for (CButton& button : buttons_) {
    if (button.IsMouseOver()) return true;
  }
  const bool window_ready = window_.state != kHidden && !IsAnimating();
  if (plate_.state != kHidden && !IsPlateAnimating() && _InHoverArea(x, y)) return true;
  // Only the plate group that is active at the moment is tested; the window's own group is tested
  // below whatever the plate does.
  if (window_ready && plate_.state == kShown) {
    const int first = second_group_ == 0 ? 0 : 2 * kGroupSize;
    if (_AnyHit(first, first + kGroupSize, x, y)) return true;
  }
  return window_ready && _AnyHit(kGroupSize, 2 * kGroupSize, x, y);
}

void CTalkMsgWinTask::_DrawPicture(ITexture& picture, float scale, float x, float y, D3DCOLOR color) {
  if (!picture.IsCreated()) return;
  const D3DXMATRIX world = ScaleThenMove(scale, x, y);
  picture.DrawTransform(&world, 0.0f, 0.0f, color);
}

void CTalkMsgWinTask::Draw() {
  if (window_.state == kHidden) return;
  const float s = _Scale();
  // The opacity setting is a percentage of the window's own alpha: 80 with alpha 255 gives 204.
  const D3DCOLOR color = WithAlpha(_Setting(kConfigWindowOpacity) * window_.alpha / 100);
  const float x = static_cast<float>(window_pos_.x + window_.offset_x);
  _DrawPicture(window_picture_, s, x, static_cast<float>(window_pos_.y + window_.offset_y), color);
  _DrawPicture(phase_picture_, s, x, static_cast<float>(phase_pos_.y + window_.offset_y), color);
  const D3DXMATRIX buttons = ScaleThenMove(s, static_cast<float>(window_.offset_x), static_cast<float>(window_.offset_y));
  // The window's buttons follow the fade but not the opacity setting, so they stay solid on a
  // translucent window.
  for (int i = kGroupSize; i < 2 * kGroupSize; ++i) buttons_[i].DrawMatrix(WithAlpha(window_.alpha), &buttons);
}

void CTalkMsgWinTask::DrawOverlay() {
  const float s = _Scale();
  // The plate fades with the window: a full plate alpha with window alpha 128 gives 128, and a
  // hidden window gives 0.
  const int a = plate_.alpha * window_.alpha / 255;
  // The moving type is drawn in its hidden state too, since it then rests at its offset.
  if (plate_.state != kHidden || plate_type_ == kMove) {
    const int dx = plate_.offset_x + window_.offset_x, dy = plate_.offset_y + window_.offset_y;
    if (plate_enabled_ != 0) {
      _DrawPicture(plate_picture_, s, static_cast<float>(plate_pos_.x + dx), static_cast<float>(plate_pos_.y + dy),
                   WithAlpha(a));
    }
    if (second_group_ == 0) {
      const D3DXMATRIX buttons = ScaleThenMove(s, static_cast<float>(dx), static_cast<float>(dy));
      for (int i = 0; i < kGroupSize; ++i) {
        if (buttons_[i].IsCreated()) buttons_[i].DrawMatrix(WithAlpha(a), &buttons);
      }
    }
  }
  if (_Setting(kConfigButtonEffects) != 0) {
    D3DXMATRIX scaling;
    MatrixScaling(&scaling, s, s, 1.0f);
    for (CMotionTextureBase* effect : effects_) {
      if (effect != nullptr) effect->DrawMatrix(&scaling);
    }
  }
}

void CTalkMsgWinTask::DrawSquare() {
  _DrawPicture(square_picture_, _Scale(), static_cast<float>(square_pos_.x), static_cast<float>(square_pos_.y),
               0xFFFFFFFFu);
}

// Draws the window without the plate and the effects. The factor comes from the width class
// setting instead of the screen width, and a class other than 0 to 2 draws nothing.
void CTalkMsgWinTask::DrawCapture() {
  if (window_.state == kHidden) return;
  float k = 1.0f;
  switch (_Setting(kConfigWindowWidthClass)) {
    case 0:
      break;
    case 1:
      k = 0.8f;
      break;
    case 2:
      k = 0.625f;
      break;
    default:
      return;
  }
  const D3DCOLOR color = WithAlpha(_Setting(kConfigWindowOpacity) * window_.alpha / 100);
  _DrawPicture(window_picture_, k, static_cast<float>(window_pos_.x), static_cast<float>(window_pos_.y), color);
  _DrawPicture(phase_picture_, k, static_cast<float>(phase_pos_.x), static_cast<float>(phase_pos_.y), color);
  const D3DXMATRIX buttons = ScaleThenMove(k, static_cast<float>(window_.offset_x), static_cast<float>(window_.offset_y));
  for (int i = kGroupSize; i < 2 * kGroupSize; ++i) buttons_[i].DrawMatrix(WithAlpha(window_.alpha), &buttons);
}

void CTalkMsgWinTask::Restore() {
  for (CButton& button : buttons_) button.Recreate();
  for (CMotionTextureBase* effect : effects_) {
    if (effect != nullptr) effect->Restore();
  }
}

// Unloads the pool textures in one call, so buttons need no step of their own here; Resume reloads
// the pool before it resumes the effects that use it.
void CTalkMsgWinTask::Suspend() {
  window_picture_.OnLostDeviceByOwner();
  phase_picture_.OnLostDeviceByOwner();
  plate_picture_.OnLostDeviceByOwner();
  pool_.UnloadAll();
  for (CMotionTextureBase* effect : effects_) {
    if (effect != nullptr) effect->Suspend();
  }
}

void CTalkMsgWinTask::Resume() {
  window_picture_.OnResetDeviceByOwner();
  phase_picture_.OnResetDeviceByOwner();
  plate_picture_.OnResetDeviceByOwner();
  pool_.ReloadAll();
  for (CMotionTextureBase* effect : effects_) {
    if (effect != nullptr) effect->Resume();
  }
}

}  // namespace LumoGameSDK4th::GameLibrary
