/*
 * Reads the layout texts of the save and load screen, the galleries, the music room and the
 * picture viewer into plain layout structures. Each reader builds one keyword list, loops over
 * NextBlock and branches on the returned index, so the order of the list and the branch numbers
 * have to agree. Buttons, objects and page pictures are appended to lists, while single items such
 * as a frame or plate are overwritten by a later block of the same keyword. A block that ends
 * early keeps the fields read so far.
 */
#include "scriptscenes/layout_screens.h"

#include <algorithm>

namespace LumoGameSDK4th::GameFrameWithScript {

// Keyword, button id and button type. The ids are places in the screens' button array: 10 to 19
// for categories and 20 to 29 for sub-pages. "#button_init" reuses the id of "#button_gotosave",
// so a layout file should hold only one of the two.
const LayoutButtonKeyword kNavigationButtons[] = {
    {"#button_gotosave", kButtonGotoSave, 3},
    {"#button_gotoload", kButtonGotoLoad, 3},
    {"#button_gotocgview", kButtonGotoCgView, 3},
    {"#button_gotoplayview", kButtonGotoPlayView, 3},
    {"#button_gotosoundview", kButtonGotoSoundView, 3},
    {"#button_gotoconfig", kButtonGotoConfig, 3},
    {"#button_gototitle", kButtonGotoTitle, 3},
    {"#button_gotoexit", kButtonGotoExit, 3},
    {"#button_return", kButtonReturn, 4},
    {"#button_init", kButtonGotoSave, 3},
    {"#button_category_page01", 10, 3},
    {"#button_category_page02", 11, 3},
    {"#button_category_page03", 12, 3},
    {"#button_category_page04", 13, 3},
    {"#button_category_page05", 14, 3},
    {"#button_category_page06", 15, 3},
    {"#button_category_page07", 16, 3},
    {"#button_category_page08", 17, 3},
    {"#button_category_page09", 18, 3},
    {"#button_category_page10", 19, 3},
    {"#button_sub_page01", 20, 0},
    {"#button_sub_page02", 21, 0},
    {"#button_sub_page03", 22, 0},
    {"#button_sub_page04", 23, 0},
    {"#button_sub_page05", 24, 0},
    {"#button_sub_page06", 25, 0},
    {"#button_sub_page07", 26, 0},
    {"#button_sub_page08", 27, 0},
    {"#button_sub_page09", 28, 0},
    {"#button_sub_page10", 29, 0},
};
const int kNavigationButtonCount = static_cast<int>(sizeof(kNavigationButtons) / sizeof(kNavigationButtons[0]));

namespace {

// The ids carry on after the navigation table, which ends at 29, because the music room reads both
// tables into one list.
const LayoutButtonKeyword kSoundRoomButtons[] = {
    {"#button_play", 30, 3},  {"#button_pause", 31, 3}, {"#button_stop", 32, 3},   {"#button_prev", 33, 4},
    {"#button_next", 34, 4},  {"#button_random", 35, 5}, {"#button_repeat", 36, 5},
};
// These ids start again at 0 because the viewer does not read the navigation table; they mean
// something else there than on the other screens.
const LayoutButtonKeyword kViewerButtons[] = {
    {"#button_auto", 0, 5}, {"#button_nextsub", 1, 4}, {"#button_nextcg", 2, 4},
    {"#button_win", 3, 4},  {"#button_exit", 4, 4},
};

// The keyword list of a screen: its own keywords first, then the given buttons, then the rest.
struct ScreenKeywords {
  std::vector<const char*> words;
  // Index in words where the buttons begin: words[buttons_first + i] is the keyword of buttons[i].
  // Tables have to be added one after another, with no other word between them, or the two lists
  // drift apart.
  int buttons_first = 0;
  std::vector<LayoutButtonKeyword> buttons;
};

void AddButtonKeywords(ScreenKeywords* keys, const LayoutButtonKeyword* table, int count) {
  for (int i = 0; i < count; ++i) {
    keys->words.push_back(table[i].keyword);
    keys->buttons.push_back(table[i]);
  }
}

// The button of a keyword index, or null when the index is not a button's.
const LayoutButtonKeyword* ButtonOfKeyword(const ScreenKeywords& keys, int k) {
  // On the save and load screen seven words come first, so keyword index 9 gives b = 2, which is
  // "#button_gotocgview". Indexes before or after the buttons fall outside the range and give
  // null.
  const int b = k - keys.buttons_first;
  return b >= 0 && b < static_cast<int>(keys.buttons.size()) ? &keys.buttons[static_cast<size_t>(b)] : nullptr;
}

void ReadButtonEntry(CLayoutFileReader& reader, const LayoutButtonKeyword& key, std::vector<LayoutButtonEntry>* out) {
  LayoutButtonEntry entry;
  entry.id = key.id;
  entry.type = key.type;
  // The skip is needed only after a whole read; a failed one means that the block has already
  // ended. The entry is kept either way, with zeros and empty names for the lines that did not
  // come.
  if (reader.ReadButtonBlock(&entry.block, true)) reader.SkipToBlockEnd();
  out->push_back(entry);
}

void ReadObjectEntry(CLayoutFileReader& reader, std::vector<LayoutCellBlock>* out) {
  // A fresh cell for each block, so a short block cannot inherit values from the one before.
  LayoutCellBlock cell;
  if (reader.ReadCellBlock(&cell)) reader.SkipToBlockEnd();
  out->push_back(cell);
}

// Category and page outside 0..9 name no page picture: the block is read and dropped.
void ReadPageObjectEntry(CLayoutFileReader& reader, std::vector<LayoutPageObject>* out) {
  int category = 0, page = 0;
  LayoutPageObject entry;
  const bool whole = reader.ReadPair(&category, &page) && reader.ReadCellBlock(&entry.cell);
  if (whole) reader.SkipToBlockEnd();
  // Tested only after the block has been read to its end, so a dropped entry leaves the reader in
  // the right place.
  if (category < 0 || category > 9 || page < 0 || page > 9) return;
  // Category 3, page 7 becomes 37; the range test above keeps the index within 0 to 99.
  entry.index = category * 10 + page;
  out->push_back(entry);
}

bool ReadPairs(CLayoutFileReader& reader, int (*pairs)[2], int count) {
  for (int i = 0; i < count; ++i) {
    if (!reader.ReadPair(&pairs[i][0], &pairs[i][1])) return false;
  }
  return true;
}

// The slot part of "#frame"; the galleries add the preview origin, step and kind.
bool ReadSlotFrame(CLayoutFileReader& reader, SlotFrameLayout* f, bool previews) {
  // The lines follow in a fixed order: two file names, the back grid and its five cells, the front
  // grid and its five cells, then six places, 20 lines in all. The previews add three more. The
  // back comes first throughout.
  if (!reader.ReadString(&f->back_file) || !reader.ReadString(&f->front_file)) return false;
  if (!reader.ReadPair(&f->back_grid[0], &f->back_grid[1]) || !ReadPairs(reader, f->back_cells, 5)) return false;
  if (!reader.ReadPair(&f->front_grid[0], &f->front_grid[1]) || !ReadPairs(reader, f->front_cells, 5)) return false;
  // This is the line order of the file; changing it would put values in the wrong fields without
  // an error.
  int* places[] = {f->back_origin, f->back_step, f->front_origin, f->front_step, f->thumb_origin, f->thumb_step};
  for (int* p : places) {
    if (!reader.ReadPlace(&p[0], &p[1])) return false;
  }
  if (!previews) return true;
  if (!reader.ReadPlace(&f->preview_origin[0], &f->preview_origin[1]) ||
      !reader.ReadPlace(&f->preview_step[0], &f->preview_step[1]))
    return false;
  // The kind shares its line format with the pairs; the second number is dropped.
  int ignored = 0;
  return reader.ReadPair(&f->preview_kind, &ignored);
}

// Glyph lines, then place lines; a "##" among the glyphs ends the block before the places.
void ReadNumberBlock(CLayoutFileReader& reader, LayoutGlyph* glyphs, int glyphCount, int placeCount,
                     std::vector<std::pair<int, int>>* places) {
  for (int i = 0; i < glyphCount; ++i) {
    if (!reader.ReadGlyph(&glyphs[i])) return;
  }
  // Sized only once all glyphs are there. places is thus left as the caller passed it when the
  // glyphs break off, and otherwise has exactly placeCount entries, with 0, 0 for lines that did
  // not come.
  places->assign(static_cast<size_t>(placeCount), {0, 0});
  for (auto& place : *places) {
    if (!reader.ReadPlace(&place.first, &place.second)) return;
  }
  reader.SkipToBlockEnd();
}

}  // namespace

int LayoutPageGrid::SlotCount() const {
  if (columns <= 0 || rows <= 0) return 0;
  // Multiplied as long long because the file's numbers may be as large as an int: 100000 by 100000
  // would not fit. The result is limited to the slots the sprite arrays hold.
  const long long n = static_cast<long long>(columns) * rows;
  return n > kMaxSlots ? kMaxSlots : static_cast<int>(n);
}

int LayoutPageGrid::PageCount(int entries) const {
  const int n = SlotCount();
  if (n == 0 || entries <= 0) return 1;
  // Rounds up: 25 entries on 12 slots give (25 + 11) / 12 = 3 pages. An empty list or grid still
  // counts as one page, which also avoids dividing by zero.
  return (entries + n - 1) / n;
}

void ReadDataSceneLayout(CLayoutFileReader& reader, DataSceneLayout* layout) {
  ScreenKeywords keys;
  // The positions here are the case numbers of the switch below; a new word in the middle shifts
  // them all.
  keys.words = {"#frame", "#object", "#data_bg", "#number_data_no", "#number_date", "#number_time", "#number_phase"};
  keys.buttons_first = static_cast<int>(keys.words.size());
  AddButtonKeywords(&keys, kNavigationButtons, kNavigationButtonCount);
  // The word after the last button, here 7 + 30 = 37. Taking the size just before the push keeps
  // it right when a button table grows.
  const int pageObject = static_cast<int>(keys.words.size());
  keys.words.push_back("#page_show_object");
  // Glyph and place counts of the data number, date and time blocks, in that order; index d below
  // picks the column.
  static constexpr int kGlyphs[3] = {10, 13, 13};
  static constexpr int kPlaces[3] = {3, 11, 9};
  for (int k; (k = reader.NextBlock(keys.words)) >= 0;) {
    switch (k) {
      case 0:
        // Here the grid size is the first line of "#frame" itself, while the galleries have a
        // block of their own for it.
        if (reader.ReadPair(&layout->grid.columns, &layout->grid.rows) && ReadSlotFrame(reader, &layout->frame, false))
          reader.SkipToBlockEnd();
        break;
      case 1: ReadObjectEntry(reader, &layout->common.objects); break;
      case 2: {
        LayoutCellBlock sets[2];
        // The second set is read only when the first is complete. The background is marked present
        // in either case, and a set that was not reached stays at its defaults.
        if (reader.ReadCellBlock(&sets[0]) && reader.ReadCellBlock(&sets[1])) reader.SkipToBlockEnd();
        layout->has_background = true;
        layout->background[0] = sets[0];
        layout->background[1] = sets[1];
        break;
      }
      case 3:
      case 4:
      case 5: {
        const int d = k - 3;
        layout->has_number[d] = true;
        // Clears what an earlier block of the same keyword left, so that a short second block does
        // not mix with it.
        for (auto& g : layout->glyphs[d]) g = LayoutGlyph();
        layout->places[d].clear();
        ReadNumberBlock(reader, layout->glyphs[d], kGlyphs[d], kPlaces[d], &layout->places[d]);
        break;
      }
      case 6: {
        // Without a position line the glyphs of an earlier block are kept, since the clearing
        // comes after this test.
        if (!reader.ReadPlace(&layout->phase_position[0], &layout->phase_position[1])) break;
        layout->phase_glyphs.clear();
        // Takes glyph lines until the block ends, so the reader is already past it and no skip is
        // needed.
        for (LayoutGlyph g; reader.ReadGlyph(&g); g = LayoutGlyph()) {
          // Glyphs past the table are read and dropped.
          if (static_cast<int>(layout->phase_glyphs.size()) < DataSceneLayout::kMaxPhaseGlyphs)
            layout->phase_glyphs.push_back(g);
        }
        break;
      }
      default:
        // pageObject is computed at run time and cannot be a case label, so it is tested here
        // together with the buttons.
        if (k == pageObject) {
          ReadPageObjectEntry(reader, &layout->common.page_objects);
        } else if (const LayoutButtonKeyword* b = ButtonOfKeyword(keys, k)) {
          ReadButtonEntry(reader, *b, &layout->common.buttons);
        }
        break;
    }
  }
}

// Same scheme as the save and load reader, but the grid comes from "#page_frame_num" and "#frame"
// also carries the preview origin, step and kind. The two blocks may come in either order.
void ReadGalleryLayout(CLayoutFileReader& reader, GalleryLayout* layout) {
  ScreenKeywords keys;
  keys.words = {"#page_frame_num", "#frame", "#object"};
  keys.buttons_first = static_cast<int>(keys.words.size());
  AddButtonKeywords(&keys, kNavigationButtons, kNavigationButtonCount);
  const int pageObject = static_cast<int>(keys.words.size());
  keys.words.push_back("#page_show_object");
  for (int k; (k = reader.NextBlock(keys.words)) >= 0;) {
    if (k == 0) {
      if (reader.ReadPair(&layout->grid.columns, &layout->grid.rows)) reader.SkipToBlockEnd();
    } else if (k == 1) {
      if (ReadSlotFrame(reader, &layout->frame, true)) reader.SkipToBlockEnd();
    } else if (k == 2) {
      ReadObjectEntry(reader, &layout->common.objects);
    } else if (k == pageObject) {
      ReadPageObjectEntry(reader, &layout->common.page_objects);
    } else if (const LayoutButtonKeyword* b = ButtonOfKeyword(keys, k)) {
      ReadButtonEntry(reader, *b, &layout->common.buttons);
    }
  }
}

void ReadSoundViewLayout(CLayoutFileReader& reader, SoundViewLayout* layout) {
  ScreenKeywords keys;
  keys.words = {"#page_sound", "#object", "#state_play", "#state_pause", "#state_stop"};
  keys.buttons_first = static_cast<int>(keys.words.size());
  AddButtonKeywords(&keys, kNavigationButtons, kNavigationButtonCount);
  // Added directly after the navigation table, so that one buttons_first serves both.
  AddButtonKeywords(&keys, kSoundRoomButtons, static_cast<int>(std::size(kSoundRoomButtons)));
  const int pageObject = static_cast<int>(keys.words.size());
  keys.words.push_back("#page_show_object");
  for (int k; (k = reader.NextBlock(keys.words)) >= 0;) {
    if (k == 0) {
      // Four lines: grid, first place, step and caption place. If the block breaks off, the values
      // already read stay and the rest keep what the layout held before.
      if (reader.ReadPair(&layout->grid.columns, &layout->grid.rows) &&
          reader.ReadPlace(&layout->first[0], &layout->first[1]) && reader.ReadPlace(&layout->step[0], &layout->step[1]) &&
          reader.ReadPlace(&layout->caption[0], &layout->caption[1]))
        reader.SkipToBlockEnd();
    } else if (k == 1) {
      ReadObjectEntry(reader, &layout->common.objects);
    } else if (k >= 2 && k <= 4) {
      LayoutCellBlock cell;
      if (reader.ReadCellBlock(&cell)) reader.SkipToBlockEnd();
      // Index 0 is play, 1 pause and 2 stop, following the keyword order. A short block still sets
      // the flag, with the cell's unread fields at zero.
      layout->has_state[k - 2] = true;
      layout->states[k - 2] = cell;
    } else if (k == pageObject) {
      ReadPageObjectEntry(reader, &layout->common.page_objects);
    } else if (const LayoutButtonKeyword* b = ButtonOfKeyword(keys, k)) {
      ReadButtonEntry(reader, *b, &layout->common.buttons);
    }
  }
}

// This screen has no navigation buttons, objects or page pictures, so other keywords in its file
// are skipped as ordinary lines.
void ReadCgViewerLayout(CLayoutFileReader& reader, CgViewerLayout* layout) {
  ScreenKeywords keys;
  keys.words = {"#plate", "#number"};
  keys.buttons_first = static_cast<int>(keys.words.size());
  AddButtonKeywords(&keys, kViewerButtons, static_cast<int>(std::size(kViewerButtons)));
  for (int k; (k = reader.NextBlock(keys.words)) >= 0;) {
    if (k == 0) {
      LayoutCellBlock cell;
      if (reader.ReadCellBlock(&cell)) reader.SkipToBlockEnd();
      layout->has_plate = true;
      layout->plate = cell;
    } else if (k == 1) {
      layout->has_number = true;
      for (auto& g : layout->glyphs) g = LayoutGlyph();
      // A local list, because ReadNumberBlock sizes a vector while the layout holds a fixed array.
      // If the glyph lines break off it stays empty, and the layout's places are left unchanged.
      std::vector<std::pair<int, int>> places;
      ReadNumberBlock(reader, layout->glyphs, CgViewerLayout::kGlyphCount, CgViewerLayout::kPlaceCount, &places);
      for (size_t i = 0; i < places.size() && i < CgViewerLayout::kPlaceCount; ++i) {
        layout->places[i][0] = places[i].first;
        layout->places[i][1] = places[i].second;
      }
    } else if (const LayoutButtonKeyword* b = ButtonOfKeyword(keys, k)) {
      ReadButtonEntry(reader, *b, &layout->buttons);
    }
  }
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
