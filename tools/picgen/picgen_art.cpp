// Drawings over the fill of a picture: places, people, event pictures, the title and the logo,
// made of simple shapes and gradients. The fill stays the flat colour of the sky or the wall
// wherever nothing is drawn: the left fifth of a picture, its middle above the floor (in a place,
// up to x 880, the buildings cut there), and its top above the buildings, so probe points there
// (ArtProbe, and those tests take beside the characters and on the load screen's slots) show the
// cell's colour. Shapes are laid out on the 1280 x 720 layout and scaled.
//   night        night sky: stars, the moon, a hill and a railing
//   observatory  night sky over the observatory's dome and its telescope
//   school       the school building with its windows, the ground
//   room         a wall with a window, the floor and a desk (accent: the sky in the window)
//   clubroom     the club room: a window, shelves, a telescope on its stand
//   library      bookshelves and the floor
//   street       houses and the road (accent: their windows)
//   river        the bank, the water and the far town
//   event        a moment of the story: the sky, the moon and the four heroines as small
//                figures, their pose chosen by the fill
//   person       a standing heroine: hair in the accent colour, clothes in the fill; the plane
//                (alpha "shape") is her outline
//   title        a title plate: a gradient band and stars behind the caption
//   logo         a maker's mark: a ring and a star at the left, the caption beside it
//   check        a check box: a box in the left square of each cell, ticked in the selected rows
//                (2 and 3) of a button sheet, the caption beside it
//   emblem       the mark split across a sheet of two cells: cell 0 its top half, cell 1 its
//                bottom half, the mark standing at the cells' right (plane "shape": the mark alone)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include <vector>

#include "picgen.h"

namespace picgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The radius of the split mark ("emblem"), in pixels.
constexpr int kEmblemRadius = 56;
// The rows a title plate (612 x 200 layout) leaves clear above it, so that a plate drawn at the
// screen's top stands inside the window's frame.
constexpr int kTitleTop = 14;

constexpr std::array<std::string_view, 15> kArtKinds = {"night",  "observatory", "school", "room",   "clubroom",
                                                        "library", "street",     "river",  "event",  "person",
                                                        "title",  "logo",        "eyes",   "emblem", "check"};

// A canvas for one cell: layout coordinates (1280 x 720 unless the cell is a person or a mark)
// scaled into the cell.
struct ArtCanvas {
  Picture* p;
  int x0, y0, w, h;
  double sx, sy;
  std::vector<std::uint8_t>* shape;  // the outline's plane, when the picture keeps one
  bool keep_band = false;             // a place: the band of kBandLeft..kBandRight stays flat

