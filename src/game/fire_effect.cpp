/*
 * Drives a row of particle emitters from one frame counter. Create copies the settings, scales
 * them and places the emitters. Start and Stop record a mode and reset the sequence, and Update
 * does the switching, at most one step per call, before it advances the emitters. Modes 6 to 9
 * reuse the orders of modes 1 to 4 to switch emitters off, and the row turns inactive once no
 * particle is alive.
 */
#include "game/fire_effect.h"

bool FireEffect::Create(const FireEffectInfo& line, const FireEmitterInfo& emitter_template) {
  Release();
  if (line.count < 1) return false;
  line_ = line;
  // Integer division: a duration of 60 over 8 emitters gives a step of 7 frames.
  line_.step = line_.duration / line_.count;
  emitters_ = std::make_unique<FireEmitter[]>(static_cast<size_t>(line_.count));
  template_ = emitter_template;
  line_.x1 *= line_.scale;
  line_.y1 *= line_.scale;
  line_.x2 *= line_.scale;
  line_.y2 *= line_.scale;
  template_.xRange *= line_.scale;
  template_.yRange *= line_.scale;
  // Both end points are occupied, so 5 emitters have 4 gaps: x1 = 0 and x2 = 100 give 0, 25, 50,
  // 75 and 100. A single emitter divides by 1 instead of 0.
  const float gaps = line_.count > 1 ? static_cast<float>(line_.count - 1) : 1.0f;
  for (int i = 0; i < line_.count; ++i) {
    FireEmitterInfo info = template_;
    info.scale = line_.scale;
    info.picture = line_.picture;
    info.x = line_.x1 + (line_.x2 - line_.x1) / gaps * static_cast<float>(i);
    info.y = line_.y1 + (line_.y2 - line_.y1) / gaps * static_cast<float>(i);
    emitters_[i].Init(info);
  }
  frame_counter_ = 0;
  stop_frame_ = 0;
  active_ = false;
  return true;
}

void FireEffect::Release() {
  // Has to run before line_ is cleared, because line_.count is the length of the array.
  if (emitters_) {
    for (int i = 0; i < line_.count; ++i) emitters_[i].Release();
  }
  emitters_.reset();
  line_ = FireEffectInfo{};
  template_ = FireEmitterInfo{};
  active_ = false;
  mode_ = 0;
}

bool FireEffect::Start(int kind) {
  if (!emitters_) return false;
  // While the row is active, even if it is already dying out, a new start changes nothing and
  // still returns true.
  if (!active_) {
    mode_ = kind;
    active_ = true;
    frame_counter_ = 0;
    sequence_count_ = 0;
    if (kind == FireOrder_StartFromMiddle) sequence_index_ = line_.count / 2;
    if (kind == FireOrder_StartFromEnds) sequence_index_ = 0;
  }
  return true;
}

bool FireEffect::Stop(int kind) {
  if (!active_) return false;
  mode_ = kind;
  // Update counts the stopping order from this frame, so its first step falls on the next update.
  stop_frame_ = frame_counter_;
  sequence_count_ = 0;
  if (kind == FireOrder_StopFromMiddle) sequence_index_ = line_.count / 2;
  return true;
}

void FireEffect::SetEmitting(int i, bool on) {
  if (i >= 0 && i < line_.count) emitters_[i].SetEmitting(on);
}

void FireEffect::StepOrder(int order, int g, bool on) {
  const int n = line_.count;
  // A duration shorter than the line would give a step of 0: every frame is a step then.
  const int s = line_.step < 1 ? 1 : line_.step;
  switch (order) {
    case 1:
      for (int i = 0; i < n; ++i) SetEmitting(i, on);
      break;
    case 2:
      if (g % s == 0 && g / s < n) SetEmitting(g / s, on);
      break;
    case 3:
      if (g % s == 0 && g / s < n) SetEmitting(n - 1 - g / s, on);
      break;
    case 4:
      if (g % s == 0 && sequence_count_ < n) {
        // Swings around the middle in growing steps: with n = 5 the index starts at 2 and visits
        // 2, 1, 3, 0, 4.
        sequence_index_ += (sequence_count_ % 2 == 0) ? sequence_count_ : -sequence_count_;
        SetEmitting(sequence_index_, on);
        ++sequence_count_;
      }
      break;
    case 5:
      if (g % s == 0 && sequence_count_ < n) {
        SetEmitting(sequence_index_, on);
        ++sequence_count_;
        // Prepares the index for the next step, closing in from both ends: with n = 5 it visits 0,
        // 4, 1, 3, 2.
        sequence_index_ += (sequence_count_ % 2 == 0) ? sequence_count_ - n : n - sequence_count_;
      }
      break;
    default:
      break;
  }
}

bool FireEffect::Update() {
  if (!emitters_ || !active_) return false;
  if (mode_ >= 1 && mode_ <= 5) StepOrder(mode_, frame_counter_, true);
  if (mode_ >= 6 && mode_ <= 9) {
    StepOrder(mode_ - 5, frame_counter_ - stop_frame_, false);
    bool any = false;
    // Tested before the emitters advance, so a particle freed below is noticed on the next update.
    for (int i = 0; i < line_.count && !any; ++i) any = emitters_[i].IsAnyAlive();
    if (!any) {
      active_ = false;
      mode_ = 0;
    }
  }
  for (int i = 0; i < line_.count; ++i) emitters_[i].Update();
  ++frame_counter_;
  return true;
}

void FireEffect::Draw() {
  if (!active_) return;
  for (int i = 0; i < line_.count; ++i) emitters_[i].Draw();
}

void FireEffect::DrawMatrix(const D3DXMATRIX* matrix) {
  if (!active_) return;
  for (int i = 0; i < line_.count; ++i) emitters_[i].DrawMatrix(matrix);
}

bool FireEffect::IsAllEmitting() const {
  for (int i = 0; i < line_.count; ++i) {
    if (!emitters_[i].IsEmitting()) return false;
  }
  return true;
}

SIZE FireEffect::GetPictureSize() { return emitters_ && line_.count > 0 ? emitters_[0].GetPictureSize() : SIZE{0, 0}; }

void FireEffect::SetSeed(std::uint32_t seed) {
  // Neighbouring seeds give each emitter its own sequence. Create reseeds from the clock through
  // Init, so this has to come after it.
  for (int i = 0; i < line_.count; ++i) emitters_[i].SetSeed(seed + static_cast<std::uint32_t>(i));
}
