// A transition factory whose transitions note the level of every draw, for the tests of the
// task controls with transitions.
#pragma once

#include <vector>

#include "gfx3d/texture.h"
#include "transitions/trans3d_base.h"

namespace objectstest {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;

// Transition numbers of the recording factory: kBoth captures both scenes and shows the
// outgoing one on the left half of the screen and the incoming one on the right half; kNone
// (and any other number) captures nothing; kMissing cannot be made.
constexpr int kNone = 0;
constexpr int kBoth = 3;
constexpr int kMissing = 99;

class RecordingTransition : public g3::ITrans3DBase {
 public:
  RecordingTransition(int kind, std::vector<int>* levels, float width, float height)
      : kind_(kind), levels_(levels), width_(width), height_(height) {}
  int GetDrawKind() override { return kind_; }
  bool Draw(g3::CD3DDevice*, int level) override {
    levels_->push_back(level);
    return true;
  }
  bool DrawFromTo(g3::CD3DDevice*, g3::ITexture* from, g3::ITexture* to, int level) override {
    levels_->push_back(level);
    const float half = width_ / 2;
    return from->DrawPartAs(g3::TextureBlend::kAlpha, 0, 0, 0, 0, half, height_, 0xFFFFFFFFu) &&
           to->DrawPartAs(g3::TextureBlend::kAlpha, half, 0, half, 0, width_, height_, 0xFFFFFFFFu);
  }

 private:
  int kind_;
  std::vector<int>* levels_;
  float width_, height_;
};

class RecordingTransitions : public g3::ITrans3DFactory {
 public:
  RecordingTransitions(float width, float height) : width_(width), height_(height) {}
  g3::ITrans3DBase* Create(int number) override {
    if (number == kMissing) return nullptr;
    return new RecordingTransition(number == kBoth ? g3::kTransDrawFromTo : g3::kTransDrawNone, &levels, width_, height_);
  }
  void Release(g3::ITrans3DBase* transition) override { delete transition; }

  // Every level a transition was drawn at.
  std::vector<int> levels;

 private:
  float width_, height_;
};

}  // namespace objectstest
