/*
 * Reads a text line by line from a private copy, either whole or split into tokens. Load and
 * SetBuffer replace the copy and append one LF at index length_, so the last line ends like the
 * others. ReadRawLine moves position_ for both ReadLine and ReadTokens, so the two can be mixed
 * and continue where the other stopped. Only ReadTokens cleans the line first and counts it.
 */
#include "files/script_reader.h"

#include <cstdlib>
#include <cstring>

#include "files/file.h"
#include "files/path_parts.h"

namespace LumoGameSDK4th::Base::File {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }
bool IsLead(char c) { return detail::IsLeadByte(static_cast<unsigned char>(c)); }

// Shrinks runs of blanks to their first character and cuts the line at "//", stepping over
// double-byte characters.
std::string CleanLine(const std::string& line) {
  std::string out;
  out.reserve(line.size());
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (IsLead(c) && i + 1 < line.size()) {
      out += c;
      out += line[i + 1];
      i += 2;
    } else if (IsBlank(c)) {
      out += c;
      while (i < line.size() && IsBlank(line[i])) ++i;
    } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
      // The pair test above runs first, so only single-byte slashes start a comment.
      break;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}
}  // namespace

CScriptReader::~CScriptReader() { Free(); }

void CScriptReader::Free() {
  std::free(buffer_);
  buffer_ = nullptr;
  position_ = 0;
  length_ = 0;
}

void CScriptReader::SetBuffer(const char* text, uint32_t length) {
  Free();
  line_count_ = 0;
  buffer_ = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  // With no buffer, AtEnd is true and the read methods return false.
  if (buffer_ == nullptr) return;
  if (length > 0) std::memcpy(buffer_, text, length);
  buffer_[length] = '\n';
  length_ = length;
  position_ = 0;
}

bool CScriptReader::Load(const char* path) {
  CFile file;
  // The file is opened before Free, so a failed open leaves the earlier text and position in
  // place.
  if (!file.Load(path)) return false;
  Free();
  line_count_ = 0;
  uint32_t size = file.GetSize();
  buffer_ = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
  if (buffer_ == nullptr) return false;
  uint32_t got = size > 0 ? file.Read(buffer_, 1, size) : 0;
  // The LF goes after the bytes really read, so a short read leaves no uninitialised gap.
  buffer_[got] = '\n';
  length_ = got;
  position_ = 0;
  return true;
}

// Position length_ still holds the added LF, so the end lies beyond it. For "a\n", ReadLine
// returns "a", then an empty line, then false.
bool CScriptReader::AtEnd() const { return buffer_ == nullptr || position_ > length_; }

void CScriptReader::ReadRawLine(std::string* line) {
  line->clear();
  // The added LF sits at length_; nothing is read past it, not even by a trailing lead byte.
  const uint32_t end = length_ + 1;
  while (position_ < end) {
    char c = buffer_[position_];
    // A line break is never a trail byte: a lead byte before one stays alone, and the line ends.
    if (IsLead(c) && position_ + 1 < end && buffer_[position_ + 1] != '\n' && buffer_[position_ + 1] != '\r') {
      *line += c;
      *line += buffer_[position_ + 1];
      position_ += 2;
      continue;
    }
    if (IsLead(c)) {
      *line += c;
      ++position_;
      continue;
    }
    ++position_;
    if (c == '\n') return;
    if (c != '\r') *line += c;
  }
}

bool CScriptReader::ReadTokens(std::string* tokens, int n) {
  for (int i = 0; i < n; ++i) tokens[i].clear();
  std::string raw;
  std::string line;
  for (;;) {
    if (AtEnd()) return false;
    ReadRawLine(&raw);
    if (raw.empty()) continue;
    line = CleanLine(raw);
    if (!line.empty()) break;
  }
  // One leading space is skipped; otherwise it would end an empty first token.
  size_t i = (line[0] == ' ') ? 1 : 0;
  for (int t = 0; t < n && i < line.size(); ++t) {
    while (i < line.size()) {
      char c = line[i];
      if (IsLead(c) && i + 1 < line.size()) {
        tokens[t] += c;
        tokens[t] += line[i + 1];
        i += 2;
        continue;
      }
      ++i;
      // One separator ends one token, so "a, b" yields "a", an empty token and "b": the comma ends
      // the first, the space the second. Text after the nth token is dropped.
      if (IsSeparator(c)) break;
      tokens[t] += c;
    }
  }
  // Lines skipped above as empty or as pure comments are not counted, so this is no line number of
  // the file.
  ++line_count_;
  return true;
}

bool CScriptReader::ReadLine(std::string& line) {
  line.clear();
  if (AtEnd()) return false;
  ReadRawLine(&line);
  return true;
}

}  // namespace LumoGameSDK4th::Base::File
