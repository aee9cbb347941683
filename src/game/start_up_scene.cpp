/*
 * Runs the first-start screen: a window size is picked, a question confirms it, and after a short
 * wait the logo scene follows. Update moves phase_ through choosing, asking and waiting to done,
 * and a No leads back to choosing. Load builds the pictures, buttons and preview, and ReleaseAll
 * drops them around a change of window; phase_ and choice_ outlive that, so the screen goes on
 * where it was. Init must come first, as it registers the listener and calls Load.
 */
#include "game/start_up_scene.h"

#include <algorithm>

#include "game/app.h"
#include "game/scene_picture.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/matrix.h"
#include "gfx3d/texture.h"
#include "platform/window/window.h"

namespace {

// One selectable size: mode, group and index go to settings 51, 52 and 53, and mode is also the
// window mode requested. The preview size is in desktop pixels, before Show scales it down.
struct StartUpSize {
  int mode;
  int group;
  int index;
  float previewWidth;
  float previewHeight;
};

// Indexed by button number, so the order must match the buttons: group 0 is the upper row, group 1
// the lower.
const StartUpSize kStartUpSizes[CStartUpScene::kSizes] = {
    {0, 0, 0, 1280, 720}, {1, 0, 1, 1024, 575}, {2, 0, 2, 800, 450},
    {10, 1, 0, 1280, 960}, {11, 1, 1, 1024, 768}, {12, 1, 2, 800, 600},
};

// The texture stretched over a rectangle.
void StartUpDrawInto(GameSdk::G3::CTextureMulti& texture, float x, float y, float sx, float sy, D3DCOLOR colour) {
  if (!texture.IsCreated()) return;
  D3DXMATRIX scaling;
  D3DXMATRIX t;
  D3DXMATRIX m;
  GameSdk::G3::MatrixScaling(&scaling, sx, sy, 1.0f);
  GameSdk::G3::MatrixTranslation(&t, x, y, 0.0f);
  // Scaling comes first, so x and y stay plain screen positions and are not scaled themselves.
  GameSdk::G3::MatrixMultiply(&m, &scaling, &t);
  texture.DrawTransform(&m, 0.0f, 0.0f, colour);
}

}  // namespace

void WindowSizePreview::Prepare() {
  LoadScenePicture(desktop, "obj\\a004_002.bmp");
  LoadScenePicture(window, "obj\\a004_001.bmp");
  // Starts invisible; Update fades it in once the mouse is over a size.
  alpha = 0;
  shown = 0;
}

void WindowSizePreview::Release() {
  desktop.Release();
  window.Release();
}

// Lays out the desktop box and the window inside it. On a 1920 x 1080 desktop a fifth would be 384
// wide, so the box is cut to 300, e becomes 0.15625 and the height 168.75; a 1280 x 720 window is
// then drawn 200 x 112.5, with its left edge at 300.
void WindowSizePreview::Show(int k, float size_factor) {
  if (k < 0 || k >= CStartUpScene::kSizes) return;
  shown = k;
  factor = size_factor == 0.0f ? 1.0f : size_factor;
  desktopWidth = GetSystemMetrics(SM_CXSCREEN);
  desktopHeight = GetSystemMetrics(SM_CYSCREEN);
  const float w = static_cast<float>(desktopWidth);
  const float h = static_cast<float>(desktopHeight);
  e = 0.2f;
  boxW = w / 5.0f;
  boxH = h / 5.0f;
  if (boxW > 300.0f && w > 0) {
    boxW = 300.0f;
    e = 300.0f / w;
    boxH = h * e;
  }
  // The height is checked after the width has been cut. A 1280 x 1024 desktop passes the width
  // check at 256 but is 204.8 high, so e becomes 170 / 1024 and the width 212.5.
  if (boxH > 170.0f && h > 0) {
    boxH = 170.0f;
    e = 170.0f / h;
    boxW = w * e;
  }
  boxW *= factor;
  boxH *= factor;
  const SIZE dt = desktop.GetSize();
  // A picture that did not load has no size; scale 0 avoids dividing by it.
  desktopScaleX = dt.cx > 0 ? boxW / static_cast<float>(dt.cx) : 0.0f;
  desktopScaleY = dt.cy > 0 ? boxH / static_cast<float>(dt.cy) : 0.0f;
  boxX = 400.0f - boxW / 2.0f;
  boxY = 120.0f;
  // The same e and factor as the box, so the window keeps its true proportion to the desktop.
  windowW = kStartUpSizes[k].previewWidth * e * factor;
  windowH = kStartUpSizes[k].previewHeight * e * factor;
  const SIZE wt = window.GetSize();
  windowScaleX = wt.cx > 0 ? windowW / static_cast<float>(wt.cx) : 0.0f;
  windowScaleY = wt.cy > 0 ? windowH / static_cast<float>(wt.cy) : 0.0f;
  windowX = boxX + (boxW - windowW) / 2.0f;
  windowY = boxY + (boxH - windowH) / 2.0f;
}

