/*
 * Swings two scale counters, 1000 being full size, out to a stretched shape and back until the
 * swings run out. Update counts idle frames and calls Start when `period` is reached; while
 * running it sets up the next leg once both counters have ended, then steps them.
 */
#include "game/squash_stretch_bounce.h"

int SquashStretchBounce::HalfSwing(int n) const {
  // With the defaults 60 / 3 = 20, so swings 0 to 3 get 10, 6, 5 and 4 frames a leg.
  const int per = bounces != 0 ? duration / bounces : duration;
  const int frames = per / (n + 2);
  return frames == 0 ? 1 : frames;
}

void SquashStretchBounce::Start() {
  if (running != 0) return;
  mode = startMode;
  running = 1;
  direction = -1;
  idle = 0;
  index = 0;
  const int frames = HalfSwing(0);
  // A negative count eases out (fast, then slow).
  if (mode == 1) {
    scaleX.Set(1000, static_cast<int>(factorX * 1000.0f), -frames);
    scaleY.Set(1000, static_cast<int>(1000.0f / factorY), -frames);
  } else {
    scaleX.Set(1000, static_cast<int>(1000.0f / factorX), -frames);
    scaleY.Set(1000, static_cast<int>(factorY * 1000.0f), -frames);
  }
}

void SquashStretchBounce::Update() {
  if (running == 0) {
    if (autoStart == 1 && ++idle >= period) Start();
    return;
  }
  if (scaleX.IsEnd() && scaleY.IsEnd()) {
    if (direction == -1) {
      direction = 1;
      const int frames = HalfSwing(index);
      scaleX.Set(scaleX.GetValue(), 1000, frames);
      scaleY.Set(scaleY.GetValue(), 1000, frames);
    } else {
      // Swings 0 to `bounces` are played, one more than the number says; with 0 it stops here,
      // before the division below.
      if (index == bounces) {
        running = 0;
        return;
      }
      ++index;
      direction = -1;
      const float e = static_cast<float>(index) / static_cast<float>(bounces);
      const float fx = factorX - decrementX * e;
      const float fy = factorY - decrementY * e;
      mode = mode == 1 ? 0 : 1;
      const int frames = HalfSwing(index);
      if (mode == 1) {
        scaleX.Set(1000, static_cast<int>(fx * 1000.0f), -frames);
        scaleY.Set(1000, static_cast<int>(1000.0f / fy), -frames);
      } else {
        scaleX.Set(1000, static_cast<int>(1000.0f / fx), -frames);
        scaleY.Set(1000, static_cast<int>(fy * 1000.0f), -frames);
      }
    }
  }
  scaleX.Next();
  scaleY.Next();
}
