/*
 * Builds the sprites, help previews and confirmation box of a layout screen from its parsed
 * layout, and runs them each frame. Make creates the empty objects first, Apply fills them, and
 * the screen then calls the update and draw steps in its own order, with one LayoutScreenInput
 * passed to the buttons and the box. Button states set in UpdateButtons are what Navigate reads
 * afterwards, while UpdateBoxAnswers reads those set by UpdateBoxAndFade. The slot sprites at the
 * end follow the same pattern for the frames and thumbnails of a page.
 */
#include "scriptscenes/layout_screen_parts.h"

#include "core/debug_print.h"

namespace LumoGameSDK4th::GameFrameWithScript {

LayoutScreenInput LayoutScreenInput::Read(CGameFrameWithScript* frame) {
  LayoutScreenInput in;
  if (Base::Input::CVirtualKey* keys = frame->GetVirtualKey()) {
    in.ok = keys->IsPressed(0);
    in.cancel = keys->IsPressed(1);
  }
  // Without a mouse object, x and y keep their initial -1.
  if (frame->GetMouse() != nullptr) frame->GetMouse()->GetPosition(in.x, in.y);
  return in;
}

CLayoutScreenParts::~CLayoutScreenParts() { Terminate(); }

// Has to run before Apply and the button selection methods: those use previews_ and buttons_
// without a null test.
void CLayoutScreenParts::Make() {
  box_ = std::make_unique<CGameScript_MessageBoxTask>(&frame_->GetTexturePool(), frame_->GetWindowWidth(),
                                                      frame_->GetWindowHeight());
  for (auto& b : buttons_) b = std::make_unique<ButtonSprite>(&frame_->GetTexturePool());
  previews_ = std::make_unique<CHelpPreviewSlots>(&frame_->GetTexturePool(), kLayoutPreviewCount, true);
}

std::unique_ptr<CLayoutScreenParts::DivideSprite> CLayoutScreenParts::MakeCell(const LayoutCellBlock& cell, bool flag,
                                                                                int bright) {
  auto sprite = std::make_unique<DivideSprite>(&frame_->GetTexturePool());
  // The sprite is dropped when its picture fails to load, so callers get either a fully placed
  // cell or null.
  if (!sprite->Load(cell.file.c_str(), flag, cell.columns, cell.rows)) return nullptr;
  sprite->x_ = cell.x;
  sprite->y_ = cell.y;
  sprite->cell_column_ = cell.column;
  sprite->cell_row_ = cell.row;
  sprite->SetBright(bright);
  return sprite;
}

void CLayoutScreenParts::Apply(const LayoutScreenCommon& common) {
  for (const LayoutCellBlock& cell : common.objects) {
    // Objects that did not load are left out, which is why the loops over objects_ need no null
    // test, unlike those over page_objects_.
    if (auto sprite = MakeCell(cell, true, 255)) objects_.push_back(std::move(sprite));
  }
  for (const LayoutButtonEntry& entry : common.buttons) LoadButton(entry);
  for (const LayoutPageObject& entry : common.page_objects) LoadPageObject(entry);
}

// An id that occurs twice reloads the same sprite and preview slot, so the later entry in the file
// wins. "#button_init" and "#button_gotosave" share an id in this way.
void CLayoutScreenParts::LoadButton(const LayoutButtonEntry& entry) {
  ButtonSprite* b = Button(entry.id);
  if (b == nullptr) return;
  const LayoutButtonBlock& block = entry.block;
  b->Load(entry.type, block.file.c_str(), true, block.columns, block.rows, block.cells);
  b->SetPosition(block.x, block.y);
  b->SetBright(255);
  previews_->Set(entry.id, block.help_file, block.help_x, block.help_y, block.help_motion);
}

void CLayoutScreenParts::LoadPageObject(const LayoutPageObject& entry) {
  if (entry.index < 0 || entry.index >= 100) return;
  // Brightness 0 keeps the picture hidden until ShowPageObject picks it. A picture that does not
  // load leaves the place null, replacing whatever was there.
  page_objects_[entry.index] = MakeCell(entry.cell, true, 0);
}

// An index without a picture, such as -1, simply hides them all.
void CLayoutScreenParts::ShowPageObject(int index) {
  for (int i = 0; i < 100; ++i) {
    if (page_objects_[i]) page_objects_[i]->SetBright(i == index ? 255 : 0);
  }
}

void CLayoutScreenParts::SelectSubPageButton(int page) {
  for (int j = 0; j < 10; ++j) {
    ButtonSprite* b = buttons_[kButtonSubPageFirst + j].get();
    // Unselect would lift the disabled state, so buttons of pages that do not exist have to be
    // passed over.
    if (b->IsDisabled()) continue;
    if (j == page) {
      b->Select();
    } else {
      b->Unselect();
    }
  }
}

void CLayoutScreenParts::SelectCategoryButton(int category) {
  for (int j = 0; j < 10; ++j) {
    ButtonSprite* b = buttons_[kButtonCategoryFirst + j].get();
    if (j == category) {
      b->Select();
    } else {
      b->Unselect();
    }
  }
}

// With pages = 3 the first three buttons are unselected and bright, and the other seven disabled
// and dark. This also drops the current selection, so SelectSubPageButton belongs after it.
void CLayoutScreenParts::EnablePageButtons(int pages) {
  for (int j = 0; j < 10; ++j) {
    ButtonSprite* b = buttons_[kButtonSubPageFirst + j].get();
    if (j < pages) {
      // A button leaves the disabled state only by a fresh unselect.
      b->Unselect();
      b->SetBright(255);
    } else {
      b->Disable();
      b->SetBright(0);
    }
  }
}

void CLayoutScreenParts::UpdateBoxAndFade(bool active, const LayoutScreenInput& in) {
  if (box_) {
    if (active) {
      box_->UpdateInput(in.ok, in.x, in.y);
    } else {
      // An inactive box is still updated, but with the mouse far outside and no key, so its
      // animation can go on without reacting.
      box_->UpdateInput(false, -9999, -9999);
    }
    box_->Update();
  }
  // exit_fading_ is not cleared at the end: the black cover stays drawn and the close request is
  // repeated each update until the application stops.
  if (exit_fading_) {
    exit_fade_.Next();
    if (exit_fade_.IsEnd()) frame_->RequestClose();
  }
}

// Feeds, updates and evaluates each button in one pass. If buttons 3 and 7 overlap under the
// mouse, 3 gets the input and sets taken, and 7 is fed as if the mouse were elsewhere.
bool CLayoutScreenParts::UpdateButtons(bool active, const LayoutScreenInput& in, int quietFirst, int quietLast) {
  bool hovered = false;
  bool taken = false;
  const bool changing = frame_->IsTransition();
  for (int id = 0; id < kLayoutButtonCount; ++id) {
    ButtonSprite* b = buttons_[id].get();
    if (b == nullptr || !b->button_) continue;
    // Must come before taken is set below, otherwise the first button under the mouse would block
    // itself.
    FeedLayoutButton(b, active && !taken, in);
    if (active && !taken && b->HitRectContains(in.x, in.y)) {
      taken = true;
      // A selected button of type 0 or 3 still covers those behind it, but leaves hovered false,
      // so the previews go away.
      if (!((b->type_ == 0 || b->type_ == 3) && b->IsSelected())) hovered = true;
    }
    b->Update();
    // During a scene transition the buttons keep updating, but they make no sound and start no
    // preview.
    if (changing) continue;
    const bool quiet = id >= quietFirst && id <= quietLast;
    if (b->IsMouseEntered()) {
      if (!quiet) frame_->PlayCursorSound();
      // Outside the sound test on purpose: quiet buttons still show their help.
      previews_->Show(id, true);
    }
    if (b->IsPressed() && !quiet) frame_->PlayDecideSound();
  }
  // With active false nothing can be hovered, so this also clears the previews while the box has
  // the input.
  if (!hovered) previews_->HideAll();
  return hovered;
}

bool CLayoutScreenParts::CancelClosesBox() {
  if (!box_ || !box_->IsOpen()) return false;
  frame_->PlayCancelSound();
  box_->Close();
  // The title and exit buttons are the ones that open a box in Navigate; they are released here so
  // that neither stays selected once the box is gone.
  buttons_[kButtonGotoTitle]->Unselect();
  buttons_[kButtonGotoExit]->Unselect();
  return true;
}

// Call after UpdateBoxAndFade, which sets the states read here. Button 0 is yes and button 1 is
// no; yes is tested first. For exit and title the box stays open while the screen leaves; only the
// save question is closed on yes.
CLayoutScreenParts::BoxAnswer CLayoutScreenParts::UpdateBoxAnswers() {
  if (!box_) return BoxAnswer::kNone;
  if (box_->IsButtonEntered(0) || box_->IsButtonEntered(1)) frame_->PlayCursorSound();
  if (box_->IsButtonPressed(0)) {
    frame_->PlayDecideSound();
    switch (box_->GetKind()) {
      case kMessageBoxExit: return BoxAnswer::kExit;
      case kMessageBoxGotoTitle: frame_->JumpTitleClearScene(); return BoxAnswer::kTitle;
      case kMessageBoxMoreSave: box_->Close(); return BoxAnswer::kMoreSave;
      default: return BoxAnswer::kNone;
    }
  }
  if (box_->IsButtonPressed(1)) {
    frame_->PlayDecideSound();
    box_->Close();
    buttons_[kButtonGotoTitle]->Unselect();
    buttons_[kButtonGotoExit]->Unselect();
    return BoxAnswer::kNo;
  }
  return BoxAnswer::kNone;
}

void CLayoutScreenParts::_OpenBox(int kind) {
  box_->PrepareAndOpen(kind);
}

bool CLayoutScreenParts::Navigate(bool* exitFade) {
  *exitFade = false;
  // Indexed directly by button id, so the order must match ids 0 to 5.
  static constexpr int kJumps[6] = {SceneKind_Save,     SceneKind_Load,      SceneKind_CgView,
                                    SceneKind_PlayView, SceneKind_SoundView, SceneKind_Config};
  bool leaving = false;
  const bool confirm = frame_->GetConfigData().GetSetting(GameLibrary::kConfigConfirmations) != 0;
  for (int id = 0; id <= kButtonReturn; ++id) {
    if (!Pressed(id)) continue;
    if (id < 6) {
      frame_->JumpBuiltinScene(kJumps[id], 1, 20);
      leaving = true;
    } else if (id == kButtonGotoTitle) {
      if (box_ && confirm) {
        _OpenBox(kMessageBoxGotoTitle);
      } else {
        frame_->JumpTitleClearScene();
        leaving = true;
      }
    } else if (id == kButtonGotoExit) {
      // Quitting without a box does not count as leaving: the result stays false and only
      // *exitFade tells the caller, which therefore has to look at both.
      if (box_ && confirm) {
        _OpenBox(kMessageBoxExit);
      } else {
        *exitFade = true;
      }
    } else if (id == kButtonReturn) {
      frame_->ReturnScene(1, 20);
      leaving = true;
    }
  }
  return leaving;
}

// Raises the black cover's alpha from 0 to 255 while the sounds of both talk managers fade out;
// either manager may be absent. UpdateBoxAndFade advances the counter.
void CLayoutScreenParts::StartExitFade() {
  exit_fade_.Set(0, 255, 60);
  exit_fading_ = true;
  for (bool second : {false, true}) {
    if (GameLibrary::CTalkManager* talk = frame_->GetTalkManager(second)) talk->FadeMuteSounds(1000);
  }
}

void CLayoutScreenParts::UpdatePictures() {
  if (previews_) previews_->Update();
  for (auto& o : objects_) o->Update();
  for (auto& p : page_objects_) {
    if (p) p->Update();
  }
}

void CLayoutScreenParts::DrawPreviews() {
  // The setting is tested at drawing only. The motions go on updating while it is off, so turning
  // it on shows them in their current state.
  if (previews_ && frame_->GetConfigData().GetSetting(GameLibrary::kConfigButtonEffects) != 0) previews_->Draw();
}

void CLayoutScreenParts::DrawObjects() {
  for (auto& o : objects_) o->Draw();
}

void CLayoutScreenParts::DrawPageObjects() {
  for (auto& p : page_objects_) {
    if (p) p->Draw();
  }
}

void CLayoutScreenParts::DrawButtons() {
  for (auto& b : buttons_) {
    if (b) b->Draw();
  }
}

void CLayoutScreenParts::DrawBox() {
  if (box_) box_->Draw();
}

void CLayoutScreenParts::_DrawBlack(int alpha) {
  auto* device = frame_->GetDrawFrame() != nullptr ? frame_->GetDrawFrame()->GetD3DDevice() : nullptr;
  if (device == nullptr) return;
  // Alpha goes in the top byte with the colour bytes zero, so 128 gives 0x80000000, a
  // half-transparent black. The mask keeps only the low byte: 256 would wrap to 0.
  const DWORD a = static_cast<DWORD>(alpha & 0xFF);
  Base::Graphics::Graphics3D::DrawColorRect(device, a << 24, 0, 0, static_cast<float>(frame_->GetWindowWidth()),
                                            static_cast<float>(frame_->GetWindowHeight()));
}

void CLayoutScreenParts::DrawExitFade() {
  if (exit_fading_) _DrawBlack(exit_fade_.GetValue());
}

void CLayoutScreenParts::Restore() {
  if (box_) box_->Restore();
  if (previews_) previews_->Restore();
  for (auto& o : objects_) o->Restore();
  for (auto& p : page_objects_) {
    if (p) p->Restore();
  }
  for (auto& b : buttons_) {
    if (b) b->Restore();
  }
}

void CLayoutScreenParts::Suspend() {
  if (box_) box_->Suspend();
  if (previews_) previews_->Suspend();
}

void CLayoutScreenParts::Resume() {
  if (box_) box_->Resume();
  if (previews_) previews_->Resume();
}

// Also run by the destructor, so it has to stand a second call. Afterwards the buttons are null
// and Make is needed before the selection methods may be used again.
void CLayoutScreenParts::Terminate() {
  box_.reset();
  objects_.clear();
  for (auto& p : page_objects_) p.reset();
  for (auto& b : buttons_) b.reset();
  previews_.reset();
}

// The inactive case still calls UpdateInput, so that the button sees the mouse leave instead of
// keeping its last input.
void FeedLayoutButton(CGameScript_ButtonSpriteTask* button, bool active, const LayoutScreenInput& in) {
  if (active) {
    button->UpdateInput(in.ok, in.x, in.y);
  } else {
    button->UpdateInput(false, -1, -1);
  }
}

// Fills all slots, used or not. The other methods except Reset dereference them without a test, so
// this comes first, and again after Reset.
void CLayoutSlotSprites::Make(GameBase::CTexturePool* pool) {
  for (int k = 0; k < kSlots; ++k) {
    front[k] = std::make_unique<CGameScript_ButtonSpriteTask>(pool);
    back[k] = std::make_unique<CGameScript_ButtonSpriteTask>(pool);
    thumbs[k] = std::make_unique<CGameScript_DivideSpriteTask>(pool);
  }
}

void CLayoutSlotSprites::ReleaseFrom(int first) {
  // A negative start counts as 0, and one at or past kSlots releases nothing.
  for (int k = first < 0 ? 0 : first; k < kSlots; ++k) {
    front[k]->Release();
    back[k]->Release();
    thumbs[k]->Release();
  }
}

void CLayoutSlotSprites::LoadFrames(int k, const SlotFrameLayout& f, int c, int r) {
  front[k]->Load(0, f.front_file.c_str(), true, f.front_grid[0], f.front_grid[1], f.front_cells);
  // Origin plus column or row times step: with an origin x of 40 and a step of 150, column 2 lies
  // at 340.
  front[k]->SetPosition(f.front_origin[0] + c * f.front_step[0], f.front_origin[1] + r * f.front_step[1]);
  front[k]->SetBright(255);
  back[k]->Load(0, f.back_file.c_str(), true, f.back_grid[0], f.back_grid[1], f.back_cells);
  back[k]->SetPosition(f.back_origin[0] + c * f.back_step[0], f.back_origin[1] + r * f.back_step[1]);
  back[k]->SetBright(255);
}

bool CLayoutSlotSprites::LoadThumbnail(int k, const std::string& file, const SlotFrameLayout& f, int c, int r) {
  CGameScript_DivideSpriteTask* t = thumbs[k].get();
  // Loaded as a 1 by 1 grid, so cell 0, 0 is the whole picture. On failure the sprite's place and
  // brightness are not touched.
  if (!t->Load(file.c_str(), false, 1, 1)) return false;
  t->cell_column_ = t->cell_row_ = 0;
  t->x_ = f.thumb_origin[0] + c * f.thumb_step[0];
  t->y_ = f.thumb_origin[1] + r * f.thumb_step[1];
  t->SetBright(255);
  return true;
}

void CLayoutSlotSprites::DisableFrames(int k) {
  front[k]->Disable();
  back[k]->Disable();
}

// Covers all slots and lifts the disabled state too, so slots that should stay disabled need
// DisableFrames again afterwards.
void CLayoutSlotSprites::UnselectFrames() {
  for (int k = 0; k < kSlots; ++k) {
    front[k]->Unselect();
    back[k]->Unselect();
  }
}

void CLayoutSlotSprites::Draw() {
  // Later drawing covers earlier drawing: the thumbnail lies on its back frame, and the front
  // frame lies over both.
  for (auto& b : back) b->Draw();
  for (auto& t : thumbs) t->Draw();
  for (auto& b : front) b->Draw();
}

void CLayoutSlotSprites::Restore() {
  for (int k = 0; k < kSlots; ++k) {
    front[k]->Restore();
    back[k]->Restore();
    thumbs[k]->Restore();
  }
}

void CLayoutSlotSprites::Reset() {
  for (int k = 0; k < kSlots; ++k) {
    front[k].reset();
    back[k].reset();
    thumbs[k].reset();
  }
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
