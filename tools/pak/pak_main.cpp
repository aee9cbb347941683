// The .pak packer of the game's data.
//
//   tamsel_pak dir FOLDER [OUTPUT]   packs every file below FOLDER into FOLDER.pak (or OUTPUT);
//                                    members are named by their path below FOLDER with "\"
//   tamsel_pak single FILE [FOLDER]  packs FILE alone into its one-file archive, written beside
//                                    it (or into FOLDER)
//
// Names are stored in Shift-JIS, as the program asks for them.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/pak_format.h"
#include "files/pak_writer.h"
#include "platform/kernel/text_encoding.h"

namespace fs = std::filesystem;
namespace pak = LumoGameSDK4th::Base::File::pak;

namespace {

// Status 2 marks a wrong command line; failures while packing return 1.
int Usage() {
  std::fprintf(stderr, "usage: tamsel_pak dir FOLDER [OUTPUT]\n       tamsel_pak single FILE [FOLDER]\n");
  return 2;
}

// Reaching the end of the file is the normal way out, so just a hard read error counts as failure.
// An empty file succeeds with no data, and callers test for that themselves.
bool ReadWhole(const fs::path& path, std::vector<uint8_t>* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes beside the target and then renames, so a failed write does not leave half an archive
// under the final name. The inner block closes the stream before the rename.
bool WriteWhole(const fs::path& path, const std::vector<uint8_t>& data) {
  fs::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  return !ec;
}

// A host name in the program's encoding, or false when it has none.
bool ToSjis(const std::string& utf8, std::string* sjis) {
  *sjis = platform::Utf8ToSjis(utf8);
  // Converting back and comparing exposes a character that was lost or replaced on the way.
  return platform::SjisToUtf8(*sjis) == utf8;
}

int PackFolder(const fs::path& folder, fs::path output) {
  if (!fs::is_directory(folder)) {
    std::fprintf(stderr, "tamsel_pak: %s is not a folder\n", folder.c_str());
    return 1;
  }
  if (output.empty()) {
    fs::path f = folder.lexically_normal();
    // A trailing slash leaves an empty last part: "data/" becomes "data" here, and the output
    // "data.pak" instead of "data/.pak".
    if (!f.has_filename()) f = f.parent_path();
    output = f;
    output += ".pak";
  }
  std::vector<pak::Member> members;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = entry.path().lexically_relative(folder).generic_string();
    std::replace(relative.begin(), relative.end(), '/', '\\');
    pak::Member m;
    // A name that cannot be stored stops the run before anything is written, whereas an empty or
    // unreadable file below is reported and left out.
    if (!ToSjis(relative, &m.name)) {
      std::fprintf(stderr, "tamsel_pak: %s has no Shift-JIS name\n", relative.c_str());
      return 1;
    }
    if (!ReadWhole(entry.path(), &m.data) || m.data.empty()) {
      std::fprintf(stderr, "tamsel_pak: skipping empty or unreadable %s\n", relative.c_str());
      continue;
    }
    members.push_back(std::move(m));
  }
  // Directory iteration has no fixed order; sorting by the stored Shift-JIS name gives the same
  // folder the same member order on each run.
  std::sort(members.begin(), members.end(), [](const pak::Member& a, const pak::Member& b) { return a.name < b.name; });
  std::vector<uint8_t> archive;
  if (!pak::BuildDirectoryArchive(members, &archive) || !WriteWhole(output, archive)) {
    std::fprintf(stderr, "tamsel_pak: cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("%s: %zu members, %zu bytes\n", output.c_str(), members.size(), archive.size());
  return 0;
}

int PackSingle(const fs::path& file, fs::path folder) {
  std::vector<uint8_t> data;
  if (!ReadWhole(file, &data) || data.empty()) {
    std::fprintf(stderr, "tamsel_pak: cannot read %s (or it is empty)\n", file.c_str());
    return 1;
  }
  std::string name, base, extension;
  if (!ToSjis(file.filename().string(), &name) || !ToSjis(file.stem().string(), &base) ||
      !ToSjis(file.extension().string(), &extension)) {
    std::fprintf(stderr, "tamsel_pak: %s has no Shift-JIS name\n", file.c_str());
    return 1;
  }
  // The extension comes with its dot, so ".png" becomes "png".
  if (!extension.empty()) extension.erase(0, 1);
  // For a bare file name the parent is empty, and the archive lands in the current folder.
  if (folder.empty()) folder = file.parent_path();
  // The archive's name is built from Shift-JIS parts, then turned back to UTF-8 for the host's
  // file system.
  fs::path output = folder / platform::SjisToUtf8(pak::SingleArchiveFileName(base, extension));
  std::vector<uint8_t> archive;
  if (!pak::BuildSingleFileArchive(name, data, &archive) || !WriteWhole(output, archive)) {
    std::fprintf(stderr, "tamsel_pak: cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("%s: %zu bytes\n", output.c_str(), archive.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return Usage();
  std::string mode = argv[1];
  // An empty path stands for an omitted argument; both pack functions test for it and choose their
  // own default.
  fs::path second = argc == 4 ? fs::path(argv[3]) : fs::path();
  if (mode == "dir") return PackFolder(argv[2], second);
  if (mode == "single") return PackSingle(argv[2], second);
  return Usage();
}
