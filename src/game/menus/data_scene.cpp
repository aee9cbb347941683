/*
 * Runs the save screen and the load screen, with load_ choosing between them, over pages of ten
 * slots. Init builds the buttons and opens the page of the last save; _SetPage reads that page's
 * files into slot_data_, slot_snapshots_ and thumbnails_, which the drawing and the commands then
 * use. Update turns a click into an action or a question, and pending_entry_ carries the chosen
 * slot until the answer comes. Saving and renaming write to temporary names first and then read
 * the page again, so the screen shows what is on disk. Positions are in a 1280-wide layout,
 * multiplied by _Scale.
 */
#include "game/menus/data_scene.h"

#include <algorithm>
#include <cstdio>

#include "core/debug_print.h"
#include "core/utility.h"
#include "game/app.h"
#include "game/menus/menu_drawing.h"
#include "game/game_main_scene.h"
#include "game/random_background.h"
#include "game/slot_files.h"
#include "game/title_sub_menu_mark.h"
#include "gfx3d/matrix.h"
#include "gfx3d/texture_clip.h"
#include "platform/kernel/kernel.h"

namespace g3 = GameSdk::G3;
using GameSdk::Objects::CButton;

namespace {

constexpr int kDataKeyOk = 0;
constexpr int kDataKeyNo = 1;
constexpr int kDataGlobalLastSave = 0;
constexpr int kDataConfigConfirm = 14;
constexpr int kDataConfigBand = 52;
constexpr int kDataConfigSizeIndex = 53;
constexpr int kDataScenarioRoute = 5000;
// Used as an alpha value out of 255 for slots and captions that cannot be picked.
constexpr int kDataDimmed = 80;
constexpr int kDataCaptionLimit = 30;
// Counted in bytes: 28 plus the two-byte mark that ShortenSlotCaption appends is the limit of 30.
constexpr int kDataCaptionCut = 28;

// The old picture goes first, so a failed load cannot leave the previous one in place. Init
// ignores the result, because the drawing code skips pictures that were not created.
bool LoadDataPicture(g3::CTextureMulti& picture, const std::string& name) {
  picture.Release();
  return picture.CreateFromFile(name.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
}

// The lead byte ranges of Shift_JIS. The gap from 0xA0 to 0xDF holds the half-width katakana,
// which are single bytes and must not be taken for the start of a pair.
bool IsDataLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The cell origin of entry e: two columns of five.
float DataCellX(int entry) { return 510.0f * static_cast<float>(entry % 2); }
// Entries run left to right, then down: entry 5 is column 1, row 2, so its origin is 510, 238.
float DataCellY(int entry) { return 119.0f * static_cast<float>(entry / 2); }

}  // namespace

// Sizes are in bytes. One ASCII letter followed by fifteen two-byte characters is 31 bytes: the
// cut moves 1, 3, 5 up to 27, the next pair would reach 29, so 27 bytes stay and the result has
// 29.
std::string ShortenSlotCaption(const std::string& text) {
  if (text.size() <= static_cast<size_t>(kDataCaptionLimit)) return text;
  // Cut between characters: a pair that would be split goes whole.
  size_t cut = 0;
  while (cut < static_cast<size_t>(kDataCaptionCut)) {
    const size_t width = IsDataLeadByte(static_cast<unsigned char>(text[cut])) && cut + 1 < text.size() ? 2 : 1;
    if (cut + width > static_cast<size_t>(kDataCaptionCut)) break;
    cut += width;
  }
  return text.substr(0, cut) + "\x81\x63";
}

// The index counts from 0 over all pages, as _SaveSlot stores it: 37 gives page 3. A value outside
// 0 to 99, such as -1, opens page 0.
int DataScenePageOfLastSave(int last_save) { return last_save >= 0 && last_save <= 99 ? last_save / 10 : 0; }

std::string DataSlotFolder() { return GameSdk::Aux::GetUserDataPath("save"); }

// Kind 0 is the record, 1 the choice snapshot, 2 the thumbnail; other kinds fall back to the
// record. Slot numbers count from 1, so slot 7 with kind 1 ends in save007s.sav. Without a folder
// the name is empty, which _SaveSlot and _RenameSlot test for before writing.
std::string DataSlotFileName(int slot_number, int kind) {
  const std::string folder = DataSlotFolder();
  if (folder.empty()) return std::string();
  static const char* const kFormats[] = {"%s\\save%03d.sav", "%s\\save%03ds.sav", "%s\\save%03d.bmp"};
  return GameSdk::Aux::FormatString(kFormats[kind < 0 || kind > 2 ? 0 : kind], folder.c_str(), slot_number);
}

CDataScene::CDataScene(bool load) : load_(load), random_(timeGetTime()) {}

// The menu bar was handed the confirmation window in Init, so it is released before the window is
// deleted. The managers hold pointers to the member buttons and are emptied while those still
// exist. If Init never ran, the pointer deleted must be null.
CDataScene::~CDataScene() {
  menu_bar_.Release();
  page_manager_.Clear();
  slot_manager_.Clear();
  caption_manager_.Clear();
  delete confirmation_;
}

// Screen pixels per layout unit: a width of 960 gives 0.75. Without an application the layout is
// used unscaled.
float CDataScene::_Scale() {
  CApp* app = GetMediator();
  return app != nullptr ? static_cast<float>(app->m_ConfigData.GetScreenWidth()) / 1280.0f : 1.0f;
}

// Covers the change of scene itself and the transition of its task control. The application must
// exist; Update tests that before calling.
bool CDataScene::_InSceneChange() {
  CApp* app = GetMediator();
  return app->m_SceneControl != nullptr &&
         (app->m_SceneControl->IsChangingScene() || app->m_SceneControl->GetTaskControl()->IsInTransition());
}

void CDataScene::Init() {
  CApp* app = GetMediator();
  confirmation_ = new CConfirmationWindow(app);
  menu_bar_.SetMediator(app);
  menu_bar_.Init();
  menu_bar_.SetConfirmationWindow(confirmation_);
  menu_bar_.SelectButton(load_ ? CMenuBar::kLoad : CMenuBar::kSave);

  LoadDataPicture(background_, PickRandomBackground(random_, kRandomBackground));
  LoadDataPicture(overlay_, PickRandomBackground(random_, kRandomFilter));
  LoadDataPicture(frame_, "obj\\e000_000.bmp");
  if (app->m_ConfigData.GetSetting(kDataConfigBand) != 0) LoadDataPicture(band_, "obj\\m000_000.bmp");
  LoadDataPicture(emblem_texture_, "obj\\e000_001.bmp");
  emblem_.Set(emblem_texture_.IsCreated() ? &emblem_texture_ : nullptr, 6, 1);
  LoadDataPicture(last_save_mark_, "obj\\e003_000.bmp");
  LoadDataPicture(route_texture_, "obj\\e004_000.bmp");
  // A null texture marks the cells as missing, and _DrawCellAt then draws nothing.
  route_marks_.Set(route_texture_.IsCreated() ? &route_texture_ : nullptr, 5, 1);
  LoadDataPicture(page_sheet_, "obj\\e001_003.bmp");
  LoadDataPicture(slot_sheet_, "obj\\e002_000.bmp");
  LoadDataPicture(digit_texture_, "obj\\e002_002.bmp");
  digits_.Set(digit_texture_.IsCreated() ? &digit_texture_ : nullptr, 10, 1);
  LoadDataPicture(caption_sheet_, "obj\\e002_001.bmp");

  const float s = _Scale();
  // Both the position and the cell size are scaled and cut to whole pixels. At 0.75, page button 1
  // at layout 470, 31 lands on 352, 23. The hit rectangle starts from that rounded position, so it
  // stays on the drawn button.
  auto place = [s](CButton& button, float x, float y) {
    button.SetPosition(static_cast<int>(x * s), static_cast<int>(y * s));
    const POINT p = button.GetPosition();
    const SIZE cell = button.GetSize();
    button.SetHitRect(p.x, p.y, p.x + static_cast<int>(static_cast<float>(cell.cx) * s),
                      p.y + static_cast<int>(static_cast<float>(cell.cy) * s));
  };
  for (int i = 0; i < kPages; ++i) {
    CButton& button = page_buttons_[i];
    button.Clear();
    // The sheet has ten columns and five rows: button i takes column i, and the rows hold its five
    // looks.
    if (page_sheet_.IsCreated()) button.Create(&page_sheet_, 10, 5, i, 0, i, 1, i, 2, i, 3, i, 4);
    button.SetAutoRelease(false);
    button.SetNormalEnabled(true);
    button.SetSelectedEnabled(false);
    place(button, 408.0f + 62.0f * static_cast<float>(i), 31.0f);
  }
  for (int e = 0; e < kEntries; ++e) {
    CButton& slot = slot_buttons_[e];
    slot.Clear();
    if (slot_sheet_.IsCreated()) slot.Create(&slot_sheet_, 1, 5, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
    slot.SetAutoRelease(false);
    slot.SetNormalEnabled(true);
    slot.SetSelectedEnabled(false);
    place(slot, 60.0f + DataCellX(e), 99.0f + DataCellY(e));
    CButton& caption = caption_buttons_[e];
    caption.Clear();
    if (caption_sheet_.IsCreated()) caption.Create(&caption_sheet_, 1, 5, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
    caption.SetAutoRelease(false);
    caption.SetNormalEnabled(true);
    // Unlike the page and slot buttons, a caption stays enabled while selected: it is selected
    // during typing, and Update waits for its release to end the edit.
    caption.SetSelectedEnabled(true);
    place(caption, 429.0f + DataCellX(e), 149.0f + DataCellY(e));
  }

  // The caption font is not drawn through the scale matrix, so its height is chosen by the size
  // setting: 12 is three quarters of 16, and 9 is nine sixteenths.
  int font_height = 16;
  switch (app->m_ConfigData.GetSetting(kDataConfigSizeIndex)) {
    case 1: font_height = 12; break;
    case 2: font_height = 9; break;
    default: break;
  }
  caption_renderer_.GetTextDisplay()->SetFontType(0);
  caption_renderer_.GetTextDisplay()->GetFont()->m_Height = font_height;

  // Emptied first, so that running Init again does not register the buttons twice.
  page_manager_.Clear();
  slot_manager_.Clear();
  caption_manager_.Clear();
  for (CButton& button : page_buttons_) page_manager_.AddButton(&button, nullptr);
  // Added in entry order, so GetEntry(e) belongs to slot_buttons_[e]. _RefreshSlots, _DrawSlot and
  // Draw rely on this match.
  for (CButton& button : slot_buttons_) slot_manager_.AddButton(&button, nullptr);
  for (CButton& button : caption_buttons_) caption_manager_.AddButton(&button, nullptr);
  for (CButtonManager* manager : {&page_manager_, &slot_manager_, &caption_manager_}) {
    manager->SetMediator(app);
    manager->SetActive(true);
  }

  // Has to come after the managers are filled, because _RefreshSlots writes a brightness into
  // their entries.
  _SetPage(DataScenePageOfLastSave(app->m_ConfigData.GetGlobalData(kDataGlobalLastSave)));

  emblem_turn_.Set(360, -360, 15);
  emblem_started_ = false;
  // -1 means no slide is running; 0 moves to a lower page and 1 to a higher one.
  slide_direction_ = -1;
  slide_offset_.Set(0, 0, 0);
  slide_phase_ = 0;
  slide_target_ = 0;
}

// Reads the ten slots from disk even if the page stays the same. The save and rename commands use
// this to replace what is in memory with what was really written. A page out of range becomes 0.
void CDataScene::_SetPage(int page) {
  if (page < 0 || page >= kPages) page = 0;
  page_ = page;
  for (int i = 0; i < kPages; ++i) {
    if (i == page) {
      page_buttons_[i].Select();
    } else {
      page_buttons_[i].Unselect();
    }
  }
  for (int e = 0; e < kEntries; ++e) _ReadSlot(page, e);
  _RefreshSlots();
}

// File numbers count from 1 across the pages: page 3, entry 4 is slot 35. The slot's old contents
// are cleared before reading, so nothing of the previous page survives a missing file.
void CDataScene::_ReadSlot(int page, int entry) {
  const int n = 10 * page + entry + 1;
  GameSdk::Talk::CGameData& data = slot_data_[entry];
  data.Clear();
  slot_snapshots_[entry].Clear();
  thumbnails_[entry].Release();
  // A missing file is an empty slot; a broken one is said by the record code and read as empty.
  const bool read = data.Load(DataSlotFileName(n, 0).c_str());
  // A snapshot that is absent leaves the record usable; one that exists but cannot be read empties
  // it.
  if (!slot_snapshots_[entry].Load(DataSlotFileName(n, 1).c_str()) && read &&
      GetFileAttributesA(DataSlotFileName(n, 1).c_str()) != INVALID_FILE_ATTRIBUTES) {
    // Half a slot is no slot: the load would restore a game without its last choice.
    data.Clear();
  }
  const std::string picture = DataSlotFileName(n, 2);
  // The picture follows the same rule: without a file the slot stays usable, but a file that fails
  // to load empties the whole slot.
  if (!LoadDataPicture(thumbnails_[entry], picture) && GetFileAttributesA(picture.c_str()) != INVALID_FILE_ATTRIBUTES) {
    GameSdk::Aux::DebugPrint("CDataScene::_ReadSlot() 画像が壊れています : %s", picture.c_str());
    thumbnails_[entry].Release();
    data.Clear();
    slot_snapshots_[entry].Clear();
  }
}

void CDataScene::_RefreshSlots() {
  for (int e = 0; e < kEntries; ++e) {
    const bool saved = slot_data_[e].saved;
    CButton& slot = slot_buttons_[e];
    CButton& caption = caption_buttons_[e];
    // The save screen accepts empty slots as well; the load screen accepts saved ones only.
    const bool slot_on = saved || !load_;
    if (slot_on) {
      // A slot frame is a choice button, which takes no click while selected: unselected in both
      // screens, so a slot just saved into, or whose question was declined, can be picked again.
      slot.Unselect();
    } else {
      slot.Disable();
    }
    if (saved) {
      // Only a disabled caption is reset, so one selected for typing keeps its selection.
      if (caption.IsDisabled()) caption.Unselect();
    } else {
      caption.Disable();
    }
    // The drawing code takes this brightness as the alpha of the frame, digits and text.
    slot_manager_.GetEntry(e).brightness = slot_on ? 255 : kDataDimmed;
    caption_manager_.GetEntry(e).brightness = saved ? 255 : kDataDimmed;
  }
}

// Writes the current game into a slot and returns whether it got there. On success and on a failed
// write the page is read again; without a save folder it returns before touching anything.
bool CDataScene::_SaveSlot(int page, int entry) {
  CApp* app = GetMediator();
  const int n = 10 * page + entry + 1;
  const std::string record = DataSlotFileName(n, 0);
  const std::string choice = DataSlotFileName(n, 1);
  const std::string picture = DataSlotFileName(n, 2);
  if (record.empty()) {
    GameSdk::Aux::DebugPrint("CDataScene::_SaveSlot() 保存先のフォルダがありません");
    return false;
  }
  // Written beside the slot first, then committed together: a write that fails, or a save cut
  // off anywhere, leaves the whole old slot or gives the whole new one.
  const bool with_game = app->m_CurrentGameMainScene != nullptr;
  std::vector<std::string> files;
  // Without a running game there is no record or thumbnail to write, so just the choice snapshot
  // is replaced.
  if (with_game) files = {record, picture};
  files.push_back(choice);
  // Clears leftovers of an earlier attempt, so an old temporary file cannot be committed with the
  // new ones.
  for (const std::string& file : files) DeleteFileA(SlotTempName(file).c_str());
  bool ok = true;
  if (with_game) {
    // The talk state has to be stored before the record is saved. The slot's caption is carried
    // over, so overwriting a slot keeps the name the player gave it.
    app->m_CurrentGameMainScene->StoreTalkState();
    app->m_GameData.caption = slot_data_[entry].caption;
    ok = app->m_GameData.Save(SlotTempName(record).c_str(), true) &&
         app->m_CurrentGameMainScene->WriteThumbnail(SlotTempName(picture).c_str());
  }
  // Skipped once an earlier write has failed, since the set would not be committed anyway.
  ok = ok && app->m_SelectionGameData.Save(SlotTempName(choice).c_str(), true);
  if (!ok) {
    for (const std::string& file : files) DeleteFileA(SlotTempName(file).c_str());
  } else {
    // The commit gets its own file name for each slot, such as save035.commit for slot 35.
    ok = CommitSlotFiles(DataSlotFolder(), GameSdk::Aux::FormatString("save%03d.commit", n), files);
  }
  if (!ok) {
    GameSdk::Aux::DebugPrint("CDataScene::_SaveSlot() 書き込めません : %s", record.c_str());
    _SetPage(page);
    return false;
  }
  // Set after the commit has succeeded, and counted from 0: slot 35 is stored as 34. The last-save
  // mark and the opening page are found from it.
  app->m_ConfigData.SetGlobalData(kDataGlobalLastSave, 10 * page + entry);
  _SetPage(page);
  return true;
}

// Changes the caption in the record already in memory and writes that record back; the snapshot
// and thumbnail files stay untouched. Reading the page again at the end brings the old caption
// back if the write failed.
bool CDataScene::_RenameSlot(int page, int entry) {
  CApp* app = GetMediator();
  GameSdk::Talk::CGameData& data = slot_data_[entry];
  data.caption = ShortenSlotCaption(app->m_EditText.GetText());
  const std::string record = DataSlotFileName(10 * page + entry + 1, 0);
  const std::string temp = record + ".tmp";
  // The move runs after a complete write, so a failed write leaves the old record alone. The
  // replace flag is needed because a slot being renamed already has its record file.
  bool ok = !record.empty() && data.Save(temp.c_str(), false) && MoveFileExA(temp.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) {
    GameSdk::Aux::DebugPrint("CDataScene::_RenameSlot() 書き込めません : %s", record.c_str());
    DeleteFileA(temp.c_str());
  }
  _SetPage(page);
  return ok;
}

// Takes the data that _ReadSlot left in memory, without going back to disk, so the page must not
// change between the click and this call. An entry out of range falls back to 0.
void CDataScene::_LoadPendingSlot() {
  CApp* app = GetMediator();
  const int e = pending_entry_ < 0 || pending_entry_ >= kEntries ? 0 : pending_entry_;
  app->m_GameData.Assign(slot_data_[e]);
  app->m_SelectionGameData.Assign(slot_snapshots_[e]);
  app->JumpScene(SceneId_JumpToGameMainRestore, 1, 60);
}

// Ends input that is still active before the text is replaced, then selects this caption alone.
// The selection is what later tells Update and _DrawSlot which slot is being edited.
void CDataScene::_StartTyping(int entry) {
  CApp* app = GetMediator();
  app->PlayDecideSound();
  for (CButton& button : caption_buttons_) {
    if (!button.IsDisabled()) button.Unselect();
  }
  GameSdk::Objects::CEditTextTexture& edit = app->m_EditText;
  if (edit.IsInputActive()) edit.EndInput();
  edit.SetText(slot_data_[entry].caption.c_str());
  const float s = _Scale();
  // The same offsets as the idle caption in _DrawSlot, so the text does not jump when typing
  // starts. Entry 3 gives layout 765, 301.
  edit.SetPosition(static_cast<int>((255.0f + DataCellX(entry)) * s), static_cast<int>((182.0f + DataCellY(entry)) * s));
  edit.UpdateCaretPosition();
  edit.PlaceCompositionText();
  edit.BeginInput();
  caption_buttons_[entry].Select();
  caption_focus_ = entry;
  caption_focus_flag_ = true;
}

// The order matters: the answer to an open question comes first, then the menu bar and the window
// itself, then a running page slide. Captions are handled before pages and slots, because a
// focused caption keeps the mouse from both.
void CDataScene::Update() {
  CApp* app = GetMediator();
  if (app == nullptr || confirmation_ == nullptr) return;
  int mouse_x = 0, mouse_y = 0;
  app->m_Mouse.GetPosition(mouse_x, mouse_y);
  const int click = app->m_VirtualKey.IsPressed(kDataKeyOk) || app->m_Mouse.IsLeftPressed() ? 1 : 0;
  const bool no_pressed = app->m_VirtualKey.IsPressed(kDataKeyNo);

  if (confirmation_->GetState() == CConfirmationWindow::kOpen) {
    if (no_pressed) {
      _RefreshSlots();
    } else if (confirmation_->GetAnswer() == CConfirmationWindow::kAnswerNo) {
      _RefreshSlots();
    } else if (confirmation_->GetAnswer() == CConfirmationWindow::kAnswerYes) {
      // The kind given to Open tells which question was answered, and pending_entry_ tells for
      // which slot.
      const int kind = confirmation_->GetKind();
      if (kind == kConfirmLoad) {
        _LoadPendingSlot();
        confirmation_->Close();
      } else if (kind == kConfirmSaveEmpty || kind == kConfirmOverwrite) {
        _SaveSlot(page_, pending_entry_);
        confirmation_->Close();
        _RefreshSlots();
      }
    }
  }

  const bool in_change = _InSceneChange();
  // caption_focus_ still holds the previous frame's value here, as it is worked out again further
  // down. The bar rests while a caption has the focus, a page slides or the scene changes.
  if (caption_focus_ < 0 && slide_direction_ < 0 && !in_change) menu_bar_.Update();
  confirmation_->UpdateMouse(click, mouse_x, mouse_y);
  confirmation_->Update();

  emblem_turn_.Next();
  // The flag lets the turn start once; without it the counter would be set back each frame and
  // never finish.
  if (!emblem_started_ && menu_bar_.GetChosenButton() >= 0 && menu_bar_.GetChosenButton() <= 5) {
    emblem_turn_.Set(360, -360, 15);
    emblem_started_ = true;
  }
  // From here on input is ignored during a scene change, while the window and the emblem above
  // keep moving.
  if (in_change) return;

  // A slide has two parts: in phase 0 the old page leaves over a count of 20, and in phase 10 the
  // new page enters over 30. The slots are swapped between them, when the old page is off the
  // screen. The return keeps clicks away from moving buttons.
  if (slide_direction_ >= 0) {
    slide_offset_.Next();
    if (slide_phase_ == 0) {
      if (slide_offset_.IsEnd()) {
        _SetPage(slide_target_);
        const int from = static_cast<int>(1280.0f * _Scale());
        // The new page enters from the side opposite the old one's exit. At scale 0.75 a move to a
        // lower page runs from 0 to 960, then from -960 to 0.
        slide_offset_.Set(slide_direction_ == 0 ? -from : from, 0, 30);
        slide_phase_ = 10;
      }
    } else if (slide_offset_.IsEnd()) {
      slide_offset_.Set(0, 0, 0);
      slide_direction_ = -1;
      slide_target_ = 0;
      slide_phase_ = 0;
    }
    return;
  }

  const bool window_closed = confirmation_->GetState() == CConfirmationWindow::kClosed;
  if (window_closed && !confirmation_->IsFading() && !app->IsSceneTransition()) {
    caption_manager_.UpdateMouse(click, mouse_x, mouse_y);
  } else {
    // The manager is still updated, but with no click and a point off the screen, so buttons can
    // lose their hover state without reacting.
    caption_manager_.UpdateMouse(0, CButtonManager::kOffScreen, CButtonManager::kOffScreen);
  }
  caption_manager_.Update();
  caption_focus_ = -1;
  caption_focus_flag_ = false;
  // Worked out anew each frame; the first caption that is hovered or selected takes the focus.
  for (int e = 0; e < kEntries; ++e) {
    if (caption_buttons_[e].IsMouseOver() || caption_buttons_[e].IsSelected()) {
      caption_focus_ = e;
      caption_focus_flag_ = true;
      break;
    }
  }
  for (int e = 0; e < kEntries; ++e) {
    if (caption_buttons_[e].IsMouseEntered()) app->PlayCursorSound();
    if (caption_buttons_[e].IsPressed()) {
      _StartTyping(e);
      break;
    }
  }

  GameSdk::Objects::CEditTextTexture& edit = app->m_EditText;
  if (edit.IsInputActive()) {
    app->m_Keyboard.FreezeForTime(0);
    // The index test comes first because the focus may be -1. Releasing the caption is what ends
    // the edit and saves the text through _RenameSlot.
    const bool released = caption_focus_ >= 0 && caption_buttons_[caption_focus_].IsReleased();
    if (!released) {
      // Typed keys must not act as game keys while the caption is edited.
      app->m_Keyboard.FreezeForTime(1000);
    } else {
      edit.EndInput();
      app->PlayCancelSound();
      _RenameSlot(page_, caption_focus_);
      _RefreshSlots();
      caption_focus_ = -1;
      caption_focus_flag_ = false;
      // The click that ended the edit must not reach the page or slot buttons in the same frame.
      return;
    }
  }

  // A caption button lies within its slot's area, so without this test one click could hit both.
  if (caption_focus_ < 0 && window_closed) {
    page_manager_.UpdateMouse(click, mouse_x, mouse_y);
    slot_manager_.UpdateMouse(click, mouse_x, mouse_y);
  } else {
    page_manager_.UpdateMouse(0, CButtonManager::kOffScreen, CButtonManager::kOffScreen);
    slot_manager_.UpdateMouse(0, CButtonManager::kOffScreen, CButtonManager::kOffScreen);
  }
  page_manager_.Update();
  slot_manager_.Update();

  // The cancel key also answers questions and may be pressed while typing, so it leaves the screen
  // only when neither is going on.
  if (no_pressed && window_closed && !edit.IsInputActive() && !app->IsSceneTransition()) {
    app->PlayCancelSound();
    app->ReturnScene();
    MarkTitleSubMenuReturn(app);
    _RefreshSlots();
    return;
  }

  for (int i = 0; i < kPages; ++i) {
    if (page_buttons_[i].IsMouseEntered()) app->PlayCursorSound();
    if (!page_buttons_[i].IsPressed()) continue;
    app->PlayDecideSound();
    const int width = static_cast<int>(1280.0f * _Scale());
    // Going to a lower page pushes the current one out to the right, to a higher page out to the
    // left.
    if (page_ > i) {
      slide_direction_ = 0;
      slide_offset_.Set(0, width, 20);
    } else {
      // The page's own button is selected and takes no click, so this is a higher page.
      slide_direction_ = 1;
      slide_offset_.Set(0, -width, 20);
    }
    // page_ stays as it is until the old page has left; _SetPage then takes this target and
    // selects its button.
    slide_target_ = i;
    slide_phase_ = 0;
    page_buttons_[page_].Unselect();
    break;
  }

  for (int e = 0; e < kEntries; ++e) {
    if (slot_buttons_[e].IsMouseEntered()) app->PlayCursorSound();
    if (!slot_buttons_[e].IsPressed()) continue;
    app->PlayDecideSound();
    const bool confirm = app->m_ConfigData.GetSetting(kDataConfigConfirm) != 0;
    // Set before the question opens, since the answer arrives in a later frame.
    pending_entry_ = e;
    if (load_) {
      if (confirm) {
        confirmation_->Open(kConfirmLoad);
      } else {
        _LoadPendingSlot();
      }
    } else if (slot_data_[e].saved) {
      confirmation_->Open(kConfirmOverwrite);
    } else if (confirm) {
      confirmation_->Open(kConfirmSaveEmpty);
    } else {
      _SaveSlot(page_, e);
      _RefreshSlots();
    }
    break;
  }
}

// Scales first and moves second, so the offset is multiplied by the scale here and not again by
// the matrix. x and y are layout units.
void CDataScene::_DrawAt(g3::CTextureMulti& texture, const D3DXMATRIX* scale, float x, float y, D3DCOLOR color) {
  if (!texture.IsCreated()) return;
  const float s = _Scale();
  D3DXMATRIX move, world;
  g3::MatrixTranslation(&move, x * s, y * s, 0.0f);
  g3::MatrixMultiply(&world, scale, &move);
  texture.DrawTransformAs(g3::TextureBlend::kAlpha, &world, 0.0f, 0.0f, color);
}

void CDataScene::_DrawCellAt(GameSdk::Objects::CDivideTexture& cells, const D3DXMATRIX* scale, float x, float y,
                             D3DCOLOR color, int column) {
  if (cells.GetTexture() == nullptr) return;
  const float s = _Scale();
  D3DXMATRIX move, world;
  g3::MatrixTranslation(&move, x * s, y * s, 0.0f);
  g3::MatrixMultiply(&world, scale, &move);
  cells.DrawCellMatrix(&world, 0.0f, 0.0f, color, column, 0);
}

// A negative value shows 0 and a larger one its last digit, so the column stays within the ten
// cells.
void CDataScene::_DrawDigit(const D3DXMATRIX* scale, int digit, float x, float y, D3DCOLOR color) {
  _DrawCellAt(digits_, scale, x, y, color, digit < 0 ? 0 : digit % 10);
}

void CDataScene::_DrawSlot(const D3DXMATRIX* scale, int e, float shift) {
  CApp* app = GetMediator();
  GameSdk::Talk::CGameData& data = slot_data_[e];
  const float s = _Scale();
  const int brightness = slot_manager_.GetEntry(e).brightness;
  // The brightness goes into the top byte as alpha: 80 gives 0x50FFFFFF.
  const D3DCOLOR c = (static_cast<D3DCOLOR>(brightness) << 24) | 0x00FFFFFFu;
  const float pressed = slot_buttons_[e].IsSelected() ? 2.0f : 0.0f;
  // The slide shift is in pixels and X in layout units, hence the division: -960 at 0.75 is -1280.
  // A selected slot moves its contents by 2 units both ways.
  const float X = DataCellX(e) + shift / s + pressed;
  const float Y = DataCellY(e) + pressed;
  const int n = 10 * page_ + e + 1;
  if (data.saved) {
    // Below 10 the tens place stays blank and the units keep their position, so 7 is drawn at x +
    // 15.
    auto two = [&](int value, float x, float y) {
      if (value >= 10) _DrawDigit(scale, (value / 10) % 10, x, y, c);
      _DrawDigit(scale, value % 10, x + 15.0f, y, c);
    };
    const int year = data.GetSystemInt(0);
    for (int i = 0; i < 4; ++i) {
      static const int kPlaces[] = {1000, 100, 10, 1};
      _DrawDigit(scale, (year / kPlaces[i]) % 10, 311.0f + X + 15.0f * static_cast<float>(i), 127.0f + Y, c);
    }
    two(data.GetSystemInt(1), 407.0f + X, 127.0f + Y);
    two(data.GetSystemInt(2), 466.0f + X, 127.0f + Y);
    two(data.GetSystemInt(3), 311.0f + X, 149.0f + Y);
    two(data.GetSystemInt(4), 370.0f + X, 149.0f + Y);
    const int size_index = app->m_ConfigData.GetSetting(kDataConfigSizeIndex);
    // Dividing by the scale turns these into pixels, because _DrawAt multiplies by it again: a
    // shift of 0.2 pixel right for size 1 and one pixel up for size 2.
    _DrawAt(thumbnails_[e], scale, 89.0f + X + (size_index == 1 ? 0.2f / s : 0.0f),
            109.0f + Y + (size_index == 2 ? -1.0f / s : 0.0f), c);
    // While typing, the edit text takes the caption's place and is clipped to the slot, so a long
    // line cannot run over its neighbour.
    if (caption_buttons_[e].IsSelected() && app->m_EditText.IsInputActive()) {
      app->m_EditText.SetCaretColor(0x96000000u);
      app->m_EditText.GetCaretTexture()->Fill(0x96000000u);
      app->m_EditText.SetCaretWidth(4);
      _DrawInsideSlot(e, shift, [app] { app->m_EditText.Draw(); });
    } else if (!data.caption.empty()) {
      caption_renderer_.SetText(data.caption.c_str());
      caption_renderer_.SetPosition(static_cast<int>((255.0f + X) * s), static_cast<int>((182.0f + Y) * s));
      caption_renderer_.GetTextDisplay()->SetAlpha(brightness);
      caption_renderer_.GetTextDisplay()->Draw();
    }
    for (int i = 0; i < 3; ++i) {
      static const int kPlaces[] = {100, 10, 1};
      // Three digits with leading zeros: slot 7 shows 007.
      _DrawDigit(scale, (n / kPlaces[i]) % 10, 299.0f + X + 15.0f * static_cast<float>(i), 105.0f + Y, c);
    }
    // The cell draw takes the nearest cell for a route outside 0-4.
    _DrawCellAt(route_marks_, scale, 418.0f + X, 103.0f + Y, c, data.GetScenarioInt(kDataScenarioRoute));
  } else {
    // An empty slot shows its number and no date or picture; on the load screen the number is
    // fainter, as the slot cannot be chosen.
    const D3DCOLOR number_color = load_ ? 0x96FFFFFFu : 0xFFFFFFFFu;
    for (int i = 0; i < 3; ++i) {
      static const int kPlaces[] = {100, 10, 1};
      _DrawDigit(scale, (n / kPlaces[i]) % 10, 299.0f + X + 15.0f * static_cast<float>(i), 105.0f + Y, number_color);
    }
  }
  // The record is tested too, since the stored index may point at a slot whose files are gone.
  if (data.saved && 10 * page_ + e == app->m_ConfigData.GetGlobalData(kDataGlobalLastSave)) {
    _DrawAt(last_save_mark_, scale, 37.0f + DataCellX(e) + shift / s, 96.0f + DataCellY(e), 0xFFFFFFFFu);
  }
  D3DXMATRIX move, world;
  // Applied after the scaling, so here the shift stays in pixels.
  g3::MatrixTranslation(&move, shift, 0.0f, 0.0f);
  g3::MatrixMultiply(&world, scale, &move);
  caption_buttons_[e].DrawMatrix(0xFFFFFFFFu, &world);
}

// Gives an empty rectangle when the slot sheet did not load, which _DrawInsideSlot takes as having
// nothing to clip to.
RECT CDataScene::_SlotRect(int entry, float shift) {
  CButton& slot = slot_buttons_[entry];
  if (!slot.IsCreated()) return RECT{0, 0, 0, 0};
  // The hit rectangle is the frame's cell where Init placed it; the frame is drawn moved by the
  // slide.
  const RECT hit = slot.GetHitRect();
  const LONG moved = static_cast<LONG>(shift);
  return RECT{hit.left + moved, hit.top, hit.right + moved, hit.bottom};
}

void CDataScene::_DrawInsideSlot(int entry, float shift, const std::function<void()>& draw) {
  g3::CD3DDevice* device = g3::CD3DDeviceReference::GetD3DDevice();
  const RECT slot = _SlotRect(entry, shift);
  if (device == nullptr || slot.right <= slot.left || slot.bottom <= slot.top) {
    // No frame to stay inside (its sheet is missing), or nothing to clip with.
    draw();
    return;
  }
  // Inside the viewport in force as well: a viewport past the target is no viewport.
  const g3::CD3DViewport current = device->GetViewport();
  const RECT clip{std::max<LONG>(slot.left, static_cast<LONG>(current.X)),
                  std::max<LONG>(slot.top, static_cast<LONG>(current.Y)),
                  std::min<LONG>(slot.right, static_cast<LONG>(current.X + current.Width)),
                  std::min<LONG>(slot.bottom, static_cast<LONG>(current.Y + current.Height))};
  // A slot that has slid off the screen leaves nothing to draw. In a viewport 960 wide, a slot
  // starting at 45 and shifted by 940 begins at 985, past the right edge.
  if (clip.right <= clip.left || clip.bottom <= clip.top) return;
  g3::DrawUnderClip(device, clip, [&draw] {
    draw();
    return true;
  });
}

void CDataScene::Draw() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  const float s = _Scale();
  D3DXMATRIX scale;
  g3::MatrixScaling(&scale, s, s, 1.0f);
  // Linear filtering smooths the scaled pictures; the filter is set to point again at the end for
  // whatever is drawn next.
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  _DrawAt(background_, &scale, 0.0f, 0.0f, 0xFFFFFFFFu);
  _DrawAt(overlay_, &scale, 0.0f, 0.0f, 0xFFFFFFFFu);
  page_manager_.Draw(&scale, 0xFFFFFFFFu);

  DrawMenuEmblem(emblem_, &scale, s, 22.0f, 18.0f, emblem_turn_.GetValue(), load_ ? 1 : 0);

  const float shift = static_cast<float>(slide_offset_.GetValue());
  D3DXMATRIX move, slid;
  g3::MatrixTranslation(&move, shift, 0.0f, 0.0f);
  g3::MatrixMultiply(&slid, &scale, &move);
  // The frames are drawn in a pass of their own before the contents, so one slot's frame cannot
  // cover what is drawn for another.
  for (int e = 0; e < kEntries; ++e) {
    const D3DCOLOR c = (static_cast<D3DCOLOR>(slot_manager_.GetEntry(e).brightness) << 24) | 0x00FFFFFFu;
    slot_buttons_[e].DrawMatrix(c, &slid);
  }
  for (int e = 0; e < kEntries; ++e) _DrawSlot(&scale, e, shift);

  menu_bar_.Draw(&scale);
  // Drawn after the slots and the menu bar, so it covers pages sliding beneath it; the
  // confirmation window comes later and lies on top.
  _DrawAt(frame_, &scale, 0.0f, 0.0f, 0xFFFFFFFFu);
  confirmation_->Draw();
  if (app->m_ConfigData.GetSetting(kDataConfigBand) == 1) _DrawAt(band_, &scale, 0.0f, 720.0f, 0xFFFFFFFFu);
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}

void CDataScene::Restore() {
  page_manager_.Restore();
  slot_manager_.Restore();
  // The window does not exist before Init, so these three calls test for it.
  if (confirmation_ != nullptr) confirmation_->Restore();
}

void CDataScene::Suspend() {
  page_manager_.Suspend();
  slot_manager_.Suspend();
  if (confirmation_ != nullptr) confirmation_->Suspend();
}

void CDataScene::Resume() {
  page_manager_.Resume();
  slot_manager_.Resume();
  if (confirmation_ != nullptr) confirmation_->Resume();
}
