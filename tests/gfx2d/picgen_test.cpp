// Pictures of our picture writer, read back by the player's own bitmap reader.
#include "picgen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../files/temp_folder.h"
#include "gfx2d/image_file.h"

namespace {

using LumoGameSDK4th::Base::Graphics::Graphics2D::CImageFile;

picgen::PictureEntry ParsePicgenLine(const std::string& line) {
  picgen::PictureEntry entry;
  bool is_picture = false;
  std::string error;
  EXPECT_TRUE(picgen::ParseLine(line, &entry, &is_picture, &error)) << line << ": " << error;
  EXPECT_TRUE(is_picture) << line;
  return entry;
}

picgen::Rgb PicgenPixelAt(CImageFile& image, int x, int y) {
  SIZE size;
  image.GetSize(&size);
  const BYTE* p = image.GetBits() + static_cast<size_t>(size.cy - 1 - y) * image.GetPitch() + x * 3;
  return picgen::Rgb{p[2], p[1], p[0]};
}

TEST(PicgenTest, ButtonSheetReadsBackCellByCell) {
  TempFolder dir;
  // 7 x 5 cells of 30 x 20 with an odd width, so rows carry padding.
  const picgen::PictureEntry entry = ParsePicgenLine("obj\\sheet.bmp 211x100 7x5 #406080 round:6 // comment");
  EXPECT_EQ(entry.tag, "sheet");
  std::string error;
  ASSERT_TRUE(picgen::WritePicture(entry, ".", &error)) << error;
  CImageFile image;
  ASSERT_TRUE(image.Load("obj\\sheet.bmp"));
  ASSERT_EQ(image.GetBitCount(), 24);
  SIZE size;
  image.GetSize(&size);
  EXPECT_EQ(size.cx, 211);
  EXPECT_EQ(size.cy, 100);
  // The lower-right inside of every cell is its own fill, and no two cells look alike.
  std::vector<picgen::Rgb> seen;
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 7; ++column) {
      const picgen::Rgb want = picgen::CellColour(entry, column, row);
      const picgen::Rgb got = PicgenPixelAt(image, column * 30 + 26, row * 20 + 16);
      EXPECT_EQ(got, want) << column << "," << row;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), want), 0) << column << "," << row;
      seen.push_back(want);
    }
  EXPECT_EQ(picgen::CellColour(entry, 0, 0), (picgen::Rgb{0x40, 0x60, 0x80}));
  // Nothing is written on a cell without a caption: inside its outline it is the plain fill.
  int marked = 0;
  for (int y = 1; y < 19; ++y)
    for (int x = 1; x < 29; ++x) marked += !(PicgenPixelAt(image, 30 + x, 20 + y) == picgen::CellColour(entry, 1, 1));
  EXPECT_EQ(marked, 0);
  // Rounded corners: each cell's corner pixels are cut away, its middle is opaque.
  ASSERT_NE(image.GetAlphaBits(), nullptr);
  const BYTE* alpha = image.GetAlphaBits();
  const int pitch = image.GetAlphaPitch();
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 7; ++column) {
      const int x0 = column * 30, y0 = row * 20;
      EXPECT_EQ(alpha[y0 * pitch + x0], 0);
      EXPECT_EQ(alpha[(y0 + 19) * pitch + x0 + 29], 0);
      EXPECT_EQ(alpha[(y0 + 10) * pitch + x0 + 15], 255);
      EXPECT_EQ(alpha[(y0 + 10) * pitch + x0], 255);
    }
}

