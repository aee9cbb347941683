/*
 * Turns the text form of an ADV script into its binary form and back, and lays out messages as the
 * message window does. Compile runs a Compiler, which parses one statement a line into Command
 * records, checks them once the source reads without error, and then gives ids, resolves labels
 * and writes the commands. Dump reads stored commands and hands them to a Dumper, whose text uses
 * parameter names where the compiler takes the value by name and numbers elsewhere. Both sides
 * share one Table, parsed from kOpcodes on first use, so a change there alters both directions.
 */
#include "adv_script_text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "talk/adv_script_format.h"

namespace advtext {

namespace fmt = LumoGameSDK4th::GameLibrary::advscript;

namespace {

// ---------------------------------------------------------------------------------------------
// The opcodes of the text form and the names of their parameters: pN is integer parameter N,
// sN string parameter N, jN further id N; a trailing ! marks a parameter the command cannot do
// without (the picture or sound to load, the text to show), and :LO-HI the values it takes when
// written by name (the player does nothing with another, or not what the author meant; the
// reference prints these ranges). Every command also takes p0..p31 and s0..s31, unchecked.

struct OpcodeEntry {
  // The params string is parsed by Table's constructor without checks: items are name=letter and
  // index, then an optional range, then an optional !, with exactly one blank between items and
  // none at the ends.
  int opcode;
  const char* name;
  const char* params;
};

// The pieces below join as adjacent string literals, so "motion=p5" MOTION " ms=p6" becomes
// motion=p5:0-43 ms=p6. A piece added after another must therefore bring its own leading blank.
#define COLOUR ":0-255"
#define MOTION ":0-43"  // the motion kinds
#define CHANNEL "ch=p0:0-29"
#define BLEND ":0-2"
#define SPRITE_PLACE "mode=p0:0-3 x=p1 y=p2 layer=p3"
#define SPRITE_SHOW SPRITE_PLACE " animate=p4:0-1 motion=p5" MOTION " ms=p6 file=s0!"
#define MESSAGE "name=s0 text=s1! voice=s2 volume=p0 pan=p1"
#define SCROLL "layer=p0 speed=p3 blend=p4" BLEND " angle=p10 rot_cx=p11 rot_cy=p12 file=s0!"

// Opcodes and names must be unique, compared without case for names: Table keeps the first entry
// of a repeated one and lookups never reach the second. CommandTable lists the commands in this
// order.
constexpr OpcodeEntry kOpcodes[] = {
    {fmt::kOpComment, "Comment", ""},
    {fmt::kOpWait, "Wait", "ms=p0 fixed=p1 click=p2 left=p3 right=p4"},
    {fmt::kOpShowMsgWindow, "ShowMsgWindow", ""},
    {fmt::kOpHideMsgWindow, "HideMsgWindow", ""},
    {fmt::kOpShowMsg, "ShowMsg", MESSAGE},
    {fmt::kOpShowBalloon, "ShowBalloon", ""},
    {fmt::kOpHideBalloon, "HideBalloon", ""},
    {fmt::kOpHideAllBalloon, "HideAllBalloon", ""},
    {fmt::kOpUpdateCg, "UpdateCg", "trans=p0:0-55 ms=p1 level=p2:0-255 rule=s0"},
    {fmt::kOpLoadBg, "LoadBg", "file=s0!"},
    {fmt::kOpLoadCg, "LoadCg", "file=s0!"},
    {fmt::kOpDeleteBg, "DeleteBg", "r=p0" COLOUR " g=p1" COLOUR " b=p2" COLOUR},
    {fmt::kOpLoadSc, "LoadSc", "place=p0:0-5 x=p2 y=p3 file=s0!"},
    {fmt::kOpDeleteSc, "DeleteSc", "place=p0:0-5"},
    {fmt::kOpLoadSprite, "LoadSprite", SPRITE_SHOW},
    {fmt::kOpLoadSpriteAnime, "LoadSpriteAnime", SPRITE_SHOW " frames=p7 step=p8 crossfade=p9"},
    {fmt::kOpDeleteSprite, "DeleteSprite", "layer=p0 animate=p1:0-1 motion=p2" MOTION " ms=p3"},
    {fmt::kOpChangeSpriteInfo, "ChangeSpriteInfo",
     SPRITE_PLACE " scale_x=p4 scale_y=p5 scale_cx=p6 scale_cy=p7 scale_mid_x=p8 scale_mid_y=p9 angle=p10"
                  " rot_cx=p11 rot_cy=p12 rot_mid_x=p13 rot_mid_y=p14 bright=p15:0-255 set_pos=p16 set_scale=p17"
                  " set_rot=p18 set_bright=p19 blur=p20 set_blur=p21 turn_x=p22 turn_y=p23"},
    {fmt::kOpBeginChangeSpriteInfoAnime, "BeginChangeSpriteInfoAnime", "layer=p0 loop=p1 motion=s0!"},
    {fmt::kOpEndChangeSpriteInfoAnime, "EndChangeSpriteInfoAnime", "layer=p0"},
    {fmt::kOpDeleteScAll, "DeleteScAll", ""},
    {fmt::kOpDeleteCgAll, "DeleteCgAll", ""},
    {fmt::kOpPlayBGM, "PlayBGM", CHANNEL " volume=p1 pan=p2 fade=p3 file=s0!"},
    {fmt::kOpStopBGM, "StopBGM", CHANNEL " fade=p1"},
    {fmt::kOpStopAllBGM, "StopAllBGM", "fade=p1"},
    {fmt::kOpSetBGMVolume, "SetBGMVolume", CHANNEL " volume=p1 ms=p2"},
    {fmt::kOpSetBGMPan, "SetBGMPan", CHANNEL " pan=p1 ms=p2"},
    {fmt::kOpPlaySE, "PlaySE", CHANNEL " volume=p1 pan=p2 fade=p3 repeat=p4 file=s0!"},
    {fmt::kOpStopSE, "StopSE", CHANNEL " fade=p1"},
    {fmt::kOpStopAllSE, "StopAllSE", "fade=p1"},
    {fmt::kOpSetSEVolume, "SetSEVolume", CHANNEL " volume=p1 ms=p2"},
    {fmt::kOpSetSEPan, "SetSEPan", CHANNEL " pan=p1 ms=p2"},
    {fmt::kOpStopAllSound, "StopAllSound", "fade=p1"},
    {fmt::kOpPlayVoice, "PlayVoice", CHANNEL " volume=p1 pan=p2 fade=p3 repeat=p4 second=p5 file=s0!"},
    {fmt::kOpStopVoice, "StopVoice", CHANNEL " fade=p1 second=p2"},
    {fmt::kOpStopAllVoice, "StopAllVoice", "fade=p1"},
    {fmt::kOpSetVoiceVolume, "SetVoiceVolume", CHANNEL " volume=p1 ms=p2 second=p3"},
    {fmt::kOpSetVoicePan, "SetVoicePan", CHANNEL " pan=p1 ms=p2 second=p3"},
    {fmt::kOpMultiPlayBGM, "MultiPlayBGM", ""},
    {fmt::kOpMultiPlaySE, "MultiPlaySE", ""},
    {fmt::kOpMultiPlayVoice, "MultiPlayVoice", CHANNEL " volume=p1 pan=p2 files=s0!"},
    {fmt::kOpFlushCmd, "FlushCmd",
     "ms=p0 r=p1" COLOUR " g=p2" COLOUR " b=p3" COLOUR
     " fade_in=p4 in_ms=p5 fade_out=p6 out_ms=p7 wait=p8:0-4 wait_ms=p9"},
    {fmt::kOpBeginNoise, "BeginNoise", ""},
    {fmt::kOpEndNoise, "EndNoise", ""},
    {fmt::kOpBeginShake, "BeginShake", "kind=p0:0-8 strength=p1"},
    {fmt::kOpEndShake, "EndShake", ""},
    {fmt::kOpIsPlayView, "IsPlayView", "target=j0"},
    {fmt::kOpZangeki, "Zangeki", "variant=p0 a=p1 b=p4"},
    {fmt::kOpDelZangeki, "DelZangeki", ""},
    {fmt::kOpIsZangekiWait, "IsZangekiWait", ""},
    {fmt::kOpBeginMotionBlur, "BeginMotionBlur", "level=p0"},
    {fmt::kOpEndMotionBlur, "EndMotionBlur", "level=p0"},
    {fmt::kOpBeginFog, "BeginFog", ""},
    {fmt::kOpEndFog, "EndFog", ""},
    {fmt::kOpBeginSand, "BeginSand", "rotation=p0 speed=p1 budget=p2"},
    {fmt::kOpEndSand, "EndSand", ""},
    {fmt::kOpBeginRain, "BeginRain", "rotation=p0 speed=p1 budget=p2"},
    {fmt::kOpEndRain, "EndRain", ""},
    {fmt::kOpBeginRainEx, "BeginRainEx", "rotation=p0 speed=p1 budget=p2 x=p3 y=p4"},
    {fmt::kOpEndRainEx, "EndRainEx", ""},
    {fmt::kOpLoadSpriteAura, "LoadSpriteAura", SPRITE_SHOW " aura=p7"},
    {fmt::kOpPushMessageLog, "PushMessageLog", MESSAGE},
    {fmt::kOpLoadScrollX, "LoadScrollX", SCROLL " y=p2"},
    {fmt::kOpLoadScrollY, "LoadScrollY", SCROLL " x=p1"},
    {fmt::kOpLoadSprite2, "LoadSprite2", SPRITE_PLACE " blend=p4" BLEND " file=s0!"},
    {fmt::kOpLoadText, "LoadText",
     SPRITE_SHOW " r=p7" COLOUR " g=p8" COLOUR " b=p9" COLOUR " r2=p10" COLOUR " g2=p11" COLOUR " b2=p12" COLOUR
                 " align=p13 font=p14 size=p15"},
    {fmt::kOpBeginNoise2, "BeginNoise2", "file=s0!"},
    {fmt::kOpBeginParticle1, "BeginParticle1",
     "layer=p0 kind=p1:0-5 speed_ms=p2 rate=p3 x=p4 y=p5 swing_ms=p7 direction=p8 spread=p9"
     " file=s0! file2=s1 file3=s2 file4=s3 file5=s4"},
    {fmt::kOpEndParticle1, "EndParticle1", "layer=p0"},
    {fmt::kOpLoadAnime2, "LoadAnime2", SPRITE_PLACE " time=p8 blend=p10" BLEND " loop=p11 file=s0!"},
    {fmt::kOpBeginWave, "BeginWave", "layer=p0 speed=p1 pitch=p2 amplitude=p3"},
    {fmt::kOpEndWave, "EndWave", "layer=p0"},
    {fmt::kOpBeginMovie, "BeginMovie", "layer=p3 file=s0!"},
    {fmt::kOpEndMovie, "EndMovie", "layer=p0"},
};

#undef COLOUR
#undef MOTION
#undef CHANNEL
#undef BLEND
#undef SPRITE_PLACE
#undef SPRITE_SHOW
#undef MESSAGE
#undef SCROLL

// These match the letters p, s and j of the parameter strings, and select which array of a command
// a slot's index refers to.
enum class SlotKind { kInt, kString, kJump };
struct Slot {
  SlotKind kind;
  int index;
};
struct NamedSlot {
  std::string name;
  Slot slot;
  // A missing required parameter is noted while its line is parsed and reported by Run only if the
  // source has no other error.
  bool required = false;
  bool ranged = false;  // only lo..hi do something
  // Both ends are allowed values. The range binds the parameter's name only; the same slot written
  // as pN takes any 32-bit number.
  int32_t lo = 0;
  int32_t hi = 0;
};
struct OpcodeInfo {
  int32_t opcode;
  std::string name;
  std::vector<NamedSlot> params;
};

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte characters pass
// through unaltered.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The parsed form of kOpcodes. Nothing changes it after construction, so the pointers that
// ByOpcode and ByName return stay valid and can be kept in the compiler's and dumper's loops. Both
// give null for what is not in the table.
class Table {
 public:
  static const Table& Get() {
    static const Table table;
    return table;
  }
  const OpcodeInfo* ByOpcode(int32_t opcode) const {
    auto it = by_opcode_.find(opcode);
    return it == by_opcode_.end() ? nullptr : &infos_[it->second];
  }
  // The argument must already be lowered, since the keys of by_name_ are.
  const OpcodeInfo* ByName(const std::string& lower) const {
    auto it = by_name_.find(lower);
    return it == by_name_.end() ? nullptr : &infos_[it->second];
  }

