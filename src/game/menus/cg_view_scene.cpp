/*
 * Runs the picture gallery: groups on tabs, pages within a group and a grid of thumbnails that
 * open the viewer. A click on a tab or page does not change the list at once. StartSwitch begins a
 * wave that fades the grid out lane by lane, ApplySwitch exchanges the contents while the grid is
 * invisible, and a second wave fades it in. A tab click also slides in a new group picture beside
 * the wave. The clicked thumbnail and the viewer's final position travel through the application's
 * viewer request and one configuration setting, which Update reads first.
 */
#include "game/menus/cg_view_scene.h"

#include <cmath>

#include "core/debug_print.h"
#include "game/app.h"
#include "game/menus/menu_drawing.h"
#include "game/confirmation_window.h"
#include "game/random_background.h"
#include "game/title_sub_menu_mark.h"
#include "game/unit_seed.h"
#include "gfx3d/matrix.h"
#include "objects/motion_texture.h"

namespace g3 = GameSdk::G3;
using GameSdk::Objects::CButton;

namespace {

constexpr int kCgViewKeyOk = 0;
constexpr int kCgViewKeyCancel = 1;
// Config 36: the clicked slot + 100 while the viewer is open.
constexpr int kConfigViewerSlot = 36;
constexpr int kConfigTallScreen = 52;
// A stored value of 100 or more is left alone by ClearReturnedThumbnail, while a plain slot number
// tells it which thumbnail to release; -1 means none.
constexpr int kViewerSlotBase = 100;
constexpr int kCgViewCallFrames = 30;

constexpr const char* kCgGroupPictures[CCgViewScene::kGroups] = {
    "sc\\sc_000_000_000.bmp", "sc\\sc_000_001_000.bmp", "sc\\sc_000_002_000.bmp",
    "sc\\sc_000_003_000.bmp", "sc\\sc_000_004_000.bmp", "obj\\f002_000.bmp"};
// One entry shorter than the pictures: the last group has no fixed filter and gets a random one in
// _LoadGroupPicture.
constexpr const char* kCgGroupFilters[CCgViewScene::kGroups - 1] = {
    "obj\\d002_000.bmp", "obj\\d002_001.bmp", "obj\\d002_002.bmp", "obj\\d002_003.bmp", "obj\\d002_004.bmp"};
constexpr int kCgGroupPictureDx[CCgViewScene::kGroups] = {-80, -60, -450, -140, -80, -170};

// Packs a grey tone with an opacity. Grey 180 at opacity 255 gives 0xFFB4B4B4, the same colour
// Draw uses for locked frames outside a wave, so the tone does not jump when a wave ends.
D3DCOLOR CgViewAlpha(int alpha, int grey) {
  alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
  const auto g = static_cast<D3DCOLOR>(grey);
  return (static_cast<D3DCOLOR>(alpha) << 24) | (g << 16) | (g << 8) | g;
}

}  // namespace

CCgViewScene::CCgViewScene() = default;

// The managers hold pointers to the button members, so they are emptied before those are
// destroyed. The menu bar still points at the confirmation window freed here, which is harmless
// because its own Release does not touch the window.
CCgViewScene::~CCgViewScene() {
  tab_manager_.Clear();
  page_manager_.Clear();
  thumb_manager_.Clear();
  _FreeLanes();
  confirmation_.reset();
}

float CCgViewScene::_Scale() const {
  return MenuScreenScale(GetMediator());
}

// Takes coordinates of the 1280-wide layout. The parked position is stored unscaled, because Draw
// recognises a parked thumbnail by comparing its y with kParked.
void CCgViewScene::_PlaceButton(CButton& button, int x, int y) {
  if (x == kParked) {
    button.SetPosition(kParked, kParked);
    return;
  }
  const float f = _Scale();
  button.SetPosition(static_cast<int>(static_cast<float>(x) * f), static_cast<int>(static_cast<float>(y) * f));
}

