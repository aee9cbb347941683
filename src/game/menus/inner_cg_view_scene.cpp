/*
 * Shows one picture at a time full screen with a button panel over it, and steps through the
 * pictures whose seen mark is set. The place in the lists is the group and index of the
 * application's m_ViewerRequest plus current_, the picture within that entry. The stepping methods
 * move only this place, so LoadPicture has to follow them before the new picture appears. Init
 * sets up the panel and the first picture, Update turns mouse, wheel, keys and auto play into
 * steps, and Draw paints from the same state. Two settings change the layout (tall) and the
 * picture variant.
 */
#include "game/menus/inner_cg_view_scene.h"

#include "core/debug_print.h"
#include "game/app.h"
#include "game/menus/menu_drawing.h"
#include "game/unit_seed.h"
#include "gfx3d/matrix.h"
#include "objects/motion_texture.h"

namespace g3 = GameSdk::G3;

namespace {

constexpr int kInnerCgKeyOk = 0;
constexpr int kInnerCgKeyCancel = 1;
constexpr int kInnerCgConfigViewerSlot = 36;
constexpr int kInnerCgConfigVariant = 35;
constexpr int kInnerCgConfigTall = 52;

// VariantName overwrites one fixed character of these names, so every entry needs the same layout,
// with '0' at that position.
constexpr const char* kInnerCgBaseNames[] = {
    "cg\\cg_001_016_005.bmp", "cg\\cg_001_020_003.bmp", "cg\\cg_004_003_005.bmp", "cg\\cg_004_003_006.bmp",
    "cg\\cg_010_002_006.bmp", "cg\\cg_010_003_006.bmp", "cg\\cg_010_006_004.bmp"};
// The first digit of the third number.
constexpr size_t kInnerCgVariantDigit = 14;

}  // namespace

CInnerCgViewScene::~CInnerCgViewScene() {
  // The manager holds pointers to the buttons and captions of this scene, so it lets go of them
  // first.
  manager_.Clear();
  if (GetMediator() != nullptr) GetMediator()->m_ViewerRequest.flag = 0;
}

float CInnerCgViewScene::_Scale() const {
  return MenuScreenScale(GetMediator());
}

bool CInnerCgViewScene::_IsTall() const { return GetMediator()->m_ConfigData.GetSetting(kInnerCgConfigTall) != 0; }

bool CInnerCgViewScene::_EntryExists() const {
  const ViewerRequest& r = GetMediator()->m_ViewerRequest;
  return GetMediator()->m_ConfigData.GetCgEntry(r.group, r.index) != nullptr;
}

int CInnerCgViewScene::_Count() const {
  const ViewerRequest& r = GetMediator()->m_ViewerRequest;
  const auto* entry = GetMediator()->m_ConfigData.GetCgEntry(r.group, r.index);
  return entry != nullptr ? static_cast<int>(entry->pictures.size()) : 0;
}

// Looks the mark up by the picture's key, not by its position. A missing entry or a current_
// outside the list counts as not seen.
bool CInnerCgViewScene::_Seen() const {
  const ViewerRequest& r = GetMediator()->m_ViewerRequest;
  const auto* entry = GetMediator()->m_ConfigData.GetCgEntry(r.group, r.index);
  if (entry == nullptr || current_ < 0 || current_ >= static_cast<int>(entry->pictures.size())) return false;
  return GetMediator()->m_ConfigData.GetCgSeenMark(entry->pictures[static_cast<size_t>(current_)].key) != 0;
}

