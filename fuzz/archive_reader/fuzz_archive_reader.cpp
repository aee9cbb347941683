// Saved records on arbitrary bytes: the input is loaded as a saved file and also taken as an
// archive's unpacked buffer, then read with a mix of every kind of value.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/archive.h"
#include "fuzz_folder.h"

using namespace LumoGameSDK4th::Base::File;

namespace {
std::string g_host;
std::string g_win;

void ReadEverything(CArchive& ar) {
  // The first byte chooses the order of reads, so the fuzzer can reach every kind.
  unsigned char plan = 0;
  ar.Transfer(plan);
  for (int step = 0; step < 64 && ar.GetCursor() < ar.GetBuffer().size(); ++step) {
    switch ((plan + step) % 8) {
      case 0: { std::string str; ar.Transfer(str); break; }
      case 1: { int i = 0; ar.Transfer(i); break; }
      case 2: { double d = 0; ar.Transfer(d); break; }
      case 3: { short s = 0; ar.Transfer(s); break; }
      case 4: { CArchive nested(false); ar.Transfer(nested); ReadEverything(nested); break; }
      case 5: { bool b = false; ar.Transfer(b); break; }
      case 6: { unsigned char raw[37]; ar.TransferBytes(raw, sizeof(raw)); break; }
      case 7: { GUID g{}; ar.Transfer(g); break; }
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FuzzFolder::Make("sav", false);
  g_host = fuzz::FuzzFolder::Host();
  g_win = fuzz::FuzzFolder::Windows() + "\\r.sav";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteHostFile(g_host + "/r.sav", data, size);
  CArchive loaded(false);
  if (loaded.Load(g_win.c_str())) ReadEverything(loaded);

  CArchive raw(false);
  raw.GetBuffer().assign(data, data + size);
  ReadEverything(raw);
  return 0;
}