// Derives the click areas from the buttons' current positions and scaled sizes, so it has to run
// again whenever buttons were moved, as SetPage does at its end.
void CCgViewScene::_ResetHitRects() {
  const float f = _Scale();
  auto set = [f](CButton& b) {
    const POINT p = b.GetPosition();
    const SIZE s = b.GetSize();
    b.SetHitRect(p.x, p.y, p.x + static_cast<int>(static_cast<float>(s.cx) * f),
                 p.y + static_cast<int>(static_cast<float>(s.cy) * f));
  };
  for (CButton& b : tabs_) set(b);
  for (CButton& b : page_buttons_) set(b);
  for (CButton& b : thumbnails_) set(b);
}

// A sheet with one column is shared by the whole row of buttons; otherwise button i uses column i.
// The five rows are the button states. Without a sheet the buttons still join the manager, so
// indices stay valid.
void CCgViewScene::_MakeButtons(CButton* buttons, int n, g3::CTextureMulti* sheet, int columns,
                                CButtonManager& manager) {
  for (int i = 0; i < n; ++i) {
    CButton& b = buttons[i];
    b.Clear();
    const int c = columns == 1 ? 0 : i;
    if (sheet->IsCreated()) b.Create(sheet, columns, 5, c, 0, c, 1, c, 2, c, 3, c, 4);
    b.SetAutoRelease(false);
    b.SetNormalEnabled(true);
    b.SetSelectedEnabled(false);
    manager.AddButton(&b, nullptr);
  }
}

// Three slots to a row: slot 7 is column 1, row 2, and lands at x 602, y 391 before scaling.
void CCgViewScene::_PlaceGrid(int slot) {
  _PlaceButton(thumbnails_[slot], 240 * (slot % 3) + 362, 150 * (slot / 3) + 91);
}

void CCgViewScene::Init() {
  CApp* app = GetMediator();
  // A request left from an earlier visit would otherwise move the new screen to another group on
  // its first update.
  app->m_ViewerRequest.flag = 0;
  group_ = page_ = selected_slot_ = 0;
  for (int i = 0; i < kSlots; ++i) seen_[i] = count_[i] = 0;

  _InitList();
  confirmation_ = std::make_unique<CConfirmationWindow>(app);
  menu_bar_.SetMediator(app);
  menu_bar_.Init();
  // The bar keeps a plain pointer, so the window is created before this call and must outlive the
  // bar's updates.
  menu_bar_.SetConfirmationWindow(confirmation_.get());
  menu_bar_.GetButton(_MenuBarButton()).Select();

  LoadMenuPicture(background_, PickRandomBackground(random_, kRandomBackground), "CCgViewScene");
  LoadMenuPicture(frame_overlay_, "obj\\e000_000.bmp", "CCgViewScene");
  LoadMenuPicture(emblem_sheet_, "obj\\e000_001.bmp", "CCgViewScene");
  emblem_cells_.Set(emblem_sheet_.IsCreated() ? &emblem_sheet_ : nullptr, 6, 1);
  if (app->m_ConfigData.GetSetting(kConfigTallScreen) == 1) LoadMenuPicture(tall_band_, "obj\\m000_000.bmp", "CCgViewScene");
  LoadMenuPicture(tab_sheet_, "obj\\f001_000.bmp", "CCgViewScene");
  _MakeButtons(tabs_, kGroups, &tab_sheet_, 6, tab_manager_);
  for (int i = 0; i < kGroups; ++i) _PlaceButton(tabs_[i], 108 * (i % 3) + 31, 79 * (i / 3) + 540);
  LoadMenuPicture(page_sheet_, "obj\\e001_003.bmp", "CCgViewScene");
  _MakeButtons(page_buttons_, kPages, &page_sheet_, 10, page_manager_);
  for (int i = 0; i < kPages; ++i) _PlaceButton(page_buttons_[i], 62 * i + 408, 31);
  LoadMenuPicture(frame_sheet_, "obj\\f000_000.bmp", "CCgViewScene");
  _MakeButtons(thumbnails_, kSlots, &frame_sheet_, 1, thumb_manager_);
  for (int i = 0; i < kSlots; ++i) _PlaceGrid(i);
  _ResetHitRects();
  LoadMenuPicture(digit_sheet_, "obj\\e002_002.bmp", "CCgViewScene");
  digit_cells_.Set(digit_sheet_.IsCreated() ? &digit_sheet_ : nullptr, 10, 1);
  LoadMenuPicture(separator_, "obj\\f000_002.bmp", "CCgViewScene");
  for (CButtonManager* m : {&tab_manager_, &page_manager_, &thumb_manager_}) {
    m->SetMediator(app);
    m->SetActive(true);
  }
  // The same sequence as the first build of the screen: every tab visited, ending on group 0.
  for (int g : {6, 5, 4, 3, 2, 1, 0, 0}) SelectGroup(g);

  slide_direction_ = 1.0f;
  slide_active_ = false;
  shown_group_ = 0;
  incoming_group_ = -1;
  group_picture_ = std::make_unique<g3::CTextureMulti>();
  LoadMenuPicture(*group_picture_, kCgGroupPictures[0], "CCgViewScene");
  slide_counter_.Set(0, 0, 0);
  LoadMenuPicture(bottom_band_, "obj\\d003_000.bmp", "CCgViewScene");
  group_filter_ = std::make_unique<g3::CTextureMulti>();
  LoadMenuPicture(*group_filter_, kCgGroupFilters[0], "CCgViewScene");
  wave_active_ = false;
  wave_phase_ = -1;
  wave_target_ = -1;
  _FreeLanes();
  wave_kind_ = -1;
  fade_out_done_ = false;
  // Cuts the thumbnails' frame sheet into its five state rows, so that Draw can paint a frame
  // directly with a lane's opacity during a wave.
  wave_frame_cells_.Set(frame_sheet_.IsCreated() ? &frame_sheet_ : nullptr, 1, 5);
  emblem_spin_.Set(360, -360, 15);
  emblem_restarted_ = false;
  app->m_ConfigData.SetSetting(kConfigViewerSlot, -1);
}

