// 4x4 matrices and 3-vectors in the Direct3D convention: row vectors multiplied from the left
// (p' = p x M), translation in row 3, M1 x M2 applies M1 first. Every function takes its output
// first and returns it.
#pragma once

#include "platform/d3d8/d3dx8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

D3DXMATRIX* ZeroMatrix(D3DXMATRIX* out);
D3DXMATRIX* CopyMatrix4x4(D3DXMATRIX* destination, const D3DXMATRIX* source);
// out = a x b; out must be neither a nor b.
D3DXMATRIX* MatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
D3DXMATRIX* MatrixSet(D3DXMATRIX* out, float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                      float m13, float m20, float m21, float m22, float m23, float m30, float m31, float m32,
                      float m33);
D3DXMATRIX* MatrixIdentity(D3DXMATRIX* out);
D3DXMATRIX* MatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* MatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
// Yaw ay about y, pitch ax about x, roll az about z (roll first).
D3DXMATRIX* MatrixRotation(D3DXMATRIX* out, float ax, float ay, float az);
// About the centre (w/2, h/2) of a w x h picture whose top-left corner is the origin.
D3DXMATRIX* MatrixScalingCenter(D3DXMATRIX* out, float sx, float sy, float sz, int w, int h);
// About the middle of the bottom edge (w/2, h).
D3DXMATRIX* MatrixScalingBottom(D3DXMATRIX* out, float sx, float sy, float sz, int w, int h);
D3DXMATRIX* MatrixRotationCenter(D3DXMATRIX* out, float ax, float ay, float az, int w, int h);
// About (w px, h py), the pivot given in fractions of the size.
D3DXMATRIX* MatrixRotationPivot(D3DXMATRIX* out, float ax, float ay, float az, int w, int h, float px, float py);
// Left-handed view matrix.
D3DXMATRIX* MatrixLookAt(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up);
// The aspect ratio width / height multiplies the horizontal scale.
D3DXMATRIX* MatrixPerspective(D3DXMATRIX* out, float nearZ, float farZ, float fieldOfView, int width, int height);
// All 16 elements equal.
bool MatrixEquals(const D3DXMATRIX* a, const D3DXMATRIX* b);

D3DXVECTOR3* Vec3Zero(D3DXVECTOR3* v);
// (0, 0, 0) for a vector of length 0.
D3DXVECTOR3* Vec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
D3DXVECTOR3* Vec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// (x, y, z, 1) x m, divided by the resulting w.
D3DXVECTOR3* Vec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);

// Linear minification and magnification on stage 0 of the calling thread's device.
void SetLinearTextureFilter();

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
