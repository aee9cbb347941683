/*
 * Loads BMP files into memory and draws them with GDI. The general loader picks a reader by file
 * extension and forwards to it. The BMP reader checks the headers and sizes, reads the rows, turns
 * 8-bit images into 24-bit ones, and then looks for an optional alpha file beside the image.
 * Buffers belong to the reader and last until its next load or release.
 */
#include "gfx2d/image_file.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/debug_print.h"
#include "files/file.h"
#include "files/path_parts.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

using Auxiliary::DebugPrint;

namespace {

// Shared by all readers and atomic, so it can be changed while another thread loads.
std::atomic<std::int64_t> g_max_image_bytes{0x7FFFFFFF};

using File::detail::IsLeadByte;

// Positions (in whole characters, so a 0x5C trail byte is never a separator) of the last
// separator and of the last dot after it; npos when absent.
void ScanPath(const std::string& path, size_t* last_separator, size_t* last_dot) {
  *last_separator = std::string::npos;
  *last_dot = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = path[i];
    if (IsLeadByte(c)) {
      ++i;
      continue;
    }
    // A separator forgets earlier dots, so in "a.b/c" the dot of the directory is not taken for an
    // extension.
    if (c == '\\' || c == '/') {
      *last_separator = i;
      *last_dot = std::string::npos;
    } else if (c == '.') {
      *last_dot = i;
    }
  }
}

// Trail bytes can have the values of capital letters, so whole pairs are skipped to leave them
// unchanged.
std::string LowerAscii(std::string s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = s[i];
    if (IsLeadByte(c)) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      s[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return s;
}

// "/" to "\" and runs of "\" to one, keeping Shift-JIS pairs whole.
std::string NormaliseSeparators(const std::string& path) {
  std::string out;
  bool after_separator = false;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = path[i];
    // A lead byte at the very end has no trail byte and is copied as a single character below.
    if (IsLeadByte(c) && i + 1 < path.size()) {
      out += path[i];
      out += path[++i];
      after_separator = false;
      continue;
    }
    if (c == '/' || c == '\\') {
      if (!after_separator) out += '\\';
      after_separator = true;
      continue;
    }
    out += static_cast<char>(c);
    after_separator = false;
  }
  return out;
}

BYTE* AllocateZeroed(std::int64_t bytes) {
  // One byte more than asked, as the readers always had.
  return static_cast<BYTE*>(std::calloc(static_cast<size_t>(bytes) + 1, 1));
}

}  // namespace

// Swaps the extension for ".alp", or adds it when there is none. For "img/a.bmp" the separator is
// at 3 and the dot at 5, which becomes 1 within "a.bmp", so the result is "img\a.alp".
std::string AlphaPlaneFileName(const char* bitmapName) {
  const std::string path = bitmapName ? bitmapName : "";
  size_t sep, dot;
  ScanPath(path, &sep, &dot);
  std::string directory, file;
  if (sep == std::string::npos) {
    file = path;
  } else {
    directory = path.substr(0, sep);
    file = path.substr(sep + 1);
    if (dot != std::string::npos) dot -= sep + 1;
  }
  if (!directory.empty()) directory += '\\';
  const std::string name = dot == std::string::npos ? file : file.substr(0, dot);
  return NormaliseSeparators(directory + name + ".alp");
}

// ---------------------------------------------------------------------------------------------
// CImageFileBMP

CImageFileBMP::~CImageFileBMP() { Release(); }

// Applies to loads that reach the size check afterwards; images already loaded are not affected.
void CImageFileBMP::SetMaxImageBytes(std::int64_t bytes) { g_max_image_bytes = bytes; }

// The buffers come from calloc(), so they go back through free(), which accepts null. This makes
// it fine to call on an empty reader.
void CImageFileBMP::Release() {
  std::free(bits_);
  std::free(alpha_);
  bits_ = nullptr;
  alpha_ = nullptr;
  file_header_ = {};
  info_ = {};
  file_name_.clear();
}

SIZE* CImageFileBMP::GetSize(SIZE* size) {
  size->cx = info_.biWidth;
  size->cy = info_.biHeight;
  return size;
}

// Bytes in a row, rounded up to a multiple of 4 as BMP requires: 5 pixels at 24 bits are 15 bytes,
// stored as 16. Other bit counts give 0.
int CImageFileBMP::PitchOf(int bitCount, int width) {
  std::int64_t bytes = 0;
  switch (bitCount) {
    case 8: bytes = width; break;
    case 24: bytes = std::int64_t{3} * width; break;
    case 32: bytes = std::int64_t{4} * width; break;
    default: return 0;
  }
  return static_cast<int>((bytes + 3) & ~std::int64_t{3});
}