void WindowSizePreview::Draw() {
  if (alpha <= 0) return;
  const D3DCOLOR a = static_cast<D3DCOLOR>(alpha > 255 ? 255 : alpha);
  StartUpDrawInto(desktop, boxX, boxY, desktopScaleX, desktopScaleY, (a << 24) | 0xFFFFFFu);
  StartUpDrawInto(window, windowX, windowY, windowScaleX, windowScaleY, (a << 24) | 0xFFFFFFu);
  // A size larger than the desktop gets the desktop picture again on top, tinted red at half the
  // alpha.
  if (IsTooLarge()) StartUpDrawInto(desktop, boxX, boxY, desktopScaleX, desktopScaleY, ((a / 2) << 24) | 0xFF8080u);
}

// Both sides carry the same scale, so this compares the real sizes: 1280 x 960 is too large for a
// 1366 x 768 desktop by its height.
bool WindowSizePreview::IsTooLarge() const { return windowW > boxW || windowH > boxH; }

CStartUpScene::~CStartUpScene() {
  confirmation_.reset();
  // listening_ is set in Init, so a scene that was never initialised removes nothing.
  if (listening_) CChangeWindowManager::GetInstance()->RemoveListener(this);
}

void CStartUpScene::Init() {
  CChangeWindowManager::GetInstance()->AddListener(this);
  listening_ = true;
  Load();
  phase_ = kChoosing;
  // Nothing is chosen yet, which makes SelectChoice disable the OK button.
  choice_ = -1;
  SelectChoice();
}

