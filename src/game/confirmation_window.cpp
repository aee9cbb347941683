/*
 * Asks a yes/no question over a darkened screen. Open loads the pictures and starts the decorative
 * panels; Update moves them in, fades a flash and only then sets the open state, in which
 * UpdateMouse feeds the buttons and Update stores the pressed one as the answer. Close fades
 * everything out, and Update releases the pictures at the end. The panels animate on their own and
 * report back through running and done. With confirmations switched off, Open answers yes at once
 * and nothing is drawn.
 */
#include "game/confirmation_window.h"

#include "game/app.h"
#include "gfx3d/matrix.h"
#include "gfx3d/texture.h"
#include "objects/motion_texture.h"

namespace g3 = GameSdk::G3;
using GameSdk::Objects::CButton;

namespace {

constexpr const char* kMessagePicture = "obj\\a003_000.bmp";
constexpr const char* kButtonPicture = "obj\\a003_002.bmp";
constexpr const char* kPanelPicture = "obj\\a003_001.bmp";
constexpr const char* kMoveSound = "se\\se_533b.ogg";
constexpr const char* kArriveSound = "se\\se_531.ogg";
// Column of the message picture for each kind: kind 0 shows strip 4, kind 6 strip 0. Open checks
// the kind only against kStrips, so the table needs an entry for each value below that.
constexpr int kStripOfKind[] = {4, 5, 2, 1, 3, 6, 0};
constexpr int kPanelOffset = 117;
constexpr int kPanelFrames = 10;
constexpr int kSecondHalfDelay = 5;
constexpr int kFadeFrames = 15;
constexpr int kFlashFrames = 20;
constexpr int kBackdropAlpha = 220;

// Callers ignore the result and test IsCreated before using the picture, so a failed load leaves a
// gap in the window and does not stop it.
bool LoadConfirmPicture(g3::CTextureMulti& picture, const char* fileName) {
  picture.Release();
  return picture.CreateFromFile(fileName, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
}

// Clamps before the shift, so a value outside 0..255 cannot wrap into a wrong alpha. 128 gives
// 0x80FFFFFF.
D3DCOLOR ConfirmAlpha(int alpha) {
  return static_cast<D3DCOLOR>(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha)) << 24 | 0xFFFFFFu;
}

// The decoration's sound level: the effect volume times the float 1.8 (so 50 gives 89, not
// 90), truncated, as a share of 500.
int PanelSoundLevel(const GameSdk::Talk::CConfigData& config) {
  const int scaled = static_cast<int>(static_cast<double>(config.GetSetting(GameSdk::Talk::kConfigEffectVolume)) *
                                      static_cast<double>(1.8f));
  // Multiplies before dividing, so nothing more is lost: volume 50 gives 89 above and 445 here.
  return scaled * 500 / 100;
}

void FillScreen(D3DCOLOR color, float width, float height) {
  g3::DrawColorRect(g3::CD3DDeviceReference::GetD3DDevice(), color, 0.0f, 0.0f, width, height);
}

}  // namespace

// ---- Panels ----

void ConfirmationPanels::StartOpen(GameSdk::Talk::CConfigData* configData) {
  config = configData;
  LoadConfirmPicture(texture, kPanelPicture);
  // Two columns in one row; the column is the half's index, as Draw uses it.
  cells.Set(texture.IsCreated() ? &texture : nullptr, 2, 1);
  running = true;
  done = false;
  half_running[0] = true;
  // The second half waits until the first has reached step kSecondHalfDelay.
  half_running[1] = false;
  for (int i = 0; i < 2; ++i) {
    offset[i].Set(kPanelOffset, 0, kPanelFrames);
    alpha[i].Set(0, 255, kPanelFrames);
  }
  mode = kOpening;
  const int level = config != nullptr ? PanelSoundLevel(*config) : 0;
  move_sound.Open(kMoveSound);
  arrive_sound.Open(kArriveSound);
  move_sound.SetVolumeLevel(level);
  arrive_sound.SetVolumeLevel(level);
  move_sound.Play(false, 0.0);
}

