/*
 * Turns source bytes into tokens, one per call to Next. Next skips blanks and comments, notes
 * where the token starts, then picks a path by its first byte: words, numbers, strings, character
 * constants or operators. The helpers share one cursor that moves only through Advance, which
 * keeps line and column in step with it. Results are left in the public fields: token holds the
 * kind, and text, ivalue or fvalue the payload, so a caller has to copy a payload it needs before
 * asking for the next token. A lexical error makes Next return false with the message stored and
 * token still holding the previous kind.
 */
#include "squirrel/sq_lexer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace sq {

namespace {

struct Keyword {
  const char* name;
  int token;
};

// Searched linearly with exact, case-sensitive comparison, so order has no effect on the result. A
// word missing here lexes as a plain identifier.
const Keyword kKeywords[] = {
    {"while", TK_WHILE},       {"do", TK_DO},           {"if", TK_IF},
    {"else", TK_ELSE},         {"break", TK_BREAK},     {"continue", TK_CONTINUE},
    {"return", TK_RETURN},     {"null", TK_NULL},       {"function", TK_FUNCTION},
    {"local", TK_LOCAL},       {"for", TK_FOR},         {"foreach", TK_FOREACH},
    {"in", TK_IN},             {"typeof", TK_TYPEOF},
    {"delete", TK_DELETE},     {"try", TK_TRY},         {"catch", TK_CATCH},
    {"throw", TK_THROW},       {"clone", TK_CLONE},     {"yield", TK_YIELD},
    {"resume", TK_RESUME},     {"switch", TK_SWITCH},   {"case", TK_CASE},
    {"default", TK_DEFAULT},   {"this", TK_THIS},       {"class", TK_CLASS},
    {"extends", TK_EXTENDS},   {"constructor", TK_CONSTRUCTOR},
    {"instanceof", TK_INSTANCEOF}, {"vargc", TK_VARGC}, {"vargv", TK_VARGV},
    {"true", TK_TRUE},         {"false", TK_FALSE},     {"static", TK_STATIC},
    {"enum", TK_ENUM},         {"const", TK_CONST},     {"delegate", TK_DELEGATE},
    {"parent", TK_PARENT},
};

// Takes an int so that the -1 Peek gives at the end of input matches nothing. Bytes from 0x80 up
// do not match either, so they cannot be part of an identifier.
bool IsIdStart(int c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// Serves as both test and value: -1 means not a hex digit, and the end of input gives -1 too,
// which ends the digit loops.
int HexDigit(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Line and column are updated from the byte being left, so they describe the byte now under the
// cursor. Columns count bytes, and a tab counts as one. At the end of input this does nothing.
void Lexer::Advance() {
  if (p_ >= end_) return;
  if (*p_ == '\n') {
    ++line;
    column = 1;
  } else {
    ++column;
  }
  ++p_;
}

bool Lexer::Next() {
  // Saved before anything can overwrite them. At the end of input, further calls keep returning
  // true with TK_EOF.
  prevToken = token;
  prevTokenLine = tokenLine;
  newlineBefore = false;
  for (;;) {
    int c = Peek();
    if (c < 0) {
      tokenLine = line;
      tokenColumn = column;
      token = TK_EOF;
      return true;
    }
    if (c == '\n') {
      newlineBefore = true;
      Advance();
      continue;
    }
    // A zero byte counts as blank, so it never becomes a token with the value 0, which is TK_EOF.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == 0) {
      Advance();
      continue;
    }
    // Stops in front of the line feed so that the branch above sees it and sets newlineBefore.
    if (c == '/' && Peek(1) == '/') {
      while (Peek() >= 0 && Peek() != '\n') Advance();
      continue;
    }
    if (c == '/' && Peek(1) == '*') {
      Advance();
      Advance();
      for (;;) {
        if (Peek() < 0) return Fail("missing \"*/\" in comment");
        if (Peek() == '*' && Peek(1) == '/') {
          Advance();
          Advance();
          break;
        }
        if (Peek() == '\n') newlineBefore = true;
        Advance();
      }
      continue;
    }
    break;
  }
  tokenLine = line;
  tokenColumn = column;
  int c = Peek();
  if (IsIdStart(c)) {
    text.clear();
    while (IsIdStart(Peek()) || IsDigit(Peek())) {
      text.push_back((char)Peek());
      Advance();
    }
    token = TK_IDENTIFIER;
    // The whole word has been read by now, so "format" is not mistaken for "for". text keeps the
    // spelling for keywords as well.
    for (const Keyword& k : kKeywords) {
      if (text == k.name) {
        token = k.token;
        break;
      }
    }
    return true;
  }
  if (IsDigit(c)) return ReadNumber();
  if (c == '"') return ReadString('"', false);
  if (c == '@' && Peek(1) == '"') {
    // Steps over the @ because ReadString expects the cursor on the opening quote.
    Advance();
    return ReadString('"', true);
  }
  if (c == '\'') {
    Advance();
    int v = Peek();
    if (v < 0 || v == '\n') return Fail("newline in a constant");
    if (v == '\'') return Fail("empty constant");
    if (v == '\\') {
      Advance();
      if (!ReadEscape(v)) return false;
    } else {
      Advance();
    }
    if (Peek() != '\'') return Fail("constant too long");
    Advance();
    token = TK_INTEGER;
    // A byte of 0x80 or more comes out negative: 0xFF gives -1, while 'A' gives 65.
    ivalue = (SQInteger)(signed char)v;  // characters are signed bytes
    return true;
  }
  // From here c is the consumed first byte and n the one under the cursor, so a case that breaks
  // out leaves n for the next token.
  Advance();
  int n = Peek();
  auto take = [&](int t) {
    Advance();
    token = t;
    return true;
  };
  switch (c) {
    case '=':
      if (n == '=') return take(TK_EQ);
      break;
    case '!':
      if (n == '=') return take(TK_NE);
      break;
    case '<':
      if (n == '=') return take(TK_LE);
      if (n == '-') return take(TK_NEWSLOT);
      if (n == '<') return take(TK_SHL);
      if (n == '/') return take(TK_ATTR_OPEN);
      break;
    case '>':
      if (n == '=') return take(TK_GE);
      // Longest match first: the second > is consumed, then a third decides between TK_USHR and
      // TK_SHR.
      if (n == '>') {
        Advance();
        if (Peek() == '>') return take(TK_USHR);
        token = TK_SHR;
        return true;
      }
      break;
    case '&':
      if (n == '&') return take(TK_AND);
      break;
    case '|':
      if (n == '|') return take(TK_OR);
      break;
    case '+':
      if (n == '=') return take(TK_PLUSEQ);
      if (n == '+') return take(TK_PLUSPLUS);
      break;
    case '-':
      if (n == '=') return take(TK_MINUSEQ);
      if (n == '-') return take(TK_MINUSMINUS);
      break;
    case '*':
      if (n == '=') return take(TK_MULEQ);
      break;
    case '/':
      if (n == '=') return take(TK_DIVEQ);
      if (n == '>') return take(TK_ATTR_CLOSE);
      break;
    case '%':
      if (n == '=') return take(TK_MODEQ);
      break;
    case ':':
      if (n == ':') return take(TK_DOUBLE_COLON);
      break;
    case '.':
      // The cursor is on the second dot, so Peek(1) is the third. Two dots alone come out as two
      // separate '.' tokens.
      if (n == '.' && Peek(1) == '.') {
        Advance();
        return take(TK_VARPARAMS);
      }
      break;
    default:
      // Any other byte is a token of its own; the parser says what it expected instead.
      if (c < 0x20 && c != '\t') return Fail("unexpected character(control)");
      break;
  }
  // A single-byte token is its own byte value, at most 255, and so cannot collide with the named
  // tokens that start at 256.
  token = c;
  return true;
}

// After a backslash: the escaped character, or a greedy \x of one to four hex digits cut to a byte.
bool Lexer::ReadEscape(int& out) {
  int e = Peek();
  switch (e) {
    case 't': out = '\t'; break;
    case 'a': out = '\a'; break;
    case 'b': out = '\b'; break;
    case 'n': out = '\n'; break;
    case 'r': out = '\r'; break;
    case 'v': out = '\v'; break;
    case 'f': out = '\f'; break;
    // Takes a single digit: \012 gives a zero byte followed by the characters 1 and 2.
    case '0': out = 0; break;
    case '\\': out = '\\'; break;
    case '"': out = '"'; break;
    case '\'': out = '\''; break;
    case 'x': {
      Advance();
      int v = 0, n = 0;
      while (n < 4 && HexDigit(Peek()) >= 0) {
        v = v * 16 + HexDigit(Peek());
        ++n;
        Advance();
      }
      if (n == 0) return Fail("hexadecimal number expected");
      // Only the low byte survives: \x141 reads 0x141 and yields 0x41. The digits are already
      // consumed, hence the return that bypasses the final Advance.
      out = (char)v;
      return true;
    }
    default: return Fail("unrecognised escaper char");
  }
  Advance();
  return true;
}

// Verbatim strings keep backslashes and line feeds as they are, and only a doubled quote is
// special: @"a""b" gives a"b.
bool Lexer::ReadString(int delim, bool verbatim) {
  Advance();  // opening quote
  text.clear();
  for (;;) {
    int c = Peek();
    if (c < 0) return Fail("unfinished string");
    if (c == '\n' && !verbatim) return Fail("newline in a constant");
    if (c == delim) {
      Advance();
      if (verbatim && Peek() == delim) {  // "" inside a verbatim string
        text.push_back((char)delim);
        Advance();
        continue;
      }
      break;
    }
    if (c == '\\' && !verbatim) {
      Advance();
      int ch;
      if (!ReadEscape(ch)) return false;
      text.push_back((char)ch);
      continue;
    }
    text.push_back((char)c);
    Advance();
  }
  token = TK_STRING;
  return true;
}

// Integers: decimal, 0x hex (at most 8 digits), 0 followed by an octal digit for octal.
// Floats need a dot; an exponent may follow the dot only.
bool Lexer::ReadNumber() {
  if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
    Advance();
    Advance();
    uint32_t v = 0;
    int n = 0;
    while (HexDigit(Peek()) >= 0) {
      v = v * 16 + (uint32_t)HexDigit(Peek());
      ++n;
      Advance();
    }
    if (n == 0) return Fail("expected hex digits");
    // Counts digits, not magnitude, so leading zeros matter: 0x000000001 has nine digits and is
    // refused.
    if (n > 8) return Fail("too many digits for an Hex number");
    if (IsIdStart(Peek())) return Fail("invalid numeric format");
    token = TK_INTEGER;
    ivalue = (SQInteger)v;
    return true;
  }
  // "017" goes this way and gives 1 * 8 + 7 = 15. "08" and "0.5" fail the test and are read as
  // decimal below.
  if (Peek() == '0' && Peek(1) >= '0' && Peek(1) <= '7') {
    uint32_t v = 0;
    while (IsDigit(Peek())) {
      if (Peek() > '7') return Fail("invalid octal number");
      v = v * 8 + (uint32_t)(Peek() - '0');
      Advance();
    }
    if (IsIdStart(Peek()) || Peek() == '.') return Fail("invalid numeric format");
    token = TK_INTEGER;
    ivalue = (SQInteger)v;
    return true;
  }
  std::string s;
  bool isFloat = false;
  while (IsDigit(Peek())) {
    s.push_back((char)Peek());
    Advance();
  }
  if (Peek() == '.') {
    isFloat = true;
    s.push_back('.');
    Advance();
    while (IsDigit(Peek())) {
      s.push_back((char)Peek());
      Advance();
    }
    if (Peek() == 'e' || Peek() == 'E') {
      s.push_back('e');
      Advance();
      if (Peek() == '+' || Peek() == '-') {
        s.push_back((char)Peek());
        Advance();
      }
      if (!IsDigit(Peek())) return Fail("exponent expected");
      while (IsDigit(Peek())) {
        s.push_back((char)Peek());
        Advance();
      }
    }
  }
  // Rejects a letter or underscore glued to the number, such as 12ab. It also catches 1e5, since
  // an exponent is only looked for after a dot.
  if (IsIdStart(Peek())) return Fail("invalid numeric format");
  if (isFloat) {
    token = TK_FLOAT;
    fvalue = (SQFloat)strtod(s.c_str(), nullptr);
  } else {
    token = TK_INTEGER;
    uint32_t v = 0;
    // Without a dot, s holds digits only. Arithmetic is modulo 2^32, so 4294967297 becomes 1 and
    // no error is raised.
    for (char ch : s) v = v * 10 + (uint32_t)(ch - '0');  // wraps like the 32-bit conversion
    ivalue = (SQInteger)v;
  }
  return true;
}

}  // namespace sq
