// The text engine behind GDI fonts: fontconfig picks the file, FreeType renders grey coverage.
// FreeType faces are not thread-safe, so one lock guards the library, the faces and the glyph
// cache; each call converts, measures and rasterises under it.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/text_encoding.h"

namespace platform::gdi {
namespace {

// Turns Shift-JIS text and a font description into glyph coverage blended onto a pixel target, or
// into a width and height without drawing. MeasureText and DrawText take the same path: face name
// to file, file to open face, requested height to pixel metrics, and characters to cached glyphs,
// so measured and drawn advances agree. The state behind this sits in one Engine made on first
// use, and the helpers that receive it expect its mutex to be held already. When no face can be
// opened, the extent is zero and nothing is drawn.
struct Face {
  FT_Face face = nullptr;
  long ascent = 0;   // font units, above the baseline
  long descent = 0;  // font units, below the baseline (positive)
  long units_per_em = 1;
};

// The face is identified by its address, which holds because faces live in a std::map whose nodes
// do not move and are not erased here. Both em sizes belong to the key since a requested width can
// stretch a font horizontally.
struct GlyphKey {
  const Face* face;
  long em_x;
  long em_y;
  bool bold;
  char32_t code;
  bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    size_t h = std::hash<const void*>()(k.face);
    for (long v : {k.em_x, k.em_y, static_cast<long>(k.bold), static_cast<long>(k.code)})
      h = h * 1000003u ^ std::hash<long>()(v);
    return h;
  }
};

struct Glyph {
  int advance = 0;
  int left = 0;  // from the pen to the bitmap's left column
  int top = 0;   // from the baseline up to the bitmap's top row
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> coverage;
};

// At this count GlyphFor empties the whole cache instead of evicting single glyphs.
constexpr size_t kGlyphCacheLimit = 8192;

struct Engine {
  std::mutex mutex;
  FT_Library library = nullptr;
  FcConfig* fontconfig = nullptr;
  std::map<std::string, std::string> file_of_face;  // Shift-JIS face name -> file
  std::map<std::string, Face> faces;                // file -> face
  std::unordered_map<GlyphKey, Glyph, GlyphKeyHash> glyphs;
};

Engine& E() {
  static Engine* engine = new Engine;  // lives to the end: text may be drawn during exit
  return *engine;
}

std::string StripSpaces(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == ' ') continue;
    // Comparing at every byte cannot match inside another character, because a UTF-8 lead byte is
    // never a continuation byte. The two skipped here and the one in the loop header drop all
    // three bytes.
    if (utf8.compare(i, 3, "\xE3\x80\x80") == 0) {  // ideographic space
      i += 2;
      continue;
    }
    out += utf8[i];
  }
  return out;
}

