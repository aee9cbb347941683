// The per-layer operations of the picture manager, which also keep each layer's saved record
// current, and its screen-wide operations: transitions, motion blur and the screen shake.
#include <cstring>

#include "core/sin_table.h"
#include "gfx3d/matrix.h"
#include "talk/layers/effect_limits.h"
#include "talk/layers/talk_cg_image.h"
#include "talk/layers/talk_cg_image_manager.h"

namespace LumoGameSDK4th::GameLibrary {

namespace g3 = Base::Graphics::Graphics3D;
using Base::Thread::CCriticalLock;

// ---- Motion control ----

void CTalkCgImageManager::_StopFirst(int layer) { StopMotion(layer); }

// Stops the live layer and brings its saved record to rest as well; either may be absent. The
// setters reach this through _StopFirst while already holding lock_, so the lock must be one the
// same thread can enter again.
void CTalkCgImageManager::StopMotion(int layer) {
  CCriticalLock lock(lock_);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->StopMotion();
  GraphicsData* r = _Record(layer);
  if (r == nullptr) return;
  // A one-shot motion that is cut short counts as finished: the record jumps to its end values. A
  // motion from x 0 to x 200 that is stopped midway is saved with x 200. A looping motion has no
  // final state, so its record keeps the values it had.
  if (r->playing != 0 && r->loop == 0) {
    r->position[0] = r->endPosition[0];
    r->position[1] = r->endPosition[1];
    r->scale[0] = r->endScale[0];
    r->scale[1] = r->endScale[1];
    r->scaleCentre[0] = r->endScaleCentre[0];
    r->scaleCentre[1] = r->endScaleCentre[1];
    r->bright = r->endBright;
    r->blur = r->endBlur;
    r->angle = r->endAngle;
    r->rotationCentre[0] = r->endRotationCentre[0];
    r->rotationCentre[1] = r->endRotationCentre[1];
  }
  r->playing = 0;
  r->loop = 0;
}

void CTalkCgImageManager::ClearMotion(int layer) {
  CCriticalLock lock(lock_);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->ClearMotion();
  if (GraphicsData* r = _Record(layer)) {
    r->playing = 0;
    r->motionText.clear();
    r->motionFrame = 0;
  }
}

// Shared body of the 2D and 3D motion text methods. The layer parses the text and reports where
// the motion will end; that state goes to the caller and into the record, where StopMotion uses
// it. Without a layer the method returns early and leaves *end untouched.
void CTalkCgImageManager::_ParseThrough(int layer, const char* text, bool withZ, MotionEndState* end) {
  CCriticalLock lock(lock_);
  // The old motion must stop before the end fields are overwritten, or StopMotion would save the
  // new motion's end as the result of the old one.
  _StopFirst(layer);
  ITalkCgImageTaskBase* l = FindLayer(layer);
  if (l == nullptr) return;
  MotionEndState state;
  if (withZ) {
    l->ParseMotionText3D(text, &state);
  } else {
    l->ParseMotionText(text, &state);
  }
  if (end != nullptr) *end = state;
  GraphicsData* r = _Record(layer);
  if (r == nullptr) return;
  r->motionText = text == nullptr ? "" : text;
  r->endPosition[0] = state.x;
  r->endPosition[1] = state.y;
  r->endBright = state.bright;
  r->endBlur = state.blur;
  r->endScale[0] = state.scaleX;
  r->endScale[1] = state.scaleY;
  r->endScaleCentre[0] = state.scaleCentre.x;
  r->endScaleCentre[1] = state.scaleCentre.y;
  r->endAngle = state.angle;
  r->endRotationCentre[0] = state.rotationCentre.x;
  r->endRotationCentre[1] = state.rotationCentre.y;
  // Only the 3D form carries a depth; a 2D parse leaves endZ at its earlier value.
  if (withZ) r->endZ = state.z;
}

void CTalkCgImageManager::ParseMotionText(int layer, const char* text, MotionEndState* end) {
  _ParseThrough(layer, text, false, end);
}

void CTalkCgImageManager::SetMotionText(int layer, const char* text) { _ParseThrough(layer, text, false, nullptr); }

void CTalkCgImageManager::ParseMotionText3D(int layer, const char* text, MotionEndState* end) {
  _ParseThrough(layer, text, true, end);
}

void CTalkCgImageManager::SetMotionText3D(int layer, const char* text) { _ParseThrough(layer, text, true, nullptr); }

void CTalkCgImageManager::StartMotion(int layer, bool loop) {
  CCriticalLock lock(lock_);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->StartMotion(loop);
  if (GraphicsData* r = _Record(layer)) {
    r->playing = 1;
    r->loop = loop ? 1 : 0;
    r->motionFrame = 0;
  }
}

void CTalkCgImageManager::ResumeMotion(int layer, int frame, bool loop) {
  CCriticalLock lock(lock_);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->ResumeMotionAt(frame, loop);
  if (GraphicsData* r = _Record(layer)) {
    r->playing = 1;
    r->loop = loop ? 1 : 0;
    r->motionFrame = frame;
  }
}

bool CTalkCgImageManager::IsMotionPlaying(int layer) {
  CCriticalLock lock(lock_);
  ITalkCgImageTaskBase* l = FindLayer(layer);
  return l != nullptr && l->IsMotionPlaying();
}

void CTalkCgImageManager::SetMotionFrame(int layer, int frame) {
  // The lower limit is INT32_MIN, so only kMaxMotionFrame can restrict the frame. Limiting comes
  // first so that the layer and the record get the same number.
  frame = LimitEffectValue("モーションの再開フレーム", frame, INT32_MIN, kMaxMotionFrame);
  CCriticalLock lock(lock_);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->SetMotionFrame(frame);
  if (GraphicsData* r = _Record(layer)) r->motionFrame = frame;
}

int CTalkCgImageManager::GetMotionFrame(int layer) {
  CCriticalLock lock(lock_);
  ITalkCgImageTaskBase* l = FindLayer(layer);
  return l != nullptr ? l->GetMotionFrame() : 0;
}

// ---- Properties ----

void CTalkCgImageManager::SetPosition(int layer, int x, int y) {
  CCriticalLock lock(lock_);
  // Stopping comes first so that the new position is written over the end position StopMotion may
  // have copied. The other end values stay: if the motion was to end at bright 100, the record now
  // holds bright 100.
  _StopFirst(layer);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->SetPosition(x, y);
  if (GraphicsData* r = _Record(layer)) {
    r->position[0] = r->endPosition[0] = r->setPosition[0] = x;
    r->position[1] = r->endPosition[1] = r->setPosition[1] = y;
  }
}

void CTalkCgImageManager::SetScale(int layer, float sx, float sy, int cx, int cy) {
  CCriticalLock lock(lock_);
  _StopFirst(layer);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->SetScale(sx, sy, cx, cy);
  if (GraphicsData* r = _Record(layer)) {
    r->scale[0] = r->endScale[0] = sx;
    r->scale[1] = r->endScale[1] = sy;
    r->scaleCentre[0] = r->endScaleCentre[0] = cx;
    r->scaleCentre[1] = r->endScaleCentre[1] = cy;
  }
}

void CTalkCgImageManager::SetRotate(int layer, int angle, int cx, int cy) {
  CCriticalLock lock(lock_);
  _StopFirst(layer);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->SetRotate(angle, cx, cy);
  if (GraphicsData* r = _Record(layer)) {
    r->angle = r->endAngle = angle;
    r->rotationCentre[0] = r->endRotationCentre[0] = cx;
    r->rotationCentre[1] = r->endRotationCentre[1] = cy;
  }
}

void CTalkCgImageManager::SetMatrix(int layer, const float* m16) {
  CCriticalLock lock(lock_);
  _StopFirst(layer);
  // A null matrix sets nothing, but the running motion has already been stopped.
  if (m16 == nullptr) return;
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->SetMatrix(m16);
  if (GraphicsData* r = _Record(layer)) std::memcpy(r->matrix, m16, sizeof(r->matrix));
}

void CTalkCgImageManager::SetBright(int layer, int bright) {
  CCriticalLock lock(lock_);
  bright = Clamp255(bright);
  _StopFirst(layer);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->SetBright(bright);
  if (GraphicsData* r = _Record(layer)) r->bright = r->endBright = bright;
}

void CTalkCgImageManager::SetBlur(int layer, int blur) {
  CCriticalLock lock(lock_);
  blur = Clamp255(blur);
  _StopFirst(layer);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->SetBlur(blur);
  if (GraphicsData* r = _Record(layer)) {
    r->blurOn = blur != 0 ? 1 : 0;
    r->blur = r->endBlur = blur;
  }
}

void CTalkCgImageManager::SetBlendMode(int layer, int mode) {
  CCriticalLock lock(lock_);
  _StopFirst(layer);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->SetBlendMode(mode);
  if (GraphicsData* r = _Record(layer)) r->blendMode = mode;
}

POINT CTalkCgImageManager::GetPosition(int layer) {
  CCriticalLock lock(lock_);
  ITalkCgImageTaskBase* l = FindLayer(layer);
  return l != nullptr ? l->GetPosition() : POINT{0, 0};
}

// Without a layer the outputs are left untouched, so callers need to give them values beforehand.
void CTalkCgImageManager::GetScale(int layer, float* sx, float* sy, POINT* centre) {
  CCriticalLock lock(lock_);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->GetScale(sx, sy, centre);
}

void CTalkCgImageManager::GetRotate(int layer, int* angle, POINT* centre) {
  CCriticalLock lock(lock_);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->GetRotate(angle, centre);
}

D3DXMATRIX CTalkCgImageManager::GetMatrix(int layer) {
  CCriticalLock lock(lock_);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) return l->GetMatrix();
  D3DXMATRIX identity;
  g3::MatrixIdentity(&identity);
  return identity;
}

