// The scene script of the script scene benchmarks: a 1280 x 720 background, 200 sprites of
// 64 x 64 (half of them scaled and turned) moved every frame, 20 buttons and a particle emitter
// at count 20 (function "scene"), and the helpers of the native-call benchmarks. It reads
// "bg.bmp", "s.bmp", "b.bmp" and "p.bmp" from the current folder.
#pragma once

#include <cstdint>
#include <vector>

namespace benchsupport {

// A picture whose red and green follow x and y.
inline std::vector<std::uint32_t> ScriptBenchGradient(int w, int h) {
  std::vector<std::uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = static_cast<std::uint32_t>((x & 255) << 16 | (y & 255) << 8 | 0x40);
  return p;
}

inline constexpr const char* kScriptBenchScene = R"(
function plain(h) { return 0; }
function native_loop(n) { local s = 0; for (local i = 0; i < n; i += 1) s += GetSpritePosX(250); return s; }
function bare_loop(n) { local s = 0; for (local i = 0; i < n; i += 1) s += GetRandom(0); return s; }
function plain_loop(n) { local s = 0; for (local i = 0; i < n; i += 1) s += plain(250); return s; }
function load_emitter(n) { LoadParticleSprite(9000, "p.bmp", "p.bmp", "p.bmp", "p.bmp", "p.bmp", 90, 10, 50); }
function scene() {
  LoadSprite(0, "bg.bmp", true);
  SetSpriteLinear(0, false);
  for (local i = 0; i < 200; i += 1) {
    LoadSprite(1000 + i, "s.bmp", true);
    if (i % 2 == 1) {
      SetSpriteScale(1000 + i, 1.5, 0.75, 32, 32);
      SetSpriteRotate(1000 + i, 0, 0, i * 5, 32, 32);
    } else {
      SetSpriteLinear(1000 + i, false);
    }
  }
  for (local i = 0; i < 20; i += 1) {
    LoadButtonSprite(500 + i, 3, "b.bmp", true, 5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0);
    SetButtonSpritePos(500 + i, 40 + (i % 5) * 240, 500 + (i / 5) * 50);
  }
  LoadParticleSprite(10, "p.bmp", "p.bmp", "p.bmp", "p.bmp", "p.bmp", 270, 4, 20);
  local frame = 0;
  while (true) {
    for (local i = 0; i < 200; i += 1) SetSpritePos(1000 + i, (i * 97 + frame) % 1216, (i * 53 + frame) % 656);
    frame += 1;
    Suspend();
  }
}
function finder() {
  for (local i = 0; i < 500; i += 1) LoadSprite(i, "s.bmp", true);
}
)";

}  // namespace benchsupport