  void Put(int x, int y, Rgb c, double a = 1.0) const {
    if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) return;
    if (keep_band && InBand(x, y)) return;
    std::uint8_t* px = &p->bgr[(static_cast<size_t>(y) * p->width + x) * 3];
    if (a >= 1.0) {
      px[0] = c.b, px[1] = c.g, px[2] = c.r;
    } else {
      px[0] = static_cast<std::uint8_t>(px[0] + (c.b - px[0]) * a);
      px[1] = static_cast<std::uint8_t>(px[1] + (c.g - px[1]) * a);
      px[2] = static_cast<std::uint8_t>(px[2] + (c.r - px[2]) * a);
    }
    if (shape != nullptr) (*shape)[static_cast<size_t>(y) * p->width + x] = 255;
  }
  // Whether a pixel of the cell lies in the band a place keeps flat: right of the middle, above
  // the floor, where the load screen's right-hand slots show their captions through a dimmed
  // frame.
  bool InBand(int x, int y) const {
    const double lx = (x - x0 + 0.5) / sx, ly = (y - y0 + 0.5) / sy;
    return lx >= kBandLeft && lx < kBandRight && ly < kFloorTop;
  }
  static constexpr double kBandLeft = 700, kBandRight = 880, kFloorTop = 560;
  // A rectangle of the layout, [left, right) x [top, bottom).
  void Rect(double left, double top, double right, double bottom, Rgb c) const {
    for (int y = y0 + static_cast<int>(top * sy); y < y0 + static_cast<int>(bottom * sy); ++y)
      for (int x = x0 + static_cast<int>(left * sx); x < x0 + static_cast<int>(right * sx); ++x) Put(x, y, c);
  }
  // A vertical gradient over a rectangle of the layout.
  void Gradient(double left, double top, double right, double bottom, Rgb from, Rgb to) const {
    const int ya = y0 + static_cast<int>(top * sy), yb = y0 + static_cast<int>(bottom * sy);
    for (int y = ya; y < yb; ++y) {
      const double t = yb - ya > 1 ? static_cast<double>(y - ya) / (yb - ya - 1) : 0.0;
      const Rgb c{static_cast<std::uint8_t>(from.r + (to.r - from.r) * t), static_cast<std::uint8_t>(from.g + (to.g - from.g) * t),
                  static_cast<std::uint8_t>(from.b + (to.b - from.b) * t)};
      for (int x = x0 + static_cast<int>(left * sx); x < x0 + static_cast<int>(right * sx); ++x) Put(x, y, c);
    }
  }
  // An ellipse of the layout, cut to rows [cut_top, cut_bottom).
  void Ellipse(double cx, double cy, double rx, double ry, Rgb c, double cut_top = -1e9, double cut_bottom = 1e9) const {
    const double top = std::max(cy - ry, cut_top), bottom = std::min(cy + ry, cut_bottom);
    for (int y = y0 + static_cast<int>(top * sy); y < y0 + static_cast<int>(bottom * sy); ++y)
      for (int x = x0 + static_cast<int>((cx - rx) * sx); x <= x0 + static_cast<int>((cx + rx) * sx); ++x) {
        const double dx = ((x - x0 + 0.5) / sx - cx) / rx, dy = ((y - y0 + 0.5) / sy - cy) / ry;
        if (dx * dx + dy * dy <= 1.0) Put(x, y, c);
      }
  }
  // A five-pointed star of outer radius r.
  void Star(double cx, double cy, double r, Rgb c) const {
    for (int y = y0 + static_cast<int>((cy - r) * sy); y <= y0 + static_cast<int>((cy + r) * sy); ++y)
      for (int x = x0 + static_cast<int>((cx - r) * sx); x <= x0 + static_cast<int>((cx + r) * sx); ++x) {
        const double dx = (x - x0 + 0.5) / sx - cx, dy = (y - y0 + 0.5) / sy - cy;
        const double angle = std::atan2(dx, -dy);
        // Distance from the centre to the star's edge along this angle: the tips at the five
        // directions, the notches between them at 0.4 r.
        const double sector = std::fmod(angle + 2 * kPi, 2 * kPi / 5) - kPi / 5;
        const double edge = r * (0.4 + 0.6 * (1 - std::abs(sector) / (kPi / 5)));
        if (std::sqrt(dx * dx + dy * dy) <= edge) Put(x, y, c);
      }
  }
};

Rgb Mix(Rgb a, Rgb b, double t) {
  return Rgb{static_cast<std::uint8_t>(a.r + (b.r - a.r) * t), static_cast<std::uint8_t>(a.g + (b.g - a.g) * t),
             static_cast<std::uint8_t>(a.b + (b.b - a.b) * t)};
}
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kSkin{244, 214, 192};
// The heroines' colours: hair and clothes of Yui, Kana, Mio and Saki.
constexpr Rgb kHair[4] = {{90, 50, 40}, {40, 40, 70}, {200, 150, 70}, {120, 60, 110}};
constexpr Rgb kClothes[4] = {{192, 128, 112}, {90, 120, 190}, {110, 170, 110}, {190, 110, 160}};