int CCgViewScene::_MenuBarButton() const { return CMenuBar::kCgView; }

int CCgViewScene::_EntryCount() const { return GetMediator()->m_ConfigData.GetCgCountInGroup(group_); }

// Counts the pictures of entry e that were seen; one is enough to unlock the slot. With 1 of 4
// seen the slot shows 01 and 04. A locked slot keeps its counts but loads no thumbnail. False
// means the list has no such entry.
bool CCgViewScene::_FillSlot(int k, int e) {
  const GameSdk::Talk::CConfigData& config = GetMediator()->m_ConfigData;
  const GameSdk::Talk::CConfigData::CgSet* entry = config.GetCgEntry(group_, e);
  if (entry == nullptr) return false;
  int seen = 0;
  for (const auto& picture : entry->pictures) {
    if (config.GetCgSeenMark(picture.key) != 0) ++seen;
  }
  seen_[k] = seen;
  count_[k] = static_cast<int>(entry->pictures.size());
  unlocked_[k] = seen > 0 ? 1 : 0;
  if (unlocked_[k] != 0) LoadMenuPicture(thumb_pictures_[k], entry->texts[0], "CCgViewScene");
  return true;
}

// Switches at once, without a wave. group_ is set before SetPage because the entry count and the
// slots are read from it.
void CCgViewScene::SelectGroup(int group) {
  group_ = group;
  for (int i = 0; i < kGroups; ++i) {
    // A disabled tab keeps its state.
    if (tabs_[i].IsDisabled()) continue;
    if (i == group) {
      tabs_[i].Select();
    } else {
      tabs_[i].Unselect();
    }
  }
  SetPage(0);
}