 private:
  Table() {
    for (const OpcodeEntry& entry : kOpcodes) {
      OpcodeInfo info{entry.opcode, entry.name, {}};
      std::string_view list = entry.params;
      // Cuts one item a round off the front; without a further blank, substr(0, npos) takes the
      // rest and the list becomes empty, which ends the loop.
      while (!list.empty()) {
        size_t space = list.find(' ');
        std::string_view item = list.substr(0, space);
        list = space == std::string_view::npos ? std::string_view() : list.substr(space + 1);
        // For motion=p5:0-43, eq is 6, the letter after it is p, and atoi reads 5 and stops at the
        // colon. The range is found separately by its colon below.
        size_t eq = item.find('=');
        char kind = item[eq + 1];
        const bool required = item.back() == '!';
        if (required) item.remove_suffix(1);
        int index = std::atoi(std::string(item.substr(eq + 2)).c_str());
        SlotKind k = kind == 'p' ? SlotKind::kInt : kind == 's' ? SlotKind::kString : SlotKind::kJump;
        NamedSlot named{std::string(item.substr(0, eq)), Slot{k, index}, required};
        if (size_t colon = item.find(':'); colon != std::string_view::npos) {
          const std::string range(item.substr(colon + 1));
          named.ranged = true;
          named.lo = std::atoi(range.c_str());
          // The search for the dash starts at 1 so that a minus sign on the low end would not be
          // taken for the separator. For 0-255 it finds position 1 and reads 255 from there.
          named.hi = std::atoi(range.c_str() + range.find('-', 1) + 1);
        }
        info.params.push_back(std::move(named));
      }
      // infos_.size() is the index this entry is about to get, and info.name is still needed here,
      // so both maps must be filled before the push moves info away.
      by_name_.emplace(Lower(info.name), infos_.size());
      by_opcode_.emplace(info.opcode, infos_.size());
      infos_.push_back(std::move(info));
    }
  }

  // The maps hold indices and not pointers, because this vector reallocates while it is being
  // filled.
  std::vector<OpcodeInfo> infos_;
  std::unordered_map<std::string, size_t> by_name_;
  std::unordered_map<int32_t, size_t> by_opcode_;
};

// ---------------------------------------------------------------------------------------------
// Shift-JIS and UTF-8, strictly: a character with no form in the other encoding is an error,
// never a '?'. The descriptors stay open for a whole compile or dump.

class Converter {
 public:
  // iconv_open takes the target encoding first. If either descriptor cannot be opened, Run still
  // handles pure ASCII in that direction and fails for anything else.
  Converter() : to_sjis_(iconv_open("CP932", "UTF-8")), to_utf8_(iconv_open("UTF-8", "CP932")) {}
  ~Converter() {
    if (to_sjis_ != Bad()) iconv_close(to_sjis_);
    if (to_utf8_ != Bad()) iconv_close(to_utf8_);
  }
  // A copy would close the same descriptors a second time.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ToSjis(std::string_view utf8, std::string* out) { return Run(to_sjis_, utf8, out); }
  bool ToUtf8(std::string_view sjis, std::string* out) { return Run(to_utf8_, sjis, out); }

 private:
  static iconv_t Bad() { return reinterpret_cast<iconv_t>(-1); }

  static bool Run(iconv_t cd, std::string_view in, std::string* out) {
    // ASCII text has the same bytes in both encodings, so it is copied as it is and needs no
    // descriptor.
    bool ascii = true;
    for (unsigned char c : in) ascii = ascii && c < 0x80;
    if (ascii) {
      out->assign(in);
      return true;
    }
    if (cd == Bad()) return false;
    // Puts the descriptor back in its initial state, since an earlier call may have stopped in the
    // middle of a character.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out->resize(in.size() * 3 + 8);  // a half-width kana byte becomes three UTF-8 bytes
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out->data();
    size_t dst_left = out->size();
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    // iconv gives -1 for a character it cannot convert, for an incomplete one at the end and for a
    // full buffer; each makes the whole conversion fail, with no partial result accepted.
    if (r == static_cast<size_t>(-1) || src_left != 0) return false;
    // dst_left is what remained unused of the generous buffer, so this trims the string to the
    // bytes written.
    out->resize(out->size() - dst_left);
    return true;
  }

