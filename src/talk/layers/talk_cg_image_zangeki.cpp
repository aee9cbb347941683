/*
 * Forwards the frame and device calls to the one effect that Load created, and does nothing while
 * there is none.
 */
#include "talk/layers/talk_cg_image_zangeki.h"

namespace LumoGameSDK4th::GameLibrary {

CTalkCgImageZangeki::~CTalkCgImageZangeki() {
  effect_.reset();
  ClearMotion();
}

bool CTalkCgImageZangeki::Load(int variant, int a, int b) {
  // The previous effect is replaced even when the variant is unknown, so a failed Load leaves the
  // layer empty.
  effect_ = CreateZangeki(variant, GetConfig());
  if (effect_ == nullptr) return false;
  effect_->Load(a, b);
  return true;
}

void CTalkCgImageZangeki::Update() {
  if (effect_ != nullptr) effect_->Update();
}

void CTalkCgImageZangeki::Draw() {
  if (effect_ != nullptr) effect_->Draw();
}

void CTalkCgImageZangeki::Restore() {
  if (effect_ != nullptr) effect_->Restore();
}

void CTalkCgImageZangeki::Suspend() {
  if (effect_ != nullptr) effect_->Suspend();
}

void CTalkCgImageZangeki::Resume() {
  if (effect_ != nullptr) effect_->Resume();
}

}  // namespace LumoGameSDK4th::GameLibrary