void CInnerCgViewScene::Init() {
  CApp* app = GetMediator();
  const float f = _Scale();
  // The tall layout puts the panel 240 units lower, below the 720 units of the picture.
  const int m = _IsTall() ? 240 : 0;
  LoadMenuPicture(panel_, "obj\\i000_000.bmp", "CInnerCgViewScene");
  if (_IsTall()) LoadMenuPicture(tall_band_, "obj\\m000_000.bmp", "CInnerCgViewScene");
  LoadMenuPicture(button_sheet_, "obj\\i000_003.bmp", "CInnerCgViewScene");
  LoadMenuPicture(caption_sheet_, "obj\\i000_004.bmp", "CInnerCgViewScene");
  const SIZE caption = caption_sheet_.IsCreated() ? caption_sheet_.GetSize() : SIZE{0, 0};
  const int w = caption.cx / kButtons;
  manager_.Clear();
  for (int g = 0; g < kButtons; ++g) {
    GameSdk::Objects::CButton& b = buttons_[g];
    b.Clear();
    // Each button takes its own column of the sheet; the five rows are its states.
    if (button_sheet_.IsCreated()) b.Create(&button_sheet_, 6, 5, g, 0, g, 1, g, 2, g, 3, g, 4);
    b.SetAutoRelease(true);
    b.SetNormalEnabled(true);
    b.SetSelectedEnabled(false);
    // Positions are stored in screen pixels, already scaled: button 1 at scale 1.5 gets x = (106 +
    // 279) * 1.5, cut to 577. The size still comes in sheet pixels, so the hit rectangle scales it
    // separately.
    b.SetPosition(static_cast<int>(static_cast<float>(106 * g + 279) * f), static_cast<int>(static_cast<float>(m + 643) * f));
    const POINT p = b.GetPosition();
    const SIZE s = b.GetSize();
    b.SetHitRect(p.x, p.y, p.x + static_cast<int>(static_cast<float>(s.cx) * f),
                 p.y + static_cast<int>(static_cast<float>(s.cy) * f));
    captions_[g].SetTexture(caption_sheet_.IsCreated() ? &caption_sheet_ : nullptr);
    captions_[g].SetRect(w * g, 0, w * (g + 1), caption.cy);
    captions_[g].SetAlpha(255);
    captions_[g].SetFrames(15);
    captions_[g].SetPosition(static_cast<int>(static_cast<float>(107 * g + 143) * f),
                             static_cast<int>(static_cast<float>(m + 499) * f));
    manager_.AddButton(&b, &captions_[g]);
  }
  manager_.SetMediator(app);
  manager_.SetActive(true);
  // These exceptions must come after the loop, which turns auto release on for every button.
  // Button 4 stays down until Unselect is called on it; button 2 works as a switch whose release
  // ends auto play.
  buttons_[4].SetAutoRelease(false);
  buttons_[2].SetAutoRelease(false);
  buttons_[2].SetSelectedEnabled(true);
  // Hiding is not offered in the tall layout: Update advances the hide animation only when the
  // layout is not tall, so it would never finish.
  if (_IsTall()) buttons_[4].Disable();
  LoadMenuPicture(number_sheet_, "obj\\i000_001.bmp", "CInnerCgViewScene");
  number_cells_.Set(number_sheet_.IsCreated() ? &number_sheet_ : nullptr, 10, 1);
  LoadMenuPicture(count_sheet_, "obj\\i000_002.bmp", "CInnerCgViewScene");
  count_cells_.Set(count_sheet_.IsCreated() ? &count_sheet_ : nullptr, 10, 1);
  SelectEntry(app->m_ViewerRequest.index, app->m_ViewerRequest.group);
  LoadPicture();
  pan_x_ = pan_y_ = 0;
}

// Takes the first picture of the entry if it has been seen, otherwise searches forward from there.
// The index may be one past the end of the group: with 3 entries, index 3 finds no entry, and
// NextSeenPicture moves on to index 0 of the next group.
void CInnerCgViewScene::SelectEntry(int index, int group) {
  ViewerRequest& r = GetMediator()->m_ViewerRequest;
  r.group = group;
  r.index = index;
  current_ = 0;
  if (!_EntryExists() || _Count() == 0 || !_Seen()) NextSeenPicture();
}

// Moves to the next seen picture of the same entry, wrapping at its end. With 3 pictures and
// current_ at 2, the first step gives 3, which fails the range test, and the loop then wraps it to
// 0. If no other picture is seen, it comes back to the one it started from.
void CInnerCgViewScene::NextPictureInEntry() {
  ++current_;
  // Bounded: an entry without a seen picture (a list changed under the viewer) must not hang.
  for (int guard = 0; guard <= _Count() + 1; ++guard) {
    if (!_EntryExists()) {
      NextSeenPicture();
      return;
    }
    if (current_ >= 0 && current_ < _Count() && _Seen()) return;
    if (++current_ >= _Count()) current_ = 0;
  }
  NextSeenPicture();
}

