/*
 * Turns table text into checked picture entries, renders an entry in memory and writes it as a
 * bitmap with an optional alpha plane. ParseTable feeds ParseLine, which hands over an entry only
 * when every column is valid; the later steps rely on those checks and do not repeat them.
 * WritePicture then takes the entry through Render and EncodeBmp to disk. Render and the manifest
 * both get their points from Probes and their colours from CellColour, so a change to either moves
 * the picture and the expected values together. No state is kept between pictures.
 */
#include "picgen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/gdi/gdi.h"

namespace picgen {
namespace {

// The tokens are views into the line, so the caller must keep its text alive while it uses them. A
// carriage return counts as a blank, which lets tables with Windows line ends parse unchanged.
std::vector<std::string_view> SplitTokens(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    // Tested only where a token starts: "a //b" ends after "a", while "a//b" stays one token.
    if (line.compare(i, 2, "//") == 0) break;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// Takes plain digits without a sign and leaves the output untouched on failure. The limit of nine
// digits comes before the arithmetic: 999999999 still fits an int, so the sum cannot overflow
// before the range check.
bool ParseInt(std::string_view s, int low, int high, int* out) {
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

// Splits at the first "x". "64x32" gives 64 and 32; "64x32x2" fails because the second half still
// holds an "x". The first output may already be set when the second number fails.
bool ParsePair(std::string_view s, int low, int high, int* a, int* b) {
  size_t x = s.find('x');
  return x != std::string_view::npos && ParseInt(s.substr(0, x), low, high, a) &&
         ParseInt(s.substr(x + 1), low, high, b);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseColour(std::string_view s, Rgb* out) {
  if (s.size() != 7 || s[0] != '#') return false;
  std::uint8_t v[3];
  for (int i = 0; i < 3; ++i) {
    int hi = HexDigit(s[1 + 2 * i]), lo = HexDigit(s[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    v[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  *out = Rgb{v[0], v[1], v[2]};
  return true;
}

// Sets the kind before the numbers are checked, so a failed call leaves the entry half changed;
// ParseLine passes its local entry and drops it then. "frame:8:128" gives size 8 and value 128.
// Whatever matches no keyword must be a constant from 0 to 255.
bool ParseAlpha(std::string_view s, PictureEntry* entry) {
  if (s == "-") {
    entry->alpha = AlphaKind::kNone;
    return true;
  }
  if (s == "rule") {
    entry->alpha = AlphaKind::kRule;
    return true;
  }
  if (s == "shape") {
    entry->alpha = AlphaKind::kShape;
    return true;
  }
  if (s.starts_with("glow:")) {
    entry->alpha = AlphaKind::kGlow;
    return ParseInt(s.substr(5), 0, 255, &entry->alpha_value);
  }
  if (s.starts_with("round:")) {
    entry->alpha = AlphaKind::kRound;
    return ParseInt(s.substr(6), 0, kMaxSide, &entry->alpha_size);
  }
  if (s.starts_with("frame:")) {
    std::string_view rest = s.substr(6);
    size_t colon = rest.find(':');
    entry->alpha = AlphaKind::kFrame;
    return colon != std::string_view::npos && ParseInt(rest.substr(0, colon), 0, kMaxSide, &entry->alpha_size) &&
           ParseInt(rest.substr(colon + 1), 0, 255, &entry->alpha_value);
  }
  entry->alpha = AlphaKind::kConstant;
  return ParseInt(s, 0, 255, &entry->alpha_value);
}

// "X,Y:WORDS|X,Y:WORDS...", each place inside the largest picture and each word non-empty.
bool ParseTexts(std::string_view list, std::vector<PictureEntry::Text>* texts) {
  // In "10,20:A|10,50:B" the first bar ends item one, and the missing second bar makes item two
  // the last. An empty list or a trailing bar yields an empty item, which is refused.
  for (size_t start = 0;;) {
    const size_t bar = list.find('|', start);
    const std::string_view item = list.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    const size_t comma = item.find(','), colon = item.find(':');
    PictureEntry::Text text;
    // The first comma must come before the first colon, so "5:a,b" is refused instead of taking
    // its comma from the words. Later commas and colons belong to the words.
    if (comma == std::string_view::npos || colon == std::string_view::npos || colon < comma ||
        !ParseInt(item.substr(0, comma), 0, kMaxSide - 1, &text.x) ||
        !ParseInt(item.substr(comma + 1, colon - comma - 1), 0, kMaxSide - 1, &text.y) || colon + 1 == item.size())
      return false;
    text.words = std::string(item.substr(colon + 1));
    texts->push_back(std::move(text));
    if (bar == std::string_view::npos) return true;
    start = bar + 1;
  }
}

// The folder is cut off before the dot is searched, so a dot in a folder name does no harm:
// "obj\d000_004.bmp" gives "d000_004".
std::string DefaultTag(const std::string& name) {
  size_t slash = name.find_last_of("\\/");
  std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  return base;
}

std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

Rgb Darker(Rgb c) { return Rgb{static_cast<std::uint8_t>(c.r / 2), static_cast<std::uint8_t>(c.g / 2), static_cast<std::uint8_t>(c.b / 2)}; }

void Put(Picture& p, int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
  std::uint8_t* px = &p.bgr[(static_cast<size_t>(y) * p.width + x) * 3];
  px[0] = c.b, px[1] = c.g, px[2] = c.r;
}

// Writes beside the target and renames at the end, so a failed write does not leave a cut-off file
// under the final name.
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    *error = "cannot write " + path;
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The close comes first in the condition so that it runs even after a short write. Its result
  // counts too, since buffered bytes may fail only when they are flushed here.
  ok = std::fclose(f) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    std::remove(temp.c_str());
    *error = "cannot write " + path;
  }
  return ok;
}

}  // namespace

Rgb NameColour(std::string_view name) {
  // FNV-1a of the name; each channel kept in the middle range, so labels stay readable.
  std::uint32_t h = 0x811C9DC5u;
  // The cast matters where char is signed: a byte above 127 would otherwise be sign-extended and
  // alter the upper bits of the hash. The name is hashed as written, so a different case or slash
  // gives a different colour.
  for (char c : name) h = (h ^ static_cast<std::uint8_t>(c)) * 0x01000193u;
  return Rgb{static_cast<std::uint8_t>(48 + (h & 0x7F)), static_cast<std::uint8_t>(48 + ((h >> 8) & 0x7F)),
             static_cast<std::uint8_t>(48 + ((h >> 16) & 0x7F))};
}

// Builds the entry in a local and moves it out at the very end, so a failing line leaves the
// caller's entry unchanged. The optional tokens are read first, then the five fixed columns from
// left to right; the first problem found is the one reported.
bool ParseLine(std::string_view line, PictureEntry* entry, bool* is_picture, std::string* error) {
  const std::vector<std::string_view> t = SplitTokens(line);
  *is_picture = false;
  if (t.empty()) return true;
  PictureEntry s;
  // Captions may follow anywhere after the alpha column.
  std::vector<std::string_view> rest;
  for (size_t i = 5; i < t.size(); ++i) {
    if (t[i].starts_with("art=")) {
      const std::string_view art = t[i].substr(4);
      const size_t colon = art.find(':');
      s.art = std::string(art.substr(0, colon));
      // Without a colon the kind is the whole text and the accent keeps its default.
      // "art=room:#203060" splits into "room" and "#203060". When art= is repeated, the last kind
      // wins.
      if (!IsArtKind(s.art) || (colon != std::string_view::npos && !ParseColour(art.substr(colon + 1), &s.accent))) {
        *error = "bad drawing (art=KIND or art=KIND:#RRGGBB): " + std::string(t[i]);
        return false;
      }
      continue;
    }
    if (t[i].starts_with("text=")) {
      if (!ParseTexts(t[i].substr(5), &s.texts)) {
        *error = "bad words (text=X,Y:WORDS|X,Y:WORDS...): " + std::string(t[i]);
        return false;
      }
      continue;
    }
    if (!t[i].starts_with("jp=")) {
      rest.push_back(t[i]);
      continue;
    }
    std::string_view list = t[i].substr(3);
    for (size_t start = 0;;) {
      const size_t bar = list.find('|', start);
      // Empty captions are kept, so that later ones stay with their columns: "A||B" gives three
      // entries, the middle one empty.
      s.captions.emplace_back(list.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
  }
  // One token without a known prefix is the tag; a second is an error. A short line also ends
  // here, before the fixed columns are indexed.
  if (t.size() < 5 || rest.size() > 1) {
    *error = "expected: name WxH CxR fill alpha [tag] [jp=caption|caption...] [art=KIND] [text=X,Y:WORDS|...]";
    return false;
  }
  s.name = std::string(t[0]);
  std::string lower = s.name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (!lower.ends_with(".bmp")) {
    *error = "the name must end in .bmp: " + s.name;
    return false;
  }
  // Called just for its verdict; the folder "." is a dummy, and WritePicture builds the real path.
  if (HostPath(".", s.name).empty()) {
    *error = "the name must stay inside the game folder: " + s.name;
    return false;
  }
  if (!ParsePair(t[1], 1, kMaxSide, &s.width, &s.height)) {
    *error = "bad size (WxH, 1.." + std::to_string(kMaxSide) + "): " + std::string(t[1]);
    return false;
  }
  // The grid limit guarantees that width / columns and height / rows are at least 1. Rendering and
  // probing divide by those cell sizes, so an entry built by hand must keep the same rule.
  if (!ParsePair(t[2], 1, kMaxSide, &s.columns, &s.rows) || s.columns > s.width || s.rows > s.height) {
    *error = "bad grid (CxR, at most one cell a pixel): " + std::string(t[2]);
    return false;
  }
  if (t[3] == "rule") {
    s.fill = Fill::kRule;
  } else if (t[3] == "name") {
    s.base = NameColour(s.name);
  } else if (!ParseColour(t[3], &s.base)) {
    *error = "bad fill (#RRGGBB, name or rule): " + std::string(t[3]);
    return false;
  }
  if (!ParseAlpha(t[4], &s)) {
    *error = "bad alpha (-, N, round:R, frame:W:N, glow:N, shape or rule): " + std::string(t[4]);
    return false;
  }
  s.tag = rest.size() == 1 ? std::string(rest[0]) : DefaultTag(s.name);
  // The default tag is checked as well, so a file name with other characters needs an explicit
  // tag. A misspelt option such as "txt=A" lands here as a tag and is refused for its "=".
  for (char c : s.tag)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.')) {
      *error = "the tag takes letters, digits, \"_\", \"-\" and \".\": " + s.tag;
      return false;
    }
  *entry = std::move(s);
  *is_picture = true;
  return true;
}

// Appends to both outputs and goes on after a bad line. Good entries are therefore added even when
// the result is false, and the caller has to check it before using them.
bool ParseTable(std::string_view text, const std::string& source_name, std::vector<PictureEntry>* entries,
                std::string* errors) {
  bool ok = true;
  int line_no = 0;
  size_t pos = 0;
  // The bound includes the end of the text, so a last line without a newline is read as well.
  // After a final newline this gives one more empty line, which ParseLine accepts as blank.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    ++line_no;
    PictureEntry entry;
    bool is_picture = false;
    std::string error;
    if (!ParseLine(text.substr(pos, end - pos), &entry, &is_picture, &error)) {
      *errors += source_name + ":" + std::to_string(line_no) + ": " + error + "\n";
      ok = false;
    } else if (is_picture) {
      entries->push_back(std::move(entry));
    }
    pos = end + 1;
  }
  return ok;
}

Rgb CellColour(const PictureEntry& entry, int column, int row) {
  static constexpr int kRowPercent[5] = {100, 135, 70, 115, 100};
  const Rgb b = entry.base;
  Rgb c;
  if (row % 5 == 4 && entry.rows >= 5) {
    // Disabled: the grey of the base colour, a little lighter for each column.
    const std::uint8_t grey = Clamp((b.r * 3 + b.g * 6 + b.b) / 10 + 10 * (column % 7));
    c = Rgb{grey, grey, grey};
  } else {
    // Red steps with the column and blue with each group of seven. With base (100, 80, 60), row 1,
    // column 8 gives red 135 + 18 = 153, green 108 and blue 81 + 18 = 99. The pattern repeats
    // after 49 columns. Clamping keeps 200 at 135 percent, which is 270, at 255 instead of
    // wrapping to 14.
    const int f = kRowPercent[row % 5];
    c = Rgb{Clamp(b.r * f / 100 + 18 * (column % 7)), Clamp(b.g * f / 100),
            Clamp(b.b * f / 100 + 18 * ((column / 7) % 7))};
  }
  // Tested after clamping, because a base that is not pure green can become so: (0, 200, 0)
  // reaches (0, 255, 0) in row 1.
  if (c == Rgb{0, 255, 0}) c.g = 254;
  return c;
}

bool HasOutline(const PictureEntry& entry) {
  // Small cells (digits, marks) go without: the outline would box every glyph in.
  const int cw = entry.width / entry.columns, ch = entry.height / entry.rows;
  return entry.art.empty() && cw >= 24 && ch >= 24;
}

Point ProbeOffset(const PictureEntry& entry) {
  const int cw = entry.width / entry.columns, ch = entry.height / entry.rows;
  // The order of the cases matters: a drawing decides its own flat place, even when the cell also
  // has captions.
  if (!entry.art.empty()) return ArtProbe(entry);
  // A small captioned cell (a digit, a mark) keeps its bottom right corner for the probe, clear
  // of the caption; a button keeps the usual point, where tests also click, and the caption's
  // strokes give way to the flat patch there (Render).
  if (!entry.captions.empty() && !HasOutline(entry)) return Point{std::max(0, cw - 2), std::max(0, ch - 2)};
  // A 64 x 64 cell gives (48, 48). The captioned 16 x 20 cell above gives (14, 18), whose 3 x 3
  // patch just reaches the cell's last column and row.
  return Point{cw * 3 / 4, ch * 3 / 4};
}

// Lists the cells row by row. In a 128 x 64 picture of two columns with no drawing, column 1
// starts at x 64 and its probe is at (112, 48).
std::vector<Probe> Probes(const PictureEntry& entry) {
  std::vector<Probe> probes;
  if (entry.fill != Fill::kCells) return probes;
  const int cw = entry.width / entry.columns, ch = entry.height / entry.rows;
  const Point at = ProbeOffset(entry);
  for (int row = 0; row < entry.rows; ++row)
    for (int column = 0; column < entry.columns; ++column)
      probes.push_back({column, row, column * cw + at.x, row * ch + at.y, CellColour(entry, column, row)});
  return probes;
}

std::string ManifestLines(const PictureEntry& entry) {
  std::string out;
  char line[64];
  for (const Probe& p : Probes(entry)) {
    // The numbers are bounded by kMaxSide and fit the buffer easily; the name has no such bound
    // and is joined outside it.
    std::snprintf(line, sizeof line, " %d %d %d %d %02X%02X%02X\n", p.column, p.row, p.x, p.y, p.colour.r, p.colour.g,
                  p.colour.b);
    out += entry.name + line;
  }
  return out;
}

// Works in layers: fill, drawing, captions, words, the flat probe patches and last the alpha
// plane. The patches must follow everything drawn, or a stroke could cover the colour the manifest
// promises; the plane comes last because two of its kinds read the finished pixels or the shape. A
// rule fill skips drawing, captions, words and patches.
Picture Render(const PictureEntry& entry) {
  Picture p;
  p.width = entry.width;
  p.height = entry.height;
  p.bgr.assign(static_cast<size_t>(p.width) * p.height * 3, 0);
  const int cw = entry.width / entry.columns, ch = entry.height / entry.rows;
  if (entry.fill == Fill::kRule) {
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        // Width 256 gives each column its own number as grey. A picture one pixel wide has no ramp
        // to divide by and becomes white.
        const auto g = static_cast<std::uint8_t>(p.width > 1 ? x * 255 / (p.width - 1) : 255);
        Put(p, x, y, Rgb{g, g, g});
      }
  } else {
    // Pixels right of or below the last whole cell (the division's remainder) keep the fill of
    // the nearest cell.
    const bool outline = HasOutline(entry);
    for (int y = 0; y < p.height; ++y) {
      // Without the minimum, leftover pixels would name a cell past the grid: with height 100 and
      // 3 rows, ch is 33 and y 99 gives 3, which becomes row 2.
      const int row = std::min(y / ch, entry.rows - 1);
      for (int x = 0; x < p.width; ++x) {
        const int column = std::min(x / cw, entry.columns - 1);
        const int cx = x - column * cw, cy = y - row * ch;
        Rgb c = CellColour(entry, column, row);
        const bool edge = outline && (cx == 0 || cx == cw - 1 || cy == 0 || cy == ch - 1);
        Put(p, x, y, edge ? Darker(c) : c);
      }
    }
    // Must be sized before DrawArt, which writes its marks into this plane by pixel index.
    if (entry.alpha == AlphaKind::kShape) p.shape.assign(static_cast<size_t>(p.width) * p.height, 0);
    if (!entry.art.empty()) DrawArt(&p, entry);
    if (!entry.captions.empty()) DrawCaptions(&p, entry);
    if (!entry.texts.empty()) DrawTexts(&p, entry);
    // Whatever was drawn, the probe point and its neighbours show the cell's own colour.
    for (const Probe& probe : Probes(entry))
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = probe.x + dx, y = probe.y + dy;
          // Keeps the patch inside its own cell; near an edge, or in a tiny cell, it would
          // otherwise paint over the neighbour.
          if (x >= probe.column * cw && x < (probe.column + 1) * cw && y >= probe.row * ch && y < (probe.row + 1) * ch)
            Put(p, x, y, probe.colour);
        }
  }
  switch (entry.alpha) {
    case AlphaKind::kNone:
      break;
    case AlphaKind::kConstant:
      p.alpha.assign(static_cast<size_t>(p.width) * p.height, static_cast<std::uint8_t>(entry.alpha_value));
      break;
    case AlphaKind::kRule:
      p.alpha.resize(static_cast<size_t>(p.width) * p.height);
      // Copies the blue byte, which on the grey ramp equals the other two.
      for (size_t i = 0; i < p.alpha.size(); ++i) p.alpha[i] = p.bgr[i * 3];
      break;
    case AlphaKind::kFrame:
      p.alpha.resize(static_cast<size_t>(p.width) * p.height);
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
          // The distance to the nearest edge of the whole picture, not of a cell, and 0 on the
          // border itself. A frame of 2 thus makes distances 0 and 1 opaque.
          const int d = std::min({x, y, p.width - 1 - x, p.height - 1 - y});
          p.alpha[static_cast<size_t>(y) * p.width + x] = static_cast<std::uint8_t>(d < entry.alpha_size ? 255 : entry.alpha_value);
        }
      break;
    case AlphaKind::kShape:
      p.alpha = p.shape;
      // A rule fill never sizes the shape, so its plane becomes fully opaque here.
      if (p.alpha.empty()) p.alpha.assign(static_cast<size_t>(p.width) * p.height, 255);
      // The probe patch is part of the shape: a test finds the picture there.
      for (const Probe& probe : Probes(entry)) p.alpha[static_cast<size_t>(probe.y) * p.width + probe.x] = 255;
      break;
    case AlphaKind::kGlow:
      p.alpha.resize(static_cast<size_t>(p.width) * p.height);
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
          // An ellipse inscribed in the cell, fading as the square of the distance from its centre.
          const double dx = (x % cw + 0.5 - cw / 2.0) / (cw / 2.0), dy = (y % ch + 0.5 - ch / 2.0) / (ch / 2.0);
          // Towards a cell's corners the sum passes 1; the floor of 0 is needed because the square
          // below would turn a negative fade bright again.
          const double fade = std::max(0.0, 1.0 - (dx * dx + dy * dy));
          // The added half rounds to the nearest value: with N 200 and a fade of 0.75, 200 *
          // 0.5625 = 112.5 becomes 113.
          p.alpha[static_cast<size_t>(y) * p.width + x] = static_cast<std::uint8_t>(entry.alpha_value * fade * fade + 0.5);
        }
      break;
    case AlphaKind::kRound: {
      p.alpha.resize(static_cast<size_t>(p.width) * p.height);
      // Held to half the cell so that the corner squares on opposite sides cannot overlap.
      const int r = std::min({entry.alpha_size, cw / 2, ch / 2});
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
          const int cx = x % cw;
          const int cy = y % ch;
          // Distance into the corner square, measured from the corner circle's centre.
          const int dx = cx < r ? r - cx : (cx >= cw - r ? cx - (cw - 1 - r) : 0);
          const int dy = cy < r ? r - cy : (cy >= ch - r ? cy - (ch - 1 - r) : 0);
          // Both distances must be positive, so straight edges stay opaque. With r 8 in a 32 x 32
          // cell, pixel (2, 2) gives 36 + 36 = 72, above 64, and is cut; (3, 3) gives 50 and
          // stays.
          const bool outside = dx > 0 && dy > 0 && dx * dx + dy * dy > r * r;
          p.alpha[static_cast<size_t>(y) * p.width + x] = outside ? 0 : 255;
        }
      break;
    }
  }
  return p;
}

std::vector<std::uint8_t> EncodeBmp(const Picture& picture) {
  // Rounds the row up to a multiple of 4: width 5 needs 15 bytes and takes 16.
  const size_t pitch = (static_cast<size_t>(picture.width) * 3 + 3) & ~size_t{3};
  const size_t image = pitch * picture.height;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  fh.bfType = 0x4D42;
  fh.bfSize = static_cast<DWORD>(sizeof(fh) + sizeof(ih) + image);
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  ih.biSize = sizeof(ih);
  ih.biWidth = picture.width;
  // A positive height declares the rows bottom-up, which the flipped copy below has to match.
  ih.biHeight = picture.height;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biCompression = 0;
  ih.biSizeImage = static_cast<DWORD>(image);
  ih.biXPelsPerMeter = 2835;
  ih.biYPelsPerMeter = 2835;
  // The zero fill also sets the padding bytes at the row ends, so equal pictures give equal files.
  std::vector<std::uint8_t> out(sizeof(fh) + sizeof(ih) + image, 0);
  std::memcpy(out.data(), &fh, sizeof(fh));
  std::memcpy(out.data() + sizeof(fh), &ih, sizeof(ih));
  for (int y = 0; y < picture.height; ++y) {
    // File row 0 is the bottom row of the picture.
    std::uint8_t* dst = out.data() + sizeof(fh) + sizeof(ih) + static_cast<size_t>(picture.height - 1 - y) * pitch;
    std::memcpy(dst, picture.bgr.data() + static_cast<size_t>(y) * picture.width * 3, static_cast<size_t>(picture.width) * 3);
  }
  return out;
}

std::string HostPath(const std::string& out_dir, const std::string& name) {
  // A leading slash would be absolute on the host, and a colon could name a drive.
  if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return "";
  std::string rel;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    // Refused wherever it stands, even in "a\..\b.bmp", which would not leave the folder.
    if (part == "..") return "";
    // Empty and "." parts are dropped, so "obj\\.\a.bmp" gives "obj/a.bmp". A name made of nothing
    // else ends up empty and is refused below.
    if (!part.empty() && part != ".") {
      if (!rel.empty()) rel += '/';
      rel += part;
    }
    start = end + 1;
  }
  if (rel.empty()) return "";
  return out_dir + "/" + rel;
}

std::string AlphaName(const std::string& name) {
  size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".alp";
}

// The name and the words are checked before anything touches the disk, so a refused entry leaves
// no folder or file. The bitmap goes first; if the plane then fails, the new bitmap remains.
bool WritePicture(const PictureEntry& entry, const std::string& out_dir, std::string* error) {
  const std::string bmp_path = HostPath(out_dir, entry.name);
  const std::string alp_path = HostPath(out_dir, AlphaName(entry.name));
  if (bmp_path.empty()) {
    *error = "the name must stay inside the game folder: " + entry.name;
    return false;
  }
  if (!TextsFit(entry, error)) return false;
  std::error_code ec;
  // The error code is not examined: if the folder could not be made, opening the file in
  // WriteBytes fails and reports it.
  std::filesystem::create_directories(std::filesystem::path(bmp_path).parent_path(), ec);
  const Picture picture = Render(entry);
  if (!WriteBytes(bmp_path, EncodeBmp(picture), error)) return false;
  if (picture.alpha.empty()) {
    // The error code keeps this from throwing, and a plane that never existed is no failure.
    std::filesystem::remove(alp_path, ec);
    return true;
  }
  return WriteBytes(alp_path, picture.alpha, error);
}

}  // namespace picgen
