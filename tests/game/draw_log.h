// What a piece of drawing put on the device: the draws it made (the device's draw log) and the
// screen rectangle each covered, for tests that check where a layout puts things.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/d3d8/d3d8_test_hooks.h"

namespace gametest {

struct DrawnBox {
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  float CentreX() const { return (left + right) / 2.0f; }
  float CentreY() const { return (top + bottom) / 2.0f; }
};

// Grows `box` to hold the rectangle (left, top)-(right, bottom).
inline void GrowBox(DrawnBox& box, float left, float top, float right, float bottom) {
  box.left = std::min(box.left, left);
  box.top = std::min(box.top, top);
  box.right = std::max(box.right, right);
  box.bottom = std::max(box.bottom, bottom);
}

// The rectangle of a logged draw's vertices after the vertex stage.
inline DrawnBox BoxOf(const platform::DrawRecord& draw) {
  DrawnBox box;
  for (const platform::LoggedVertex& v : draw.vertices) GrowBox(box, v.x, v.y, v.x, v.y);
  return box;
}

// The rectangle covering every logged draw that `pick` accepts (a picture wider than a
// texture tile is drawn tile by tile); left > right when none is.
template <class Pick>
DrawnBox UnionOf(const std::vector<platform::DrawRecord>& log, Pick pick) {
  DrawnBox all;
  for (const platform::DrawRecord& draw : log) {
    const DrawnBox box = BoxOf(draw);
    if (pick(box)) GrowBox(all, box.left, box.top, box.right, box.bottom);
  }
  return all;
}

// The draws `work` makes.
template <class F>
std::vector<platform::DrawRecord> DrawsOf(F work) {
  platform::SetD3D8DrawLog(true);
  platform::ClearD3D8DrawLog();
  work();
  std::vector<platform::DrawRecord> log = platform::D3D8DrawLog();
  platform::SetD3D8DrawLog(false);
  return log;
}

}  // namespace gametest
