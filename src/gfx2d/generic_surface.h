// The surface the rest of the program holds: it owns one inner surface, chosen whenever it is
// created or loaded (a DirectDraw surface when asked for and the owner window has DirectDraw,
// else a DIB section when asked for, else a plain DIB), and forwards to it.
#pragma once

#include "gfx2d/dib.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

class CSurface : public ISurfaceImage {
 public:
  CSurface() = default;
  ~CSurface() override;
  CSurface(const CSurface&) = delete;
  CSurface& operator=(const CSurface&) = delete;

  void Release() override;
  bool IsCreated() override { return inner_ && inner_->IsCreated(); }
  bool IsColorKeyEnabled() override { return inner_ && inner_->IsColorKeyEnabled(); }
  bool HasAlphaPlane() override { return inner_ && inner_->HasAlphaPlane(); }
  SIZE* GetSize(SIZE* size) override;
  D3DFORMAT GetFormat() override { return inner_ ? inner_->GetFormat() : static_cast<D3DFORMAT>(0); }
  HBITMAP GetBitmapHandle() override { return inner_ ? inner_->GetBitmapHandle() : nullptr; }
  int GetKind() override { return SurfaceKind_Surface; }
  HDC GetDC() override { return inner_ ? inner_->GetDC() : nullptr; }
  void ReleaseDC() override {
    if (inner_) inner_->ReleaseDC();
  }
  bool Lock() override { return inner_ && inner_->Lock(); }
  void Unlock() override {
    if (inner_) inner_->Unlock();
  }
  BYTE* GetBits() override { return inner_ ? inner_->GetBits() : nullptr; }
  BYTE* GetAlphaBits() override { return inner_ ? inner_->GetAlphaBits() : nullptr; }
  int GetPitch() override { return inner_ ? inner_->GetPitch() : 0; }
  int GetAlphaPitch() override { return inner_ ? inner_->GetAlphaPitch() : 0; }
  bool Restore() override { return inner_ && inner_->Restore(); }

  bool Create(int width, int height, bool alphaPlane, bool colorKey, D3DFORMAT format,
              bool dibSection) override;
  bool LoadFromFile(const char* fileName, bool colorKey, D3DFORMAT format,
                    bool dibSection) override;

  virtual void SetUseDirectDraw(bool use) { use_direct_draw_ = use; }
  virtual ISurfaceImage* GetInnerSurface() { return inner_; }

 private:
  void MakeInnerSurface(bool dibSection);

  ISurfaceImage* inner_ = nullptr;
  bool use_direct_draw_ = false;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
