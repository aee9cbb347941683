// The one class that owns a Direct3D 8 texture: at once a pixel surface (ID3DTexture), a
// restorable resource that makes itself again after a lost device, and a drawable picture
// with fifteen draw forms in each of the four blends.
#pragma once

#include <string>

#include "core/critical_section.h"
#include "gfx2d/image_file.h"
#include "gfx2d/surface.h"
#include "gfx3d/d3d_resource_lock.h"
#include "gfx3d/d3d_surface.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/restore_3d_resource.h"
#include "gfx3d/screen_vertex.h"
#include "gfx3d/texture_draw_forms.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3dx8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CD3DSurface;

class ID3DTexture : public Graphics2D::ISurface {
 public:
  // Allocated width and height.
  virtual SIZE* GetTextureSize(SIZE* size) = 0;
  virtual D3DPOOL GetPool() = 0;
  virtual bool IsRenderTarget() = 0;
  // The held Direct3D texture (no reference added), null while not created.
  virtual IDirect3DTexture8* GetD3DTexture() = 0;
  virtual bool IsLocked() = 0;
  // Holds the level-0 surface in the embedded surface until ReleaseSurface.
  virtual bool AcquireSurface() = 0;
  virtual bool ReleaseSurface() = 0;
  virtual bool IsSurfaceAcquired() = 0;
  virtual CD3DSurface* GetSurfaceHolder() = 0;
  virtual void OnLostDevice() = 0;
  virtual void OnResetDevice() = 0;
  virtual void OnDestroyDevice() = 0;
  virtual void OnLostDeviceByOwner() = 0;
  virtual void OnResetDeviceByOwner() = 0;
  virtual bool CopyFromD3DSurface(CD3DSurface* source, int destX, int destY, int sourceX, int sourceY, int width,
                                  int height) = 0;
  virtual bool CopyFromD3DTexture(ID3DTexture* source, int destX, int destY, int sourceX, int sourceY, int width,
                                  int height) = 0;
};

// What a texture keeps between a lost device and its re-creation.
struct TextureRestoreInfo {
  bool lost_by_device = false;
  bool lost_by_owner = false;
  int width = 0;
  int height = 0;
  D3DFORMAT format = 0;  // 103 when made in the back-buffer format
  D3DPOOL pool = 0;
  bool render_target = false;
  bool restore = false;
  bool color_key = false;
  std::string file_name;
  bool alpha_loaded = false;
};

// Clears a re-creation record: nothing lost, no size, format or pool, no file.
inline void InitSurfaceInfo(TextureRestoreInfo* info) { *info = TextureRestoreInfo{}; }

// The fifteen draw forms of one blend group of a single texture: the twelve of every texture,
// two with a projection centre, and the vertex draw they all end in.
#define TAMSEL_D3DTEXTURE_DRAW_GROUP(Infix, blend)                                                                 \
  TAMSEL_TEXTURE_DRAW_FORMS(Infix, blend)                                                                          \
  bool Draw##Infix##StretchTransformCenter(const D3DXMATRIX* m, float x0, float y0, float x1, float y1, float sx0, \
                                           float sy0, float sx1, float sy1, D3DCOLOR c, float cx, float cy) {      \
    return DrawStretchTransformCenterAs(blend, m, x0, y0, x1, y1, sx0, sy0, sx1, sy1, c, cx, cy);                  \
  }                                                                                                                \
  bool Draw##Infix##PartTransformCenter(const D3DXMATRIX* m, float x, float y, float sx0, float sy0, float sx1,    \
                                        float sy1, D3DCOLOR c, float cx, float cy) {                               \
    return DrawPartTransformCenterAs(blend, m, x, y, sx0, sy0, sx1, sy1, c, cx, cy);                               \
  }                                                                                                                \
  bool Draw##Infix##Vertices(const void* vertices, UINT stride, DWORD fvf, D3DPRIMITIVETYPE type, UINT count) {    \
    return DrawVerticesAs(blend, vertices, stride, fvf, type, count);                                              \
  }

class CD3DTexture : public CD3DDeviceReference, public IRestore3DResource, public ID3DTexture {
 public:
  CD3DTexture() = default;
  ~CD3DTexture() override;
  CD3DTexture(const CD3DTexture&) = delete;
  CD3DTexture& operator=(const CD3DTexture&) = delete;

