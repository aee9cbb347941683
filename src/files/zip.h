// The packed block of archives and saved records (zlib at level 9, a length trailer, and the
// first bytes scrambled), and the memory copy of in-memory reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace LumoGameSDK4th::Base::File {

class CZip {
 public:
  CZip() = default;
  ~CZip();
  CZip(const CZip&) = delete;
  CZip& operator=(const CZip&) = delete;

  // Records the bytes to pack (owned by the caller) and frees an earlier packed block.
  void SetData(const void* source, uint32_t length);
  bool Compress();
  const uint8_t* GetCompressedData() const { return packed_; }
  uint32_t GetCompressedSize() const { return packed_length_; }

  // Records a packed block (owned by the caller, unscrambled in place by Uncompress) and
  // frees earlier unpacked bytes.
  void SetCompressedData(void* block, uint32_t length);
  // False also for a block that states more than max_size unpacked bytes (then IsTooLarge).
  bool Uncompress(uint32_t max_size = 0xFFFFFFFFu);
  bool IsTooLarge() const { return too_large_; }
  uint8_t* GetData() const { return unpacked_; }
  uint32_t GetSize() const { return unpacked_length_; }

  // Frees the unpacked bytes and forgets the recorded block.
  void Clear();

 private:
  const uint8_t* source_ = nullptr;
  uint32_t source_length_ = 0;
  uint8_t* block_ = nullptr;
  uint32_t block_length_ = 0;
  uint8_t* packed_ = nullptr;
  uint32_t packed_length_ = 0;
  uint8_t* unpacked_ = nullptr;
  uint32_t unpacked_length_ = 0;
  bool too_large_ = false;
};

// Copies n bytes between buffers that do not overlap.
void FastMemoryCopy(void* destination, const void* source, size_t n);

}  // namespace LumoGameSDK4th::Base::File
