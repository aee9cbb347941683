/*
 * Moves and draws a field of sand grains, and supplies the free functions for spawning, flight,
 * rotation and culling that the rain layers use too. Create loads the pictures and runs 1000
 * updates, so the first drawing finds a field in full flow. An update decides how many grains to
 * add, spawns them at the edges, moves the whole list and erases grains that stand still or have
 * left. Draw changes no grain: it scales and places each one, turns it with the field and skips
 * those outside the viewport.
 */
#include "talk/layers/talk_cg_image_sand.h"

#include <algorithm>
#include <cstdint>

#include "core/sin_table.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/matrix.h"
#include "objects/motion_texture.h"
#include "talk/layers/effect_limits.h"
#include "talk/talk_file_trace.h"

namespace LumoGameSDK4th::GameLibrary {

namespace g3 = Base::Graphics::Graphics3D;
using Base::Math::CRandom;
using Base::Math::CSinTable;

namespace {

// A 16.16 product kept in 32 bits, as the fixed-point step has it.
int FixedProduct(int64_t a, int64_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a * b)) >> 16; }

int Rand(CRandom* random, uint32_t modulo) { return static_cast<int>(random->GenRand() % modulo); }

}  // namespace

// A count equal to the budget still spawns, so the field can pass its budget by one update's
// worth; a negative budget gives 0. With a budget of 240, a field of 79 draws with the bound 240 /
// 128 = 1 and a field of 80 with 240 / 24 = 10. Smaller results are raised to 5.
int GrainSpawnCount(CRandom* random, int count, int budget) {
  if (count > budget) return 0;
  const uint32_t n =
      count < budget / 3 ? random->GetRandom(static_cast<uint32_t>(budget / 128)) : random->GetRandom(static_cast<uint32_t>(budget / 24));
  return n <= 5 ? 5 : static_cast<int>(n);
}

// Each picture has its own speed range, which gives the field depth. For s = 160 the fixed parts
// are 160 - 40 = 120, 80 - 20 = 60 and 53 - 20 = 33, and the random parts are drawn with the
// bounds 80, 40 and 40.
int GrainSpeed(CRandom* random, int picture, int s) {
  uint32_t v = 0;
  switch (picture) {
    case 0:
      v = random->GetRandom(static_cast<uint32_t>(s / 2)) + static_cast<uint32_t>(s - s / 4);
      break;
    case 1:
      v = random->GetRandom(static_cast<uint32_t>(s / 4)) + static_cast<uint32_t>(s / 2 - s / 8);
      break;
    default:
      v = random->GetRandom(static_cast<uint32_t>(s / 4)) + static_cast<uint32_t>(s / 3 - s / 8);
      break;
  }
  return static_cast<int>(v);
}

// Corrects a single turn only: -10 becomes 502, but -600 becomes -88 and stays out of range.
// Callers must start within one turn of 0 to 511.
int WrapDirectionOnce(int direction) {
  if (direction < 0) return direction + 512;
  if (direction > 511) return direction - 512;
  return direction;
}

// Sine entries count 65536 as 1, and quarter turns added to the index stand in for the cosine. For
// direction 0 the entry at 384 is -65536, so a speed of 160 adds 160 to x, which is 10 pixels;
// direction 128 flies up. FixedProduct keeps 32 bits of the product, so speeds have to stay below
// 32768.
void MoveGrain(SandGrain* g) {
  g->wobbleAngle = (g->wobbleAngle + g->wobbleStep) & 511;
  g->y += FixedProduct(CSinTable::Entry((g->direction + 256) & 511), g->speed);
  g->x -= FixedProduct(CSinTable::Entry((g->direction + 384) & 511), g->speed);
  const int w = FixedProduct(CSinTable::Entry(g->wobbleAngle), g->wobbleAmplitude);
  g->screenX = (g->x - FixedProduct(CSinTable::Entry(g->direction & 511), w)) / 16;
  g->screenY = (g->y + FixedProduct(CSinTable::Entry((g->direction + 384) & 511), w)) / 16;
  // A grain without speed would never reach an edge and would hold its place in the budget for
  // good.
  if (g->speed == 0) g->alive = false;
}

