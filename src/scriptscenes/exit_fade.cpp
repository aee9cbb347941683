/*
 * Runs the closing fade of a screen: after one Start the screen calls Step in each update and Draw
 * last in its drawing, both of which do nothing until then.
 */
#include "scriptscenes/exit_fade.h"

#include "gfx3d/d3d_device.h"
#include "gfx3d/texture.h"
#include "scriptscenes/game_frame_with_script.h"

namespace LumoGameSDK4th::GameFrameWithScript {

void CScriptExitFade::Start(CGameFrameWithScript* frame) {
  counter_.Set(0, 255, kSteps);
  on_ = true;
  // Either manager may be null, as before the frame has its input devices.
  for (GameLibrary::CTalkManager* talk : {frame->GetTalkManager(), frame->GetSecondTalkManager()}) {
    if (talk != nullptr) talk->FadeMuteSounds(kSoundFadeMs);
  }
}

void CScriptExitFade::Step(CGameFrameWithScript* frame) {
  if (!on_) return;
  counter_.Next();
  // on_ stays set, so the screen remains black and blocked while the application closes.
  if (counter_.IsEnd()) frame->RequestClose();
}

void CScriptExitFade::Draw(CGameFrameWithScript* frame) {
  if (!on_ || frame->GetDrawFrame() == nullptr) return;
  Base::Graphics::Graphics3D::CD3DDevice* device = frame->GetDrawFrame()->GetD3DDevice();
  if (device == nullptr) return;
  // The value becomes the top byte over black: 128 gives 0x80000000, half covered.
  const DWORD alpha = static_cast<DWORD>(counter_.GetValue() & 0xFF);
  Base::Graphics::Graphics3D::DrawColorRect(device, alpha << 24, 0, 0, static_cast<float>(frame->GetWindowWidth()),
                                            static_cast<float>(frame->GetWindowHeight()));
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
