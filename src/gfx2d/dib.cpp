/*
 * Implements the life cycle of the memory and DIB-section surfaces. Creation runs in three steps:
 * PrepareCreate empties the object and stores size, format and pitch, the class allocates its own
 * pixels, and FinishCreate adds the alpha plane and registers the surface. LoadFromFile and
 * Restore go through the virtual Create, so derived classes reuse them with their own storage.
 * Release undoes all of it and runs at the start of each creation, so values needed afterwards
 * must be copied first.
 */
#include "gfx2d/dib.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gfx2d/image_file.h"
#include "gfx2d/row_conversion.h"
#include "gfx2d/surface_manager.h"
#include "platform/gdi/gdi.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

namespace {
// The block is zero-filled. An empty size still asks for one byte, so null can only mean that the
// allocation failed, and a 0 x 0 CDIB counts as created.
BYTE* AllocateBlock(std::int64_t bytes) {
  return static_cast<BYTE*>(std::calloc(bytes > 0 ? static_cast<size_t>(bytes) : 1, 1));
}
}  // namespace

D3DFORMAT ResolveDesktopFormat(D3DFORMAT format) {
  if (format != kDisplayPixelFormat) return format;
  HDC screen = ::GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ::ReleaseDC(nullptr, screen);
  switch (bits) {
    case 15:
    case 16: return D3DFMT_R5G6B5;
    case 24: return D3DFMT_R8G8B8;
    case 32: return D3DFMT_X8R8G8B8;
    default: return format;
  }
}

int BitmapFormatBitCount(D3DFORMAT format) {
  if (format == D3DFMT_A8) return 8;
  return PixelFormatBytes(format) * 8;
}

// ---------------------------------------------------------------------------------------------
// CDIB

CDIB::~CDIB() { CDIB::Release(); }

void CDIB::Release() {
  CSurfaceManager::GetInstance()->Remove(this);
  Unlock();
  ReleaseDC();
  std::free(bits_);
  bits_ = nullptr;
  ClearFields();
}

// bits_ is left to the callers, since it may be heap memory or belong to GDI.
void CDIB::ClearFields() {
  std::free(alpha_);
  alpha_ = nullptr;
  format_ = static_cast<D3DFORMAT>(0);
  desktop_format_ = false;
  pitch_ = 0;
  alpha_pitch_ = 0;
  color_key_enabled_ = false;
  width_ = 0;
  height_ = 0;
  file_name_.clear();
}

SIZE* CDIB::GetSize(SIZE* size) {
  size->cx = width_;
  size->cy = height_;
  return size;
}

bool CDIB::PrepareCreate(int width, int height, bool colorKey, D3DFORMAT format) {
  Release();
  // Noted before the format is resolved, so that Restore can ask for the desktop format again.
  const bool desktop = format == kDisplayPixelFormat;
  format = ResolveDesktopFormat(format);
  const int bit_count = BitmapFormatBitCount(format);
  // A negative size or a format without pixels would leave a surface whose pixels lie
  // outside its buffer; they are refused.
  const std::int64_t pitch = (static_cast<std::int64_t>(width) * (bit_count / 8) + 3) & ~std::int64_t{3};
  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and get a pitch of 16. The pitch
  // is tested before the product, which therefore fits in 64 bits.
  if (width < 0 || height < 0 || bit_count == 0 || pitch > 0x7FFFFFFF ||
      pitch * height > 0x7FFFFFFF)
    return false;
  width_ = width;
  height_ = height;
  format_ = format;
  desktop_format_ = desktop;
  color_key_enabled_ = colorKey;
  pitch_ = static_cast<int>(pitch);
  return true;
}

bool CDIB::FinishCreate(bool alphaPlane) {
  if (alphaPlane) {
    // One byte per pixel, with rows not padded, unlike the pixel rows.
    alpha_ = AllocateBlock(static_cast<std::int64_t>(width_) * height_);
    if (alpha_ == nullptr) return false;
    alpha_pitch_ = width_;
  }
  // Comes last, so a surface is registered only once its storage exists.
  RegisterToManager();
  return true;
}

bool CDIB::Create(int width, int height, bool alphaPlane, bool colorKey, D3DFORMAT format,
                  bool dibSection) {
  if (!PrepareCreate(width, height, colorKey, format)) return false;
  bits_ = AllocateBlock(static_cast<std::int64_t>(pitch_) * height_);
  if (bits_ == nullptr || !FinishCreate(alphaPlane)) {
    Release();
    return false;
  }
  return true;
}

void CDIB::ConvertLoadedImage(CImageFile& image, D3DFORMAT sourceFormat) {
  ConvertDibImage(GetBits(), image.GetBits(), format_, sourceFormat, GetPitch(), image.GetPitch(),
                  width_, height_);
}

