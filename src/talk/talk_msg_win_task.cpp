#include "talk/talk_msg_win_task.h"

#include <cstring>
#include <iterator>

#include "core/utility.h"
#include "files/script_reader.h"
#include "gfx3d/matrix.h"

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
constexpr NamedId kButtonIds[] = {
    {"Save", 0},  {"Load", 1},   {"QuickSave", 2}, {"QuickLoad", 3}, {"BackSelection", 4}, {"Skip", 6},
    {"Auto", 5},  {"HideWin", 7}, {"Config", 8},   {"Title", 9},     {"Exit", 10},         {"BackText", 11},
    {"NextText", 12}, {"Voice", 13}, {"GotoSystem", 14}, {"ReturnSystem", 15},
};

// The motion numbers of the effect kinds 0-6: none, fade, zoom-fades 10, 9, 12, 11, rotate-fade 2.
constexpr int kEffectMotions[] = {0, 1, 21, 19, 25, 23, 41};

int Scaled(int value, double scale) { return static_cast<int>(value * scale); }

// The block's fields in order; a line "##" ends the optional effect part early, the end of
// the file ends the block wherever it comes.
void ReadBlock(Base::File::CScriptReader& reader, double scale, int offsetY, MsgButtonBlock* b) {
  std::string t[2];
  auto line = [&] { return reader.ReadTokens(t, 2); };
  if (!line()) return;
  b->picture = t[0];
  if (!line()) return;
  b->behaviour = StringToInt(t[0]);
  if (!line()) return;
  b->x = Scaled(StringToInt(t[0]), scale);
  b->y = Scaled(StringToInt(t[1]), scale) + offsetY;
  if (!line()) return;
  b->columns = StringToInt(t[0]);
  b->rows = StringToInt(t[1]);
  for (POINT& cell : b->cells) {
    if (!line()) return;
    cell = POINT{StringToInt(t[0]), StringToInt(t[1])};
  }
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
  while (optional()) {
  }
}

D3DCOLOR WithAlpha(int alpha) {
  const int a = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
  return (static_cast<D3DCOLOR>(a) << 24) | 0x00FFFFFFu;
}

D3DXMATRIX ScaleThenMove(float scale, float x, float y) {
  D3DXMATRIX scaling, move, world;
  MatrixScaling(&scaling, scale, scale, 1.0f);
  MatrixTranslation(&move, x, y, 0.0f);
  MatrixMultiply(&world, &scaling, &move);
  return world;
}

bool LoadPicture(CTextureMulti& picture, const char* fileName) {
  picture.Release();
  return fileName != nullptr && *fileName != '\0' &&
         picture.CreateFromFile(fileName, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
}

}  // namespace

int MsgButtonIdOfName(const std::string& name) {
  for (const NamedId& n : kButtonIds) {
    if (name == n.name) return n.id;
  }
  return -1;
}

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

CTalkMsgWinTask::~CTalkMsgWinTask() {
  for (int i = 0; i < kButtonCount; ++i) _ReleaseButton(i);
  pool_.Clear();
}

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
  HidePlateAtOnce();
}

void CTalkMsgWinTask::SetSquarePicture(const char* fileName, int x, int y) {
  LoadPicture(square_picture_, fileName);
  square_pos_ = POINT{x, y};
}

