/*
 * Runs a screen of numbered slot files that either saves the running game or loads one, the mode
 * being fixed at construction. Init reads the layout, prepares the glyph displays and shows page
 * 0; ShowPage fills the slot summaries and sprites from disk. Pressing a slot in Update records
 * the target and starts a fade, opens a question or marks a save as pending, and the file work
 * follows in a later Update while _Busy holds off input. Draw builds the hovered slot's details
 * from the summaries without touching the files.
 */
#include "scriptscenes/data_scene_script.h"

#include "core/debug_print.h"
#include "core/utility.h"
#include "platform/kernel/files.h"

namespace LumoGameSDK4th::GameFrameWithScript {

namespace Aux = Base::Auxiliary;

std::vector<DataSceneGlyph> DataSceneDetailGlyphs(int v, const DataSlotSummary& slot) {
  std::vector<DataSceneGlyph> out;
  // A value below 0 (a damaged record) has digits below 0, which no glyph table holds: they
  // are left out, as they would draw nothing.
  auto digit = [&out](int display, int32_t glyph, int place) {
    if (glyph >= 0) out.push_back({display, glyph, place});
  };
  // The slot number keeps its leading zeros: 7 gives 0, 0, 7 at places 2, 1, 0. Only the last
  // three digits are shown.
  digit(0, (v / 100) % 10, 2);
  digit(0, (v / 10) % 10, 1);
  digit(0, v % 10, 0);
  const int32_t y = slot.system[0], m = slot.system[1], d = slot.system[2];
  // The tests look at the whole value, not the digit, so leading zeros are dropped but inner ones
  // stay: 2005 gives 2, 0, 0, 5 at places 3, 2, 1, 0.
  if (y >= 1000) digit(1, (y / 1000) % 10, 3);
  if (y >= 100) digit(1, (y / 100) % 10, 2);
  if (y >= 10) digit(1, (y / 10) % 10, 1);
  digit(1, y % 10, 0);
  out.push_back({1, 10, 4});
  // The units take the lower place of the pair: month 12 puts 2 at place 5 and 1 at place 6. A
  // dropped ten leaves its place empty and nothing moves up.
  if (m >= 10) digit(1, (m / 10) % 10, 6);
  digit(1, m % 10, 5);
  out.push_back({1, 11, 7});
  if (d >= 10) digit(1, (d / 10) % 10, 9);
  digit(1, d % 10, 8);
  out.push_back({1, 12, 10});
  // Hour, minute, second: tens (when there are any), units, then the sign after them.
  for (int i = 0; i < 3; ++i) {
    // For minute 5, i is 1: the 5 goes to place 3, place 4 stays empty and glyph 11 goes to place
    // 5.
    const int32_t value = slot.system[3 + i];
    if (value >= 10) digit(2, (value / 10) % 10, 3 * i + 1);
    digit(2, value % 10, 3 * i);
    out.push_back({2, 10 + i, 3 * i + 2});
  }
  const int32_t phase = slot.system[6];
  if (phase >= 0 && phase < DataSceneLayout::kMaxPhaseGlyphs) out.push_back({3, phase, -1});
  return out;
}

std::string DataSlotPath(int s, bool thumbnail) {
  return Aux::GetUserDataPath(Aux::FormatString(thumbnail ? "save\\save%03d.bmp" : "save\\save%03d.sav", s));
}

DataSlotSummary ReadDataSlot(const std::string& path, GameLibrary::CGameData* scratch) {
  DataSlotSummary slot;
  // Most slots of a page are never written; a whole record is only built for a file that is there.
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return slot;
  // The record carries its own saved flag, so a file that loads without the flag set still counts
  // as an empty slot. The scratch record is left holding whatever was read.
  if (!scratch->Load(path.c_str()) || !scratch->saved) return slot;
  slot.saved = true;
  for (int i = 0; i < DataSlotSummary::kSystemEntries; ++i) slot.system[i] = scratch->GetSystemInt(i);
  return slot;
}

CExecuteDataScene::~CExecuteDataScene() {
  // Covers a scene destroyed without Terminate; listening_ keeps the listener from being removed
  // twice.
  if (listening_ && GetMediator() != nullptr) GetMediator()->RemoveConfigListener(this);
}

void CExecuteDataScene::Init() {
  CGameFrameWithScript* frame = GetMediator();
  frame->AddConfigListener(this);
  listening_ = true;
  parts_ = std::make_unique<CLayoutScreenParts>(frame);
  parts_->Make();
  slots_sprites_.Make(&frame->GetTexturePool());
  scratch_ = std::make_unique<GameLibrary::CGameData>();
  // Made before the layout is read, so the displays exist even when Init leaves early below.
  for (auto& number : numbers_) number = std::make_unique<CConfigNumber>(&frame->GetTexturePool());
  CLayoutFileReader reader;
  if (!reader.Load(kLayoutFile)) {
    Aux::DebugPrint("CExecuteDataScene::Init() %s cannot be read", kLayoutFile);
    return;
  }
  ReadDataSceneLayout(reader, &layout_);
  parts_->Apply(layout_.common);
  // Glyphs to set per display: the digits 0 to 9 for the slot number, and for date and time also
  // the signs 10 to 12 that DataSceneDetailGlyphs puts out.
  static constexpr int kGlyphs[3] = {10, 13, 13};
  for (int d = 0; d < 3; ++d) {
    if (!layout_.has_number[d]) continue;
    for (int g = 0; g < kGlyphs[d]; ++g) {
      const LayoutGlyph& glyph = layout_.glyphs[d][g];
      numbers_[d]->SetGlyph(g, glyph.file, glyph.columns, glyph.rows, glyph.column, glyph.row);
    }
    numbers_[d]->Load();
  }
  for (size_t g = 0; g < layout_.phase_glyphs.size(); ++g) {
    const LayoutGlyph& glyph = layout_.phase_glyphs[g];
    // The glyph's index is the phase number itself, as DataSceneDetailGlyphs passes the phase
    // through unchanged.
    numbers_[3]->SetGlyph(static_cast<int>(g), glyph.file, glyph.columns, glyph.rows, glyph.column, glyph.row);
  }
  if (!layout_.phase_glyphs.empty()) numbers_[3]->Load();
  if (layout_.has_background) {
    const LayoutCellBlock& set = layout_.background[load_mode_ ? 1 : 0];
    background_ = parts_->MakeCell(set, false, 255);
  }
  parts_->Button(load_mode_ ? kButtonGotoLoad : kButtonGotoSave)->Select();
  ShowPage(0);
}

void CExecuteDataScene::ShowPage(int page) {
  // The old index would point at a slot of the page being left.
  hovered_ = -1;
  parts_->SelectSubPageButton(page);
  sub_page_ = page;
  parts_->ShowPageObject(page);
  const int n = layout_.grid.SlotCount();
  slots_sprites_.ReleaseFrom(n);
  // Empties the entries past n too, which the loop below does not fill.
  for (auto& slot : slots_) slot = DataSlotSummary();
  const SlotFrameLayout& f = layout_.frame;
  for (int k = 0; k < n; ++k) {
    // Slots run row by row: with 3 columns, k = 4 is column 1, row 1.
    const int c = k % layout_.grid.columns, r = k / layout_.grid.columns;
    slots_sprites_.LoadFrames(k, f, c, r);
    // Slot numbers start at 1 and run on across pages: with 6 slots a page, page 2 and k = 3 give
    // 2 * 6 + 3 + 1 = 16.
    const int s = page * n + k + 1;
    DataSlotSummary& slot = slots_[static_cast<size_t>(k)];
    slot = ReadDataSlot(DataSlotPath(s, false), scratch_.get());
    if (slot.saved) {
      // Without a readable thumbnail the sprite is released, so the picture of the page shown
      // before does not stay on this slot.
      if (!slots_sprites_.LoadThumbnail(k, DataSlotPath(s, true), f, c, r)) slots_sprites_.thumbs[k]->Release();
    } else {
      slots_sprites_.thumbs[k]->Release();
      // An empty slot can be chosen for saving but not for loading.
      if (load_mode_) slots_sprites_.DisableFrames(k);
    }
  }
}

// Targets count from 0 and slot files from 1, hence the + 1 here and in _SaveSlot.
void CExecuteDataScene::_LoadSlot(int target) { GetMediator()->LoadGameData(DataSlotPath(target + 1, false).c_str()); }

void CExecuteDataScene::_SaveSlot(int target) {
  CGameFrameWithScript* frame = GetMediator();
  const std::string sav = DataSlotPath(target + 1, false);
  // The record is written first. Leaving on failure keeps the old thumbnail from being replaced by
  // one for a save that was not made.
  if (!frame->SaveGameData(sav.c_str())) {
    Aux::DebugPrint("CExecuteDataScene: %s cannot be written; the slot keeps what it had", sav.c_str());
    return;
  }
  const std::string bmp = DataSlotPath(target + 1, true);
  if (!frame->GetThumbnail().SaveBitmap(bmp.c_str()))
    Aux::DebugPrint("CExecuteDataScene: the thumbnail %s cannot be written", bmp.c_str());
}

// Update calls this before it handles presses, so a save asked for in one frame is written in the
// next. ShowPage then rereads the slots from disk, which brings the new save onto the screen.
void CExecuteDataScene::_RunPendingSave() {
  if (!save_pending_) return;
  _SaveSlot(target_);
  save_pending_ = false;
  ShowPage(sub_page_);
  slots_sprites_.UnselectFrames();
}

void CExecuteDataScene::_StartExitFade() { parts_->StartExitFade(); }

bool CExecuteDataScene::_Busy() {
  return GetMediator()->IsTransition() || parts_->IsExitFading() || save_pending_ || load_fading_;
}

void CExecuteDataScene::Update() {
  CGameFrameWithScript* frame = GetMediator();
  if (!parts_) return;
  const LayoutScreenInput in = LayoutScreenInput::Read(frame);
  // Taken before the steps below, for the box and fade; slot and button input uses nowBusy
  // instead, taken after a pending save has run.
  const bool busy = _Busy();
  CGameScript_MessageBoxTask* box = parts_->Box();
  if (background_) background_->Update();
  parts_->UpdateBoxAndFade(!busy, in);
  _RunPendingSave();
  if (load_fading_) {
    // Stage 0 darkens the screen and, at the end of the fade, asks for the return and loads the
    // record; moving to stage 1 makes that happen only once. load_fading_ is not reset afterwards,
    // so the scene stays black and busy while it is being left.
    if (load_stage_ == 0) {
      load_fade_.Next();
      if (load_fade_.IsEnd()) {
        frame->ReturnScene(0, 0);
        _LoadSlot(target_);
        load_stage_ = 1;
      }
    } else if (load_stage_ == 1) {
      load_stage_ = 2;
    }
  }
  parts_->UpdatePictures();
  for (auto& t : slots_sprites_.thumbs) t->Update();

  // The gates as they stand after this frame's own steps.
  const bool nowBusy = _Busy();
  const bool boxMoving = box != nullptr && box->IsMoving();
  const bool boxOpen = box != nullptr && box->IsOpen();
  if (in.cancel && !nowBusy && !boxMoving) {
    // With the box open, cancel only closes it and lets go of the buttons and frames that may have
    // opened it. Leaving the screen takes another press.
    if (boxOpen) {
      frame->PlayCancelSound();
      box->Close();
      parts_->Button(kButtonGotoTitle)->Unselect();
      parts_->Button(kButtonGotoExit)->Unselect();
      slots_sprites_.UnselectFrames();
    } else {
      frame->PlayCancelSound();
      frame->ReturnScene(1, 20);
    }
  }
  // boxOpen was read before cancel could close the box, so the slots stay inactive for the rest of
  // that frame.
  const bool framesActive = !nowBusy && !boxOpen && !boxMoving;
  // Asked anew because the cancel above may have just started a scene change, during which the
  // slot sounds are left out.
  const bool changing = frame->IsTransition();
  bool anyHover = false;
  const int n = layout_.grid.SlotCount();
  for (int i = 0; i < kSlots; ++i) {
    CGameScript_ButtonSpriteTask* b = slots_sprites_.front[i].get();
    if (!b->button_) continue;
    FeedLayoutButton(b, framesActive, in);
    if (i < n && b->HitRectContains(in.x, in.y) && !b->IsDisabled()) {
      hovered_ = i;
      anyHover = true;
    }
    b->Update();
    if (!changing) {
      if (b->IsMouseEntered()) frame->PlayCursorSound();
      if (b->IsPressed()) frame->PlayDecideSound();
    }
  }
  // While a fade or save is under way the last hovered slot is kept, so its details do not vanish
  // in the middle.
  if (!anyHover && !parts_->IsExitFading() && !save_pending_ && !load_fading_) hovered_ = -1;
  for (auto& b : slots_sprites_.back) {
    if (!b->button_) continue;
    FeedLayoutButton(b.get(), framesActive, in);
    b->Update();
  }
  parts_->UpdateButtons(framesActive, in);

  switch (parts_->UpdateBoxAnswers()) {
    case CLayoutScreenParts::BoxAnswer::kExit: _StartExitFade(); break;
    // target_ still holds the slot whose press opened the box.
    case CLayoutScreenParts::BoxAnswer::kMoreSave: save_pending_ = true; break;
    case CLayoutScreenParts::BoxAnswer::kNo: slots_sprites_.UnselectFrames(); break;
    default: break;
  }
  for (int j = 0; j < 10; ++j) {
    if (parts_->Pressed(kButtonSubPageFirst + j)) ShowPage(j);
  }
  const bool confirm = frame->GetConfigData().GetSetting(GameLibrary::kConfigConfirmations) != 0;
  for (int i = 0; i < n; ++i) {
    if (!slots_sprites_.front[i]->IsPressed()) continue;
    // Counts from 0 over all pages: with 6 slots a page, frame 3 on page 2 gives 15, which is slot
    // 16.
    target_ = sub_page_ * n + i;
    if (load_mode_) {
      load_fade_.Set(0, 255, 60);
      load_fading_ = true;
      load_stage_ = 0;
      frame->StopTalkSounds();
    } else if (slots_[static_cast<size_t>(i)].saved && confirm) {
      if (box != nullptr) box->PrepareAndOpen(kMessageBoxMoreSave);
    } else {
      save_pending_ = true;
    }
  }
  bool exitFade = false;
  parts_->Navigate(&exitFade);
  if (exitFade) _StartExitFade();
}

void CExecuteDataScene::_DrawDetails() {
  // Cleared before the early return, so GetDrawnDetails never reports the glyphs of an earlier
  // frame.
  drawn_details_.clear();
  if (hovered_ < 0 || hovered_ >= kSlots || !slots_[static_cast<size_t>(hovered_)].saved) return;
  const int v = sub_page_ * layout_.grid.SlotCount() + hovered_ + 1;
  drawn_details_ = DataSceneDetailGlyphs(v, slots_[static_cast<size_t>(hovered_)]);
  for (const DataSceneGlyph& g : drawn_details_) {
    CConfigNumber* number = numbers_[g.display].get();
    if (number == nullptr) continue;
    // The phase has its own single position and carries place -1, so it must be handled before the
    // place check below, which would drop it.
    if (g.display == 3) {
      number->DrawGlyph(g.glyph, 255, layout_.phase_position[0], layout_.phase_position[1]);
      continue;
    }
    const auto& places = layout_.places[g.display];
    if (g.place < 0 || g.place >= static_cast<int>(places.size())) continue;
    number->DrawGlyph(g.glyph, 255, places[static_cast<size_t>(g.place)].first, places[static_cast<size_t>(g.place)].second);
  }
}

// Painted from back to front: the message box lies over slots and details, and the fades come last
// so that they cover everything.
void CExecuteDataScene::Draw() {
  CGameFrameWithScript* frame = GetMediator();
  frame->ClearScreen(0xFF000000u);
  if (!parts_) return;
  if (background_) background_->Draw();
  parts_->DrawObjects();
  parts_->DrawPageObjects();
  parts_->DrawButtons();
  slots_sprites_.Draw();
  _DrawDetails();
  parts_->DrawPreviews();
  parts_->DrawBox();
  parts_->DrawExitFade();
  if (load_fading_) {
    auto* device = frame->GetDrawFrame() != nullptr ? frame->GetDrawFrame()->GetD3DDevice() : nullptr;
    if (device != nullptr) {
      // The counter's value becomes the alpha byte over black: 128 gives 0x80000000.
      const DWORD a = static_cast<DWORD>(load_fade_.GetValue() & 0xFF);
      Base::Graphics::Graphics3D::DrawColorRect(device, a << 24, 0, 0, static_cast<float>(frame->GetWindowWidth()),
                                                static_cast<float>(frame->GetWindowHeight()));
    }
  }
}

void CExecuteDataScene::Restore() {
  if (!parts_) return;
  if (background_) background_->Restore();
  parts_->Restore();
  slots_sprites_.Restore();
}

void CExecuteDataScene::Suspend() {
  if (parts_) parts_->Suspend();
}

void CExecuteDataScene::Resume() {
  if (parts_) parts_->Resume();
}

// The number displays give their pictures back to the frame's pool here, so the frame must still
// exist. With parts_ null, a later Draw only clears the screen and Restore does nothing.
void CExecuteDataScene::Terminate() {
  background_.reset();
  for (auto& number : numbers_) number.reset();
  slots_sprites_.Reset();
  scratch_.reset();
  parts_.reset();
  if (listening_) GetMediator()->RemoveConfigListener(this);
  listening_ = false;
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
