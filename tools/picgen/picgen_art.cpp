// Drawings over the fill of a picture: places, people, events, titles; simple shapes and
// gradients. Each leaves its probe point (ArtProbe) in the flat fill.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "picgen.h"

namespace picgen {

bool IsArtKind(std::string_view) { return false; }

Point ArtProbe(const PictureEntry& entry) {
  return Point{entry.width / entry.columns * 3 / 4, entry.height / entry.rows * 3 / 4};
}

void DrawArt(Picture*, const PictureEntry&) {}

}  // namespace picgen
