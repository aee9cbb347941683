#include "talk/layers/talk_cg_image_task_base.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "files/script_reader.h"
#include "talk/config_data.h"
#include "talk/layers/effect_limits.h"

namespace LumoGameSDK4th::GameLibrary {

namespace {

int ReadInt(const std::string& token) {
  int value = 0;
  if (std::sscanf(token.c_str(), "%d", &value) != 1) return 0;
  return value;
}

float ReadFloat(const std::string& token) {
  float value = 0.0f;
  if (std::sscanf(token.c_str(), "%f", &value) != 1) return 0.0f;
  return value;
}

// "center" stands for half the layer's extent.
int ReadCentre(const std::string& token, int extent) { return token == "center" ? extent / 2 : ReadInt(token); }

int ScaleUnits(float scale) {
  const double units = static_cast<double>(scale) * ITalkCgImageTaskBase::kMotionScaleUnit;
  // Beyond the int range the counter could not carry the value anyway.
  if (!(units > -2147483647.0)) return units != units ? 0 : -2147483647;
  if (units > 2147483647.0) return 2147483647;
  return static_cast<int>(units);
}

// Strips the "relative_" prefix; true when it was there.
bool StripRelative(std::string* name) {
  static constexpr char kPrefix[] = "relative_";
  if (name->compare(0, sizeof(kPrefix) - 1, kPrefix) != 0) return false;
  name->erase(0, sizeof(kPrefix) - 1);
  return true;
}

}  // namespace

ITalkCgImageTaskBase::~ITalkCgImageTaskBase() { keys_.clear(); }

double ITalkCgImageTaskBase::_WindowFactor() const {
  if (config_ == nullptr) return 1.0;
  return config_->GetScreenWidth() / 1280.0;
}

bool ITalkCgImageTaskBase::_EffectsOn() const {
  return config_ == nullptr || config_->GetSetting(kConfigScreenEffects) != 0;
}

void ITalkCgImageTaskBase::ClearMotion() {
  StopMotion();
  keys_.clear();
}

void ITalkCgImageTaskBase::ParseMotionText(const char* text, MotionEndState* end) { _Parse(text, false, end); }

void ITalkCgImageTaskBase::SetMotionText(const char* text) {
  MotionEndState end;
  _Parse(text, false, &end);
}

void ITalkCgImageTaskBase::ParseMotionText3D(const char* text, MotionEndState* end) { _Parse(text, true, end); }

void ITalkCgImageTaskBase::SetMotionText3D(const char* text) {
  MotionEndState end;
  _Parse(text, true, &end);
}

void ITalkCgImageTaskBase::_Parse(const char* text, bool withZ, MotionEndState* end) {
  ClearMotion();

  // The running values: each key starts where the previous key of its property ended.
  MotionEndState run;
  const POINT position = GetPosition();
  run.x = position.x;
  run.y = position.y;
  run.z = withZ ? GetPositionZ() : 0;
  run.bright = GetBright();
  run.blur = GetBlur();
  GetScale(&run.scaleX, &run.scaleY, &run.scaleCentre);
  GetRotate(&run.angle, &run.rotationCentre);
  const SIZE size = GetSize();

  Base::File::CScriptReader reader;
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  reader.SetBuffer(text == nullptr ? "" : text, static_cast<uint32_t>(length));
  std::string t[kMotionTokens];
  // Token 0 names the key, token 1 is not read, the fields follow from token 2.
  while (reader.ReadTokens(t, kMotionTokens)) {
    std::string name = t[0];
    const bool relative = StripRelative(&name);
    auto key = std::make_unique<MotionKey>();
    int from = 0, to = 0, frames = 0;
    const std::string* curve = nullptr;
    if (name == "pos_x" || name == "pos_y" || name == "bright" || name == "blur" || (withZ && name == "pos_z")) {
      int* running = name == "pos_x"    ? &run.x
                     : name == "pos_y"  ? &run.y
                     : name == "pos_z"  ? &run.z
                     : name == "bright" ? &run.bright
                                        : &run.blur;
      key->kind = name == "pos_x"    ? kMotionPosX
                  : name == "pos_y"  ? kMotionPosY
                  : name == "pos_z"  ? kMotionPosZ
                  : name == "bright" ? kMotionBright
                                     : kMotionBlur;
      int value = ReadInt(t[2]);
      if (relative && key->kind == kMotionPosZ) value = static_cast<int>(value * _WindowFactor());
      from = *running;
      to = relative ? *running + value : value;
      key->start = ReadInt(t[3]);
      frames = ReadInt(t[4]);
      curve = &t[5];
      *running = to;
    } else if (name == "scale_x" || name == "scale_y") {
      const bool isX = name == "scale_x";
      key->kind = isX ? kMotionScaleX : kMotionScaleY;
      float& factor = isX ? run.scaleX : run.scaleY;
      const float value = ReadFloat(t[2]);
      const float target = relative ? factor + value : value;
      const int centre = ReadCentre(t[3], isX ? size.cx : size.cy);
      (isX ? key->centreX : key->centreY) = centre;
      from = ScaleUnits(factor);
      to = ScaleUnits(target);
      key->start = ReadInt(t[4]);
      frames = ReadInt(t[5]);
      curve = &t[6];
      factor = target;
      (isX ? run.scaleCentre.x : run.scaleCentre.y) = centre;
    } else if (name == "scale") {
      key->kind = kMotionScale;
      const float value = ReadFloat(t[2]);
      const float target = relative ? run.scaleX + value : value;
      key->centreX = ReadCentre(t[3], size.cx);
      key->centreY = ReadCentre(t[4], size.cy);
      from = ScaleUnits(run.scaleX);
      to = ScaleUnits(target);
      key->start = ReadInt(t[5]);
      frames = ReadInt(t[6]);
      curve = &t[7];
      run.scaleX = run.scaleY = target;
      run.scaleCentre = POINT{key->centreX, key->centreY};
    } else if (name == "rotate") {
      key->kind = kMotionRotate;
      const int value = ReadInt(t[2]);
      key->centreX = ReadCentre(t[3], size.cx);
      key->centreY = ReadCentre(t[4], size.cy);
      from = run.angle;
      to = relative ? run.angle + value : value;
      key->start = ReadInt(t[5]);
      frames = ReadInt(t[6]);
      curve = &t[7];
      run.angle = to;
      run.rotationCentre = POINT{key->centreX, key->centreY};
    } else {
      continue;
    }
    // "bezier" is a known curve name without a shape of its own: it runs linearly.
    if (*curve == "quadratic") {
      key->counter = std::make_unique<Base::Math::CQuadraticCounter>();
    } else {
      key->counter = std::make_unique<Base::Math::CLinearCounter>();
    }
    key->start = LimitEffectValue("モーションの開始フレーム", key->start, -kMaxMotionFrames, kMaxMotionFrames);
    frames = LimitEffectValue("モーションのフレーム数", frames, -kMaxMotionFrames, kMaxMotionFrames);
    key->counter->Set(from, to, frames);
    keys_.push_back(std::move(key));
  }
  if (end != nullptr) *end = run;
}

void ITalkCgImageTaskBase::StartMotion(bool loop) {
  StopMotion();
  motion_frame_ = 0;
  playing_ = true;
  loop_ = loop;
}

void ITalkCgImageTaskBase::StopMotion() {
  if (playing_ && !loop_) _FinishMotion();
  playing_ = false;
}

void ITalkCgImageTaskBase::ResumeMotionAt(int frame, bool loop) {
  StopMotion();
  playing_ = true;
  loop_ = loop;
  motion_frame_ = LimitEffectValue("モーションの再開フレーム", frame, INT32_MIN, kMaxMotionFrame);
}

void ITalkCgImageTaskBase::_ApplyMotionKey(const MotionKey& key, int value) {
  const float v = value / kMotionScaleUnit;
  switch (key.kind) {
    case kMotionPosX:
      SetPosition(value, GetPosition().y);
      break;
    case kMotionPosY:
      SetPosition(GetPosition().x, value);
      break;
    case kMotionPosZ:
      SetPositionZ(value);
      break;
    case kMotionScale:
      SetScale(v, v, key.centreX, key.centreY);
      break;
    case kMotionScaleX:
    case kMotionScaleY: {
      float sx = 1.0f, sy = 1.0f;
      POINT centre{0, 0};
      GetScale(&sx, &sy, &centre);
      if (key.kind == kMotionScaleX) {
        SetScale(v, sy, key.centreX, centre.y);
      } else {
        SetScale(sx, v, centre.x, key.centreY);
      }
      break;
    }
    case kMotionRotate:
      SetRotate(value, key.centreX, key.centreY);
      break;
    case kMotionBright:
      SetBright(value);
      break;
    case kMotionBlur:
      SetBlur(value);
      break;
    default:
      break;
  }
}

// The state the motion would reach by stepping on to its end: every key that has not shown its
// last value yet shows it, in the order stepping would (by last frame, then key order). Stepping
// instead would take as many passes as the longest key has frames left.
void ITalkCgImageTaskBase::_FinishMotion() {
  std::vector<const MotionKey*> left;
  // The frame of the pass that would find every key done, had the motion run on frame by frame.
  int64_t done_at = motion_frame_;
  for (const auto& key : keys_) {
    const int count = key->counter->GetCount();
    done_at = std::max(done_at, static_cast<int64_t>(key->start) + (count < 0 ? 0 : count + 1));
    if (count < 0) continue;  // a reversed key outside its window is never shown
    if (static_cast<int64_t>(key->start) + count >= motion_frame_) left.push_back(key.get());
  }
  std::stable_sort(left.begin(), left.end(), [](const MotionKey* a, const MotionKey* b) {
    return static_cast<int64_t>(a->start) + a->counter->GetCount() <
           static_cast<int64_t>(b->start) + b->counter->GetCount();
  });
  for (const MotionKey* key : left) {
    key->counter->SetStep(key->counter->GetCount());
    _ApplyMotionKey(*key, key->counter->GetValue());
  }
  // The motion frame ends where running it out would leave it: one past that pass.
  motion_frame_ = static_cast<int>(std::min<int64_t>(done_at + 1, std::numeric_limits<int>::max()));
  playing_ = false;
}

void ITalkCgImageTaskBase::UpdateMotion() {
  while (playing_) {
    bool finished = true;
    for (const auto& key : keys_) {
      if (motion_frame_ < key->start) {
        finished = false;
        continue;
      }
      if (static_cast<int64_t>(motion_frame_) > static_cast<int64_t>(key->start) + key->counter->GetCount()) continue;
      key->counter->SetStep(motion_frame_ - key->start);
      const int value = key->counter->GetValue();
      finished = false;
      _ApplyMotionKey(*key, value);
    }
    ++motion_frame_;
    if (!finished) return;
    if (!loop_) {
      playing_ = false;
      return;
    }
    const bool ranLonger = motion_frame_ > 1;
    StartMotion(true);
    // Frame 0 of the next cycle shows in this same frame, unless the cycle is one frame long.
    if (!ranLonger) return;
  }
}

}  // namespace LumoGameSDK4th::GameLibrary