std::uint32_t Seed(Rgb c) { return (c.r * 73856093u) ^ (c.g * 19349663u) ^ (c.b * 83492791u); }
std::uint32_t NextRandom(std::uint32_t* s) {
  *s = *s * 1664525u + 1013904223u;
  return *s >> 8;
}

// Stars over the sky, only where the layout keeps no probe: x from 260 to 620, y from 20 to 280.
void Stars(const ArtCanvas& c, Rgb base, int count) {
  std::uint32_t s = Seed(base);
  for (int i = 0; i < count; ++i) {
    const double x = 260 + NextRandom(&s) % 360, y = 20 + NextRandom(&s) % 260;
    const double r = 2 + NextRandom(&s) % 3;
    c.Ellipse(x, y, r, r, Mix(base, kWhite, 0.8));
  }
}

void Moon(const ArtCanvas& c, Rgb base, double x, double y) {
  c.Ellipse(x, y, 64, 64, Mix(base, Rgb{255, 250, 220}, 0.9));
  c.Ellipse(x + 24, y - 14, 54, 54, base);
}

// The floor below y 560 from x 260 on: the left fifth stays the fill.
void Floor(const ArtCanvas& c, Rgb top, Rgb bottom) { c.Gradient(260, 560, 1280, 720, top, bottom); }

// A small standing figure of heroine k with its feet at (x, y), h tall.
void Figure(const ArtCanvas& c, int k, double x, double y, double h) {
  c.Rect(x - h * 0.14, y - h * 0.62, x + h * 0.14, y, kClothes[k]);
  c.Ellipse(x, y - h * 0.78, h * 0.15, h * 0.17, kHair[k]);
  c.Ellipse(x, y - h * 0.75, h * 0.11, h * 0.13, kSkin, y - h * 0.8);
}

