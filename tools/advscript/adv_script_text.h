// Our compiler of ADV scripts from their text form, and the dumper back to it. The text form
// is described in README.md beside this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace advtext {

// What the game's message window shows of a message: lines of `columns` bytes of Shift-JIS (a
// full-width character is two) and `lines` of them, as cfg\init.ini gives them ("MsgMaxCharNum",
// "MsgMaxLineNum").
struct MessageWindow {
  int columns = 0;
  int lines = 0;
};

// A message (its stored Shift-JIS bytes) as the message window lays it out: a line ends at a
// line feed, and before a character that starts at or past `columns` bytes (a full-width
// character may start on the last column and end one past it); a line feed just after such a
// wrap starts no further line; carriage returns are dropped. Characters past `line_limit` lines
// are never shown.
struct MessageLayout {
  int lines = 0;       // lines that hold a character
  std::string hidden;  // the text from the first character that is not shown; empty when all is
};
MessageLayout LayOutMessage(std::string_view stored, int columns, int line_limit);

// The message window of an init.ini's text. False when either key is missing or not above 0;
// `error` then says which.
bool ReadMessageWindow(std::string_view settings, MessageWindow* window, std::string* error);

// Compiles a source in the text form (UTF-8) into a compiled ADV script. False when the
// source has errors; `errors` then holds one "name:line: message" line for each. With `made`
// (the Windows-form names of every file the game folder will hold), a picture, sound, movie or
// voice that a command names and that is not among them is an error too. With `window`, a
// message that the window cannot show whole gets a "name:line: warning: message" line in
// `warnings`; warnings do not fail the compile.
bool Compile(std::string_view source, const std::string& source_name, std::vector<uint8_t>* out,
             std::string* errors, const std::set<std::string>* made = nullptr,
             const MessageWindow* window = nullptr, std::string* warnings = nullptr);

// The text form of a compiled script; compiling it gives the same bytes again. False when the
// bytes are not a whole compiled script (no magic, a command cut short, bytes after the last
// command); `error` then says why and `text` holds the commands that could be read.
bool Dump(const uint8_t* data, size_t size, std::string* text, std::string* error);

// The name of an opcode in the text form ("Wait", "Op23").
std::string OpcodeName(int32_t opcode);

// The compiler's table of named commands, in table order: what the author's reference is made of.
struct CommandParam {
  std::string name;
  char kind;  // 'p' integer, 's' text, 'j' further id
  int index;
  bool required;
  bool ranged;  // by name, the compiler takes only min..max (the range the reference gives)
  int32_t min;
  int32_t max;
};
struct CommandInfo {
  int32_t opcode;
  std::string name;
  std::vector<CommandParam> params;
};
std::vector<CommandInfo> CommandTable();

}  // namespace advtext
