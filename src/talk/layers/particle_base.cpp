/*
 * Simulates and draws the particles of six emitter kinds. Load takes the settings and pictures,
 * Start empties the layer and calls the kind's Emit, each Update runs the kind's Step, and Draw
 * paints what is alive. The base class supplies the building blocks, namely births from a burst
 * point, births on a surrounding ellipse and a move that retires particles, and the kinds combine
 * them. Emitters of one kind share a random generator, so Start and Update hold a common lock
 * while they run.
 */
#include "talk/layers/particle_base.h"

#include <cmath>

#include "core/critical_section.h"
#include "core/sin_table.h"
#include "gfx3d/matrix.h"
#include "platform/window/window.h"

namespace LumoGameSDK4th::GameLibrary {

namespace g3 = Base::Graphics::Graphics3D;
using Base::Math::CRandom;
using Base::Math::CSinTable;

namespace {

// A full turn has 512 steps and table entries are scaled by 65536. The mask wraps negative angles
// too: -128 becomes 384.
float Sin(int a) { return static_cast<float>(CSinTable::Entry(a & 511)) / 65536.0f; }
float Cos(int a) { return Base::Math::SinTableCos(a); }

// The generators are shared by every emitter of a kind, and the picture manager's loader thread
// starts emitters of preloaded layers while the frame steps others.
Base::Thread::CCriticalSection& GeneratorLock() {
  static Base::Thread::CCriticalSection section;
  return section;
}

// One generator per emitter kind, made on first use.
template <int Kind>
CRandom& KindRandom() {
  static CRandom random;
  return random;
}

}  // namespace

CParticleBase::~CParticleBase() { Release(); }

// Each kind has its own generator, so giving all six the same seed still keeps one kind's draws
// from shifting the sequence of another.
void CParticleBase::SeedRandom(uint32_t seed) {
  Base::Thread::CCriticalLock lock(GeneratorLock());
  KindRandom<0>().SetSeed(seed);
  KindRandom<1>().SetSeed(seed);
  KindRandom<2>().SetSeed(seed);
  KindRandom<3>().SetSeed(seed);
  KindRandom<4>().SetSeed(seed);
  KindRandom<5>().SetSeed(seed);
}

// These hand out the shared generators without locking; the caller must already hold
// GeneratorLock, as Start and Update do.
CRandom& CParticle1::_Random() { return KindRandom<0>(); }
CRandom& CParticle2::_Random() { return KindRandom<1>(); }
CRandom& CParticle3::_Random() { return KindRandom<2>(); }
CRandom& CParticle4::_Random() { return KindRandom<3>(); }
CRandom& CParticle5::_Random() { return KindRandom<4>(); }
CRandom& CParticle6::_Random() { return KindRandom<5>(); }

// A picture that fails does not stop the others from loading. Its slot stays uncreated, like an
// empty name, and _PickPicture passes over it.
bool CParticleBase::Load(const ParticleInitializeInfo& info) {
  info_ = info;
  bool loaded = true;
  for (int i = 0; i < ParticleInitializeInfo::kPictureCount; ++i) {
    pictures_[i].Release();
    if (info.pictureNames[i].empty()) continue;
    if (!pictures_[i].CreateFromFile(info.pictureNames[i].c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) {
      loaded = false;
    }
  }
  return loaded;
}

void CParticleBase::Release() {
  info_.Clear();
  for (g3::CTextureMulti& picture : pictures_) picture.Release();
}

bool CParticleBase::IsAnyPictureCreated() {
  for (g3::CTextureMulti& picture : pictures_) {
    if (picture.IsCreated()) return true;
  }
  return false;
}

void CParticleBase::Start() {
  Base::Thread::CCriticalLock lock(GeneratorLock());
  particles_.clear();
  active_ = true;
  Emit();
}

void CParticleBase::Update() {
  if (!active_) return;
  Base::Thread::CCriticalLock lock(GeneratorLock());
  Step();
}

// Tests whether angle e lies within spread/2 on either side of direction. Direction 128 with
// spread 64 gives 96 to 160, so 100 passes and 200 does not. Equal ends, as with spread 0, or ends
// in reverse order after the modulo let every angle pass.
bool CParticleBase::InWindow(int direction, int spread, int e) {
  const int t = (direction - spread / 2) % 512;
  const int u = (direction + spread / 2) % 512;
  if (t == u || t > u) return true;
  return t <= e && e <= u;
}

// Draws until it hits a created picture, which gives each created one the same chance. With none
// created the loop would not end, so callers check IsAnyPictureCreated first.
int CParticleBase::_PickPicture() {
  for (;;) {
    const int i = static_cast<int>(_Random().GenRand() % ParticleInitializeInfo::kPictureCount);
    if (pictures_[i].IsCreated()) return i;
  }
}

// Outward particles start at the burst point at full alpha. Inward ones start on a circle around
// it at alpha 0 and fly to the centre. With a speed of 1 the radius is 504 and each step covers 8
// pixels, so the centre is reached after 63 steps; a valpha of 4 has then brought alpha to 252,
// and step 64 retires the particle.
void CParticleBase::_BirthBurst(int e, bool inward, float valpha) {
  const float speed = _Speed();
  Particle p;
  p.picture = _PickPicture();
  g3::MatrixIdentity(&p.matrix);
  p.swingAmplitude = 30.0f * info_.time2;
  p.swingAngle = 0.0f;
  if (inward) {
    const float r = 512.0f - 8.0f * speed;
    p.x = info_.value4 + static_cast<float>(static_cast<int>(Cos(e) * r));
    p.y = info_.value5 + static_cast<float>(static_cast<int>(Sin(e) * r));
    p.alpha = 0.0f;
    p.vx = Cos(e) * (-8.0f * speed);
    p.vy = Sin(e) * (-8.0f * speed);
    p.swingSpeed = -4.8f * speed;
  } else {
    p.x = info_.value4;
    p.y = info_.value5;
    p.alpha = 255.0f;
    p.vx = Cos(e) * 8.0f * speed;
    p.vy = Sin(e) * 8.0f * speed;
    p.swingSpeed = 4.8f * speed;
  }
  p.valpha = valpha;
  particles_.push_back(p);
}

template <typename Retired>
void CParticleBase::_Move(Retired retired) {
  // Retirement is judged after the step, and erase supplies the next iterator because the current
  // one is no longer valid.
  for (auto it = particles_.begin(); it != particles_.end();) {
    Particle& p = *it;
    p.x += p.vx;
    p.y += p.vy;
    p.alpha += p.valpha;
    p.swingAngle += p.swingSpeed;
    it = retired(p) ? particles_.erase(it) : std::next(it);
  }
}

namespace {
bool Faded(const Particle& p) { return p.alpha <= 0.0f; }
bool Full(const Particle& p) { return p.alpha >= 255.0f; }
// A particle stays while at least one axis has not yet passed the bound it is heading for; an axis
// without speed does not keep it. Moving right and down at x 1500, y 300, it lives on until y
// exceeds 812.
bool DriftedOut(const Particle& p) {
  const bool keepX = (p.vx < 0 && p.x >= -128.0f) || (p.vx > 0 && p.x <= 1408.0f);
  const bool keepY = (p.vy < 0 && p.y >= -212.0f) || (p.vy > 0 && p.y <= 812.0f);
  return !keepX && !keepY;
}
}  // namespace

void CParticleBase::_DriftBirths() {
  CRandom& random = _Random();
  // Drawn before the picture check, so the shared generator advances even for a layer without
  // pictures. A value3 of 1000 passes 60 to GetRandom, and about one attempt in ten becomes a
  // particle.
  const int attempts = static_cast<int>(random.GetRandom(static_cast<uint32_t>(info_.value3 * 60 / 1000)));
  if (!IsAnyPictureCreated()) return;
  const float speed = _Speed();
  for (int i = 0; i < attempts; ++i) {
    if (random.GenRand() % 10 != 0) continue;
    const int c = static_cast<int>(random.GenRand() % 200);
    // Spreads the speed around 8 times the base: c = 0 gives 6 times, c = 100 gives 8 and c = 199
    // gives 9.98.
    const float s = 8.0f * speed + 2.0f * speed * static_cast<float>(c - 100) / 100.0f;
    const int theta = static_cast<int>(random.GenRand());
    Particle p;
    // The ellipse touches exactly the bounds of DriftedOut: 640 - 768 = -128, 640 + 768 = 1408,
    // 300 - 512 = -212 and 300 + 512 = 812. Change both together. A particle born at the right tip
    // and heading straight right is retired by its first move.
    p.x = 640.0f + 768.0f * Cos(theta);
    p.y = 300.0f + 512.0f * Sin(theta);
    p.alpha = 255.0f;
    p.valpha = 0.0f;
    p.vx = Cos(info_.value1) * s;
    p.vy = Sin(info_.value1) * s;
    p.swingSpeed = 0.6f * s;
    p.swingAmplitude = 30.0f * info_.time2;
    p.swingAngle = static_cast<float>(random.GenRand() & 1023u);
    g3::MatrixIdentity(&p.matrix);
    p.picture = _PickPicture();
    particles_.push_back(p);
  }
}

void CParticleBase::_DriftMove() { _Move(DriftedOut); }

void CParticleBase::Draw() {
  if (!active_) return;
  const RECT screen{0, 0, kScreenWidth, kScreenHeight};
  for (Particle& p : particles_) {
    g3::CTextureMulti& picture = pictures_[p.picture];
    const double heading = (p.vx == 0.0f && p.vy == 0.0f) ? 0.0 : std::atan2(p.vy, p.vx);
    // The swing is worked out afresh for each draw and never added to x and y, so the underlying
    // path stays straight.
    const float swing = p.swingAmplitude * static_cast<float>(CSinTable::Entry(static_cast<int>(p.swingAngle) & 511)) /
                        65536.0f;
    D3DXMATRIX w, a, b, c, d, m, t;
    // A quarter turn from the heading makes the swing sideways: a particle flying right sways up
    // and down.
    g3::MatrixTranslation(&w, static_cast<float>(std::cos(heading + M_PI / 2) * swing),
                          static_cast<float>(std::sin(heading + M_PI / 2) * swing), 0.0f);
    const SIZE size = picture.GetSize();
    // The transforms apply in the order a, p.matrix, b, c, w, so p.matrix acts around the
    // picture's centre. c halves the size in integers: a picture 5 wide starts at p.x - 2, which
    // keeps its edges on whole pixels when p.x is whole.
    g3::MatrixTranslation(&a, static_cast<float>(-size.cx / 2.0), static_cast<float>(-size.cy / 2.0), 0.0f);
    g3::MatrixTranslation(&b, static_cast<float>(size.cx / 2.0), static_cast<float>(size.cy / 2.0), 0.0f);
    g3::MatrixTranslation(&c, p.x - static_cast<float>(size.cx / 2), p.y - static_cast<float>(size.cy / 2), 0.0f);
    g3::MatrixMultiply(&t, &a, &p.matrix);
    g3::MatrixMultiply(&d, &t, &b);
    g3::MatrixMultiply(&t, &d, &c);
    g3::MatrixMultiply(&m, &t, &w);

    // Drawing is additive, so fading lowers the colour instead of the opacity. Alpha 100 with
    // bright_ 128 gives 50, or 0xFF323232. The clamp matters because a level above 255 would carry
    // into the neighbouring channel.
    const float level = p.alpha * static_cast<float>(bright_) / 255.0f;
    int g = static_cast<int>(level);
    g = g < 0 ? 0 : (g > 255 ? 255 : g);
    const D3DCOLOR colour = 0xFF000000u | static_cast<DWORD>(g) * 0x010101u;

    const D3DXVECTOR3 corners[2] = {D3DXVECTOR3{0.0f, 0.0f, 0.0f},
                                    D3DXVECTOR3{static_cast<float>(size.cx), static_cast<float>(size.cy), 0.0f}};
    D3DXVECTOR3 q[2];
    g3::Vec3TransformCoord(&q[0], &corners[0], &m);
    g3::Vec3TransformCoord(&q[1], &corners[1], &m);
    // Two opposite corners are enough while p.matrix stays the identity set at birth. The extra
    // pixel on each side makes up for the cut to integers.
    const RECT box{static_cast<LONG>(std::fmin(q[0].x, q[1].x)) - 1, static_cast<LONG>(std::fmin(q[0].y, q[1].y)) - 1,
                   static_cast<LONG>(std::fmax(q[0].x, q[1].x)) + 1, static_cast<LONG>(std::fmax(q[0].y, q[1].y)) + 1};
    RECT overlap;
    if (!IntersectRect(&overlap, &box, &screen)) continue;
    picture.DrawAddTransform(&m, 0.0f, 0.0f, colour);
  }
}

// ---- The kinds ----

void CParticle1::Emit() {
  if (!IsAnyPictureCreated()) return;
  // A value3 of 1000 gives 30 particles at angles 0, 17, 34 and so on. Below 34 the count is 0,
  // and the loop then never reaches the division by n.
  const int n = info_.value3 * 30 / 1000;
  for (int i = 0; i < n; ++i) {
    const int e = 512 * i / n;
    if (InWindow(info_.value1, info_.value2, e)) _BirthBurst(e, false, -3.0f * _Speed());
  }
}

// There are no births here: the burst from Emit plays out once and the layer runs empty.
void CParticle1::Step() {
  if (!IsAnyPictureCreated()) return;
  _Move(Faded);
}

void CParticle2::Emit() {
  if (!IsAnyPictureCreated()) return;
  const int n = info_.value3 * 30 / 1000;
  for (int i = 0; i < n; ++i) {
    const int e = 512 * i / n;
    if (InWindow(info_.value1, info_.value2, e)) _BirthBurst(e, true, 4.0f * _Speed());
  }
}

void CParticle2::Step() {
  if (!IsAnyPictureCreated()) return;
  _Move(Full);
}

// Births go on for as long as the layer runs. New particles are moved in the same call, so they
// are first drawn one step away from their starting point.
void CParticle3::Step() {
  CRandom& random = _Random();
  const int births = static_cast<int>(random.GetRandom(static_cast<uint32_t>(info_.value3 * 6 / 1000)));
  if (IsAnyPictureCreated()) {
    for (int i = 0; i < births; ++i) {
      const int e = static_cast<int>(random.GenRand() & 511u);
      if (InWindow(info_.value1, info_.value2, e)) _BirthBurst(e, false, -4.0f * _Speed());
    }
  }
  _Move(Faded);
}

// The inward counterpart of CParticle3: particles brighten on their way in and are retired at full
// alpha.
void CParticle4::Step() {
  CRandom& random = _Random();
  const int births = static_cast<int>(random.GetRandom(static_cast<uint32_t>(info_.value3 * 6 / 1000)));
  if (IsAnyPictureCreated()) {
    for (int i = 0; i < births; ++i) {
      const int e = static_cast<int>(random.GenRand() & 511u);
      if (InWindow(info_.value1, info_.value2, e)) _BirthBurst(e, true, 4.0f * _Speed());
    }
  }
  _Move(Full);
}

void CParticle5::Step() {
  _DriftBirths();
  _DriftMove();
}

// Runs the simulation ahead so that the layer is already populated when first drawn. It calls Step
// directly because Start already holds the lock.
void CParticle6::Emit() {
  for (int i = 0; i < kWarmSteps; ++i) Step();
}

void CParticle6::Step() {
  _DriftBirths();
  _DriftMove();
}

// A kind outside 0 to 5 gives null, which the caller has to check before use.
std::unique_ptr<CParticleBase> CreateParticle(int kind) {
  switch (kind) {
    case 0: return std::make_unique<CParticle1>();
    case 1: return std::make_unique<CParticle2>();
    case 2: return std::make_unique<CParticle3>();
    case 3: return std::make_unique<CParticle4>();
    case 4: return std::make_unique<CParticle5>();
    case 5: return std::make_unique<CParticle6>();
    default: return nullptr;
  }
}

}  // namespace LumoGameSDK4th::GameLibrary