void CTalkMsgWinTask::SetPhasePicture(const char* fileName, int x, int y) {
  LoadPicture(phase_picture_, fileName);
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

void CTalkMsgWinTask::Show() {
  HideAtOnce();
  switch (show_type_) {
    case kFade:
      window_alpha_counter_.Set(alpha_, 255, kAnimationSteps);
      break;
    case kSlideFade:
      window_slide_counter_.Set(window_picture_.GetSize().cy, 0, -kAnimationSteps);
      window_alpha_counter_.Set(alpha_, 255, kAnimationSteps);
      offset_y_ = window_slide_counter_.GetValue();
      break;
    default:
      // Any other type has no effect: shown at once rather than held in its showing state.
      ShowAtOnce();
      return;
  }
  state_ = kShowing;
}

void CTalkMsgWinTask::ShowAtOnce() {
  offset_x_ = offset_y_ = 0;
  alpha_ = 255;
  state_ = kShown;
}

void CTalkMsgWinTask::Hide() {
  switch (show_type_) {
    case kFade:
      window_alpha_counter_.Set(alpha_, 0, kAnimationSteps);
      state_ = kHiding;
      break;
    case kSlideFade:
      window_slide_counter_.Set(offset_y_, window_picture_.GetSize().cy, kAnimationSteps);
      window_alpha_counter_.Set(alpha_, 0, kAnimationSteps);
      state_ = kHiding;
      break;
    default:
      HideAtOnce();
      return;
  }
  HidePlate();
}

void CTalkMsgWinTask::HideAtOnce() {
  offset_x_ = offset_y_ = 0;
  alpha_ = 0;
  state_ = kHidden;
  HidePlateAtOnce();
}

int CTalkMsgWinTask::_PlateSlideHeight() { return plate_enabled_ != 0 ? plate_picture_.GetSize().cy : 30; }

void CTalkMsgWinTask::ShowPlate() {
  HidePlateAtOnce();
  const POINT rest = _PlateRestOffset();
  switch (plate_type_) {
    case kFade:
      plate_alpha_counter_.Set(plate_alpha_, 255, kAnimationSteps);
      break;
    case kSlideFade:
      plate_slide_counter_.Set(_PlateSlideHeight(), 0, -kAnimationSteps);
      plate_alpha_counter_.Set(plate_alpha_, 255, kAnimationSteps);
      plate_offset_y_ = plate_slide_counter_.GetValue();
      break;
    case kMove:
      plate_move_x_counter_.Set(rest.x, 0, -kAnimationSteps);
      plate_move_y_counter_.Set(rest.y, 0, -kAnimationSteps);
      plate_move_alpha_counter_.Set(255, 255, kAnimationSteps);
      break;
    default:
      ShowPlateAtOnce();
      return;
  }
  plate_state_ = kShowing;
}

void CTalkMsgWinTask::ShowPlateAtOnce() {
  plate_offset_x_ = plate_offset_y_ = 0;
  plate_alpha_ = 255;
  plate_state_ = kShown;
}

void CTalkMsgWinTask::HidePlate() {
  const POINT rest = _PlateRestOffset();
  switch (plate_type_) {
    case kFade:
      plate_alpha_counter_.Set(plate_alpha_, 0, kAnimationSteps);
      break;
    case kSlideFade:
      plate_slide_counter_.Set(plate_offset_y_, _PlateSlideHeight(), kAnimationSteps);
      plate_alpha_counter_.Set(plate_alpha_, 0, kAnimationSteps);
      break;
    case kMove:
      plate_move_x_counter_.Set(plate_offset_x_, rest.x, -kAnimationSteps);
      plate_move_y_counter_.Set(plate_offset_y_, rest.y, -kAnimationSteps);
      plate_move_alpha_counter_.Set(255, 255, kAnimationSteps);
      break;
    default:
      HidePlateAtOnce();
      return;
  }
  plate_state_ = kHiding;
}

void CTalkMsgWinTask::HidePlateAtOnce() {
  plate_state_ = kHidden;
  if (plate_type_ == kMove) {
    // The plate rests at its bottom position.
    const POINT rest = _PlateRestOffset();
    plate_offset_x_ = rest.x;
    plate_offset_y_ = rest.y;
    plate_alpha_ = 255;
    return;
  }
  plate_offset_x_ = plate_offset_y_ = 0;
  plate_alpha_ = 0;
}

void CTalkMsgWinTask::_StepWindow() {
  if (!IsAnimating()) return;
  bool finished = true;
  if (show_type_ == kFade) {
    window_alpha_counter_.Next();
    alpha_ = window_alpha_counter_.GetValue();
    finished = window_alpha_counter_.IsEnd();
  } else if (show_type_ == kSlideFade) {
    window_slide_counter_.Next();
    window_alpha_counter_.Next();
    offset_y_ = window_slide_counter_.GetValue();
    alpha_ = window_alpha_counter_.GetValue();
    finished = window_slide_counter_.IsEnd() && window_alpha_counter_.IsEnd();
  }
  if (!finished) return;
  if (state_ == kShowing) {
    ShowAtOnce();
  } else {
    HideAtOnce();
  }
}

void CTalkMsgWinTask::_StepPlate() {
  if (!IsPlateAnimating()) return;
  bool finished = true;
  if (plate_type_ == kFade) {
    plate_alpha_counter_.Next();
    plate_alpha_ = plate_alpha_counter_.GetValue();
    finished = plate_alpha_counter_.IsEnd();
  } else if (plate_type_ == kSlideFade) {
    plate_slide_counter_.Next();
    plate_alpha_counter_.Next();
    plate_offset_y_ = plate_slide_counter_.GetValue();
    plate_alpha_ = plate_alpha_counter_.GetValue();
    finished = plate_slide_counter_.IsEnd() && plate_alpha_counter_.IsEnd();
  } else if (plate_type_ == kMove) {
    plate_move_x_counter_.Next();
    plate_move_y_counter_.Next();
    plate_move_alpha_counter_.Next();
    plate_offset_x_ = plate_move_x_counter_.GetValue();
    plate_offset_y_ = plate_move_y_counter_.GetValue();
    plate_alpha_ = plate_move_alpha_counter_.GetValue();
    finished = plate_move_x_counter_.IsEnd() && plate_move_y_counter_.IsEnd() && plate_move_alpha_counter_.IsEnd();
  }
  if (!finished) return;
  if (plate_state_ == kShowing) {
    ShowPlateAtOnce();
  } else {
    HidePlateAtOnce();
  }
}

// ---- Buttons ----

void CTalkMsgWinTask::_ReleaseButton(int index) {
  buttons_[index].Clear();
  if (button_pictures_[index] != nullptr) pool_.ReleaseTexture(button_pictures_[index]);
  button_pictures_[index] = nullptr;
  delete effects_[index];
  effects_[index] = nullptr;
  if (effect_pictures_[index] != nullptr) pool_.ReleaseTexture(effect_pictures_[index]);
  effect_pictures_[index] = nullptr;
  effect_names_[index].clear();
}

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
    button.SetHitRect(block.x, block.y, block.x + static_cast<int>(cell.cx * s), block.y + static_cast<int>(cell.cy * s));
  }

  if (!block.effectPicture.empty()) {
    effect_pictures_[index] = pool_.GetTexture(block.effectPicture.c_str(), false);
    const bool known = block.effectKind >= 0 && block.effectKind < static_cast<int>(std::size(kEffectMotions));
    if (effect_pictures_[index] != nullptr && known) {
      CMotionTextureBase* effect = factory_.CreateMotionTexture(kEffectMotions[block.effectKind]);
      if (effect != nullptr) {
        effect->SetCellTexture(effect_pictures_[index], block.effectColumns, block.effectRows, block.effectColumn,
                               block.effectRow);
        effect->SetPosition(block.effectX, block.effectY);
        effect->SetAlpha(255);
        effect->SetFrames(kAnimationSteps);
        effect->FinishOut();
        effects_[index] = effect;
        effect_names_[index] = block.effectPicture;
      }
    }
  }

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
  _StepWindow();
  _StepPlate();
  for (CButton& button : buttons_) button.UpdateAutoRelease();
}

