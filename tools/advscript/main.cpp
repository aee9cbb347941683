// tamsel_advscript: our ADV script compiler and dumper (the text form: README.md here).
//
//   tamsel_advscript compile SOURCE OUTPUT [--names LIST] [--settings INI]
//                                            text form (UTF-8) -> compiled ADV script; with LIST
//                                            (one Windows-form name a line, UTF-8: every file the
//                                            game folder will hold), a file a command names that
//                                            is not listed is an error; with INI (the game's
//                                            cfg\init.ini), a message its message window cannot
//                                            show whole is warned about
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
               "usage: tamsel_advscript compile SOURCE OUTPUT [--names LIST] [--settings INI]\n"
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
  const char* names = nullptr;
  const char* settings = nullptr;
  if (mode == "compile") {
    if (argc < 4 || argc % 2 != 0) return Usage();
    for (int i = 4; i < argc; i += 2) {
      const std::string option = argv[i];
      const char*& value = option == "--names" ? names : settings;
      if ((option != "--names" && option != "--settings") || value != nullptr) return Usage();
      value = argv[i + 1];
    }
  } else if (mode != "dump" || argc > 4) {
    return Usage();
  }
  if (!Slurp(argv[2], &input)) {
    std::fprintf(stderr, "tamsel_advscript: cannot read %s\n", argv[2]);
    return 1;
  }
  if (mode == "compile") {
    std::set<std::string> made;
    if (names != nullptr) {
      std::ifstream list(names);
      if (!list) {
        std::fprintf(stderr, "tamsel_advscript: cannot read %s\n", names);
        return 1;
      }
      for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) made.insert(line);
      }
    }
    advtext::MessageWindow window;
    if (settings != nullptr) {
      std::string text, error;
      if (!Slurp(settings, &text)) {
        std::fprintf(stderr, "tamsel_advscript: cannot read %s\n", settings);
        return 1;
      }
      if (!advtext::ReadMessageWindow(text, &window, &error)) {
        std::fprintf(stderr, "tamsel_advscript: %s: %s\n", settings, error.c_str());
        return 1;
      }
    }
    std::vector<uint8_t> out;
    std::string errors, warnings;
    const bool compiled = advtext::Compile(input, argv[2], &out, &errors, names != nullptr ? &made : nullptr,
                                           settings != nullptr ? &window : nullptr, &warnings);
    std::fputs(warnings.c_str(), stderr);
    if (!compiled) {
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
