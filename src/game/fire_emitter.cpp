/*
 * Simulates and draws the particles of one emitter in a pool allocated once by Init. Each Update
 * first spawns into free slots if the emitter is switched on, then frees the particles that have
 * faded out, then moves the rest. Switching the emitter off stops the spawning alone, so living
 * particles finish their fade. Alpha controls a particle's life, its opacity and its size
 * together.
 */
#include "game/fire_emitter.h"

#include <cmath>

#include "gfx3d/matrix.h"
#include "platform/kernel/kernel.h"

FireEmitter::FireEmitter() { random_.SetSeed(timeGetTime()); }

bool FireEmitter::Init(const FireEmitterInfo& info) {
  picture_.Release();
  if (info.picture != nullptr) {
    picture_.CreateFromFile(info.picture, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
  }
  // The picture has to be loaded first, since its width moves x from the centre to the left edge.
  // y is taken as it is.
  left_x_ = info.x - static_cast<float>(picture_.GetSize().cx / 2);
  y_ = info.y;
  // A negative capacity would turn into a huge size in the allocation below.
  capacity_ = info.capacity < 0 ? 0 : info.capacity;
  x_range_ = info.xRange;
  y_range_ = info.yRange;
  fade_range_ = info.fadeRange;
  vx_range_ = info.vxRange;
  vy_range_ = info.vyRange;
  fade_base_ = info.fadeBase;
  vx_base_ = info.vxBase;
  vy_base_ = info.vyBase;
  scale_ = info.scale;
  interval_ = info.interval;
  per_burst_ = info.perBurst;
  pool_ = std::make_unique<FireParticle[]>(static_cast<size_t>(capacity_));
  frame_counter_ = 0;
  spawned_ = 0;
  emitting_ = false;
  random_.SetSeed(timeGetTime());
  return true;
}

void FireEmitter::Release() {
  picture_.Release();
  pool_.reset();
  capacity_ = 0;
}

float FireEmitter::RandomSpread(float r) {
  const float a = std::fabs(r);
  const std::uint32_t m = static_cast<std::uint32_t>(2000.0f * a);
  // Drawn even for a zero range, so a spawn uses five numbers whatever the settings, and a given
  // seed repeats the same fire. With r = 1.5, m is 3000 and the result runs from -1.5 to 1.499.
  const std::uint32_t next = random_.GenRand();
  const std::uint32_t v = m == 0 ? 0 : next % m;
  return static_cast<float>(v) / 1000.0f - a;
}

void FireEmitter::Spawn(FireParticle& p) {
  p.alive = true;
  p.startX = left_x_ + RandomSpread(x_range_);
  p.startY = y_ + RandomSpread(y_range_);
  p.vx = RandomSpread(vx_range_) + vx_base_;
  p.vy = RandomSpread(vy_range_) + vy_base_;
  p.fade = RandomSpread(fade_range_) + fade_base_;
  p.x = p.startX;
  p.y = p.startY;
  p.offsetX = 0;
  p.offsetY = 0;
  // Full opacity; the fade is added once per update, so it has to be negative for the particle to
  // end.
  p.alpha = 255.0f;
  p.scale = 1.0f;
}

bool FireEmitter::Update() {
  if (emitting_) {
    // An interval below 1 would divide by zero: it spawns every frame instead.
    const int interval = interval_ < 1 ? 1 : interval_;
    bool quota = false;
    if (frame_counter_ % interval == 0) {
      for (int i = 0; i < capacity_; ++i) {
        if (pool_[i].alive) continue;
        Spawn(pool_[i]);
        // If the pool fills up first, spawned_ keeps its count and the next burst completes it:
        // with 5 per burst and 3 free slots, 3 are born now and 2 next time.
        if (++spawned_ >= per_burst_) {
          ++frame_counter_;
          spawned_ = 0;
          quota = true;
          break;
        }
      }
    }
    if (!quota) ++frame_counter_;
  }
  // With a fade of -5 alpha falls from 255 to 0 in 51 updates, and the slot is freed on the 52nd,
  // after that update's spawning.
  for (int i = 0; i < capacity_; ++i) {
    FireParticle& p = pool_[i];
    if (p.alive && p.alpha <= 0.0f) p = FireParticle{.alpha = 255.0f, .scale = 1.0f};
  }
  for (int i = 0; i < capacity_; ++i) {
    FireParticle& p = pool_[i];
    if (!p.alive) continue;
    p.offsetX += p.vx;
    p.offsetY += p.vy;
    p.x = p.startX + p.offsetX;
    p.y = p.startY + p.offsetY;
    p.alpha += p.fade;
    p.scale = p.alpha / 255.0f;
    // Also catches a negative alpha, which would mirror the picture.
    if (p.scale < 0.01f) p.scale = 0.0f;
  }
  return true;
}

bool FireEmitter::IsAnyAlive() const {
  for (int i = 0; i < capacity_; ++i) {
    if (pool_[i].alive) return true;
  }
  return false;
}

void FireEmitter::DrawAs(const D3DXMATRIX* extra) {
  if (!picture_.IsCreated()) return;
  const SIZE size = picture_.GetSize();
  for (int i = 0; i < capacity_; ++i) {
    const FireParticle& p = pool_[i];
    if (!p.alive) continue;
    const float k = p.scale * scale_;
    D3DXMATRIX scaling;
    D3DXMATRIX translation;
    D3DXMATRIX m;
    GameSdk::G3::MatrixScalingCenter(&scaling, k, k, 1.0f, static_cast<int>(size.cx), static_cast<int>(size.cy));
    GameSdk::G3::MatrixTranslation(&translation, p.x, p.y, 0.0f);
    if (extra != nullptr) {
      D3DXMATRIX t;
      // The extra matrix goes between scaling and translation, so it acts on the particle's
      // picture and leaves its path alone.
      GameSdk::G3::MatrixMultiply(&t, &scaling, extra);
      GameSdk::G3::MatrixMultiply(&m, &t, &translation);
    } else {
      GameSdk::G3::MatrixMultiply(&m, &scaling, &translation);
    }
    // The fade overshoots 0 easily, and a value outside 0 to 255 would spoil the alpha byte.
    const int a = p.alpha <= 0.0f ? 0 : (p.alpha >= 255.0f ? 255 : static_cast<int>(p.alpha));
    picture_.DrawAddTransform(&m, 0.0f, 0.0f, (static_cast<D3DCOLOR>(a) << 24) | 0xFFFFFFu);
  }
}

void FireEmitter::Draw() { DrawAs(nullptr); }

void FireEmitter::DrawMatrix(const D3DXMATRIX* matrix) { DrawAs(matrix); }
