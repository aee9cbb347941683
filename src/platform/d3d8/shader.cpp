/*
 * Turns shader assembly text into tokens, tokens into a checked program, and runs that program
 * over vertices and pixels. AssembleShader and DecodeShader share one instruction table and one
 * set of version rules, so the interpreters can index registers without checking. Decoding a pixel
 * shader also compiles it into operations on rows, each row holding one register component for a
 * whole batch of pixels. PreparePixelBatch must fill the constant rows before RunPixelShaderBatch
 * runs those operations. The batch path repeats the float steps of RunPixelShader in the same
 * order, so a change to the arithmetic of one has to be made in the other.
 */
#include "platform/d3d8/shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/d3d8/d3d8.h"

namespace platform::d3d8 {

namespace {

constexpr DWORD kEndToken = 0x0000FFFFu;

struct OpInfo {
  const char* name;
  ShaderOp op;
  int sources;
  bool has_dest;
};

// The one table behind assembling, encoding and decoding: `sources` and `has_dest` fix how many
// operands follow an instruction. tex lists no source, as its destination number also names the
// stage and the coordinate set. An operation without a row here is refused by both AssembleShader
// and DecodeShader.
constexpr OpInfo kOps[] = {
    {"nop", ShaderOp::kNop, 0, false},     {"mov", ShaderOp::kMov, 1, true},      {"add", ShaderOp::kAdd, 2, true},
    {"sub", ShaderOp::kSub, 2, true},      {"mul", ShaderOp::kMul, 2, true},      {"mad", ShaderOp::kMad, 3, true},
    {"min", ShaderOp::kMin, 2, true},      {"max", ShaderOp::kMax, 2, true},      {"dp3", ShaderOp::kDp3, 2, true},
    {"dp4", ShaderOp::kDp4, 2, true},      {"lrp", ShaderOp::kLrp, 3, true},      {"cmp", ShaderOp::kCmp, 3, true},
    {"tex", ShaderOp::kTex, 0, true},      {"texcrd", ShaderOp::kTexcrd, 1, true}, {"texld", ShaderOp::kTexld, 1, true},
    {"phase", ShaderOp::kPhase, 0, false},
};

const OpInfo* FindOp(ShaderOp op) {
  for (const OpInfo& info : kOps) {
    if (info.op == op) return &info;
  }
  return nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Carriage returns are stripped as well, so text with CRLF line ends parses like text with plain
// ones.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Which instructions and registers a version allows.
struct VersionRules {
  bool pixel;
  int minor;
  // For pixel shaders min and max are out, tex belongs to minor versions below 4, and cmp, texcrd,
  // texld and phase to 1.4 alone; what is left passes.
  bool AllowsOp(ShaderOp op) const {
    if (!pixel) {
      switch (op) {
        case ShaderOp::kNop: case ShaderOp::kMov: case ShaderOp::kAdd: case ShaderOp::kSub: case ShaderOp::kMul:
        case ShaderOp::kMad: case ShaderOp::kMin: case ShaderOp::kMax: case ShaderOp::kDp3: case ShaderOp::kDp4:
          return true;
        default:
          return false;
      }
    }
    switch (op) {
      case ShaderOp::kMin: case ShaderOp::kMax:
        return false;
      case ShaderOp::kTex:
        return minor < 4;
      case ShaderOp::kCmp: case ShaderOp::kTexcrd: case ShaderOp::kTexld: case ShaderOp::kPhase:
        return minor == 4;
      default:
        return true;
    }
  }
  // Highest register number + 1 of a type, 0 when the type is not allowed at all.
  int RegisterLimit(RegType type, bool dest) const {
    // A limit of 0 refuses a type outright, since an index is never below 0; this is how inputs
    // and constants become read-only and the output registers write-only. A vertex shader may read
    // c95 but not c96. The limits also keep the interpreters inside their arrays, so raising one
    // means enlarging those too.
    if (!pixel) {
      switch (type) {
        case RegType::kTemp: return 12;
        case RegType::kInput: return dest ? 0 : 16;
        case RegType::kConst: return dest ? 0 : 96;
        case RegType::kPosition: return dest ? 1 : 0;
        case RegType::kTexCoordOut: return dest ? 8 : 0;
        case RegType::kColorOut: return dest ? 2 : 0;
        default: return 0;
      }
    }
    switch (type) {
      case RegType::kTemp: return minor == 4 ? 6 : 2;
      case RegType::kInput: return dest ? 0 : 2;
      case RegType::kConst: return dest ? 0 : 8;
      case RegType::kTexture: return minor == 4 ? (dest ? 0 : 6) : 4;
      default: return 0;
    }
  }
};

int ComponentIndex(char c) {
  switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
  }
}

// Splits a name into type and number, then holds the number against the version's limit. oPos has
// no number and takes index 0; oT3 gives kTexCoordOut and 3. At most three digits are read, so the
// number stays below 1000 and fits the 11 index bits of a token.
bool ParseRegister(std::string_view s, const VersionRules& rules, bool dest, ShaderOperand* out) {
  std::string_view digits;
  if (s.substr(0, 4) == "oPos") {
    out->type = RegType::kPosition;
    digits = s.substr(4);
    if (!digits.empty()) return false;
    out->index = 0;
  } else {
    if (s.size() < 2) return false;
    std::size_t prefix = 1;
    if (s.substr(0, 2) == "oT") {
      out->type = RegType::kTexCoordOut;
      prefix = 2;
    } else if (s.substr(0, 2) == "oD") {
      out->type = RegType::kColorOut;
      prefix = 2;
    } else if (s[0] == 'r') {
      out->type = RegType::kTemp;
    } else if (s[0] == 'v') {
      out->type = RegType::kInput;
    } else if (s[0] == 'c') {
      out->type = RegType::kConst;
    } else if (s[0] == 't') {
      out->type = RegType::kTexture;
    } else {
      return false;
    }
    digits = s.substr(prefix);
    if (digits.empty() || digits.size() > 3) return false;
    int n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    out->index = n;
  }
  return out->index < rules.RegisterLimit(out->type, dest);
}

// Without a dot all four components are written. `.xz` sets bits 0 and 2, a mask of 5. A letter
// that is no component gives -1, which the order test also refuses because `last` starts at -1.
bool ParseDest(std::string_view s, const VersionRules& rules, ShaderOperand* out) {
  std::size_t dot = s.find('.');
  if (!ParseRegister(s.substr(0, dot), rules, true, out)) return false;
  out->mask = 0xF;
  if (dot != std::string_view::npos) {
    std::string_view m = s.substr(dot + 1);
    if (m.empty() || m.size() > 4) return false;
    int mask = 0, last = -1;
    for (char c : m) {
      int i = ComponentIndex(c);
      if (i <= last) return false;  // components in order, each once
      mask |= 1 << i;
      last = i;
    }
    out->mask = mask;
  }
  return true;
}

// Reads the forms `1-r0`, `-r0` and `r0_bx2`, each with an optional swizzle after the dot; the
// modifiers cannot be combined. A short swizzle repeats its last letter, so `.xy` becomes x, y, y,
// y and `.a` becomes four times w. With no dot the operand keeps the swizzle it came with.
bool ParseSource(std::string_view s, const VersionRules& rules, ShaderOperand* out) {
  out->modifier = SrcMod::kNone;
  if (s.substr(0, 2) == "1-") {
    out->modifier = SrcMod::kComplement;
    s = Trim(s.substr(2));
  } else if (!s.empty() && s[0] == '-') {
    out->modifier = SrcMod::kNegate;
    s = Trim(s.substr(1));
  }
  std::size_t dot = s.find('.');
  std::string_view swizzle = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  std::string_view reg = s.substr(0, dot);
  std::size_t underscore = reg.find('_');
  if (underscore != std::string_view::npos) {
    if (reg.substr(underscore) != "_bx2" || out->modifier != SrcMod::kNone) return false;
    out->modifier = SrcMod::kBx2;
    reg = reg.substr(0, underscore);
  }
  if (!ParseRegister(reg, rules, false, out)) return false;
  if (dot != std::string_view::npos) {
    if (swizzle.empty() || swizzle.size() > 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
      int c = ComponentIndex(swizzle[std::min(i, swizzle.size() - 1)]);
      if (c < 0) return false;
      out->swizzle[i] = static_cast<std::uint8_t>(c);
    }
  }
  return true;
}

// Packs an operand into one token: index in bits 0-10, mask in 11-14, swizzle in 15-22 at two bits
// a component, modifier from 23, type from 26, and bit 31 set. The plain order x, y, z, w packs as
// 0 + 4 + 32 + 192 = 228. DecodeOperand has to be changed together with this layout.
DWORD EncodeOperand(const ShaderOperand& o) {
  DWORD swz = 0;
  for (int i = 0; i < 4; ++i) swz |= static_cast<DWORD>(o.swizzle[i] & 3) << (2 * i);
  return 0x80000000u | static_cast<DWORD>(o.index & 0x7FF) | (static_cast<DWORD>(o.mask & 0xF) << 11) |
         (swz << 15) | (static_cast<DWORD>(o.modifier) << 23) | (static_cast<DWORD>(o.type) << 26);
}

bool DecodeOperand(DWORD token, ShaderOperand* o) {
  if ((token & 0x80000000u) == 0) return false;
  o->index = static_cast<int>(token & 0x7FF);
  o->mask = static_cast<int>((token >> 11) & 0xF);
  for (int i = 0; i < 4; ++i) o->swizzle[i] = static_cast<std::uint8_t>((token >> (15 + 2 * i)) & 3);
  DWORD mod = (token >> 23) & 7;
  DWORD type = (token >> 26) & 0xF;
  // The numbers are tested before the casts, which relies on kNegate and kColorOut being the last
  // values of their enums.
  if (mod > static_cast<DWORD>(SrcMod::kNegate) || type > static_cast<DWORD>(RegType::kColorOut)) return false;
  o->modifier = static_cast<SrcMod>(mod);
  o->type = static_cast<RegType>(type);
  return true;
}

// Checks operand roles that the register tables alone do not express.
bool CheckInstruction(const ShaderInstruction& ins, const VersionRules& rules, bool after_phase) {
  if (!rules.AllowsOp(ins.op)) return false;
  const OpInfo* info = FindOp(ins.op);
  if (info == nullptr || info->sources != ins.source_count) return false;
  if (info->has_dest) {
    if (ins.dest.index >= rules.RegisterLimit(ins.dest.type, true)) return false;
    if (ins.dest.modifier != SrcMod::kNone) return false;
  }
  for (int i = 0; i < ins.source_count; ++i) {
    if (ins.source[i].index >= rules.RegisterLimit(ins.source[i].type, false)) return false;
  }
  if (!rules.pixel) return true;
  // Texture registers: in ps.1.4 only as coordinate sources of texcrd and texld; earlier as
  // the destination of tex and as ordinary sources.
  bool tex_op = ins.op == ShaderOp::kTexcrd || ins.op == ShaderOp::kTexld;
  if (ins.op == ShaderOp::kTex) return ins.dest.type == RegType::kTexture;
  if (rules.minor == 4) {
    if (info->has_dest && ins.dest.type != RegType::kTemp) return false;
    for (int i = 0; i < ins.source_count; ++i) {
      bool is_tex = ins.source[i].type == RegType::kTexture;
      if (ins.op == ShaderOp::kTexcrd && !is_tex) return false;
      // A texld that samples at coordinates computed in an r register is allowed only after the
      // phase instruction; before it, coordinates come from a t register.
      if (ins.op == ShaderOp::kTexld && !is_tex && !(after_phase && ins.source[i].type == RegType::kTemp)) return false;
      if (!tex_op && is_tex) return false;
    }
  } else if (info->has_dest && ins.dest.type != RegType::kTemp && ins.dest.type != RegType::kTexture) {
    return false;
  }
  return true;
}

}  // namespace

// Works line by line: the first line that is not blank must be the version, and each later one
// holds a single instruction, optionally led by `+`. Instructions are checked as they are read and
// collected in a program, and `tokens` is written only once the whole text has passed. On failure
// `error`, when given, names the line counted from 1, or 0 when the text itself is unusable.
bool AssembleShader(const char* text, std::size_t length, std::vector<DWORD>* tokens, std::string* error) {
  auto fail = [&](const std::string& why, int line) {
    if (error) *error = "line " + std::to_string(line) + ": " + why;
    return false;
  };
  if (text == nullptr || tokens == nullptr) return fail("no text", 0);
  std::string_view all(text, length);
  if (all.find('\0') != std::string_view::npos) return fail("NUL in the text", 0);

  ShaderProgram program;
  VersionRules rules{false, 0};
  bool have_version = false;
  bool after_phase = false;
  int line_number = 0;
  std::size_t pos = 0;
  // The test is `<=` because pos ends at size + 1 after the last line. An empty text thus still
  // gives one blank line and fails later for want of a version.
  while (pos <= all.size()) {
    std::size_t end = all.find('\n', pos);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = Trim(all.substr(pos, end - pos));
    pos = end + 1;
    ++line_number;
    if (line.empty()) continue;
    if (!have_version) {
      std::string_view v = line;
      if (v.size() != 6 || v.substr(2, 3) != ".1." || v[5] < '0' || v[5] > '4') return fail("bad version", line_number);
      if (v.substr(0, 2) == "vs") {
        rules = {false, v[5] - '0'};
        if (rules.minor > 1) return fail("bad vertex shader version", line_number);
      } else if (v.substr(0, 2) == "ps") {
        rules = {true, v[5] - '0'};
      } else {
        return fail("bad version", line_number);
      }
      program.pixel = rules.pixel;
      program.minor = rules.minor;
      have_version = true;
      continue;
    }
    ShaderInstruction ins;
    if (line[0] == '+') {
      if (!rules.pixel || program.instructions.empty()) return fail("co-issue without a partner", line_number);
      ins.coissue = true;
      line = Trim(line.substr(1));
    }
    std::size_t blank = 0;
    while (blank < line.size() && !IsBlank(line[blank])) ++blank;
    std::string_view mnemonic = line.substr(0, blank);
    std::string_view rest = Trim(line.substr(blank));
    std::size_t under = mnemonic.find('_');
    if (under != std::string_view::npos) {
      if (mnemonic.substr(under) != "_sat") return fail("unknown instruction modifier", line_number);
      ins.saturate = true;
      mnemonic = mnemonic.substr(0, under);
    }
    const OpInfo* info = nullptr;
    for (const OpInfo& candidate : kOps) {
      if (mnemonic == candidate.name) info = &candidate;
    }
    if (info == nullptr || !rules.AllowsOp(info->op)) return fail("unknown instruction", line_number);
    ins.op = info->op;
    std::vector<std::string_view> operands;
    if (!rest.empty()) {
      std::size_t start = 0;
      while (true) {
        std::size_t comma = rest.find(',', start);
        std::string_view operand = Trim(rest.substr(start, comma == std::string_view::npos ? rest.size() - start
                                                                                            : comma - start));
        if (operand.empty()) return fail("empty operand", line_number);
        operands.push_back(operand);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
    }
    // For mad this is 3 sources and a destination, 4 operands. The count is checked before parsing
    // so that operands[0] and operands[i + 1] below exist.
    int expected = info->sources + (info->has_dest ? 1 : 0);
    if (static_cast<int>(operands.size()) != expected) return fail("wrong operand count", line_number);
    if (info->has_dest && !ParseDest(operands[0], rules, &ins.dest)) return fail("bad destination", line_number);
    ins.source_count = info->sources;
    for (int i = 0; i < info->sources; ++i) {
      if (!ParseSource(operands[i + 1], rules, &ins.source[i])) return fail("bad source", line_number);
    }
    // The flag is set here so that the instructions that follow may use the wider texld rule; a
    // program has at most one phase.
    if (ins.op == ShaderOp::kPhase) {
      if (after_phase) return fail("second phase", line_number);
      after_phase = true;
    }
    if (!CheckInstruction(ins, rules, after_phase)) return fail("operands not allowed here", line_number);
    program.instructions.push_back(ins);
  }
  if (!have_version) return fail("no version", line_number);
  *tokens = EncodeShader(program);
  return true;
}

// Writes the version, then for each instruction one token followed by its destination and its
// sources, then the end token. The instruction token has the operation in the low 16 bits, the
// operand count from bit 16, saturation in bit 24 and co-issue in bit 30; mad_sat is thus the code
// of mad plus 0x01040000.
std::vector<DWORD> EncodeShader(const ShaderProgram& program) {
  std::vector<DWORD> tokens;
  tokens.push_back(program.pixel ? D3DPS_VERSION(1, program.minor) : D3DVS_VERSION(1, program.minor));
  for (const ShaderInstruction& ins : program.instructions) {
    const OpInfo* info = FindOp(ins.op);
    int operands = ins.source_count + (info && info->has_dest ? 1 : 0);
    tokens.push_back(static_cast<DWORD>(ins.op) | (static_cast<DWORD>(operands) << 16) |
                     (ins.saturate ? 1u << 24 : 0u) | (ins.coissue ? 1u << 30 : 0u));
    if (info && info->has_dest) tokens.push_back(EncodeOperand(ins.dest));
    for (int i = 0; i < ins.source_count; ++i) tokens.push_back(EncodeOperand(ins.source[i]));
  }
  tokens.push_back(kEndToken);
  return tokens;
}

std::shared_ptr<const CompiledPixelShader> CompilePixelShader(const ShaderProgram& program);

// Reads what EncodeShader writes and applies the assembler's rules again, so a stream that was not
// assembled here is held to them too. `pixel` is the kind the caller expects, and a stream of the
// other kind is refused. `program` is replaced only when the end token has been reached.
bool DecodeShader(const DWORD* tokens, bool pixel, ShaderProgram* program) {
  if (tokens == nullptr || program == nullptr) return false;
  DWORD version = tokens[0];
  if ((version & 0xFFFF0000u) != (pixel ? 0xFFFF0000u : 0xFFFE0000u) || ((version >> 8) & 0xFF) != 1) return false;
  VersionRules rules{pixel, static_cast<int>(version & 0xFF)};
  if (rules.minor > (pixel ? 4 : 1)) return false;
  ShaderProgram out;
  out.pixel = pixel;
  out.minor = rules.minor;
  bool after_phase = false;
  // Bounded: a stream without its end token within a sane length is refused.
  for (std::size_t i = 1; i < 4096;) {
    DWORD t = tokens[i++];
    if (t == kEndToken) {
      if (pixel) out.compiled = CompilePixelShader(out);
      *program = std::move(out);
      return true;
    }
    ShaderInstruction ins;
    DWORD op = t & 0xFFFF;
    // Bits 20-23 and 25-29 have no meaning in this layout, so a token that sets one is refused
    // instead of being read as something else.
    if (op >= static_cast<DWORD>(ShaderOp::kCount) || (t & 0x3E000000u) != 0 || (t & 0x00F00000u) != 0) return false;
    ins.op = static_cast<ShaderOp>(op);
    ins.saturate = (t >> 24) & 1;
    ins.coissue = (t >> 30) & 1;
    const OpInfo* info = FindOp(ins.op);
    int operands = static_cast<int>((t >> 16) & 0xF);
    if (info == nullptr || operands != info->sources + (info->has_dest ? 1 : 0)) return false;
    if (info->has_dest && !DecodeOperand(tokens[i++], &ins.dest)) return false;
    ins.source_count = info->sources;
    for (int s = 0; s < info->sources; ++s) {
      if (!DecodeOperand(tokens[i++], &ins.source[s])) return false;
    }
    if (ins.op == ShaderOp::kPhase) {
      if (after_phase) return false;
      after_phase = true;
    }
    if (ins.coissue && (!pixel || out.instructions.empty())) return false;
    if (!CheckInstruction(ins, rules, after_phase)) return false;
    out.instructions.push_back(ins);
  }
  return false;
}

// ---- Interpreters ----

namespace {

// Pixel shader registers hold values from -8 to 8. Store clamps to this, and CompilePixelShader
// works out which operations cannot leave the range and so need no clamp.
constexpr float kShaderRange = 8.0f;

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

struct Vec4 {
  float v[4];
};

// The swizzle picks the component first, then the modifier works on it. For a value of 0.75,
// complement gives 0.25, bx2 gives 0.5 and negate -0.75.
inline Vec4 Swizzled(const float* reg, const ShaderOperand& o) {
  Vec4 r;
  for (int i = 0; i < 4; ++i) {
    float x = reg[o.swizzle[i]];
    switch (o.modifier) {
      case SrcMod::kComplement: x = 1.0f - x; break;
      case SrcMod::kBx2: x = 2.0f * x - 1.0f; break;
      case SrcMod::kNegate: x = -x; break;
      case SrcMod::kNone: break;
    }
    r.v[i] = x;
  }
  return r;
}

// The arithmetic shared by both interpreters.
inline Vec4 Compute(ShaderOp op, const Vec4* s) {
  Vec4 r{};
  switch (op) {
    case ShaderOp::kMov: r = s[0]; break;
    case ShaderOp::kAdd: for (int i = 0; i < 4; ++i) r.v[i] = s[0].v[i] + s[1].v[i]; break;
    case ShaderOp::kSub: for (int i = 0; i < 4; ++i) r.v[i] = s[0].v[i] - s[1].v[i]; break;
    case ShaderOp::kMul: for (int i = 0; i < 4; ++i) r.v[i] = s[0].v[i] * s[1].v[i]; break;
    case ShaderOp::kMad: for (int i = 0; i < 4; ++i) r.v[i] = s[0].v[i] * s[1].v[i] + s[2].v[i]; break;
    case ShaderOp::kMin: for (int i = 0; i < 4; ++i) r.v[i] = std::min(s[0].v[i], s[1].v[i]); break;
    case ShaderOp::kMax: for (int i = 0; i < 4; ++i) r.v[i] = std::max(s[0].v[i], s[1].v[i]); break;
    case ShaderOp::kDp3: {
      float d = s[0].v[0] * s[1].v[0] + s[0].v[1] * s[1].v[1] + s[0].v[2] * s[1].v[2];
      for (float& x : r.v) x = d;
      break;
    }
    case ShaderOp::kDp4: {
      float d = s[0].v[0] * s[1].v[0] + s[0].v[1] * s[1].v[1] + s[0].v[2] * s[1].v[2] + s[0].v[3] * s[1].v[3];
      for (float& x : r.v) x = d;
      break;
    }
    case ShaderOp::kLrp:
      for (int i = 0; i < 4; ++i) r.v[i] = s[0].v[i] * s[1].v[i] + (1.0f - s[0].v[i]) * s[2].v[i];
      break;
    case ShaderOp::kCmp:
      // Chosen per component: 0 and above take the second source, below 0 the third. A value that
      // is not a number fails the test and also takes the third.
      for (int i = 0; i < 4; ++i) r.v[i] = s[0].v[i] >= 0.0f ? s[1].v[i] : s[2].v[i];
      break;
    default:
      break;
  }
  return r;
}

// Saturation comes before the register range, and the range applies to pixel shaders alone; vertex
// results are stored as they are unless saturated. Clamp lets a value that is not a number
// through, because both of its comparisons fail.
inline void Store(float* reg, const Vec4& value, int mask, bool saturate, bool pixel) {
  for (int i = 0; i < 4; ++i) {
    if (!(mask & (1 << i))) continue;
    float x = value.v[i];
    if (saturate) x = Clamp(x, 0.0f, 1.0f);
    if (pixel) x = Clamp(x, -kShaderRange, kShaderRange);
    reg[i] = x;
  }
}

// All registers start at 0 for each pixel. v1 is not filled by RunPixelShader, so it reads as 0.
struct PixelRegisters {
  float r[6][4] = {};
  float t[6][4] = {};
  float v[2][4] = {};
};

const float* PixelRegister(PixelRegisters& regs, const PixelShaderInput& in, const ShaderOperand& o) {
  switch (o.type) {
    case RegType::kTemp: return regs.r[o.index];
    case RegType::kTexture: return regs.t[o.index];
    case RegType::kInput: return regs.v[o.index];
    case RegType::kConst: return in.constants[o.index];
    default: return regs.r[0];
  }
}

}  // namespace

// Runs the program for one pixel and leaves r0, clamped to [0, 1], in `out`. Texture instructions
// are handled in place; arithmetic goes through Compute and Store, alone or as a co-issued pair.
void RunPixelShader(const ShaderProgram& program, const PixelShaderInput& in, float out[4]) {
  PixelRegisters regs;
  std::memcpy(regs.v[0], in.diffuse, sizeof(regs.v[0]));
  bool ps14 = program.minor == 4;
  if (ps14) {
    // In ps.1.4 the t registers are the coordinate sets (read by texcrd and texld).
    for (int i = 0; i < 6; ++i) std::memcpy(regs.t[i], in.coords[i], sizeof(regs.t[i]));
  }
  const auto& code = program.instructions;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const ShaderInstruction& ins = code[i];
    switch (ins.op) {
      case ShaderOp::kNop:
      case ShaderOp::kPhase:
        continue;
      case ShaderOp::kTex: {
        float c[4];
        // The destination number serves three times: as the stage sampled, as the coordinate set
        // and as the t register that takes the colour. The mask plays no part; all four components
        // are copied.
        in.sample(in.context, ins.dest.index, in.coords[ins.dest.index][0], in.coords[ins.dest.index][1], c);
        std::memcpy(regs.t[ins.dest.index], c, sizeof(c));
        continue;
      }
      case ShaderOp::kTexcrd: {
        Vec4 s = Swizzled(regs.t[ins.source[0].index], ins.source[0]);
        Store(regs.r[ins.dest.index], s, ins.dest.mask, ins.saturate, true);
        continue;
      }
      case ShaderOp::kTexld: {
        const float* coord = PixelRegister(regs, in, ins.source[0]);
        Vec4 s = Swizzled(coord, ins.source[0]);
        Vec4 c;
        // The stage comes from the destination number but the coordinates from the source, which
        // may be another set or an r register: `texld r1, t0` samples stage 1 at coordinate set 0.
        in.sample(in.context, ins.dest.index, s.v[0], s.v[1], c.v);
        Store(regs.r[ins.dest.index], c, ins.dest.mask, ins.saturate, true);
        continue;
      }
      default:
        break;
    }
    // A co-issued partner reads its sources before either instruction writes.
    bool paired = i + 1 < code.size() && code[i + 1].coissue;
    // Results wait here until both partners have read. `mov r0, r1` with `+mov r1, r0` exchanges
    // the registers; storing at once would leave the old r1 in both.
    Vec4 result[2];
    int count = paired ? 2 : 1;
    for (int k = 0; k < count; ++k) {
      const ShaderInstruction& cur = code[i + k];
      Vec4 s[3];
      for (int j = 0; j < cur.source_count; ++j) s[j] = Swizzled(PixelRegister(regs, in, cur.source[j]), cur.source[j]);
      result[k] = Compute(cur.op, s);
    }
    for (int k = 0; k < count; ++k) {
      const ShaderInstruction& cur = code[i + k];
      float* dest = cur.dest.type == RegType::kTexture ? regs.t[cur.dest.index] : regs.r[cur.dest.index];
      Store(dest, result[k], cur.dest.mask, cur.saturate, true);
    }
    i += count - 1;
  }
  for (int i = 0; i < 4; ++i) out[i] = Clamp(regs.r[0][i], 0.0f, 1.0f);
}

// A program that does not write them leaves the diffuse colour at all ones and position w at 1.
// texcoord_written gets bit n once oTn is written, whatever the mask. `inputs` and `constants` are
// indexed directly, up to v15 and c95, so both must reach as far as the program reads.
void RunVertexShader(const ShaderProgram& program, const float inputs[16][4], const float (*constants)[4],
                     VertexShaderOutput* out) {
  float r[12][4] = {};
  *out = VertexShaderOutput{};
  for (float& d : out->diffuse) d = 1.0f;
  out->position[3] = 1.0f;
  for (const ShaderInstruction& ins : program.instructions) {
    if (ins.op == ShaderOp::kNop) continue;
    Vec4 s[3];
    for (int j = 0; j < ins.source_count; ++j) {
      const ShaderOperand& o = ins.source[j];
      const float* reg = o.type == RegType::kInput ? inputs[o.index] : o.type == RegType::kConst ? constants[o.index]
                                                                                                    : r[o.index];
      s[j] = Swizzled(reg, o);
    }
    Vec4 value = Compute(ins.op, s);
    float* dest = r[0];
    switch (ins.dest.type) {
      case RegType::kTemp: dest = r[ins.dest.index]; break;
      case RegType::kPosition: dest = out->position; break;
      case RegType::kTexCoordOut:
        dest = out->texcoord[ins.dest.index];
        out->texcoord_written |= 1 << ins.dest.index;
        break;
      case RegType::kColorOut: dest = ins.dest.index == 0 ? out->diffuse : r[0]; break;
      default: break;
    }
    Store(dest, value, ins.dest.mask, ins.saturate, false);
  }
}

// ---- Runs of pixels ----

// Rows of the batch register file.
namespace {

// Four rows a register, one a component: r5.w is row 0 + 4 * 5 + 3 = 23, the last before the t
// registers. The ranges below must not overlap, and all of them stay below the 128 entries that
// CompilePixelShader uses for its tables.
constexpr int kTempRow = 0;       // r0-r5
constexpr int kTextureRow = 24;   // t0-t5 of ps.1.0-1.3 (sampled colours)
constexpr int kConstRow = 56;     // c0-c7
constexpr int kZeroRow = 104;
constexpr int kOneRow = 105;
constexpr int kScratchRow = 106;  // three rows for modified sources
constexpr int kResultRow = 109;   // four rows a result, two results for a co-issued pair
constexpr int kDotRow = 117;
// The numbers above are laid around the rows PixelBatch sets itself, diffuse in 48-51 and
// coordinates in 88-103, so a change there has to stop the build.
static_assert(PixelBatch::kDiffuseRow == 48 && PixelBatch::kCoordRow == 88);

struct BatchSource {
  std::uint16_t row[4] = {kZeroRow, kZeroRow, kZeroRow, kZeroRow};  // after the swizzle
  SrcMod modifier = SrcMod::kNone;
};

// One instruction ready to run on a batch. There is one for each instruction of the program, in
// the same order, nop and phase included, so a pair stays side by side.
struct BatchOp {
  ShaderOp op = ShaderOp::kNop;
  bool saturate = false;
  bool paired = false;  // computed with the next operation before either stores
  // Computed straight into the destination rows: an operation alone whose components read no
  // row an earlier component writes, whose values stay inside the register range (so storing
  // clamps nothing) and that is not saturated.
  bool direct = false;
  int mask = 0;
  int stage = 0;        // tex and texld
  int source_count = 0;
  std::uint16_t dest[4] = {};
  BatchSource source[3];
};

}  // namespace

// The batch form of a pixel shader, built once by CompilePixelShader and only read afterwards. It
// holds row numbers but no pixel or constant values, so it serves any constants; those go into the
// PixelBatch.
struct CompiledPixelShader {
  std::vector<BatchOp> ops;
  std::vector<std::uint16_t> zero_rows;   // read before any write: hold 0 at the start
  std::vector<std::uint16_t> const_rows;  // constants the program reads
  int coord_mask = 0;
  bool reads_diffuse = false;
  // Where the program ends in a sum of products into r0 (mul r0, a, b, then mad r0, x, y, r0,
  // all direct): the first of those operations, run eight lanes at a time with r0 held between
  // them. ops.size() where it does not.
  std::size_t sum_start = 0;
};

namespace {

bool IsAlu(ShaderOp op) {
  return op != ShaderOp::kNop && op != ShaderOp::kPhase && op != ShaderOp::kTex && op != ShaderOp::kTexcrd &&
         op != ShaderOp::kTexld;
}

// The row of one component of a source register, as the interpreter reads it.
std::uint16_t SourceRow(const ShaderOperand& o, int component, bool ps14) {
  switch (o.type) {
    case RegType::kTemp: return static_cast<std::uint16_t>(kTempRow + 4 * o.index + component);
    // What t means depends on the version: t2.y is the sampled colour in row 24 + 8 + 1 = 33
    // before 1.4, and coordinate row 88 + 4 + 1 = 93 in 1.4.
    case RegType::kTexture:
      if (!ps14) return static_cast<std::uint16_t>(kTextureRow + 4 * o.index + component);
      // ps.1.4: the coordinate set, with z = 0 and w = 1.
      if (component < 2) return static_cast<std::uint16_t>(PixelBatch::kCoordRow + 2 * o.index + component);
      return component == 2 ? kZeroRow : kOneRow;
    case RegType::kInput:
      // v0 is the diffuse colour; v1 reads as 0, as it does in RunPixelShader.
      return o.index == 0 ? static_cast<std::uint16_t>(PixelBatch::kDiffuseRow + component) : kZeroRow;
    case RegType::kConst: return static_cast<std::uint16_t>(kConstRow + 4 * o.index + component);
    default: return kTempRow;
  }
}

std::uint16_t DestRow(const ShaderOperand& o, int component) {
  int base = o.type == RegType::kTexture ? kTextureRow : kTempRow;
  return static_cast<std::uint16_t>(base + 4 * o.index + component);
}

// Source components an operation reads for its write mask.
int ReadMask(ShaderOp op, int mask) {
  // A dot product reads components its mask does not mention: `dp3 r0.x` still reads x, y and z.
  // Taking the write mask for it would miss constants, diffuse reads or rows that have to be
  // zeroed.
  switch (op) {
    case ShaderOp::kDp3: return 7;
    case ShaderOp::kDp4: return 15;
    case ShaderOp::kTexld: return 3;
    default: return mask;
  }
}

}  // namespace

namespace {

// The largest magnitude a source component can have, from the bounds of the rows.
double SourceBound(const double* bound, const BatchSource& s, int component) {
  // With a component in [-b, b], 1 - x can reach 1 + b and 2x - 1 can reach 2b + 1 in magnitude;
  // for b = 1 these are 2 and 3. Negation leaves the magnitude as it is.
  const double b = bound[s.row[component]];
  switch (s.modifier) {
    case SrcMod::kComplement: return 1.0 + b;
    case SrcMod::kBx2: return 2.0 * b + 1.0;
    default: return b;
  }
}

// The largest magnitude of component c of an arithmetic result; infinity where not worked out.
double ResultBound(const double* bound, const BatchOp& op, int c) {
  // Takes the worst case: a mad of three sources bounded by 1 gives 1 * 1 + 1 = 2. A subtraction
  // is bounded like an addition, since the signs are not known.
  const auto src = [&](int j) { return SourceBound(bound, op.source[j], c); };
  switch (op.op) {
    case ShaderOp::kMov: return src(0);
    case ShaderOp::kAdd:
    case ShaderOp::kSub: return src(0) + src(1);
    case ShaderOp::kMul: return src(0) * src(1);
    case ShaderOp::kMad: return src(0) * src(1) + src(2);
    default: return HUGE_VAL;  // direct only for the operations above
  }
}

}  // namespace

// Walks the program once, turning registers into rows and noting which rows must be zeroed, which
// constants are read and which coordinate sets are used. Along the way it follows how large each
// row can get, which decides what may be computed straight into its destination. At the end it
// looks back for a closing sum of products.
std::shared_ptr<const CompiledPixelShader> CompilePixelShader(const ShaderProgram& program) {
  auto out = std::make_shared<CompiledPixelShader>();
  const bool ps14 = program.minor == 4;
  // Bounds of the rows' magnitudes as the program runs: rows read before any write hold 0,
  // sampled colours, the diffuse colour and the clamped constants lie in [-1, 1], coordinates
  // are unbounded. A constant that is not a number gives a lane that is not one either way.
  double bound[128];
  std::fill_n(bound, 128, 0.0);
  std::fill_n(bound + PixelBatch::kDiffuseRow, 4, 1.0);
  std::fill_n(bound + kConstRow, 32, 1.0);
  std::fill_n(bound + PixelBatch::kCoordRow, 16, HUGE_VAL);
  bound[kOneRow] = 1.0;
  bool written[128] = {};
  bool zeroed[128] = {};
  bool constant[128] = {};
  // Notes what a row needs before the program starts. Constants and diffuse are recorded; a temp
  // or t row that is read before it is written goes on the zero list once. Coordinate rows and the
  // rows of 0 and 1 need nothing.
  auto read = [&](std::uint16_t row) {
    if (row >= kConstRow && row < kConstRow + 32) {
      constant[row] = true;
    } else if (row >= PixelBatch::kDiffuseRow && row < PixelBatch::kDiffuseRow + 4) {
      out->reads_diffuse = true;
    } else if (row < kConstRow && !written[row] && !zeroed[row]) {
      zeroed[row] = true;
      out->zero_rows.push_back(row);
    }
  };
  const auto& code = program.instructions;
  std::vector<std::uint16_t> pending;  // rows a pair writes after both have read
  std::vector<std::pair<std::uint16_t, double>> pair_bounds;  // and their bounds
  for (std::size_t i = 0; i < code.size(); ++i) {
    const ShaderInstruction& ins = code[i];
    BatchOp op;
    op.op = ins.op;
    op.saturate = ins.saturate;
    op.mask = ins.dest.mask;
    op.source_count = ins.source_count;
    op.stage = ins.dest.index;
    for (int c = 0; c < 4; ++c) op.dest[c] = DestRow(ins.dest, c);
    for (int j = 0; j < ins.source_count; ++j) {
      const ShaderOperand& o = ins.source[j];
      op.source[j].modifier = o.modifier;
      for (int c = 0; c < 4; ++c) op.source[j].row[c] = SourceRow(o, o.swizzle[c], ps14);
      if (o.type == RegType::kTexture && ps14) out->coord_mask |= 1 << o.index;
    }
    // The interpreter pairs an arithmetic instruction with a co-issued next one.
    const bool second = i > 0 && out->ops.back().paired;
    // Pairs do not chain: for a, +b, +c the first two run together and c runs alone, because b is
    // already the second of a pair. The interpreter steps the same way.
    op.paired = !second && IsAlu(ins.op) && i + 1 < code.size() && code[i + 1].coissue;
    switch (ins.op) {
      case ShaderOp::kNop:
      case ShaderOp::kPhase:
        break;
      case ShaderOp::kTex:
        if (second) break;
        out->coord_mask |= 1 << ins.dest.index;
        for (int c = 0; c < 4; ++c) {
          written[kTextureRow + 4 * ins.dest.index + c] = true;
          bound[kTextureRow + 4 * ins.dest.index + c] = 1.0;
        }
        break;
      default: {
        // Pairs must go through the result rows and saturated results need clamping, so neither
        // can be direct. For operations ResultBound does not work out, the infinite bound fails
        // the range test below.
        if (!op.paired && !second && !op.saturate) {
          op.direct = true;
          for (int c = 0; c < 4; ++c) {
            if (!(op.mask & (1 << c))) continue;
            // Below the range by more than any rounding of these few steps.
            op.direct &= ResultBound(bound, op, c) < kShaderRange * 0.999;
            // Components are computed in order, so a later one must not read a row written
            // earlier. `mov r0, r0.wzyx` fails because w would read the new x; `mov r0, r0.yzww`
            // passes.
            for (int later = c + 1; later < 4; ++later) {
              if (!(op.mask & (1 << later))) continue;
              for (int j = 0; j < ins.source_count; ++j) op.direct &= op.source[j].row[later] != op.dest[c];
            }
          }
        }
        {
          double results[4];
          for (int c = 0; c < 4; ++c) results[c] = std::min(ResultBound(bound, op, c), static_cast<double>(kShaderRange));
          if (second) {
            // The pair's first operation wrote before the bounds of this one were read: work
            // both out from the rows before the pair.
            for (double& r : results) r = kShaderRange;
          }
          for (int c = 0; c < 4; ++c) {
            if (!(op.mask & (1 << c))) continue;
            const double r = ins.op == ShaderOp::kTexld ? 1.0 : results[c];
            pair_bounds.push_back({op.dest[c], op.saturate ? std::min(r, 1.0) : r});
          }
          // After the first of a pair the new bounds are held back, since its partner still reads
          // the old register values. They take effect together after the second.
          if (!op.paired) {
            for (const auto& [row, b] : pair_bounds) bound[row] = b;
            pair_bounds.clear();
          }
        }
        // Reads are noted before this instruction's writes: when `add r1, r1, c0` is the first use
        // of r1, its rows have to be zeroed. For a pair, the writes wait for the second operation.
        const int reads = ReadMask(ins.op, op.mask);
        for (int j = 0; j < ins.source_count; ++j) {
          for (int c = 0; c < 4; ++c) {
            if (reads & (1 << c)) read(op.source[j].row[c]);
          }
        }
        for (int c = 0; c < 4; ++c) {
          if (op.mask & (1 << c)) pending.push_back(op.dest[c]);
        }
        if (!op.paired) {
          for (std::uint16_t row : pending) written[row] = true;
          pending.clear();
        }
        break;
      }
    }
    out->ops.push_back(op);
  }
  // A program that leaves part of r0 unwritten gets those rows zeroed, so the output does not
  // carry values over from the previous batch.
  for (int c = 0; c < 4; ++c) read(static_cast<std::uint16_t>(kTempRow + c));  // r0 is the output
  // The sum of products at the end, found from the back.
  const auto into_r0 = [](const BatchOp& op) {
    if (!op.direct || op.mask != 0xF) return false;
    for (int c = 0; c < 4; ++c) {
      if (op.dest[c] != kTempRow + c) return false;
      for (int j = 0; j < op.source_count; ++j) {
        if (op.source[j].modifier != SrcMod::kNone) return false;
      }
    }
    return true;
  };
  // Only the accumulated r0 component itself may be read: the sum runs one component at a time.
  const auto reads_r0 = [](const BatchSource& s) {
    for (std::uint16_t row : s.row) {
      if (row < kTempRow + 4) return true;
    }
    return false;
  };
  // Steps back over each closing mad whose third source is r0 read straight and whose factors do
  // not read r0. The factors are kept out because RunProductSum holds r0 in registers and does not
  // store it between the steps.
  std::size_t start = out->ops.size();
  while (start > 0) {
    const BatchOp& op = out->ops[start - 1];
    bool adds = op.op == ShaderOp::kMad && into_r0(op);
    for (int c = 0; c < 4 && adds; ++c) {
      adds = op.source[2].row[c] == kTempRow + c && !reads_r0(op.source[0]) && !reads_r0(op.source[1]);
    }
    if (!adds) break;
    --start;
  }
  out->sum_start = out->ops.size();
  // At least one mad must follow a mul that starts the sum. For tex, tex, mul, mad the walk stops
  // at index 3, the mul sits at 2, and sum_start becomes 2; otherwise it stays at the end and
  // nothing is run as a sum.
  if (start > 0 && start < out->ops.size()) {
    const BatchOp& head = out->ops[start - 1];
    bool fits = head.op == ShaderOp::kMul && into_r0(head);
    fits = fits && !reads_r0(head.source[0]) && !reads_r0(head.source[1]);
    if (fits) out->sum_start = start - 1;
  }
  for (int row = 0; row < 128; ++row) {
    if (constant[row]) out->const_rows.push_back(static_cast<std::uint16_t>(row));
  }
  return out;
}

int PixelShaderCoordMask(const ShaderProgram& program) {
  return program.compiled ? program.compiled->coord_mask : 0;
}

bool PixelShaderReadsDiffuse(const ShaderProgram& program) {
  return program.compiled && program.compiled->reads_diffuse;
}

// Recognizes a program made only of tex instructions and a closing sum of sampled colours times
// constants, of two to four terms. `shape` then gives for each term its stage and the constant
// component for each channel. It is filled as the terms are checked, so its contents count only
// when the result is true.
bool PixelShaderTapSum(const ShaderProgram& program, TapSumShape* shape) {
  const CompiledPixelShader* cp = program.compiled.get();
  if (cp == nullptr || program.minor >= 4 || cp->sum_start >= cp->ops.size()) return false;
  int sampled = 0;
  for (std::size_t k = 0; k < cp->sum_start; ++k) {
    if (cp->ops[k].op != ShaderOp::kTex) return false;
    sampled |= 1 << cp->ops[k].stage;
  }
  const std::size_t taps = cp->ops.size() - cp->sum_start;
  if (taps > 4) return false;
  // A source that reads a sampled colour channel for channel, with no modifier: its stage.
  const auto stage_of = [&](const BatchSource& s) {
    if (s.modifier != SrcMod::kNone || s.row[0] < kTextureRow || s.row[0] >= kTextureRow + 24) return -1;
    const int stage = (s.row[0] - kTextureRow) / 4;
    for (int c = 0; c < 4; ++c) {
      if (s.row[c] != kTextureRow + 4 * stage + c) return -1;
    }
    // A t register that no tex has filled holds 0 and is not a sample, so it does not count as a
    // tap.
    return (sampled & (1 << stage)) ? stage : -1;
  };
  const auto is_constant = [](const BatchSource& s) {
    if (s.modifier != SrcMod::kNone) return false;
    for (std::uint16_t row : s.row) {
      if (row < kConstRow || row >= kConstRow + 32) return false;
    }
    return true;
  };
  shape->taps = static_cast<int>(taps);
  for (std::size_t j = 0; j < taps; ++j) {
    const BatchOp& op = cp->ops[cp->sum_start + j];
    // Products are the same either way round.
    int first = stage_of(op.source[0]), weight = 1;
    if (first < 0) {
      first = stage_of(op.source[1]);
      weight = 0;
    }
    if (first < 0 || !is_constant(op.source[weight])) return false;
    shape->stage[j] = first;
    // The number is 4 * register + component: c2.w becomes 8 + 3 = 11.
    for (int c = 0; c < 4; ++c) shape->weight[j][c] = op.source[weight].row[c] - kConstRow;
  }
  return true;
}

// Fills the rows that stay the same for a whole draw: 0, 1 and the constants the program reads.
// The work is skipped when the batch was last prepared for the same compiled shader and the same
// constant bytes, which holds because the operations never write these rows.
void PreparePixelBatch(const ShaderProgram& program, const float (*constants)[4], PixelBatch* batch) {
  // The spans of one draw come here one after another with the same program and constants.
  const bool given = constants != nullptr;
  if (program.compiled && batch->prepared == program.compiled && batch->prepared_constants_given == given &&
      (!given || std::memcmp(batch->prepared_constants, constants, sizeof batch->prepared_constants) == 0)) {
    return;
  }
  // Keeping the shared pointer also keeps the compiled shader alive, so a new one cannot appear at
  // the same address and match by mistake.
  batch->prepared = program.compiled;
  batch->prepared_constants_given = given;
  if (given) std::memcpy(batch->prepared_constants, constants, sizeof batch->prepared_constants);
  std::fill_n(batch->rows[kZeroRow], kPixelBatch, 0.0f);
  std::fill_n(batch->rows[kOneRow], kPixelBatch, 1.0f);
  if (!program.compiled) return;
  for (std::uint16_t row : program.compiled->const_rows) {
    const int r = row - kConstRow;
    std::fill_n(batch->rows[row], kPixelBatch, constants != nullptr ? constants[r / 4][r % 4] : 0.0f);
  }
}

namespace {

// The operations are written once and compiled twice: for the baseline processor and, in the
// AVX2 entry, eight lanes a step. Both are the same float operations in the same order (no
// fused multiply-add), so both give the interpreter's values.
#define TAMSEL_BATCH_INLINE inline __attribute__((always_inline))

// A source component with its modifier applied, in the interpreter's float operations.
TAMSEL_BATCH_INLINE const float* ModifiedRow(PixelBatch* b, const BatchSource& s, int component, int scratch) {
  // An unmodified source is used where it lies. A modified one is written to the scratch row the
  // caller names, so sources needed together must name different ones, and the pointer is good
  // only until that scratch row is used again.
  const float* r = b->rows[s.row[component]];
  if (s.modifier == SrcMod::kNone) return r;
  float* out = b->rows[kScratchRow + scratch];
  switch (s.modifier) {
    case SrcMod::kComplement:
      for (int i = 0; i < kPixelBatch; ++i) out[i] = 1.0f - r[i];
      break;
    case SrcMod::kBx2:
      for (int i = 0; i < kPixelBatch; ++i) out[i] = 2.0f * r[i] - 1.0f;
      break;
    case SrcMod::kNegate:
      for (int i = 0; i < kPixelBatch; ++i) out[i] = -r[i];
      break;
    case SrcMod::kNone:
      break;
  }
  return out;
}

// One component of an arithmetic result (Compute), into `out`.
TAMSEL_BATCH_INLINE void ComputeRow(PixelBatch* b, const BatchOp& op, int c, float* __restrict out) {
  const float* s0 = op.source_count > 0 ? ModifiedRow(b, op.source[0], c, 0) : nullptr;
  const float* s1 = op.source_count > 1 ? ModifiedRow(b, op.source[1], c, 1) : nullptr;
  const float* s2 = op.source_count > 2 ? ModifiedRow(b, op.source[2], c, 2) : nullptr;
  switch (op.op) {
    case ShaderOp::kMov:
      for (int i = 0; i < kPixelBatch; ++i) out[i] = s0[i];
      break;
    case ShaderOp::kAdd:
      for (int i = 0; i < kPixelBatch; ++i) out[i] = s0[i] + s1[i];
      break;
    case ShaderOp::kSub:
      for (int i = 0; i < kPixelBatch; ++i) out[i] = s0[i] - s1[i];
      break;
    case ShaderOp::kMul:
      for (int i = 0; i < kPixelBatch; ++i) out[i] = s0[i] * s1[i];
      break;
    case ShaderOp::kMad:
      for (int i = 0; i < kPixelBatch; ++i) out[i] = s0[i] * s1[i] + s2[i];
      break;
    case ShaderOp::kMin:
      // The order of the comparison follows std::min in Compute, and the case below std::max, so
      // equal values and lanes that are not numbers come out the same.
      for (int i = 0; i < kPixelBatch; ++i) out[i] = s1[i] < s0[i] ? s1[i] : s0[i];
      break;
    case ShaderOp::kMax:
      for (int i = 0; i < kPixelBatch; ++i) out[i] = s0[i] < s1[i] ? s1[i] : s0[i];
      break;
    case ShaderOp::kLrp:
      for (int i = 0; i < kPixelBatch; ++i) out[i] = s0[i] * s1[i] + (1.0f - s0[i]) * s2[i];
      break;
    case ShaderOp::kCmp:
      for (int i = 0; i < kPixelBatch; ++i) out[i] = s0[i] >= 0.0f ? s1[i] : s2[i];
      break;
    case ShaderOp::kDp3:
    case ShaderOp::kDp4:
      // DotRow must have run for this operation first; each masked component then only copies the
      // one sum.
      for (int i = 0; i < kPixelBatch; ++i) out[i] = b->rows[kDotRow][i];
      break;
    default:
      for (int i = 0; i < kPixelBatch; ++i) out[i] = 0.0f;
      break;
  }
}

// The dot product of dp3 / dp4 into the dot row, summed left to right as the interpreter does.
TAMSEL_BATCH_INLINE void DotRow(PixelBatch* b, const BatchOp& op) {
  float* d = b->rows[kDotRow];
  const int n = op.op == ShaderOp::kDp4 ? 4 : 3;
  for (int c = 0; c < n; ++c) {
    const float* x = ModifiedRow(b, op.source[0], c, 0);
    const float* y = ModifiedRow(b, op.source[1], c, 1);
    if (c == 0) {
      for (int i = 0; i < kPixelBatch; ++i) d[i] = x[i] * y[i];
    } else {
      for (int i = 0; i < kPixelBatch; ++i) d[i] = d[i] + x[i] * y[i];
    }
  }
}

// Eight lanes of a row; the operators are the float operations lane by lane.
typedef float BatchLanes __attribute__((vector_size(32)));

// A direct operation's component, eight lanes a step: each step reads its lanes of the sources
// before it writes them, so the destination may be one of them.
TAMSEL_BATCH_INLINE void ComputeDirectRow(PixelBatch* b, const BatchOp& op, int c) {
  const float* s0 = ModifiedRow(b, op.source[0], c, 0);
  // Missing sources point at the first one, so that the loads below always read valid memory;
  // their values are then not used.
  const float* s1 = op.source_count > 1 ? ModifiedRow(b, op.source[1], c, 1) : s0;
  const float* s2 = op.source_count > 2 ? ModifiedRow(b, op.source[2], c, 2) : s0;
  float* dest = b->rows[op.dest[c]];
  for (int i = 0; i < kPixelBatch; i += 8) {
    BatchLanes x, y, z;
    std::memcpy(&x, s0 + i, sizeof x);
    std::memcpy(&y, s1 + i, sizeof y);
    std::memcpy(&z, s2 + i, sizeof z);
    switch (op.op) {
      case ShaderOp::kAdd: x = x + y; break;
      case ShaderOp::kSub: x = x - y; break;
      case ShaderOp::kMul: x = x * y; break;
      case ShaderOp::kMad:
        x = x * y;
        x = x + z;
        break;
      default: break;  // mov
    }
    std::memcpy(dest + i, &x, sizeof x);
  }
}

// Store: saturate when asked, then the range of ps.1.x registers.
TAMSEL_BATCH_INLINE void StoreRow(const float* __restrict value, float* __restrict dest, bool saturate) {
  for (int i = 0; i < kPixelBatch; ++i) {
    // The comparisons are laid out like Clamp: a lane that is not a number passes both and is
    // stored unchanged.
    float x = value[i];
    if (saturate) x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    dest[i] = x < -kShaderRange ? -kShaderRange : (x > kShaderRange ? kShaderRange : x);
  }
}

// Hands the sampler four consecutive rows, one a channel. Only `count` lanes are asked for, while
// the arithmetic around it runs over the full batch, so results in lanes from `count` on mean
// nothing.
TAMSEL_BATCH_INLINE void SampleInto(PixelBatch* b, int stage, const float* u, const float* v, int count, int first_row) {
  float* const rgba[4] = {b->rows[first_row], b->rows[first_row + 1], b->rows[first_row + 2],
                          b->rows[first_row + 3]};
  b->sample(b->context, stage, u, v, count, rgba);
}

#if defined(__x86_64__)
// The packing below, eight lanes a step: max and min take the second operand for a lane that
// is not a number, so such a lane packs as 0 there too.
__attribute__((target("avx2"))) inline void PackRowsAvx2(PixelBatch* b, std::uint32_t* packed) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), scale = _mm256_set1_ps(255.0f);
  const __m256 half = _mm256_set1_ps(0.5f);
  for (int i = 0; i < kPixelBatch; i += 8) {
    __m256i word = _mm256_setzero_si256();
    for (int c = 0; c < 4; ++c) {
      // The aligned load needs the batch's rows to lie on 32-byte boundaries.
      __m256 x = _mm256_min_ps(_mm256_max_ps(_mm256_load_ps(b->rows[kTempRow + c] + i), zero), one);
      x = _mm256_mul_ps(x, scale);
      const __m256i whole = _mm256_cvttps_epi32(x);
      const __m256 up = _mm256_cmp_ps(_mm256_sub_ps(x, _mm256_cvtepi32_ps(whole)), half, _CMP_GE_OQ);
      // `up` is all ones, or -1 as an integer, in lanes to round up, so subtracting it adds 1. For
      // 0.5 the product is 127.5, whole is 127, the rest 0.5, and the result 128.
      const __m256i v = _mm256_sub_epi32(whole, _mm256_castps_si256(up));
      // Shifts are 16, 8, 0 and 24 for r, g, b and a, giving the word 0xAARRGGBB.
      word = _mm256_or_si256(word, _mm256_sll_epi32(v, _mm_cvtsi32_si128(c == 3 ? 24 : 16 - 8 * c)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(packed + i), word);
  }
}
#endif

// The sum of products ending a program: r0 = a * b, then r0 = x * y + r0 for each operation
// after, the same float steps as the operations one by one, r0 kept in registers. The batch's
// groups of eight are summed side by side, so that one group's additions do not wait on each
// other.
TAMSEL_BATCH_INLINE void RunProductSum(const BatchOp* ops, std::size_t n, PixelBatch* b) {
  // Uses the first two sources only, without modifiers or clamping, as CompilePixelShader admits
  // nothing else into the sum. The third source of a mad is the running r0 in r[g], written out
  // after the last term.
  constexpr int kGroups = kPixelBatch / 8;
  for (int c = 0; c < 4; ++c) {
    BatchLanes r[kGroups];
    const float* a = b->rows[ops[0].source[0].row[c]];
    const float* m = b->rows[ops[0].source[1].row[c]];
    for (int g = 0; g < kGroups; ++g) {
      BatchLanes x, y;
      std::memcpy(&x, a + 8 * g, sizeof x);
      std::memcpy(&y, m + 8 * g, sizeof y);
      r[g] = x * y;
    }
    for (std::size_t k = 1; k < n; ++k) {
      a = b->rows[ops[k].source[0].row[c]];
      m = b->rows[ops[k].source[1].row[c]];
      for (int g = 0; g < kGroups; ++g) {
        BatchLanes x, y;
        std::memcpy(&x, a + 8 * g, sizeof x);
        std::memcpy(&y, m + 8 * g, sizeof y);
        x = x * y;
        r[g] = x + r[g];
      }
    }
    for (int g = 0; g < kGroups; ++g) std::memcpy(b->rows[kTempRow + c] + 8 * g, &r[g], sizeof r[g]);
  }
}

// kWide chooses only how the result is packed; the operations are the same. An arithmetic
// operation goes one of three ways: straight into its destination, through the result rows, or
// into the closing sum.
template <bool kWide>
TAMSEL_BATCH_INLINE void RunBatch(const CompiledPixelShader& cp, int count, PixelBatch* b, std::uint32_t* out) {
  // Done for each batch, because the previous one left its own values in these rows.
  for (std::uint16_t row : cp.zero_rows) std::fill_n(b->rows[row], kPixelBatch, 0.0f);
  const auto& ops = cp.ops;
  for (std::size_t k = 0; k < cp.sum_start; ++k) {
    const BatchOp& op = ops[k];
    switch (op.op) {
      case ShaderOp::kNop:
      case ShaderOp::kPhase:
        continue;
      case ShaderOp::kTex:
        SampleInto(b, op.stage, b->Coords(op.stage, 0), b->Coords(op.stage, 1), count, kTextureRow + 4 * op.stage);
        continue;
      case ShaderOp::kTexcrd:
        for (int c = 0; c < 4; ++c) {
          if (op.mask & (1 << c)) StoreRow(ModifiedRow(b, op.source[0], c, 0), b->rows[op.dest[c]], op.saturate);
        }
        continue;
      case ShaderOp::kTexld: {
        // Coordinates from the source's first two components; a modified source needs both
        // scratch rows at once.
        const float* u = ModifiedRow(b, op.source[0], 0, 0);
        const float* v = ModifiedRow(b, op.source[0], 1, 1);
        // Sampled into the result rows first: in `texld r0, r0` the destination holds the
        // coordinates, and the mask may keep some components from being stored.
        SampleInto(b, op.stage, u, v, count, kResultRow);
        for (int c = 0; c < 4; ++c) {
          if (op.mask & (1 << c)) StoreRow(b->rows[kResultRow + c], b->rows[op.dest[c]], op.saturate);
        }
        continue;
      }
      default:
        break;
    }
    if (op.direct) {
      for (int c = 0; c < 4; ++c) {
        if (op.mask & (1 << c)) ComputeDirectRow(b, op, c);
      }
      continue;
    }
    const int n = op.paired ? 2 : 1;
    // Both operations of a pair compute before either stores; the first uses result rows 109-112
    // and the second 113-116.
    for (int j = 0; j < n; ++j) {
      const BatchOp& cur = ops[k + j];
      if (cur.op == ShaderOp::kDp3 || cur.op == ShaderOp::kDp4) DotRow(b, cur);
      for (int c = 0; c < 4; ++c) {
        if (cur.mask & (1 << c)) ComputeRow(b, cur, c, b->rows[kResultRow + 4 * j + c]);
      }
    }
    for (int j = 0; j < n; ++j) {
      const BatchOp& cur = ops[k + j];
      for (int c = 0; c < 4; ++c) {
        if (cur.mask & (1 << c)) StoreRow(b->rows[kResultRow + 4 * j + c], b->rows[cur.dest[c]], cur.saturate);
      }
    }
    k += static_cast<std::size_t>(n - 1);
  }
  if (cp.sum_start < ops.size()) RunProductSum(ops.data() + cp.sum_start, ops.size() - cp.sum_start, b);
  // r0 saturated, x 255, rounded half away from zero (lround of a value in 0..255); a lane that
  // is not a number packs as 0.
#if defined(__x86_64__)
  if constexpr (kWide) {
    // The whole batch is packed locally and only `count` words are copied, so `out` needs room for
    // no more than that; `count` must not exceed kPixelBatch.
    alignas(32) std::uint32_t words[kPixelBatch];
    PackRowsAvx2(b, words);
    std::copy_n(words, count, out);
    return;
  }
#endif
  alignas(32) std::uint32_t packed[kPixelBatch] = {};
  for (int c = 0; c < 4; ++c) {
    const float* r = b->rows[kTempRow + c];
    const int shift = c == 3 ? 24 : 16 - 8 * c;
    for (int i = 0; i < kPixelBatch; ++i) {
      float x = r[i];
      // Written so that a lane that is not a number fails the first test and becomes 0, which also
      // keeps the cast to int below within range.
      x = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
      x *= 255.0f;
      const int whole = static_cast<int>(x);
      const int v = whole + (x - static_cast<float>(whole) >= 0.5f ? 1 : 0);
      packed[i] |= static_cast<std::uint32_t>(v) << shift;
    }
  }
  std::copy_n(packed, count, out);
}

void RunBatchBaseline(const CompiledPixelShader& cp, int count, PixelBatch* b, std::uint32_t* out) {
  RunBatch<false>(cp, count, b, out);
}

#if defined(__x86_64__)
// RunBatch is inlined here and so compiled with AVX2 allowed. It may run only on a processor that
// has AVX2, so b->wide must not be set on others.
__attribute__((target("avx2"))) void RunBatchAvx2(const CompiledPixelShader& cp, int count, PixelBatch* b,
                                                  std::uint32_t* out) {
  RunBatch<true>(cp, count, b, out);
}
#endif

#undef TAMSEL_BATCH_INLINE

}  // namespace

// Runs one batch of up to kPixelBatch pixels and writes `count` packed colours. PreparePixelBatch
// must have run for the same program and constants, and the coordinate and diffuse rows the
// program reads must be filled. A program without a compiled form leaves `out` untouched.
void RunPixelShaderBatch(const ShaderProgram& program, int count, PixelBatch* b, std::uint32_t* out) {
  if (!program.compiled) return;
#if defined(__x86_64__)
  if (b->wide) {
    RunBatchAvx2(*program.compiled, count, b, out);
    return;
  }
#endif
  RunBatchBaseline(*program.compiled, count, b, out);
}

}  // namespace platform::d3d8
