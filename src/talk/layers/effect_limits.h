// Limits on the numbers that size an effect's work: the grain and drop budgets of the weather
// layers, the particle rate and the frame lengths of motion keys. They come from scripts and
// from saved records, so a stray digit could otherwise ask for more work a frame than a
// frame can hold, or more memory than there is. Each limit stands well above anything a
// scene can show; a value beyond it is clamped with a debug line.
#pragma once

#include <cstdint>

namespace LumoGameSDK4th::GameLibrary {

// Grains of a sand layer, drops of a rain layer (a screen holds a few thousand at most); a
// budget below 0 spawns nothing and stays as it is.
constexpr int32_t kMaxEffectBudget = 10000;
// Particles per second of a particle layer (the burst kinds emit a thirtieth of it at once).
constexpr int32_t kMaxParticleRate = 20000;
// Particles one particle layer keeps alive; births beyond it wait for a place.
constexpr int kMaxLiveParticles = 50000;
// Speeds, rotations and burst points of the weather layers (1/16 pixel, 1/256 turn, pixel):
// far beyond a screen, and small enough that their fixed-point steps stay within an int.
constexpr int32_t kMaxEffectMagnitude = 100000;
// Frames of a motion key's start and length: one hour at 60 frames a second.
constexpr int32_t kMaxMotionFrames = 216000;
// The frame a motion plays at: every key has ended by then, so any later frame (a stray
// number in a save) plays the same, and stopping there keeps the count from overflowing.
constexpr int32_t kMaxMotionFrame = 2 * kMaxMotionFrames + 1;

// Font width and height of a text layer, in pixels: beyond any screen, and small enough that
// the text renderer's four-times canvas stays within an int.
constexpr int32_t kMaxTextLayerFontSize = 512;

// `value` within low..high; outside, the nearer end and a debug line naming `what`.
int32_t LimitEffectValue(const char* what, int32_t value, int32_t low, int32_t high);

}  // namespace LumoGameSDK4th::GameLibrary