void ConfirmationPanels::StartClose() {
  running = true;
  done = false;
  half_running[0] = half_running[1] = true;
  for (int i = 0; i < 2; ++i) {
    // Holds both halves at their resting place, so closing only fades them.
    offset[i].Set(0, 0, 0);
    alpha[i].Set(255, 0, kPanelFrames);
  }
  mode = kClosing;
}

void ConfirmationPanels::Update() {
  if (!running || done) return;
  bool starts_second = false;
  for (int i = 0; i < 2; ++i) {
    if (!half_running[i]) continue;
    offset[i].Next();
    alpha[i].Next();
    // Only noted here. Setting half_running[1] inside the loop would let the second half move in
    // this same pass.
    if (i == 0 && !half_running[1] && offset[0].GetStep() >= kSecondHalfDelay) starts_second = true;
  }
  // The second half moves from the update after the one that started it.
  if (starts_second) {
    half_running[1] = true;
    if (mode == kOpening) move_sound.Play(false, 0.0);
  }
  // Tested after the advance, so the fly-in ends on its tenth update.
  if (offset[0].IsEnd() && offset[1].IsEnd() && alpha[0].IsEnd() && alpha[1].IsEnd() && half_running[1]) {
    running = false;
    done = true;
    if (mode == kOpening) arrive_sound.Play(false, 0.0);
    // Cleared after the sound check above, which still needs to know that this was an opening.
    mode = kIdle;
    half_running[0] = half_running[1] = false;
  }
}

void ConfirmationPanels::Release() {
  // The cells point at the texture, so they let go of it first.
  cells.Set(nullptr, 0, 0);
  texture.Release();
}

// ---- Window ----

CConfirmationWindow::CConfirmationWindow(CApp* owner) : GameSdk::AppFrame::mediator<CApp>(owner) {}

CConfirmationWindow::~CConfirmationWindow() {
  // With confirmations on, Close only starts the fade, and no Update will follow to finish it, so
  // the pictures and sounds are released directly below.
  Close();
  _ReleasePictures();
  panels_.move_sound.Close();
  panels_.arrive_sound.Close();
}

bool CConfirmationWindow::_ConfirmationsOn() const {
  return GetMediator() == nullptr || GetMediator()->m_ConfigData.GetSetting(GameSdk::Talk::kConfigConfirmations) != 0;
}

// Layout numbers are for a screen 1280 wide; a width of 1024 gives 0.8. The same factor serves
// both axes.
float CConfirmationWindow::_Scale() const {
  return GetMediator() != nullptr ? static_cast<float>(GetMediator()->m_ConfigData.GetScreenWidth()) / 1280.0f : 1.0f;
}

void CConfirmationWindow::Open(int kind) {
  // A repeated Open is ignored, while one during closing starts the window afresh.
  if (state_ == kOpening || state_ == kOpen) return;
  alpha_.Set(0, 255, kFadeFrames);
  state_ = kOpening;
  answer_ = kAnswerNone;
  kind_ = kind;
  // No pictures are loaded on this path; a caller that polls for the answer finds yes straight
  // away.
  if (!_ConfirmationsOn()) {
    buttons_[0].Select();
    buttons_[1].Disable();
    state_ = kOpen;
    answer_ = kAnswerYes;
    return;
  }
  LoadConfirmPicture(message_texture_, kMessagePicture);
  LoadConfirmPicture(button_texture_, kButtonPicture);
  if (kind >= 0 && kind < kStrips) {
    strip_ = kStripOfKind[kind];
    layout_ = 1;
  }
  panels_.StartOpen(GetMediator() != nullptr ? &GetMediator()->m_ConfigData : nullptr);
  const float s = _Scale();
  for (int i = 0; i < 2; ++i) {
    CButton& button = buttons_[i];
    button.Clear();
    // The picture is a grid of 2 columns by 5 rows: the column is the button and the rows are its
    // states, so button 1 uses cells (1,0) to (1,4).
    if (button_texture_.IsCreated()) button.Create(&button_texture_, 2, 5, i, 0, i, 1, i, 2, i, 3, i, 4);
    button.SetAutoRelease(false);
    button.SetSelectedEnabled(false);
  }
  if (layout_ == 1) {
    // Positions are stored in screen pixels, already scaled and truncated: at scale 0.8, 306
    // becomes 244.
    buttons_[0].SetPosition(static_cast<int>(306 * s), static_cast<int>(312 * s));
    buttons_[1].SetPosition(static_cast<int>(650 * s), static_cast<int>(312 * s));
  } else {
    const int w = buttons_[0].GetSize().cx;
    buttons_[0].SetPosition(static_cast<int>((640 - w / 2) * s), static_cast<int>(192 * s));
    buttons_[1].SetPosition(static_cast<int>((640 - w / 2) * s), static_cast<int>(300 * s));
  }
  _SetHitRects();
  // Phase 0 moves the panels and phase 10 fades the flash. The message and buttons stay at alpha 0
  // until the panels have arrived.
  flash_phase_ = 0;
  content_alpha_ = 0;
  flash_start_ = kFlashStart;
}