  // ---- Creation and loading ----
  // One level with power-of-two sides; 103 is the back-buffer format. A refused A8R8G8B8,
  // X8R8G8B8, R5G6B5 or X1R5G5B5 falls back to A4R4G4B4; a failed default-pool creation is
  // retried in the managed pool.
  virtual bool Create(int width, int height, D3DFORMAT format, D3DPOOL pool, bool renderTarget);
  virtual bool CreateFromImage(Graphics2D::IImageFile* image, D3DFORMAT format, D3DPOOL pool, bool colorKey);
  virtual bool CreateFromFile(const char* fileName, D3DFORMAT format, D3DPOOL pool, bool colorKey);
  // Only the alpha of each texel, from the mask picture's blue channel.
  virtual bool CreateFromAlphaImage(Graphics2D::IImageFile* image, D3DFORMAT format, D3DPOOL pool);
  virtual bool CreateFromAlphaFile(const char* fileName, D3DFORMAT format, D3DPOOL pool);
  // Converts through a temporary surface of this texture's format.
  virtual bool CopyFromSurface(Graphics2D::ISurface* source, int destX, int destY, int sourceX, int sourceY,
                               int width, int height);

  // ---- Drawing ----
  TAMSEL_D3DTEXTURE_DRAW_GROUP(, TextureBlend::kAlpha)
  TAMSEL_D3DTEXTURE_DRAW_GROUP(Add, TextureBlend::kAdd)
  TAMSEL_D3DTEXTURE_DRAW_GROUP(Sub, TextureBlend::kSub)
  TAMSEL_D3DTEXTURE_DRAW_GROUP(Replace, TextureBlend::kReplace)

