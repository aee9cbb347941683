/*
 * Builds the transforms for pictures and cameras from a few primitives: a builder starts from zero
 * or identity, fills in its elements, and the pivot variants wrap a scaling or rotation between
 * two translations. The functions keep no state and write through the caller's pointer, except the
 * last one, which changes the filter of the current device.
 */
#include "gfx3d/matrix.h"

#include <cmath>

#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

namespace {

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// T(-cx, -cy, 0) x middle x T(cx, cy, 0).
D3DXMATRIX* AboutPoint(D3DXMATRIX* out, const D3DXMATRIX& middle, float cx, float cy) {
  D3DXMATRIX to, back, step;
  MatrixTranslation(&to, -cx, -cy, 0.0f);
  MatrixTranslation(&back, cx, cy, 0.0f);
  // The half-finished product needs its own matrix, because MatrixMultiply may not write over an
  // input.
  MatrixMultiply(&step, &to, &middle);
  return MatrixMultiply(out, &step, &back);
}

}  // namespace

D3DXMATRIX* ZeroMatrix(D3DXMATRIX* out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out->m[r][c] = 0.0f;
  return out;
}

D3DXMATRIX* CopyMatrix4x4(D3DXMATRIX* destination, const D3DXMATRIX* source) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) destination->m[r][c] = source->m[r][c];
  return destination;
}

D3DXMATRIX* MatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  // Clearing comes before a and b are read, so an input sharing storage with out would already be
  // wiped.
  ZeroMatrix(out);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum = sum + a->m[r][k] * b->m[k][c];
      out->m[r][c] = sum;
    }
  }
  return out;
}

D3DXMATRIX* MatrixSet(D3DXMATRIX* out, float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                      float m13, float m20, float m21, float m22, float m23, float m30, float m31, float m32,
                      float m33) {
  const float v[16] = {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33};
  // Row-major order: v[6] lands in m[1][2].
  for (int i = 0; i < 16; ++i) out->m[i / 4][i % 4] = v[i];
  return out;
}

D3DXMATRIX* MatrixIdentity(D3DXMATRIX* out) {
  ZeroMatrix(out);
  for (int i = 0; i < 4; ++i) out->m[i][i] = 1.0f;
  return out;
}

D3DXMATRIX* MatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  MatrixIdentity(out);
  out->m[3][0] = x;
  out->m[3][1] = y;
  out->m[3][2] = z;
  return out;
}

D3DXMATRIX* MatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  MatrixIdentity(out);
  out->m[0][0] = sx;
  out->m[1][1] = sy;
  out->m[2][2] = sz;
  return out;
}

D3DXMATRIX* MatrixRotation(D3DXMATRIX* out, float ax, float ay, float az) {
  // D3DX takes yaw, pitch, roll, which is the y, x, z order, so ax and ay change places here.
  return D3DXMatrixRotationYawPitchRoll(out, ay, ax, az);
}

D3DXMATRIX* MatrixScalingCenter(D3DXMATRIX* out, float sx, float sy, float sz, int w, int h) {
  D3DXMATRIX s;
  MatrixScaling(&s, sx, sy, sz);
  // For w = 100, h = 40 and a scale of 2, the pivot is (50, 20): the corner (0, 0) moves to (-50,
  // -20), doubles to (-100, -40) and returns to (-50, -20).
  return AboutPoint(out, s, static_cast<float>(w) / 2.0f, static_cast<float>(h) / 2.0f);
}

D3DXMATRIX* MatrixScalingBottom(D3DXMATRIX* out, float sx, float sy, float sz, int w, int h) {
  D3DXMATRIX s;
  MatrixScaling(&s, sx, sy, sz);
  // The bottom edge stays put: with h = 40 and sy = 0.5, y = 40 remains 40 while y = 0 becomes 20.
  return AboutPoint(out, s, static_cast<float>(w) / 2.0f, static_cast<float>(h));
}