  iconv_t to_sjis_;
  iconv_t to_utf8_;
};

// The length of the UTF-8 character at s[0], or 0 when the bytes there are not one.
size_t Utf8CharLength(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.empty()) return 0;
  if (b(0) < 0x80) return 1;
  // Continuation bytes, 0xC0 and 0xC1 (which could only begin overlong forms) and 0xF5 upwards
  // match no case and leave n at 0.
  size_t n = b(0) >= 0xC2 && b(0) <= 0xDF ? 2 : b(0) >= 0xE0 && b(0) <= 0xEF ? 3 : b(0) >= 0xF0 && b(0) <= 0xF4 ? 4 : 0;
  if (n == 0 || s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((b(i) & 0xC0) != 0x80) return 0;
  // Some lead bytes narrow the range of the second byte: 0xED 0xA0 would begin U+D800, a
  // surrogate, and is refused although both bytes have the right shape.
  if ((b(0) == 0xE0 && b(1) < 0xA0) || (b(0) == 0xED && b(1) > 0x9F) || (b(0) == 0xF0 && b(1) < 0x90) ||
      (b(0) == 0xF4 && b(1) > 0x8F))
    return 0;  // overlong forms, surrogates, past U+10FFFF
  return n;
}

// Expects exactly one well-formed character, as Utf8CharLength measures it; a size other than 1, 2
// or 3 is read as four bytes. E3 80 80 gives 3 << 12, which is U+3000.
uint32_t Utf8CodePoint(std::string_view c) {
  const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(c[i])); };
  switch (c.size()) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
// A carriage return is no blank here; SplitLines has already taken the one at the end of a line.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// U+3000, which an input method types for a blank; the text form separates with ASCII blanks only.
bool IsFullWidthSpace(std::string_view line, size_t at) { return line.substr(at, 3) == "\xE3\x80\x80"; }

// The column (from 1, in characters, as an editor counts) of the byte at `at`.
int ColumnOf(std::string_view line, size_t at) {
  // A byte that begins no character still moves one column on, so the loop cannot stall. With a
  // three-byte character and a blank in front, the byte at 4 is in column 3.
  int column = 1;
  for (size_t k = 0; k < at && k < line.size(); k += std::max<size_t>(1, Utf8CharLength(line.substr(k)))) ++column;
  return column;
}

// A number as written: decimal or 0x hexadecimal, with an optional sign.
bool ParseNumber(std::string_view s, int64_t lo, int64_t hi, int64_t* out) {
  // On failure out keeps its old value. The sign comes before the prefix, so -0x10 reads as -16.
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // A bare 0x is too short for this branch, is read as decimal and then fails on the x.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // Twelve digits, leading zeros included, stay below 2 to the 48th even in hexadecimal, so v
  // cannot overflow and the range check below sees the true value.
  if (s.empty() || s.size() > 12) return false;
  int64_t v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    // 99 marks a character that is no digit at all; the same test refuses the letters a to f in a
    // decimal number.
    if (d >= base) return false;
    v = v * base + d;
  }
  if (negative) v = -v;
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// ---------------------------------------------------------------------------------------------
// A message as the message window lays it out (adv_script_text.h).

bool IsSjisLead(char c) {
  // The cast matters where char is signed. Bytes 0xA1 to 0xDF, the half-width kana, fall between
  // the two ranges because each is a whole character.
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

MessageLayout LayOutMessage(std::string_view stored, int columns, int line_limit) {
  // First a copy without carriage returns, so that they take up no column. A two-byte character is
  // copied as a pair, its second byte unexamined.
  std::string text;
  for (size_t i = 0; i < stored.size(); ++i) {
    if (IsSjisLead(stored[i]) && i + 1 < stored.size()) {
      text.append(stored.substr(i++, 2));
    } else if (stored[i] != '\r') {
      text += stored[i];
    }
  }
  MessageLayout out;
  // n is the number of lines finished and col the bytes used on the current one.
  int n = 0, col = 0;
  size_t i = 0;
  for (; i < text.size(); ++i, ++col) {
    bool wrapped = false;
    // The limit is tested before a character is placed, so a full-width one that starts in the
    // last column stays on its line. With 5 columns these characters start at 0, 2 and 4: three
    // fit, and the fourth, at 6, wraps.
    if (col >= columns) {
      col = 0;
      if (++n >= line_limit) break;
      wrapped = true;
    }
    const bool lead = IsSjisLead(text[i]);
    if (!lead && text[i] == '\n') {
      // The loop's own ++col brings this to 0 for the next character.
      col = -1;
      // A line feed that falls exactly where the line wraps ends that line only once: with 4
      // columns, "abcd", a line feed and "ef" take two lines and not three.
      if (!wrapped && ++n >= line_limit) break;
      continue;
    }
    if (lead && i + 1 >= text.size()) return out;  // a lead byte alone is no character
    // Set only when a character is placed, so line feeds at the end of a message do not count as
    // lines.
    out.lines = n + 1;
    if (lead) {
      ++i;
      ++col;
    }
  }
  // Line feeds past the end hide nothing, nor does a lead byte alone.
  const size_t first = text.find_first_not_of('\n', i);
  // After a loop that ran to the end, i is the text's size, first is npos and hidden stays empty.
  // After a break, i is at the character that no longer had a line.
  if (first != std::string::npos && !(first + 1 == text.size() && IsSjisLead(text[first])))
    out.hidden = text.substr(first);
  return out;
}

namespace {

// ---------------------------------------------------------------------------------------------
// The compiler.

struct RawValue {
  // The kind matters beyond reading: numbers and references are accepted only bare, and hex bytes
  // are stored without conversion or a closing NUL.
  enum Kind { kBare, kQuoted, kHex, kHeredoc } kind = kBare;
  std::string text;  // bare text, quoted content, hex bytes, or the heredoc's tag, then body
};

struct Arg {
  std::string key;  // as written
  RawValue value;
};

// A target as written. A label may be used before it is defined, so it is kept by name until
// Finish; a default Ref is the id 0, which the text form writes as end.
struct Ref {
  bool is_label = false;
  std::string label;
  uint32_t value = 0;
};

struct Command {
  // The line where the command starts, kept for errors and warnings found after parsing has moved
  // on.
  int line = 0;
  uint32_t opcode = 0;
  int32_t params[fmt::kParamCount] = {};
  std::string strings[fmt::kStringCount];
  Ref jumps[fmt::kJumpCount];
  bool has_id = false;
  uint32_t id = 0;
  // Tells a written @next=end, whose value is 0 as well, from no @next at all, which means the
  // command below.
  bool has_next = false;
  Ref next;
  uint32_t reservedA = 0;
  uint32_t reservedB = 0;
  std::string text;
  std::vector<std::string> missing;  // required parameters not given
};

// The stored form of an empty text is one NUL byte, not zero bytes. It is a static so that the
// string views Finish takes of it stay valid.
const std::string& CanonicalEmpty() {
  static const std::string empty(1, '\0');
  return empty;
}

// How a text parameter names a file of the game folder: as written, as a message's voice (the
// player completes the name and looks in the speaker folders), or as a list of voices.
enum class FileRole { kNone, kFile, kVoice, kVoiceList };

FileRole RoleOf(uint32_t opcode, const std::string& param) {
  if (opcode == static_cast<uint32_t>(fmt::kOpLoadText)) return FileRole::kNone;  // its "file" is the text shown
  if (param == "voice") return FileRole::kVoice;
  // Tested before the prefix rule below, since "files" also begins with "file"; that rule covers
  // file, file2 and so on up to file5.
  if (param == "files") return FileRole::kVoiceList;
  if (param == "rule" || param.rfind("file", 0) == 0) return FileRole::kFile;
  return FileRole::kNone;
}

// The player's empty voice: a message without one.
constexpr std::string_view kNoVoice = "voice\\.ogg";

// "p3", "@jump2": appended rather than joined with +, which g++ 12 at -O3 warns about wrongly
// (-Wrestrict).
std::string Numbered(const char* prefix, int k) {
  std::string key(prefix);
  key += std::to_string(k);
  return key;
}

// A voice name as the player completes it: in voice\ and with ".ogg".
std::string VoicePath(std::string name) {
  // The name a01 becomes voice\a01.ogg, and voice\a01.ogg stays as it is. Both comparisons respect
  // case.
  if (name.rfind("voice\\", 0) != 0) name = "voice\\" + name;
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".ogg") != 0) name += ".ogg";
  return name;
}

// Transition 2 fades by the grey levels of its rule picture; without one the player plays a plain
// fade. By name the compiler refuses the pair; by number (p0=2) it stays unchecked, and the
// dumper writes it so.
bool RuleFadeWithoutRule(uint32_t opcode, int32_t trans, std::string_view rule) {
  // The rule is in stored form and ends in a NUL, so it is cut there before the test; otherwise
  // the canonical empty text would count as a name.
  return opcode == static_cast<uint32_t>(fmt::kOpUpdateCg) && trans == 2 && rule.substr(0, rule.find('\0')).empty();
}

// Whether a full-width space at `at` stands where a blank was meant: before what reads as the
// next parameter or a comment.
bool FullWidthSpaceBeforeParameter(std::string_view s, size_t at) {
  while (IsFullWidthSpace(s, at)) at += 3;
  // By now at is past the whole run of full-width spaces.
  if (s.substr(at, 2) == "//") return true;
  if (at < s.size() && s[at] == '@') ++at;
  if (at >= s.size() || !IsIdentStart(s[at])) return false;
  while (at < s.size() && IsIdentChar(s[at])) ++at;
  // Without an = straight after the word, the space is taken as part of the value, as in running
  // Japanese text.
  return at < s.size() && s[at] == '=';
}

// Holds the state of one compilation and is meant for a single Run, which clears none of it. The
// lines are views into the source, so the source must outlive the object.
class Compiler {
 public:
  Compiler(std::string_view source, const std::string& name, const std::set<std::string>* made,
           const MessageWindow* window)
      : source_(source), name_(name), made_(made), window_(window) {}

