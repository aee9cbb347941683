// The line-and-token reader of every text data file. Tokens are split at spaces, tabs and
// commas, "//" starts a comment, and Shift-JIS double-byte characters are never split.
#pragma once

#include <cstdint>
#include <string>

namespace LumoGameSDK4th::Base::File {

class CScriptReader {
 public:
  CScriptReader() = default;
  virtual ~CScriptReader();
  CScriptReader(const CScriptReader&) = delete;
  CScriptReader& operator=(const CScriptReader&) = delete;

  // Reads a whole file through CFile (loose or archived); false when it cannot be opened.
  bool Load(const char* path);
  // Takes a copy of a text in memory.
  void SetBuffer(const char* text, uint32_t length);
  // The next line with content, split into at most n tokens (the rest stay empty).
  bool ReadTokens(std::string* tokens, int n);
  // The next raw line, empty ones included; no cleaning, no splitting.
  bool ReadLine(std::string& line);
  // Lines returned by ReadTokens since the text was loaded.
  int GetLineCount() const { return line_count_; }

 private:
  bool AtEnd() const;
  void ReadRawLine(std::string* line);
  void Free();

  char* buffer_ = nullptr;
  uint32_t position_ = 0;
  uint32_t length_ = 0;
  int line_count_ = 0;
};

}  // namespace LumoGameSDK4th::Base::File