// Generates the plain getters: the live layer is asked under the same method name, and the
// fallback is returned when there is no layer. The saved record is not consulted.
#define TAMSEL_CG_LAYER_GETTER(type, Name, fallback) \
  type CTalkCgImageManager::Name(int layer) {        \
    CCriticalLock lock(lock_);                       \
    ITalkCgImageTaskBase* l = FindLayer(layer);      \
    return l != nullptr ? l->Name() : (fallback);    \
  }

// The fallback of GetSize needs its own parentheses, or the preprocessor would split SIZE{0, 0}
// into two arguments at the comma.
TAMSEL_CG_LAYER_GETTER(int, GetBright, 0)
TAMSEL_CG_LAYER_GETTER(int, GetBlur, 0)
TAMSEL_CG_LAYER_GETTER(int, GetBlendMode, 0)
TAMSEL_CG_LAYER_GETTER(SIZE, GetSize, (SIZE{0, 0}))
TAMSEL_CG_LAYER_GETTER(bool, IsWave, false)
TAMSEL_CG_LAYER_GETTER(int, GetWaveSpeed, 0)
TAMSEL_CG_LAYER_GETTER(int, GetWavePitch, 0)
TAMSEL_CG_LAYER_GETTER(int, GetWaveAmplitude, 0)