// The alpha plane has one byte per pixel and no padding between rows.
int CImageFileBMP::AlphaPitchOf(int width) { return width; }

bool CImageFileBMP::Load(const char* fileName) {
  Release();
  File::CFile file;
  if (fileName == nullptr || !file.Load(fileName)) return false;
  // A failure part of the way through may leave headers or a buffer behind, so everything is
  // cleared before reporting it.
  if (!LoadPixels(&file, fileName)) {
    Release();
    return false;
  }
  file.Close();
  // Comes after the pixels because it needs the checked size. It has no result: an image without
  // an alpha plane still counts as loaded.
  LoadAlphaPlane(fileName);
  file_name_ = fileName;
  return true;
}

// Reads the headers and the pixel rows. Sizes come from the file, so every product is taken
// in 64 bits and checked before anything is allocated.
bool CImageFileBMP::LoadPixels(void* opened, const char* fileName) {
  auto* file = static_cast<File::CFile*>(opened);
  const std::int64_t file_size = file->GetSize();
  if (file->Read(&file_header_, sizeof(file_header_), 1) != 1 ||
      file->Read(&info_, sizeof(info_), 1) != 1) {
    DebugPrint("CImageFileBMP::Load() ヘッダが読めません <%s>", fileName);
    return false;
  }
  if (file_header_.bfType != 0x4D42) {
    DebugPrint("CImageFileBMP::Load() ビットマップではありません <%s>", fileName);
    return false;
  }
  const int bit_count = info_.biBitCount;
  if (bit_count != 8 && bit_count != 24 && bit_count != 32) {
    DebugPrint("CImageFileBMP::Load() 対応していないビット数です[%d] <%s>", bit_count, fileName);
    return false;
  }
  // The header must be at least the 40 bytes just read, and must fit in the file behind the
  // 14-byte file header.
  if (info_.biSize < sizeof(BITMAPINFOHEADER) ||
      14 + static_cast<std::int64_t>(info_.biSize) > file_size) {
    DebugPrint("CImageFileBMP::Load() ヘッダサイズが不正です[%u] <%s>", info_.biSize, fileName);
    return false;
  }
  if (info_.biCompression != BI_RGB) {
    DebugPrint("CImageFileBMP::Load() 圧縮ビットマップには対応していません <%s>", fileName);
    return false;
  }
  const std::int64_t width = info_.biWidth, height = info_.biHeight;
  // Palette images are stored as 24-bit, so the size checks use the converted size.
  const int out_bits = bit_count == 8 ? 24 : bit_count;
  const std::int64_t out_pitch = ((width * (out_bits / 8)) + 3) & ~std::int64_t{3};
  const std::int64_t limit = g_max_image_bytes.load();
  // Each factor is bounded before the product, which then fits in 64 bits.
  if (width <= 0 || height <= 0 || out_pitch > limit || height > limit ||
      out_pitch * height > limit) {
    DebugPrint("CImageFileBMP::Load() 画像サイズが不正です[%d,%d] <%s>", info_.biWidth,
               info_.biHeight, fileName);
    return false;
  }
  const std::int64_t block = out_pitch * height;
  // Zero-filled, so rows missing from a short file show as zero bytes instead of random memory.
  bits_ = AllocateZeroed(block);
  if (bits_ == nullptr) {
    DebugPrint("CImageFileBMP::Load() メモリが確保できません <%s>", fileName);
    return false;
  }
  std::int64_t wanted = block, got = 0;
  if (bit_count == 8) {
    // The palette follows the 54 header bytes whatever the header says; always 256 entries.
    RGBQUAD palette[256] = {};
    file->Read(palette, 1, sizeof(palette));
    // The index rows have their own padding: for a width of 5 they take 8 bytes, while the 24-bit
    // output rows take 16.
    const std::int64_t in_pitch = (width + 3) & ~std::int64_t{3};
    wanted = in_pitch * height;
    BYTE* indices = AllocateZeroed(wanted);
    if (indices == nullptr) {
      DebugPrint("CImageFileBMP::Load() メモリが確保できません <%s>", fileName);
      return false;
    }
    // With a 40-byte header the indexes start at 14 + 40 + 1024 = 1078.
    if (file->Seek(static_cast<std::int32_t>(14 + info_.biSize + sizeof(palette)), 0))
      got = file->Read(indices, 1, static_cast<std::uint32_t>(wanted));
    // Rows keep the order they have in the file, bottom row first. An index is a byte, so it
    // cannot run past the 256 entries.
    for (std::int64_t r = 0; r < height; ++r) {
      const BYTE* in = indices + r * in_pitch;
      BYTE* out = bits_ + r * out_pitch;
      for (std::int64_t x = 0; x < width; ++x) {
        const RGBQUAD& e = palette[in[x]];
        out[3 * x] = e.rgbBlue;
        out[3 * x + 1] = e.rgbGreen;
        out[3 * x + 2] = e.rgbRed;
      }
    }
    std::free(indices);
    // From here on the header must describe the converted pixels, because Draw() hands it to GDI.
    info_.biBitCount = 24;
  } else if (file->Seek(static_cast<std::int32_t>(14 + info_.biSize), 0)) {
    got = file->Read(bits_, 1, static_cast<std::uint32_t>(block));
  }
  if (got < wanted)  // the rows the file did not hold stay zero
    DebugPrint("CImageFileBMP::Load() 画素データが不足しています[%d/%d] <%s>",
               static_cast<int>(got), static_cast<int>(wanted), fileName);
  return true;
}