// The mirror of NextPictureInEntry: from picture 0 of 3, current_ goes below zero and wraps to 2.
void CInnerCgViewScene::PrevPictureInEntry() {
  --current_;
  for (int guard = 0; guard <= _Count() + 1; ++guard) {
    if (!_EntryExists()) {
      PrevSeenPicture();
      return;
    }
    if (current_ >= 0 && current_ < _Count() && _Seen()) return;
    if (--current_ < 0) current_ = _Count() - 1;
  }
  PrevSeenPicture();
}

// Searches forward through the rest of the entry, then later entries and groups, going from the
// last group back to the first. The current picture is skipped at the start but can be found again
// after a full round.
void CInnerCgViewScene::NextSeenPicture() {
  GameSdk::Talk::CConfigData& config = GetMediator()->m_ConfigData;
  ViewerRequest& r = GetMediator()->m_ViewerRequest;
  ++current_;
  // The list is finite: two full rounds without a seen picture mean there is none.
  const size_t limit = 2 * (config.GetCgSets().size() + static_cast<size_t>(config.GetCgGroupNum()) + 1);
  for (size_t round = 0; round < limit; ++round) {
    while (_EntryExists() && current_ < _Count()) {
      if (current_ >= 0 && _Seen()) return;
      ++current_;
    }
    // Each round moves on by one entry, which is what makes the limit a bound on the whole search.
    ++r.index;
    current_ = 0;
    if (r.index >= config.GetCgCountInGroup(r.group)) {
      ++r.group;
      r.index = 0;
      if (r.group >= config.GetCgGroupNum()) r.group = 0;
    }
  }
  GameSdk::Aux::DebugPrint("CInnerCgViewScene : 見た画像がありません");
  r.group = r.index = current_ = 0;
}

// Searches backward and enters each earlier entry at its last picture.
void CInnerCgViewScene::PrevSeenPicture() {
  GameSdk::Talk::CConfigData& config = GetMediator()->m_ConfigData;
  ViewerRequest& r = GetMediator()->m_ViewerRequest;
  --current_;
  const size_t limit = 2 * (config.GetCgSets().size() + static_cast<size_t>(config.GetCgGroupNum()) + 1);
  for (size_t round = 0; round < limit; ++round) {
    while (_EntryExists() && current_ >= 0) {
      if (current_ < _Count() && _Seen()) return;
      --current_;
    }
    --r.index;
    // A group without entries gives index -1, so the loop goes on to the group before it. These
    // steps count as rounds too; otherwise a list with only empty groups would never end.
    while (r.index < 0) {
      if (--r.group < 0) r.group = config.GetCgGroupNum() - 1;
      r.index = config.GetCgCountInGroup(r.group) - 1;
      if (++round >= limit) break;
    }
    // This is -1 for a missing or empty entry, which makes the inner loop pass over it.
    current_ = _Count() - 1;
  }
  GameSdk::Aux::DebugPrint("CInnerCgViewScene : 見た画像がありません");
  r.group = r.index = current_ = 0;
}

// Swaps a listed picture for its other form according to the setting: with 1,
// "cg\cg_001_016_005.bmp" becomes "cg\cg_001_016_105.bmp", and with 0 the reverse. Other names and
// other setting values leave the name as it is.
std::string CInnerCgViewScene::VariantName(const std::string& name, int config35) {
  for (const char* base : kInnerCgBaseNames) {
    std::string variant = base;
    variant[kInnerCgVariantDigit] = '1';
    if (config35 == 1 && name == base) return variant;
    if (config35 == 0 && name == variant) return base;
  }
  return name;
}

void CInnerCgViewScene::LoadPicture() {
  const ViewerRequest& r = GetMediator()->m_ViewerRequest;
  const auto* entry = GetMediator()->m_ConfigData.GetCgEntry(r.group, r.index);
  // With no valid place, the picture loaded before stays on screen.
  if (entry == nullptr || current_ < 0 || current_ >= static_cast<int>(entry->pictures.size())) return;
  loaded_name_ = VariantName(entry->pictures[static_cast<size_t>(current_)].file1,
                             GetMediator()->m_ConfigData.GetSetting(kInnerCgConfigVariant));
  LoadMenuPicture(picture_, loaded_name_, "CInnerCgViewScene");
}