#undef TAMSEL_CG_LAYER_GETTER

void CTalkCgImageManager::SetWave(int layer, bool on) {
  // The wave setters do not call _StopFirst, so a running motion goes on while the wave changes.
  CCriticalLock lock(lock_);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->SetWave(on);
  if (GraphicsData* r = _Record(layer)) r->waveOn = on ? 1 : 0;
}

void CTalkCgImageManager::SetWaveSpeed(int layer, int speed) {
  CCriticalLock lock(lock_);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->SetWaveSpeed(speed);
  if (GraphicsData* r = _Record(layer)) r->waveSpeed = speed;
}

void CTalkCgImageManager::SetWavePitch(int layer, int pitch) {
  CCriticalLock lock(lock_);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->SetWavePitch(pitch);
  if (GraphicsData* r = _Record(layer)) r->wavePitch = pitch;
}

void CTalkCgImageManager::SetWaveAmplitude(int layer, int amplitude) {
  CCriticalLock lock(lock_);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->SetWaveAmplitude(amplitude);
  if (GraphicsData* r = _Record(layer)) r->waveAmplitude = amplitude;
}

// ---- Show and hide ----

void CTalkCgImageManager::SetShowMotion(int layer, int kind, int frames) {
  CCriticalLock lock(lock_);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->SetShowMotion(kind, frames);
  if (GraphicsData* r = _Record(layer)) {
    r->showMotion[0] = kind;
    r->showMotion[1] = frames;
  }
}

void CTalkCgImageManager::SetHideMotion(int layer, int kind, int frames) {
  CCriticalLock lock(lock_);
  if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->SetHideMotion(kind, frames);
  if (GraphicsData* r = _Record(layer)) {
    r->hideMotion[0] = kind;
    r->hideMotion[1] = frames;
  }
}

// The record's shown flag takes the target state on start as well as on finish: after StartHide it
// is 0 at once, without waiting for FinishHide.
#define TAMSEL_CG_SHOW_OPERATION(Name, shownValue)                 \
  void CTalkCgImageManager::Name(int layer) {                      \
    CCriticalLock lock(lock_);                                     \
    if (ITalkCgImageTaskBase* l = FindLayer(layer)) l->Name();     \
    if (GraphicsData* r = _Record(layer)) r->shown = (shownValue); \
  }

