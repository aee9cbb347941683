// The compiled ADV script format, shared by the loader and our script compiler and dumper so
// the two cannot drift apart. All integers are little-endian, nothing is padded.
//
//   magic "DIVIDAR_ADVSCRIPT2" and a NUL (19 bytes) | u32 command count | entries
//   entry: u32 id | u32 reserved A | u32 reserved B | u32 opcode | 32 x i32 parameters |
//          u32 next id | 16 x u32 further ids | text | 32 strings
//   text and strings: u32 length L counting a terminating NUL, then L bytes (L = 0: empty)
//
// Header-only: the tools use it without the talk library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace LumoGameSDK4th::GameLibrary::advscript {

inline constexpr char kMagic[] = "DIVIDAR_ADVSCRIPT2";
inline constexpr size_t kMagicSize = 19;
inline constexpr size_t kHeaderSize = kMagicSize + 4;
inline constexpr int kParamCount = 32;
inline constexpr int kStringCount = 32;
inline constexpr int kJumpCount = 16;
// Id, two reserved words, opcode, parameters, next id, further ids and the text length.
inline constexpr size_t kEntryFixedSize = 4 * 4 + kParamCount * 4 + 4 + kJumpCount * 4 + 4;
// An entry whose text and strings all have length 0: no entry is shorter.
inline constexpr size_t kMinEntrySize = kEntryFixedSize + kStringCount * 4;
// The command with this id is the script's entry header: the cursor starts there and it is
// never translated.
inline constexpr uint32_t kHeaderId = 1;
// Ids below this are never handed out to commands stored with id 0.
inline constexpr uint32_t kFirstFreshId = 3;
inline constexpr int kOpcodeSlots = 200;

// Opcode numbers, named after their translators.
enum Opcode : int {
  kOpComment = 0,
  kOpComment1 = 1,
  kOpWait = 2,
  kOpShowMsgWindow = 3,
  kOpHideMsgWindow = 4,
  kOpShowMsg = 5,
  kOpShowBalloon = 6,
  kOpHideBalloon = 7,
  kOpHideAllBalloon = 8,
  kOpUpdateCg = 9,
  kOpLoadBg = 10,
  kOpLoadCg = 11,
  kOpDeleteBg = 12,
  kOpLoadSc = 13,
  kOpDeleteSc = 14,
  kOpLoadSprite = 15,
  kOpLoadSpriteAnime = 16,
  kOpDeleteSprite = 17,
  kOpChangeSpriteInfo = 18,
  kOpBeginChangeSpriteInfoAnime = 19,
  kOpEndChangeSpriteInfoAnime = 20,
  kOpDeleteScAll = 21,
  kOpDeleteCgAll = 22,
  kOpPlayBGM = 30,
  kOpStopBGM = 31,
  kOpStopAllBGM = 32,
  kOpSetBGMVolume = 33,
  kOpSetBGMPan = 34,
  kOpPlaySE = 35,
  kOpStopSE = 36,
  kOpStopAllSE = 37,
  kOpSetSEVolume = 38,
  kOpSetSEPan = 39,
  kOpStopAllSound = 40,
  kOpPlayVoice = 41,
  kOpStopVoice = 42,
  kOpStopAllVoice = 43,
  kOpSetVoiceVolume = 44,
  kOpSetVoicePan = 45,
  kOpMultiPlayBGM = 46,
  kOpMultiPlaySE = 47,
  kOpMultiPlayVoice = 48,
  kOpFlushCmd = 50,
  kOpBeginNoise = 51,
  kOpEndNoise = 52,
  kOpBeginShake = 53,
  kOpEndShake = 54,
  kOpIsPlayView = 60,
  kOpZangeki = 71,
  kOpDelZangeki = 72,
  kOpIsZangekiWait = 73,
  kOpBeginMotionBlur = 74,
  kOpEndMotionBlur = 75,
  kOpBeginFog = 80,
  kOpEndFog = 81,
  kOpBeginSand = 82,
  kOpEndSand = 83,
  kOpBeginRain = 84,
  kOpEndRain = 85,
  kOpBeginRainEx = 86,
  kOpEndRainEx = 87,
  kOpLoadSpriteAura = 88,
  kOpPushMessageLog = 89,
  kOpLoadScrollX = 90,
  kOpLoadScrollY = 91,
  kOpLoadSprite2 = 92,
  kOpLoadText = 93,
  kOpBeginNoise2 = 94,
  kOpBeginParticle1 = 95,
  kOpEndParticle1 = 96,
  kOpLoadAnime2 = 97,
  kOpBeginWave = 98,
  kOpEndWave = 99,
  kOpBeginMovie = 100,
  kOpEndMovie = 101,
};