TEST(PicgenTest, PlanesAndRuleRamp) {
  TempFolder dir;
  std::string error;
  // A frame plane: opaque along the edge, the given value inside.
  ASSERT_TRUE(picgen::WritePicture(ParsePicgenLine("a/frame.bmp 40x30 1x1 #202020 frame:4:32"), ".", &error));
  CImageFile frame;
  ASSERT_TRUE(frame.Load("a\\frame.bmp"));
  ASSERT_NE(frame.GetAlphaBits(), nullptr);
  EXPECT_EQ(frame.GetAlphaBits()[0], 255);
  EXPECT_EQ(frame.GetAlphaBits()[3 * 40 + 3], 255);
  EXPECT_EQ(frame.GetAlphaBits()[4 * 40 + 4], 32);
  EXPECT_EQ(frame.GetAlphaBits()[29 * 40 + 39], 255);
  // A glow: strongest at each cell's centre, nothing at its corners and edges.
  ASSERT_TRUE(picgen::WritePicture(ParsePicgenLine("a/glow.bmp 80x20 2x1 #202020 glow:100"), ".", &error));
  CImageFile glow;
  ASSERT_TRUE(glow.Load("a\\glow.bmp"));
  ASSERT_NE(glow.GetAlphaBits(), nullptr);
  const BYTE* g = glow.GetAlphaBits();
  for (int cell : {0, 40}) {
    EXPECT_GE(g[10 * 80 + cell + 20], 95);
    EXPECT_EQ(g[cell], 0);
    EXPECT_EQ(g[10 * 80 + cell], 0);
    EXPECT_LT(g[10 * 80 + cell + 30], g[10 * 80 + cell + 25]);
  }
  // A rule: grey from black at the left to white at the right, the plane the same grey.
  ASSERT_TRUE(picgen::WritePicture(ParsePicgenLine("sys\\rule_000000.bmp 256x8 1x1 rule rule"), ".", &error));
  CImageFile rule;
  ASSERT_TRUE(rule.Load("sys\\rule_000000.bmp"));
  for (int x : {0, 1, 128, 255}) {
    EXPECT_EQ(PicgenPixelAt(rule, x, 5), (picgen::Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(x), static_cast<uint8_t>(x)}));
    EXPECT_EQ(rule.GetAlphaBits()[5 * 256 + x], x);
  }
  // Rewritten without a plane, the stale ".alp" goes.
  ASSERT_TRUE(picgen::WritePicture(ParsePicgenLine("a/frame.bmp 40x30 1x1 #202020 -"), ".", &error));
  EXPECT_FALSE(dir.Exists("a/frame.alp"));
  CImageFile plain;
  ASSERT_TRUE(plain.Load("a\\frame.bmp"));
  EXPECT_EQ(plain.GetAlphaBits(), nullptr);
}

// Captions are centred in their cells, digits included, and leave the probe point (and the
// manifest's colour there) to the cell's fill; a blank is written "_".
TEST(PicgenTest, CaptionsAreCentredClearOfTheProbe) {
  for (const char* line : {"b.bmp 240x80 2x2 #406080 - jp=スタート|1280_x_720", "d.bmp 44x20 2x1 #202020 - jp=0|x",
                           "r.bmp 200x40 1x1 #708090 round:12 jp=クリック"}) {
    const picgen::PictureEntry entry = ParsePicgenLine(line);
    const picgen::Picture picture = picgen::Render(entry);
    const int cw = entry.width / entry.columns, ch = entry.height / entry.rows;
    for (const picgen::Probe& probe : picgen::Probes(entry)) {
      auto at = [&](int x, int y) {
        const std::uint8_t* p = &picture.bgr[(static_cast<size_t>(y) * picture.width + x) * 3];
        return picgen::Rgb{p[2], p[1], p[0]};
      };
      EXPECT_EQ(at(probe.x, probe.y), probe.colour) << line;
      if (!picture.alpha.empty()) {
        EXPECT_EQ(picture.alpha[static_cast<size_t>(probe.y) * picture.width + probe.x], 255) << line;
      }
      // Ink on both halves of the cell's middle row band: centred, not pushed to a corner.
      int left = 0, right = 0;
      for (int y = probe.row * ch + ch / 4; y < probe.row * ch + ch * 3 / 4; ++y)
        for (int x = probe.column * cw + 1; x < (probe.column + 1) * cw - 1; ++x)
          if (!(at(x, y) == probe.colour)) (x < probe.column * cw + cw / 2 ? left : right) += 1;
      EXPECT_GT(left, 2) << line << " cell " << probe.column << "," << probe.row;
      EXPECT_GT(right, 2) << line << " cell " << probe.column << "," << probe.row;
    }
  }
}