// Angle 128 takes the point (1, 0) to (0, 1), which is clockwise on a screen whose y axis points
// down.
D3DXMATRIX GrainRotation(int angle) {
  const float s = static_cast<float>(CSinTable::Entry(angle & 511)) / 65536.0f;
  const float c = Base::Math::SinTableCos(angle);
  D3DXMATRIX r;
  g3::MatrixSet(&r, c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  return r;
}

RECT GrainDrawArea() {
  g3::CD3DDevice* device = g3::CD3DDeviceReference::GetD3DDevice();
  if (device == nullptr) return RECT{0, 0, 0, 0};
  const g3::CD3DViewport v = device->GetViewport();
  return RECT{static_cast<LONG>(v.X), static_cast<LONG>(v.Y), static_cast<LONG>(v.X + v.Width),
              static_cast<LONG>(v.Y + v.Height)};
}

// Compares the upright box around the four placed corners with the area. For a turned picture that
// box is larger than the picture, so a grain may be drawn without showing, but one that shows is
// not left out. An empty area returns false, so that everything is drawn.
bool GrainOutsideArea(const D3DXMATRIX& m, float w, float h, const RECT& area) {
  if (area.right <= area.left || area.bottom <= area.top) return false;
  // The corners as the flat draw places them (half a pixel up and left), with two pixels to spare.
  const float corners[4][2] = {{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}};
  float x0 = 0.0f, x1 = 0.0f, y0 = 0.0f, y1 = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const float x = corners[i][0] * m._11 + corners[i][1] * m._21 + m._41 - 0.5f;
    const float y = corners[i][0] * m._12 + corners[i][1] * m._22 + m._42 - 0.5f;
    x0 = i == 0 ? x : std::min(x0, x);
    x1 = i == 0 ? x : std::max(x1, x);
    y0 = i == 0 ? y : std::min(y0, y);
    y1 = i == 0 ? y : std::max(y1, y);
  }
  return x1 < static_cast<float>(area.left) - 2.0f || y1 < static_cast<float>(area.top) - 2.0f ||
         x0 > static_cast<float>(area.right) + 2.0f || y0 > static_cast<float>(area.bottom) + 2.0f;
}

// ---- CTalkCgImageSand ----

CTalkCgImageSand::~CTalkCgImageSand() {
  ready_ = false;
  for (g3::CTextureMulti& picture : pictures_) picture.Release();
  grains_.clear();
}

bool CTalkCgImageSand::Create(int speed, int rotation, int maxGrains) {
  speed_ = LimitEffectValue("CTalkCgImageSand::Create() 速度", speed, -kMaxEffectMagnitude, kMaxEffectMagnitude);
  rotation_ = LimitEffectValue("CTalkCgImageSand::Create() 回転", rotation, -kMaxEffectMagnitude, kMaxEffectMagnitude);
  max_grains_ = LimitEffectValue("CTalkCgImageSand::Create() 粒の数", maxGrains, INT32_MIN, kMaxEffectBudget);
  base_direction_ = 0;
  // A grain picture that does not load only leaves its grains undrawn.
  for (int i = 0; i < 3; ++i) {
    if (!pictures_[i].CreateFromFile(kGrainPictures[i], D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false))
      TalkFileTrace("画像ロード失敗:%s", kGrainPictures[i]);
  }
  // Update does nothing until this is set, so it must come before the warm-up and after the
  // figures the spawning reads.
  ready_ = true;
  for (int i = 0; i < kWarmUpdates; ++i) Update();
  return true;
}

void CTalkCgImageSand::Suspend() {
  for (g3::CTextureMulti& picture : pictures_) picture.OnLostDevice();
}

void CTalkCgImageSand::Resume() {
  for (g3::CTextureMulti& picture : pictures_) picture.OnResetDevice();
}

