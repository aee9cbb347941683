#include "objects/move_motion_texture.h"

#include <cstdint>

#include "core/sin_table.h"

namespace LumoGameSDK4th::GameBase {

using Base::Math::CSinTable;

template <int N, bool Fade>
CMoveMotionTextureT<N, Fade>::CMoveMotionTextureT() {
  _AddCounter(&move_, 0, N <= 4 ? 1024 : 128);
  if (Fade) _AddCounter(&fade_, 0, 256);
}

template <int N, bool Fade>
int CMoveMotionTextureT<N, Fade>::Offset(int v, int h) {
  int index = 0, sign = 1;
  switch (N) {
    case 1:
    case 2:
      index = v >> 2;  // half a wave
      sign = N == 1 ? -1 : 1;
      break;
    case 3:
    case 4:
      index = v >> 1;  // a full wave
      sign = N == 3 ? -1 : 1;
      break;
    case 5:
      index = v + 128;  // a cosine
      break;
    default:
      index = v - 128;  // minus a cosine
      break;
  }
  // The sign goes on the half height before the product; the shift rounds toward minus
  // infinity, so upward offsets come out one pixel larger than the mirrored downward ones.
  const std::int64_t product = static_cast<std::int64_t>(CSinTable::Entry(index & 511)) * (sign * (h / 2));
  return static_cast<int>(product >> 16);
}

template <int N, bool Fade>
void CMoveMotionTextureT<N, Fade>::DrawIn(const D3DXMATRIX* matrix) {
  if (GetTexture() == nullptr) return;
  const int dy = Offset(move_.GetValue(), _Height());
  const int alpha = Fade ? _FadedAlpha(fade_.GetValue()) : _Alpha();
  _DrawQuad(nullptr, matrix, static_cast<float>(_X()), static_cast<float>(_Y() + dy), alpha);
}

template class CMoveMotionTextureT<1, false>;
template class CMoveMotionTextureT<2, false>;
template class CMoveMotionTextureT<3, false>;
template class CMoveMotionTextureT<4, false>;
template class CMoveMotionTextureT<5, false>;
template class CMoveMotionTextureT<6, false>;
template class CMoveMotionTextureT<1, true>;
template class CMoveMotionTextureT<2, true>;
template class CMoveMotionTextureT<3, true>;
template class CMoveMotionTextureT<4, true>;
template class CMoveMotionTextureT<5, true>;
template class CMoveMotionTextureT<6, true>;

}  // namespace LumoGameSDK4th::GameBase