  // out is filled even when errors were found, so only the return value tells whether it may be
  // used. errors and warnings may be null; warnings alone do not make the result false.
  bool Run(std::vector<uint8_t>* out, std::string* errors, std::string* warnings) {
    SplitLines();
    if (CheckUtf8()) {
      for (line_index_ = 0; line_index_ < lines_.size(); ++line_index_) ParseLine();
    }
    // What is still pending here stood after the last command, or before lines that gave none.
    for (const auto& [label, line] : pending_labels_) Error(line, "label \"" + label + "\" names no command");
    // Checked once the source reads, so that a slip elsewhere is not buried under these.
    if (errors_.empty()) {
      for (const Command& c : commands_) {
        for (const std::string& name : c.missing)
          Error(c.line, OpcodeName(static_cast<int32_t>(c.opcode)) + " needs " + name + "= (it has nothing to " +
                            (name == "text" ? "show" : name == "motion" ? "run" : "load") + " without it)");
      }
      if (made_ != nullptr)
        for (const Command& c : commands_) CheckNamedFiles(c);
      if (window_ != nullptr)
        for (const Command& c : commands_) CheckMessageFits(c);
    }
    // Finish can add errors of its own, for unknown labels and clashing ids, so it has to run
    // before the sort and the listing.
    Finish(out);
    // Label errors are found at the end: the list reads in line order.
    std::stable_sort(errors_.begin(), errors_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (errors != nullptr) {
      errors->clear();
      for (const auto& [line, message] : errors_) *errors += name_ + ":" + std::to_string(line) + ": " + message + "\n";
    }
    if (warnings != nullptr) {
      warnings->clear();
      for (const auto& [line, message] : warnings_)
        *warnings += name_ + ":" + std::to_string(line) + ": warning: " + message + "\n";
    }
    return errors_.empty();
  }

 private:
  // Drops a byte order mark and the carriage return of CRLF lines. A line feed at the very end of
  // the source starts no further, empty line.
  void SplitLines() {
    std::string_view s = source_;
    if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    while (!s.empty()) {
      size_t nl = s.find('\n');
      std::string_view line = s.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.push_back(line);
      if (nl == std::string_view::npos) break;
      s.remove_prefix(nl + 1);
    }
  }

  int LineNumber() const { return static_cast<int>(line_index_) + 1; }

  // A source in another encoding (most often Shift-JIS, as the game's own texts are) would
  // otherwise fail later, at its first Japanese value, with a message that misleads.
  bool CheckUtf8() {
    // Stops at the first bad byte: in a file of another encoding nearly every line would otherwise
    // add its own error. Run then parses no line at all.
    for (size_t i = 0; i < lines_.size(); ++i) {
      std::string_view line = lines_[i];
      int column = 1;
      for (size_t pos = 0; pos < line.size(); ++column) {
        const size_t n = Utf8CharLength(line.substr(pos));
        if (n == 0) {
          char byte[8];
          std::snprintf(byte, sizeof(byte), "0x%02X", static_cast<unsigned char>(line[pos]));
          Error(static_cast<int>(i) + 1, "the file is not UTF-8 (the byte " + std::string(byte) + " at column " +
                                             std::to_string(column) + " begins no UTF-8 character); save it as UTF-8");
          return false;
        }
        pos += n;
      }
    }
    return true;
  }

  // Line and column (in characters) of the first character of `value` that has no Shift-JIS
  // form, looked for from the command's line on; the character itself in `shown`.
  std::string UnencodableAt(std::string_view value) {
    // Tries each character on its own, since the conversion of the whole value does not tell where
    // it failed. The result is empty when every character converts alone.
    for (size_t pos = 0; pos < value.size();) {
      const size_t n = std::max<size_t>(1, Utf8CharLength(value.substr(pos)));
      std::string_view c = value.substr(pos, n);
      std::string ignored;
      pos += n;
      if (converter_.ToSjis(c, &ignored)) continue;
      char code[16];
      std::snprintf(code, sizeof(code), "U+%04X", Utf8CodePoint(c));
      std::string where;
      // Searches from the command's first line to the last line read, which covers heredoc bodies.
      // It reports the first place the character stands in those lines.
      for (size_t i = static_cast<size_t>(command_line_ - 1); i < lines_.size() && i <= line_index_ && where.empty(); ++i) {
        size_t at = lines_[i].find(c);
        if (at == std::string_view::npos) continue;
        where = " at line " + std::to_string(i + 1) + ", column " + std::to_string(ColumnOf(lines_[i], at));
      }
      return ": \"" + std::string(c) + "\" (" + code + ")" + where + " has no Shift-JIS form";
    }
    return std::string();
  }

  // Only records the error. Parsing goes on with the next line, so one run can list several
  // mistakes.
  void Error(int line, const std::string& message) { errors_.emplace_back(line, message); }

  void FullWidthSpaceError(std::string_view line, size_t at) {
    Error("a full-width space (U+3000) at column " + std::to_string(ColumnOf(line, at)) +
          ": separate a command and its parameters with half-width spaces or tabs");
  }

  // '/' and '\\' name the same folder.
  bool Made(std::string name) const {
    // Only the name asked for is rewritten, so the entries of the set must be written with
    // backslashes. Run calls the file checks only when made_ is not null.
    std::replace(name.begin(), name.end(), '/', '\\');
    return made_->count(name) != 0;
  }

  // Each file a command names must be one the build makes into the game folder.
  void CheckNamedFiles(const Command& c) {
    const OpcodeInfo* info = Table::Get().ByOpcode(static_cast<int32_t>(c.opcode));
    if (info == nullptr) return;
    // Goes by slot and not by how the value was written, so a file given as s0= is checked like
    // one given as file=. An opcode without a table entry has no known file slots and is passed
    // over.
    for (const NamedSlot& named : info->params) {
      const FileRole role = named.slot.kind == SlotKind::kString ? RoleOf(c.opcode, named.name) : FileRole::kNone;
      if (role == FileRole::kNone) continue;
      std::string value;
      const std::string& stored = c.strings[named.slot.index];
      // The file name ends at the first NUL of the stored bytes. Bytes from a hex value that do
      // not convert are skipped, as there is no name to look up.
      if (!converter_.ToUtf8(std::string_view(stored).substr(0, stored.find('\0')), &value)) continue;
      std::vector<std::string> names{value};
      if (role == FileRole::kVoiceList) {
        names.clear();
        // Cuts the list at blanks, tabs and commas; empty pieces between two separators are
        // dropped. find_first_of gives npos for the last piece, which min turns into the end.
        for (size_t at = 0; at < value.size();) {
          const size_t end = std::min(value.find_first_of(" \t,", at), value.size());
          if (end > at) names.push_back(value.substr(at, end - at));
          at = end + 1;
        }
      }
      for (const std::string& name : names) {
        // An empty name loads nothing, and voice\.ogg stands for no voice, so neither has a file
        // behind it.
        if (name.empty() || (role != FileRole::kFile && name == kNoVoice)) continue;
        bool found = false;
        if (role == FileRole::kFile) {
          found = Made(name);
        } else {
          const std::string path = VoicePath(name);
          found = Made(path);
          if (role == FileRole::kVoice) {
            // Then the bare name and the speaker folders, as the player looks.
            const std::string file = path.substr(path.rfind('\\') + 1);
            found = found || Made(path.substr(6));
            for (const char* folder : {"voice\\kok\\", "voice\\miy\\", "voice\\com\\", "voice\\sis\\"})
              found = found || Made(folder + file);
          }
        }
        if (!found)
          Error(c.line, OpcodeName(static_cast<int32_t>(c.opcode)) + " " + named.name + "=" + name +
                            ": the game folder will hold no " + (role == FileRole::kFile ? name : VoicePath(name)) +
                            " (no table or folder makes it)");
      }
    }
  }
  void Error(const std::string& message) { Error(LineNumber(), message); }

  // A message the window cannot show whole loses its end without a word at run time: the click
  // that would show the rest goes on to the next message.
  void CheckMessageFits(const Command& c) {
    const OpcodeInfo* info = Table::Get().ByOpcode(static_cast<int32_t>(c.opcode));
    if (info == nullptr) return;
    for (const NamedSlot& named : info->params) {
      if (named.name != "text" || named.slot.kind != SlotKind::kString) continue;
      const std::string& stored = c.strings[named.slot.index];
      const std::string_view value = std::string_view(stored).substr(0, stored.find('\0'));
      // The layout counts bytes of the stored Shift-JIS text, where a full-width character takes
      // two columns.
      const MessageLayout shown = LayOutMessage(value, window_->columns, window_->lines);
      if (shown.hidden.empty()) continue;
      // The first characters lost: ten at most, up to the end of their line.
      std::string lost;
      // i moves in bytes and n in characters, so a two-byte character is never cut in half.
      for (size_t i = 0, n = 0; i < shown.hidden.size() && shown.hidden[i] != '\n' && n < 10; ++n) {
        const size_t length = IsSjisLead(shown.hidden[i]) && i + 1 < shown.hidden.size() ? 2 : 1;
        lost += shown.hidden.substr(i, length);
        i += length;
      }
      std::string from;
      if (converter_.ToUtf8(lost, &from)) from = ": from \"" + from + "\" on, it is never shown";
      // Laying the message out again with no line limit gives the number of lines it would need.
      // Half the columns is rounded up because a full-width character may start in the last one: 5
      // columns hold three of them.
      warnings_.emplace_back(
          c.line, OpcodeName(static_cast<int32_t>(c.opcode)) + " " + named.name + "= takes " +
                      std::to_string(LayOutMessage(value, window_->columns, INT_MAX).lines) +
                      " lines, and the message window shows " + std::to_string(window_->lines) + " lines of " +
                      std::to_string(window_->columns) + " bytes (" + std::to_string((window_->columns + 1) / 2) +
                      " full-width or " + std::to_string(window_->columns) + " half-width characters)" + from);
    }
  }

  // One statement a line: [label:] [Command key=value ...] [// comment]
  void ParseLine() {
    // An error gives up the current statement only. Nothing is added to commands_ until the whole
    // statement has been read, so a failed one leaves no half-filled command behind.
    std::string_view s = lines_[line_index_];
    size_t pos = 0;
    auto skip_blanks = [&] {
      while (pos < s.size() && IsBlank(s[pos])) ++pos;
    };
    auto at_end = [&] { return pos >= s.size() || s.substr(pos, 2) == "//"; };
    skip_blanks();
    if (at_end()) return;
    // The word is the rest of the line, so nothing may follow a directive, not even a comment.
    if (s[pos] == '.') {
      std::string_view word = s.substr(pos);
      while (!word.empty() && IsBlank(word.back())) word.remove_suffix(1);
      if (word != ".noheader") return Error("unknown directive \"" + std::string(word) + "\"");
      // The directive decides whether Finish writes the header entry in front of the commands.
      if (!commands_.empty()) return Error(".noheader must come before the first command");
      header_ = false;
      return;
    }
    // Signs are taken into the word so that a name such as Op-5 is read whole; a label with a sign
    // in it is refused below.
    size_t start = pos;
    while (pos < s.size() && (IsIdentChar(s[pos]) || s[pos] == '-' || s[pos] == '+')) ++pos;
    std::string_view word = s.substr(start, pos - start);
    if (pos < s.size() && s[pos] == ':') {
      // end is reserved because Reference reads it as the id 0, so a label of that name could
      // never be reached.
      if (word.empty() || !IsIdentStart(word[0]) || word.find_first_of("-+") != std::string_view::npos ||
          Lower(word) == "end")
        return Error("\"" + std::string(word) + "\" cannot be a label");
      std::string label(word);
      if (labels_.count(label) != 0 || pending_labels_.count(label) != 0)
        return Error("label \"" + label + "\" is defined twice");
      // Waits for the next command, on this line or a later one, so several labels on lines of
      // their own can name the same command.
      pending_labels_.emplace(label, LineNumber());
      ++pos;
      skip_blanks();
      if (at_end()) return;
      start = pos;
      while (pos < s.size() && (IsIdentChar(s[pos]) || s[pos] == '-' || s[pos] == '+')) ++pos;
      // Only one label is read per line: a second colon now falls under the error for a missing
      // command name.
      word = s.substr(start, pos - start);
    }
    if (IsFullWidthSpace(s, pos)) return FullWidthSpaceError(s, pos);
    if (word.empty() || (pos < s.size() && !IsBlank(s[pos]) && s.substr(pos, 2) != "//"))
      return Error("a command name was expected");

    Command command;
    command.line = LineNumber();
    command_line_ = command.line;
    // Texts not given must still be stored as a single NUL, which the default empty string is not.
    command.text = CanonicalEmpty();
    for (std::string& str : command.strings) str = CanonicalEmpty();
    const OpcodeInfo* info = nullptr;
    if (!LookUpCommand(word, &command.opcode, &info)) return;

    // All values are read before any is applied, because a heredoc's body begins only after the
    // whole line.
    std::vector<Arg> args;
    while (true) {
      skip_blanks();
      if (at_end()) break;
      Arg arg;
      size_t key_start = pos;
      if (s[pos] == '@') ++pos;
      while (pos < s.size() && IsIdentChar(s[pos])) ++pos;
      arg.key = std::string(s.substr(key_start, pos - key_start));
      if (arg.key.empty() && IsFullWidthSpace(s, key_start)) return FullWidthSpaceError(s, key_start);
      if (arg.key.empty() || arg.key == "@" || pos >= s.size() || s[pos] != '=')
        return Error("\"key=value\" was expected at column " + std::to_string(ColumnOf(s, key_start)));
      ++pos;
      const size_t value_start = pos;
      if (!ReadValue(s, &pos, &arg.value)) return;
      // A comment needs a blank in front of it here: // directly after a quoted value ends up in
      // this error, and after a bare value it has already become part of the value.
      if (pos < s.size() && !IsBlank(s[pos])) {
        if (IsFullWidthSpace(s, pos)) return FullWidthSpaceError(s, pos);
        // Most often a quote left open: the value ran on to the quote that opens the next one.
        if (arg.value.kind == RawValue::kQuoted)
          return Error("the quoted value of " + arg.key + " (from the quote at column " +
                       std::to_string(ColumnOf(s, value_start)) + ") ends at the quote at column " +
                       std::to_string(ColumnOf(s, pos - 1)) + ", and \"" +
                       std::string(s.substr(pos, std::max<size_t>(1, Utf8CharLength(s.substr(pos))))) +
                       "\" follows it without a blank: a closing quote is missing, or a quote inside the value is "
                       "not written \"\"");
        return Error("a blank was expected after the value of " + arg.key);
      }
      args.push_back(std::move(arg));
    }
    // Heredoc bodies follow the line, one after another.
    for (Arg& arg : args) {
      // Bodies are taken in the order of their parameters, each starting on the line after the
      // previous closing word. ReadHeredoc moves line_index_ on, so Run continues behind the last
      // body.
      if (arg.value.kind != RawValue::kHeredoc) continue;
      if (!ReadHeredoc(&arg.value)) return;
    }
    // Holds slots such as p0 or s1 and not keys, so that ms= and p0= on a Wait count as the same
    // parameter given twice.
    std::unordered_set<std::string> seen;
    for (Arg& arg : args)
      if (!ApplyArg(info, arg, &command, &seen)) return;
    if (std::any_of(args.begin(), args.end(), [](const Arg& arg) { return Lower(arg.key) == "trans"; }) &&
        RuleFadeWithoutRule(command.opcode, command.params[0], command.strings[0]))
      return Error("UpdateCg trans=2 needs rule= (the picture the transition fades by): without one it plays a plain "
                   "fade");
    if (info != nullptr) {
      // Builds the same slot names as ApplyArg puts into seen; a required parameter therefore also
      // counts as given when it was written by number.
      for (const NamedSlot& named : info->params) {
        const char letter = named.slot.kind == SlotKind::kInt ? 'p' : named.slot.kind == SlotKind::kString ? 's' : 'j';
        if (named.required && seen.count(letter + std::to_string(named.slot.index)) == 0)
          command.missing.push_back(named.name);
      }
    }

    // The command is not pushed yet, so commands_.size() is its coming index, and the labels must
    // be entered before the push.
    for (auto& [label, line] : pending_labels_) labels_.emplace(label, commands_.size());
    pending_labels_.clear();
    commands_.push_back(std::move(command));
  }

  // The opcode of a command name ("Wait" or "Op2") and its table entry (null for an opcode
  // without a name).
  bool LookUpCommand(std::string_view word, uint32_t* opcode, const OpcodeInfo** info) {
    // Names go first, then Op with a number. An opcode written by number that the table knows gets
    // its entry too, so its parameter names and ranges still apply. Op-1 and Op4294967295 give the
    // same 32 bits.
    std::string lower = Lower(word);
    *info = Table::Get().ByName(lower);
    int64_t v = 0;
    if (*info != nullptr) {
      *opcode = static_cast<uint32_t>((*info)->opcode);
    } else if (lower.size() > 2 && lower.compare(0, 2, "op") == 0 &&
               ParseNumber(lower.substr(2), INT32_MIN, UINT32_MAX, &v)) {
      *opcode = static_cast<uint32_t>(v);
      *info = Table::Get().ByOpcode(static_cast<int32_t>(*opcode));
    } else {
      Error("unknown command \"" + std::string(word) + "\"");
      return false;
    }
    return true;
  }

  // Reads one of four forms, told apart by their first characters. pos moves to the character
  // after the value only on success.
  bool ReadValue(std::string_view s, size_t* pos, RawValue* value) {
    size_t p = *pos;
    if (p < s.size() && s[p] == '"') {
      value->kind = RawValue::kQuoted;
      for (++p;; ++p) {
        if (p >= s.size()) {
          Error("the string opened by the quote at column " + std::to_string(ColumnOf(s, *pos)) +
                " is not closed on its line (use <<TAG for several lines)");
          return false;
        }
        if (s[p] == '"') {
          // A doubled quote stands for one: "a""b" has the content a"b. Any other quote closes the
          // value, so a backslash has no special meaning in it.
          if (p + 1 < s.size() && s[p + 1] == '"') {
            value->text += '"';
            ++p;
            continue;
          }
          ++p;
          break;
        }
        value->text += s[p];
      }
    } else if (s.substr(p, 2) == "x\"") {
      value->kind = RawValue::kHex;
      size_t close = s.find('"', p + 2);
      if (close == std::string_view::npos) {
        Error("the byte string opened at column " + std::to_string(ColumnOf(s, p)) + " is not closed");
        return false;
      }
      std::string digits;
      // Blanks between digits are allowed for readability, so 83 41 and 8341 are the same two
      // bytes.
      for (char c : s.substr(p + 2, close - p - 2))
        if (!IsBlank(c)) digits += c;
      if (digits.size() % 2 != 0) {
        Error("a byte string needs two hexadecimal digits a byte");
        return false;
      }
      for (size_t i = 0; i < digits.size(); i += 2) {
        int64_t b = 0;
        if (!ParseNumber("0x" + digits.substr(i, 2), 0, 255, &b)) {
          Error("\"" + digits.substr(i, 2) + "\" is not a hexadecimal byte");
          return false;
        }
        value->text += static_cast<char>(b);
      }
      p = close + 1;
    } else if (s.substr(p, 2) == "<<") {
      // Until ReadHeredoc runs, text holds the closing word; after that, the body.
      value->kind = RawValue::kHeredoc;
      p += 2;
      size_t start = p;
      while (p < s.size() && IsIdentChar(s[p])) ++p;
      value->text = std::string(s.substr(start, p - start));
      if (value->text.empty()) {
        Error("<< needs a closing word, as in <<END");
        return false;
      }
    } else {
      size_t start = p;
      // Runs up to the next blank, so // inside a bare value belongs to it. A full-width space
      // belongs to it as well, unless what follows reads as a parameter or a comment.
      for (; p < s.size() && !IsBlank(s[p]); ++p) {
        if (IsFullWidthSpace(s, p) && FullWidthSpaceBeforeParameter(s, p)) {
          FullWidthSpaceError(s, p);
          return false;
        }
      }
      value->text = std::string(s.substr(start, p - start));
      if (value->text.empty()) {
        Error("a value was expected");
        return false;
      }
    }
    *pos = p;
    return true;
  }

  bool ReadHeredoc(RawValue* value) {
    // The closing word is copied first because value->text is about to receive the body.
    std::string tag = value->text;
    int opened = LineNumber();
    std::string body;
    for (size_t n = 0;; ++n) {
      if (line_index_ + 1 >= lines_.size()) {
        Error(opened, "<<" + tag + " is never closed");
        // Moves past the end so that Run's loop stops, as every line left was read as body.
        line_index_ = lines_.size();
        return false;
      }
      // The closing line may be indented, so it is compared without its outer blanks; body lines
      // keep theirs.
      std::string_view line = lines_[++line_index_];
      std::string_view trimmed = line;
      while (!trimmed.empty() && IsBlank(trimmed.front())) trimmed.remove_prefix(1);
      while (!trimmed.empty() && IsBlank(trimmed.back())) trimmed.remove_suffix(1);
      if (trimmed == tag) break;
      // Line feeds go between lines only, so the lines a and b give "a", a line feed and "b", with
      // none after the last.
      if (n > 0) body += '\n';
      body += line;
    }
    value->text = std::move(body);
    return true;
  }

  // The stored form of a text value: Shift-JIS and a NUL, or the bytes of x"..." as they are.
  bool StoredText(const RawValue& value, const std::string& key, std::string* out) {
    // Hex bytes are stored exactly as written, with no NUL added, which lets a source reproduce a
    // text that is not in the usual form.
    if (value.kind == RawValue::kHex) {
      *out = value.text;
      return true;
    }
    // Readers of a stored text stop at its first NUL, so one inside would hide the rest.
    if (value.text.find('\0') != std::string::npos) {
      Error("the value of " + key + " holds a NUL byte (write such bytes as x\"...\")");
      return false;
    }
    if (!converter_.ToSjis(value.text, out)) {
      // Reported at the command's line, since a heredoc has moved line_index_ on by now.
      Error(command_line_, "the value of " + key + " cannot be written in Shift-JIS" + UnencodableAt(value.text));
      return false;
    }
    *out += '\0';
    return true;
  }

  bool Number(const RawValue& value, const std::string& key, int64_t lo, int64_t hi, int64_t* out) {
    // A number in quotes is refused like any other text.
    if (value.kind == RawValue::kBare && ParseNumber(value.text, lo, hi, out)) return true;
    Error(key + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not \"" + value.text +
          "\"");
    return false;
  }

  bool Reference(const RawValue& value, const std::string& key, Ref* ref) {
    int64_t v = 0;
    if (value.kind == RawValue::kBare && Lower(value.text) == "end") {
      *ref = Ref{};
      return true;
    }
    // An id in digits is taken as it is, without a check that some command has it.
    if (value.kind == RawValue::kBare && ParseNumber(value.text, 0, UINT32_MAX, &v)) {
      *ref = Ref{false, {}, static_cast<uint32_t>(v)};
      return true;
    }
    // text[0] is there to read because ReadValue refuses an empty bare value.
    bool label = value.kind == RawValue::kBare && IsIdentStart(value.text[0]);
    for (char c : value.text) label = label && IsIdentChar(c);
    if (label) {
      *ref = Ref{true, value.text, 0};
      return true;
    }
    Error(key + " takes a label, an id or end");
    return false;
  }

  // Which field a key names for this command, and its table entry when it is named.
  bool FindSlot(const OpcodeInfo* info, const std::string& lower, Slot* slot, const NamedSlot** entry) {
    *entry = nullptr;
    // The command's own names are tried before the general pN, sN and @jumpN. Only a named match
    // sets entry, and with it the range check.
    if (info != nullptr) {
      for (const NamedSlot& named : info->params) {
        if (named.name == lower) {  // the table's names are lower case
          *slot = named.slot;
          *entry = &named;
          return true;
        }
      }
    }
    // Both letters use the bound kParamCount, so kStringCount must not be smaller. ParseNumber
    // would accept a sign, hence the separate refusal of keys such as p+3.
    int64_t n = 0;
    if (lower.size() >= 2 && (lower[0] == 'p' || lower[0] == 's') &&
        ParseNumber(lower.substr(1), 0, fmt::kParamCount - 1, &n) && lower[1] != '+' && lower[1] != '-') {
      *slot = Slot{lower[0] == 'p' ? SlotKind::kInt : SlotKind::kString, static_cast<int>(n)};
      return true;
    }
    if (lower.compare(0, 5, "@jump") == 0 && ParseNumber(lower.substr(5), 0, fmt::kJumpCount - 1, &n) &&
        lower.size() > 5 && lower[5] != '+' && lower[5] != '-') {
      *slot = Slot{SlotKind::kJump, static_cast<int>(n)};
      return true;
    }
    return false;
  }

  bool ApplyArg(const OpcodeInfo* info, const Arg& arg, Command* command, std::unordered_set<std::string>* seen) {
    std::string lower = Lower(arg.key);
    // The index -1 stays when the key names one of the @ fields, and sends it past the switch
    // below.
    Slot slot{SlotKind::kInt, -1};
    const NamedSlot* named = nullptr;
    std::string field;
    if (FindSlot(info, lower, &slot, &named)) {
      field = (slot.kind == SlotKind::kInt ? "p" : slot.kind == SlotKind::kString ? "s" : "j") + std::to_string(slot.index);
    } else if (lower == "@id" || lower == "@next" || lower == "@a" || lower == "@b" || lower == "@text") {
      field = lower;
    } else {
      Error("\"" + arg.key + "\" is not a parameter of " + OpcodeName(static_cast<int32_t>(command->opcode)));
      return false;
    }
    if (!seen->insert(field).second) {
      Error(arg.key + " is given twice");
      return false;
    }
    int64_t v = 0;
    if (slot.index >= 0) {
      switch (slot.kind) {
        case SlotKind::kInt:
          if (named != nullptr && named->ranged) {
            if (!Number(arg.value, arg.key, named->lo, named->hi, &v)) return false;
          } else if (!Number(arg.value, arg.key, INT32_MIN, UINT32_MAX, &v)) {
            return false;
          }
          // Any number from INT32_MIN to UINT32_MAX passes without a range, and the cast keeps its
          // low 32 bits: 4294967295 is stored as -1.
          command->params[slot.index] = static_cast<int32_t>(static_cast<uint32_t>(v));
          return true;
        case SlotKind::kString:
          return StoredText(arg.value, arg.key, &command->strings[slot.index]);
        case SlotKind::kJump:
          return Reference(arg.value, arg.key, &command->jumps[slot.index]);
      }
    }
    if (field == "@text") return StoredText(arg.value, arg.key, &command->text);
    if (field == "@next") {
      // Set even for @next=end, so that Finish writes the 0 instead of the id of the command
      // below.
      command->has_next = true;
      return Reference(arg.value, arg.key, &command->next);
    }
    // What remains is @id, @a and @b, each an unsigned 32-bit number.
    if (!Number(arg.value, arg.key, 0, UINT32_MAX, &v)) return false;
    if (field == "@id") {
      command->has_id = true;
      command->id = static_cast<uint32_t>(v);
    } else {
      (field == "@a" ? command->reservedA : command->reservedB) = static_cast<uint32_t>(v);
    }
    return true;
  }

  // Needs the ids of all commands, as a label may point forwards. An undefined label adds an error
  // and gives 0.
  uint32_t Resolve(const Ref& ref, int line, const std::vector<uint32_t>& ids) {
    if (!ref.is_label) return ref.value;
    auto it = labels_.find(ref.label);
    if (it == labels_.end()) {
      Error(line, "label \"" + ref.label + "\" is not defined");
      return 0;
    }
    return ids[it->second];
  }

  // Two commands with one id make the player take one for the other (a command whose successor
  // is itself loops for ever). Ids written twice with @id stay allowed: that is how a file with
  // shared ids is written on purpose (and how the dumper writes one). An id given by position
  // that another command also has is the trap: @id=3 on the first command, and the second
  // command's own id is 3 as well.
  void CheckIds(const std::vector<uint32_t>& ids) {
    std::unordered_map<uint32_t, size_t> first;  // id -> first command with it
    for (size_t k = 0; k < commands_.size(); ++k) {
      if (ids[k] == 0) continue;  // 0 asks the player for a fresh id
      // emplace leaves an existing entry alone, so every later command is compared with the first
      // that has the id.
      auto [it, fresh] = first.emplace(ids[k], k);
      if (fresh) continue;
      const Command& other = commands_[it->second];
      const Command& c = commands_[k];
      if (other.has_id && c.has_id) continue;
      Error(c.line, "id " + std::to_string(ids[k]) + " is also the id of the command on line " +
                        std::to_string(other.line) + " (" + (c.has_id ? "given here by @id" : "this command's id by its place") +
                        ", " + (other.has_id ? "given there by @id" : "that command's id by its place") +
                        "); give one of them another @id");
    }
  }

  // Ids: given, else 2, 3, 4, ... by position; each command goes on to the one below it.
  void Finish(std::vector<uint8_t>* out) {
    // The id follows the place in the file even after a given one: three commands with @id=9 on
    // the second get 2, 9 and 4. Counting starts at 2 with or without a header.
    std::vector<uint32_t> ids(commands_.size());
    for (size_t k = 0; k < commands_.size(); ++k)
      ids[k] = commands_[k].has_id ? commands_[k].id : static_cast<uint32_t>(k + 2);
    CheckIds(ids);

    out->clear();
    // The stored count includes the header entry when there is one.
    fmt::AppendHeader(*out, static_cast<uint32_t>(commands_.size() + (header_ ? 1 : 0)));
    // One record serves every entry. Its texts are views into commands_ or CanonicalEmpty, and
    // each field the header left at its default is overwritten in the loop below.
    fmt::StoredCommand stored;
    if (header_) {
      stored.id = fmt::kHeaderId;
      // The header leads to the first command, or to 0 in an empty script.
      stored.nextId = commands_.empty() ? 0 : ids[0];
      stored.text = CanonicalEmpty();
      for (std::string_view& s : stored.strings) s = CanonicalEmpty();
      fmt::AppendStoredCommand(*out, stored);
    }
    for (size_t k = 0; k < commands_.size(); ++k) {
      const Command& c = commands_[k];
      stored.id = ids[k];
      stored.reservedA = c.reservedA;
      stored.reservedB = c.reservedB;
      stored.opcode = c.opcode;
      std::copy(std::begin(c.params), std::end(c.params), stored.params);
      // The last command has none below it and gets 0.
      uint32_t auto_next = k + 1 < commands_.size() ? ids[k + 1] : 0;
      stored.nextId = c.has_next ? Resolve(c.next, c.line, ids) : auto_next;
      // A jump that was not written is a default Ref and resolves to 0.
      for (int j = 0; j < fmt::kJumpCount; ++j) stored.jumpIds[j] = Resolve(c.jumps[j], c.line, ids);
      stored.text = c.text;
      for (int i = 0; i < fmt::kStringCount; ++i) stored.strings[i] = c.strings[i];
      fmt::AppendStoredCommand(*out, stored);
    }
  }

  std::string_view source_;
  std::string name_;
  std::vector<std::string_view> lines_;
  // Counts from 0, unlike LineNumber. ReadHeredoc moves it on as well as Run's loop.
  size_t line_index_ = 0;
  int command_line_ = 1;  // the line of the command being read (heredocs move line_index_ on)
  bool header_ = true;
  std::vector<Command> commands_;
  // Indices and not ids, since ids are only settled in Finish.
  std::unordered_map<std::string, size_t> labels_;  // label -> command index
  std::unordered_map<std::string, int> pending_labels_;  // label -> line, until a command follows
  Converter converter_;
  std::vector<std::pair<int, std::string>> errors_;
  std::vector<std::pair<int, std::string>> warnings_;
  // Null when no list was given, in which case files are not checked; likewise window_ for message
  // lengths.
  const std::set<std::string>* made_;
  const MessageWindow* window_;
};

// ---------------------------------------------------------------------------------------------
// The dumper.

class Dumper {
 public:
  // Writes a source that gives the same entries when compiled. Defaults are left out: zero
  // numbers, empty texts, ids by place and successors that are the next entry.
  std::string Write(const std::vector<fmt::StoredCommand>& entries) {
    size_t first = 0;
    // A header with anything unusual in it is kept as an ordinary command under .noheader, because
    // the compiler can only make the plain one.
    if (!entries.empty() && IsPlainHeader(entries[0], entries.size() > 1 ? entries[1].id : 0)) {
      first = 1;
    } else {
      out_ += ".noheader\n";
    }
    // The first command with each id is where a label for that id goes.
    std::unordered_map<uint32_t, size_t> first_by_id;
    for (size_t i = 0; i < entries.size(); ++i) first_by_id.emplace(entries[i].id, i);
    // True when the label for an id would really be printed: 0 means end, and an id whose first
    // holder is the omitted header has no line to put a label on.
    auto printable = [&](uint32_t id) {
      auto it = first_by_id.find(id);
      return id != 0 && it != first_by_id.end() && it->second >= first;
    };
    // Counts printed commands only; an id used more than once is written with @id on each of them.
    std::unordered_map<uint32_t, int> id_uses;
    for (size_t i = first; i < entries.size(); ++i) ++id_uses[entries[i].id];
    std::unordered_set<uint32_t> labelled;
    for (size_t i = first; i < entries.size(); ++i) {
      uint32_t auto_next = i + 1 < entries.size() ? entries[i + 1].id : 0;
      // A successor gets a label only when it differs from the next entry's id, since otherwise
      // @next is not written.
      if (entries[i].nextId != auto_next && printable(entries[i].nextId)) labelled.insert(entries[i].nextId);
      for (uint32_t j : entries[i].jumpIds)
        if (printable(j)) labelled.insert(j);
    }
    auto ref = [&](uint32_t id) {
      if (id == 0) return std::string("end");
      // An id without a printable label is written in digits, which the compiler stores unchanged.
      return printable(id) ? "L" + std::to_string(id) : std::to_string(id);
    };

    for (size_t i = first; i < entries.size(); ++i) {
      const fmt::StoredCommand& c = entries[i];
      if (labelled.count(c.id) != 0 && first_by_id[c.id] == i) out_ += "L" + std::to_string(c.id) + ":\n";
      int32_t opcode = static_cast<int32_t>(c.opcode);
      out_ += OpcodeName(opcode);
      heredocs_.clear();
      bool int_done[fmt::kParamCount] = {};
      bool str_done[fmt::kStringCount] = {};
      bool jump_done[fmt::kJumpCount] = {};
      if (const OpcodeInfo* info = Table::Get().ByOpcode(opcode)) {
        for (const NamedSlot& named : info->params) {
          int k = named.slot.index;
          if (named.slot.kind == SlotKind::kInt) {
            // A value the compiler refuses by name is written by number below.
            if (named.ranged && (c.params[k] < named.lo || c.params[k] > named.hi)) continue;
            if (named.name == "trans" && RuleFadeWithoutRule(c.opcode, c.params[k], c.strings[0])) continue;
            // Marked even for a zero, which needs no text. Slots skipped above stay unmarked, and
            // the loops after this one write them as pN.
            int_done[k] = true;
            if (c.params[k] != 0) Arg(named.name, std::to_string(c.params[k]));
          } else if (named.slot.kind == SlotKind::kString) {
            str_done[k] = true;
            // A needed text is written even when empty, so that the source compiles back.
            if (named.required && c.strings[k] == CanonicalEmpty()) {
              Arg(named.name, "\"\"");
            } else {
              TextArg(named.name, c.strings[k]);
            }
          } else {
            jump_done[k] = true;
            if (c.jumpIds[k] != 0) Arg(named.name, ref(c.jumpIds[k]));
          }
        }
      }
      for (int k = 0; k < fmt::kParamCount; ++k)
        if (!int_done[k] && c.params[k] != 0) Arg(Numbered("p", k), std::to_string(c.params[k]));
      for (int k = 0; k < fmt::kStringCount; ++k)
        if (!str_done[k]) TextArg(Numbered("s", k), c.strings[k]);
      for (int k = 0; k < fmt::kJumpCount; ++k)
        if (!jump_done[k] && c.jumpIds[k] != 0) Arg(Numbered("@jump", k), ref(c.jumpIds[k]));
      // A shared id is always written out: the compiler takes an id twice only as written.
      if (c.id != i - first + 2 || id_uses[c.id] > 1) Arg("@id", std::to_string(c.id));
      uint32_t auto_next = i + 1 < entries.size() ? entries[i + 1].id : 0;
      // Compared with the same default as in Finish: the next entry's id, or 0 after the last.
      if (c.nextId != auto_next) Arg("@next", ref(c.nextId));
      if (c.reservedA != 0) Arg("@a", std::to_string(c.reservedA));
      if (c.reservedB != 0) Arg("@b", std::to_string(c.reservedB));
      TextArg("@text", c.text);
      out_ += '\n';
      // Bodies follow in the order their closing words stand on the line, which is the order
      // ReadHeredoc takes them in.
      for (const auto& [tag, body] : heredocs_) out_ += body + "\n" + tag + "\n";
    }
    // Moving out_ leaves the object without its text, so Write is for one use.
    return std::move(out_);
  }

