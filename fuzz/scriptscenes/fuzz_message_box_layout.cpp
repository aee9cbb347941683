// Reads the input as "cfg\MessageBox.ini" into the box table, then walks it again with the
// layout reader's other block forms (long buttons, glyph lines) as the screens read theirs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scriptscenes/script_message_box.h"

namespace SS = LumoGameSDK4th::GameFrameWithScript;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SS::CLayoutFileReader reader;
  reader.SetText(text);
  static SS::CGameScript_MessageBoxTask::Layout layout;
  SS::CGameScript_MessageBoxTask::ReadLayout(reader, &layout);

  reader.SetText(text);
  for (int block; (block = reader.NextBlock({"#object", "#button", "#number", "##"})) >= 0;) {
    if (block == 0) {
      SS::LayoutCellBlock cell;
      reader.ReadCellBlock(&cell);
    } else if (block == 1) {
      SS::LayoutButtonBlock button;
      reader.ReadButtonBlock(&button, true);
    } else {
      SS::LayoutGlyph glyph;
      while (reader.ReadGlyph(&glyph)) {
      }
    }
    reader.SkipToBlockEnd();
  }
  return 0;
}
