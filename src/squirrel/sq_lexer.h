// Tokens of the language. Source text is read byte by byte, as the language defines it: inside a
// string literal a Shift-JIS trail byte 0x5C starts an escape like any backslash.
#pragma once

#include <string>

#include "squirrel/squirrel.h"

namespace sq {

enum Token : int {
  TK_EOF = 0,
  TK_IDENTIFIER = 256, TK_STRING, TK_INTEGER, TK_FLOAT,
  // keywords
  TK_WHILE, TK_DO, TK_IF, TK_ELSE, TK_BREAK, TK_CONTINUE, TK_RETURN, TK_NULL, TK_FUNCTION,
  TK_LOCAL, TK_FOR, TK_FOREACH, TK_IN, TK_TYPEOF, TK_DELETE, TK_TRY, TK_CATCH,
  TK_THROW, TK_CLONE, TK_YIELD, TK_RESUME, TK_SWITCH, TK_CASE, TK_DEFAULT, TK_THIS, TK_CLASS,
  TK_EXTENDS, TK_CONSTRUCTOR, TK_INSTANCEOF, TK_VARGC, TK_VARGV, TK_TRUE, TK_FALSE, TK_STATIC,
  TK_ENUM, TK_CONST, TK_DELEGATE, TK_PARENT,
  // operators
  TK_EQ, TK_NE, TK_LE, TK_GE, TK_AND, TK_OR, TK_NEWSLOT, TK_PLUSEQ, TK_MINUSEQ, TK_MULEQ,
  TK_DIVEQ, TK_MODEQ, TK_PLUSPLUS, TK_MINUSMINUS, TK_SHL, TK_SHR, TK_USHR, TK_DOUBLE_COLON,
  TK_ATTR_OPEN, TK_ATTR_CLOSE, TK_VARPARAMS,
};

class Lexer {
 public:
  Lexer(const char* src, SQInteger size) : end_(src + size), p_(src) {}
  // Reads the next token; false on a lexical error (message in error()).
  bool Next();
  int token = TK_EOF;
  int prevToken = TK_EOF;
  bool newlineBefore = false;  // a line feed came between the previous token and this one
  std::string text;            // identifier or string literal
  SQInteger ivalue = 0;
  SQFloat fvalue = 0;
  int line = 1;
  int column = 1;
  int tokenLine = 1;
  int prevTokenLine = 1;  // line of the token consumed last
  int tokenColumn = 1;
  const std::string& error() const { return error_; }

 private:
  int Peek(int off = 0) const { return p_ + off < end_ ? (unsigned char)p_[off] : -1; }
  void Advance();
  bool Fail(const char* msg) {
    error_ = msg;
    return false;
  }
  bool ReadString(int delim, bool verbatim);
  bool ReadEscape(int& out);
  bool ReadNumber();
  const char* end_;
  const char* p_;
  std::string error_;
};

}  // namespace sq