void CInnerCgViewScene::HidePanel() {
  // A second call during the animation must not restart the counters.
  if (panel_state_ != kPanelShown) return;
  panel_state_ = kPanelHiding;
  offset_counter_.Set(0, -20, -15);
  alpha_counter_.Set(255, 0, 15);
}

void CInnerCgViewScene::_Step() {
  NextSeenPicture();
  LoadPicture();
  auto_count_ = 0;
}

void CInnerCgViewScene::Update() {
  CApp* app = GetMediator();
  GameSdk::Objects::CSceneTaskControl* control = app->m_SceneControl;
  // Nothing moves during a scene change, neither input nor the hide animation nor auto play.
  if (control != nullptr && (control->IsChangingScene() || control->GetTaskControl()->IsInTransition())) return;
  const float f = _Scale();
  const bool tall = _IsTall();
  if (!tall && panel_state_ == kPanelHiding) {
    offset_counter_.Next();
    alpha_counter_.Next();
    if (offset_counter_.IsEnd() && alpha_counter_.IsEnd()) {
      // Button 4 does not release itself, so it is let go when the panel is gone.
      buttons_[4].Unselect();
      panel_state_ = kPanelHidden;
    }
  }
  int mx = 0, my = 0;
  app->m_Mouse.GetPosition(mx, my);
  const bool decide = app->m_VirtualKey.IsPressed(kInnerCgKeyOk);
  if (decide) {
    const float y = static_cast<float>(my);
    // A click on the picture steps forward. While the panel is shown or still fading, the area
    // ends at 608, above the button row at 643, so pressing a button does not also step.
    const float bottom = (tall || panel_state_ == kPanelHidden) ? 720.0f * f : 608.0f * f;
    if (y > 0.0f && y < bottom) _Step();
  }
  const int wheel = app->m_Mouse.GetWheel();
  if (wheel != 0) {
    if (wheel > 0) {
      NextSeenPicture();
    } else {
      PrevSeenPicture();
    }
    LoadPicture();
    auto_count_ = 0;
  }
  // A click or wheel turn earlier in this frame has reset the count, so the new picture gets its
  // full time.
  if (auto_play_ && ++auto_count_ >= kAutoPlayFrames) _Step();

  if (panel_state_ == kPanelShown) {
    manager_.UpdateMouse(decide ? 1 : 0, mx, my);
  } else {
    // The manager still runs, but with the cursor off screen no button can be hit while the panel
    // is hiding or hidden.
    manager_.UpdateMouse(0, CButtonManager::kOffScreen, CButtonManager::kOffScreen);
  }
  manager_.Update();
  for (int g = 0; g < kButtons; ++g) {
    GameSdk::Objects::CButton& b = buttons_[g];
    if (b.IsMouseEntered()) app->PlayCursorSound();
    if (g == 2 && b.IsReleased()) {
      app->PlayCancelSound();
      auto_play_ = false;
      auto_count_ = 0;
    }
    if (!b.IsPressed()) continue;
    app->PlayDecideSound();
    switch (g) {
      case 0: PrevPictureInEntry(); LoadPicture(); auto_count_ = 0; break;
      case 1: NextPictureInEntry(); LoadPicture(); auto_count_ = 0; break;
      case 2: auto_play_ = true; auto_count_ = 0; break;
      case 3:
        SelectEntry(app->m_ViewerRequest.index + 1, app->m_ViewerRequest.group);
        LoadPicture();
        auto_count_ = 0;
        break;
      case 4: HidePanel(); break;
      default:
        app->ReturnScene();
        app->m_ConfigData.SetSetting(kInnerCgConfigViewerSlot, app->m_ConfigData.GetSetting(kInnerCgConfigViewerSlot) - 100);
        // Leaves at once: a cancel key in the same frame would otherwise return a second time and
        // subtract another 100.
        return;
    }
  }
  if (app->m_VirtualKey.IsPressed(kInnerCgKeyCancel)) {
    app->PlayCancelSound();
    if (panel_state_ != kPanelShown) {
      // Shown again at once; the hide button is released with it even mid-animation.
      panel_state_ = kPanelShown;
      buttons_[4].Unselect();
    } else {
      app->ReturnScene();
      app->m_ConfigData.SetSetting(kInnerCgConfigViewerSlot, app->m_ConfigData.GetSetting(kInnerCgConfigViewerSlot) - 100);
    }
  }
}

