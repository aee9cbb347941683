/*
 * Lays out the nine-button bar, feeds it the mouse and turns a pressed button into a scene request
 * or a question. Init builds the buttons from shared sheets and hands them with their effects to
 * the button manager. Update then has two modes: with the confirmation window closed it looks for
 * a pressed button and passes it to _Act, and with the window open it waits for the answer. The
 * owning screen updates and draws that window itself, and it reads leaving_ and chosen_ to follow
 * what the bar has started.
 */
#include "game/menu_bar.h"

#include "game/app.h"
#include "game/confirmation_window.h"
#include "game/title_sub_menu_mark.h"
#include "gfx3d/matrix.h"
#include "objects/motion_texture.h"

namespace g3 = GameSdk::G3;
using GameSdk::Objects::CButton;

namespace {

constexpr int kGameKeyOk = 0;
constexpr int kGameKeyNo = 1;
constexpr int kEffectFrames = 15;
// The screens buttons 0 to 5 jump to.
constexpr int kJumpTargets[] = {SceneId_Save, SceneId_Load, SceneId_CgView, SceneId_PlayView, SceneId_SoundView,
                                SceneId_Config};

// Releases the old picture first, so Init can run again on the same bar. The managed pool lets
// Direct3D restore the texture after a device reset.
bool LoadMenuBarPicture(g3::CTextureMulti& picture, const char* fileName) {
  picture.Release();
  return picture.CreateFromFile(fileName, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
}

}  // namespace

// Without a mediator the bar keeps its 1280-wide layout.
float CMenuBar::_Scale() const {
  return GetMediator() != nullptr ? static_cast<float>(GetMediator()->m_ConfigData.GetScreenWidth()) / 1280.0f : 1.0f;
}

// Load, configuration, title, quit and return stay usable in both cases.
void CMenuBar::_DisableForScenes() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  if (app->m_GameMainSceneCount == 0) buttons_[kSave].Disable();
  if (app->m_PlayViewSceneCount != 0) {
    for (int i : {kSave, kCgView, kPlayView, kSoundView}) buttons_[i].Disable();
  }
}

void CMenuBar::Init() {
  leaving_ = false;
  LoadMenuBarPicture(bar_texture_, "obj\\e001_000.bmp");
  LoadMenuBarPicture(button_texture_, "obj\\e001_001.bmp");
  LoadMenuBarPicture(effect_texture_, "obj\\e001_002.bmp");
  for (int i = 0; i < kButtonCount; ++i) {
    CButton& button = buttons_[i];
    button.Clear();
    // Button i takes column i of the sheet, and rows 0 to 4 hold its five states. The sheet is
    // shared by the nine buttons, which is why automatic release is switched off below.
    if (button_texture_.IsCreated()) button.Create(&button_texture_, 9, 5, i, 0, i, 1, i, 2, i, 3, i, 4);
    button.SetAutoRelease(false);
    button.SetNormalEnabled(true);
    button.SetSelectedEnabled(false);
  }
  // Must follow the loop above, which enables the buttons.
  _DisableForScenes();
  const SIZE effect_size = effect_texture_.IsCreated() ? effect_texture_.GetSize() : SIZE{0, 0};
  // The effect sheet holds nine equal cells in one row. A missing sheet gives width 0 and thus
  // empty rectangles.
  const int cell_width = effect_size.cx / kButtonCount;
  for (int i = 0; i < kButtonCount; ++i) {
    effects_[i].SetTexture(effect_texture_.IsCreated() ? &effect_texture_ : nullptr);
    effects_[i].SetRect(cell_width * i, 0, cell_width * (i + 1), effect_size.cy);
    effects_[i].SetAlpha(255);
    effects_[i].SetFrames(kEffectFrames);
  }
  const float s = _Scale();
  const int x = static_cast<int>(1114 * s);
  for (int i = 0; i < kButtonCount; ++i) {
    // The first eight buttons stand 70 apart from y 61, so button 7 is at 551; the return button
    // is set off at 639.
    const int y = static_cast<int>((i == kReturn ? 639 : 70 * i + 61) * s);
    buttons_[i].SetPosition(x, y);
    if (i == kReturn) {
      effects_[i].SetPosition(static_cast<int>(947 * s), static_cast<int>(552 * s));
    } else {
      effects_[i].SetPosition(static_cast<int>(947 * s), y - static_cast<int>(46 * s));
    }
  }
  manager_.Clear();
  for (int i = 0; i < kButtonCount; ++i) manager_.AddButton(&buttons_[i], &effects_[i]);
  manager_.SetMediator(GetMediator());
  manager_.SetActive(true);
  // The whole strip right of a button's left edge, to the screen's edge, takes its clicks.
  for (CButton& button : buttons_) {
    const POINT p = button.GetPosition();
    const SIZE cell = button.GetSize();
    // The right edge works out as 1280 * s: at s = 1.5, x is 1671 and 1671 - (1671 - 1920) gives
    // 1920.
    button.SetHitRect(p.x, p.y, p.x - static_cast<int>(static_cast<float>(p.x) - 1280.0f * s),
                      p.y + static_cast<int>(static_cast<float>(cell.cy) * s));
  }
  chosen_ = -1;
  mouse_lock_ = false;
}

