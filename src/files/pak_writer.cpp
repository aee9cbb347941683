/*
 * Builds .pak archives in memory as byte vectors. Both builders check the names and compress the
 * data through PackBlock before they lay out header, entries and blocks, because an entry stores
 * its block's offset from the start of the archive and its packed length. On a false return the
 * output vector is untouched.
 */
#include "files/pak_writer.h"

#include <cstring>

#include "files/pak_format.h"
#include "files/zip.h"

namespace LumoGameSDK4th::Base::File::pak {

namespace {
void AppendU32(std::vector<uint8_t>* out, uint32_t v) {
  uint8_t b[4];
  WriteU32(b, v);
  out->insert(out->end(), b, b + 4);
}

void AppendEntry(std::vector<uint8_t>* out, const std::string& name, uint32_t offset, uint32_t length) {
  uint32_t key = MaskKey(name.data(), name.size());
  AppendU32(out, static_cast<uint32_t>(name.size() + 1));
  out->insert(out->end(), name.begin(), name.end());
  out->push_back(0);
  AppendU32(out, offset ^ key);
  AppendU32(out, length ^ key);
}

// The size test counts the NUL that AppendEntry adds, so the longest accepted name has 263 bytes.
// An embedded NUL is refused because a C-string reader would stop there and derive a different
// mask key.
bool NameFits(const std::string& name) {
  return !name.empty() && name.size() + 1 <= kMaxNameSize && name.find('\0') == std::string::npos;
}
}  // namespace

bool PackBlock(const std::vector<uint8_t>& data, std::vector<uint8_t>* block) {
  if (data.empty() || data.size() > 0xFFFFFFFFu) return false;
  CZip zip;
  zip.SetData(data.data(), static_cast<uint32_t>(data.size()));
  if (!zip.Compress()) return false;
  block->assign(zip.GetCompressedData(), zip.GetCompressedData() + zip.GetCompressedSize());
  return true;
}

bool BuildDirectoryArchive(const std::vector<Member>& members, std::vector<uint8_t>* archive) {
  std::vector<std::vector<uint8_t>> blocks(members.size());
  uint64_t dir_size = 4;  // the terminating zero length
  // Blocks are packed in a first pass because offsets need the full directory size. One member
  // with a 5-byte name takes 4 + 12 + 6 = 22 directory bytes, so its block starts at 14 + 22 = 36.
  for (size_t i = 0; i < members.size(); ++i) {
    if (!NameFits(members[i].name) || !PackBlock(members[i].data, &blocks[i])) return false;
    dir_size += kEntryFixedSize + members[i].name.size() + 1;
  }
  uint64_t offset = kHeaderSize + dir_size;
  std::vector<uint8_t> directory;
  for (size_t i = 0; i < members.size(); ++i) {
    // The sum is 64-bit and cannot wrap here; past this test both casts below keep their value.
    if (offset + blocks[i].size() > 0xFFFFFFFFu) return false;
    AppendEntry(&directory, members[i].name, static_cast<uint32_t>(offset), static_cast<uint32_t>(blocks[i].size()));
    offset += blocks[i].size();
  }
  AppendU32(&directory, 0);
  archive->assign(kDirectoryMagic, kDirectoryMagic + kMagicSize);
  AppendU32(archive, static_cast<uint32_t>(directory.size()));
  archive->insert(archive->end(), directory.begin(), directory.end());
  for (const auto& b : blocks) archive->insert(archive->end(), b.begin(), b.end());
  return true;
}

bool BuildSingleFileArchive(const std::string& file_name, const std::vector<uint8_t>& data,
                            std::vector<uint8_t>* archive) {
  std::vector<uint8_t> block;
  if (!NameFits(file_name) || !PackBlock(data, &block)) return false;
  // kHeaderSize already includes the name length field, and the 8 is the masked offset and length:
  // "a.bmp" gives 14 + 6 + 8 = 28.
  uint64_t offset = kHeaderSize + file_name.size() + 1 + 8;
  if (offset + block.size() > 0xFFFFFFFFu) return false;
  archive->assign(kSingleMagic, kSingleMagic + kMagicSize);
  AppendEntry(archive, file_name, static_cast<uint32_t>(offset), static_cast<uint32_t>(block.size()));
  archive->insert(archive->end(), block.begin(), block.end());
  return true;
}

}  // namespace LumoGameSDK4th::Base::File::pak
