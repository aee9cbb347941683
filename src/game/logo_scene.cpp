/*
 * Plays the logo sequence as a small state machine: Update moves step_ through 0, 5, 10, 20, 30,
 * 40, 50 and 51, and Draw picks the pictures and their opacity from the same step. One alpha
 * counter and one timer are reused by several steps, so a step must set them for its successor
 * before it changes step_. The closing fade has its own counter, which runs beside the steps once
 * leaving_ is set. Positions are written for a 1280 by 720 screen and scaled to the client width.
 */
#include "game/logo_scene.h"

#include "game/app.h"
#include "game/scene_picture.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/matrix.h"
#include "gfx3d/texture.h"

namespace {

// White with the given opacity: 128 gives 0x80FFFFFF. The clamp matters because the shift keeps
// the low byte, so 256 would turn invisible and -1 opaque.
D3DCOLOR LogoAlpha(int a) {
  const D3DCOLOR v = static_cast<D3DCOLOR>(a < 0 ? 0 : (a > 255 ? 255 : a));
  return (v << 24) | 0xFFFFFFu;
}

}  // namespace

void CLogoScene::Init() {
  LoadScenePicture(logo_text_, "obj\\b000_001.bmp");
  LoadScenePicture(emblem_picture_, "obj\\b000_000.bmp");
  // Cuts the sheet into two cells side by side, the upper and lower emblem halves that Draw places
  // separately.
  emblem_cells_.Set(&emblem_picture_, 2, 1);
  LoadScenePicture(background_[0], "obj\\a002_000.bmp");
  LoadScenePicture(background_[1], "obj\\a002_001.bmp");
  LoadScenePicture(second_logo_[0], "obj\\c000_000.bmp");
  LoadScenePicture(second_logo_[1], "obj\\c000_001.bmp");
  LoadScenePicture(band_, "obj\\m000_000.bmp");
  emblem_.Set(35, 0, -50);  // fast, then slow into place
  step_ = 0;
  // Draw already reads this counter while the incoming transition holds Update back, so it starts
  // at 0 to keep the emblem hidden. Step 0 then sets the real fade-in.
  alpha_.Set(0, 255, 40);
  timer_.Set(0, 0, 0);
  leaving_ = 0;
}

// Uses the mediator unchecked; Update has tested it before calling. A press is looked at in the
// two holds, steps 20 and 40, so one made during a fade does not skip ahead.
bool CLogoScene::KeyPushed() {
  CApp* app = GetMediator();
  return app->m_VirtualKey.IsPressed(0) || app->m_VirtualKey.IsPressed(1);
}

void CLogoScene::Update() {
  CApp* app = GetMediator();
  if (app == nullptr || app->IsSceneTransition() ||
      (app->m_SceneControl != nullptr && app->m_SceneControl->IsChangingScene())) {
    return;
  }
  if (leaving_ != 0) final_fade_.Next();
  switch (step_) {
    case 0:
      timer_.Set(0, 0, 60);
      alpha_.Set(0, 255, 30);
      step_ = 5;
      break;
    case 5:
      timer_.Next();
      alpha_.Next();
      if (timer_.IsEnd()) {
        alpha_.Set(0, 255, 35);
        step_ = 10;
      }
      break;
    case 10:
      emblem_.Next();
      // The text starts to fade in when the emblem has reached step 40 of its 50, so the two
      // motions overlap. The step ends when both counters have finished.
      if (emblem_.GetStep() >= 40) alpha_.Next();
      if (alpha_.IsEnd() && emblem_.IsEnd()) {
        timer_.Set(0, 0, 300);
        step_ = 20;
      }
      break;
    case 20:
      timer_.Next();
      if (timer_.IsEnd() || KeyPushed()) {
        alpha_.Set(255, 0, 60);
        step_ = 30;
      }
      break;
    case 30:
      alpha_.Next();
      if (alpha_.IsEnd()) {
        timer_.Set(0, 0, 600);
        step_ = 40;
      }
      break;
    case 40:
      timer_.Next();
      if (timer_.IsEnd() || KeyPushed()) {
        leaving_ = 1;
        final_fade_.Set(0, 255, 60);
        step_ = 50;
      }
      break;
    case 50:
      if (leaving_ != 0 && final_fade_.IsEnd()) {
        // The screen is already black, so the jump asks for no transition of its own. Step 51 has
        // no case in the switch, which prevents a second request.
        app->JumpScene(SceneId_Title, 0, 0);
        step_ = 51;
      }
      break;
    default:
      break;
  }
}

