/*
 * Turns shader text into a token stream held in a reference-counted buffer, result codes into
 * readable names, and angles or points into matrix results for row vectors. Assembly clears its
 * outputs, then sends injected and real failures down one path that yields D3DXERR_INVALIDDATA
 * and, if asked for, a text. Callers own the buffers they receive and Release them. The functions
 * share only a constant name table.
 */
#include "platform/d3d8/d3dx8.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/d3d8/ref_counted.h"
#include "platform/d3d8/shader.h"

namespace {

class Buffer final : public platform::d3d8::RefCounted<ID3DXBuffer> {
 public:
  explicit Buffer(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
  // Points into the object's own storage, so it is valid only until the last Release.
  void* GetBufferPointer() override { return bytes_.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

 private:
  std::vector<unsigned char> bytes_;
};

struct NamedResult {
  HRESULT code;
  const char* name;
};

constexpr NamedResult kNames[] = {
    {D3D_OK, "D3D_OK"},
    {S_FALSE, "S_FALSE"},
    {E_FAIL, "E_FAIL"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_POINTER, "E_POINTER"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE"},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
    {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
};

}  // namespace

HRESULT D3DXAssembleShader(const void* source, UINT length, DWORD, LPD3DXBUFFER* constants, LPD3DXBUFFER* compiled,
                           LPD3DXBUFFER* errors) {
  // Cleared before any check, so that after every failure the caller finds either null or a real
  // buffer.
  if (constants) *constants = nullptr;
  if (compiled) *compiled = nullptr;
  if (errors) *errors = nullptr;
  if (source == nullptr || compiled == nullptr) return D3DERR_INVALIDCALL;
  std::vector<DWORD> tokens;
  std::string error;
  bool ok = !platform::ShouldFailD3D8Call("D3DXAssembleShader");
  if (!ok) error = "injected failure";
  if (ok) ok = platform::d3d8::AssembleShader(static_cast<const char*>(source), length, &tokens, &error);
  if (!ok) {
    if (errors) {
      std::vector<unsigned char> text(error.begin(), error.end());
      // The terminator counts in GetBufferSize: "injected failure" has 16 characters and gives 17
      // bytes.
      text.push_back(0);
      *errors = new Buffer(std::move(text));
    }
    return D3DXERR_INVALIDDATA;
  }
  // The buffer size is in bytes, so 10 tokens give 40.
  std::vector<unsigned char> bytes(tokens.size() * sizeof(DWORD));
  std::memcpy(bytes.data(), tokens.data(), bytes.size());
  *compiled = new Buffer(std::move(bytes));
  return D3D_OK;
}

HRESULT D3DXGetErrorString(HRESULT result, char* buffer, UINT length) {
  if (buffer == nullptr || length == 0) return D3DERR_INVALIDCALL;
  std::string text;
  for (const NamedResult& n : kNames) {
    if (n.code == result) text = n.name;
  }
  if (text.empty()) {
    char unknown[40];
    std::snprintf(unknown, sizeof(unknown), "Unknown error 0x%08X", static_cast<unsigned>(result));
    text = unknown;
  }
  // Keeps one byte for the terminator and cuts longer texts without an error: with length 8,
  // "D3DERR_NOTFOUND" becomes "D3DERR_".
  std::size_t n = std::min<std::size_t>(text.size(), length - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return D3D_OK;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
  if (out == nullptr) return nullptr;
  float cy = std::cos(yaw), sy = std::sin(yaw);
  float cp = std::cos(pitch), sp = std::sin(pitch);
  float cr = std::cos(roll), sr = std::sin(roll);
  // Rz(roll) x Rx(pitch) x Ry(yaw), multiplied out.
  float rz[4][4] = {{cr, sr, 0, 0}, {-sr, cr, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  float rx[4][4] = {{1, 0, 0, 0}, {0, cp, sp, 0}, {0, -sp, cp, 0}, {0, 0, 0, 1}};
  float ry[4][4] = {{cy, 0, -sy, 0}, {0, 1, 0, 0}, {sy, 0, cy, 0}, {0, 0, 0, 1}};
  // Holds roll times pitch, since the second product needs whole rows of it. As a check, a yaw of
  // 90 degrees alone takes (0, 0, 1) to (1, 0, 0), up to rounding.
  float t[4][4];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      t[r][c] = rz[r][0] * rx[0][c] + rz[r][1] * rx[1][c] + rz[r][2] * rx[2][c] + rz[r][3] * rx[3][c];
    }
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      out->m[r][c] = t[r][0] * ry[0][c] + t[r][1] * ry[1][c] + t[r][2] * ry[2][c] + t[r][3] * ry[3][c];
    }
  }
  return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  if (out == nullptr || v == nullptr || m == nullptr) return nullptr;
  // All four sums are finished before out is written, so out may be the same vector as v.
  float x = v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41;
  float y = v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42;
  float z = v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43;
  float w = v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44;
  // With w 0 the sums are returned undivided and the call still succeeds.
  if (w != 0.0f) {
    x /= w;
    y /= w;
    z /= w;
  }
  *out = D3DXVECTOR3{x, y, z};
  return out;
}
