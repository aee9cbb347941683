/*
 * Keeps a fixed row of picture slots, each pairing a pooled texture with the motion that brings it
 * in and out. Set fills a slot but shows nothing; Show then starts one motion in and sends the
 * others out. With sharing on, a slot whose file and position match a filled one stores only that
 * slot's index, and GetMotionSlot resolves it. The per-frame calls visit only motions a slot owns,
 * so a shared one runs once per pass.
 */
#include "scriptscenes/help_preview.h"

namespace LumoGameSDK4th::GameFrameWithScript {

namespace {

// The motion factory's numbers of the help kinds: none, fade, zoom-fades 10, 9, 12 and 11.
constexpr int kHelpMotionNumbers[CHelpPreviewSlots::kMotionKindCount] = {0, 1, 21, 19, 25, 23};

const std::string& EmptyHelpName() {
  // The static string lets GetName return a reference that stays valid even for a bad slot.
  static const std::string empty;
  return empty;
}

}  // namespace

// A negative count becomes zero slots; cast straight to size_t it would ask for a huge vector.
CHelpPreviewSlots::CHelpPreviewSlots(GameBase::CTexturePool* pool, int count, bool sharing)
    : pool_(pool), sharing_(sharing), slots_(static_cast<size_t>(count > 0 ? count : 0)) {}

CHelpPreviewSlots::~CHelpPreviewSlots() { ReleaseAll(); }

int CHelpPreviewSlots::MotionNumber(int kind) {
  // Kind 2 gives 21, while kind -1 gives -1, which Set refuses.
  return kind >= 0 && kind < kMotionKindCount ? kHelpMotionNumbers[kind] : -1;
}

void CHelpPreviewSlots::_Clear(Slot& slot) {
  // The motion goes first: it draws the picture that is returned next.
  slot.motion.reset();
  if (slot.picture != nullptr && pool_ != nullptr) pool_->ReleaseTexture(slot.picture);
  slot.picture = nullptr;
  slot.name.clear();
  slot.shared = kNoSlot;
}

void CHelpPreviewSlots::Release(int slot) {
  if (_Valid(slot)) _Clear(slots_[static_cast<size_t>(slot)]);
}

void CHelpPreviewSlots::ReleaseAll() {
  for (Slot& slot : slots_) _Clear(slot);
}

bool CHelpPreviewSlots::Set(int slot, const std::string& file, int x, int y, int kind, bool colorKey) {
  if (!_Valid(slot)) return false;
  Slot& target = slots_[static_cast<size_t>(slot)];
  // The old motion goes with the old picture, so nothing is left drawing a returned picture.
  _Clear(target);
  if (sharing_) {
    // The target was just cleared, so it has no motion and cannot match itself. The loop does not
    // stop at a hit, so the last match wins.
    for (size_t k = 0; k < slots_.size(); ++k) {
      const Slot& other = slots_[k];
      if (other.motion == nullptr || other.name != file) continue;
      const POINT at = other.motion->GetPosition();
      if (at.x == x && at.y == y) target.shared = static_cast<int>(k);
    }
    // A sharing slot leaves here with no name, picture or motion of its own; only its index link
    // is set.
    if (target.shared != kNoSlot) return true;
  }
  const int number = MotionNumber(kind);
  if (number < 0 || file.empty() || pool_ == nullptr) return false;
  target.picture = pool_->GetTexture(file.c_str(), colorKey);
  if (target.picture == nullptr) return false;
  target.name = file;
  GameBase::CMotionTextureFactory factory;
  target.motion.reset(factory.CreateMotionTexture(number));
  // The texture and name stay in the slot on this failure, and the next _Clear returns the
  // texture.
  if (target.motion == nullptr) return false;
  target.motion->SetTexture(target.picture);
  target.motion->SetPosition(x, y);
  target.motion->SetAlpha(255);
  target.motion->SetFrames(kMotionFrames);
  target.motion->FinishOut();
  return true;
}

int CHelpPreviewSlots::GetMotionSlot(int slot) const {
  if (!_Valid(slot)) return kNoSlot;
  const Slot& s = slots_[static_cast<size_t>(slot)];
  if (s.motion != nullptr) return slot;
  // The link is not reset when its owner is released, so the owner's motion is checked again here.
  if (_Valid(s.shared) && slots_[static_cast<size_t>(s.shared)].motion != nullptr) return s.shared;
  return kNoSlot;
}

GameBase::CMotionTextureBase* CHelpPreviewSlots::GetMotion(int slot) const {
  const int owner = GetMotionSlot(slot);
  return owner == kNoSlot ? nullptr : slots_[static_cast<size_t>(owner)].motion.get();
}

GameBase::CMotionTextureBase* CHelpPreviewSlots::GetOwnMotion(int slot) const {
  return _Valid(slot) ? slots_[static_cast<size_t>(slot)].motion.get() : nullptr;
}

const std::string& CHelpPreviewSlots::GetName(int slot) const {
  return _Valid(slot) ? slots_[static_cast<size_t>(slot)].name : EmptyHelpName();
}

Base::Graphics::Graphics3D::CTextureMulti* CHelpPreviewSlots::GetPicture(int slot) const {
  return _Valid(slot) ? slots_[static_cast<size_t>(slot)].picture : nullptr;
}

int CHelpPreviewSlots::GetShared(int slot) const {
  return _Valid(slot) ? slots_[static_cast<size_t>(slot)].shared : kNoSlot;
}

void CHelpPreviewSlots::Show(int slot, bool comeBack) {
  GameBase::CMotionTextureBase* shown = GetMotion(slot);
  for (Slot& s : slots_) {
    GameBase::CMotionTextureBase* motion = s.motion.get();
    // Motions are compared, not slot indexes, so switching between two slots that share one leaves
    // it running.
    if (motion == nullptr || motion == shown) continue;
    if (motion->IsVisible() && !motion->IsDisappearing()) motion->StartOut();
  }
  if (shown == nullptr) return;
  // Without comeBack, a motion already on its way out is left to finish, and only a call after
  // that starts it in again.
  if (!shown->IsVisible() || (comeBack && shown->IsDisappearing())) shown->StartIn();
}

void CHelpPreviewSlots::HideAll() {
  for (Slot& s : slots_) {
    if (s.motion != nullptr && s.motion->IsVisible() && !s.motion->IsDisappearing()) s.motion->StartOut();
  }
}

void CHelpPreviewSlots::Update() {
  for (Slot& s : slots_) {
    if (s.motion != nullptr) s.motion->Update();
  }
}

void CHelpPreviewSlots::Draw() {
  for (Slot& s : slots_) {
    if (s.motion != nullptr) s.motion->Draw();
  }
}

void CHelpPreviewSlots::Restore() {
  for (Slot& s : slots_) {
    if (s.motion != nullptr) s.motion->Restore();
  }
}

void CHelpPreviewSlots::Suspend() {
  for (Slot& s : slots_) {
    if (s.motion != nullptr) s.motion->Suspend();
  }
}

void CHelpPreviewSlots::Resume() {
  for (Slot& s : slots_) {
    if (s.motion != nullptr) s.motion->Resume();
  }
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