void DrawPlace(const ArtCanvas& c, std::string_view kind, Rgb base, Rgb accent) {
  if (kind == "night" || kind == "observatory" || kind == "event") {
    Stars(c, base, 40);
    Moon(c, base, 1100, 120);
  }
  if (kind == "night") {
    c.Ellipse(900, 820, 760, 300, Mix(base, kBlack, 0.55), 560);
    for (int x = 300; x < 1280; x += 60) c.Rect(x, 600, x + 6, 680, Mix(base, kWhite, 0.35));
    c.Rect(260, 600, 1280, 608, Mix(base, kWhite, 0.35));
  } else if (kind == "observatory") {
    const Rgb wall = Mix(base, kWhite, 0.55);
    c.Rect(860, 380, 1220, 560, wall);
    c.Ellipse(1040, 380, 180, 170, Mix(wall, kWhite, 0.3), 200, 380);
    c.Rect(1020, 210, 1060, 380, Mix(base, kBlack, 0.4));
    c.Rect(1000, 460, 1080, 560, Mix(base, kBlack, 0.5));
    Floor(c, Mix(base, kBlack, 0.4), Mix(base, kBlack, 0.7));
  } else if (kind == "school") {
    const Rgb wall = Mix(base, kWhite, 0.65);
    c.Rect(840, 240, 1240, 560, wall);
    c.Rect(990, 200, 1090, 240, wall);
    c.Ellipse(1040, 222, 16, 16, Mix(base, kBlack, 0.3));
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 5; ++col)
        c.Rect(866 + 74 * col, 272 + 90 * row, 916 + 74 * col, 322 + 90 * row, Mix(base, Rgb{120, 170, 220}, 0.7));
    Floor(c, Rgb{150, 140, 120}, Rgb{110, 100, 90});
    c.Rect(300, 480, 330, 560, Mix(wall, kBlack, 0.3));
    c.Rect(610, 480, 640, 560, Mix(wall, kBlack, 0.3));
  } else if (kind == "room" || kind == "clubroom") {
    c.Rect(860, 220, 1220, 500, Mix(base, kBlack, 0.4));
    c.Gradient(872, 232, 1208, 488, accent, Mix(accent, kWhite, 0.4));
    c.Rect(1034, 232, 1046, 488, Mix(base, kBlack, 0.4));
    c.Rect(872, 354, 1208, 364, Mix(base, kBlack, 0.4));
    Floor(c, Rgb{140, 100, 70}, Rgb{100, 70, 50});
    c.Rect(420, 590, 900, 620, Rgb{170, 130, 90});
    c.Rect(440, 620, 460, 720, Rgb{120, 90, 60});
    c.Rect(860, 620, 880, 720, Rgb{120, 90, 60});
    if (kind == "clubroom") {
      c.Rect(300, 480, 310, 560, Rgb{60, 60, 60});
      c.Rect(280, 560, 330, 570, Rgb{60, 60, 60});
      c.Ellipse(340, 460, 70, 16, Rgb{220, 220, 230});
    }
  } else if (kind == "library") {
    static constexpr Rgb kSpines[5] = {{160, 60, 50}, {60, 90, 150}, {70, 130, 80}, {190, 160, 70}, {110, 70, 120}};
    for (int shelf = 0; shelf < 2; ++shelf) {
      const double left = 840 + shelf * 200;
      c.Rect(left, 210, left + 190, 560, Rgb{110, 80, 55});
      for (int row = 0; row < 4; ++row)
        for (int book = 0; book < 9; ++book)
          c.Rect(left + 10 + book * 19, 226 + row * 84, left + 26 + book * 19, 290 + row * 84 - (book % 3) * 6,
                 kSpines[(book + row + shelf) % 5]);
    }
    Floor(c, Rgb{120, 95, 70}, Rgb{90, 70, 50});
    c.Rect(420, 600, 820, 624, Rgb{150, 110, 75});
  } else if (kind == "street") {
    static constexpr double kHouses[4][3] = {{840, 300, 940}, {950, 250, 1060}, {1070, 330, 1150}, {1160, 280, 1240}};
    for (const auto& house : kHouses) {
      c.Rect(house[0], house[1], house[2], 560, Mix(base, kWhite, 0.4));
      for (double y = house[1] + 24; y < 520; y += 60)
        c.Rect(house[0] + 16, y, house[0] + 40, y + 28, accent);
    }
    Floor(c, Rgb{90, 90, 95}, Rgb{60, 60, 65});
    for (int x = 300; x < 1280; x += 120) c.Rect(x, 636, x + 60, 644, kWhite);
  } else if (kind == "river") {
    for (int i = 0; i < 6; ++i) c.Rect(840 + 66 * i, 420 - (i % 3) * 40, 896 + 66 * i, 560, Mix(base, kBlack, 0.35));
    c.Gradient(260, 560, 1280, 640, Rgb{70, 110, 160}, Rgb{40, 70, 120});
    c.Rect(260, 640, 1280, 720, Rgb{90, 120, 70});
    for (int x = 300; x < 1280; x += 90) c.Rect(x, 590 + (x % 3) * 12, x + 40, 594 + (x % 3) * 12, Rgb{150, 180, 220});
  }
}

// The composition of an event picture, chosen by the fill: the heroines' places on the hill.
void DrawEvent(const ArtCanvas& c, Rgb base) {
  std::uint32_t s = Seed(base);
  c.Ellipse(800, 840, 620, 300, Mix(base, kBlack, 0.6), 560);
  const int first = static_cast<int>(NextRandom(&s) % 4), count = 1 + static_cast<int>(NextRandom(&s) % 4);
  // They stand on the hill's crest, their feet above y 569: the picture viewer's controls cover
  // the left of the picture below that.
  for (int i = 0; i < count; ++i) Figure(c, (first + i) % 4, 600 + 130 * i + (NextRandom(&s) % 30), 566, 200);
  if (NextRandom(&s) % 2 == 0) {
    // A telescope beside them.
    c.Rect(1100, 470, 1108, 578, Rgb{70, 70, 80});
    c.Ellipse(1120, 450, 70, 14, Rgb{220, 220, 230});
  } else {
    // Fireworks over the right of the sky.
    const Rgb colours[3] = {{250, 120, 120}, {250, 220, 120}, {140, 200, 250}};
    for (int k = 0; k < 3; ++k) {
      const double cx = 900 + 110 * k, cy = 300 + 50 * (k % 2);
      for (int ray = 0; ray < 12; ++ray) {
        const double a = ray * kPi / 6;
        c.Ellipse(cx + 60 * std::cos(a), cy + 60 * std::sin(a), 6, 6, colours[k]);
      }
    }
  }
}