void CCgViewScene::SetPage(int page) {
  const int n = _EntryCount();
  page_ = page;
  for (int i = 0; i < kPages; ++i) {
    // With kSlots entries the quotient is 0 and one page button remains; one entry more gives 1
    // and a second button. An empty group also yields 0, so its first page button stays.
    if ((n - 1) / kSlots < i) {
      page_buttons_[i].Disable();
      _PlaceButton(page_buttons_[i], kParked, kParked);
      continue;
    }
    if (i == page) {
      page_buttons_[i].Select();
    } else {
      page_buttons_[i].Unselect();
    }
    _PlaceButton(page_buttons_[i], 62 * i + 408, 31);
  }
  for (int k = 0; k < kSlots; ++k) {
    const int e = kSlots * page + k;
    // The old picture goes first, so a slot that turns out locked or empty cannot keep showing the
    // previous page.
    thumb_pictures_[k].Release();
    unlocked_[k] = 0;
    seen_[k] = count_[k] = 0;
    // A slot beyond the list is parked out of sight, whereas a locked one further down stays in
    // the grid, greyed and disabled.
    if (e >= n || !_FillSlot(k, e)) {
      thumbnails_[k].Disable();
      _PlaceButton(thumbnails_[k], kParked, kParked);
      continue;
    }
    _PlaceGrid(k);
    if (unlocked_[k] != 0) {
      thumbnails_[k].Unselect();
    } else {
      thumbnails_[k].Disable();
    }
  }
  _ResetHitRects();
}

// A group switch runs across the three columns and a page switch down the rows: slot 7 belongs to
// lane 1 in the first case and lane 2 in the second.
int CCgViewScene::_Lane(int slot) const { return wave_kind_ == 0 ? slot % 3 : slot / 3; }

void CCgViewScene::_FreeLanes() {
  lanes_.reset();
  lane_started_.reset();
  lane_count_ = 0;
}

// Kind 0 switches the group, any other kind the page. It must be called while group_ and page_
// still hold the old values, since the comparison with the target sets the wave's direction. A
// higher target starts at the first lane, a lower or equal one at the last.
void CCgViewScene::StartSwitch(int target, int kind) {
  wave_kind_ = kind;
  wave_target_ = target;
  lane_count_ = kind == 0 ? 3 : 4;
  const int current = kind == 0 ? group_ : page_;
  wave_direction_ = current < target ? 1 : -1;
  lanes_ = std::make_unique<LumoGameSDK4th::Base::Math::CQuadraticCounter[]>(static_cast<size_t>(lane_count_));
  lane_started_ = std::make_unique<uint8_t[]>(static_cast<size_t>(lane_count_));
  for (int i = 0; i < lane_count_; ++i) {
    lanes_[i].Set(255, 0, 10);
    lane_started_[i] = 0;
  }
  lane_started_[wave_direction_ > 0 ? 0 : lane_count_ - 1] = 1;
  wave_phase_ = 0;
  fade_out_done_ = false;
  wave_active_ = true;
}

// True while the wave runs, which makes Update skip input. Lanes are visited in the wave's
// direction, so a lane that reaches step 5 starts its neighbour, and the neighbour takes its first
// step in the same call. Hence neighbours run 4 steps apart.
bool CCgViewScene::StepSwitch() {
  if (!wave_active_) return false;
  const int first = wave_direction_ > 0 ? 0 : lane_count_ - 1;
  for (int n = 0; n < lane_count_; ++n) {
    const int lane = first + n * wave_direction_;
    if (lane_started_[lane] == 0) continue;
    lanes_[lane].Next();
    const int next = lane + wave_direction_;
    if (lanes_[lane].GetStep() == 5 && next >= 0 && next < lane_count_) lane_started_[next] = 1;
  }
  // The lane that starts last also ends last, so its end marks the end of the phase.
  const int decisive = wave_direction_ > 0 ? lane_count_ - 1 : 0;
  if (lanes_[decisive].IsEnd()) {
    if (wave_phase_ == 0) {
      // The contents are not exchanged here but by ApplySwitch in the next update, so one frame is
      // drawn with the grid fully faded out.
      fade_out_done_ = true;
    } else if (wave_phase_ == 10) {
      wave_phase_ = -1;
      wave_target_ = -1;
      wave_active_ = false;
      _FreeLanes();
      return false;
    }
  }
  return true;
}

// Acts once, between the two phases. It fills the slots while their opacity is 0, then rearms the
// lanes to rise from 0 to 255 in the same direction. Phase 10 tells StepSwitch that the next end
// finishes the wave; left at 0, the fade-out would be reported again.
void CCgViewScene::ApplySwitch() {
  if (!fade_out_done_ || !wave_active_) return;
  if (wave_kind_ == 0) {
    SelectGroup(wave_target_);
  } else {
    SetPage(wave_target_);
  }
  for (int i = 0; i < lane_count_; ++i) {
    lanes_[i].Set(0, 255, 10);
    lane_started_[i] = 0;
  }
  lane_started_[wave_direction_ > 0 ? 0 : lane_count_ - 1] = 1;
  wave_phase_ = 10;
  fade_out_done_ = false;
}

