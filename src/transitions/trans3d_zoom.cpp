/*
 * Draws captured pictures through a matrix built from the level. A table turns the member into a
 * direction, a fade flag and a motion; p is then the size progress, 1024 at full size and 0 at
 * nothing, so incoming and outgoing members share their formulas. The matrices move the picture's
 * centre to the origin, turn and scale it there and move it back. Nothing is cleared, so the
 * target shows around a shrunk picture, and the filter is left at point sampling.
 */
#include "transitions/trans3d_zoom.h"

#include "gfx3d/d3d_device.h"
#include "transitions/trans3d_draw.h"
#include "transitions/trans3d_matrix.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

using namespace TransMatrix;

namespace {

enum class Motion { kZoom, kSpin, kTumble };

struct MemberRow {
  bool incoming;  // draws the incoming picture (kind 2), else the outgoing one (kind 1)
  bool fade;
  Motion motion;
};

MemberRow RowOf(TransZoomMember member) {
  switch (member) {
    case TransZoomMember::kZoom1: return {true, false, Motion::kZoom};
    case TransZoomMember::kZoomFade1: return {true, true, Motion::kZoom};
    case TransZoomMember::kZoom2: return {false, false, Motion::kZoom};
    case TransZoomMember::kZoomFade2: return {false, true, Motion::kZoom};
    case TransZoomMember::kRotateZoom1: return {true, false, Motion::kSpin};
    case TransZoomMember::kRotateZoomFade1: return {true, true, Motion::kSpin};
    case TransZoomMember::kRotateZoom2: return {false, false, Motion::kSpin};
    case TransZoomMember::kRotateZoomFade2: return {false, true, Motion::kSpin};
    case TransZoomMember::kRotateZoom3: return {true, false, Motion::kTumble};
    case TransZoomMember::kRotateZoomFade3: return {true, true, Motion::kTumble};
    case TransZoomMember::kRotateZoom4: return {false, false, Motion::kTumble};
    case TransZoomMember::kRotateZoomFade4: return {false, true, Motion::kTumble};
  }
  // Reached only by a value that is no enumerator, which then acts as kZoom1.
  return {true, false, Motion::kZoom};
}

// The spin angle: an eased rise from 0 to one whole turn over p = 0..1024.
int SpinAngle(int p) { return (SinRaw(p / 8) >> 6) & 511; }

// T x ... x Z(s): the picture's centre to the origin, the rotations, the scale, and back.
D3DXMATRIX CentreToOrigin(float w, float h) { return Translation(-w * 0.5f, -h * 0.5f); }

}  // namespace

bool DrawTransZoom(TransZoomMember member, CD3DDevice* device, ITexture* picture, int level) {
  if (device == nullptr || picture == nullptr) return false;
  const MemberRow row = RowOf(member);
  bool result = false;
  if (row.incoming ? DrawToEnd(picture, level, &result) : DrawFromEnd(picture, level, &result)) return result;

  const int q = 1024 - level;
  const int p = row.incoming ? level : q;
  const int alpha = !row.fade ? 255 : row.incoming ? level >> 2 : 255 - (level >> 2);
  const SIZE size = picture->GetSize();
  const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
  const D3DXMATRIX t = CentreToOrigin(w, h);

  switch (row.motion) {
    case Motion::kZoom: {
      // The sine eases the size: p / 8 covers a quarter turn of 128 steps, so p = 512 already
      // gives about 0.71, where the spinning motions are at 0.5.
      const D3DXMATRIX m = Multiply(t, ScaleTo(S(p / 8), w * 0.5f, h * 0.5f));
      SetTransFilter(device, D3DTEXF_POINT);
      picture->DrawTransform(&m, 0.0f, 0.0f, TransAlphaColor(alpha));
      SetTransFilter(device, D3DTEXF_POINT);
      break;
    }
    case Motion::kSpin: {
      const float scale = static_cast<float>(p) / 1024.0f;
      // The 16.16 sine shifted by 6 climbs to 1024 and the mask wraps it, so at p = 1024 the angle
      // is 0 and the picture stands upright at full size.
      const D3DXMATRIX m = Multiply(Multiply(t, RotationZ(SpinAngle(p))), ScaleTo(scale, w * 0.5f, h * 0.5f));
      SetTransFilter(device, D3DTEXF_LINEAR);
      picture->DrawTransform(&m, 0.0f, 0.0f, TransAlphaColor(alpha));
      SetTransFilter(device, D3DTEXF_POINT);
      break;
    }
    case Motion::kTumble: {
      // Equals 1024 - p in either direction, so both tilts vanish at full size. At size 0, r / 4
      // is 256, half a turn about x, and r / 6 is 170, about a third of a turn about y.
      const int r = row.incoming ? q : level;
      const float scale = static_cast<float>(p) / 1024.0f;
      D3DXMATRIX m = Multiply(t, RotationX(r / 4));
      m = Multiply(m, RotationZ(SpinAngle(p)));
      m = Multiply(m, RotationY(r / 6, 1.0f));
      m = Multiply(m, ScaleTo(scale, w * 0.5f, h * 0.5f));
      // Past a quarter turn the back faces the viewer and would be culled.
      device->SetRenderState(D3DCULL_NONE);
      device->EnableZBuffer(false, false);
      SetTransFilter(device, D3DTEXF_LINEAR);
      picture->DrawTransform(&m, 0.0f, 0.0f, TransAlphaColor(alpha));
      SetTransFilter(device, D3DTEXF_POINT);
      device->SetRenderState(D3DCULL_CCW);
      device->EnableZBuffer(false, false);
      break;
    }
  }
  return true;
}

bool DrawTransZoom3(CD3DDevice* device, ITexture* from, ITexture* to, int level) {
  if (device == nullptr || from == nullptr || to == nullptr) return false;
  bool result = false;
  if (DrawFromToEnd(from, to, level, &result)) return result;
  const int q = 1024 - level;
  const SIZE size = to->GetSize();
  const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
  const D3DXMATRIX t = CentreToOrigin(w, h);
  // At level 512 the outgoing picture stands at about 1.35 and the incoming one at about 1.15.
  // Neither scale falls below 1, so the opaque first draw covers the whole picture area and no
  // clearing is needed.
  const D3DXMATRIX grow = Multiply(t, ScaleTo(1.0f + S(level / 8) * 0.5f, w * 0.5f, h * 0.5f));
  const D3DXMATRIX shrink = Multiply(t, ScaleTo(1.5f - S(q / 8 + 128) * 0.5f, w * 0.5f, h * 0.5f));
  SetTransFilter(device, D3DTEXF_LINEAR);
  from->DrawTransform(&grow, 0.0f, 0.0f, kTransOpaque);
  to->DrawTransform(&shrink, 0.0f, 0.0f, TransAlphaColor(level >> 2));
  SetTransFilter(device, D3DTEXF_POINT);
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
