// Six motions that move the picture up and down while it appears and disappears (a hop, a dip,
// a swing each way, a rise and a drop into place), each also with a fade.
#pragma once

#include "objects/motion_texture.h"

namespace LumoGameSDK4th::GameBase {

// Move variant N (1..6), with a fade when Fade is set.
template <int N, bool Fade>
class CMoveMotionTextureT : public CCounterMotionTexture {
 public:
  static_assert(N >= 1 && N <= 6);
  CMoveMotionTextureT();
  void DrawIn(const D3DXMATRIX* matrix) override;
  // The vertical offset at the move counter's value v for a picture h pixels high.
  static int Offset(int v, int h);

 private:
  Base::Math::CLinearCounter move_;
  Base::Math::CLinearCounter fade_;
};

using CMove1MotionTexture = CMoveMotionTextureT<1, false>;
using CMove2MotionTexture = CMoveMotionTextureT<2, false>;
using CMove3MotionTexture = CMoveMotionTextureT<3, false>;
using CMove4MotionTexture = CMoveMotionTextureT<4, false>;
using CMove5MotionTexture = CMoveMotionTextureT<5, false>;
using CMove6MotionTexture = CMoveMotionTextureT<6, false>;
using CMoveFade1MotionTexture = CMoveMotionTextureT<1, true>;
using CMoveFade2MotionTexture = CMoveMotionTextureT<2, true>;
using CMoveFade3MotionTexture = CMoveMotionTextureT<3, true>;
using CMoveFade4MotionTexture = CMoveMotionTextureT<4, true>;
using CMoveFade5MotionTexture = CMoveMotionTextureT<5, true>;
using CMoveFade6MotionTexture = CMoveMotionTextureT<6, true>;

}  // namespace LumoGameSDK4th::GameBase
