// Bitmap files and their ".alp" alpha planes, decoded into memory. CImageFile picks the reader
// by extension; CImageFileBMP reads 8-, 24- and 32-bit uncompressed bottom-up bitmaps (8-bit
// ones are expanded to 24 bits) and the side-car plane of width x height bytes, rows top-down.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/kernel/win_types.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

class IImageFile {
 public:
  virtual bool Load(const char* fileName) = 0;
  virtual void Release() = 0;
  virtual BYTE* GetBits() = 0;
  virtual BYTE* GetAlphaBits() = 0;
  virtual int GetBitCount() = 0;
  virtual SIZE* GetSize(SIZE* size) = 0;
  virtual int GetPitch() = 0;
  virtual int GetAlphaPitch() = 0;
  virtual bool Draw(HDC dc, int destX, int destY, int sourceX, int sourceY, int width,
                    int height) = 0;
  virtual bool IsLoaded() = 0;
  virtual std::string GetFileName() = 0;
  virtual ~IImageFile() = default;
};

class CImageFileBMP : public IImageFile {
 public:
  CImageFileBMP() = default;
  ~CImageFileBMP() override;
  CImageFileBMP(const CImageFileBMP&) = delete;
  CImageFileBMP& operator=(const CImageFileBMP&) = delete;

  bool Load(const char* fileName) override;
  void Release() override;
  BYTE* GetBits() override { return bits_; }
  BYTE* GetAlphaBits() override { return alpha_; }
  int GetBitCount() override { return info_.biBitCount; }
  SIZE* GetSize(SIZE* size) override;
  int GetPitch() override { return PitchOf(info_.biBitCount, info_.biWidth); }
  int GetAlphaPitch() override { return alpha_ ? AlphaPitchOf(info_.biWidth) : 0; }
  bool Draw(HDC dc, int destX, int destY, int sourceX, int sourceY, int width,
            int height) override;
  bool IsLoaded() override { return bits_ != nullptr; }
  std::string GetFileName() override { return file_name_; }

  virtual int PitchOf(int bitCount, int width);
  virtual int AlphaPitchOf(int width);

  // The largest pixel block or plane a file may ask for, in bytes (sizes are signed 32-bit
  // downstream). Fuzzing lowers it to keep a run within its memory limit.
  static void SetMaxImageBytes(std::int64_t bytes);

 private:
  bool LoadPixels(void* file, const char* fileName);
  void LoadAlphaPlane(const char* fileName);

  BITMAPFILEHEADER file_header_{};
  BITMAPINFOHEADER info_{};
  BYTE* bits_ = nullptr;
  BYTE* alpha_ = nullptr;
  std::string file_name_;
};

class CImageFile : public IImageFile {
 public:
  CImageFile() = default;
  ~CImageFile() override;
  CImageFile(const CImageFile&) = delete;
  CImageFile& operator=(const CImageFile&) = delete;

  // Only "bmp" (compared lower-cased) has a reader; other extensions fail untouched.
  bool Load(const char* fileName) override;
  void Release() override;
  BYTE* GetBits() override;
  BYTE* GetAlphaBits() override;
  int GetBitCount() override;
  SIZE* GetSize(SIZE* size) override;
  int GetPitch() override;
  int GetAlphaPitch() override;
  bool Draw(HDC dc, int destX, int destY, int sourceX, int sourceY, int width,
            int height) override;
  bool IsLoaded() override;
  std::string GetFileName() override;

 private:
  IImageFile* reader_ = nullptr;
};

// The ".alp" side-car name of a bitmap path: same folder and base name, "\" separators,
// doubled backslashes collapsed ("data/bg//room.bmp" -> "data\bg\room.alp").
std::string AlphaPlaneFileName(const char* bitmapName);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
