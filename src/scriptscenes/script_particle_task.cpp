/*
 * Emits picture particles from just outside one window edge and carries them across until they
 * have left it. Load takes the pictures and settings and runs the first steps; after that each
 * Step makes its random spawn attempts, moves the particles and removes those that are gone, and
 * DrawParticles only reads the result. The emitters draw on one shared random generator, so the
 * numbers one of them takes change what the others get.
 */
#include "scriptscenes/script_particle_task.h"

#include <algorithm>
#include <cmath>

#include "gfx3d/matrix.h"

namespace LumoGameSDK4th::GameFrameWithScript {

namespace {
// Pictures earlier in the list fly faster.
constexpr float kPictureSpeed[CGameScript_ParticleSpriteTask::kPictureCount] = {1.2f, 1.1f, 1.0f, 0.9f, 0.8f};
constexpr double kPi = 3.14159265358979323846;
}  // namespace

Base::Math::CRandom& ScriptParticleRandom() {
  static Base::Math::CRandom random;
  return random;
}

bool CGameScript_ParticleSpriteTask::Load(const char* const files[kPictureCount], int angle, int speed, int count) {
  Release();
  angle_ = angle;
  speed_ = speed;
  count_ = count;
  active_ = true;
  for (int i = 0; i < kPictureCount; ++i) {
    if (pool_ != nullptr && files[i] != nullptr) pictures_[i] = pool_->GetTexture(files[i], true);
  }
  // Needs active_ and the pictures set beforehand: Step does nothing while inactive, and _Spawn
  // gives up when no picture is loaded.
  for (int i = 0; i < kWarmUpSteps; ++i) Step();
  bright_ = 255;
  return true;
}

void CGameScript_ParticleSpriteTask::Release() {
  active_ = false;
  angle_ = speed_ = count_ = 0;
  particles_.clear();
  for (auto& picture : pictures_) {
    if (picture != nullptr && pool_ != nullptr) pool_->ReleaseTexture(picture);
    picture = nullptr;
  }
}

void CGameScript_ParticleSpriteTask::_Spawn() {
  Base::Math::CRandom& random = ScriptParticleRandom();
  int index = static_cast<int>(random.GenRand() % kPictureCount);
  // Walks on to the next loaded picture, wrapping at the end: with only picture 3 loaded, a draw
  // of 4 goes 0, 1, 2, 3.
  for (int tries = 0; tries < kPictureCount && pictures_[index] == nullptr; ++tries) index = (index + 1) % kPictureCount;
  if (pictures_[index] == nullptr) return;
  const SIZE size = pictures_[index]->GetSize();
  const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
  const float W = static_cast<float>(width_), H = static_cast<float>(height_);
  // Twice the area's side, in the generator's unsigned modulus.
  const auto twice = [](int side) { return static_cast<std::uint32_t>(side) * 2u; };
  ScriptParticle p;
  p.picture = index;
  // The angle picks the edge the particles enter by, 45 still the left one and 46 the bottom. The
  // start along that edge spans twice the side, centred on the window: a height of 600 gives y
  // from -300 to 899, so slanting paths cover more of the window.
  if ((angle_ >= 0 && angle_ <= 45) || (angle_ >= 315 && angle_ <= 360)) {
    p.x = -w;
    p.y = static_cast<float>(random.GetRandom(twice(height_))) - H * 0.5f;
  } else if (angle_ > 45 && angle_ <= 135) {
    p.x = static_cast<float>(random.GetRandom(twice(width_))) - W * 0.5f;
    p.y = H;
  } else if (angle_ > 135 && angle_ <= 225) {
    p.x = W;
    p.y = static_cast<float>(random.GetRandom(twice(height_))) - H * 0.5f;
  } else {
    p.x = static_cast<float>(random.GetRandom(twice(width_))) - W * 0.5f;
    p.y = -h;
  }
  const float s = static_cast<float>(speed_);
  // A speed of 30 gives 29.0 to 31.9 before the picture's factor; the direction below strays by
  // -0.55 to 1.1 degrees.
  const float v = s + (static_cast<float>(random.GetRandom(static_cast<std::uint32_t>(speed_))) - s / 3.0f) / 10.0f;
  const double degrees =
      static_cast<double>(angle_) + (static_cast<double>(random.GenRand() % 100u) - 33.0) / 60.0;
  const double d = degrees * kPi / 180.0;
  p.vx = static_cast<float>(std::cos(d)) * v * kPictureSpeed[index];
  p.vy = -static_cast<float>(std::sin(d)) * v * kPictureSpeed[index];
  particles_.push_back(p);
}

void CGameScript_ParticleSpriteTask::Step() {
  if (!active_) return;
  Base::Math::CRandom& random = ScriptParticleRandom();
  const int attempts = std::min(count_, kMaxCount);
  // Each attempt spawns with a chance of about 1 in 1000, so a count of 200 yields a particle
  // roughly every five steps, up to 4000 alive. A negative count gives a limit of 0.
  const size_t limit = static_cast<size_t>(attempts > 0 ? attempts : 0) * 20u;
  for (int i = 0; i < attempts; ++i) {
    if (random.GenRand() % 1000u == 0 && particles_.size() < limit) _Spawn();
  }
  const float W = static_cast<float>(width_), H = static_cast<float>(height_);
  for (ScriptParticle& p : particles_) {
    if (p.out) continue;
    p.x += p.vx;
    p.y += p.vy;
    const SIZE size = pictures_[p.picture] != nullptr ? pictures_[p.picture]->GetSize() : SIZE{0, 0};
    const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
    // Only the edge a particle is flying towards counts, so one that starts outside the opposite
    // edge is not dropped before it enters.
    if ((p.vx < 0 && p.x < -w) || (p.vx >= 0 && p.x > W)) p.out = true;
    if ((p.vy < 0 && p.y < -h) || (p.vy >= 0 && p.y > H)) p.out = true;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const ScriptParticle& p) { return p.out; }),
                   particles_.end());
}

void CGameScript_ParticleSpriteTask::DrawParticles() {
  if (!active_) return;
  const D3DCOLOR color = (static_cast<D3DCOLOR>(bright_) << 24) | 0xFFFFFFu;
  for (const ScriptParticle& p : particles_) {
    if (p.out || pictures_[p.picture] == nullptr) continue;
    D3DXMATRIX m;
    Base::Graphics::Graphics3D::MatrixScaling(&m, p.scale, p.scale, 0.0f);
    pictures_[p.picture]->DrawAddTransform(&m, p.x, p.y, color);
  }
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