// The family fontconfig is asked for, from the face name the program gives.
const char* FamilyFor(const std::string& sjis_face) {
  // Spaces go before the comparison, so spellings that differ only in spacing find the same table
  // row.
  const std::string name = StripSpaces(SjisToUtf8(sjis_face));
  struct Map {
    const char* face;
    const char* family;
  };
  static const Map kMap[] = {
      {"\xEF\xBC\xAD\xEF\xBC\xB3\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "IPAGothic"},
      {"\xEF\xBC\xAD\xEF\xBC\xB3\xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF",
       "IPAPGothic"},
      {"\xEF\xBC\xAD\xEF\xBC\xB3\xE6\x98\x8E\xE6\x9C\x9D", "IPAMincho"},
      {"\xEF\xBC\xAD\xEF\xBC\xB3\xEF\xBC\xB0\xE6\x98\x8E\xE6\x9C\x9D", "IPAPMincho"},
  };
  for (const Map& m : kMap)
    if (name == m.face) return m.family;
  // Other names are not passed to fontconfig; they get this family whatever they ask for.
  return "IPAGothic";
}

std::string MatchFile(Engine& e, const char* family) {
  if (e.fontconfig == nullptr) {
    e.fontconfig = FcInitLoadConfigAndFonts();
    if (e.fontconfig == nullptr) return {};
  }
  std::string file;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  // Both substitutions must run before FcFontMatch, which expects a completed pattern. It returns
  // the nearest font, not necessarily the family asked for.
  FcConfigSubstitute(e.fontconfig, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(e.fontconfig, pattern, &result);
  if (match != nullptr) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
      // The Debian alternatives are symbolic links; name the real file.
      char* real = realpath(reinterpret_cast<const char*>(path), nullptr);
      // path points into match, so it is copied before FcPatternDestroy. If realpath fails, the
      // unresolved path is kept. Resolved names also let two links to one file share a Face.
      file = real ? real : reinterpret_cast<const char*>(path);
      std::free(real);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

const std::string& FileFor(Engine& e, const std::string& sjis_face) {
  auto it = e.file_of_face.find(sjis_face);
  if (it != e.file_of_face.end()) return it->second;
  std::string file = MatchFile(e, FamilyFor(sjis_face));
  if (file.empty()) file = MatchFile(e, "IPAGothic");
  // An empty result is stored too, so a name that found nothing is not looked up again.
  return e.file_of_face.emplace(sjis_face, file).first->second;
}

const Face* FaceFor(Engine& e, const std::string& sjis_face) {
  const std::string& file = FileFor(e, sjis_face);
  if (file.empty()) return nullptr;
  auto it = e.faces.find(file);
  if (it != e.faces.end()) return it->second.face ? &it->second : nullptr;
  // The entry exists before the library and the file are opened. On failure it stays with a null
  // face, and the lookup above then answers null without another attempt.
  Face& f = e.faces[file];
  if (e.library == nullptr && FT_Init_FreeType(&e.library) != 0) return nullptr;
  if (FT_New_Face(e.library, file.c_str(), 0, &f.face) != 0) {
    f.face = nullptr;
    return nullptr;
  }
  f.units_per_em = std::max<long>(f.face->units_per_EM, 1);
  // The cell of GDI is the Windows ascent plus descent where the font gives them.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f.face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    f.ascent = os2->usWinAscent;
    f.descent = os2->usWinDescent;
  } else {
    f.ascent = f.face->ascender;
    f.descent = -f.face->descender;
  }
  // MetricsFor divides by ascent plus descent, so the sum must be positive. With 1000 units per em
  // the fallback is 875 above and 125 below the baseline.
  if (f.ascent + f.descent <= 0) {
    f.ascent = f.units_per_em * 7 / 8;
    f.descent = f.units_per_em / 8;
  }
  return &f;
}

// Pixel geometry of one font at its size.
struct Metrics {
  int cell = 0;     // cell height in pixels
  int ascent = 0;   // baseline below the cell top
  long em_x = 0;    // 26.6 pixels
  long em_y = 0;
  bool bold = false;
};

// A positive height is the cell height, a negative one the em height, and 0 means a 12-pixel cell.
// With 1000 units per em, ascent 900 and descent 300, height -20 gives a cell of 20 * 1200 / 1000
// = 24, em_y of 1280 (20 pixels in 26.6) and an ascent of 18.
Metrics MetricsFor(const Face& f, const FontDesc& desc) {
  Metrics m;
  const double span = static_cast<double>(f.ascent + f.descent);
  if (desc.height > 0) {
    m.cell = desc.height;
  } else if (desc.height < 0) {
    m.cell = static_cast<int>(std::lround(-static_cast<double>(desc.height) * span / f.units_per_em));
  } else {
    m.cell = 12;
  }
  m.cell = std::clamp(m.cell, 1, 4096);
  m.em_y = std::max(1L, std::lround(m.cell * 64.0 * f.units_per_em / span));
  // The requested width is that of a half-width character, so the em is twice as wide: 6 becomes 6
  // * 128 = 768, or 12 pixels in 26.6. Without a width the glyphs keep their natural proportions.
  m.em_x = desc.width > 0 ? std::min<long>(static_cast<long>(desc.width) * 128, 4096L * 64) : m.em_y;
  m.ascent = static_cast<int>(std::lround(m.cell * f.ascent / span));
  m.bold = desc.weight >= 600;
  return m;
}

bool IsHalfWidth(char32_t c) { return c < 0x100 || (c >= 0xFF61 && c <= 0xFF9F); }

// The returned reference lasts only until the next call, which may clear the cache. Inserting
// alone does not move entries of an unordered_map.
const Glyph& GlyphFor(Engine& e, const Face& f, const Metrics& m, char32_t code) {
  GlyphKey key{&f, m.em_x, m.em_y, m.bold, code};
  auto it = e.glyphs.find(key);
  if (it != e.glyphs.end()) return it->second;
  if (e.glyphs.size() >= kGlyphCacheLimit) e.glyphs.clear();
  Glyph g;
  // At 72 dpi a point is one pixel, so the 26.6 values are pixel sizes. The size is state of the
  // shared FT_Face and must be set again before each load, as another font may have used the face
  // since.
  FT_Set_Char_Size(f.face, m.em_x, m.em_y, 72, 72);
  const FT_UInt index = FT_Get_Char_Index(f.face, code);
  bool drawn = false;
  if (index != 0 && FT_Load_Glyph(f.face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
    FT_GlyphSlot slot = f.face->glyph;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // Strokes thicken only horizontally, by em_y / 24 but at least half a pixel (32). The
      // advance was taken before this, so bold text is as wide as normal text.
      if (m.bold) FT_Outline_EmboldenXY(&slot->outline, std::max(m.em_y / 24, 32L), 0);
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
          slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        const FT_Bitmap& b = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(b.width);
        g.rows = static_cast<int>(b.rows);
        // Rows are copied one by one into a packed block because FreeType's pitch can differ from
        // the width.
        g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
        for (int y = 0; y < g.rows; ++y)
          for (int x = 0; x < g.width; ++x)
            g.coverage[static_cast<size_t>(y) * g.width + x] = b.buffer[y * b.pitch + x];
      }
    }
    // A loaded glyph without a bitmap, such as a blank, still counts as drawn and keeps the font's
    // own advance.
    drawn = true;
  }
  if (!drawn) {
    // No glyph: the character's normal width and no ink.
    const long em = (m.em_x + 32) >> 6;
    g.advance = static_cast<int>(IsHalfWidth(code) ? em / 2 : em);
  }
  return e.glyphs.emplace(key, std::move(g)).first->second;
}

// The lead byte gives the number of continuation bytes, each adding six bits: E3 81 82 starts as
// 3, becomes 0xC1, then 0x3042. A sequence cut off at the end is dropped.
std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    if (i + n >= s.size()) break;  // a cut sequence
    for (int k = 1; k <= n; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out += cp;
    i += n + 1;
  }
  return out;
}