// Slots are fully opaque outside a wave, when the lane counters do not exist.
int CCgViewScene::GetSlotAlpha(int slot) const {
  if (!wave_active_ || lanes_ == nullptr) return 255;
  return lanes_[_Lane(slot)].GetValue();
}

// Replaces both textures with new objects, which frees the old ones. A group out of range falls
// back to group 0.
void CCgViewScene::_LoadGroupPicture(std::unique_ptr<g3::CTextureMulti>& picture,
                                     std::unique_ptr<g3::CTextureMulti>& filter, int group) {
  if (group < 0 || group >= kGroups) group = 0;
  picture = std::make_unique<g3::CTextureMulti>();
  LoadMenuPicture(*picture, kCgGroupPictures[group], "CCgViewScene");
  filter = std::make_unique<g3::CTextureMulti>();
  LoadMenuPicture(*filter, group < kGroups - 1 ? std::string(kCgGroupFilters[group])
                                                 : PickRandomBackground(random_, kRandomFilter), "CCgViewScene");
}

// Relies on group_ still being the old group, which holds because the wave changes it later. The
// fade-out alone outlasts the 10 steps of this slide, and tabs take no clicks until the wave is
// over, so one slide cannot interrupt another.
void CCgViewScene::StartGroupPicture(int group) {
  shown_group_ = group_;
  incoming_group_ = group;
  _LoadGroupPicture(incoming_picture_, incoming_filter_, group);
  slide_counter_.Set(0, 100, 10);
  slide_direction_ = shown_group_ < group ? -1.0f : 1.0f;
  slide_active_ = true;
}

void CCgViewScene::StepGroupPicture() {
  if (!slide_active_) return;
  // The end is noticed one update late, so the final position is drawn before the textures change
  // hands. Moving the pointers leaves the incoming ones null, and the drawing helpers skip null
  // pictures.
  if (slide_counter_.IsEnd()) {
    group_picture_ = std::move(incoming_picture_);
    group_filter_ = std::move(incoming_filter_);
    shown_group_ = incoming_group_;
    incoming_group_ = -1;
    slide_counter_.Set(0, 0, 0);
    slide_active_ = false;
  }
  slide_counter_.Next();
}

// Used when the viewer comes back on another picture: it drops any running slide and shows the
// group without motion.
void CCgViewScene::SetGroupPictureNow(int group) {
  _LoadGroupPicture(group_picture_, group_filter_, group);
  incoming_picture_.reset();
  incoming_filter_.reset();
  slide_counter_.Set(0, 0, 0);
  slide_active_ = false;
  shown_group_ = group;
  incoming_group_ = -1;
}

void CCgViewScene::ClearReturnedThumbnail() {
  GameSdk::Talk::CConfigData& config = GetMediator()->m_ConfigData;
  const int slot = config.GetSetting(kConfigViewerSlot);
  // Values from 100 up belong to a thumbnail whose viewer is still open and must keep its selected
  // look.
  if (slot < 0 || slot >= kViewerSlotBase) return;
  if (slot < kSlots) thumbnails_[slot].Unselect();
  config.SetSetting(kConfigViewerSlot, -1);
}

void CCgViewScene::_FrameStart() {
  ViewerRequest& request = GetMediator()->m_ViewerRequest;
  if (request.flag == 0) return;
  // The request still names the clicked picture, so group and page already fit and just the
  // thumbnail has to be released.
  if (request.group == group_ && request.index == kSlots * page_ + selected_slot_) {
    ClearReturnedThumbnail();
    return;
  }
  const int group = request.group;
  SetGroupPictureNow(group);
  // The group comes before the page because SelectGroup goes back to page 0. The index counts
  // through the whole group, so index 2 * kSlots + 3 lands on page 2.
  SelectGroup(group);
  SetPage(request.index / kSlots);
  request.flag = 0;
  // The thumbnail clicked before the viewer may be on another page now.
  ClearReturnedThumbnail();
}

