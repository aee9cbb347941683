// Writing .pak archives: the packer tool and the tests make their archives with this, so they
// use exactly the reader's format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace LumoGameSDK4th::Base::File::pak {

struct Member {
  std::string name;  // relative to the archive's folder, Shift-JIS, one separator throughout
  std::vector<uint8_t> data;
};

// A packed block of the bytes; false for empty data or a failure of zlib.
bool PackBlock(const std::vector<uint8_t>& data, std::vector<uint8_t>* block);

// The bytes of a directory archive of the members; false when a member is empty, a name is
// too long or the archive would pass 4 GB.
bool BuildDirectoryArchive(const std::vector<Member>& members, std::vector<uint8_t>* archive);

// The bytes of the one-file archive of file_name (with extension, without folders).
bool BuildSingleFileArchive(const std::string& file_name, const std::vector<uint8_t>& data,
                            std::vector<uint8_t>* archive);

}  // namespace LumoGameSDK4th::Base::File::pak
