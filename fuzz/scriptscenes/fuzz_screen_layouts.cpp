// The layout files of the save/load screen, the two galleries, the picture viewer and the music
// room. The first byte chooses the file kind; the rest is the file's text. Besides not
// crashing, what is read must stay inside the screens' tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scriptscenes/data_scene_script.h"
#include "scriptscenes/layout_screens.h"

namespace SS = LumoGameSDK4th::GameFrameWithScript;

namespace {

void CheckCommon(const SS::LayoutScreenCommon& common) {
  for (const auto& b : common.buttons) {
    if (b.id < 0 || b.id >= SS::kLayoutButtonCount) std::abort();
  }
  for (const auto& p : common.page_objects) {
    if (p.index < 0 || p.index >= 100) std::abort();
  }
}

void CheckGrid(const SS::LayoutPageGrid& grid) {
  const int n = grid.SlotCount();
  if (n < 0 || n > SS::LayoutPageGrid::kMaxSlots) std::abort();
  if (grid.PageCount(0) < 1 || grid.PageCount(1000000) < 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  SS::CLayoutFileReader reader;
  reader.SetText(text);
  switch (data[0] % 4) {
    case 0: {
      SS::DataSceneLayout layout;
      SS::ReadDataSceneLayout(reader, &layout);
      CheckGrid(layout.grid);
      CheckCommon(layout.common);
      if (layout.phase_glyphs.size() > SS::DataSceneLayout::kMaxPhaseGlyphs) std::abort();
      // The details of the first slot of a far page, with the read values as the saved date.
      SS::DataSlotSummary slot;
      slot.saved = true;
      for (int i = 0; i < SS::DataSlotSummary::kSystemEntries; ++i) slot.system[i] = layout.frame.back_cells[i % 5][0];
      for (const auto& g : SS::DataSceneDetailGlyphs(layout.grid.SlotCount() * 9 + 1, slot)) {
        if (g.display < 0 || g.display > 3 || g.glyph < 0 || g.glyph >= SS::DataSceneLayout::kMaxPhaseGlyphs) std::abort();
      }
      break;
    }
    case 1: {
      SS::GalleryLayout layout;
      SS::ReadGalleryLayout(reader, &layout);
      CheckGrid(layout.grid);
      CheckCommon(layout.common);
      break;
    }
    case 2: {
      SS::CgViewerLayout layout;
      SS::ReadCgViewerLayout(reader, &layout);
      for (const auto& b : layout.buttons) {
        if (b.id < 0 || b.id >= 5) std::abort();
      }
      break;
    }
    default: {
      SS::SoundViewLayout layout;
      SS::ReadSoundViewLayout(reader, &layout);
      CheckGrid(layout.grid);
      CheckCommon(layout.common);
      break;
    }
  }
  return 0;
}
