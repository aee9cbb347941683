/*
 * Plays a movie as a layer by wrapping a movie texture. Load opens the file, sets the stop time
 * and sound level and starts playback; Draw then puts the current texture on the screen. Window
 * messages arrive through a hook held from construction to destruction and pause or resume the
 * same movie. A movie that did not open counts as finished, so it keeps nobody waiting.
 */
#include "talk/layers/talk_cg_image_movie.h"

#include "app/app_base.h"
#include "audio/direct_show.h"
#include "core/counter.h"
#include "core/debug_print.h"
#include "gfx3d/d3d_texture.h"
#include "gfx3d/matrix.h"
#include "objects/motion_texture.h"
#include "talk/config_data.h"

namespace LumoGameSDK4th::GameLibrary {

namespace g3 = Base::Graphics::Graphics3D;
namespace app = Base::AppFrame;

CTalkCgImageMovie::CTalkCgImageMovie() {
  Base::Multimedia::CDirectShowManager::GetInstance()->Initialize(app::GetCurrentWindowHandle());
  app::AddWinMsgHook(this);
}

CTalkCgImageMovie::~CTalkCgImageMovie() {
  // The hook goes first, so that OnMessage is not called for a movie being closed.
  app::RemoveWinMsgHook(this);
  movie_.Stop();
  movie_.Stop();
  movie_.Close();
  ClearMotion();
}

int CTalkCgImageMovie::VolumeOf(int effectVolume) {
  Base::Math::CLogCounter counter;
  counter.Set(-10000, 0, 1000);
  // The setting is scaled to the counter's 1000 steps: 100 gives step 1000 and 50 gives step 500.
  counter.SetStep(10 * effectVolume);
  return counter.GetValue();
}

bool CTalkCgImageMovie::Load(const char* fileName) {
  movie_.Stop();
  movie_.Close();
  if (fileName != nullptr && movie_.Open(fileName)) {
    if (IMediaPosition* position = movie_.GetMediaPosition()) {
      REFTIME length = 0;
      if (SUCCEEDED(position->get_Duration(&length))) position->put_StopTime(length);
    }
  } else {
    // Missing or damaged: the layer stays empty and holds nothing up.
    Base::Auxiliary::DebugPrint("CTalkCgImageMovie::Load() 動画を開けません : %s", fileName != nullptr ? fileName : "");
    movie_.Close();
  }
  if (movie_.IsOpen()) {
    if (IBasicAudio* audio = movie_.GetBasicAudio()) {
      const int v = GetConfig() != nullptr ? GetConfig()->GetSetting(kConfigEffectVolume) : 100;
      audio->put_Volume(VolumeOf(v));
      audio->put_Balance(0);
    }
  }
  movie_.Play();
  return true;
}

bool CTalkCgImageMovie::IsEffectFinished() { return !movie_.IsOpen() || movie_.IsFinished(); }

LRESULT CTalkCgImageMovie::OnMessage(HWND, UINT message, WPARAM wparam, LPARAM) {
  if (!movie_.IsOpen()) return 0;
  // WM_ACTIVATE also carries a minimised flag in the high word of wparam. Deactivating a minimised
  // window can therefore give a value other than 0 and reach the branch below, where the IsIconic
  // test keeps the movie paused.
  const bool pauseNow = (message == WM_SIZE && wparam == SIZE_MINIMIZED) || (message == WM_ACTIVATE && wparam == 0);
  if (pauseNow) {
    if (!movie_.IsPaused()) movie_.Pause();
  } else if (message == WM_ACTIVATE) {
    app::IAppBase* current = app::GetCurrentApp();
    const HWND window = current != nullptr ? current->GetWindowHandle() : nullptr;
    if (window != nullptr && !IsIconic(window) && movie_.IsPaused()) movie_.Play();
  }
  return 0;
}

void CTalkCgImageMovie::Draw() {
  g3::CD3DTexture* texture = movie_.GetTexture();
  if (texture == nullptr) return;
  SIZE size{0, 0};
  texture->GetSize(&size);
  if (size.cx == kNativeWidth && size.cy == kNativeHeight) {
    texture->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
    return;
  }
  // Enlarging by 1.25 makes a 640 x 480 movie fill 800 x 600; linear filtering is used for this
  // draw only.
  D3DXMATRIX scale;
  g3::MatrixScaling(&scale, 1.25f, 1.25f, 0.0f);
  GameBase::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  texture->DrawTransform(&scale, 0.0f, 0.0f, 0xFFFFFFFFu);
  GameBase::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}

}  // namespace LumoGameSDK4th::GameLibrary
