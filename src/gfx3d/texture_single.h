// Two one-tile kinds of texture: CTextureSingle owns one Direct3D texture; the wrapper only
// points at a texture somebody else owns (a pooled render texture handed to code that draws
// ITexture arguments) and never creates, releases or restores it.
#pragma once

#include "gfx3d/d3d_texture.h"
#include "gfx3d/texture.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CTextureSingle : public IImageTexture {
 public:
  CTextureSingle();
  ~CTextureSingle() override;

  void Release() override;
  bool IsCreated() override { return texture_.IsCreated(); }
  D3DFORMAT GetFormat() override { return texture_.GetFormat(); }
  D3DPOOL GetPool() override { return texture_.GetPool(); }
  SIZE GetTileCount() override { return SIZE{1, 1}; }
  SIZE GetTileSize(int, int) override { return GetSize(); }
  SIZE GetSize() override;
  SIZE GetTileTextureSize(int, int) override { return GetTextureSize(); }
  SIZE GetTextureSize() override;
  CD3DTexture* GetTile(int, int) override { return &texture_; }
  void OnLostDeviceByOwner() override { texture_.OnLostDeviceByOwner(); }
  void OnResetDeviceByOwner() override { texture_.OnResetDeviceByOwner(); }

  // Registers this texture for restore (when its switch is on) whatever the creation gave.
  bool Create(int width, int height, D3DFORMAT format, D3DPOOL pool, bool renderTarget) override;
  // These two leave restoring to the owner (OnLostDeviceByOwner and OnResetDeviceByOwner).
  bool CreateFromImage(Graphics2D::IImageFile* image, D3DFORMAT format, D3DPOOL pool, bool colorKey) override;
  bool CreateFromFile(const char* fileName, D3DFORMAT format, D3DPOOL pool, bool colorKey) override;

  void OnLostDevice() override { texture_.OnLostDevice(); }
  void OnResetDevice() override { texture_.OnResetDevice(); }
  void OnDestroyDevice() override { Release(); }

 private:
  CD3DTexture texture_;
  bool restore_registered_ = false;
};

class CTextureSingleInD3DWrapperNonOwner : public ITexture {
 public:
  explicit CTextureSingleInD3DWrapperNonOwner(CD3DTexture* texture) : texture_(texture) {}

  void Release() override {}
  bool IsCreated() override { return texture_ != nullptr && texture_->IsCreated(); }
  D3DFORMAT GetFormat() override { return texture_ != nullptr ? texture_->GetFormat() : 0; }
  D3DPOOL GetPool() override { return texture_ != nullptr ? texture_->GetPool() : 0; }
  SIZE GetTileCount() override { return SIZE{1, 1}; }
  SIZE GetTileSize(int, int) override { return GetSize(); }
  SIZE GetSize() override;
  SIZE GetTileTextureSize(int, int) override { return GetTextureSize(); }
  SIZE GetTextureSize() override;
  CD3DTexture* GetTile(int, int) override { return texture_; }
  void OnLostDeviceByOwner() override {
    if (texture_ != nullptr) texture_->OnLostDeviceByOwner();
  }
  void OnResetDeviceByOwner() override {
    if (texture_ != nullptr) texture_->OnResetDeviceByOwner();
  }

  void OnLostDevice() override {}
  void OnResetDevice() override {}
  void OnDestroyDevice() override {}

 private:
  CD3DTexture* texture_;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
