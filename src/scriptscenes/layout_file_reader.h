// The reader of the script frame's layout files (message box, configuration, save and load,
// galleries, viewer, sound room). They share one grammar: a line whose first token begins with
// a "#" keyword opens that keyword's block, its fields follow one a line in a fixed order, and
// a line beginning with "##" ends the block early. Lines outside blocks are skipped. Blocks of
// cells ("picture / x y / columns rows / column row") and of buttons recur in every file.
#pragma once

#include <string>
#include <vector>

#include "files/script_reader.h"

namespace LumoGameSDK4th::GameFrameWithScript {

// A picture cut into a grid, one cell of it shown at a place.
struct LayoutCellBlock {
  std::string file;
  int x = 0, y = 0;
  int columns = 0, rows = 0;
  int column = 0, row = 0;
};

// A button on a cell grid: five state cells (normal, mouse-over, selected, selected and
// mouse-over, disabled), and in the screens' long form a help picture with its place and motion.
struct LayoutButtonBlock {
  std::string file;
  int x = 0, y = 0;
  int columns = 0, rows = 0;
  int cells[5][2] = {};
  std::string help_file;
  int help_x = 0, help_y = 0;
  int unused[2][2] = {};
  int help_motion = 0;
};

// A glyph line: picture columns rows column row.
struct LayoutGlyph {
  std::string file;
  int columns = 0, rows = 0;
  int column = 0, row = 0;
};

class CLayoutFileReader {
 public:
  // False when the file cannot be read (loose or archived).
  bool Load(const char* path);
  void SetText(const std::string& text);

  // Skips lines until one whose first token begins with one of the keywords (tested in the
  // given order) and opens its block; the keyword's index, or -1 at the end of the text.
  int NextBlock(const std::vector<const char*>& keywords);
  // True while the current block has not ended.
  bool InBlock() const { return in_block_; }

  // The next field line of the block split into n tokens (missing ones empty). A line whose
  // first token begins with "##", or the end of the text, ends the block: false.
  bool ReadField(std::string* tokens, int n);
  bool ReadString(std::string* value);
  // Two decimal numbers; a missing one reads 0.
  bool ReadPair(int* a, int* b);
  // A pair that places something on the screen (a position, a step between slots): each
  // number within +-kMaxPlace, a number beyond it stopping there with a debug line, so that
  // sums of places, steps and sizes stay within an int.
  static constexpr int kMaxPlace = 1000000;
  bool ReadPlace(int* x, int* y);
  bool ReadGlyph(LayoutGlyph* glyph);
  // Each field is written as it is read, so a block that ends early leaves the rest as they
  // were. False when the block ended before the last field.
  bool ReadCellBlock(LayoutCellBlock* cell);
  // The short form (8 lines: picture, place, grid, five cells) or the long one (13 lines: the
  // help picture, its place, two unused pairs and the help motion follow).
  bool ReadButtonBlock(LayoutButtonBlock* button, bool withHelp);
  // Skips the rest of the block up to and including its "##" line.
  void SkipToBlockEnd();

  // "%d" reading: optional sign and digits, the rest ignored; no digits read 0. Values past
  // the int range stop at its ends.
  static int ParseInt(const std::string& token);
  static bool BeginsWith(const std::string& token, const char* keyword);

 private:
  Base::File::CScriptReader reader_;
  bool in_block_ = false;
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
