// tamsel_advscript: our ADV script compiler and dumper (the text form: README.md here).
//
//   tamsel_advscript compile SOURCE OUTPUT [--names LIST]
//                                            text form (UTF-8) -> compiled ADV script; with LIST
//                                            (one Windows-form name a line, UTF-8: every file the
//                                            game folder will hold), a file a command names that
//                                            is not listed is an error
//   tamsel_advscript dump COMPILED [OUTPUT]  compiled ADV script -> text form (stdout without
//                                            OUTPUT); compiling that gives the same bytes
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "adv_script_text.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: tamsel_advscript compile SOURCE OUTPUT [--names LIST]\n"
               "       tamsel_advscript dump COMPILED [OUTPUT]\n");
  return 2;
}

bool Slurp(const char* path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Written beside the target and renamed over it, so a failed run leaves no half file.
bool Spill(const std::string& path, const void* data, size_t size) {
  std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  ok = std::fclose(f) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string mode = argv[1];
  std::string input;
  const bool with_names = mode == "compile" && argc == 6 && std::string(argv[4]) == "--names";
  if ((mode == "compile" && argc != 4 && !with_names) || (mode == "dump" && argc > 4) || (mode != "compile" && mode != "dump"))
    return Usage();
  if (!Slurp(argv[2], &input)) {
    std::fprintf(stderr, "tamsel_advscript: cannot read %s\n", argv[2]);
    return 1;
  }
  if (mode == "compile") {
    std::set<std::string> made;
    if (with_names) {
      std::ifstream list(argv[5]);
      if (!list) {
        std::fprintf(stderr, "tamsel_advscript: cannot read %s\n", argv[5]);
        return 1;
      }
      for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) made.insert(line);
      }
    }
    std::vector<uint8_t> out;
    std::string errors;
    if (!advtext::Compile(input, argv[2], &out, &errors, with_names ? &made : nullptr)) {
      std::fputs(errors.c_str(), stderr);
      return 1;
    }
    if (!Spill(argv[3], out.data(), out.size())) {
      std::fprintf(stderr, "tamsel_advscript: cannot write %s\n", argv[3]);
      return 1;
    }
    return 0;
  }
  std::string text, error;
  bool ok = advtext::Dump(reinterpret_cast<const uint8_t*>(input.data()), input.size(), &text, &error);
  if (!ok) std::fprintf(stderr, "tamsel_advscript: %s: %s\n", argv[2], error.c_str());
  if (argc == 4) {
    if (!Spill(argv[3], text.data(), text.size())) {
      std::fprintf(stderr, "tamsel_advscript: cannot write %s\n", argv[3]);
      return 1;
    }
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  return ok ? 0 : 1;
}