// Hands the viewer the position within the whole group, not on the page: slot 3 of page 2 becomes
// 2 * kSlots + 3. The setting receives 103 for the same slot.
void CCgViewScene::_OnThumbnailPressed(int i) {
  CApp* app = GetMediator();
  selected_slot_ = i;
  app->m_ViewerRequest.flag = 1;
  app->m_ViewerRequest.group = group_;
  app->m_ViewerRequest.index = kSlots * page_ + i;
  app->CallScene(SceneId_InnerCgView, kCgViewCallFrames);
  app->m_ConfigData.SetSetting(kConfigViewerSlot, kViewerSlotBase + i);
}

void CCgViewScene::Update() {
  CApp* app = GetMediator();
  _FrameStart();

  emblem_spin_.Next();
  const int chosen = menu_bar_.GetChosenButton();
  // Buttons 0 to 5 of the bar jump to another screen; the emblem spins once more as this one
  // leaves. The flag stops the spin from restarting in each following update.
  if (!emblem_restarted_ && chosen >= 0 && chosen <= 5) {
    emblem_restarted_ = true;
    emblem_spin_.Set(360, -360, 15);
  }

  GameSdk::Objects::CSceneTaskControl* control = app->m_SceneControl;
  const bool changing =
      control != nullptr && (control->IsChangingScene() || control->GetTaskControl()->IsInTransition());
  // The replay list keeps its menu bar moving through the thumbnails' wave.
  if (_MenuBarBeforeWave() && !changing) menu_bar_.Update();
  StepGroupPicture();
  // Exchanging before stepping lets the fade-in begin in the same update. While a wave runs the
  // function ends below, so clicks made meanwhile are dropped.
  ApplySwitch();
  if (StepSwitch()) return;

  int mx = 0, my = 0;
  app->m_Mouse.GetPosition(mx, my);
  // The decide key: the left button, Space or Return.
  const bool click = app->m_VirtualKey.IsPressed(kCgViewKeyOk);
  if (!changing) {
    // The bar runs before the window, so an answer the window finds now is acted on by the bar in
    // the next update.
    if (!_MenuBarBeforeWave()) menu_bar_.Update();
    confirmation_->UpdateMouse(click ? 1 : 0, mx, my);
    confirmation_->Update();
  }
  const bool covered = confirmation_->GetState() != CConfirmationWindow::kClosed || app->IsSceneTransition();
  for (CButtonManager* m : {&tab_manager_, &page_manager_, &thumb_manager_}) {
    if (covered) {
      // The managers are still updated under a question or transition, but with the pointer moved
      // away no button counts as hovered or clicked.
      m->UpdateMouse(0, CButtonManager::kOffScreen, CButtonManager::kOffScreen);
    } else {
      m->UpdateMouse(click ? 1 : 0, mx, my);
    }
  }
  for (CButtonManager* m : {&tab_manager_, &page_manager_, &thumb_manager_}) m->Update();
  if (changing) return;
  _BeforeActions();

  // Requiring a closed window that is not fading keeps the key press that dismisses a question
  // from also leaving the screen.
  if (app->m_VirtualKey.IsPressed(kCgViewKeyCancel) && confirmation_->GetState() == CConfirmationWindow::kClosed &&
      !confirmation_->IsFading() && !app->IsSceneTransition()) {
    app->PlayCancelSound();
    app->ReturnScene();
    MarkTitleSubMenuReturn(app);
    return;
  }
  for (int i = 0; i < kGroups; ++i) {
    if (tabs_[i].IsMouseEntered()) app->PlayCursorSound();
    if (tabs_[i].IsPressed()) {
      app->PlayDecideSound();
      // Slide and wave both start from the old group_. The old tab is released at once, while the
      // new one is selected when ApplySwitch runs.
      StartGroupPicture(i);
      StartSwitch(i, 0);
      tabs_[group_].Unselect();
      return;
    }
  }
  for (int i = 0; i < kPages; ++i) {
    if (page_buttons_[i].IsMouseEntered()) app->PlayCursorSound();
    if (page_buttons_[i].IsPressed()) {
      app->PlayDecideSound();
      StartSwitch(i, 1);
      page_buttons_[page_].Unselect();
      return;
    }
  }
  for (int i = 0; i < kSlots; ++i) {
    if (thumbnails_[i].IsMouseEntered()) app->PlayCursorSound();
    if (thumbnails_[i].IsPressed()) {
      app->PlayDecideSound();
      _OnThumbnailPressed(i);
      return;
    }
  }
}