TAMSEL_CG_SHOW_OPERATION(StartShow, 1)
TAMSEL_CG_SHOW_OPERATION(FinishShow, 1)
TAMSEL_CG_SHOW_OPERATION(StartHide, 0)
TAMSEL_CG_SHOW_OPERATION(FinishHide, 0)

#undef TAMSEL_CG_SHOW_OPERATION

// ---- Transitions and motion blur ----

bool CTalkCgImageManager::StartTransition(int kind, int frames) {
  CCriticalLock lock(lock_);
  // With effects off the request still reaches the task manager, but with kind 0 and 0 frames.
  if (!_EffectsOn()) kind = frames = 0;
  return tasks_.StartTransition(kind, frames);
}

void CTalkCgImageManager::EndTransition() {
  CCriticalLock lock(lock_);
  tasks_.EndTransition();
}

bool CTalkCgImageManager::IsInTransition() {
  CCriticalLock lock(lock_);
  return tasks_.IsInTransition();
}

bool CTalkCgImageManager::StartFadeTransition(int kind, int frames, int fadeOutFrames, int holdFrames,
                                              int fadeInFrames) {
  CCriticalLock lock(lock_);
  if (!_EffectsOn()) kind = frames = 0;
  return tasks_.StartFadeTransition(kind, frames, fadeOutFrames, holdFrames, fadeInFrames);
}

bool CTalkCgImageManager::StartMotionBlur(int level) {
  CCriticalLock lock(lock_);
  // Recorded before the effects check, so the saved state has the blur on even when effects are
  // off and no blur is started.
  data_.blurOn = 1;
  data_.blurLevel = level;
  if (!_EffectsOn()) return true;
  return tasks_.StartMotionBlur(level);
}

void CTalkCgImageManager::FadeMotionBlur(int frames) {
  CCriticalLock lock(lock_);
  // The record is switched off when the fade begins, not when it ends; blurLevel keeps its last
  // value.
  data_.blurOn = 0;
  tasks_.FadeMotionBlur(frames);
}

void CTalkCgImageManager::StopMotionBlur() {
  CCriticalLock lock(lock_);
  data_.blurOn = 0;
  tasks_.StopMotionBlur();
}

bool CTalkCgImageManager::IsMotionBlurActive() {
  CCriticalLock lock(lock_);
  return tasks_.IsMotionBlurActive();
}

// ---- Screen shake ----

bool CTalkCgImageManager::StartShake(int kind, int strength) {
  CCriticalLock lock(lock_);
  // StartShake(kind) does not touch shakeStrength, so this value lasts until StopShake or the
  // shake's own end clears it.
  data_.shakeStrength = strength;
  return StartShake(kind);
}

bool CTalkCgImageManager::StartShake(int kind) {
  CCriticalLock lock(lock_);
  data_.shakeOn = 1;
  data_.shakeKind = kind;
  shake_stop_requested_ = false;
  shake_on_ = true;
  shake_kind_ = kind;
  shake_phase_ = 0;
  return true;
}

// The saved state is cleared at once in both modes. With atRest the movement goes on until
// _ShakeStep finds phase 0; otherwise it is cut off here, and the next _ShakeStep puts the layers
// back to offset 0.
void CTalkCgImageManager::StopShake(bool atRest) {
  CCriticalLock lock(lock_);
  data_.shakeOn = 0;
  data_.shakeKind = 0;
  data_.shakeStrength = 0;
  if (atRest) {
    shake_stop_requested_ = true;
  } else {
    _ShakeOff();
  }
}

bool CTalkCgImageManager::IsShaking() {
  CCriticalLock lock(lock_);
  return shake_on_;
}

void CTalkCgImageManager::_ShakeOff() {
  shake_on_ = false;
  shake_stop_requested_ = false;
  shake_kind_ = 0;
  shake_phase_ = 0;
}

// A stored strength of 0 selects a default by kind: StartShake(2) after a StopShake works with 32,
// while StartShake(2, 10) works with 10. A kind not listed gives 0.
int CTalkCgImageManager::_ShakeStrength() const {
  if (data_.shakeStrength != 0) return data_.shakeStrength;
  switch (shake_kind_) {
    case 0:
    case 1:
      return 2;
    case 2:
    case 3:
      return 32;
    case 4:
    case 5:
    case 7:
    case 8:
      return 30;
    case 6:
      return 3;
    default:
      return 0;
  }
}

