/*
 * Wraps a Direct3D 8 vertex buffer and remembers its shape so that it can be built again. Create
 * starts by releasing the old buffer, and Lock and Unlock bracket access through the data pointer.
 * When the device is lost, the shape moves into a record and the buffer is freed; the reset
 * handler creates a new one from that record. Vertex contents are not saved, so the owner must
 * fill the buffer again.
 */
#include "gfx3d/d3d_vertex_buffer.h"

#include "core/debug_print.h"
#include "gfx3d/d3d_device.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

using Auxiliary::DebugPrint;

CD3DVertexBuffer::~CD3DVertexBuffer() { Release(); }

bool CD3DVertexBuffer::Create(UINT stride, DWORD fvf, UINT count, bool dynamic, bool writeOnly, D3DPOOL pool) {
  Release();
  CD3DDevice* device = GetD3DDevice();
  if (device == nullptr) return false;
  const DWORD usage = dynamic ? D3DUSAGE_DYNAMIC : writeOnly ? D3DUSAGE_WRITEONLY : 0u;
  // Multiplied in 64 bits because 65536 times 65536 would wrap to 0 in a UINT and ask for an empty
  // buffer.
  const unsigned long long length = static_cast<unsigned long long>(stride) * count;
  if (length > 0xFFFFFFFFull) return false;
  buffer_ = device->CreateVertexBuffer(static_cast<UINT>(length), usage, fvf, pool);
  if (buffer_ == nullptr) return false;
  stride_ = stride;
  count_ = count;
  fvf_ = fvf;
  usage_ = usage;
  pool_ = pool;
  // The switch is read only here, so EnableRestore has to be called before Create to affect this
  // buffer.
  if (restore_) RegisterRestore3DResource(this);
  return true;
}

bool CD3DVertexBuffer::Lock() {
  if (buffer_ == nullptr || data_ != nullptr) return false;
  BYTE* data = nullptr;
  // Offset and size 0 lock the whole buffer. Discard is valid only for dynamic buffers and drops
  // the old contents, so write every vertex that will be drawn.
  HRESULT hr = buffer_->Lock(0, 0, &data, (usage_ & D3DUSAGE_DYNAMIC) ? D3DLOCK_DISCARD : 0u);
  if (FAILED(hr)) {
    DebugPrint("CD3DVertexBuffer::Lock() Lock()に失敗[APIReturnValue：%d]", static_cast<int>(hr));
    return false;
  }
  data_ = data;
  return true;
}

void CD3DVertexBuffer::Unlock() {
  if (buffer_ != nullptr && data_ != nullptr) {
    HRESULT hr = buffer_->Unlock();
    if (FAILED(hr)) DebugPrint("CD3DVertexBuffer::Unlock() Unlock()に失敗[APIReturnValue：%d]", static_cast<int>(hr));
  }
  data_ = nullptr;
}

void CD3DVertexBuffer::Release() {
  Unlock();
  UnregisterRestore3DResource(this);
  CD3DDevice* device = GetD3DDevice();
  // Unbinds the buffer while this object is still intact, so the device does not keep pointing at
  // it.
  if (device != nullptr && device->GetVertexBuffer() == this) device->SetVertexBuffer(nullptr);
  if (buffer_ != nullptr) buffer_->Release();
  buffer_ = nullptr;
  stride_ = count_ = 0;
  fvf_ = usage_ = 0;
  pool_ = 0;
  record_ = Record();
}

void CD3DVertexBuffer::OnLostDevice() {
  if (buffer_ == nullptr) return;
  Record kept{true, stride_, count_, fvf_, usage_, pool_};
  Release();
  // Stored after Release, which clears the record.
  record_ = kept;
}

void CD3DVertexBuffer::OnResetDevice() {
  if (!record_.valid) return;
  Record kept = record_;
  Release();
  Create(kept.stride, kept.fvf, kept.count, (kept.usage & D3DUSAGE_DYNAMIC) != 0,
         (kept.usage & D3DUSAGE_WRITEONLY) != 0, kept.pool);
}

void CD3DVertexBuffer::OnDestroyDevice() { Release(); }

// Counts unused bits too, so X8R8G8B8 gives 32. Compressed formats fall to 0; test for that before
// dividing.
int GetFormatBitCount(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16:
    case D3DFMT_W11V11U10:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_INDEX32:
      return 32;
    case D3DFMT_R8G8B8:
      return 24;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D16:
    case D3DFMT_INDEX16:
      return 16;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
      return 8;
    default:
      return 0;
  }
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