void CCgViewScene::Restore() {
  tab_manager_.Restore();
  page_manager_.Restore();
  thumb_manager_.Restore();
  if (confirmation_ != nullptr) confirmation_->Restore();
}

// Accepts null and unloaded pictures, which covers empty thumbnails, a missing file and the
// incoming pictures outside a slide.
void CCgViewScene::_DrawPicture(g3::CTextureMulti* picture, const D3DXMATRIX* scale, float x, float y,
                                D3DCOLOR color) {
  if (picture == nullptr || !picture->IsCreated()) return;
  const D3DXMATRIX world = PlaceMenuItem(scale, _Scale(), x, y);
  picture->DrawTransformAs(g3::TextureBlend::kAlpha, &world, 0.0f, 0.0f, color);
}

void CCgViewScene::_DrawNumber(const D3DXMATRIX* scale, int value, int x, int y, D3DCOLOR color) {
  if (!digit_sheet_.IsCreated()) return;
  // Two digits are drawn, 15 units apart: 7 shows as 07, 107 also as 07, and a negative value as
  // 00.
  value = value < 0 ? 0 : value % 100;
  const float f = _Scale();
  D3DXMATRIX world = PlaceMenuItem(scale, f, static_cast<float>(x), static_cast<float>(y));
  digit_cells_.DrawCellMatrix(&world, 0.0f, 0.0f, color, value / 10, 0);
  world = PlaceMenuItem(scale, f, static_cast<float>(x + 15), static_cast<float>(y));
  digit_cells_.DrawCellMatrix(&world, 0.0f, 0.0f, color, value % 10, 0);
}