// One entry as stored. The text and the strings are views of the stored bytes, the
// terminating NUL included, so a writer reproduces an entry byte for byte.
struct StoredCommand {
  uint32_t id = 0;
  uint32_t reservedA = 0;
  uint32_t reservedB = 0;
  uint32_t opcode = 0;
  int32_t params[kParamCount] = {};
  uint32_t nextId = 0;
  uint32_t jumpIds[kJumpCount] = {};
  std::string_view text;
  std::string_view strings[kStringCount];
};

inline uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  out.insert(out.end(), b, b + 4);
}

// True when the first 19 bytes, read as a NUL-terminated string, are the magic.
inline bool HasMagic(const uint8_t* data, size_t size) {
  if (size < kMagicSize) return false;
  const void* nul = std::memchr(data, 0, kMagicSize);
  if (nul == nullptr) return false;
  size_t n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data);
  return std::string_view(reinterpret_cast<const char*>(data), n) == kMagic;
}

inline void AppendHeader(std::vector<uint8_t>& out, uint32_t count) {
  // The literal's NUL is the 19th byte. Copied after a resize: g++ 12 at -O2 misreads a range
  // insert into a just-cleared vector as an overflow.
  const size_t at = out.size();
  out.resize(at + kMagicSize);
  std::memcpy(out.data() + at, kMagic, kMagicSize);
  AppendU32(out, count);
}

// The value of a stored text: its last byte counts as a NUL, and it ends at its first NUL.
inline std::string_view StoredValue(std::string_view stored) {
  if (stored.empty()) return stored;
  std::string_view body = stored.substr(0, stored.size() - 1);
  size_t nul = body.find('\0');
  return nul == std::string_view::npos ? body : body.substr(0, nul);
}

// A stored text is canonical when it is its value followed by one NUL.
inline bool IsCanonical(std::string_view stored) {
  return !stored.empty() && stored.back() == '\0' && StoredValue(stored).size() == stored.size() - 1;
}

namespace detail {
inline bool ReadStored(const uint8_t*& p, const uint8_t* end, std::string_view* out) {
  if (end - p < 4) return false;
  uint32_t n = ReadU32(p);
  if (static_cast<uint64_t>(end - p - 4) < n) return false;
  *out = std::string_view(reinterpret_cast<const char*>(p + 4), n);
  p += 4 + static_cast<size_t>(n);
  return true;
}

inline void AppendStored(std::vector<uint8_t>& out, std::string_view stored) {
  AppendU32(out, static_cast<uint32_t>(stored.size()));
  out.insert(out.end(), stored.begin(), stored.end());
}
}  // namespace detail

// Reads the entry at p. False, with p unchanged, when the entry does not fit in the bytes
// left: a count or length from a damaged file never makes the reader go past `end`.
inline bool ReadStoredCommand(const uint8_t*& p, const uint8_t* end, StoredCommand* out) {
  if (end - p < static_cast<ptrdiff_t>(kMinEntrySize)) return false;
  const uint8_t* q = p;
  out->id = ReadU32(q);
  out->reservedA = ReadU32(q + 4);
  out->reservedB = ReadU32(q + 8);
  out->opcode = ReadU32(q + 12);
  q += 16;
  for (int32_t& v : out->params) {
    v = static_cast<int32_t>(ReadU32(q));
    q += 4;
  }
  out->nextId = ReadU32(q);
  q += 4;
  for (uint32_t& v : out->jumpIds) {
    v = ReadU32(q);
    q += 4;
  }
  if (!detail::ReadStored(q, end, &out->text)) return false;
  for (std::string_view& s : out->strings)
    if (!detail::ReadStored(q, end, &s)) return false;
  p = q;
  return true;
}

inline void AppendStoredCommand(std::vector<uint8_t>& out, const StoredCommand& c) {
  AppendU32(out, c.id);
  AppendU32(out, c.reservedA);
  AppendU32(out, c.reservedB);
  AppendU32(out, c.opcode);
  for (int32_t v : c.params) AppendU32(out, static_cast<uint32_t>(v));
  AppendU32(out, c.nextId);
  for (uint32_t v : c.jumpIds) AppendU32(out, v);
  detail::AppendStored(out, c.text);
  for (std::string_view s : c.strings) detail::AppendStored(out, s);
}

}  // namespace LumoGameSDK4th::GameLibrary::advscript