void CStartUpScene::Load() {
  CApp* app = GetMediator();
  confirmation_ = std::make_unique<CConfirmationWindow>(app);
  LoadScenePicture(background_, "obj\\a000_000.bmp");
  LoadScenePicture(panel_, "obj\\a001_000.bmp");
  LoadScenePicture(size_picture_, "obj\\a001_001.bmp");
  LoadScenePicture(ok_picture_, "obj\\a001_002.bmp");
  LoadScenePicture(check_picture_, "obj\\a001_003.bmp");
  LoadScenePicture(logo_[0], "obj\\a002_000.bmp");
  LoadScenePicture(logo_[1], "obj\\a002_001.bmp");
  LoadScenePicture(band_, "obj\\m000_000.bmp");
  ok_cells_.Set(&ok_picture_, 1, 5);
  for (int i = 0; i < kSizes; ++i) {
    CButton& b = size_buttons_[i];
    // Button i takes column i of the shared sheet, with rows 0 to 4 for its five looks.
    b.Create(&size_picture_, 6, 5, i, 0, i, 1, i, 2, i, 3, i, 4);
    // Three to a row: button 4 stands at 248 + 127 = 375, 345 + 48 = 393.
    b.SetPosition(248 + 127 * (i % 3), 345 + 48 * (i / 3));
    b.SetAutoRelease(false);
    b.SetNormalEnabled(true);
    b.SetSelectedEnabled(false);
  }
  ok_button_.Create(&ok_picture_, 1, 5, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
  ok_button_.SetPosition(328, 456);
  ok_button_.SetAutoRelease(true);
  ok_button_.SetNormalEnabled(true);
  ok_button_.SetSelectedEnabled(false);
  check_box_.Create(&check_picture_, 1, 5, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
  check_box_.SetPosition(196, 501);
  check_box_.SetAutoRelease(false);
  check_box_.SetNormalEnabled(true);
  check_box_.SetSelectedEnabled(true);
  for (int i = 0; i < kSizes; ++i) {
    size_manager_.AddButton(&size_buttons_[i], nullptr);
    // A nonzero global 20 + i rules out size i; SelectChoice and the preview then pass that button
    // over.
    if (app != nullptr && app->m_ConfigData.GetGlobalData(20 + i) != 0) size_buttons_[i].Disable();
  }
  ok_manager_.AddButton(&ok_button_, nullptr);
  check_manager_.AddButton(&check_box_, nullptr);
  size_manager_.SetMediator(app);
  ok_manager_.SetMediator(app);
  check_manager_.SetMediator(app);
  // Setting 30 is inverted: 1 means the box is not ticked, any other value that it is. Update
  // writes it the same way.
  if (app != nullptr && app->m_ConfigData.GetSetting(30) == 1) {
    check_box_.Unselect();
  } else {
    check_box_.Select();
  }
  size_manager_.SetActive(true);
  ok_manager_.SetActive(true);
  check_manager_.SetActive(true);
  preview_.Prepare();
  pulse_.Set(100, 100, 0);
}

// Brings the buttons into line with choice_. It is needed after each Load too, since the buttons
// are set up afresh there.
void CStartUpScene::SelectChoice() {
  for (int i = 0; i < kSizes; ++i) {
    if (size_buttons_[i].IsDisabled()) continue;
    if (i == choice_) {
      size_buttons_[i].Select();
    } else {
      size_buttons_[i].Unselect();
    }
  }
  if (choice_ == -1) {
    ok_button_.Disable();
  } else {
    ok_button_.Unselect();
  }
}

// The managers point at the buttons and the buttons at the textures, so they are cleared in that
// order before the textures go. A question on screen is dropped as well; phase_ stays kAsking, and
// Update opens it again after the reload.
void CStartUpScene::ReleaseAll() {
  confirmation_.reset();
  size_manager_.Clear();
  ok_manager_.Clear();
  check_manager_.Clear();
  for (CButton& b : size_buttons_) b.Clear();
  ok_button_.Clear();
  check_box_.Clear();
  for (GameSdk::G3::CTextureMulti* t : {&background_, &panel_, &size_picture_, &ok_picture_, &check_picture_, &logo_[0],
                                        &logo_[1], &band_}) {
    t->Release();
  }
  ok_cells_.Set(nullptr, 0, 0);
  preview_.Release();
}

void CStartUpScene::OnBeforeChangeWindow() { ReleaseAll(); }

void CStartUpScene::OnAfterChangeWindow() {
  Load();
  SelectChoice();
}

// Only the confirmation window is told: the scene's own pictures are in the managed pool, which
// Direct3D restores after a device reset.
void CStartUpScene::Restore() {
  if (confirmation_) confirmation_->Restore();
}
void CStartUpScene::Suspend() {
  if (confirmation_) confirmation_->Suspend();
}
void CStartUpScene::Resume() {
  if (confirmation_) confirmation_->Resume();
}

void CStartUpScene::Update() {
  CApp* app = GetMediator();
  if (app == nullptr || app->IsSceneTransition() ||
      (app->m_SceneControl != nullptr && app->m_SceneControl->IsChangingScene())) {
    return;
  }
  const int click = app->m_VirtualKey.IsPressed(0) ? 1 : 0;
  int mx = 0;
  int my = 0;
  app->m_Mouse.GetPosition(mx, my);
  if (confirmation_) {
    confirmation_->UpdateMouse(click, mx, my);
    confirmation_->Update();
    // The question is modal: nothing behind it moves while it is up.
    if (confirmation_->GetState() != CConfirmationWindow::kClosed) {
      // The answer is read only while the window is fully open. phase_ is changed here, before the
      // window has closed, so kAsking does not open it again.
      if (confirmation_->GetState() == CConfirmationWindow::kOpen) {
        if (confirmation_->GetAnswer() == CConfirmationWindow::kAnswerYes) {
          confirmation_->Close();
          phase_ = kStartWaiting;
        } else if (confirmation_->GetAnswer() == CConfirmationWindow::kAnswerNo) {
          confirmation_->Close();
          // No falls back to the last row of the table, 800 x 600 in group 1. choice_ is kept, so
          // OK can be pressed again at once.
          app->m_ConfigData.SetSetting(51, 12);
          app->m_ConfigData.SetSetting(52, 1);
          app->m_ConfigData.SetSetting(53, 2);
          app->m_RequestedWindowMode = 12;
          app->m_ConfigData.SetSetting(0, 0);
          phase_ = kChoosing;
        }
      }
      return;
    }
  }
  size_manager_.UpdateMouse(click, mx, my);
  size_manager_.Update();
  ok_manager_.UpdateMouse(click, mx, my);
  ok_manager_.Update();
  check_manager_.UpdateMouse(click, mx, my);
  check_manager_.Update();
  switch (phase_) {
    case kChoosing:
      for (int i = 0; i < kSizes; ++i) {
        if (size_manager_.IsMouseEntered(i)) app->PlayCursorSound();
        if (size_manager_.IsPressed(i)) {
          app->PlayDecideSound();
          // Starts the pulse on the OK button: from 100 to 200 percent in 30 frames, drawn by
          // Draw.
          pulse_.Set(100, 200, 30);
          choice_ = i;
          app->m_ConfigData.SetGlobalData(10, i);
          SelectChoice();
        }
      }
      pulse_.Next();
      if (pulse_.IsEnd()) pulse_.Set(100, 100, 0);
      if (ok_manager_.IsMouseEntered(0)) app->PlayCursorSound();
      // choice_ indexes the size table below, so -1 must not get through.
      if (ok_manager_.IsPressed(0) && choice_ >= 0) {
        app->PlayDecideSound();
        const StartUpSize& size = kStartUpSizes[choice_];
        app->m_ConfigData.SetSetting(51, size.mode);
        app->m_ConfigData.SetSetting(52, size.group);
        app->m_ConfigData.SetSetting(53, size.index);
        app->m_RequestedWindowMode = size.mode;
        app->m_ConfigData.SetSetting(0, 0);
        phase_ = kAsking;
      }
      if (check_manager_.IsMouseEntered(0)) app->PlayCursorSound();
      // A click on the ticked box releases it rather than pressing it.
      if (check_manager_.IsPressed(0)) {
        app->PlayDecideSound();
        app->m_ConfigData.SetSetting(30, 0);
      } else if (check_box_.IsReleased()) {
        app->PlayCancelSound();
        app->m_ConfigData.SetSetting(30, 1);
      }
      break;
    case kAsking:
      // Runs until the window leaves kClosed; from then on Update returns before it reaches this
      // switch.
      if (confirmation_) confirmation_->Open(kConfirmFirstStart);
      break;
    case kStartWaiting:
      // Thirty frames on the logo picture before the scene changes.
      wait_.Set(0, 30, 30);
      phase_ = kWaiting;
      break;
    case kWaiting:
      wait_.Next();
      if (wait_.IsEnd()) {
        app->m_ConfigData.SetGlobalData(4, 1);
        app->JumpScene(SceneId_Logo, 0, 0);
        // kDone has no case above, so the jump is made once.
        phase_ = kDone;
      }
      break;
    default:
      break;
  }
  if (phase_ == kChoosing) {
    // Hover is found anew each frame, but the last layout stays, so the preview can fade out after
    // the mouse has left. At 10 a frame a full fade takes 26 frames.
    preview_.hover = 0;
    for (int i = 0; i < kSizes; ++i) {
      if (size_buttons_[i].Contains(mx, my) && !size_buttons_[i].IsDisabled()) {
        preview_.Show(i, 0.0f);
        preview_.hover = 1;
      }
    }
    preview_.alpha = preview_.hover != 0 ? std::min(255, preview_.alpha + 10) : std::max(0, preview_.alpha - 10);
  }
}

void CStartUpScene::Draw() {
  CApp* app = GetMediator();
  GameSdk::G3::CD3DDevice* device = GameSdk::G3::CD3DDeviceReference::GetD3DDevice();
  // Pictures are scaled here, so they are filtered linearly; point filtering is set again before
  // the confirmation window is drawn.
  if (device != nullptr) device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  if (phase_ == kChoosing) {
    StartUpDrawInto(background_, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
    StartUpDrawInto(panel_, 97.0f, 32.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
    size_manager_.Draw();
    ok_manager_.Draw();
    check_manager_.Draw();
    if (!pulse_.IsStart() && !pulse_.IsEnd()) {
      const int value = pulse_.GetValue();
      const float v = static_cast<float>(value) / 100.0f;
      const SIZE cell = ok_cells_.GetCellSize();
      D3DXMATRIX grow;
      D3DXMATRIX t;
      D3DXMATRIX m;
      GameSdk::G3::MatrixScalingCenter(&grow, v, v, 1.0f, static_cast<int>(cell.cx), static_cast<int>(cell.cy));
      // Must match the position given to ok_button_ in Load.
      GameSdk::G3::MatrixTranslation(&t, 328.0f, 456.0f, 0.0f);
      GameSdk::G3::MatrixMultiply(&m, &grow, &t);
      // Fades as it grows: at 150 percent alpha is 127, at 200 it is 0.
      const int a = static_cast<int>(255.0f - 2.55f * static_cast<float>(value - 100));
      ok_cells_.DrawCellMatrix(&m, 0.0f, 0.0f, (static_cast<D3DCOLOR>(a < 0 ? 0 : a) << 24) | 0xFFFFFFu, 0, 0);
    }
    preview_.Draw();
  } else {
    int w = 800;
    int h = 600;
    if (app != nullptr) app->GetClientSize(w, h);
    // The logo pictures are laid out for a width of 1280; a client 800 wide gives 0.625.
    const float s = static_cast<float>(w) / 1280.0f;
    StartUpDrawInto(logo_[0], 0.0f, 0.0f, s, s, 0xFFFFFFFFu);
    StartUpDrawInto(logo_[1], 0.0f, 0.0f, s, s, 0xFFFFFFFFu);
    if (app != nullptr && app->m_ConfigData.GetSetting(52) == 1) {
      // Group 1 sizes are taller than 16:9, so the band begins where the 720 rows end: at y 450 in
      // an 800 x 600 window.
      StartUpDrawInto(band_, 0.0f, 720.0f * s, s, s, 0xFFFFFFFFu);
    }
  }
  if (device != nullptr) device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
  if (confirmation_) confirmation_->Draw();
}