// Reads the ".alp" file as raw bytes, width times height. A missing file leaves alpha_ null.
void CImageFileBMP::LoadAlphaPlane(const char* fileName) {
  const std::string name = AlphaPlaneFileName(fileName);
  File::CFile file;
  if (!file.Load(name.c_str())) return;
  const std::int64_t bytes = static_cast<std::int64_t>(info_.biWidth) * info_.biHeight;
  alpha_ = AllocateZeroed(bytes);
  if (alpha_ == nullptr) return;
  // Asks for the plane as a single item, so a file that is too short gives 0 and the partial plane
  // is dropped.
  if (file.Read(alpha_, static_cast<std::uint32_t>(bytes), 1) != 1) {
    DebugPrint("CImageFileBMP::Load() αプレーンが不足しています <%s>", name.c_str());
    std::free(alpha_);
    alpha_ = nullptr;
  }
}

bool CImageFileBMP::Draw(HDC dc, int destX, int destY, int sourceX, int sourceY, int width,
                         int height) {
  if (bits_ == nullptr) return false;
  // Zero for both means the whole image; a single zero is passed on as it is.
  if (width == 0 && height == 0) {
    width = info_.biWidth;
    height = info_.biHeight;
  }
  BITMAPINFO info{};
  info.bmiHeader = info_;
  // The file's header may be longer than 40 bytes, but only this part was kept, so the size has to
  // say so.
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  return SetDIBitsToDevice(dc, destX, destY, static_cast<DWORD>(width), static_cast<DWORD>(height),
                           sourceX, info_.biHeight - height - sourceY, 0,
                           static_cast<UINT>(info_.biHeight), bits_, &info, DIB_RGB_COLORS) != 0;
}

// ---------------------------------------------------------------------------------------------
// CImageFile

CImageFile::~CImageFile() { Release(); }

// Only the extension "bmp", in any case, is accepted, and it is checked before the file is opened.
// If the reader then fails it stays in place but empty, until the next Load() or Release().
bool CImageFile::Load(const char* fileName) {
  Release();
  const std::string path = fileName ? fileName : "";
  size_t sep, dot;
  ScanPath(path, &sep, &dot);
  if (dot == std::string::npos || LowerAscii(path.substr(dot + 1)) != "bmp") return false;
  reader_ = new CImageFileBMP;
  return reader_->Load(fileName);
}

void CImageFile::Release() {
  if (reader_ == nullptr) return;
  reader_->Release();
  delete reader_;
  reader_ = nullptr;
}

// This and the forwarding calls below give null, 0, false or an empty name while there is no
// reader.
BYTE* CImageFile::GetBits() { return reader_ ? reader_->GetBits() : nullptr; }
BYTE* CImageFile::GetAlphaBits() { return reader_ ? reader_->GetAlphaBits() : nullptr; }
int CImageFile::GetBitCount() { return reader_ ? reader_->GetBitCount() : 0; }
SIZE* CImageFile::GetSize(SIZE* size) {
  if (reader_) return reader_->GetSize(size);
  size->cx = size->cy = 0;
  return size;
}
int CImageFile::GetPitch() { return reader_ ? reader_->GetPitch() : 0; }
int CImageFile::GetAlphaPitch() { return reader_ ? reader_->GetAlphaPitch() : 0; }
bool CImageFile::Draw(HDC dc, int destX, int destY, int sourceX, int sourceY, int width,
                      int height) {
  return reader_ ? reader_->Draw(dc, destX, destY, sourceX, sourceY, width, height) : false;
}
bool CImageFile::IsLoaded() { return reader_ ? reader_->IsLoaded() : false; }
std::string CImageFile::GetFileName() { return reader_ ? reader_->GetFileName() : std::string(); }

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
