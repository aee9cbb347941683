/*
 * Lets a particle emitter act as a layer. Load replaces the emitter with one of the wanted kind
 * and starts it, and the task calls are then passed on to it. Without an emitter those calls do
 * nothing, so a failed creation leaves an idle layer.
 */
#include "talk/layers/talk_cg_image_particle1.h"

namespace LumoGameSDK4th::GameLibrary {

CTalkCgImageParticle1::~CTalkCgImageParticle1() {
  _Dispose();
  ClearMotion();
}

// Stops and releases the emitter before destroying it; the pointer is null afterwards, so a
// repeated call does nothing.
void CTalkCgImageParticle1::_Dispose() {
  if (emitter_ == nullptr) return;
  emitter_->Stop();
  emitter_->Release();
  emitter_.reset();
}

bool CTalkCgImageParticle1::Load(int kind, const ParticleInitializeInfo& info) {
  _Dispose();
  emitter_ = CreateParticle(kind);
  if (emitter_ == nullptr) return false;
  kind_ = kind;
  if (!emitter_->Load(info)) return false;
  emitter_->Start();
  return true;
}

void CTalkCgImageParticle1::SetBright(int bright) {
  bright_ = bright;
  if (emitter_ != nullptr) emitter_->SetBright(bright);
}

void CTalkCgImageParticle1::Init() {
  if (emitter_ != nullptr) emitter_->Init();
}
void CTalkCgImageParticle1::Update() {
  if (emitter_ != nullptr) emitter_->Update();
}
void CTalkCgImageParticle1::Draw() {
  // Switching effects off hides the particles only; Update keeps moving them.
  if (emitter_ != nullptr && _EffectsOn()) emitter_->Draw();
}
void CTalkCgImageParticle1::Restore() {
  if (emitter_ != nullptr) emitter_->Restore();
}
void CTalkCgImageParticle1::Suspend() {
  if (emitter_ != nullptr) emitter_->Suspend();
}
void CTalkCgImageParticle1::Resume() {
  if (emitter_ != nullptr) emitter_->Resume();
}
void CTalkCgImageParticle1::Terminate() {
  if (emitter_ != nullptr) emitter_->Terminate();
}

}  // namespace LumoGameSDK4th::GameLibrary
