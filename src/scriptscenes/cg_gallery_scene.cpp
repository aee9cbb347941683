/*
 * Shows one category of pictures or replays as pages of thumbnails, with the list and a few
 * behaviours taken from a GalleryKind. Choosing a category counts its entries and opens page 0;
 * choosing a page asks the kind for that stretch of the list and loads the slots in place. Update
 * feeds input to the slots first and handles the category and page buttons after them, so slots
 * are not reloaded while being walked. A click in the picture gallery leaves group and index in
 * the shared selection record, and Resume reads the record when the viewer has come back.
 */
#include "scriptscenes/cg_gallery_scene.h"

#include "core/debug_print.h"

namespace LumoGameSDK4th::GameFrameWithScript {

namespace {

// One seen picture is enough to open the whole set; a set without pictures stays locked.
bool CgSetUnlocked(const GameLibrary::CConfigData& config, const GameLibrary::CConfigData::CgSet& set) {
  for (const auto& picture : set.pictures) {
    if (config.GetCgSeenMark(picture.key) != 0) return true;
  }
  return false;
}

int CgCount(const GameLibrary::CConfigData& config, int category) { return config.GetCgCountInGroup(category); }

// k counts this category's sets, locked ones included, so an entry keeps its place whatever is
// unlocked. With first = 12 and n = 12, sets 0 to 11 are skipped and 12 to 23 are returned, or
// fewer at the end of the list.
std::vector<GalleryPageEntry> CgPage(const GameLibrary::CConfigData& config, int category, int first, int n) {
  std::vector<GalleryPageEntry> out;
  int k = 0;
  for (const auto& set : config.GetCgSets()) {
    if (set.group != category) continue;
    if (k++ < first) continue;
    if (static_cast<int>(out.size()) >= n) break;
    out.push_back({CgSetUnlocked(config, set), set.texts[0], set.texts[1]});
  }
  return out;
}

int PlayCount(const GameLibrary::CConfigData& config, int category) { return config.GetPlayViewCountInPage(category); }

// Pages the same way as CgPage, but each entry carries a mark of its own, looked up by its number.
std::vector<GalleryPageEntry> PlayPage(const GameLibrary::CConfigData& config, int category, int first, int n) {
  std::vector<GalleryPageEntry> out;
  int k = 0;
  for (const auto& entry : config.GetPlayViewEntries()) {
    if (entry.page != category) continue;
    if (k++ < first) continue;
    if (static_cast<int>(out.size()) >= n) break;
    out.push_back({config.GetPlayViewMark(entry.number) != 0, entry.texts[0], entry.texts[1]});
  }
  return out;
}

}  // namespace

// The galleries hold these by reference, so they must outlive every scene.
const GalleryKind kCgGalleryKind = {"cfg\\CgViewScene.ini", kButtonGotoCgView, true, false, CgCount, CgPage};
const GalleryKind kPlayGalleryKind = {"cfg\\PlayViewScene.ini", kButtonGotoPlayView, false, true, PlayCount, PlayPage};

// The record lives outside both scenes, which is how it carries a choice from one to the other.
CgViewSelectionRecord& CgViewSelection() {
  static CgViewSelectionRecord record;
  return record;
}

// Terminate clears listening_, so a scene already terminated is not removed a second time.
CExecuteLayoutGallery::~CExecuteLayoutGallery() {
  if (listening_ && GetMediator() != nullptr) GetMediator()->RemoveConfigListener(this);
}

void CExecuteLayoutGallery::Init() {
  CGameFrameWithScript* frame = GetMediator();
  // Drops what an earlier visit left, above all a returned flag that Resume would act on.
  if (kind_.opens_viewer) CgViewSelection() = CgViewSelectionRecord();
  frame->AddConfigListener(this);
  listening_ = true;
  parts_ = std::make_unique<CLayoutScreenParts>(frame);
  parts_->Make();
  slots_sprites_.Make(&frame->GetTexturePool());
  previews_ = std::make_unique<CHelpPreviewSlots>(&frame->GetTexturePool(), kSlots, false);
  CLayoutFileReader reader;
  if (!reader.Load(kind_.layout_file)) {
    Base::Auxiliary::DebugPrint("CExecuteLayoutGallery::Init() %s cannot be read", kind_.layout_file);
    return;
  }
  ReadGalleryLayout(reader, &layout_);
  parts_->Apply(layout_.common);
  parts_->Button(kind_.own_button)->Select();
  SelectCategory(0);
}

// category_ must be set before SelectPage, which reads it to fetch the entries and to number the
// page object.
void CExecuteLayoutGallery::SelectCategory(int category) {
  parts_->SelectCategoryButton(category);
  pages_ = layout_.grid.PageCount(kind_.count(GetMediator()->GetConfigData(), category));
  parts_->EnablePageButtons(pages_);
  category_ = category;
  SelectPage(0);
}

void CExecuteLayoutGallery::_ClearSlots() {
  slots_sprites_.Release();
  previews_->ReleaseAll();
}

void CExecuteLayoutGallery::SelectPage(int page) {
  parts_->SelectSubPageButton(page);
  page_ = page;
  // Category 2, page 3 shows object 23; the numbers stay distinct while pages run from 0 to 9.
  parts_->ShowPageObject(category_ * 10 + page);
  const int n = layout_.grid.SlotCount();
  CGameFrameWithScript* frame = GetMediator();
  const SlotFrameLayout& f = layout_.frame;
  const std::vector<GalleryPageEntry> entries =
      n > 0 ? kind_.page(frame->GetConfigData(), category_, page * n, n) : std::vector<GalleryPageEntry>();
  // Slots past the entries go; the others are loaded again in place.
  const int count = static_cast<int>(entries.size());
  // Shorter pages must drop the sprites and previews that the page before left in the slots past
  // count.
  slots_sprites_.ReleaseFrom(count);
  for (int k = count; k < kSlots; ++k) previews_->Release(k);
  for (int k = 0; k < static_cast<int>(entries.size()); ++k) {
    // Slots fill row by row: with 4 columns, slot 6 is column 2, row 1.
    const int c = k % layout_.grid.columns, r = k / layout_.grid.columns;
    slots_sprites_.LoadFrames(k, f, c, r);
    const GalleryPageEntry& e = entries[static_cast<size_t>(k)];
    // A locked entry keeps its frame, disabled, and loses the thumbnail and preview of whatever
    // the slot showed before.
    if (!e.unlocked) {
      slots_sprites_.DisableFrames(k);
      slots_sprites_.thumbs[k]->Release();
      previews_->Release(k);
      continue;
    }
    if (!slots_sprites_.LoadThumbnail(k, e.thumbnail, f, c, r)) slots_sprites_.thumbs[k]->Release();
    previews_->Set(k, e.preview, f.preview_origin[0] + c * f.preview_step[0],
                   f.preview_origin[1] + r * f.preview_step[1], f.preview_kind, true);
  }
}

void CExecuteLayoutGallery::Update() {
  if (!parts_) return;
  CGameFrameWithScript* frame = GetMediator();
  const LayoutScreenInput in = LayoutScreenInput::Read(frame);
  // After a click or a return from the viewer the mouse is frozen anew on each of kRefreshFrames
  // updates; the last one also clears the selected frame.
  if (refreshing_) {
    if (frame->GetMouse() != nullptr) frame->GetMouse()->FreezeForFrames(1);
    if (++refresh_count_ >= kRefreshFrames) {
      refreshing_ = false;
      slots_sprites_.UnselectFrames();
    }
  }
  const bool changing = frame->IsTransition();
  parts_->UpdateBoxAndFade(!changing && !parts_->IsExitFading(), in);
  parts_->UpdatePictures();
  previews_->Update();
  for (auto& t : slots_sprites_.thumbs) t->Update();
  CGameScript_MessageBoxTask* box = parts_->Box();
  const bool boxOpen = box != nullptr && box->IsOpen();
  const bool boxMoving = box != nullptr && box->IsMoving();
  const bool fading = parts_->IsExitFading();
  // An open message box gets the cancel first; the scene is left only when there was no box to
  // close.
  if (in.cancel && !changing && !boxMoving && !fading) {
    if (!parts_->CancelClosesBox()) {
      frame->PlayCancelSound();
      frame->ReturnScene(1, 20);
    }
  }
  // While this is false the buttons are still updated, but fed as inactive, and no slot counts as
  // hovered, so the previews go away.
  const bool active = !changing && !boxOpen && !boxMoving && !fading;
  const int n = layout_.grid.SlotCount();
  bool hovered = false;
  for (int k = 0; k < n; ++k) {
    CGameScript_ButtonSpriteTask* b = slots_sprites_.front[k].get();
    if (!b->button_) continue;
    FeedLayoutButton(b, active, in);
    if (active && b->HitRectContains(in.x, in.y) && !b->IsSelected()) hovered = true;
    b->Update();
    if (changing) continue;
    if (b->IsMouseEntered()) {
      frame->PlayCursorSound();
      previews_->Show(k, kind_.preview_comes_back);
    }
    // The replay gallery's thumbnails take no press: no sound, no call.
    if (b->IsPressed() && kind_.opens_viewer) {
      frame->PlayDecideSound();
      CgViewSelectionRecord& s = CgViewSelection();
      // Starts from a fresh record, so returned and variation are clear until the viewer writes
      // them.
      s = CgViewSelectionRecord();
      s.group = category_;
      // With 12 slots, slot 5 of page 2 is index 29; Resume splits it back into 29 / 12 = 2 and 29
      // % 12 = 5.
      s.index = page_ * n + k;
      refreshing_ = true;
      refresh_count_ = 0;
      frame->CallFastBuiltinScene(SceneKind_CgViewInner, 1, 20);
    }
  }
  // The back frames only follow the input; sounds, previews and clicks come from the front frames
  // above.
  for (int k = 0; k < n; ++k) {
    CGameScript_ButtonSpriteTask* b = slots_sprites_.back[k].get();
    if (!b->button_) continue;
    FeedLayoutButton(b, active, in);
    b->Update();
  }
  if (!hovered) previews_->HideAll();
  parts_->UpdateButtons(active, in);
  if (parts_->UpdateBoxAnswers() == CLayoutScreenParts::BoxAnswer::kExit) parts_->StartExitFade();
  for (int i = 0; i < 10; ++i) {
    if (parts_->Pressed(kButtonCategoryFirst + i)) SelectCategory(i);
  }
  for (int i = 0; i < 10; ++i) {
    if (parts_->Pressed(kButtonSubPageFirst + i)) SelectPage(i);
  }
  bool exitFade = false;
  parts_->Navigate(&exitFade);
  if (exitFade) parts_->StartExitFade();
}

void CExecuteLayoutGallery::Draw() {
  CGameFrameWithScript* frame = GetMediator();
  // Cleared before the check, so a scene without parts still draws a black screen.
  frame->ClearScreen(0xFF000000u);
  if (!parts_) return;
  parts_->DrawObjects();
  parts_->DrawPageObjects();
  parts_->DrawButtons();
  slots_sprites_.Draw();
  // The setting hides the previews only here; Update goes on running them.
  if (frame->GetConfigData().GetSetting(GameLibrary::kConfigButtonEffects) != 0) {
    parts_->DrawPreviews();
    previews_->Draw();
  }
  parts_->DrawBox();
  parts_->DrawExitFade();
}

void CExecuteLayoutGallery::Restore() {
  if (!parts_) return;
  parts_->Restore();
  previews_->Restore();
  slots_sprites_.Restore();
}

void CExecuteLayoutGallery::Suspend() {
  if (!parts_) return;
  parts_->Suspend();
  previews_->Suspend();
}

// Does more than wake the parts when the viewer wrote the record: it reopens the page of the
// picture the viewer ended on, which may lie in another category than the one clicked.
void CExecuteLayoutGallery::Resume() {
  if (!parts_) return;
  parts_->Resume();
  previews_->Resume();
  CgViewSelectionRecord& s = CgViewSelection();
  if (!kind_.opens_viewer || !s.returned) return;
  // Used once, or the next Resume would jump back to the same picture.
  s.returned = false;
  slots_sprites_.UnselectFrames();
  const int n = layout_.grid.SlotCount();
  SelectCategory(s.group);
  // A layout without slots has no page to compute, and the divisions below would be by zero.
  if (n == 0) return;
  SelectPage(s.index / n);
  // Marks the slot the viewer ended on until the refresh countdown in Update clears it.
  slots_sprites_.front[s.index % n]->Select();
  refreshing_ = true;
  refresh_count_ = 0;
}

// The slots are cleared first, because _ClearSlots still needs previews_.
void CExecuteLayoutGallery::Terminate() {
  if (parts_) _ClearSlots();
  slots_sprites_.Reset();
  previews_.reset();
  parts_.reset();
  if (listening_) GetMediator()->RemoveConfigListener(this);
  listening_ = false;
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
