/*
 * Moves and draws streaks of rain in two forms that share one base. _Start stores the figures,
 * builds the pictures and runs 1000 updates, so the field is already populated when it returns. An
 * update adds drops from the subclass's _NewDrop, moves them with MoveGrain, passes them to
 * _AfterMove and erases the dead ones. The Draw methods only read that list, placing each streak
 * with RainDropMatrix and leaving out those beyond the viewport.
 */
#include "talk/layers/talk_cg_image_rain.h"

#include <algorithm>
#include <cstdint>

#include "gfx3d/matrix.h"
#include "objects/motion_texture.h"
#include "talk/config_data.h"
#include "talk/layers/effect_limits.h"
#include "talk/talk_file_trace.h"

namespace LumoGameSDK4th::GameLibrary {

namespace g3 = Base::Graphics::Graphics3D;

namespace {

int Rand(Base::Math::CRandom* random, uint32_t modulo) { return static_cast<int>(random->GenRand() % modulo); }

int Clamp200(int v) { return v < 0 ? 0 : (v > 200 ? 200 : v); }

}  // namespace

// Points are row vectors, so the first factor acts first: squeeze, turn along the flight, place,
// turn the field. With rotation 0 the streak's point (202, 3) lands on (screenX + 202, screenY +
// 3). A rotation of 64 is doubled to 128 of 512 steps, a quarter turn.
D3DXMATRIX RainDropMatrix(const SandGrain& drop, int rotation) {
  D3DXMATRIX a, b, m;
  // Squeezed about (202, 3): the z column is scaled away.
  g3::MatrixSet(&a, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -202.0f * 0.5f, -3.0f * 0.3f,
                0.0f, 1.0f);
  // Negated to agree with MoveGrain, where direction 128 flies up the screen; the picture's right
  // edge becomes the leading end.
  const D3DXMATRIX d = GrainRotation(-drop.direction);
  g3::MatrixMultiply(&m, &a, &d);
  g3::MatrixTranslation(&b, static_cast<float>(drop.screenX + 202) - 400.0f, static_cast<float>(drop.screenY + 3) - 300.0f,
                        0.0f);
  g3::MatrixMultiply(&a, &m, &b);
  const D3DXMATRIX g = GrainRotation(2 * rotation);
  g3::MatrixMultiply(&m, &a, &g);
  g3::MatrixTranslation(&b, 400.0f, 300.0f, 0.0f);
  g3::MatrixMultiply(&a, &m, &b);
  return a;
}

// ---- The shared part ----

bool CTalkCgImageRainBase::_Start(int speed, int rotation, int maxDrops) {
  speed_ = LimitEffectValue("CTalkCgImageRain::Create() 速度", speed, -kMaxEffectMagnitude, kMaxEffectMagnitude);
  rotation_ = LimitEffectValue("CTalkCgImageRain::Create() 回転", rotation, -kMaxEffectMagnitude, kMaxEffectMagnitude);
  // A negative budget may pass; GrainSpawnCount then returns 0 and no drop is added.
  max_drops_ = LimitEffectValue("CTalkCgImageRain::Create() 雨粒の数", maxDrops, INT32_MIN, kMaxEffectBudget);
  base_direction_ = 0;
  _BuildPictures();
  // Update returns at once while ready_ is false, so the flag must be set before the warm-up.
  ready_ = true;
  for (int i = 0; i < kWarmUpdates; ++i) Update();
  return true;
}

// _Source and _Target are pure virtual here and lead to arrays inside the subclasses, so the
// subclass destructors call this; in the base destructor those arrays are already gone.
void CTalkCgImageRainBase::_Stop() {
  ready_ = false;
  for (int k = 0; k < 3; ++k) {
    _Source(k)->Release();
    _Target(k)->Release();
  }
  drops_.clear();
}

// All three pairs are built from the same file; the index makes a difference through GrainSpeed,
// not through the image.
void CTalkCgImageRainBase::_BuildPictures() {
  for (int k = 0; k < 3; ++k) {
    g3::IImageTexture* source = _Source(k);
    g3::IImageTexture* target = _Target(k);
    source->Release();
    target->Release();
    // Without the picture the drops move but draw nothing; said once, not three times.
    if (!source->CreateFromFile(kRainPicture, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, false) && k == 0)
      TalkFileTrace("画像ロード失敗:%s", kRainPicture);
    const SIZE size = source->GetSize();
    if (!target->Create(size.cx, kDrawHeight, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) continue;
    target->Fill(0);
    // A taller picture keeps only its top rows.
    target->CopyFromTexture(source, 0, 0, 0, 0, size.cx, std::min<int>(size.cy, kDrawHeight));
  }
}

// Tests only the two sides a drop flies towards, chosen by the quarter its direction lies in.
// Direction 502 gives 502 >> 7 = 3, right and down, so a drop starting at x = -888 lives until it
// passes 1684 or 1124. A test of all four sides would remove it before it came in.
bool CTalkCgImageRainBase::OutsideField(const SandGrain& g) {
  switch ((g.direction & 511) >> 7) {
    case 0:
      return g.screenX > 1684 || g.screenY < -404;
    case 1:
      return g.screenX < -404 || g.screenY < -404;
    case 2:
      return g.screenX < -404 || g.screenY > 1124;
    default:
      return g.screenX > 1684 || g.screenY > 1124;
  }
}

void CTalkCgImageRainBase::Update() {
  if (!ready_) return;
  // The count is taken before spawning, and new drops move in this same update, so the field test
  // does not meet their initial screen position of 9999.
  const int n = GrainSpawnCount(&random_, GetDropCount(), max_drops_);
  for (int i = 0; i < n; ++i) drops_.push_back(_NewDrop());
  for (RainDrop& d : drops_) {
    MoveGrain(&d);
    _AfterMove(&d);
    if (d.alive && OutsideField(d)) d.alive = false;
  }
  drops_.erase(std::remove_if(drops_.begin(), drops_.end(), [](const RainDrop& d) { return !d.alive; }), drops_.end());
}

// ---- Plain rain ----

CTalkCgImageRain::~CTalkCgImageRain() { _Stop(); }

RainDrop CTalkCgImageRain::_NewDrop() {
  RainDrop d;
  d.picture = Rand(&random_, 3);
  // The draw gives -10 to 0, wrapped to 502 to 511 or 0: rightwards and at most about 7 degrees
  // downwards.
  d.direction = WrapDirectionOnce(base_direction_ + Rand(&random_, 11) - 10);
  d.scale = static_cast<float>(Rand(&random_, 20480) / 1024.0);
  // The four starts lie 484 pixels beyond the limits of OutsideField, for example -404 - 484 =
  // -888 and 1684 + 484 = 2168.
  switch (random_.GenRand() & 3) {
    case 0:
      d.x = -888;
      d.y = Rand(&random_, 1080) - 108;
      break;
    case 1:
      d.x = 2168;
      d.y = Rand(&random_, 1080) - 108;
      break;
    case 2:
      d.x = Rand(&random_, 1920) - 192;
      d.y = -888;
      break;
    default:
      d.x = Rand(&random_, 1920) - 192;
      d.y = 1608;
      break;
  }
  d.x *= 16;
  d.y *= 16;
  d.speed = GrainSpeed(&random_, d.picture, speed_);
  d.wobbleStep = 0;
  return d;
}

void CTalkCgImageRain::Draw() {
  if (!_EffectsOn()) return;
  if (drops_.empty()) return;
  const RECT area = GrainDrawArea();
  // Most of the field lies off screen: those streaks are left out before any draw.
  GameBase::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  for (const RainDrop& d : drops_) {
    const D3DXMATRIX m = RainDropMatrix(d, rotation_);
    g3::CTextureMulti& target = targets_[d.picture];
    const SIZE size = target.GetSize();
    if (GrainOutsideArea(m, static_cast<float>(size.cx), static_cast<float>(size.cy), area)) continue;
    target.DrawTransform(&m, 0.0f, 0.0f, 0x80C8C8C8u);
  }
  // Both early returns come before the filter is changed, so they need no reset.
  GameBase::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}

// ---- The burst ----

CTalkCgImageRainEx::~CTalkCgImageRainEx() { _Stop(); }

// The origin must be stored before _Start, whose warm-up updates already call _NewDrop.
bool CTalkCgImageRainEx::Create(int speed, int maxDrops, int originX, int originY) {
  origin_x_ = LimitEffectValue("CTalkCgImageRainEx::Create() x", originX, -kMaxEffectMagnitude, kMaxEffectMagnitude);
  origin_y_ = LimitEffectValue("CTalkCgImageRainEx::Create() y", originY, -kMaxEffectMagnitude, kMaxEffectMagnitude);
  return _Start(speed, 0, maxDrops);
}

RainDrop CTalkCgImageRainEx::_NewDrop() {
  RainDrop d;
  d.picture = Rand(&random_, 3);
  d.direction = static_cast<int>(random_.GenRand() & 511);
  d.scale = static_cast<float>(Rand(&random_, 20480) / 1024.0);
  int ox = origin_x_, oy = origin_y_;
  // Read for each drop, so a new width class affects only drops made later. Class 1 turns the
  // origin (400, 300) into (320, 240), any other non-zero class into (250, 187).
  const int widthClass = GetConfig() != nullptr ? GetConfig()->GetSetting(kConfigWindowWidthClass) : 0;
  if (widthClass != 0) {
    const double k = widthClass == 1 ? 0.8 : 0.625;
    ox = static_cast<int>(ox * k);
    oy = static_cast<int>(oy * k);
  }
  // RainDropMatrix adds 202 to x again, so the streak's pivot lands 10 pixels left to 9 pixels
  // right of the origin.
  d.x = (ox + Rand(&random_, 20) - 212) * 16;
  d.y = (oy + Rand(&random_, 20) - 10) * 16;
  d.speed = GrainSpeed(&random_, d.picture, speed_);
  d.wobbleStep = 0;
  d.wobbleAngle = static_cast<int>(random_.GenRand() & 511);
  d.fadeStart = -128;
  d.fadeEnd = 0;
  return d;
}

// A speed of 160 adds 3 per update, so fadeStart needs 43 updates to climb from -128 above 0. A
// speed below 50 adds 0, and the streak stays fully transparent.
void CTalkCgImageRainEx::_AfterMove(RainDrop* d) {
  const int grow = static_cast<int>(d->speed / 50.0);
  d->fadeStart += grow;
  d->fadeEnd += grow;
  if (d->fadeStart >= 256) d->fadeStart = 255;
  if (d->fadeEnd >= 256) d->fadeEnd = 255;
}

void CTalkCgImageRainEx::Draw() {
  if (!_EffectsOn()) return;
  if (drops_.empty()) return;
  const RECT area = GrainDrawArea();
  GameBase::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  for (const RainDrop& d : drops_) {
    g3::CTextureSingle& texture = targets_[d.picture];
    g3::CD3DTexture* tile = texture.GetTile(0, 0);
    if (!texture.IsCreated()) continue;
    const D3DXMATRIX m = RainDropMatrix(d, rotation_);
    const SIZE size = texture.GetSize();
    const SIZE allocated = texture.GetTextureSize();
    if (allocated.cx <= 0 || allocated.cy <= 0) continue;
    const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
    if (GrainOutsideArea(m, w, h, area)) continue;
    // The allocated texture can be larger than the picture, so the far coordinates stop at the
    // picture's edge.
    const float us = w / static_cast<float>(allocated.cx), vs = h / static_cast<float>(allocated.cy);
    // The trailing left edge lags 128 behind the leading right edge, so the head of a streak
    // appears first.
    const D3DCOLOR left = (static_cast<DWORD>(Clamp200(d.fadeStart)) << 24) | 0xFFFFFFu;
    const D3DCOLOR right = (static_cast<DWORD>(Clamp200(d.fadeEnd)) << 24) | 0xFFFFFFu;
    const float corners[4][2] = {{-0.5f, -0.5f}, {w - 0.5f, -0.5f}, {-0.5f, h - 0.5f}, {w - 0.5f, h - 0.5f}};
    g3::TexturedScreenVertex v[4];
    // Vertices with rhw skip Direct3D's transforms, so the matrix is applied by hand. Bit 0 of i
    // marks the right corners and bit 1 the lower ones, the order a strip of two triangles needs.
    for (int i = 0; i < 4; ++i) {
      const float x = corners[i][0], y = corners[i][1];
      v[i].x = x * m._11 + y * m._21 + m._41;
      v[i].y = x * m._12 + y * m._22 + m._42;
      v[i].z = x * m._13 + y * m._23 + m._43;
      v[i].rhw = 1.0f;
      v[i].diffuse = (i & 1) ? right : left;
      v[i].u = (i & 1) ? us : 0.0f;
      v[i].v = (i & 2) ? vs : 0.0f;
    }
    tile->DrawVertices(v, sizeof(v[0]), g3::kTexturedScreenVertexFVF, D3DPT_TRIANGLESTRIP, 2);
  }
  GameBase::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}

}  // namespace LumoGameSDK4th::GameLibrary
