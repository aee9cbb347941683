// The .pak archive formats and the packed block, shared by the reader and our packer so the
// two cannot drift apart. All integers are 32-bit little-endian.
//
// Packed block, L bytes: a zlib stream of the source, then the source length (4 bytes); the
// first min(32, L) bytes are then XOR-scrambled with key bytes that depend only on L.
//
// Directory archive (a folder D packed as D.pak):
//   magic "LUMOPACK4A" | directory size S | S bytes of entries | packed blocks
//   entry: name length N (with NUL; 0 ends the directory) | name | offset ^ key | length ^ key
// One-file archive (one file beside where it would lie):
//   magic "LUMOPACK4S" | N | name | offset ^ key | length ^ key | packed block
// key = FNV-1a (32 bits) of the stored name's bytes without the NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace LumoGameSDK4th::Base::File::pak {

inline constexpr size_t kMagicSize = 10;
inline constexpr char kDirectoryMagic[kMagicSize + 1] = "LUMOPACK4A";
inline constexpr char kSingleMagic[kMagicSize + 1] = "LUMOPACK4S";
inline constexpr size_t kHeaderSize = kMagicSize + 4;
// A stored name with its NUL never exceeds this (the readers' name buffers).
inline constexpr uint32_t kMaxNameSize = 264;
// Name length, name, then offset and length.
inline constexpr size_t kEntryFixedSize = 4 + 4 + 4;
inline constexpr uint32_t kScrambledBytes = 32;
inline constexpr uint32_t kTrailerSize = 4;
// The smallest block that holds a trailer and at least one byte of stream.
inline constexpr uint32_t kMinBlockSize = kTrailerSize + 1;
// deflate never expands more than this per input byte of the stream.
inline constexpr uint64_t kMaxInflateRatio = 1032;

inline uint32_t ReadU32(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

inline void WriteU32(void* p, uint32_t v) {
  auto* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
  b[2] = static_cast<uint8_t>(v >> 16);
  b[3] = static_cast<uint8_t>(v >> 24);
}

// The mask of an entry's offset and length.
inline uint32_t MaskKey(const char* name, size_t length) {
  uint32_t h = 0x811C9DC5u;
  for (size_t i = 0; i < length; ++i) {
    h ^= static_cast<uint8_t>(name[i]);
    h *= 0x01000193u;
  }
  return h;
}

inline uint32_t MaskKey(const char* name) { return MaskKey(name, std::strlen(name)); }

// XORs the first min(32, length) bytes of a block; applying it twice restores the block.
inline void ScrambleBlock(uint8_t* block, uint32_t length) {
  uint8_t key = static_cast<uint8_t>((length * 0x9E3779B1u) >> 24);
  uint32_t n = length < kScrambledBytes ? length : kScrambledBytes;
  for (uint32_t i = 0; i < n; ++i) {
    block[i] ^= key;
    key = static_cast<uint8_t>(key * 5 + 0x3D);
  }
}

// The file name of the one-file archive of a base name and extension (without its dot): the
// extension's bytes as signed decimals, so "a" + "bmp" gives "a98109112.pak".
inline std::string SingleArchiveFileName(const std::string& base, const std::string& extension) {
  std::string out = base;
  for (char c : extension) {
    char buf[8];
    std::snprintf(buf, sizeof(buf), "%d", static_cast<int>(static_cast<signed char>(c)));
    out += buf;
  }
  return out + ".pak";
}

}  // namespace LumoGameSDK4th::Base::File::pak