RECT CTalkMsgWinTask::GetPlateHoverArea() {
  const float s = _Scale();
  const int screen_w = config_ != nullptr ? config_->GetScreenWidth() : 0;
  const int screen_h = config_ != nullptr ? config_->GetScreenHeight() : 0;
  RECT area{plate_pos_.x, plate_pos_.y, screen_w, screen_h};
  if (plate_type_ == kMove) {
    area.left += plate_offset_x_;
    area.top += plate_offset_y_;
  }
  if (plate_enabled_ != 0) {
    area.right = plate_pos_.x + static_cast<int>(plate_picture_.GetSize().cx * s);
    if (plate_type_ == kMove) area.top += static_cast<int>(20 * s);
  }
  return area;
}

bool CTalkMsgWinTask::_TakesRealInput(int index, bool capture, bool inShownPlate) const {
  if (capture) return false;
  const bool plate_ready = state_ != kHidden && !IsAnimating() && plate_state_ != kHidden && !IsPlateAnimating();
  if (index < kGroupSize) return plate_ready && second_group_ == 0;
  if (index < 2 * kGroupSize) return state_ == kShown && !inShownPlate;
  return plate_ready && second_group_ == 1;
}

bool CTalkMsgWinTask::_AnyHit(int first, int last, int x, int y) {
  for (int i = first; i < last; ++i) {
    if (buttons_[i].IsCreated() && _InRect(buttons_[i].GetHitRect(), x, y)) return true;
  }
  return false;
}

