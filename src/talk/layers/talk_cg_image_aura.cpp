/*
 * Grows flames behind a picture in software and lays a pulsing outline over it. A text file lists
 * the flame columns, and each gets a texture whose pixels are computed from the rows beneath them.
 * Update passes the position on and clears the stepped flag; the first draw after it advances the
 * flames, and further draws before the next Update only show them again. All auras share one
 * toggle that decides whether a step recomputes the pixels. The flames are drawn only when both
 * the outline picture and the column text load.
 */
#include "talk/layers/talk_cg_image_aura.h"

#include <algorithm>
#include <cstdint>

#include "core/random.h"
#include "core/sin_table.h"
#include "core/utility.h"
#include "files/script_reader.h"
#include "gfx2d/pixel_format.h"

namespace LumoGameSDK4th::GameLibrary {

namespace g3 = Base::Graphics::Graphics3D;
using Base::Math::CRandom;
using Base::Math::CSinTable;

namespace {

// Touched only on the drawing thread.
bool g_shared_toggle = false;

// Plain ints, so that the sum of four channels, up to 1020, fits before it is divided.
struct Rgb {
  int r, g, b;
};

// Seed colours of the band and of a spark, by colour kind.
Rgb BandColor(int kind) { return kind == 1 || kind == 2 ? Rgb{0, 128, 128} : Rgb{128, 128, 0}; }
// The channel that is 0 here for a kind is also the one Rise sets to 0 for that kind.
Rgb SparkColor(int kind) {
  if (kind == 1) return Rgb{0, 128, 255};
  if (kind == 2) return Rgb{0, 255, 255};
  return Rgb{255, 255, 0};
}

// One risen pixel from its three neighbours on the row below it and the one under those.
// The masked channel loses a little on every row, so the flame changes colour as it rises.
Rgb Rise(int kind, const Rgb& l, const Rgb& c, const Rgb& rt, const Rgb& d, bool masked) {
  // The masks clear low bits before averaging. Four values of 255 give (249 + 242 + 255 + 255) >>
  // 2 = 250 with them and 255 without.
  const int maskC = masked ? 0xF9 : 0xFF, maskD = masked ? 0xF2 : 0xFF;
  // Kind 1 loses green and so drifts to blue, kind 2 loses blue and drifts to green, and the
  // others lose green and drift to red.
  if (kind == 1) {
    return Rgb{0, ((c.g & maskC) + (d.g & maskD) + l.g + rt.g) >> 2, (l.b + c.b + rt.b + d.b) >> 2};
  }
  if (kind == 2) {
    return Rgb{0, (l.g + c.g + rt.g + d.g) >> 2, ((c.b & maskC) + (d.b & maskD) + l.b + rt.b) >> 2};
  }
  return Rgb{(l.r + c.r + rt.r + d.r) >> 2, ((c.g & maskC) + (d.g & maskD) + l.g + rt.g) >> 2, 0};
}

// The pixel formats the flames run in: read and write one pixel as 8-bit channels.
struct Pixel32 {
  static constexpr bool kMasked = true;
  static Rgb Read(const BYTE* row, int i) {
    // The bytes of an A8R8G8B8 pixel lie in memory as blue, green, red, alpha.
    const BYTE* p = row + 4 * i;
    return Rgb{p[2], p[1], p[0]};
  }
  static void Write(BYTE* row, int i, const Rgb& c) {
    BYTE* p = row + 4 * i;
    p[0] = static_cast<BYTE>(c.b);
    p[1] = static_cast<BYTE>(c.g);
    p[2] = static_cast<BYTE>(c.r);
    p[3] = 255;
  }
  static void Zero(BYTE* row, int i) { std::fill(row + 4 * i, row + 4 * i + 4, BYTE{0}); }
};

struct Pixel16 {
  // Read gives multiples of 16, whose low four bits are zero already, so the masks in Rise would
  // change nothing here.
  static constexpr bool kMasked = false;
  static uint16_t Word(const BYTE* row, int i) { return static_cast<uint16_t>(row[2 * i] | (row[2 * i + 1] << 8)); }
  static Rgb Read(const BYTE* row, int i) {
    const uint16_t w = Word(row, i);
    // Widens 4 bits to the 8-bit scale: 15 becomes 240.
    return Rgb{16 * ((w >> 8) & 15), 16 * ((w >> 4) & 15), 16 * (w & 15)};
  }
  static void Write(BYTE* row, int i, const Rgb& c) {
    const DWORD w = Base::Graphics::Graphics2D::PackPixel4444(static_cast<DWORD>(c.b), static_cast<DWORD>(c.g),
                                                             static_cast<DWORD>(c.r));
    row[2 * i] = static_cast<BYTE>(w & 0xFF);
    row[2 * i + 1] = static_cast<BYTE>(w >> 8);
  }
  static void Zero(BYTE* row, int i) { row[2 * i] = row[2 * i + 1] = 0; }
};

// Runs one step of the fire: writes a new seed row, then recomputes the rows above it in place.
// Needs writable pixels and a height of at least 2.
template <class Px>
void Flames(BYTE* bits, int pitch, int w, int h, int phase, int intensity, int kind, CRandom* random) {
  const int q = w >> 2;
  // The sine sways the left edge of the band around the first quarter. With w = 64, q is 16, and a
  // table entry of 32768 adds 8, so the band starts at 24.
  const int start = q + static_cast<int>((static_cast<int64_t>(q) * CSinTable::Entry((phase + 128) & 511)) >> 16);
  // The band widens with intensity: for w = 64 it is 16 pixels at intensity 64 and 32 at 128.
  const int band = static_cast<int>((static_cast<int64_t>(w - 2 * q) * intensity) >> 7);
  // The row below the seed is read as a neighbour but is not written here.
  BYTE* seed = bits + static_cast<std::ptrdiff_t>(h - 2) * pitch;
  const Rgb bandColor = BandColor(kind), sparkColor = SparkColor(kind);
  for (int i = 0; i < w; ++i) {
    // Outside the band about one pixel in three becomes a spark and the rest are cleared.
    if (i >= start && i < start + band) {
      Px::Write(seed, i, bandColor);
    } else if (random->GenRand() % 3 != 0) {
      Px::Zero(seed, i);
    } else {
      Px::Write(seed, i, sparkColor);
    }
  }
  // Must run from the top down. Each row is written only after the row above has read its old
  // content, which lets the flame climb by two rows per call at most.
  for (int j = 1; j <= h - 2; ++j) {
    BYTE* out = bits + static_cast<std::ptrdiff_t>(j - 1) * pitch;
    const BYTE* row = bits + static_cast<std::ptrdiff_t>(j) * pitch;
    const BYTE* below = row + pitch;
    // The outermost columns have no neighbour on one side, so above the seed row they are read but
    // not changed.
    for (int i = 1; i <= w - 2; ++i) {
      Px::Write(out, i,
                Rise(kind, Px::Read(row, i - 1), Px::Read(row, i), Px::Read(row, i + 1), Px::Read(below, i),
                     Px::kMasked));
    }
  }
}

}  // namespace

// ---- CAura ----

bool CAura::GetSharedToggle() { return g_shared_toggle; }
void CAura::SetSharedToggle(bool on) { g_shared_toggle = on; }

// Textures in other formats are left as they are. Unlock is reached even when the lock gave no
// pixel pointer.
void CAura::Regenerate(g3::CD3DTexture* texture, int phase, int intensity, int kind) {
  SIZE size{0, 0};
  texture->GetSize(&size);
  // The seed row lies two rows above the bottom: a lower texture has no room for it.
  if (size.cx <= 0 || size.cy < 2) return;
  if (!texture->Lock()) return;
  BYTE* bits = texture->GetBits();
  const int pitch = texture->GetPitch();
  CRandom random;
  if (bits != nullptr) {
    if (texture->GetFormat() == D3DFMT_A8R8G8B8) {
      Flames<Pixel32>(bits, pitch, size.cx, size.cy, phase, intensity, kind, &random);
    } else if (texture->GetFormat() == D3DFMT_A4R4G4B4) {
      Flames<Pixel16>(bits, pitch, size.cx, size.cy, phase, intensity, kind, &random);
    }
  }
  texture->Unlock();
}

void CAura::Release() {
  textures_.clear();
  columns_.clear();
  stepped_ = false;
  offset_x_ = offset_y_ = 0;
  text_file_name_.clear();
}

// A failed load leaves the aura empty, with its file name cleared but the new kind kept.
bool CAura::Load(const char* textFileName, int kind) {
  Release();
  kind_ = kind;
  if (textFileName == nullptr || textFileName[0] == '\0') return false;
  Base::File::CScriptReader reader;
  if (!reader.Load(textFileName)) return false;
  std::string tokens[3];
  // The first row is read and passed over; the second has to carry the header.
  if (!reader.ReadTokens(tokens, 3) || !reader.ReadTokens(tokens, 3) || tokens[0] != kHeader) return false;
  while (reader.ReadTokens(tokens, 3) && tokens[0] != "##") {
    AuraColumn column;
    column.height = Base::Auxiliary::StringToInt(tokens[0]);
    column.destX = Base::Auxiliary::StringToInt(tokens[1]);
    column.right = Base::Auxiliary::StringToInt(tokens[2]);
    // The row "64 100 180" makes a column 64 high and 80 wide that is drawn at x = 100.
    const int width = column.right - column.destX;
    column.source = RECT{0, 0, width, column.height};
    auto texture = std::make_unique<g3::CD3DTexture>();
    if (texture->Create(width, column.height, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) texture->Fill(0xFF000000u);
    // Warms the fire up so that it does not start from black. Flames climb up to two rows per
    // call, so half the height in calls is enough to reach the top.
    for (int i = column.height >> 1; i > 0; --i) {
      column.phase = (column.phase + column.phaseStep) & 0x3FF;
      column.intensity = std::min(column.intensity + 1, kWarmIntensity);
      Regenerate(texture.get(), column.phase, column.intensity, 0);
    }
    column.textureIndex = static_cast<int>(textures_.size());
    columns_.push_back(column);
    textures_.push_back(std::move(texture));
  }
  offset_x_ = offset_y_ = 0;
  text_file_name_ = textFileName;
  return true;
}

// Phase and intensity advance on each step, but pixels are recomputed only when the toggle comes
// up true: every second step while a single aura is running.
void CAura::StepAndDraw() {
  if (!stepped_) {
    g_shared_toggle = !g_shared_toggle;
    stepped_ = true;
    for (AuraColumn& column : columns_) {
      column.phase = (column.phase + column.phaseStep) & 0x3FF;
      column.intensity = std::min(column.intensity + 1, kFullIntensity);
      if (g_shared_toggle) Regenerate(textures_[column.textureIndex].get(), column.phase, column.intensity, kind_);
    }
  }
  for (const AuraColumn& column : columns_) {
    g3::CD3DTexture* texture = textures_[column.textureIndex].get();
    const float width = static_cast<float>(column.source.right);
    const float shown = static_cast<float>(column.height - 2);
    const float x = static_cast<float>(column.destX + offset_x_), y = static_cast<float>(column.destY + offset_y_);
    // The two bottom rows (the seed) are never shown.
    for (int i = 0; i < 4; ++i) {
      texture->DrawAddStretch(x, y, x + width, y + shown, 0.0f, 0.0f, width, shown, 0xFFFFFFFFu);
    }
  }
}

// ---- CTalkCgImageAura ----

CTalkCgImageAura::~CTalkCgImageAura() {
  aura_.Release();
  outline_.GetTexture().Release();
}

void CTalkCgImageAura::Release() {
  aura_.Release();
  outline_.GetTexture().Release();
  CTalkCgImage::Release();
}

// For "a.png" the columns come from "a.txt" and the outline from "a_ol.png" in the same folder.
// Without the outline the aura is not loaded, yet the picture is, and the result is still true.
bool CTalkCgImageAura::Load(const char* fileName, int kind) {
  Release();
  if (!CTalkCgImage::Load(fileName)) return false;
  std::string folder, name, base, extension;
  Base::Auxiliary::SplitDirectoryAndFileName(fileName, &folder, &name);
  Base::Auxiliary::SplitFileNameAndExtension(name, &base, &extension);
  const std::string columnFile = Base::Auxiliary::RemoveDoubleBackslash(folder + "\\" + base + ".txt");
  const std::string outlineFile = Base::Auxiliary::RemoveDoubleBackslash(folder + "\\" + base + "_ol." + extension);
  outline_phase_ = outline_alpha_ = 0;
  if (outline_.GetTexture().CreateFromFile(outlineFile.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) {
    aura_.Load(columnFile.c_str(), kind);
  }
  return true;
}

void CTalkCgImageAura::Restore() {
  // A copy is needed because Load releases the aura first, which clears the stored name.
  const std::string name = aura_.GetTextFileName();
  aura_.Load(name.c_str(), aura_.GetKind());
}

void CTalkCgImageAura::Update() {
  CTalkCgImage::Update();
  // Read after the base update, and kept so that the outline and the flames use one position until
  // the next update.
  const POINT position = GetPosition();
  draw_x_ = position.x;
  draw_y_ = position.y;
  if (outline_.GetTexture().IsCreated()) {
    outline_phase_ = (outline_phase_ + 4) & 0x3FF;
    // Pulses around 192: an entry of 32768 adds 32 and gives 224. With a phase step of 4 over 512
    // entries, one pulse takes 128 updates.
    outline_alpha_ = Clamp255((CSinTable::Entry(outline_phase_ & 511) >> 10) + 192);
  }
  aura_.SetOffset(position.x, position.y);
  aura_.ClearStepped();
}

void CTalkCgImageAura::_DrawOutline() {
  // The same value goes into alpha and all three colours, so the added light grows and fades
  // evenly.
  const DWORD a = static_cast<DWORD>(outline_alpha_);
  outline_.GetTexture().DrawAdd(static_cast<float>(draw_x_), static_cast<float>(draw_y_),
                                (a << 24) | (a << 16) | (a << 8) | a);
}

void CTalkCgImageAura::Draw() {
  if (!_EffectsOn()) {
    CTalkCgImage::Draw();
    return;
  }
  // The order sets the depth: flames behind, then the picture, then the outline on top.
  aura_.StepAndDraw();
  CTalkCgImage::Draw();
  _DrawOutline();
}

// A capture after a normal draw in the same update does not move the flames on, because the
// stepped flag is still set.
bool CTalkCgImageAura::DrawForCapture() {
  aura_.StepAndDraw();
  CTalkCgImage::DrawForCapture();
  _DrawOutline();
  return true;
}

}  // namespace LumoGameSDK4th::GameLibrary
