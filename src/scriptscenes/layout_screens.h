// What the save/load screen, the two galleries, the picture viewer and the music room read from
// their layout files, kept as plain data so that reading is apart from building sprites.
// Every file uses the grammar of CLayoutFileReader; blocks that repeat (buttons, page pictures,
// "#object") are kept in file order so the screen can apply them as the file gives them.
#pragma once

#include <string>
#include <vector>

#include "scriptscenes/layout_file_reader.h"

namespace LumoGameSDK4th::GameFrameWithScript {

// Page grids and table sizes every slot screen shares.
struct LayoutPageGrid {
  static constexpr int kMaxSlots = 500;
  int columns = 0, rows = 0;
  // Slots a page shows: none for a grid without columns or rows, never more than the tables hold.
  int SlotCount() const;
  // Pages for a number of entries, at least one; one for a grid without slots.
  int PageCount(int entries) const;
};

// The slot layout of "#frame": back and front frames, thumbnails and (galleries) previews.
struct SlotFrameLayout {
  std::string back_file, front_file;
  int back_grid[2] = {};
  int back_cells[5][2] = {};
  int front_grid[2] = {};
  int front_cells[5][2] = {};
  int back_origin[2] = {}, back_step[2] = {};
  int front_origin[2] = {}, front_step[2] = {};
  int thumb_origin[2] = {}, thumb_step[2] = {};
  int preview_origin[2] = {}, preview_step[2] = {};
  int preview_kind = 0;
};

// A button block with the id it fills and the button type of that id.
struct LayoutButtonEntry {
  int id = 0;
  int type = 0;
  LayoutButtonBlock block;
};

// A "#page_show_object" block: the slot is category × 10 + page.
struct LayoutPageObject {
  int index = 0;
  LayoutCellBlock cell;
};

// The blocks the slot screens share.
struct LayoutScreenCommon {
  std::vector<LayoutCellBlock> objects;
  std::vector<LayoutButtonEntry> buttons;
  std::vector<LayoutPageObject> page_objects;
};

// Keyword, id and button type of the buttons every screen of this family reads. "#button_init"
// has no id of its own and fills button 0.
struct LayoutButtonKeyword {
  const char* keyword;
  int id;
  int type;
};
extern const LayoutButtonKeyword kNavigationButtons[];
extern const int kNavigationButtonCount;
// Navigation ids and their ranges.
enum LayoutButtonId : int {
  kButtonGotoSave = 0,
  kButtonGotoLoad = 1,
  kButtonGotoCgView = 2,
  kButtonGotoPlayView = 3,
  kButtonGotoSoundView = 4,
  kButtonGotoConfig = 5,
  kButtonGotoTitle = 6,
  kButtonGotoExit = 7,
  kButtonReturn = 8,
  kButtonCategoryFirst = 10,
  kButtonSubPageFirst = 20,
  kLayoutButtonCount = 100,
  kLayoutPreviewCount = 110,
};

// "cfg\DataScene.ini".
struct DataSceneLayout {
  static constexpr int kMaxPhaseGlyphs = 200;
  LayoutPageGrid grid;
  SlotFrameLayout frame;
  bool has_background = false;
  LayoutCellBlock background[2];  // save mode, load mode
  // Number displays: slot number, date, time; glyphs given and places.
  bool has_number[3] = {};
  LayoutGlyph glyphs[3][13];
  std::vector<std::pair<int, int>> places[3];
  int phase_position[2] = {};
  std::vector<LayoutGlyph> phase_glyphs;
  LayoutScreenCommon common;
};

// "cfg\CgViewScene.ini" and "cfg\PlayViewScene.ini".
struct GalleryLayout {
  LayoutPageGrid grid;
  SlotFrameLayout frame;
  LayoutScreenCommon common;
};

// "cfg\SoundViewScene.ini".
struct SoundViewLayout {
  LayoutPageGrid grid;
  int first[2] = {}, step[2] = {}, caption[2] = {};
  bool has_state[3] = {};
  LayoutCellBlock states[3];  // play, pause, stop
  LayoutScreenCommon common;
};

// "cfg\CgViewSceneInner.ini".
struct CgViewerLayout {
  static constexpr int kGlyphCount = 11;
  static constexpr int kPlaceCount = 5;
  bool has_plate = false;
  LayoutCellBlock plate;
  bool has_number = false;
  LayoutGlyph glyphs[kGlyphCount];
  int places[kPlaceCount][2] = {};
  std::vector<LayoutButtonEntry> buttons;  // ids 0 to 4
};

void ReadDataSceneLayout(CLayoutFileReader& reader, DataSceneLayout* layout);
void ReadGalleryLayout(CLayoutFileReader& reader, GalleryLayout* layout);
void ReadSoundViewLayout(CLayoutFileReader& reader, SoundViewLayout* layout);
void ReadCgViewerLayout(CLayoutFileReader& reader, CgViewerLayout* layout);

}  // namespace LumoGameSDK4th::GameFrameWithScript
