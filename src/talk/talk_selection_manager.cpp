/*
 * Offers a set of picture buttons and reports which one was picked. SetChoices stores the file
 * names, Show builds the plate and buttons from them, and Clear hides them and gives the pictures
 * back. In a frame Input passes the mouse to the buttons, then InputKeys the keys, and both share
 * focus_. The pick itself is not stored: GetChosen reads it from the buttons' own selected state.
 * File names, count and visibility are mirrored in data_ for the save.
 */
#include "talk/talk_selection_manager.h"

#include <algorithm>
#include <iterator>

#include "app/app_initializer.h"
#include "core/utility.h"
#include "gfx3d/direct3d8.h"

namespace LumoGameSDK4th::GameLibrary {

using namespace Base::Graphics::Graphics3D;
using Base::AppFrame::GetInitializerInt;
using Base::AppFrame::GetInitializerPixels;
using Base::AppFrame::GetInitializerString;
using GameBase::CButton;

CTalkSelectionManager::CTalkSelectionManager(CConfigData* config) : config_(config) {
  plate_file_ = GetInitializerString("SelectPlateFilename");
  plate_x_ = GetInitializerInt("SelectPlatePosX");
  plate_y_ = GetInitializerInt("SelectPlatePosY");
  // The setting names count from 1: slot 0 reads "SelectButton1PosX" and its PosY, slot 8 the
  // ninth pair.
  for (int i = 0; i < kPositionCount; ++i) {
    const std::string n = Base::Auxiliary::IntToString(i + 1);
    button_pos_[i] = POINT{GetInitializerPixels(("SelectButton" + n + "PosX").c_str()),
                           GetInitializerPixels(("SelectButton" + n + "PosY").c_str())};
  }
}

CTalkSelectionManager::~CTalkSelectionManager() { _Release(); }

POINT CTalkSelectionManager::GetButtonPosition(int index) const {
  // Only nine places are configured: the later buttons share the ninth.
  return button_pos_[std::clamp(index, 0, kPositionCount - 1)];
}

CButton* CTalkSelectionManager::GetButton(int index) {
  return index >= 0 && index < kMaxChoices ? &buttons_[index] : nullptr;
}

// Each button is cleared before its texture goes back to the pool, since Create was given that
// pointer. files_ and count_ stay, so a later Show can build the same choices again.
void CTalkSelectionManager::_Release() {
  plate_.Release();
  for (int i = 0; i < kMaxChoices; ++i) {
    buttons_[i].Clear();
    if (textures_[i] != nullptr) pool_.ReleaseTexture(textures_[i]);
    textures_[i] = nullptr;
  }
  focus_ = -1;
}

void CTalkSelectionManager::SetChoices(int count, const std::string* files) {
  Clear();
  count_ = std::clamp(count, 0, kMaxChoices);
  data_.count = count_;
  for (int i = 0; i < kMaxChoices; ++i) {
    // Slots past the count, or every slot when files is null, become empty, so no name is left
    // over from an earlier set.
    files_[i] = i < count_ && files != nullptr ? files[i] : std::string();
    data_.files[i] = files_[i];
  }
}

void CTalkSelectionManager::Show() {
  state_ = kShown;
  // The plate doubles as the sign that the screen is built: while it exists, another Show keeps
  // the buttons and their selection.
  if (!plate_.IsCreated()) _Build();
  data_.shown = true;
}

void CTalkSelectionManager::Clear() {
  state_ = kHidden;
  _Release();
  data_.shown = false;
}

void CTalkSelectionManager::_Build() {
  _Release();
  int cells = GetInitializerInt("SelectPlateDivideNum");
  if (cells < 1) cells = kDefaultCells;
  plate_.CreateFromFile(plate_file_.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
  // The cells sit side by side: normal, over, selected, selected-over, disabled, as many as
  // the picture has (the grid clamps the others to its last cell).
  const int last = cells - 1;
  // With the default 3 cells, last is 2 and the five states use cells 0, 1, 2, 2, 2.
  auto cell = [last](int k) { return std::min(k, last); };
  for (int i = 0; i < count_; ++i) {
    textures_[i] = pool_.GetTexture(files_[i].c_str(), false);
    CButton& b = buttons_[i];
    b.Create(textures_[i], cells, 1, cell(0), 0, cell(1), 0, cell(2), 0, cell(3), 0, cell(4), 0);
    const POINT p = GetButtonPosition(i);
    b.SetPosition(p.x, p.y);
    // GetChosen asks for the selection after the click, so a button must not drop it by itself.
    b.SetAutoRelease(false);
    b.SetNormalEnabled(true);
    b.SetSelectedEnabled(false);
  }
}

void CTalkSelectionManager::Update() {
  for (CButton& b : buttons_) b.UpdateAutoRelease();
}

void CTalkSelectionManager::Draw() {
  if (state_ != kShown) return;
  const int w = config_ != nullptr ? config_->GetScreenWidth() : 0;
  const int h = config_ != nullptr ? config_->GetScreenHeight() : 0;
  // The order gives the depth: shade, plate, buttons. kShade is black with alpha 0xA0, about 63
  // percent.
  DrawColorRect(CD3DDeviceReference::GetD3DDevice(), kShade, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
  if (plate_.IsCreated()) plate_.Draw(static_cast<float>(plate_x_), static_cast<float>(plate_y_), 0xFFFFFFFFu);
  for (CButton& b : buttons_) b.Draw(0xFFFFFFFFu);
}

bool CTalkSelectionManager::Input(bool click, int x, int y) {
  for (CButton& b : buttons_) {
    // A button that takes the input ends the call here, with focus_ left as it was.
    if (b.Update(x, y, click)) return true;
  }
  for (int i = 0; i < kMaxChoices; ++i) {
    if (buttons_[i].IsCreated() && buttons_[i].HitTest(x, y)) {
      focus_ = i;
      return true;
    }
  }
  return false;
}

bool CTalkSelectionManager::InputKeys(bool previous, bool next, bool decide) {
  const bool any_created = std::any_of(std::begin(buttons_), std::end(buttons_), [](CButton& b) { return b.IsCreated(); });
  // The search below ends only at a created button, so it must not start without one.
  if (!any_created) return false;
  const int step = next ? 1 : (previous ? -1 : 0);
  if (step != 0) {
    // Without a focus the search starts just outside the range: next goes from -1 to 0, previous
    // from 20 to (20 - 1 + 20) % 20 = 19. Adding kMaxChoices keeps the remainder from going
    // negative when the focus is 0.
    int i = focus_ < 0 ? (step > 0 ? -1 : kMaxChoices) : focus_;
    do {
      i = (i + step + kMaxChoices) % kMaxChoices;
    } while (!buttons_[i].IsCreated());
    focus_ = i;
  }
  // The focused button gets a pointer in its middle every frame, so that it shows as hovered
  // and a decision works as a click there.
  if (focus_ >= 0 && buttons_[focus_].IsCreated()) {
    const RECT r = buttons_[focus_].GetHitRect();
    buttons_[focus_].Update((r.left + r.right) / 2, (r.top + r.bottom) / 2, decide);
  }
  return previous || next || decide;
}

int CTalkSelectionManager::GetChosen() {
  for (int i = 0; i < kMaxChoices; ++i) {
    if (buttons_[i].IsCreated() && buttons_[i].IsSelected()) return i;
  }
  return -1;
}

void CTalkSelectionManager::Restore() {
  for (CButton& b : buttons_) b.Recreate();
}

void CTalkSelectionManager::Suspend() { pool_.UnloadAll(); }

void CTalkSelectionManager::Resume() { pool_.ReloadAll(); }

}  // namespace LumoGameSDK4th::GameLibrary