// Words (text=) stand where the table puts them, their top left at the given point, and are
// inked there only; words that would run past the picture are refused, not cut.
TEST(PicgenTest, WordsStandWhereTheTableSaysAndMustFit) {
  const picgen::PictureEntry entry = ParsePicgenLine("p.bmp 300x120 1x1 #283848 - text=20,10:画面|150,70:待ち時間");
  ASSERT_EQ(entry.texts.size(), 2u);
  EXPECT_EQ(entry.texts[1].x, 150);
  EXPECT_EQ(entry.texts[1].y, 70);
  EXPECT_EQ(entry.texts[1].words, "待ち時間");
  const picgen::Picture picture = picgen::Render(entry);
  const picgen::Rgb fill = picgen::CellColour(entry, 0, 0);
  // The ink of each word lies in its box (glyphs kTextHeight high, at most that wide each) and
  // reaches into the box's left and right halves.
  struct Box {
    int x, y, glyphs;
  };
  const Box boxes[] = {{20, 10, 2}, {150, 70, 4}};
  int inked[2][2] = {};
  for (int y = 1; y < picture.height - 1; ++y)
    for (int x = 1; x < picture.width - 1; ++x) {
      const std::uint8_t* p = &picture.bgr[(static_cast<size_t>(y) * picture.width + x) * 3];
      if (picgen::Rgb{p[2], p[1], p[0]} == fill) continue;
      bool inside = false;
      for (int i = 0; i < 2; ++i) {
        const Box& b = boxes[i];
        const int w = b.glyphs * picgen::kTextHeight;
        if (x >= b.x && x < b.x + w && y >= b.y && y < b.y + picgen::kTextHeight) {
          inside = true;
          ++inked[i][x < b.x + w / 2 ? 0 : 1];
        }
      }
      EXPECT_TRUE(inside) << "ink at " << x << "," << y;
    }
  for (int i = 0; i < 2; ++i) {
    EXPECT_GT(inked[i][0], 10) << i;
    EXPECT_GT(inked[i][1], 10) << i;
  }
  TempFolder dir;
  std::string error;
  EXPECT_TRUE(picgen::WritePicture(entry, ".", &error)) << error;
  for (const char* line : {"q.bmp 300x120 1x1 #283848 - text=250,10:待ち時間", "q.bmp 300x120 1x1 #283848 - text=20,100:画面"}) {
    error.clear();
    EXPECT_FALSE(picgen::WritePicture(ParsePicgenLine(line), ".", &error)) << line;
    EXPECT_NE(error.find("runs past"), std::string::npos) << error;
    EXPECT_FALSE(dir.Exists("q.bmp")) << line;
  }
}

TEST(PicgenTest, TableErrorsNameTheLine) {
  struct Case {
    const char* line;
    const char* fragment;
  };
  const Case cases[] = {
      {"obj\\a.png 10x10 1x1 #000000 -", ".bmp"},
      {"..\\a.bmp 10x10 1x1 #000000 -", "inside"},
      {"/etc/a.bmp 10x10 1x1 #000000 -", "inside"},
      {"a.bmp 0x10 1x1 #000000 -", "size"},
      {"a.bmp 10x10 11x1 #000000 -", "grid"},
      {"a.bmp 10x10 1x1 #00000 -", "fill"},
      {"a.bmp 10x10 1x1 #000000 256", "alpha"},
      {"a.bmp 10x10 1x1 #000000 frame:2", "alpha"},
      {"a.bmp 10x10 1x1 #000000 - tag!", "tag"},
      {"a.bmp 10x10 1x1 #000000 glow:300", "alpha"},
      {"a.bmp 10x10 1x1 #000000 - art=castle", "drawing"},
      {"a.bmp 10x10 1x1 #000000 - art=room:#12", "drawing"},
      {"a.bmp 10x10", "expected"},
      {"a.bmp 10x10 1x1 #000000 - tag more", "expected"},
      {"a.bmp 10x10 1x1 #000000 - text=1,2", "words"},
      {"a.bmp 10x10 1x1 #000000 - text=1:a", "words"},
      {"a.bmp 10x10 1x1 #000000 - text=1,2:a|3,4:", "words"},
      {"a.bmp 10x10 1x1 #000000 - text=1,-2:a", "words"},
  };
  for (const Case& c : cases) {
    std::vector<picgen::PictureEntry> entries;
    std::string errors;
    EXPECT_FALSE(picgen::ParseTable(std::string("// header\n\n") + c.line + "\n", "t.txt", &entries, &errors)) << c.line;
    EXPECT_NE(errors.find("t.txt:3: "), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
  }
  // Captions may stand before or after the tag; one a column.
  const picgen::PictureEntry captioned = ParsePicgenLine("c.bmp 40x10 2x1 #000000 - jp=a|b TAG");
  EXPECT_EQ(captioned.captions, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(captioned.tag, "TAG");
  // A "name" fill takes its colour from the picture's name.
  const picgen::PictureEntry named = ParsePicgenLine("cg\\a.bmp 10x10 1x1 name -");
  EXPECT_EQ(named.base, picgen::NameColour("cg\\a.bmp"));
  EXPECT_FALSE(picgen::NameColour("cg\\a.bmp") == picgen::NameColour("cg\\b.bmp"));
  // Pure green would vanish under a keyed load; the writer never fills a cell with it.
  const picgen::PictureEntry green = ParsePicgenLine("g.bmp 10x10 1x1 #00FF00 -");
  EXPECT_FALSE(picgen::CellColour(green, 0, 0) == (picgen::Rgb{0, 255, 0}));
}

}  // namespace
