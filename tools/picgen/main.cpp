// picgen: writes the placeholder pictures of a table (picgen.h describes a line).
//   picgen table TABLE OUTDIR        every picture of the table
//   picgen one OUTDIR [--at WHERE] LINE...
//                                    one picture; the arguments are the tokens of a table line,
//                                    WHERE ("table:line") names that line in an error
//   picgen manifest OUT TABLE...     the probe manifest of the tables' pictures (picgen.h)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picgen.h"

namespace {

// Gives exit code 2 for a malformed command line, so a script can tell it from the 1 that a failed
// read, parse or write gives.
int Usage() {
  std::fprintf(stderr, "usage: picgen table TABLE OUTDIR\n       picgen one OUTDIR [--at WHERE] NAME WxH CxR FILL ALPHA [TAG]\n"
               "       picgen manifest OUT TABLE...\n");
  return 2;
}

// Stops at the first picture that fails; pictures written before it stay on disk.
int WriteAll(const std::vector<picgen::PictureEntry>& entries, const std::string& out_dir) {
  for (const picgen::PictureEntry& entry : entries) {
    std::string error;
    if (!picgen::WritePicture(entry, out_dir, &error)) {
      std::fprintf(stderr, "picgen: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  std::vector<picgen::PictureEntry> entries;
  if (mode == "table" && argc == 4) {
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "picgen: cannot read %s\n", argv[2]);
      return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string errors;
    // ParseTable gathers the errors of the whole table before it returns, so one run shows them
    // together and a table with a bad line writes no picture at all.
    if (!picgen::ParseTable(text, argv[2], &entries, &errors)) {
      std::fputs(errors.c_str(), stderr);
      return 1;
    }
    return WriteAll(entries, argv[3]);
  }
  if (mode == "manifest" && argc >= 4) {
    std::string manifest = "// picture column row x y RRGGBB: a point of each cell that shows its flat fill\n";
    for (int i = 3; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string errors;
      // ParseTable appends, so without this the second table would list the first one's probes
      // again.
      entries.clear();
      // The stream iterators read the buffer directly and leave the stream's state alone, so a
      // false stream here still means that the open failed.
      if (!in || !picgen::ParseTable(text, argv[i], &entries, &errors)) {
        std::fprintf(stderr, "picgen: cannot read %s\n%s", argv[i], errors.c_str());
        return 1;
      }
      for (const picgen::PictureEntry& entry : entries) manifest += picgen::ManifestLines(entry);
    }
    // Opened after the last table has parsed, so a bad table leaves an earlier manifest as it was.
    std::ofstream out(argv[2], std::ios::binary);
    out << manifest;
    return out ? 0 : 1;
  }
  if (mode == "one" && argc >= 4) {
    int first = 3;
    std::string where = "picgen";
    if (std::string(argv[3]) == "--at" && argc >= 5) {
      where = argv[4];
      first = 5;
    }
    std::string line;
    // The arguments are joined again with single spaces, which lets ParseLine apply the same rules
    // as for a table. An argument that holds a space is therefore split into two tokens.
    for (int i = first; i < argc; ++i) line += std::string(i > first ? " " : "") + argv[i];
    picgen::PictureEntry entry;
    bool is_picture = false;
    std::string error;
    if (!picgen::ParseLine(line, &entry, &is_picture, &error) || !is_picture) {
      // A blank or comment line parses successfully and leaves the error empty; that case gets its
      // own message.
      std::fprintf(stderr, "%s: %s\n", where.c_str(), is_picture || !error.empty() ? error.c_str() : "no picture given");
      return 1;
    }
    entries.push_back(entry);
    if (!picgen::WritePicture(entry, argv[2], &error)) {
      std::fprintf(stderr, "%s: %s\n", where.c_str(), error.c_str());
      return 1;
    }
    return 0;
  }
  return Usage();
}
