// The texture of a picture of any size: a grid of power-of-two tiles, drawn, filled and copied
// as one picture through ITexture. It makes itself again after a lost device: a picture from
// its file, a grid made by size empty.
#pragma once

#include <string>
#include <vector>

#include "gfx3d/d3d_texture.h"
#include "gfx3d/texture.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// The tile sizes one axis of n pixels is cut into, under the side limit.
std::vector<int> SplitTextureAxis(int n, int limit);

struct TextureMultiRestoreInfo {
  bool lost_by_device = false;
  bool lost_by_owner = false;
  std::string file_name;
  int width = 0;
  int height = 0;
  int format = 0;
  int pool = 0;
  bool color_key = false;
  bool restore = false;
};

class CTextureMulti : public IImageTexture {
 public:
  CTextureMulti() = default;
  ~CTextureMulti() override;

  void Release() override;
  bool IsCreated() override { return !tiles_.empty(); }
  D3DFORMAT GetFormat() override;
  D3DPOOL GetPool() override;
  SIZE GetTileCount() override { return SIZE{columns_, rows_}; }
  SIZE GetTileSize(int column, int row) override;
  SIZE GetSize() override { return SIZE{image_width_, image_height_}; }
  SIZE GetTileTextureSize(int column, int row) override;
  SIZE GetTextureSize() override { return SIZE{texture_width_, texture_height_}; }
  CD3DTexture* GetTile(int column, int row) override;
  void OnLostDeviceByOwner() override;
  void OnResetDeviceByOwner() override;

  // An empty grid for a picture of that size; content undefined.
  bool Create(int width, int height, D3DFORMAT format, D3DPOOL pool, bool renderTarget) override;
  // A grid filled from the picture; the texels beyond it are transparent black except one
  // replicated column and row that keep filtered edges clean.
  bool CreateFromImage(Graphics2D::IImageFile* image, D3DFORMAT format, D3DPOOL pool, bool colorKey) override;
  bool CreateFromFile(const char* fileName, D3DFORMAT format, D3DPOOL pool, bool colorKey) override;

  void OnLostDevice() override;
  void OnResetDevice() override;
  void OnDestroyDevice() override { Release(); }

  const std::string& GetFileName() const { return file_name_; }

 private:
  // The column widths and row heights for a picture of this size on the current device;
  // false without a device.
  bool _Layout(int width, int height, std::vector<int>* columns, std::vector<int>* rows, bool* squareOnly);
  TextureMultiRestoreInfo _MakeRestoreInfo(bool byDevice);
  void _Recreate(const TextureMultiRestoreInfo& info);
  void _Store(const std::vector<int>& columns, const std::vector<int>& rows, int width, int height);

  std::vector<CD3DTexture*> tiles_;
  int columns_ = 0;
  int rows_ = 0;
  int image_width_ = 0;
  int image_height_ = 0;
  int texture_width_ = 0;
  int texture_height_ = 0;
  std::string file_name_;
  bool color_key_loaded_ = false;
  TextureMultiRestoreInfo restore_info_;
  bool restore_registered_ = false;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
