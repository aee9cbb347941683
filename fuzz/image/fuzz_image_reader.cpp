// The bitmap reader on arbitrary bytes: the input is the bitmap file, and (for odd sizes) its
// tail after the headers is also the ".alp" plane, so short, exact and long planes all occur.
// Every byte the reader hands out is read and converted into two surface formats.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_folder.h"
#include "gfx2d/image_file.h"
#include "gfx2d/row_conversion.h"
#include "platform/kernel/kernel.h"

using namespace LumoGameSDK4th::Base::Graphics::Graphics2D;

namespace {
std::string g_host;
std::string g_win;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // In memory where it can be: every run writes and reads two small files.
  fuzz::FuzzFolder::Make("image", true);
  g_host = fuzz::FuzzFolder::Host();
  g_win = fuzz::FuzzFolder::Windows();
  platform::SetDebugOutputEcho(false);
  // Keeps each run within the fuzzer's memory limit; the size checks are the same code.
  CImageFileBMP::SetMaxImageBytes(1 << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ClearDebugOutputLines();
  fuzz::WriteHostFile(g_host + "/p.bmp", data, size);
  if (size % 2 == 1 && size > 54) {
    fuzz::WriteHostFile(g_host + "/p.alp", data + 54, size - 54);
  } else {
    unlink((g_host + "/p.alp").c_str());
  }
  CImageFile image;
  if (!image.Load((g_win + "\\p.bmp").c_str())) return 0;
  SIZE s;
  image.GetSize(&s);
  const int pitch = image.GetPitch();
  unsigned sum = 0;
  for (int64_t i = 0; i < static_cast<int64_t>(pitch) * s.cy; ++i) sum += image.GetBits()[i];
  if (image.GetAlphaBits() != nullptr)
    for (int64_t i = 0; i < static_cast<int64_t>(s.cx) * s.cy; ++i) sum += image.GetAlphaBits()[i];
  const D3DFORMAT source = ImageBitCountToFormat(image.GetBitCount());
  std::vector<BYTE> dest(static_cast<size_t>(s.cx) * s.cy * 4 + 1);
  ConvertDibRowsColorKey(dest.data(), s.cx * 4, D3DFMT_A8R8G8B8, image.GetBits(), pitch, source,
                         image.GetAlphaBits(), image.GetAlphaPitch(), 0xFF00FF00u, s.cx, s.cy);
  ConvertDibRows(dest.data(), s.cx * 2, D3DFMT_R5G6B5, image.GetBits(), pitch, source, s.cx, s.cy);
  return static_cast<int>(sum & 0);
}