// A standing heroine filling the cell: hair (accent), face, clothes (fill).
void DrawPerson(const ArtCanvas& c, Rgb clothes, Rgb hair) {
  // Drawn on a 400 x 690 layout.
  c.Ellipse(200, 140, 118, 130, hair);
  c.Rect(82, 140, 318, 330, hair);
  c.Rect(170, 220, 230, 262, kSkin);
  c.Ellipse(200, 148, 80, 92, kSkin);
  c.Ellipse(200, 100, 96, 60, hair, 0, 96);
  c.Ellipse(170, 160, 10, 14, Mix(hair, kBlack, 0.5));
  c.Ellipse(230, 160, 10, 14, Mix(hair, kBlack, 0.5));
  c.Rect(188, 200, 212, 204, Rgb{200, 110, 110});
  // The body: shoulders, the torso down to the hem, the arms a shade darker.
  c.Ellipse(200, 290, 130, 44, clothes);
  c.Rect(80, 290, 320, 690, clothes);
  c.Rect(56, 300, 92, 560, Mix(clothes, kBlack, 0.2));
  c.Rect(308, 300, 344, 560, Mix(clothes, kBlack, 0.2));
  c.Ellipse(74, 570, 20, 20, kSkin);
  c.Ellipse(326, 570, 20, 20, kSkin);
  c.Ellipse(200, 262, 26, 18, Mix(hair, kWhite, 0.3));
}

}  // namespace

bool IsArtKind(std::string_view kind) {
  return std::find(kArtKinds.begin(), kArtKinds.end(), kind) != kArtKinds.end();
}

Point ArtProbe(const PictureEntry& entry) {
  const int cw = entry.width / entry.columns, ch = entry.height / entry.rows;
  // In the body of a person (below the ribbon, between the arms); at the top left of anything
  // else, in the fill the drawing keeps free.
  if (entry.art == "person") return Point{cw / 2, ch * 55 / 100};
  if (entry.art == "eyes") return Point{cw * 3 / 4, ch * 3 / 4};
  // In the disc of the mark, between its ring and its star, at mid-height of either half.
  if (entry.art == "emblem") return Point{std::max(0, cw - kEmblemRadius - 30), ch / 2};
  // Below the title plate's clear top, right of its rounded corner.
  if (entry.art == "title") return Point{cw * 24 / 612, ch * (kTitleTop + 12) / 200};
  // Rounded corners (a title plate, a mark) are cut away: the point moves right to where the
  // cut ends along its row.
  const int x = entry.alpha == AlphaKind::kRound ? std::max(cw / 32, std::min({entry.alpha_size, cw / 2, ch / 2})) : cw / 32;
  return Point{std::max(1, x), std::max(1, ch / 18)};
}