void CConfirmationWindow::Close() {
  if (state_ == kClosed || state_ == kClosing) return;
  state_ = kClosing;
  alpha_.Set(255, 0, kFadeFrames);
  panels_.StartClose();
  if (!_ConfirmationsOn()) {
    state_ = kClosed;
    panels_.running = false;
    panels_.done = true;
    panels_.mode = ConfirmationPanels::kIdle;
    for (CButton& button : buttons_) button.Unselect();
  }
}

void CConfirmationWindow::UpdateMouse(int click, int x, int y) {
  if (state_ != kOpen) return;
  for (CButton& button : buttons_) {
    if (answer_ == kAnswerNone) {
      button.Update(x, y, click != 0);
    } else {
      // Once answered, the buttons get a point that hits nothing, which ends the hover and
      // prevents another press.
      button.Update(CButton::kNoHit, CButton::kNoHit, false);
    }
  }
}

void CConfirmationWindow::_SetHitRects() {
  const float s = _Scale();
  for (CButton& button : buttons_) {
    const POINT p = button.GetPosition();
    const SIZE cell = button.GetSize();
    // The position is already scaled but the cell size is not, so only the size is multiplied: x =
    // 244 with a cell 300 wide at scale 0.8 ends at 484.
    button.SetHitRect(p.x, p.y, p.x + static_cast<int>(static_cast<float>(cell.cx) * s),
                      p.y + static_cast<int>(static_cast<float>(cell.cy) * s));
  }
}

void CConfirmationWindow::_ReleasePictures() {
  for (CButton& button : buttons_) button.Clear();
  message_texture_.Release();
  button_texture_.Release();
  panels_.Release();
}

void CConfirmationWindow::Update() {
  for (int i = 0; i < 2; ++i) {
    CButton& button = buttons_[i];
    button.UpdateAutoRelease();
    if (state_ != kOpen) continue;
    if (button.IsMouseEntered() && GetMediator() != nullptr) GetMediator()->PlayCursorSound();
    // The first answer stands. If both buttons report a press in one update, button 0 wins.
    if (button.IsPressed() && answer_ == kAnswerNone) {
      if (GetMediator() != nullptr) GetMediator()->PlayDecideSound();
      answer_ = i;
    }
  }
  if (state_ == kOpening) {
    if (flash_phase_ == 0) {
      panels_.Update();
      alpha_.Next();
      if (!panels_.running && panels_.done) {
        flash_.Set(flash_start_, 0, kFlashFrames);
        flash_phase_ = 10;
        content_alpha_ = 255;
      }
    } else if (flash_phase_ == 10) {
      flash_.Next();
      // Clicks count only from here on, since UpdateMouse ignores every state but open.
      if (flash_.IsEnd()) state_ = kOpen;
    }
  } else if (state_ == kClosing) {
    panels_.Update();
    alpha_.Next();
    // Tested after the advance: the window is closed on the fifteenth update.
    if (!panels_.running && panels_.done && alpha_.IsEnd()) {
      _ReleasePictures();
      state_ = kClosed;
      content_alpha_ = 0;
      flash_phase_ = -1;
      for (CButton& button : buttons_) button.Unselect();
    }
  }
  _SetHitRects();
}

