// tamsel_advscript_reference_writer OUTPUT SETTINGS: writes the author's reference of the script
// language (Markdown) to OUTPUT, with the message window of SETTINGS (the game's cfg\init.ini).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "script_reference.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tamsel_advscript_reference_writer OUTPUT SETTINGS\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  advtext::MessageWindow window;
  std::string error;
  if (!in || !advtext::ReadMessageWindow(settings, &window, &error)) {
    std::fprintf(stderr, "tamsel_advscript_reference_writer: %s: %s\n", argv[2], in ? error.c_str() : "cannot read it");
    return 1;
  }
  const std::string page = advtext::ScriptReference(window);
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "tamsel_advscript_reference_writer: cannot write %s\n", argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(page.data(), 1, page.size(), f) == page.size();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
