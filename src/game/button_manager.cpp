/*
 * Walks one ordered list of button and effect pairs for input, hover effects and drawing.
 * UpdateMouse feeds the buttons first, and Update then reads their hover flags to start or stop
 * effects. The active state gates the mouse and the drawing of buttons but not the effects, so an
 * effect can still leave after the manager goes inactive.
 */
#include "game/button_manager.h"

#include <algorithm>

#include "game/app.h"
#include "gfx3d/matrix.h"

using GameSdk::Objects::CMotionTextureBase;

// Buttons added afterwards get no mouse until SetActive(true).
void CButtonManager::Clear() {
  state_ = kInactive;
  entries_.clear();
}

void CButtonManager::AddButton(GameSdk::Objects::IButton* button, CMotionTextureBase* effect) {
  entries_.push_back(ButtonEntry{button, effect, 255});
}

bool CButtonManager::_EffectsOn() const {
  // Without an owner the switch keeps its default (on).
  return GetMediator() == nullptr || GetMediator()->m_ConfigData.GetSetting(GameSdk::Talk::kConfigButtonEffects) != 0;
}

void CButtonManager::UpdateMouse(int click, int x, int y) {
  bool taken = false;
  for (ButtonEntry& entry : entries_) {
    if (state_ == kActive && !taken) {
      entry.button->Update(x, y, click != 0);
    } else {
      entry.button->Update(kOffScreen, kOffScreen, false);
    }
    // Only the rectangle decides who takes the mouse, not the per-pixel test.
    const RECT hit = entry.button->GetHitRect();
    // Right and bottom edges are outside: a rectangle from 100 to 200 takes x = 199 but not 200.
    // The test follows the button's own update, so the button that takes the mouse has already had
    // the real point.
    if (hit.left <= x && x < hit.right && hit.top <= y && y < hit.bottom) taken = true;
  }
}

void CButtonManager::Update() {
  bool hovered = false;
  std::vector<CMotionTextureBase*> effects;
  for (ButtonEntry& entry : entries_) {
    entry.button->UpdateAutoRelease();
    if (entry.effect != nullptr && std::find(effects.begin(), effects.end(), entry.effect) == effects.end()) {
      effects.push_back(entry.effect);
    }
    if (entry.button->IsMouseEntered()) {
      hovered = true;
      if (entry.effect != nullptr) {
        entry.effect->StartIn();
        // Sends out the other visible effects. One shared with the entered button is spared, so
        // moving between two buttons with the same effect does not make it leave.
        for (ButtonEntry& other : entries_) {
          if (other.effect != nullptr && other.effect != entry.effect && other.effect->IsVisible()) {
            other.effect->StartOut();
          }
        }
      }
    }
    // Entering alone is not enough: a resting mouse must also count, or the effect would be told
    // to leave below.
    if (entry.button->IsMouseOver()) hovered = true;
  }
  // A shared effect moves once a frame.
  for (CMotionTextureBase* effect : effects) effect->Update();
  // After the advance: an effect told to leave here starts moving next frame.
  if (!hovered) {
    for (ButtonEntry& entry : entries_) {
      if (entry.effect != nullptr && entry.effect->IsVisible()) entry.effect->StartOut();
    }
  }
}

void CButtonManager::Draw() {
  D3DXMATRIX identity;
  GameSdk::G3::MatrixIdentity(&identity);
  if (state_ == kActive) {
    for (ButtonEntry& entry : entries_) {
      // Brightness becomes the alpha over white: 128 gives 0x80FFFFFF. It must stay within 0..255,
      // since 256 would shift out to alpha 0.
      entry.button->DrawMatrix(static_cast<D3DCOLOR>(entry.brightness) << 24 | 0xFFFFFFu, &identity);
    }
  }
  if (_EffectsOn()) {
    // A shared effect is drawn once per entry.
    for (ButtonEntry& entry : entries_) {
      if (entry.effect != nullptr) entry.effect->Draw();
    }
  }
}

void CButtonManager::Draw(const D3DXMATRIX* matrix, D3DCOLOR color) {
  if (state_ == kActive) {
    for (ButtonEntry& entry : entries_) entry.button->DrawMatrix(color, matrix);
  }
  DrawEffects(matrix);
}

void CButtonManager::DrawButtons(const D3DXMATRIX* matrix) {
  if (state_ != kActive) return;
  for (ButtonEntry& entry : entries_) entry.button->DrawMatrix(0xFFFFFFFFu, matrix);
}

void CButtonManager::DrawEffects(const D3DXMATRIX* matrix) {
  if (!_EffectsOn()) return;
  for (ButtonEntry& entry : entries_) {
    if (entry.effect != nullptr) entry.effect->DrawMatrix(matrix);
  }
}

void CButtonManager::Restore() {
  for (ButtonEntry& entry : entries_) entry.button->Recreate();
  for (ButtonEntry& entry : entries_) {
    if (entry.effect != nullptr) entry.effect->Restore();
  }
}