D3DXMATRIX* MatrixRotationCenter(D3DXMATRIX* out, float ax, float ay, float az, int w, int h) {
  D3DXMATRIX r;
  MatrixRotation(&r, ax, ay, az);
  return AboutPoint(out, r, static_cast<float>(w) / 2.0f, static_cast<float>(h) / 2.0f);
}

D3DXMATRIX* MatrixRotationPivot(D3DXMATRIX* out, float ax, float ay, float az, int w, int h, float px, float py) {
  D3DXMATRIX r;
  MatrixRotation(&r, ax, ay, az);
  // Fractions of 0.5 and 0.5 give the same pivot as MatrixRotationCenter, and 0 and 0 the top-left
  // corner.
  return AboutPoint(out, r, static_cast<float>(w) * px, static_cast<float>(h) * py);
}

D3DXMATRIX* MatrixLookAt(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) {
  D3DXVECTOR3 dir{at->x - eye->x, at->y - eye->y, at->z - eye->z};
  D3DXVECTOR3 z, x, y, ux;
  Vec3Normalize(&z, &dir);
  // The order of the cross products sets the handedness. y needs no normalising, as z and x are
  // perpendicular unit vectors. If eye equals at, or up gives a zero cross product with z,
  // Vec3Normalize yields zero and the affected axes become zero columns instead of dividing by
  // zero.
  Vec3Cross(&ux, up, &z);
  Vec3Normalize(&x, &ux);
  Vec3Cross(&y, &z, &x);
  // The axes fill the columns, and the dot products in the last row bring the eye to the origin.
  return MatrixSet(out, x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f, -Dot(x, *eye), -Dot(y, *eye),
                   -Dot(z, *eye), 1.0f);
}

D3DXMATRIX* MatrixPerspective(D3DXMATRIX* out, float nearZ, float farZ, float fieldOfView, int width, int height) {
  const float s = 1.0f / std::tan(fieldOfView * 0.5f);
  // Maps depth to 0 at nearZ and 1 at farZ after the division by w. With 1 and 101, q is 1.01: z =
  // 1 gives (1.01 - 1.01) / 1 = 0 and z = 101 gives (102.01 - 1.01) / 101 = 1. The two distances
  // must differ.
  const float q = farZ / (farZ - nearZ);
  ZeroMatrix(out);
  out->m[0][0] = (static_cast<float>(width) / static_cast<float>(height)) * s;
  out->m[1][1] = s;
  out->m[2][2] = q;
  // Copies the view-space z into w for the perspective division.
  out->m[2][3] = 1.0f;
  out->m[3][2] = -nearZ * q;
  return out;
}

// The comparison is exact, with no tolerance: a matrix holding a NaN does not even equal itself,
// while 0 and -0 match.
bool MatrixEquals(const D3DXMATRIX* a, const D3DXMATRIX* b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (a->m[r][c] != b->m[r][c]) return false;
  return true;
}

D3DXVECTOR3* Vec3Zero(D3DXVECTOR3* v) {
  v->x = v->y = v->z = 0.0f;
  return v;
}

D3DXVECTOR3* Vec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  const float squared = v->x * v->x + v->y * v->y + v->z * v->z;
  const float length = squared == 0.0f ? 0.0f : std::sqrt(squared);
  if (length == 0.0f) return Vec3Zero(out);
  // The copy lets out and v be the same vector; (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0).
  const D3DXVECTOR3 in = *v;
  out->x = in.x / length;
  out->y = in.y / length;
  out->z = in.z / length;
  return out;
}

D3DXVECTOR3* Vec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  // Worked out in a temporary, so out may also be a or b.
  const D3DXVECTOR3 r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
  *out = r;
  return out;
}

D3DXVECTOR3* Vec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  return D3DXVec3TransformCoord(out, v, m);
}

void SetLinearTextureFilter() {
  // Does nothing when the calling thread has no device.
  if (CD3DDevice* device = CD3DDeviceReference::GetD3DDevice()) device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
