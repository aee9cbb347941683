/*
 * Plays a movie file through a filter graph whose video end is a custom renderer that fills
 * textures. Open builds the graph in a fixed order and sends a failing step through Close, so the
 * object ends up either fully open or empty. Play, Pause and Stop only pass requests to the graph;
 * the frames arrive through the renderer, and GetTexture hands out its front one. A non-null
 * graph_ doubles as the open flag.
 */
#include "audio/movie_texture.h"

#include "audio/texture_renderer.h"
#include "platform/kernel/code_page.h"
#include "platform/kernel/com_classes.h"

namespace LumoGameSDK4th::Base::Multimedia {
namespace {
template <class T>
void ReleaseAndClear(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}
}  // namespace

CMovieTexture::~CMovieTexture() {
  Stop();
  Close();
}

bool CMovieTexture::Open(const char* file_name) {
  Close();
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&graph_))) ||
      graph_ == nullptr) {
    graph_ = nullptr;
    Close();
    return false;
  }
  WCHAR wide[MAX_PATH];
  // The length of -1 converts the terminator too. A path that does not fit in MAX_PATH characters
  // makes the call return 0 and ends the open here.
  if (file_name == nullptr || MultiByteToWideChar(CP_ACP, 0, file_name, -1, wide, MAX_PATH) == 0) {
    Close();
    return false;
  }

  HRESULT result = S_OK;
  renderer_ = new CTextureRenderer(nullptr, &result);
  // Both pointers name one object, but only the interface pointer carries a counted reference, so
  // Close releases that one and merely nulls renderer_.
  renderer_filter_ = renderer_;
  renderer_filter_->AddRef();  // our own reference; the graph takes another
  if (FAILED(result) || FAILED(graph_->AddFilter(renderer_filter_, u"TEXTURERENDERER"))) {
    Close();
    return false;
  }
  if (FAILED(graph_->AddSourceFilter(wide, u"SOURCE", &source_))) {
    Close();
    return false;
  }
  HRESULT rendered;
  if (SUCCEEDED(source_->FindPin(u"Output", &source_pin_))) {
    if (FAILED(renderer_filter_->FindPin(u"In", &renderer_pin_))) {
      Close();
      return false;
    }
    rendered = graph_->Render(source_pin_);
  } else {
    // Clears whatever a failed lookup left behind, so that Close does not release it.
    source_pin_ = nullptr;
    rendered = graph_->RenderFile(wide, nullptr);
  }
  if (FAILED(rendered) ||
      FAILED(graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_))) ||
      FAILED(graph_->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&event_))) ||
      FAILED(graph_->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position_))) ||
      FAILED(graph_->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio_)))) {
    Close();
    return false;
  }
  return true;
}

void CMovieTexture::Close() {
  // The graph is stopped before anything is released, so no frame is under way while the filters
  // lose their references.
  if (control_ != nullptr) control_->Stop();
  ReleaseAndClear(control_);
  ReleaseAndClear(event_);
  ReleaseAndClear(position_);
  ReleaseAndClear(audio_);
  ReleaseAndClear(renderer_pin_);
  ReleaseAndClear(source_);
  ReleaseAndClear(source_pin_);
  ReleaseAndClear(renderer_filter_);
  renderer_ = nullptr;
  ReleaseAndClear(graph_);
}

bool CMovieTexture::Play() { return control_ != nullptr && SUCCEEDED(control_->Run()); }
bool CMovieTexture::Pause() { return control_ != nullptr && SUCCEEDED(control_->Pause()); }
bool CMovieTexture::Stop() { return control_ != nullptr && SUCCEEDED(control_->Stop()); }

bool CMovieTexture::IsPaused() {
  if (control_ == nullptr) return false;
  OAFilterState state = State_Stopped;
  // Waits at most 1 ms for a state change under way, so a caller in the frame loop is not held up.
  return SUCCEEDED(control_->GetState(1, &state)) && state == State_Paused;
}

Graphics::Graphics3D::CD3DTexture* CMovieTexture::GetTexture() {
  if (graph_ == nullptr || renderer_ == nullptr) return nullptr;
  return renderer_->GetFrontTexture();
}

bool CMovieTexture::IsFinished() {
  if (position_ == nullptr) return true;
  REFTIME now = 0, stop = 0;
  // A failed query counts as finished, so a caller waiting for the end cannot wait forever.
  if (FAILED(position_->get_CurrentPosition(&now)) || FAILED(position_->get_StopTime(&stop))) return true;
  return now >= stop;
}

}  // namespace LumoGameSDK4th::Base::Multimedia