void CConfirmationWindow::Draw() {
  if (!_ConfirmationsOn() || state_ == kClosed) return;
  CApp* app = GetMediator();
  const float width = app != nullptr ? static_cast<float>(app->m_ConfigData.GetScreenWidth()) : 1280.0f;
  const float height = app != nullptr ? static_cast<float>(app->m_ConfigData.GetScreenHeight()) : 720.0f;
  const float s = _Scale();
  const int a = alpha_.GetValue();
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  // The mask leaves black with alpha. A fade value of 128 gives 128 * 220 / 255 = 110, and 255
  // gives the full 220, so there is no jump when the state becomes open.
  FillScreen(ConfirmAlpha(state_ == kOpen ? kBackdropAlpha : a * kBackdropAlpha / 255) & 0xFF000000u, width, height);

  D3DXMATRIX scaling;
  g3::MatrixScaling(&scaling, s, s, 1.0f);
  const SIZE cell = panels_.cells.GetCellSize();
  const float centres[2][2] = {{351.0f, 228.0f}, {695.0f, 228.0f}};
  for (const auto& centre : centres) {
    for (int half = 0; half < 2; ++half) {
      const float c = static_cast<float>(panels_.offset[half].GetValue());
      // The first half comes in from the upper left, the second from the upper right; both meet at
      // the centre when the offset reaches 0.
      const float dx = half == 0 ? -c : c;
      const float x = (centre[0] + dx) * s - static_cast<float>(cell.cx) * s / 2.0f;
      const float y = (centre[1] - c) * s - static_cast<float>(cell.cy) * s / 2.0f;
      // The place goes into the matrix: the cell draw adds its own (x, y) once more.
      D3DXMATRIX move, world;
      g3::MatrixTranslation(&move, x, y, 0.0f);
      // Scaling comes first and the move second, so x and y, already in screen pixels, are not
      // scaled again.
      g3::MatrixMultiply(&world, &scaling, &move);
      panels_.cells.DrawCellMatrix(&world, 0.0f, 0.0f, ConfirmAlpha(panels_.alpha[half].GetValue()), half, 0);
    }
  }

  const int content = state_ == kOpening ? content_alpha_ : (state_ == kOpen ? 255 : a);
  if (message_texture_.IsCreated()) {
    const SIZE size = message_texture_.GetSize();
    const float w = static_cast<float>(size.cx / kStrips);
    D3DXMATRIX move, world;
    g3::MatrixTranslation(&move, 392.0f * s, 51.0f * s, 0.0f);
    g3::MatrixMultiply(&world, &scaling, &move);
    // Cuts one strip out of the picture: strip 4 covers x from 4w to 5w.
    message_texture_.DrawPartTransformAs(g3::TextureBlend::kAlpha, &world, 0.0f, 0.0f, w * static_cast<float>(strip_),
                                         0.0f, w * static_cast<float>(strip_ + 1), static_cast<float>(size.cy),
                                         ConfirmAlpha(content));
  }
  for (CButton& button : buttons_) {
    if (button.IsCreated()) button.DrawMatrix(ConfirmAlpha(content), &scaling);
  }
  // Drawn last, so the white flash lies over the panels, message and buttons.
  if (state_ == kOpening && flash_phase_ == 10) FillScreen(ConfirmAlpha(flash_.GetValue()), width, height);
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}

void CConfirmationWindow::Restore() {
  if (GetMediator() == nullptr) return;
  // Only the buttons are rebuilt: the pictures are in the managed pool, which Direct3D restores
  // itself after a device reset.
  for (CButton& button : buttons_) button.Recreate();
}
