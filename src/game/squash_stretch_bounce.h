// A squash-and-stretch bounce of a picture scaled about its bottom centre: it widens and
// flattens (or the other way), swings back, and swings again with shrinking amplitude.
#pragma once

#include "core/counter.h"

struct SquashStretchBounce {
  unsigned char running = 0;
  int autoStart = 1;  // 1: starts by itself every `period` idle frames
  int period = 480;
  int idle = 0;
  int index = 0;
  int direction = -1;  // -1 going out, 1 coming back
  int startMode = 0;
  int mode = 0;  // 1: wider and flatter; 0: narrower and taller
  float factorX = 2.0f, factorY = 2.0f;
  float decrementX = 0, decrementY = 0;
  int duration = 60;
  int bounces = 3;
  LumoGameSDK4th::Base::Math::CQuadraticCounter scaleX;  // x 1000
  LumoGameSDK4th::Base::Math::CQuadraticCounter scaleY;

  SquashStretchBounce() {
    scaleX.Set(1000, 1000, 0);
    scaleY.Set(1000, 1000, 0);
  }
  void Start();
  void Update();
  // Frames of one half swing of bounce n.
  int HalfSwing(int n) const;
};