// The manager lets go first because it points at the buttons and effects, which in turn point at
// the sheets released last.
void CMenuBar::Release() {
  manager_.Clear();
  for (CButton& button : buttons_) button.Clear();
  for (auto& effect : effects_) effect.ReleaseTexture();
  bar_texture_.Release();
  button_texture_.Release();
  effect_texture_.Release();
}

// Save is disabled again because the loop unselects it along with the rest. An index out of range
// leaves no button selected.
void CMenuBar::SelectButton(int index) {
  for (CButton& button : buttons_) button.Unselect();
  CApp* app = GetMediator();
  if (app != nullptr && app->m_GameMainSceneCount == 0) buttons_[kSave].Disable();
  if (index >= 0 && index < kButtonCount) buttons_[index].Select();
}

void CMenuBar::Update() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  if (app->m_SceneControl != nullptr &&
      (app->m_SceneControl->IsChangingScene() || app->m_SceneControl->GetTaskControl()->IsInTransition())) {
    return;
  }
  const bool window_closed = confirmation_ == nullptr || confirmation_->GetState() == CConfirmationWindow::kClosed;
  if (window_closed && !app->IsSceneTransition() && !mouse_lock_) {
    int x = 0, y = 0;
    app->m_Mouse.GetPosition(x, y);
    manager_.UpdateMouse(app->m_Mouse.IsLeftPressed() ? 1 : 0, x, y);
  } else {
    // The off-screen point ends any hover, so a button under the question or under a locking panel
    // cannot react.
    manager_.UpdateMouse(0, CButtonManager::kOffScreen, CButtonManager::kOffScreen);
  }
  manager_.Update();

  if (confirmation_ != nullptr && confirmation_->GetState() == CConfirmationWindow::kOpen) {
    // The cancel key counts as No and is tested before the window's own answer, so it wins if both
    // arrive in one frame.
    if (app->m_VirtualKey.IsPressed(kGameKeyNo)) {
      app->PlayCancelSound();
      confirmation_->Close();
      buttons_[kTitle].Unselect();
      buttons_[kQuit].Unselect();
    } else if (confirmation_->GetAnswer() == CConfirmationWindow::kAnswerYes) {
      if (confirmation_->GetKind() == kConfirmQuit) app->JumpScene(SceneId_JumpToExit, 1, 60);
      if (confirmation_->GetKind() == kConfirmTitle) app->JumpScene(SceneId_JumpToTitle, 1, 60);
      leaving_ = true;
    } else if (confirmation_->GetAnswer() == CConfirmationWindow::kAnswerNo) {
      confirmation_->Close();
      buttons_[kTitle].Unselect();
      buttons_[kQuit].Unselect();
    }
    return;
  }
  // While the question opens or closes the bar only waits.
  if (!window_closed) return;

  for (int i = 0; i < kButtonCount; ++i) {
    CButton& button = buttons_[i];
    if (button.IsMouseEntered()) app->PlayCursorSound();
    if (button.IsPressed() || (button.IsMouseOver() && app->m_VirtualKey.IsPressed(kGameKeyOk))) {
      app->PlayDecideSound();
      _Act(i);
      // Stops at the first pressed button, so one frame starts at most one action.
      break;
    }
  }
}

void CMenuBar::_Act(int index) {
  CApp* app = GetMediator();
  if (index < kTitle) {
    app->JumpScene(kJumpTargets[index], 1, 30);
    leaving_ = true;
    chosen_ = index;
    SelectButton(index);
  } else if (index == kTitle || index == kQuit) {
    // leaving_ stays false here, since the answer handled in Update decides whether the screen is
    // left.
    if (confirmation_ != nullptr) confirmation_->Open(index == kTitle ? kConfirmTitle : kConfirmQuit);
    chosen_ = index;
  } else {
    app->ReturnScene();
    leaving_ = true;
    chosen_ = kReturn;
    MarkTitleSubMenuReturn(app);
  }
}

// The matrix is expected to carry the screen scaling. The shift of 1103 is multiplied by s because
// it is applied after that matrix. Linear filtering is left on for the caller to reset.
void CMenuBar::Draw(const D3DXMATRIX* matrix) {
  const float s = _Scale();
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  if (bar_texture_.IsCreated()) {
    D3DXMATRIX move, world;
    g3::MatrixTranslation(&move, 1103.0f * s, 0.0f, 0.0f);
    g3::MatrixMultiply(&world, matrix, &move);
    bar_texture_.DrawTransformAs(g3::TextureBlend::kAlpha, &world, 0.0f, 0.0f, 0xFFFFFFFFu);
  }
  manager_.Draw(matrix, 0xFFFFFFFFu);
}