bool CTalkMsgWinTask::Input(int x, int y, bool click) {
  const bool in_area = _InHoverArea(x, y);
  if (state_ != kHidden && !IsAnimating()) {
    if (plate_state_ == kHidden && in_area) {
      ShowPlate();
    } else if (plate_state_ != kHidden && !IsPlateAnimating() && !in_area) {
      HidePlate();
    }
  }

  const bool in_shown_plate = plate_state_ == kShown && _InHoverArea(x, y);
  bool capture = false;
  for (int i = 0; i < kButtonCount; ++i) {
    CButton& button = buttons_[i];
    if (!_TakesRealInput(i, capture, in_shown_plate)) {
      button.Update(kNoPointer, kNoPointer, false);
      continue;
    }
    button.Update(x, y, click);
    if (button.IsCreated() && !button.IsDisabled() && _InRect(button.GetHitRect(), x, y) &&
        (button.IsAutoRelease() || button.IsSelectedEnabled() || !button.IsSelected())) {
      capture = true;
    }
  }

  for (int i = 0; i < kButtonCount; ++i) {
    if (!buttons_[i].IsMouseEntered()) continue;
    if (effects_[i] != nullptr && (!effects_[i]->IsVisible() || effects_[i]->IsDisappearing())) effects_[i]->StartIn();
    for (int j = 0; j < kButtonCount; ++j) {
      if (j != i && effects_[j] != nullptr && effects_[j]->IsVisible() && !effects_[j]->IsDisappearing()) {
        effects_[j]->StartOut();
      }
    }
  }
  if (!capture) {
    for (CMotionTextureBase* effect : effects_) {
      if (effect != nullptr && effect->IsVisible() && !effect->IsDisappearing()) effect->StartOut();
    }
  }

  for (CButton& button : buttons_) {
    if (button.IsMouseOver()) return true;
  }
  const bool window_ready = state_ != kHidden && !IsAnimating();
  if (plate_state_ != kHidden && !IsPlateAnimating() && _InHoverArea(x, y)) return true;
  if (window_ready && plate_state_ == kShown) {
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
  if (state_ == kHidden) return;
  const float s = _Scale();
  const D3DCOLOR color = WithAlpha(_Setting(kConfigWindowOpacity) * alpha_ / 100);
  const float x = static_cast<float>(window_pos_.x + offset_x_);
  _DrawPicture(window_picture_, s, x, static_cast<float>(window_pos_.y + offset_y_), color);
  _DrawPicture(phase_picture_, s, x, static_cast<float>(phase_pos_.y + offset_y_), color);
  const D3DXMATRIX buttons = ScaleThenMove(s, static_cast<float>(offset_x_), static_cast<float>(offset_y_));
  for (int i = kGroupSize; i < 2 * kGroupSize; ++i) buttons_[i].DrawMatrix(WithAlpha(alpha_), &buttons);
}

void CTalkMsgWinTask::DrawOverlay() {
  const float s = _Scale();
  const int a = plate_alpha_ * alpha_ / 255;
  if (plate_state_ != kHidden || plate_type_ == kMove) {
    const int dx = plate_offset_x_ + offset_x_, dy = plate_offset_y_ + offset_y_;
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

void CTalkMsgWinTask::DrawCapture() {
  if (state_ == kHidden) return;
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
  const D3DCOLOR color = WithAlpha(_Setting(kConfigWindowOpacity) * alpha_ / 100);
  _DrawPicture(window_picture_, k, static_cast<float>(window_pos_.x), static_cast<float>(window_pos_.y), color);
  _DrawPicture(phase_picture_, k, static_cast<float>(phase_pos_.x), static_cast<float>(phase_pos_.y), color);
  const D3DXMATRIX buttons = ScaleThenMove(k, static_cast<float>(offset_x_), static_cast<float>(offset_y_));
  for (int i = kGroupSize; i < 2 * kGroupSize; ++i) buttons_[i].DrawMatrix(WithAlpha(alpha_), &buttons);
}

void CTalkMsgWinTask::Restore() {
  for (CButton& button : buttons_) button.Recreate();
  for (CMotionTextureBase* effect : effects_) {
    if (effect != nullptr) effect->Restore();
  }
}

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
