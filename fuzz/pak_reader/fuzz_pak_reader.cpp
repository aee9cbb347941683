// The .pak readers on arbitrary bytes: the input is written as a directory archive, as a
// one-file archive and read as a bare packed block. Run with -seed_inputs or a corpus made
// by tamsel_pak for deeper paths.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/file.h"
#include "files/zip.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/path_translation.h"

using namespace LumoGameSDK4th::Base::File;

namespace {
std::string g_host;
std::string g_win;

void WriteHostFile(const std::string& host, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(host.c_str(), "wb");
  if (f == nullptr) abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void ReadThrough(const std::string& path) {
  CFile f;
  if (!f.Load(path.c_str())) return;
  std::vector<uint8_t> buf(f.GetSize() > (1u << 24) ? (1u << 24) : f.GetSize());
  f.Read(buf.data(), 1, static_cast<uint32_t>(buf.size()));
  f.Seek(-3, 2);
  uint8_t tail[8];
  f.Read(tail, 4, 2);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/tamsel-fuzz-pak-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) abort();
  g_host = tmpl;
  mkdir((g_host + "/s").c_str(), 0700);
  if (!platform::HostPathToWindows(g_host, &g_win)) abort();
  platform::SetDebugOutputEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ClearDebugOutputLines();
  WriteHostFile(g_host + "/d.pak", data, size);
  ReadThrough(g_win + "\\d\\m.txt");
  ReadThrough(g_win + "\\d\\bg\\a.bmp");
  WriteHostFile(g_host + "/s/m116120116.pak", data, size);
  ReadThrough(g_win + "\\s\\m.txt");

  std::vector<uint8_t> block(data, data + size);
  CZip zip;
  zip.SetCompressedData(block.data(), static_cast<uint32_t>(block.size()));
  zip.Uncompress();
  return 0;
}
