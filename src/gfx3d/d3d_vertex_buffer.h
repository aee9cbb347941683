// Vertex buffers that survive a lost device (made again empty with their old shape), and the
// bits-per-pixel table of the Direct3D formats.
#pragma once

#include "gfx3d/direct3d8.h"
#include "gfx3d/restore_3d_resource.h"
#include "platform/d3d8/d3d8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class ID3DVertexBuffer {
 public:
  virtual void Release() = 0;
  virtual ~ID3DVertexBuffer() = default;
};

class CD3DVertexBuffer : public ID3DVertexBuffer, public CD3DDeviceReference, public IRestore3DResource {
 public:
  CD3DVertexBuffer() = default;
  ~CD3DVertexBuffer() override;
  CD3DVertexBuffer(const CD3DVertexBuffer&) = delete;
  CD3DVertexBuffer& operator=(const CD3DVertexBuffer&) = delete;

  void Release() override;
  virtual void EnableRestore(bool enable) { restore_ = enable; }
  virtual bool IsEnableRestore() { return restore_; }

  // Dynamic wins over write-only; registers for restore when the switch is on.
  bool Create(UINT stride, DWORD fvf, UINT count, bool dynamic, bool writeOnly, D3DPOOL pool);
  // Locks the whole buffer (discarding a dynamic one); the data pointer is GetData().
  bool Lock();
  void Unlock();
  BYTE* GetData() const { return data_; }
  bool IsLocked() const { return data_ != nullptr; }

  IDirect3DVertexBuffer8* GetD3DVertexBuffer() const { return buffer_; }
  UINT GetStride() const { return stride_; }
  UINT GetCount() const { return count_; }
  DWORD GetFVF() const { return fvf_; }
  DWORD GetUsage() const { return usage_; }
  D3DPOOL GetPool() const { return pool_; }

  void OnLostDevice() override;
  void OnResetDevice() override;
  void OnDestroyDevice() override;

 private:
  struct Record {
    bool valid = false;
    UINT stride = 0, count = 0;
    DWORD fvf = 0, usage = 0;
    D3DPOOL pool = 0;
  };

  IDirect3DVertexBuffer8* buffer_ = nullptr;
  UINT stride_ = 0, count_ = 0;
  DWORD fvf_ = 0, usage_ = 0;
  D3DPOOL pool_ = 0;
  bool restore_ = true;
  BYTE* data_ = nullptr;
  Record record_;
};

// Bits per pixel of a Direct3D format; 0 for any unlisted code (103 included).
int GetFormatBitCount(D3DFORMAT format);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