  // The same forms with the blend as an argument.
  bool DrawStretchTransformCenterAs(TextureBlend blend, const D3DXMATRIX* m, float x0, float y0, float x1, float y1,
                                    float sx0, float sy0, float sx1, float sy1, D3DCOLOR c, float cx, float cy);
  bool DrawStretchTransformClipAs(TextureBlend blend, const D3DXMATRIX* m, float x0, float y0, float x1, float y1,
                                  float sx0, float sy0, float sx1, float sy1, const RECT& clip, D3DCOLOR c);
  bool DrawStretchTransformAs(TextureBlend blend, const D3DXMATRIX* m, float x0, float y0, float x1, float y1,
                              float sx0, float sy0, float sx1, float sy1, D3DCOLOR c);
  bool DrawPartTransformCenterAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, float sx0, float sy0,
                                 float sx1, float sy1, D3DCOLOR c, float cx, float cy);
  bool DrawPartTransformClipAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, float sx0, float sy0,
                               float sx1, float sy1, const RECT& clip, D3DCOLOR c);
  bool DrawTransformClipAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, const RECT& clip, D3DCOLOR c);
  bool DrawPartTransformAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, float sx0, float sy0,
                           float sx1, float sy1, D3DCOLOR c);
  bool DrawTransformAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, D3DCOLOR c);
  bool DrawStretchClipAs(TextureBlend blend, float x0, float y0, float x1, float y1, float sx0, float sy0, float sx1,
                         float sy1, const RECT& clip, D3DCOLOR c);
  bool DrawStretchAs(TextureBlend blend, float x0, float y0, float x1, float y1, float sx0, float sy0, float sx1,
                     float sy1, D3DCOLOR c);
  bool DrawPartClipAs(TextureBlend blend, float x, float y, float sx0, float sy0, float sx1, float sy1,
                      const RECT& clip, D3DCOLOR c);
  bool DrawClipAs(TextureBlend blend, float x, float y, const RECT& clip, D3DCOLOR c);
  bool DrawPartAs(TextureBlend blend, float x, float y, float sx0, float sy0, float sx1, float sy1, D3DCOLOR c);
  bool DrawAs(TextureBlend blend, float x, float y, D3DCOLOR c);
  // Binds this texture and draws the vertices with the blend's fixed states.
  bool DrawVerticesAs(TextureBlend blend, const void* vertices, UINT stride, DWORD fvf, D3DPRIMITIVETYPE type,
                      UINT count);

  // ---- Level 0 ----
  // The level-0 surface with one reference for the caller, or null.
  IDirect3DSurface8* GetSurface();
  // Zeroed when nothing is held.
  void GetDesc(D3DSURFACE_DESC* desc);
  const std::string& GetFileName() const { return file_name_; }
  bool IsAlphaLoaded() const { return alpha_loaded_; }
  bool IsColorKeyLoaded() const { return color_key_loaded_; }
  const TextureRestoreInfo& GetRestoreInfo() const { return restore_info_; }

  // ---- ISurface ----
  void Release() override;
  bool IsCreated() override { return _Read(texture_) != nullptr; }
  bool IsColorKeyEnabled() override { return false; }
  bool HasAlphaPlane() override { return false; }
  SIZE* GetSize(SIZE* size) override;
  D3DFORMAT GetFormat() override { return _Read(format_); }
  HBITMAP GetBitmapHandle() override { return nullptr; }
  int GetKind() override { return Graphics2D::SurfaceKind_D3DTexture; }
  HDC GetDC() override { return nullptr; }
  void ReleaseDC() override {}
  bool Lock() override;
  void Unlock() override;
  BYTE* GetBits() override { return _Read(bits_); }
  BYTE* GetAlphaBits() override { return nullptr; }
  int GetPitch() override { return _Read(pitch_); }
  int GetAlphaPitch() override { return 0; }
  bool Restore() override;
  // The pixel accessors hold the texture's lock from their lock to their unlock, so that a
  // reset walk on another thread cannot release the texels in between.
  void SetPixel(int x, int y, DWORD color) override;
  DWORD GetPixel(int x, int y) override;
  void SetPixelAlpha(int x, int y, BYTE alpha) override;
  BYTE GetPixelAlpha(int x, int y) override;
  bool Clear() override;
  bool Fill(DWORD color) override;
  bool FillRect(DWORD color, const RECT& rect) override;

  // ---- ID3DTexture ----
  SIZE* GetTextureSize(SIZE* size) override;
  D3DPOOL GetPool() override { return _Read(pool_); }
  bool IsRenderTarget() override { return _Read(render_target_); }
  IDirect3DTexture8* GetD3DTexture() override { return _Read(texture_); }
  bool IsLocked() override {
    Thread::CCriticalLock own(section_);
    return locked_ && bits_ != nullptr;
  }
  bool AcquireSurface() override;
  bool ReleaseSurface() override;
  bool IsSurfaceAcquired() override { return _Read(surface_acquired_); }
  CD3DSurface* GetSurfaceHolder() override { return &surface_; }
  void OnLostDevice() override;
  void OnResetDevice() override;
  void OnDestroyDevice() override;
  void OnLostDeviceByOwner() override;
  void OnResetDeviceByOwner() override;
  bool CopyFromD3DSurface(CD3DSurface* source, int destX, int destY, int sourceX, int sourceY, int width,
                          int height) override;
  bool CopyFromD3DTexture(ID3DTexture* source, int destX, int destY, int sourceX, int sourceY, int width,
                          int height) override;

  // The texture's own lock. Operations take the device lock and the restore manager's lock
  // first (ScopedLock), the order the device's reset walk uses: creation and release register
  // and unregister under the texture's lock.
  Thread::CCriticalSection& GetCriticalSection() { return section_; }

  class ScopedLock {
   public:
    explicit ScopedLock(CD3DTexture* texture);
    ~ScopedLock();
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    CD3DDevice* device() const { return order_.GetDevice(); }

   private:
    CD3DResourceLock order_;
    CD3DTexture* texture_;
  };

 private:
  // A member read under the texture's own lock, the innermost of the order: another thread's
  // reset walk may be making the texture again meanwhile.
  template <typename T>
  T _Read(const T& member) {
    Thread::CCriticalLock own(section_);
    return member;
  }
  bool _CreateFromImage(Graphics2D::IImageFile* image, D3DFORMAT format, D3DPOOL pool, bool colorKey, bool alpha);
  bool _CreateFromFile(const char* fileName, D3DFORMAT format, D3DPOOL pool, bool colorKey, bool alpha);
  TextureRestoreInfo _MakeRestoreInfo(bool byDevice);
  // Everything but the texture itself back to the state of a texture never made.
  void _ClearState();
  void _Recreate(const TextureRestoreInfo& info);

  IDirect3DTexture8* texture_ = nullptr;
  std::string file_name_;
  bool alpha_loaded_ = false;
  int image_width_ = 0;
  int image_height_ = 0;
  int texture_width_ = 0;
  int texture_height_ = 0;
  D3DFORMAT format_ = 0;
  D3DPOOL pool_ = 0;
  bool render_target_ = false;
  bool locked_ = false;
  int pitch_ = 0;
  BYTE* bits_ = nullptr;
  bool color_key_loaded_ = false;
  bool registered_ = false;
  bool surface_acquired_ = false;
  CD3DSurface surface_;
  bool back_buffer_format_ = false;
  TextureRestoreInfo restore_info_;
  Thread::CCriticalSection section_;
};

// Inverts every screen pixel inside the rectangle (255 minus each channel); alpha blending is
// left on.
bool DrawInvertRect(CD3DDevice* device, float left, float top, float right, float bottom);

// The formats that make a texture a depth texture.
bool IsDepthFormat(D3DFORMAT format);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