 private:
  static bool IsPlainHeader(const fmt::StoredCommand& c, uint32_t next) {
    // Accepts just what Finish writes for a header: the header id, opcode 0, the first command as
    // successor and everything else at its default.
    if (c.id != fmt::kHeaderId || c.opcode != 0 || c.reservedA != 0 || c.reservedB != 0 || c.nextId != next) return false;
    for (int32_t p : c.params)
      if (p != 0) return false;
    for (uint32_t j : c.jumpIds)
      if (j != 0) return false;
    if (c.text != CanonicalEmpty()) return false;
    for (std::string_view s : c.strings)
      if (s != CanonicalEmpty()) return false;
    return true;
  }

  void Arg(const std::string& key, const std::string& value) { out_ += " " + key + "=" + value; }

  // Quoted when the text reads back to the same bytes, a heredoc when it has line feeds, and
  // the stored bytes in hexadecimal otherwise. An empty canonical text is the default.
  void TextArg(const std::string& key, std::string_view stored) {
    if (stored == CanonicalEmpty()) return;
    std::string utf8, back;
    bool plain = fmt::IsCanonical(stored);
    std::string_view value = fmt::StoredValue(stored);
    // Control characters other than tab and line feed send the text to hexadecimal. That includes
    // a carriage return, which SplitLines would strip from the end of a line.
    for (unsigned char c : value) plain = plain && (c >= 0x20 || c == '\t' || c == '\n');
    // Some characters have more than one code in CP932, so a text can convert to UTF-8 and return
    // as other bytes; only an exact round trip may be written as text.
    plain = plain && converter_.ToUtf8(value, &utf8) && converter_.ToSjis(utf8, &back) && back == value;
    if (!plain) {
      static const char kHex[] = "0123456789abcdef";
      std::string hex;
      // Writes all stored bytes, any final NUL included, since the compiler adds none to a hex
      // value.
      for (unsigned char c : stored) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
      }
      return Arg(key, "x\"" + hex + "\"");
    }
    if (utf8.find('\n') != std::string::npos) {
      std::string tag = "END";
      // Tries END, END2, END3 and so on until no line of the body reads as the closing word.
      for (int n = 2; HasLine(utf8, tag); ++n) tag = "END" + std::to_string(n);
      heredocs_.emplace_back(tag, utf8);
      return Arg(key, "<<" + tag);
    }
    std::string quoted = "\"";
    // Doubles each quote, which ReadValue turns back into one.
    for (char c : utf8) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    Arg(key, quoted + "\"");
  }