std::u32string Decode(const char* sjis, int length) {
  if (sjis == nullptr || length <= 0) return {};
  return DecodeUtf8(SjisToUtf8(std::string_view(sjis, static_cast<size_t>(length))));
}

}  // namespace

std::string FontFileFor(const std::string& sjis_face) {
  Engine& e = E();
  std::lock_guard lock(e.mutex);
  return FileFor(e, sjis_face);
}

TextExtent MeasureText(const FontDesc& font, const char* sjis, int length) {
  const std::u32string text = Decode(sjis, length);
  Engine& e = E();
  std::lock_guard lock(e.mutex);
  const Face* f = FaceFor(e, font.face);
  TextExtent extent;
  if (f == nullptr) return extent;
  const Metrics m = MetricsFor(*f, font);
  extent.height = m.cell;
  for (char32_t c : text) extent.width += GlyphFor(e, *f, m, c).advance;
  return extent;
}

void DrawText(const FontDesc& font, const PixelTarget& target, int x, int y, const char* sjis,
              int length, COLORREF text_color, COLORREF bk_color, bool opaque) {
  if (!target.valid()) return;
  const std::u32string text = Decode(sjis, length);
  Engine& e = E();
  std::lock_guard lock(e.mutex);
  const Face* f = FaceFor(e, font.face);
  if (f == nullptr) return;
  const Metrics m = MetricsFor(*f, font);
  // The background needs the full width first, so the advances are summed in a pass of their own.
  // Filling per character instead would erase ink that reaches over from the previous glyph.
  if (opaque) {
    int width = 0;
    for (char32_t c : text) width += GlyphFor(e, *f, m, c).advance;
    target.FillRect(x, y, x + width, y + m.cell, bk_color);
  }
  const int ink[3] = {GetBValue(text_color), GetGValue(text_color), GetRValue(text_color)};
  const int baseline = y + m.ascent;
  int pen = x;
  for (char32_t c : text) {
    const Glyph& g = GlyphFor(e, *f, m, c);
    // left and top may place ink outside the advance cell, even left of x, so each pixel is
    // clipped against the target rather than the cell.
    const int gx = pen + g.left, gy = baseline - g.top;
    for (int row = 0; row < g.rows; ++row) {
      const int ty = gy + row;
      if (ty < 0 || ty >= target.height) continue;
      for (int col = 0; col < g.width; ++col) {
        const int tx = gx + col;
        const int cover = g.coverage[static_cast<size_t>(row) * g.width + col];
        if (cover == 0 || tx < 0 || tx >= target.width) continue;
        // Adding 127 rounds the division by 255: black ink at coverage 128 over 255 gives (255 *
        // 127 + 127) / 255 = 127, and coverage 255 gives exactly the ink.
        std::uint8_t px[3];
        target.Read(tx, ty, px);
        for (int k = 0; k < 3; ++k)  // linear mix, no gamma
          px[k] = static_cast<std::uint8_t>((ink[k] * cover + px[k] * (255 - cover) + 127) / 255);
        target.Write(tx, ty, px);
      }
    }
    pen += g.advance;
  }
}

}  // namespace platform::gdi

// The leak checker's suppressions for fontconfig live with the window component's.