void DrawArt(Picture* picture, const PictureEntry& entry) {
  const int cw = entry.width / entry.columns, ch = entry.height / entry.rows;
  for (int row = 0; row < entry.rows; ++row)
    for (int column = 0; column < entry.columns; ++column) {
      const Rgb base = CellColour(entry, column, row);
      ArtCanvas c{picture, column * cw, row * ch, cw, ch, cw / 1280.0, ch / 720.0, nullptr};
      if (entry.art == "person") {
        c.sx = cw / 400.0;
        c.sy = ch / 690.0;
        if (entry.alpha == AlphaKind::kShape) c.shape = &picture->shape;
        DrawPerson(c, base, entry.accent);
      } else if (entry.art == "eyes") {
        // One cell of the eye-blink sheet: open, half, closed, half.
        c.sx = cw / 64.0;
        c.sy = ch / 64.0;
        const double open = column % 2 == 1 ? 0.5 : (column == 2 ? 0.1 : 1.0);
        c.Ellipse(20, 22, 9, 12 * open + 1, Mix(entry.accent, kBlack, 0.5));
        c.Ellipse(44, 22, 9, 12 * open + 1, Mix(entry.accent, kBlack, 0.5));
      } else if (entry.art == "title") {
        c.sx = cw / 612.0;
        c.sy = ch / 200.0;
        // The plate leaves the cell's top kTitleTop rows clear (the picture's alpha "shape" shows
        // the screen there), its corners rounded.
        if (entry.alpha == AlphaKind::kShape) c.shape = &picture->shape;
        const Rgb from = Mix(base, kBlack, 0.4), to = Mix(base, entry.accent, 0.5);
        constexpr double r = 24;
        for (int y = c.y0 + static_cast<int>(kTitleTop * c.sy); y < c.y0 + ch; ++y)
          for (int x = c.x0; x < c.x0 + cw; ++x) {
            const double lx = (x - c.x0 + 0.5) / c.sx, ly = (y - c.y0 + 0.5) / c.sy;
            const double dx = std::max({0.0, r - lx, lx - (612 - r)}), dy = std::max({0.0, kTitleTop + r - ly, ly - (200 - r)});
            if (dx * dx + dy * dy <= r * r) c.Put(x, y, Mix(from, to, (ly - kTitleTop) / (200 - kTitleTop)));
          }
        for (int i = 0; i < 7; ++i) c.Star(40 + 88 * i, 36 + (i % 2) * 140, 10, Mix(entry.accent, kWhite, 0.6));
      } else if (entry.art == "logo") {
        c.sx = c.sy = ch / 160.0;
        c.Ellipse(80, 80, 64, 64, entry.accent);
        c.Ellipse(80, 80, 54, 54, base);
        c.Star(80, 80, 48, entry.accent);
      } else if (entry.art == "check") {
        // On a 32 x 32 square: a light box, dark inside, and the tick.
        c.sx = c.sy = ch / 32.0;
        c.Rect(5, 5, 27, 27, Mix(base, kWhite, 0.8));
        c.Rect(7, 7, 25, 25, Mix(base, kBlack, 0.5));
        if (row == 2 || row == 3)
          for (int i = 0; i <= 10; ++i) {
            c.Ellipse(10 + 0.5 * i, 16 + 0.6 * i, 1.6, 1.6, Mix(entry.accent, kWhite, 0.2));
            c.Ellipse(15 + 0.8 * i, 22 - 1.2 * i, 1.6, 1.6, Mix(entry.accent, kWhite, 0.2));
          }
      } else if (entry.art == "emblem") {
        // Pixel for pixel: a disc of the cell's colour with a ring and a star, centred on the
        // cells' joint (cell 0's bottom edge, cell 1's top edge).
        c.sx = c.sy = 1.0;
        if (entry.alpha == AlphaKind::kShape) c.shape = &picture->shape;
        const double cx = cw - kEmblemRadius - 4, cy = row == 0 && column == 0 ? ch : 0;
        c.Ellipse(cx, cy, kEmblemRadius, kEmblemRadius, entry.accent);
        c.Ellipse(cx, cy, kEmblemRadius - 8, kEmblemRadius - 8, base);
        c.Star(cx, cy, kEmblemRadius * 0.64, entry.accent);
      } else if (entry.art == "event") {
        DrawPlace(c, "event", base, entry.accent);
        DrawEvent(c, base);
      } else {
        c.keep_band = true;
        DrawPlace(c, entry.art, base, entry.accent);
      }
    }
}

}  // namespace picgen