bool CDIB::LoadFromFile(const char* fileName, bool colorKey, D3DFORMAT format, bool dibSection) {
  // The name may be our own (Restore): keep a copy before Release empties it.
  const std::string name = fileName ? fileName : "";
  Release();
  CImageFile image;
  if (!image.Load(name.c_str())) {
    Release();
    return false;
  }
  SIZE size;
  image.GetSize(&size);
  // No plane is requested here; the image's own plane, with its own pitch, is copied below.
  if (!Create(size.cx, size.cy, false, colorKey, format, dibSection)) {
    Release();
    return false;
  }
  // Set after Create, because the Release inside it clears the name.
  file_name_ = name;
  ConvertLoadedImage(image, ImageBitCountToFormat(image.GetBitCount()));
  if (image.GetAlphaBits() != nullptr) {
    alpha_pitch_ = image.GetAlphaPitch();
    const std::int64_t bytes = static_cast<std::int64_t>(alpha_pitch_) * height_;
    alpha_ = AllocateBlock(bytes);
    if (alpha_ != nullptr) {
      std::memcpy(alpha_, image.GetAlphaBits(), static_cast<size_t>(bytes));
    } else {
      // The load still succeeds, only without a plane; the pitch goes back to 0 to match.
      alpha_pitch_ = 0;
    }
  }
  return true;
}

bool CDIB::Restore() {
  if (!IsCreated()) return false;
  const bool key = color_key_enabled_;
  const bool plane = alpha_ != nullptr;
  // A desktop-format surface is resolved anew, so after a change from 16 to 32 bits it comes back
  // as X8R8G8B8 instead of R5G6B5.
  const D3DFORMAT format = desktop_format_ ? kDisplayPixelFormat : format_;
  if (!file_name_.empty()) {
    const std::string name = file_name_;
    return LoadFromFile(name.c_str(), key, format, false);
  }
  // Without a file there is nothing to reload: the surface comes back with the same size and
  // settings but zeroed pixels and plane.
  return Create(width_, height_, plane, key, format, false);
}

// ---------------------------------------------------------------------------------------------
// CDIBSection

CDIBSection::~CDIBSection() { CDIBSection::Release(); }

void CDIBSection::Release() {
  CSurfaceManager::GetInstance()->Remove(this);
  Unlock();
  // Must precede DeleteObject: GDI does not delete a bitmap that is still selected into a device
  // context, and ReleaseDC does its work only while bitmap_ is set.
  ReleaseDC();
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  // It must be null before the base destructor runs, because CDIB::Release passes bits_ to free.
  bits_ = nullptr;  // GDI's memory, gone with the section
  saved_bitmap_ = nullptr;
  locked_ = false;
  dc_ = nullptr;
  ClearFields();
}

HDC CDIBSection::GetDC() {
  if (!IsCreated()) return nullptr;
  // Only one device context exists at a time; asking again ends the earlier one.
  ReleaseDC();
  GdiFlush();
  dc_ = CreateCompatibleDC(nullptr);
  // The context's original bitmap is kept so that ReleaseDC can select it back before deleting the
  // context.
  saved_bitmap_ = SelectObject(dc_, bitmap_);
  return dc_;
}

void CDIBSection::ReleaseDC() {
  if (IsCreated() && dc_ != nullptr) {
    SelectObject(dc_, saved_bitmap_);
    DeleteDC(dc_);
    GdiFlush();
  }
  dc_ = nullptr;
  saved_bitmap_ = nullptr;
}

bool CDIBSection::Lock() {
  // GDI batches its drawing calls; the flush completes them before the pixels are touched
  // directly. Locks are not counted, so one Unlock ends any number of Lock calls.
  if (!locked_) GdiFlush();
  locked_ = true;
  return true;
}

void CDIBSection::Unlock() {
  if (!locked_) return;
  GdiFlush();
  locked_ = false;
}

bool CDIBSection::Create(int width, int height, bool alphaPlane, bool colorKey, D3DFORMAT format,
                         bool dibSection) {
  if (!PrepareCreate(width, height, colorKey, format)) return false;
  // BI_BITFIELDS expects the three colour masks directly after the header, hence the combined
  // struct. 24-bit images use BI_RGB and need no masks.
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } info{};
  const int bit_count = BitmapFormatBitCount(format_);
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width_;
  info.header.biHeight = -height_;  // rows top-down
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bit_count);
  info.header.biCompression = bit_count == 24 ? BI_RGB : BI_BITFIELDS;
  info.header.biSizeImage = static_cast<DWORD>(pitch_) * static_cast<DWORD>(height_);
  switch (format_) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      info.masks[0] = 0xFF0000, info.masks[1] = 0xFF00, info.masks[2] = 0xFF;
      break;
    case D3DFMT_R5G6B5:
      info.masks[0] = 0xF800, info.masks[1] = 0x7E0, info.masks[2] = 0x1F;
      break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      info.masks[0] = 0x7C00, info.masks[1] = 0x3E0, info.masks[2] = 0x1F;
      break;
    default:
      break;  // zero masks: GDI refuses the other formats
  }
  HDC screen = ::GetDC(nullptr);
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                             &bits, nullptr, 0);
  ::ReleaseDC(nullptr, screen);
  // PrepareCreate has already stored size and format, so a failure has to clear them again.
  if (bitmap_ == nullptr) {
    Release();
    return false;
  }
  bits_ = static_cast<BYTE*>(bits);
  if (!FinishCreate(alphaPlane)) {
    Release();
    return false;
  }
  return true;
}

bool CDIBSection::LoadFromFile(const char* fileName, bool colorKey, D3DFORMAT format,
                               bool dibSection) {
  if (!CDIB::LoadFromFile(fileName, colorKey, format, dibSection)) return false;
  GdiFlush();
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