void CTalkCgImageManager::_GiveShakeOffset(int dx, int dy) {
  const int count = tasks_.GetTaskCount();
  for (int i = 0; i < count; ++i) {
    // The cast is unchecked, so whatever tasks_ holds must derive from ITalkCgImageTaskBase. An id
    // that yields null is skipped.
    auto* layer = static_cast<ITalkCgImageTaskBase*>(tasks_.GetTask(tasks_.GetTaskIdAt(i)));
    if (layer != nullptr) layer->SetShakeOffset(dx, dy);
  }
}

// Advances the shake by one step and hands the offset to the layers. It takes no lock itself,
// while the public shake methods change the same fields under lock_, so the caller has to hold it.
void CTalkCgImageManager::_ShakeStep() {
  if (!shake_on_) {
    _GiveShakeOffset(0, 0);
    return;
  }
  // A waiting stop takes effect only at phase 0. Kinds 2 and 3 may need up to 15 more steps to get
  // there, kinds 6 and 7 stay there, and kinds 4, 5 and 8, once begun, run to their own end.
  if (shake_stop_requested_ && shake_phase_ == 0) {
    _ShakeOff();
    _GiveShakeOffset(0, 0);
    return;
  }
  const int64_t s = _ShakeStrength();
  int64_t d = 0;
  int dx = 0, dy = 0;
  bool ended = false;
  // A bound of 0 or less gives 0, since the conversion to uint32_t would turn a negative bound
  // into a huge one.
  auto rand = [this](int64_t k) -> int64_t {
    return k <= 0 ? 0 : static_cast<int64_t>(random_.GetRandom(static_cast<uint32_t>(k)));
  };
  switch (shake_kind_) {
    case 0:
    case 1:
      d = shake_phase_ == 0 ? s : -s;
      shake_phase_ = shake_phase_ == 0 ? 1 : 0;
      (shake_kind_ == 0 ? dx : dy) = static_cast<int>(d);
      break;
    case 2:
    case 3:
      // The phase walks through the sine table in steps of 32 out of 512, so a full cycle takes 16
      // steps. The shift divides the product by 65536.
      d = (s * Base::Math::CSinTable::Entry(shake_phase_)) >> 16;
      shake_phase_ = (shake_phase_ + 32) % 512;
      (shake_kind_ == 2 ? dx : dy) = static_cast<int>(d);
      break;
    case 4:
    case 5: {
      // A swing that dies away. With strength 30 the amplitude m is 29 at phase 0, 27 at phase 1
      // and 3 at phase 9; at phase 10 it is 0 and the shake ends itself.
      int64_t m = s - std::max<int64_t>(1, 3 * static_cast<int64_t>(shake_phase_));
      if (m <= 0) {
        ended = true;
        break;
      }
      d = (Base::Math::CSinTable::Entry(static_cast<int>(((shake_phase_ + 1) * 128) % 512)) * m) >> 16;
      ++shake_phase_;
      (shake_kind_ == 4 ? dx : dy) = static_cast<int>(d);
      break;
    }
    case 6:
    case 7:
      dx = static_cast<int>(rand(2 * s) - s);
      dy = static_cast<int>(rand(2 * s) - s);
      // Held at 0 so that a waiting stop takes effect on the next step.
      shake_phase_ = 0;
      break;
    case 8: {
      // Random jolts that shrink: f is the range and e half of it, which keeps them centred. With
      // strength 30 they go from 60 and 30 to 56 and 28, down to 4 and 2 at phase 56. At phase 60
      // f is 0, so the shake ends after 15 jolts.
      const int64_t f = 2 * s - shake_phase_;
      if (f <= 0) {
        ended = true;
        break;
      }
      const int64_t e = std::max<int64_t>(0, s - shake_phase_ / 2);
      dx = static_cast<int>(rand(f) - e);
      dy = static_cast<int>(rand(f) - e);
      shake_phase_ += 4;
      break;
    }
    default:
      break;
  }
  // A shake that ran out clears its saved state here, since StopShake may not have been called.
  // With the strength cleared, the next StartShake(kind) uses its default.
  if (ended) {
    data_.shakeOn = 0;
    data_.shakeKind = 0;
    data_.shakeStrength = 0;
    _ShakeOff();
    dx = dy = 0;
  }
  _GiveShakeOffset(dx, dy);
}

}  // namespace LumoGameSDK4th::GameLibrary