void CTalkCgImageSand::_Spawn() {
  SandGrain g;
  g.picture = Rand(&random_, 3);
  // The draw gives -20 to 19, about 14 degrees to either side of straight right. The wrap matters
  // because _Outside shifts the direction without masking it.
  g.direction = WrapDirectionOnce(base_direction_ + Rand(&random_, 40) - 20);
  g.scale = static_cast<float>(Rand(&random_, 20480) / 1024.0);
  // The margin grows with the grain so that a large one starts out of sight: scale 2 gives 256,
  // and the grain enters at x = -256 or 1056.
  const int m = static_cast<int>(g.scale * 128);
  switch (random_.GenRand() & 3) {
    case 0:
      g.x = -m;
      g.y = Rand(&random_, 600);
      break;
    case 1:
      g.x = m + 800;
      g.y = Rand(&random_, 600);
      break;
    case 2:
      g.x = Rand(&random_, 800);
      g.y = -m;
      break;
    default:
      g.x = Rand(&random_, 800);
      g.y = m + 600;
      break;
  }
  g.x *= 16;
  g.y *= 16;
  g.speed = GrainSpeed(&random_, g.picture, speed_);
  static constexpr uint32_t kWobbleMask[3] = {7, 3, 1};
  g.wobbleStep = static_cast<int>(random_.GenRand() & kWobbleMask[g.picture]);
  grains_.push_back(g);
}

// Uses the margin of _Spawn with strict comparisons, so a grain still on its starting line is not
// outside. Only the two sides it flies towards are tested; direction 500 gives 3, right and down.
bool CTalkCgImageSand::_Outside(const SandGrain& g) {
  const int m = static_cast<int>(g.scale * 128);
  switch (g.direction >> 7) {
    case 0:
      return g.screenX > m + 800 || g.screenY < -m;
    case 1:
      return g.screenX < -m || g.screenY < -m;
    case 2:
      return g.screenX < -m || g.screenY > m + 600;
    default:
      return g.screenX > m + 800 || g.screenY > m + 600;
  }
}

void CTalkCgImageSand::Update() {
  if (!ready_) return;
  const int n = GrainSpawnCount(&random_, GetGrainCount(), max_grains_);
  for (int i = 0; i < n; ++i) _Spawn();
  for (SandGrain& g : grains_) {
    // The move comes first because it sets the screen position that _Outside reads.
    MoveGrain(&g);
    if (g.alive && _Outside(g)) g.alive = false;
  }
  grains_.erase(std::remove_if(grains_.begin(), grains_.end(), [](const SandGrain& g) { return !g.alive; }),
                grains_.end());
}

void CTalkCgImageSand::Draw() {
  if (!_EffectsOn()) return;
  if (grains_.empty()) return;
  // Made once, since the turn is the same for the whole field. The angle is doubled for the 512
  // steps of the table: a rotation of 64 becomes 128, a quarter turn.
  const D3DXMATRIX r = GrainRotation(2 * rotation_);
  const RECT area = GrainDrawArea();
  D3DXMATRIX a, m;
  // One filter for the whole field; the point filter is left set after it, as for one picture.
  GameBase::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  for (const SandGrain& g : grains_) {
    // Scaled about the centre of a 64 x 64 picture, placed, and the field turned about the origin.
    g3::MatrixSet(&a, g.scale, 0.0f, 0.0f, 0.0f, 0.0f, g.scale, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                  -32.0f * g.scale + static_cast<float>(g.screenX + 32),
                  -32.0f * g.scale + static_cast<float>(g.screenY + 32), 0.0f, 1.0f);
    // The grain is placed first and then turned with the field. At scale 2 and screenX 100 the
    // picture begins at -64 + 132 = 68, and its centre lands on 132.
    g3::MatrixMultiply(&m, &a, &r);
    g3::CTextureMulti& picture = pictures_[g.picture];
    const SIZE size = picture.GetSize();
    if (GrainOutsideArea(m, static_cast<float>(size.cx), static_cast<float>(size.cy), area)) continue;
    picture.DrawTransform(&m, 0.0f, 0.0f, 0xFFFFFFFFu);
  }
  GameBase::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}

}  // namespace LumoGameSDK4th::GameLibrary
