/*
 * Shows seen gallery pictures one at a time, with a plate of buttons and a counter that can slide
 * out of the way. A cursor of group, entry and variation decides what is shown, and its moves skip
 * pictures not yet seen. Init places the cursor from the shared selection record; buttons and the
 * automatic advance move it, and _LoadPictures must follow each move for the screen to change.
 * Leaving writes the cursor back to the record with the returned flag set, before the scene change
 * is asked for.
 */
#include "scriptscenes/cg_viewer_scene.h"

#include "core/debug_print.h"
#include "gfx3d/matrix.h"
#include "gfx3d/screen_vertex.h"

namespace LumoGameSDK4th::GameFrameWithScript {

namespace G3 = Base::Graphics::Graphics3D;

// ---- CgViewerCursor ----

bool CgViewerCursor::_Seen(const GameLibrary::CConfigData::CgSet& set, int v) const {
  // The range is checked before the lookup, so a v below zero or past the end simply counts as
  // unseen.
  return v >= 0 && v < static_cast<int>(set.pictures.size()) &&
         config_.GetCgSeenMark(set.pictures[static_cast<size_t>(v)].key) != 0;
}

bool CgViewerCursor::IsGroupUnlocked(int g) const {
  for (const auto& set : config_.GetCgSets()) {
    if (set.group != g) continue;
    for (size_t v = 0; v < set.pictures.size(); ++v) {
      if (_Seen(set, static_cast<int>(v))) return true;
    }
  }
  return false;
}

// i is a place within the cursor's current group, so the answer changes with group.
bool CgViewerCursor::IsEntryUnlocked(int i) const {
  const auto* set = config_.GetCgEntry(group, i);
  if (set == nullptr) return false;
  for (size_t v = 0; v < set->pictures.size(); ++v) {
    if (_Seen(*set, static_cast<int>(v))) return true;
  }
  return false;
}

// Clamping gives the last group a special case: with 4 groups, SelectGroup(4) from group 3 picks
// group 3 again. SelectEntry relies on this to start over at the end.
bool CgViewerCursor::SelectGroup(int n) {
  const int count = config_.GetCgGroupNum();
  if (n < 0) n = 0;
  if (n >= count) n = count - 1;
  // Forward only, never past the last group: with nothing unlocked from n on, stay put.
  for (; n < count; ++n) {
    if (IsGroupUnlocked(n)) {
      group = n;
      return true;
    }
  }
  return false;
}

// Takes the first unlocked entry from i on, going into later groups when this one runs out. In a
// group of 5, SelectEntry(5) goes to entry 0 of the next unlocked group, or of the same group if
// it is the last. index is written only on success; group changes during the walk and is put back
// on failure.
bool CgViewerCursor::SelectEntry(int i) {
  const int oldGroup = group;
  // Every entry of every group once, plus the stay in the last group, bounds the walk.
  const int bound = static_cast<int>(config_.GetCgSets().size()) + config_.GetCgGroupNum() + 2;
  for (int step = 0; step < bound; ++step) {
    if (i < 0) i = 0;
    const int count = config_.GetCgCountInGroup(group);
    if (i < count && IsEntryUnlocked(i)) {
      index = i;
      return true;
    }
    if (i < count - 1) {
      ++i;
      continue;
    }
    // Fails when no group from the next one on has a seen picture; the walk then ends and the
    // cursor stays where it was.
    if (!SelectGroup(group + 1)) break;
    i = 0;
  }
  group = oldGroup;
  return false;
}

int CgViewerCursor::_FirstSeenFrom(int v) const {
  const auto* set = _Entry();
  if (set == nullptr || v < 0) return -1;
  for (int k = v; k < static_cast<int>(set->pictures.size()); ++k) {
    if (_Seen(*set, k)) return k;
  }
  return -1;
}

// Takes the first seen picture from v on in this entry, and otherwise goes on to the next unlocked
// entry, searching it from its first picture. On failure group and index are put back, and
// variation was never touched.
bool CgViewerCursor::SetVariation(int v) {
  const int oldGroup = group, oldIndex = index;
  const int bound = static_cast<int>(config_.GetCgSets().size()) + 2;
  for (int step = 0; step < bound; ++step) {
    const int found = _FirstSeenFrom(v);
    if (found >= 0) {
      variation = found;
      // Counts unseen pictures too, so the number shown can skip values: with picture 1 unseen,
      // the display goes from 1 to 3.
      variation_count = static_cast<int>(_Entry()->pictures.size());
      return true;
    }
    if (!SelectEntry(index + 1)) break;
    v = 0;
  }
  group = oldGroup;
  index = oldIndex;
  return false;
}

// Stays within the entry where SetVariation would leave it. With three pictures and number 1
// unseen, going on from 0 finds 2, and going on from 2 finds nothing and starts again at 0.
bool CgViewerCursor::NextVariation(int v) {
  const int found = _FirstSeenFrom(v);
  if (found >= 0) {
    variation = found;
    return true;
  }
  return SetVariation(0);
}

// Null when the cursor stands on nothing seen, so an unseen picture is never handed out for
// loading.
const GameLibrary::CConfigData::CgPicture* CgViewerCursor::Current() const {
  const auto* set = _Entry();
  if (set == nullptr || !_Seen(*set, variation)) return nullptr;
  return &set->pictures[static_cast<size_t>(variation)];
}

// ---- CExecuteCgViewInnerScene ----

CExecuteCgViewInnerScene::~CExecuteCgViewInnerScene() {
  if (listening_ && GetMediator() != nullptr) GetMediator()->RemoveConfigListener(this);
}

void CExecuteCgViewInnerScene::Init() {
  CGameFrameWithScript* frame = GetMediator();
  frame->AddConfigListener(this);
  listening_ = true;
  cursor_ = std::make_unique<CgViewerCursor>(frame->GetConfigData());
  for (auto& b : buttons_) b = std::make_unique<CGameScript_ButtonSpriteTask>(&frame->GetTexturePool());
  previews_ = std::make_unique<CHelpPreviewSlots>(&frame->GetTexturePool(), kButtons, true);
  number_ = std::make_unique<CConfigNumber>(&frame->GetTexturePool());
  CLayoutFileReader reader;
  if (!reader.Load(kLayoutFile)) {
    Base::Auxiliary::DebugPrint("CExecuteCgViewInnerScene::Init() %s cannot be read", kLayoutFile);
    return;
  }
  ReadCgViewerLayout(reader, &layout_);
  if (layout_.has_plate) {
    auto plate = std::make_unique<CGameScript_DivideSpriteTask>(&frame->GetTexturePool());
    const LayoutCellBlock& c = layout_.plate;
    // plate_ is set only after a successful load; Draw and Restore take null as no plate.
    if (plate->Load(c.file.c_str(), true, c.columns, c.rows)) {
      plate->x_ = c.x;
      plate->y_ = c.y;
      plate->cell_column_ = c.column;
      plate->cell_row_ = c.row;
      plate->SetBright(255);
      plate_ = std::move(plate);
    }
  }
  // The id is both the index into buttons_ and the case Update switches on, so a layout's ids
  // decide what its buttons do.
  for (const LayoutButtonEntry& e : layout_.buttons) {
    CGameScript_ButtonSpriteTask* b = buttons_[e.id].get();
    b->Load(e.type, e.block.file.c_str(), true, e.block.columns, e.block.rows, e.block.cells);
    b->SetPosition(e.block.x, e.block.y);
    b->SetBright(255);
    previews_->Set(e.id, e.block.help_file, e.block.help_x, e.block.help_y, e.block.help_motion);
  }
  if (layout_.has_number) {
    for (int g = 0; g < CgViewerLayout::kGlyphCount; ++g) {
      const LayoutGlyph& glyph = layout_.glyphs[g];
      number_->SetGlyph(g, glyph.file, glyph.columns, glyph.rows, glyph.column, glyph.row);
    }
    number_->Load();
  }
  // Step 0 is the plate in place and opaque; step kPlateSteps is 20 pixels lower and fully
  // transparent.
  if (plate_) {
    plate_x_.Set(0, 0, kPlateSteps);
    plate_y_.Set(0, 20, kPlateSteps);
    plate_alpha_.Set(255, 0, kPlateSteps);
  }
  const CgViewSelectionRecord& s = CgViewSelection();
  // Both fields are set first, because the Select calls leave them alone when they find nothing.
  // Group comes before entry and entry before variation, since each search reads the one above it.
  cursor_->group = s.group;
  cursor_->index = s.index;
  cursor_->SelectGroup(s.group);
  cursor_->SelectEntry(s.index);
  cursor_->SetVariation(0);
  _LoadPictures();
}

void CExecuteCgViewInnerScene::_LoadPictures() {
  const GameLibrary::CConfigData::CgPicture* p = cursor_ != nullptr ? cursor_->Current() : nullptr;
  // With no seen picture under the cursor, the pictures already loaded stay on screen.
  if (p == nullptr) return;
  const std::string* names[2] = {&p->file1, &p->file2};
  for (int i = 0; i < 2; ++i) {
    if (names[i]->empty()) continue;
    pictures_[i].CreateFromFile(names[i]->c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
  }
  loaded_name_ = p->file1;
}

// The cursor may have walked far from the clicked thumbnail; the gallery reopens on the place
// written here.
void CExecuteCgViewInnerScene::_WriteSelection() {
  CgViewSelectionRecord& s = CgViewSelection();
  s.group = cursor_->group;
  s.index = cursor_->index;
  s.variation = cursor_->variation;
  s.returned = true;
}

void CExecuteCgViewInnerScene::Update() {
  CGameFrameWithScript* frame = GetMediator();
  if (frame->IsTransition() || cursor_ == nullptr) return;
  const LayoutScreenInput in = LayoutScreenInput::Read(frame);
  previews_->Update();
  // Touching the bottom row of the window brings the plate back: with a height of 720, y = 719 is
  // enough.
  if (in.y >= frame->GetWindowHeight() - 1) plate_mode_ = 2;
  // The position moves one step an update and stops at either end, so a slide can be turned round
  // halfway.
  if (plate_mode_ == 1 && plate_position_ < kPlateSteps) ++plate_position_;
  if (plate_mode_ == 2 && plate_position_ > 0) --plate_position_;
  if (in.cancel) {
    frame->PlayCancelSound();
    _WriteSelection();
    frame->ReturnScene(1, 20);
    return;
  }
  bool hovered = false;
  for (int i = 0; i < kButtons; ++i) {
    CGameScript_ButtonSpriteTask* b = buttons_[i].get();
    if (!b->button_) continue;
    // Buttons take input only with the plate fully in place, and only until one of them is
    // hovered, so of two overlapping buttons the lower number wins. The rest get a point off the
    // screen, which lets them drop their hover.
    if (!hovered && plate_position_ == 0) {
      b->UpdateInput(in.ok, in.x, in.y);
    } else {
      b->UpdateInput(false, -1, -1);
    }
    if (!hovered && plate_position_ == 0 && b->HitRectContains(in.x, in.y)) hovered = true;
    b->Update();
    if (b->IsMouseEntered()) {
      frame->PlayCursorSound();
      previews_->Show(i, false);
    }
    if (b->IsPressed()) {
      switch (i) {
        case 0:
          frame->PlayDecideSound();
          auto_count_ = 0;
          auto_ = true;
          break;
        case 1:
          frame->PlayDecideSound();
          // Goes round the pictures of this entry; the next case is the one that leaves it.
          cursor_->NextVariation(cursor_->variation + 1);
          _LoadPictures();
          break;
        case 2:
          frame->PlayDecideSound();
          // The new entry starts at its first seen picture; without this, variation would still
          // belong to the old entry.
          if (cursor_->SelectEntry(cursor_->index + 1)) cursor_->SetVariation(0);
          _LoadPictures();
          break;
        case 3:
          frame->PlayDecideSound();
          plate_mode_ = 1;
          break;
        case 4:
          _WriteSelection();
          frame->PlayDecideSound();
          frame->ReturnScene(1, 20);
          break;
        default: break;
      }
    }
    // Button 0 runs the automatic advance from its press until its release.
    if (i == 0 && b->IsReleased()) {
      frame->PlayCancelSound();
      auto_count_ = 0;
      auto_ = false;
    }
  }
  if (!hovered) previews_->HideAll();
  // The count is raised before the test, so a picture stays for kAutoFrames + 1 updates; updates
  // during a transition return early and do not count.
  if (auto_ && ++auto_count_ > kAutoFrames) {
    auto_count_ = 0;
    // SetVariation rather than NextVariation, so the show goes on into the following entries and
    // groups.
    cursor_->SetVariation(cursor_->variation + 1);
    _LoadPictures();
  }
}

void CExecuteCgViewInnerScene::Draw() {
  CGameFrameWithScript* frame = GetMediator();
  frame->ClearScreen(0xFF000000u);
  plate_x_.SetStep(plate_position_);
  plate_y_.SetStep(plate_position_);
  plate_alpha_.SetStep(plate_position_);
  // Drawn in order, the second picture is blended over the first, and neither moves with the
  // plate.
  for (auto& p : pictures_) p.DrawAs(G3::TextureBlend::kAlpha, 0, 0, 0xFFFFFFFFu);
  D3DXMATRIX offset;
  // Plate and buttons share one offset and alpha, so they slide and fade together; the digits
  // below get the same offset added to their places.
  G3::MatrixTranslation(&offset, static_cast<float>(plate_x_.GetValue()), static_cast<float>(plate_y_.GetValue()), 0);
  const int alpha = plate_alpha_.GetValue();
  if (plate_) plate_->DrawWith(&offset, alpha);
  for (auto& b : buttons_) {
    if (b) b->DrawWith(&offset, alpha);
  }
  if (previews_ && frame->GetConfigData().GetSetting(GameLibrary::kConfigButtonEffects) != 0) previews_->Draw();
  if (number_ && cursor_) {
    // Total units and tens, the separator, then the current one's units and tens.
    const int total = cursor_->variation_count, current = cursor_->variation + 1;
    // For picture 3 of 12 this is 2, 1, 10, 3, 0, where 10 is the separator's glyph. The tens are
    // cut to one digit, so the glyph index stays in range from 100 on.
    const int glyphs[CgViewerLayout::kPlaceCount] = {total % 10, (total / 10) % 10, 10, current % 10, (current / 10) % 10};
    for (int i = 0; i < CgViewerLayout::kPlaceCount; ++i) {
      number_->DrawGlyph(glyphs[i], alpha, layout_.places[i][0] + plate_x_.GetValue(),
                         layout_.places[i][1] + plate_y_.GetValue());
    }
  }
}

void CExecuteCgViewInnerScene::Suspend() {
  if (previews_) previews_->Suspend();
}

void CExecuteCgViewInnerScene::Resume() {
  if (previews_) previews_->Resume();
}

void CExecuteCgViewInnerScene::Restore() {
  if (previews_) previews_->Restore();
  if (plate_) plate_->Restore();
  for (auto& b : buttons_) {
    if (b) b->Restore();
  }
}

// Clearing listening_ keeps the destructor from removing the listener again.
void CExecuteCgViewInnerScene::Terminate() {
  if (listening_) GetMediator()->RemoveConfigListener(this);
  listening_ = false;
  plate_.reset();
  number_.reset();
  for (auto& b : buttons_) b.reset();
  previews_.reset();
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
