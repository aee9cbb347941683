/*
 * Packs and unpacks zlib blocks with a scrambled head, and copies memory. Packing runs SetData,
 * Compress, then the compressed getters; unpacking runs SetCompressedData, Uncompress, then
 * GetData. The two directions keep separate state, so one object can do both. Input buffers stay
 * the caller's and must live until the work is done; the results belong to the object and are
 * freed by the next run or the destructor.
 */
#include "files/zip.h"

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdlib>
#include <cstring>

#include "files/pak_format.h"

namespace LumoGameSDK4th::Base::File {

CZip::~CZip() {
  std::free(packed_);
  std::free(unpacked_);
}

void CZip::SetData(const void* source, uint32_t length) {
  std::free(packed_);
  packed_ = nullptr;
  packed_length_ = 0;
  source_ = static_cast<const uint8_t*>(source);
  source_length_ = length;
}

bool CZip::Compress() {
  if (source_ == nullptr || source_length_ == 0) return false;
  std::free(packed_);
  packed_ = nullptr;
  packed_length_ = 0;
  uLong bound = compressBound(source_length_);
  // The packed length is kept in 32 bits, so the worst case with its trailer must fit before
  // anything is allocated.
  if (static_cast<uint64_t>(bound) + pak::kTrailerSize > 0xFFFFFFFFu) return false;
  auto* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bound) + pak::kTrailerSize + 1));
  if (out == nullptr) return false;
  uLongf out_length = bound;
  if (compress2(out, &out_length, source_, source_length_, 9) != Z_OK) {
    std::free(out);
    return false;
  }
  // The trailer is written before scrambling because the key depends on the whole length, and in a
  // block shorter than 36 bytes the scrambled range reaches into the trailer.
  pak::WriteU32(out + out_length, source_length_);
  packed_length_ = static_cast<uint32_t>(out_length) + pak::kTrailerSize;
  pak::ScrambleBlock(out, packed_length_);
  packed_ = out;
  return true;
}

void CZip::SetCompressedData(void* block, uint32_t length) {
  std::free(unpacked_);
  unpacked_ = nullptr;
  unpacked_length_ = 0;
  block_ = static_cast<uint8_t*>(block);
  block_length_ = length;
}

bool CZip::Uncompress(uint32_t max_size) {
  too_large_ = false;
  if (block_ == nullptr || block_length_ == 0) return false;
  // A block without room for its trailer and a stream is not one of ours.
  if (block_length_ < pak::kMinBlockSize) return false;
  // This changes the caller's buffer, also when a later check fails. Scrambling is its own
  // inverse, so a second call on the same bytes would scramble them again; record a fresh block
  // before each call.
  pak::ScrambleBlock(block_, block_length_);
  uint32_t stream_length = block_length_ - pak::kTrailerSize;
  // The stated length is checked before it sizes an allocation: a 10-byte stream may state at most
  // 10 * 1032 = 10320 bytes.
  uint32_t stated = pak::ReadU32(block_ + stream_length);
  std::free(unpacked_);
  unpacked_ = nullptr;
  unpacked_length_ = 0;
  // A stated length that deflate cannot reach from this stream is a corrupt trailer.
  if (static_cast<uint64_t>(stated) > pak::kMaxInflateRatio * stream_length) return false;
  if (stated > max_size) {
    too_large_ = true;
    return false;
  }
  // The extra byte keeps the allocation nonzero when the stated length is 0. The size reported
  // afterwards is what zlib wrote, not what the trailer stated.
  size_t capacity = static_cast<size_t>(stated) + 1;
  auto* out = static_cast<uint8_t*>(std::malloc(capacity));
  if (out == nullptr) return false;
  uLongf out_length = capacity;
  if (uncompress(out, &out_length, block_, stream_length) != Z_OK) {
    std::free(out);
    return false;
  }
  unpacked_ = out;
  unpacked_length_ = static_cast<uint32_t>(out_length);
  return true;
}

void CZip::Clear() {
  std::free(unpacked_);
  unpacked_ = nullptr;
  unpacked_length_ = 0;
  block_ = nullptr;
  block_length_ = 0;
}

void FastMemoryCopy(void* destination, const void* source, size_t n) {
  // Blocks up to 64 KB stay in the cache for the reader that follows; larger ones are written
  // with streaming stores so that a big picture does not evict everything else.
  constexpr size_t kStreamFrom = 64 * 1024;
#if defined(__SSE2__)
  if (n > kStreamFrom) {
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    // Streaming stores need a 16-byte aligned destination. An address ending in 5 gives a head of
    // 11 bytes; an aligned one gives 16 & 15 = 0.
    size_t head = (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15;
    std::memcpy(d, s, head);
    d += head;
    s += head;
    n -= head;
    size_t blocks = n / 64;
    for (size_t i = 0; i < blocks; ++i, d += 64, s += 64) {
      _mm_prefetch(reinterpret_cast<const char*>(s) + 512, _MM_HINT_NTA);
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
      __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
      __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
      _mm_stream_si128(reinterpret_cast<__m128i*>(d), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), b);
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + 32), c);
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + 48), e);
    }
    // Streaming stores are weakly ordered; the fence makes them visible before any later store,
    // such as a flag telling another thread that the copy is done.
    _mm_sfence();
    std::memcpy(d, s, n % 64);
    return;
  }
#endif
  if (n != 0) std::memcpy(destination, source, n);
}

}  // namespace LumoGameSDK4th::Base::File