void CLogoScene::Draw() {
  CApp* app = GetMediator();
  int w = 1280;
  int h = 720;
  if (app != nullptr) app->GetClientSize(w, h);
  // A client width of 1920 gives 1.5. The translations are multiplied by s as well, because they
  // are applied after the scaling.
  const float s = static_cast<float>(w) / 1280.0f;
  GameSdk::G3::CD3DDevice* device = GameSdk::G3::CD3DDeviceReference::GetD3DDevice();
  if (device != nullptr) device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  D3DXMATRIX scaling;
  GameSdk::G3::MatrixScaling(&scaling, s, s, 1.0f);
  D3DXMATRIX t;
  D3DXMATRIX m;
  auto whole = [&](GameSdk::G3::CTextureMulti& texture, float x, float y, D3DCOLOR colour) {
    GameSdk::G3::MatrixTranslation(&t, x * s, y * s, 0.0f);
    GameSdk::G3::MatrixMultiply(&m, &scaling, &t);
    texture.DrawTransform(&m, 0.0f, 0.0f, colour);
  };
  // Emblem halves by their centre.
  auto emblem = [&](int q, D3DCOLOR colour) {
    const SIZE cell = emblem_cells_.GetCellSize();
    const float hx = static_cast<float>(cell.cx) / 2.0f;
    const float hy = static_cast<float>(cell.cy) / 2.0f;
    // With q at 35 the centres lie at y 304 and 360; as q falls to 0 they part to 269 and 395.
    GameSdk::G3::MatrixTranslation(&t, (518.0f - hx) * s, (269.0f + static_cast<float>(q) - hy) * s, 0.0f);
    GameSdk::G3::MatrixMultiply(&m, &scaling, &t);
    emblem_cells_.DrawCellMatrix(&m, 0.0f, 0.0f, colour, 0, 0);
    GameSdk::G3::MatrixTranslation(&t, (518.0f - hx) * s, (395.0f - static_cast<float>(q) - hy) * s, 0.0f);
    GameSdk::G3::MatrixMultiply(&m, &scaling, &t);
    emblem_cells_.DrawCellMatrix(&m, 0.0f, 0.0f, colour, 1, 0);
  };
  whole(background_[0], 0.0f, 0.0f, 0xFFFFFFFFu);
  whole(background_[1], 0.0f, 0.0f, 0xFFFFFFFFu);
  const int a = alpha_.GetValue();
  switch (step_) {
    case 0:
    case 5:
      emblem(emblem_.GetValue(), LogoAlpha(a));
      break;
    case 10:
    case 20:
      whole(logo_text_, 497.0f, 333.0f, LogoAlpha(a));
      emblem(emblem_.GetValue(), 0xFFFFFFFFu);
      break;
    case 30:
    case 40:
      whole(logo_text_, 497.0f, 333.0f, LogoAlpha(a));
      emblem(0, LogoAlpha(a));
      // The second logo takes the opacity the first gives up: at a = 155 it is drawn with 100.
      whole(second_logo_[0], 115.0f, 38.0f, LogoAlpha(255 - a));
      whole(second_logo_[1], 185.0f, 199.0f, LogoAlpha(255 - a));
      break;
    default:
      whole(second_logo_[0], 115.0f, 38.0f, 0xFFFFFFFFu);
      whole(second_logo_[1], 185.0f, 199.0f, 0xFFFFFFFFu);
      break;
  }
  // Covers the whole client area over the logos. The counter stays at its end value after step 50,
  // so the screen remains black until the title takes over.
  if (leaving_ != 0) {
    GameSdk::G3::DrawColorRect(device, static_cast<D3DCOLOR>(final_fade_.GetValue() & 0xFF) << 24, 0.0f, 0.0f,
                               static_cast<float>(w), static_cast<float>(h));
  }
  if (app != nullptr && app->m_ConfigData.GetSetting(52) == 1) whole(band_, 0.0f, 720.0f, 0xFFFFFFFFu);
  if (device != nullptr) device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
}
