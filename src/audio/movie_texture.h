// A movie file played through the movie graph into a texture that a picture layer draws
// each frame.
#pragma once

#include "platform/dshow/dshow.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {
class CD3DTexture;
}

namespace LumoGameSDK4th::Base::Multimedia {

class CTextureRenderer;

class CMovieTexture {
 public:
  CMovieTexture() = default;
  virtual ~CMovieTexture();
  CMovieTexture(const CMovieTexture&) = delete;
  CMovieTexture& operator=(const CMovieTexture&) = delete;

  // Builds the graph for the file (a Shift-JIS path of a loose file); false when it cannot
  // be played, with everything built so far released.
  bool Open(const char* file_name);
  void Close();
  bool Play();
  bool Pause();
  bool Stop();
  bool IsPaused();
  // The texture that holds the newest frame; null while closed.
  Graphics::Graphics3D::CD3DTexture* GetTexture();

  bool IsOpen() const { return graph_ != nullptr; }
  // The graph's position and sound controls (null while closed), for the movie layer.
  IMediaPosition* GetMediaPosition() const { return position_; }
  IBasicAudio* GetBasicAudio() const { return audio_; }
  // Whether the position has reached the stop time (true while closed): the movie is over.
  bool IsFinished();

 private:
  IGraphBuilder* graph_ = nullptr;
  IMediaControl* control_ = nullptr;
  IMediaPosition* position_ = nullptr;
  IMediaEvent* event_ = nullptr;
  IBasicAudio* audio_ = nullptr;
  CTextureRenderer* renderer_ = nullptr;
  IBaseFilter* renderer_filter_ = nullptr;
  IPin* renderer_pin_ = nullptr;
  IBaseFilter* source_ = nullptr;
  IPin* source_pin_ = nullptr;
};

}  // namespace LumoGameSDK4th::Base::Multimedia
