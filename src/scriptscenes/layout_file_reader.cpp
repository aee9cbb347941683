/*
 * Turns layout text into numbers, names and cell or button records, one line at a time. NextBlock
 * moves the shared reader on to an opening keyword line and sets in_block_; the field readers then
 * all go through ReadField, which clears the flag at a "##" line or at the end of the text. Once
 * it is cleared, further field reads fail without consuming a line, so reads can be chained with
 * && and the caller can go straight back to NextBlock.
 */
#include "scriptscenes/layout_file_reader.h"

#include <climits>
#include <cstring>

#include "core/debug_print.h"

namespace LumoGameSDK4th::GameFrameWithScript {

bool CLayoutFileReader::Load(const char* path) {
  in_block_ = false;
  return path != nullptr && reader_.Load(path);
}

void CLayoutFileReader::SetText(const std::string& text) {
  in_block_ = false;
  reader_.SetBuffer(text.data(), static_cast<uint32_t>(text.size()));
}

// A prefix test, not equality: a token "#frame_x" also opens "#frame". An empty keyword matches
// nothing.
bool CLayoutFileReader::BeginsWith(const std::string& token, const char* keyword) {
  const size_t n = std::strlen(keyword);
  return n > 0 && token.size() >= n && token.compare(0, n, keyword) == 0;
}

int CLayoutFileReader::ParseInt(const std::string& token) {
  size_t i = 0;
  while (i < token.size() && (token[i] == ' ' || token[i] == '\t')) ++i;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  long long value = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    value = value * 10 + (token[i] - '0');
    // Limiting after each digit keeps value * 10 inside a long long however many digits follow.
    // The limit is INT_MAX + 1 rather than INT_MAX so that "-2147483648" still reads exactly,
    // while "99999999999" ends at 2147483647.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

int CLayoutFileReader::NextBlock(const std::vector<const char*>& keywords) {
  in_block_ = false;
  std::string tokens[2];
  while (reader_.ReadTokens(tokens, 2)) {
    // The first match in list order wins, so a keyword that is the beginning of another one must
    // stand after it in the list.
    for (size_t k = 0; k < keywords.size(); ++k) {
      if (BeginsWith(tokens[0], keywords[k])) {
        in_block_ = true;
        return static_cast<int>(k);
      }
    }
  }
  return -1;
}

bool CLayoutFileReader::ReadField(std::string* tokens, int n) {
  for (int i = 0; i < n; ++i) tokens[i].clear();
  if (!in_block_) return false;
  // The "##" line is consumed here, and the tokens are cleared so that its text never reaches a
  // caller as a field.
  if (!reader_.ReadTokens(tokens, n) || BeginsWith(tokens[0], "##")) {
    in_block_ = false;
    for (int i = 0; i < n; ++i) tokens[i].clear();
    return false;
  }
  return true;
}

bool CLayoutFileReader::ReadString(std::string* value) {
  std::string tokens[2];
  if (!ReadField(tokens, 2)) return false;
  *value = tokens[0];
  return true;
}

bool CLayoutFileReader::ReadPair(int* a, int* b) {
  std::string tokens[2];
  if (!ReadField(tokens, 2)) return false;
  *a = ParseInt(tokens[0]);
  *b = ParseInt(tokens[1]);
  return true;
}

bool CLayoutFileReader::ReadPlace(int* x, int* y) {
  if (!ReadPair(x, y)) return false;
  for (int* v : {x, y}) {
    if (*v >= -kMaxPlace && *v <= kMaxPlace) continue;
    const int limited = *v < 0 ? -kMaxPlace : kMaxPlace;
    Base::Auxiliary::DebugPrint("CLayoutFileReader: 位置 %d は範囲外です -> %d", *v, limited);
    *v = limited;
  }
  return true;
}

bool CLayoutFileReader::ReadGlyph(LayoutGlyph* glyph) {
  std::string tokens[5];
  if (!ReadField(tokens, 5)) return false;
  glyph->file = tokens[0];
  glyph->columns = ParseInt(tokens[1]);
  glyph->rows = ParseInt(tokens[2]);
  glyph->column = ParseInt(tokens[3]);
  glyph->row = ParseInt(tokens[4]);
  return true;
}

bool CLayoutFileReader::ReadCellBlock(LayoutCellBlock* cell) {
  return ReadString(&cell->file) && ReadPlace(&cell->x, &cell->y) && ReadPair(&cell->columns, &cell->rows) &&
         ReadPair(&cell->column, &cell->row);
}

bool CLayoutFileReader::ReadButtonBlock(LayoutButtonBlock* button, bool withHelp) {
  if (!ReadString(&button->file) || !ReadPlace(&button->x, &button->y) ||
      !ReadPair(&button->columns, &button->rows))
    return false;
  for (auto& cell : button->cells) {
    if (!ReadPair(&cell[0], &cell[1])) return false;
  }
  if (!withHelp) return true;
  if (!ReadString(&button->help_file) || !ReadPlace(&button->help_x, &button->help_y)) return false;
  for (auto& pair : button->unused) {
    if (!ReadPair(&pair[0], &pair[1])) return false;
  }
  // The motion line is read as a pair like the lines before it, but only its first number is kept.
  int ignored = 0;
  return ReadPair(&button->help_motion, &ignored);
}

// Does nothing when the block has already ended, so it cannot eat lines of the next one. If the
// "##" line is absent, it runs on through the following blocks to the next "##" or the end of the
// text.
void CLayoutFileReader::SkipToBlockEnd() {
  std::string tokens[2];
  while (ReadField(tokens, 2)) {
  }
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
