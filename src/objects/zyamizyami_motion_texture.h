// The noise-distortion motions (numbers 42 and 43): the picture appears out of a smear of torn
// rows (1) or columns (2) that calms down as it comes in. They keep the fade's counter; until
// their distortion draw is built they appear and disappear as the plain fade.
#pragma once

#include "objects/fade_zoom_motion_texture.h"

namespace LumoGameSDK4th::GameBase {

class CZyamizyami1MotionTexture : public CFadeMotionTexture {};
class CZyamizyami2MotionTexture : public CFadeMotionTexture {};

}  // namespace LumoGameSDK4th::GameBase