void CInnerCgViewScene::Draw() {
  CApp* app = GetMediator();
  const float f = _Scale();
  const int m = _IsTall() ? 240 : 0;
  D3DXMATRIX scale;
  g3::MatrixScaling(&scale, f, f, 1.0f);
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  pan_offset_ = 0.0f;
  if (picture_.IsCreated()) {
    const SIZE size = picture_.GetSize();
    if (size.cx > 1280) {
      int mx = 0, my = 0;
      app->m_Mouse.GetPosition(mx, my);
      const float fx = static_cast<float>(mx);
      const float fy = static_cast<float>(my);
      // Outside the picture area the last position is kept, so the picture does not jump when the
      // cursor leaves it.
      if (fy >= 0.0f && fy <= 720.0f * f && fx >= 0.0f && fx <= 1280.0f * f) {
        pan_x_ = mx;
        pan_y_ = my;
      }
      float x = static_cast<float>(pan_x_);
      if (x < 0.0f) x = 0.0f;
      if (x > 1280.0f * f) x = 1280.0f * f;
      // Cursor position maps linearly to the hidden width: a picture 1600 wide with the cursor at
      // 640 of 1280 shifts by 0.5 * 320 = 160.
      pan_offset_ = x / (1280.0f * f) * static_cast<float>(size.cx - 1280);
    }
    const D3DXMATRIX world = PlaceMenuItem(&scale, f, -pan_offset_, 0.0f);
    picture_.DrawTransformAs(g3::TextureBlend::kAlpha, &world, 0.0f, 0.0f, 0xFFFFFFFFu);
  }
  if (_IsTall() && tall_band_.IsCreated()) {
    const D3DXMATRIX world = PlaceMenuItem(&scale, f, 0.0f, 720.0f);
    tall_band_.DrawTransformAs(g3::TextureBlend::kAlpha, &world, 0.0f, 0.0f, 0xFFFFFFFFu);
  }
  if (panel_state_ != kPanelHidden) {
    const bool hiding = panel_state_ == kPanelHiding;
    const D3DCOLOR colour =
        hiding ? (static_cast<D3DCOLOR>(alpha_counter_.GetValue() & 0xFF) << 24) | 0x00FFFFFFu : 0xFFFFFFFFu;
    // The counter runs negative and is negated here, so a value of -20 draws the panel 20 units
    // lower.
    const float dy = hiding ? static_cast<float>(-offset_counter_.GetValue()) : 0.0f;
    if (panel_.IsCreated()) {
      const D3DXMATRIX world = PlaceMenuItem(&scale, f, 0.0f, static_cast<float>(m + 569) + dy);
      panel_.DrawTransformAs(g3::TextureBlend::kAlpha, &world, 0.0f, 0.0f, colour);
    }
    // Button positions are fixed, so the whole group is moved through the matrix to keep it
    // together with the panel.
    D3DXMATRIX shifted = scale;
    if (hiding) {
      const D3DXMATRIX move = PlaceMenuItem(&scale, f, 0.0f, dy);
      shifted = move;
    }
    manager_.Draw(&shifted, colour);
    auto digits = [&](GameSdk::Objects::CDivideTexture& cells, int value, float x0, float x1, float y) {
      // Two digits are always drawn: 7 shows as 0 and 7. Negative values become 0, and only the
      // last two digits are kept.
      value = value < 0 ? 0 : value % 100;
      D3DXMATRIX world = PlaceMenuItem(&scale, f, x0, y + dy);
      cells.DrawCellMatrix(&world, 0.0f, 0.0f, colour, value / 10, 0);
      world = PlaceMenuItem(&scale, f, x1, y + dy);
      cells.DrawCellMatrix(&world, 0.0f, 0.0f, colour, value % 10, 0);
    };
    digits(number_cells_, current_ + 1, 66.0f, 92.0f, static_cast<float>(m + 665));
    digits(count_cells_, _Count(), 153.0f, 176.0f, static_cast<float>(m + 669));
  }
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}
