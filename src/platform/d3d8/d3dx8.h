// The D3DX 8 subset the SDK uses: shader assembly, error texts, and two matrix helpers.
#pragma once

#include "platform/d3d8/d3d8.h"

struct D3DXVECTOR2 {
  float x, y;
};

struct D3DXVECTOR3 {
  float x, y, z;
};

struct D3DXVECTOR4 {
  float x, y, z, w;
};

struct D3DXMATRIX : D3DMATRIX {};

// A block of bytes handed out by D3DX (the assembled token stream).
struct ID3DXBuffer : IUnknown {
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};
using LPD3DXBUFFER = ID3DXBuffer*;

#define D3DXERR_INVALIDDATA (static_cast<HRESULT>(0x88760B59u))

// Assembles `length` bytes of vs.1.x or ps.1.x text into our token stream. Constants and
// error buffers are optional; the error buffer holds a NUL-terminated reason.
HRESULT D3DXAssembleShader(const void* source, UINT length, DWORD flags, LPD3DXBUFFER* constants,
                           LPD3DXBUFFER* compiled, LPD3DXBUFFER* errors);

// The name of a result code ("D3DERR_INVALIDCALL"), or "Unknown error 0x%08X".
HRESULT D3DXGetErrorString(HRESULT result, char* buffer, UINT length);

// Row vectors: roll about z, then pitch about x, then yaw about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll);

// (x, y, z, 1) times m, divided by the resulting w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