void CCgViewScene::Draw() {
  CApp* app = GetMediator();
  const float f = _Scale();
  D3DXMATRIX scale;
  g3::MatrixScaling(&scale, f, f, 1.0f);
  // Progress of the slide from 0 to 1. It stays 0 when idle, so the current picture is drawn at
  // full size, unshifted and opaque.
  const float w = slide_active_ ? static_cast<float>(slide_counter_.GetValue()) / 100.0f : 0.0f;
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  _DrawPicture(&background_, &scale, 0.0f, 0.0f, 0xFFFFFFFFu);
  const int in_alpha = static_cast<int>(255.0f * w);
  _DrawPicture(group_filter_.get(), &scale, 0.0f, 0.0f, CgViewAlpha(255 - in_alpha, 255));
  _DrawPicture(incoming_filter_.get(), &scale, 0.0f, 0.0f, CgViewAlpha(in_alpha, 255));
  auto draw_group = [&](g3::CTextureMulti* picture, int group, float zoom, float x, int alpha) {
    if (picture == nullptr || !picture->IsCreated() || group < 0 || group >= kGroups) return;
    const SIZE size = picture->GetSize();
    D3DXMATRIX centre, step;
    // Zooms before placing the picture, so the shift in x is not affected by the zoom.
    g3::MatrixScalingCenter(&centre, zoom, zoom, 1.0f, size.cx, size.cy);
    const D3DXMATRIX place = PlaceMenuItem(&scale, f, static_cast<float>(kCgGroupPictureDx[group]) + x, 0.0f);
    g3::MatrixMultiply(&step, &centre, &place);
    picture->DrawTransformAs(g3::TextureBlend::kAlpha, &step, 0.0f, 0.0f, CgViewAlpha(alpha, 255));
  };
  // Halfway to a higher group, w is 0.5: the old picture has zoom 0.9, shift -100 and opacity 128,
  // the new one zoom 0.9, shift 100 and opacity 127. Both therefore travel left together.
  draw_group(group_picture_.get(), shown_group_, 1.0f - 0.2f * w, 200.0f * slide_direction_ * w, 255 - in_alpha);
  draw_group(incoming_picture_.get(), incoming_group_, 0.8f + 0.2f * w, 200.0f * slide_direction_ * (w - 1.0f),
             in_alpha);
  _DrawPicture(&bottom_band_, &scale, 0.0f, 360.0f, 0xFFFFFFFFu);

  for (int k = 0; k < kSlots; ++k) {
    CButton& button = thumbnails_[k];
    const bool parked = button.GetPosition().y == kParked;
    const bool open = unlocked_[k] != 0;
    const int gx = 240 * (k % 3);
    const int gy = 150 * (k / 3);
    // Numbers start at 1 and run on across pages, so the first slot of page 1 shows kSlots + 1.
    const int number = kSlots * page_ + k + 1;
    // During a wave frame, picture and numbers are painted one by one with the lane's opacity. Row
    // 4 of the frame sheet is the disabled look and row 0 the normal one.
    if (wave_active_) {
      const D3DCOLOR c = CgViewAlpha(GetSlotAlpha(k), open ? 255 : 180);
      if (!parked) {
        const D3DXMATRIX world = PlaceMenuItem(&scale, f, static_cast<float>(gx + 362), static_cast<float>(gy + 91));
        wave_frame_cells_.DrawCellMatrix(&world, 0.0f, 0.0f, c, 0, button.IsDisabled() ? 4 : 0);
        _DrawNumber(&scale, number, gx + 422, gy + 198, c);
      }
      _DrawPicture(&thumb_pictures_[k], &scale, static_cast<float>(gx + 394), static_cast<float>(gy + 103), c);
      if (open && _ShowsCounts()) {
        _DrawNumber(&scale, seen_[k], gx + 476, gy + 198, c);
        _DrawPicture(&separator_, &scale, static_cast<float>(gx + 507), static_cast<float>(gy + 200), c);
        _DrawNumber(&scale, count_[k], gx + 520, gy + 198, c);
      }
      continue;
    }
    const D3DCOLOR frame_colour = open ? 0xFFFFFFFFu : 0xFFB4B4B4u;
    button.DrawMatrix(frame_colour, &scale);
    // A selected thumbnail moves its picture and numbers by 2 units in x and y, so they sit
    // pressed in.
    const int shift = button.IsSelected() ? 2 : 0;
    _DrawPicture(&thumb_pictures_[k], &scale, static_cast<float>(gx + 394 + shift), static_cast<float>(gy + 103 + shift),
                 0xFFFFFFFFu);
    if (!parked) _DrawNumber(&scale, number, gx + 422 + shift, gy + 198 + shift, frame_colour);
    if (open && _ShowsCounts()) {
      _DrawNumber(&scale, seen_[k], gx + 476 + shift, gy + 198 + shift, 0xFFFFFFFFu);
      _DrawPicture(&separator_, &scale, static_cast<float>(gx + 507 + shift), static_cast<float>(gy + 200 + shift),
                   0xFFFFFFFFu);
      _DrawNumber(&scale, count_[k], gx + 520 + shift, gy + 198 + shift, 0xFFFFFFFFu);
    }
  }
  tab_manager_.Draw(&scale, 0xFFFFFFFFu);
  page_manager_.Draw(&scale, 0xFFFFFFFFu);
  menu_bar_.Draw(&scale);

  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  if (emblem_sheet_.IsCreated()) {
    DrawMenuEmblem(emblem_cells_, &scale, f, 22.0f, 18.0f, emblem_spin_.GetValue(), _EmblemCell());
  }
  _DrawPicture(&frame_overlay_, &scale, 0.0f, 0.0f, 0xFFFFFFFFu);
  if (app->m_ConfigData.GetSetting(kConfigTallScreen) == 1) _DrawPicture(&tall_band_, &scale, 0.0f, 720.0f, 0xFFFFFFFFu);
  // Drawn after the rest, so the question lies on top of the grid, the menu bar and the overlay.
  if (confirmation_ != nullptr) confirmation_->Draw();
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}
