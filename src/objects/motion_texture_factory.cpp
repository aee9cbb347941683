/*
 * Makes a motion object from its number by indexing a table of function pointers, each an
 * instantiation of one small template that allocates one class. The order of the entries is the
 * numbering, so an entry put in the middle would move the later motions to other numbers. A number
 * outside the table still yields an object, the null motion of entry 0, so a null result means
 * that the allocation failed.
 */
#include <new>

#include "objects/fade_zoom_motion_texture.h"
#include "objects/motion_texture.h"
#include "objects/move_motion_texture.h"
#include "objects/rotate_slide_motion_texture.h"
#include "objects/zyamizyami_motion_texture.h"

namespace LumoGameSDK4th::GameBase {

namespace {

template <class T>
CMotionTextureBase* Make() {
  // The object belongs to the caller; nothing here keeps or frees it.
  return new (std::nothrow) T;
}

using Maker = CMotionTextureBase* (*)();

// Index = motion number; 0 and every number outside the table make no motion.
constexpr Maker kMakers[] = {
    Make<CNullMotionTexture>,       Make<CFadeMotionTexture>,         Make<CZoom1MotionTexture>,
    Make<CZoomFade1MotionTexture>,  Make<CZoom2MotionTexture>,        Make<CZoomFade2MotionTexture>,
    Make<CZoom3MotionTexture>,      Make<CZoomFade3MotionTexture>,    Make<CZoom4MotionTexture>,
    Make<CZoomFade4MotionTexture>,  Make<CZoom5MotionTexture>,        Make<CZoomFade5MotionTexture>,
    Make<CZoom6MotionTexture>,      Make<CZoomFade6MotionTexture>,    Make<CZoom7MotionTexture>,
    Make<CZoomFade7MotionTexture>,  Make<CZoom8MotionTexture>,        Make<CZoomFade8MotionTexture>,
    Make<CZoom9MotionTexture>,      Make<CZoomFade9MotionTexture>,    Make<CZoom10MotionTexture>,
    Make<CZoomFade10MotionTexture>, Make<CZoom11MotionTexture>,       Make<CZoomFade11MotionTexture>,
    Make<CZoom12MotionTexture>,     Make<CZoomFade12MotionTexture>,   Make<CMove1MotionTexture>,
    Make<CMoveFade1MotionTexture>,  Make<CMove2MotionTexture>,        Make<CMoveFade2MotionTexture>,
    Make<CMove3MotionTexture>,      Make<CMoveFade3MotionTexture>,    Make<CMove4MotionTexture>,
    Make<CMoveFade4MotionTexture>,  Make<CMove5MotionTexture>,        Make<CMoveFade5MotionTexture>,
    Make<CMove6MotionTexture>,      Make<CMoveFade6MotionTexture>,    Make<CRotate1MotionTexture>,
    Make<CRotateFade1MotionTexture>, Make<CRotate2MotionTexture>,     Make<CRotateFade2MotionTexture>,
    Make<CZyamizyami1MotionTexture>, Make<CZyamizyami2MotionTexture>,
};
// Ties the table's length to the last motion constant. Two swapped entries would still compile, so
// the order has to be kept by hand.
static_assert(sizeof(kMakers) / sizeof(kMakers[0]) == CMotionTextureFactory::kNoiseDistortion2 + 1);

}  // namespace

CMotionTextureBase* CMotionTextureFactory::CreateMotionTexture(int number) {
  constexpr int kCount = static_cast<int>(sizeof(kMakers) / sizeof(kMakers[0]));
  // With 44 entries, 43 picks the last maker, while 44 and -1 both fall back to entry 0.
  return kMakers[number > 0 && number < kCount ? number : 0]();
}

}  // namespace LumoGameSDK4th::GameBase
