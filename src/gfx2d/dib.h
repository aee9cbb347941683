// The software surfaces of the pixel layer: CDIB keeps its pixels in ordinary memory,
// CDIBSection in a GDI DIB section (so a memory device context can draw into them). Both hold
// an optional 8-bit alpha plane and can be made empty or loaded from a bitmap file.
#pragma once

#include <string>

#include "gfx2d/surface.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

class CImageFile;

// A surface that can be created or loaded. The DIB-section wish is read by CSurface only.
class ISurfaceImage : public ISurface {
 public:
  virtual bool Create(int width, int height, bool alphaPlane, bool colorKey, D3DFORMAT format,
                      bool dibSection) = 0;
  virtual bool LoadFromFile(const char* fileName, bool colorKey, D3DFORMAT format,
                            bool dibSection) = 0;
};

class CDIB : public ISurfaceImage {
 public:
  CDIB() = default;
  ~CDIB() override;
  CDIB(const CDIB&) = delete;
  CDIB& operator=(const CDIB&) = delete;

  void Release() override;
  bool IsCreated() override { return bits_ != nullptr; }
  bool IsColorKeyEnabled() override { return color_key_enabled_; }
  bool HasAlphaPlane() override { return alpha_ != nullptr; }
  SIZE* GetSize(SIZE* size) override;
  D3DFORMAT GetFormat() override { return format_; }
  HBITMAP GetBitmapHandle() override { return nullptr; }
  int GetKind() override { return SurfaceKind_DIB; }
  HDC GetDC() override { return nullptr; }
  void ReleaseDC() override {}
  bool Lock() override { return true; }
  void Unlock() override {}
  BYTE* GetBits() override { return bits_; }
  BYTE* GetAlphaBits() override { return alpha_; }
  int GetPitch() override { return pitch_; }
  int GetAlphaPitch() override { return alpha_pitch_; }
  bool Restore() override;

  bool Create(int width, int height, bool alphaPlane, bool colorKey, D3DFORMAT format,
              bool dibSection) override;
  bool LoadFromFile(const char* fileName, bool colorKey, D3DFORMAT format,
                    bool dibSection) override;

  bool IsDesktopFormat() const { return desktop_format_; }
  const std::string& GetFileName() const { return file_name_; }

 protected:
  // Steps shared by the kinds: Release, resolve 103, store the fields and compute the pitch.
  // False (nothing stored) for sizes that cannot be held.
  bool PrepareCreate(int width, int height, bool colorKey, D3DFORMAT format);
  // Allocates the plane when wanted and registers with the surface manager.
  bool FinishCreate(bool alphaPlane);
  // Clears the fields shared by the kinds (not the pixel storage).
  void ClearFields();
  // Converts the loaded image into the pixels (the kinds that need a lock take it here).
  virtual void ConvertLoadedImage(CImageFile& image, D3DFORMAT sourceFormat);
  void SetFileName(const char* name) { file_name_ = name; }
  // Pixel storage of the kinds that own a plain buffer.
  BYTE* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  D3DFORMAT format_ = static_cast<D3DFORMAT>(0);
  int pitch_ = 0;

 private:
  BYTE* alpha_ = nullptr;
  bool desktop_format_ = false;
  int alpha_pitch_ = 0;
  bool color_key_enabled_ = false;
  std::string file_name_;
};

class CDIBSection : public CDIB {
 public:
  CDIBSection() = default;
  ~CDIBSection() override;

  void Release() override;
  bool IsCreated() override { return bitmap_ != nullptr; }
  HBITMAP GetBitmapHandle() override { return bitmap_; }
  int GetKind() override { return SurfaceKind_DIBSection; }
  HDC GetDC() override;
  void ReleaseDC() override;
  bool Lock() override;
  void Unlock() override;

  bool Create(int width, int height, bool alphaPlane, bool colorKey, D3DFORMAT format,
              bool dibSection) override;
  bool LoadFromFile(const char* fileName, bool colorKey, D3DFORMAT format,
                    bool dibSection) override;

 private:
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ saved_bitmap_ = nullptr;
  bool locked_ = false;
  HDC dc_ = nullptr;
};

// The format a surface asked for with 103 gets on this desktop: 15 or 16 bits R5G6B5, 24
// R8G8B8, 32 X8R8G8B8; any other depth leaves 103.
D3DFORMAT ResolveDesktopFormat(D3DFORMAT format);
// Bits per pixel of the formats a bitmap can hold (the ten and A8); 0 for any other number.
int BitmapFormatBitCount(D3DFORMAT format);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
