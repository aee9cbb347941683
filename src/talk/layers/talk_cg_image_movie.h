// A movie played as one layer of the talk picture: opened at load with its sound level from
// the configuration, drawn full screen each frame, paused while the game window is minimised
// or inactive and resumed when it is active again.
#pragma once

#include "app/window.h"
#include "audio/movie_texture.h"
#include "talk/layers/talk_cg_image_neutral.h"

namespace LumoGameSDK4th::GameLibrary {

class CTalkCgImageMovie : public CTalkCgImageNeutral, public Base::AppFrame::IWinMsgHook {
 public:
  // The one movie size drawn unscaled; any other is drawn at 1.25 times its size.
  static constexpr int kNativeWidth = 800;
  static constexpr int kNativeHeight = 600;

  CTalkCgImageMovie();
  ~CTalkCgImageMovie() override;

  void Draw() override;
  int GetType() override { return kCgTypeMovie; }

  // Always true: a movie that cannot be opened leaves an empty layer.
  bool Load(const char* fileName);
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

  // A movie layer always holds the movie wait until its movie is over.
  bool HasEffect() override { return true; }
  // The movie did not open or has played to its stop time.
  bool IsEffectFinished() override;
  Base::Multimedia::CMovieTexture* GetMovie() { return &movie_; }
  // The volume given to the movie's sound at load (hundredths of a decibel).
  static int VolumeOf(int effectVolume);

 private:
  Base::Multimedia::CMovieTexture movie_;
};

}  // namespace LumoGameSDK4th::GameLibrary
