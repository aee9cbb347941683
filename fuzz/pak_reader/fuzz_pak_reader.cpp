// The .pak readers on arbitrary bytes: the input is written as a directory archive, as a
// one-file archive and read as a bare packed block.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/file.h"
#include "files/zip.h"
#include "fuzz_folder.h"
#include "platform/kernel/kernel.h"

using namespace LumoGameSDK4th::Base::File;

namespace {
std::string g_host;
std::string g_win;

void ReadThrough(const std::string& path) {
  CFile f;
  if (!f.Load(path.c_str())) return;
  // A reported size above 16 MiB (1 << 24) is cut to that, so a small input that claims a huge
  // file can't exhaust memory.
  std::vector<uint8_t> buf(f.GetSize() > (1u << 24) ? (1u << 24) : f.GetSize());
  f.Read(buf.data(), 1, static_cast<uint32_t>(buf.size()));
  f.Seek(-3, 2);
  uint8_t tail[8];
  // Two items of four bytes, just the eight that tail holds.
  f.Read(tail, 4, 2);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FuzzFolder::Make("pak", false);
  g_host = fuzz::FuzzFolder::Host();
  g_win = fuzz::FuzzFolder::Windows();
  mkdir((g_host + "/s").c_str(), 0700);
  platform::SetDebugOutputEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Drops the debug lines of the previous input, which would otherwise pile up over a long run.
  platform::ClearDebugOutputLines();
  fuzz::WriteHostFile(g_host + "/d.pak", data, size);
  ReadThrough(g_win + "\\d\\m.txt");
  ReadThrough(g_win + "\\d\\bg\\a.bmp");
  fuzz::WriteHostFile(g_host + "/s/m116120116.pak", data, size);
  ReadThrough(g_win + "\\s\\m.txt");

  // libFuzzer forbids changes to its input, so the unpacker gets a copy.
  std::vector<uint8_t> block(data, data + size);
  CZip zip;
  zip.SetCompressedData(block.data(), static_cast<uint32_t>(block.size()));
  zip.Uncompress();
  return 0;
}
