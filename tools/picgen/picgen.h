// Our picture writer: 24-bit bitmaps (rows bottom-up, uncompressed) and ".alp" alpha planes
// (width x height bytes, rows top-down) from a small text table, one picture a line.
// Every cell of the picture's grid gets its own colour and an outline, its caption and, when
// the line names one, a drawing (art); each keeps a flat patch of its colour at its probe point,
// so a test can tell which cell of which picture is drawn. Used by the picgen command and tests.
//
// Table line:  name  WxH  CxR  fill  alpha  [tag]
//   name   the file in the game folder, Windows form ("obj\d000_004.bmp")
//   WxH    picture size in pixels; CxR  the cell grid (columns x rows)
//   fill   #RRGGBB  the base colour of cell (0, 0); other cells vary from it
//          name     the same, a colour derived from the picture's name (NameColour)
//          rule     a grey ramp, black at the left edge to white at the right (no label)
//   alpha  -        no ".alp" plane
//          N        a plane of the constant N (0..255)
//          round:R  opaque cells with corners of radius R cut away (0 outside)
//          frame:W:N  opaque within W pixels of the picture's edge, N inside
//          glow:N   soft: N at each cell's centre falling to 0 at its edge (hover effects
//                   drawn over buttons, which show through)
//          shape    opaque where the drawing (art) painted, 0 elsewhere (standing pictures)
//          rule     the plane holds the grey of the rule ramp
//   tag    a name for the picture (letters, digits, "_", "-", "."), never drawn; the file's
//          base name when absent
//   jp=A|B|...  Japanese captions (UTF-8), one a column (cycled when fewer), drawn centred in
//          each cell with the player's own text rendering; "_" stands for a blank
//   art=KIND[:#RRGGBB]  a drawing over the fill (picgen_art.cpp lists the kinds), with an
//          optional second colour
//   text=X,Y:A|X,Y:B|...  words (UTF-8), each with its top left at (X, Y) of the picture, in
//          glyphs kTextHeight high inked as a caption: names written on a panel beside its rows
// "//" starts a comment; blank lines are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace picgen {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

enum class Fill { kCells, kRule };
enum class AlphaKind { kNone, kConstant, kRound, kFrame, kGlow, kShape, kRule };

struct PictureEntry {
  std::string name;
  int width = 0, height = 0;
  int columns = 1, rows = 1;
  Fill fill = Fill::kCells;
  Rgb base;
  AlphaKind alpha = AlphaKind::kNone;
  int alpha_value = 255;  // constant plane, or the inside of a frame
  int alpha_size = 0;     // corner radius, or frame width
  std::string tag;
  std::vector<std::string> captions;  // UTF-8
  std::string art;                    // empty: no drawing
  Rgb accent{255, 255, 255};          // the drawing's second colour
  struct Text {
    int x = 0, y = 0;
    std::string words;  // UTF-8
  };
  std::vector<Text> texts;
};

// The glyph height of a picture's words (text=): legible still at the 800-wide window's scale.
inline constexpr int kTextHeight = 22;

// The largest side a picture may have.
inline constexpr int kMaxSide = 8192;

// The base colour of a "name" fill: a hash of the name, every channel within 48..175.
Rgb NameColour(std::string_view name);

// Reads one table line. Blank and comment lines give true with `*is_picture` false.
bool ParseLine(std::string_view line, PictureEntry* entry, bool* is_picture, std::string* error);

// Every picture of a table; false with one "source:line: message" line per error.
bool ParseTable(std::string_view text, const std::string& source_name, std::vector<PictureEntry>* entries,
                std::string* errors);

// A made picture: pixels top-down as blue, green, red (3 bytes each, no padding); the alpha
// plane (width x height, top-down) is empty when the entry has none.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bgr;
  std::vector<std::uint8_t> alpha;
  std::vector<std::uint8_t> shape;  // where a drawing painted (alpha "shape"), as the plane
};

// The fill colour of a cell: rows 0..4 of a button sheet (normal, mouse-over, selected,
// selected mouse-over, disabled) grow lighter, darker or greyer; columns shift the tint. Never
// pure green, which keyed loads make transparent.
Rgb CellColour(const PictureEntry& entry, int column, int row);

Picture Render(const PictureEntry& entry);

// Draws each cell's caption (picgen_caption.cpp), through the platform's text output, clear of
// the probe point. Cells too small for a legible caption keep none.
void DrawCaptions(Picture* picture, const PictureEntry& entry);
// The entry's words (text=): whether each fits the picture where it stands (false, with a
// message, when one would be cut), and their drawing.
bool TextsFit(const PictureEntry& entry, std::string* error);
void DrawTexts(Picture* picture, const PictureEntry& entry);

// Whether `kind` names a drawing, and draws it over the filled picture (picgen_art.cpp).
bool IsArtKind(std::string_view kind);
void DrawArt(Picture* picture, const PictureEntry& entry);

// The probe point of every cell, from the cell's corner: the same for all cells of a picture.
// Off the outline, the caption and the drawing.
struct Point {
  int x = 0, y = 0;
};
Point ProbeOffset(const PictureEntry& entry);
// The probe point of a drawing's cells (picgen_art.cpp): a place the drawing leaves flat.
Point ArtProbe(const PictureEntry& entry);
// Whether the cells are outlined (buttons; not small cells, nor drawings).
bool HasOutline(const PictureEntry& entry);

// A point of each cell that shows its flat fill.
struct Probe {
  int column = 0, row = 0;
  int x = 0, y = 0;  // in the picture, top-down
  Rgb colour;
};
// Every cell's probe; none for a rule fill, which has no flat cells.
std::vector<Probe> Probes(const PictureEntry& entry);
// One manifest line a probe: "name column row x y RRGGBB".
std::string ManifestLines(const PictureEntry& entry);

// The bitmap file image: 14-byte file header, 40-byte info header, rows bottom-up padded to 4.
std::vector<std::uint8_t> EncodeBmp(const Picture& picture);

// The host path of a game-folder name below `out_dir` ("obj\a.bmp" -> out_dir/obj/a.bmp);
// empty for an absolute name or one that climbs out with "..".
std::string HostPath(const std::string& out_dir, const std::string& name);
// The ".alp" beside a bitmap name ("obj\a.bmp" -> "obj\a.alp").
std::string AlphaName(const std::string& name);

// Writes the bitmap and its plane (removing a stale plane when the entry has none), each
// through a temporary file renamed into place.
bool WritePicture(const PictureEntry& entry, const std::string& out_dir, std::string* error);

}  // namespace picgen