  static bool HasLine(const std::string& body, const std::string& tag) {
    // Trims blanks the way ReadHeredoc does; if the two differed, an indented END inside a body
    // could close it early.
    size_t start = 0;
    while (true) {
      size_t nl = body.find('\n', start);
      std::string_view line(body.data() + start, (nl == std::string::npos ? body.size() : nl) - start);
      while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
      while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
      if (line == tag) return true;
      if (nl == std::string::npos) return false;
      start = nl + 1;
    }
  }

  Converter converter_;
  std::string out_;
  std::vector<std::pair<std::string, std::string>> heredocs_;
};

}  // namespace

std::vector<CommandInfo> CommandTable() {
  std::vector<CommandInfo> out;
  for (const OpcodeEntry& entry : kOpcodes) {
    // Not null, as Table was built from these same entries.
    const OpcodeInfo* info = Table::Get().ByOpcode(entry.opcode);
    CommandInfo c{info->opcode, info->name, {}};
    for (const NamedSlot& named : info->params) {
      const char kind = named.slot.kind == SlotKind::kInt ? 'p' : named.slot.kind == SlotKind::kString ? 's' : 'j';
      c.params.push_back(
          CommandParam{named.name, kind, named.slot.index, named.required, named.ranged, named.lo, named.hi});
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::string OpcodeName(int32_t opcode) {
  const OpcodeInfo* info = Table::Get().ByOpcode(opcode);
  // The fallback reads back through LookUpCommand, also for a negative opcode, as in Op-5.
  return info != nullptr ? info->name : "Op" + std::to_string(opcode);
}

bool Compile(std::string_view source, const std::string& source_name, std::vector<uint8_t>* out,
             std::string* errors, const std::set<std::string>* made, const MessageWindow* window,
             std::string* warnings) {
  Compiler compiler(source, source_name, made, window);
  return compiler.Run(out, errors, warnings);
}

// The settings' own reading: "Key value" lines, blanks, tabs or commas between the words, "//"
// to the end of a line, the first line of a key counts, a number as its leading digits.
bool ReadMessageWindow(std::string_view settings, MessageWindow* window, std::string* error) {
  std::unordered_map<std::string, std::string> values;
  while (!settings.empty()) {
    const size_t nl = settings.find('\n');
    std::string_view line = settings.substr(0, nl);
    settings.remove_prefix(nl == std::string_view::npos ? settings.size() : nl + 1);
    line = line.substr(0, line.find("//"));
    std::vector<std::string> words;
    for (size_t at = 0; at < line.size();) {
      // The carriage return counts as a separator, so CRLF settings give the same words.
      const size_t end = std::min(line.find_first_of(" \t,\r", at), line.size());
      if (end > at) words.emplace_back(line.substr(at, end - at));
      at = end + 1;
    }
    // emplace keeps the first line of a key. A key without a value is stored empty, which atoi
    // reads as 0 and the check below refuses.
    if (!words.empty()) values.emplace(words[0], words.size() > 1 ? words[1] : std::string());
  }
  for (const auto& [key, field] :
       {std::pair{"MsgMaxCharNum", &window->columns}, std::pair{"MsgMaxLineNum", &window->lines}}) {
    auto it = values.find(key);
    *field = it == values.end() ? 0 : std::atoi(it->second.c_str());
    // The field has been written by now, so after a failure window may hold a 0 or only one of its
    // two values.
    if (*field <= 0) {
      *error = std::string("the settings give no ") + key + " above 0";
      return false;
    }
  }
  return true;
}

bool Dump(const uint8_t* data, size_t size, std::string* text, std::string* error) {
  text->clear();
  error->clear();
  // The size is tested before the count behind the magic is read.
  if (!fmt::HasMagic(data, size) || size < fmt::kHeaderSize) {
    *error = "not a compiled ADV script (the magic is missing)";
    return false;
  }
  uint32_t count = fmt::ReadU32(data + fmt::kMagicSize);
  const uint8_t* p = data + fmt::kHeaderSize;
  const uint8_t* end = data + size;
  // The entries hold views into data, so they must be written out before the caller's buffer goes.
  std::vector<fmt::StoredCommand> entries;
  fmt::StoredCommand entry;
  while (entries.size() < count && fmt::ReadStoredCommand(p, end, &entry)) entries.push_back(entry);
  // A damaged file is still dumped as far as it could be read: with 3 of 5 commands complete, the
  // text holds those 3 and the error names the place.
  if (entries.size() < count) {
    *error = "the file ends inside command " + std::to_string(entries.size()) + " of " + std::to_string(count);
  } else if (p != end) {
    *error = std::to_string(end - p) + " bytes follow the last command";
  }
  Dumper dumper;
  *text = dumper.Write(entries);
  // False does not mean text is empty; it can hold a partial dump beside the error.
  return error->empty();
}

}  // namespace advtext
