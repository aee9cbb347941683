/*
 * Plays frame animations as picture layers and composes their cross-fades off screen. The strip
 * layer cuts one picture into child layers at load. Its setters pass each value on to those
 * children, and its getters read the first child. The text layer keeps its own placement values
 * and draws a cell straight from its pictures. In both, Update moves the current frame on and Draw
 * only shows it. Load has to come first: without frames, drawing shows nothing. The cross-fade
 * borrows two pool textures that follow the loss and reset of the device.
 */
#include "talk/layers/talk_cg_image_anime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "files/script_reader.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/matrix.h"
#include "objects/motion_texture.h"
#include "talk/config_data.h"
#include "talk/layers/talk_cg_image_manager.h"
#include "talk/layers/effect_limits.h"
#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::GameLibrary {

namespace g3 = Base::Graphics::Graphics3D;

namespace {

// Reads the leading decimal number of a token: "12abc" gives 12, while a token that does not start
// with a number, or is empty, gives 0.
int TokenInt(const std::string& token) {
  int value = 0;
  return std::sscanf(token.c_str(), "%d", &value) == 1 ? value : 0;
}

// Callers pair a call with true and a call with false around a scaled draw, which leaves the
// device in point filtering for the draws that follow.
void LinearFilter(bool on) {
  const int filter = on ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  GameBase::SetDeviceTextureFilter(filter, filter);
}

}  // namespace

// ---- CCrossFadeTextures ----

CCrossFadeTextures::CCrossFadeTextures() { g3::RegisterRestore3DResource(this); }

// Unregistering comes first, so that no device callback can reach the object while its textures go
// back to the pool.
CCrossFadeTextures::~CCrossFadeTextures() {
  g3::UnregisterRestore3DResource(this);
  GiveBack();
}

// Costs nothing when the textures already fit, so the cross-fade can call it on every draw. Any
// change of format or size gives both back before new ones are asked for.
bool CCrossFadeTextures::Take(D3DFORMAT format, SIZE size) {
  if (textures_[0] != nullptr && format == format_ && size.cx == size_.cx && size.cy == size_.cy) return true;
  GiveBack();
  g3::CD3DDevice* device = g3::CD3DDeviceReference::GetD3DDevice();
  // Not kept in the pool once given back: a layer that goes leaves the pool's room to others.
  for (g3::CD3DTexture*& t : textures_) t = g3::TakePoolTexture(device, format, false, size.cx, size.cy);
  // One texture alone is no use to a cross-fade, so a half success is undone. GiveBack copes with
  // the slot that is still null.
  if (textures_[0] == nullptr || textures_[1] == nullptr) {
    GiveBack();
    return false;
  }
  // Recorded only once both textures are held. A failed call leaves the previous format and size
  // here, but textures_[0] is null then, so the early return cannot match by mistake.
  format_ = format;
  size_ = size;
  return true;
}

// Can be called repeatedly, since null slots are skipped. It also drops a pending retake, so
// textures given back for good do not return at the next reset.
void CCrossFadeTextures::GiveBack() {
  g3::CD3DDevice* device = g3::CD3DDeviceReference::GetD3DDevice();
  for (g3::CD3DTexture*& t : textures_) {
    if (device != nullptr && t != nullptr) device->ReleasePoolTexture(t);
    t = nullptr;
  }
  retake_ = false;
}

// With nothing held it leaves retake_ alone, so a second loss before the reset does not cancel the
// retake noted by the first.
void CCrossFadeTextures::OnLostDevice() {
  if (textures_[0] == nullptr) return;
  GiveBack();
  // Has to follow GiveBack, which clears the flag.
  retake_ = true;
}

// Take goes through GiveBack and so clears retake_ even when the pool refuses. The next cross-fade
// draw then asks again by itself.
void CCrossFadeTextures::OnResetDevice() {
  if (retake_) Take(format_, size_);
}

// ---- CTalkCgImageAnime ----

CTalkCgImageAnime::~CTalkCgImageAnime() {
  Release();
  ClearMotion();
}

// Refills the pixels only. The child layers stay the same objects, so their position, scale,
// motions and other state are kept. When the strip cannot be opened, the frames are left as they
// were.
bool CTalkCgImageAnime::_CopyStrip() {
  g3::CTextureMulti strip;
  if (!strip.CreateFromFile(file_name_.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) return false;
  const SIZE size = strip.GetSize();
  // Must give the same cell width as Load did, which is why frame_count_ is kept. An 800 pixel
  // strip of 8 frames has cells of 100 pixels, and frame 3 starts at column 300.
  const int width = frame_count_ > 0 ? size.cx / frame_count_ : 0;
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    g3::ITexture* own = frames_[i]->GetTexture();
    if (own == nullptr) continue;
    own->Clear();
    own->CopyFromTexture(&strip, 0, 0, static_cast<int>(i) * width, 0, width, size.cy);
  }
  strip.Release();
  return true;
}

// Replaces what was loaded before. The old frames are gone even when this returns false, as it
// does for a negative count or a strip that cannot be opened. A count of 0 means the whole picture
// as one frame.
bool CTalkCgImageAnime::Load(const char* fileName, int frameCount, bool crossFade) {
  if (frameCount == 0) frameCount = 1;
  Release();
  const std::string name = fileName == nullptr ? "" : fileName;
  g3::CTextureMulti strip;
  if (frameCount < 0 || !strip.CreateFromFile(name.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) return false;
  const SIZE size = strip.GetSize();
  // A frame is at least one column of the strip; a count from a damaged save cannot ask for more.
  frameCount = LimitEffectValue("CTalkCgImageAnime::Load() コマ数", frameCount, 1, std::max<int>(1, size.cx));
  // The division drops the remainder: with 805 columns and 8 frames each cell is 100 wide and the
  // last 5 columns are not used.
  const int width = size.cx / frameCount;
  for (int i = 0; i < frameCount; ++i) {
    auto frame = std::make_unique<CTalkCgImage>();
    // The child needs the layer's config, manager and texture pool before Create is called on it.
    frame->SetConfig(GetConfig());
    frame->SetManager(GetManager());
    frame->SetTexturePool(GetTexturePool());
    if (frame->Create(width, size.cy)) {
      frame->GetTexture()->Clear();
      frame->GetTexture()->CopyFromTexture(&strip, 0, 0, i * width, 0, width, size.cy);
    }
    // Added even when Create failed, so that the index of a frame still matches its cell in the
    // strip. _CopyStrip skips a child that has no texture.
    frames_.push_back(std::move(frame));
  }
  strip.Release();
  file_name_ = name;
  frame_count_ = frameCount;
  cross_fade_ = crossFade;
  current_ = 0;
  fade_.Set(0, 255, 1);
  return true;
}

// Gives the cross-fade textures back as well, so a released layer holds no pool memory. The step,
// the shake offset and the cross_fade_ flag are kept.
void CTalkCgImageAnime::Release() {
  fade_textures_.GiveBack();
  frames_.clear();
  file_name_.clear();
  frame_count_ = 0;
  current_ = 0;
}

void CTalkCgImageAnime::Restore() {
  if (IsCreated()) _CopyStrip();
}

// All the child layers are updated, not just the visible one, so their show and hide motions stay
// in step and a change of frame does not jump.
void CTalkCgImageAnime::Update() {
  _ForEachFrame([](CTalkCgImage* f) { f->Update(); });
  const int n = GetFrameCount();
  if (n > 0) {
    // At this speed the fade is the clock: the current frame moves on only when the counter ends,
    // whether or not cross-fading is drawn. The counter then starts again from 0 for the new
    // frame.
    if (frame_step_ <= 1) {
      fade_.Next();
      if (fade_.IsEnd()) {
        current_ = (current_ + 1) % n;
        fade_.Set(0, 255, frame_step_);
      }
    } else {
      // Stepping `frame_step_` frames at once: a step from a save may be in the billions.
      current_ = static_cast<int>((static_cast<int64_t>(current_) + frame_step_) % n);
    }
  }
  UpdateMotion();
}

// SetShakeOffset stores the offset on the layer only, and the cross-fade sets the children's own
// offset to zero. It is therefore handed over right before each direct draw.
void CTalkCgImageAnime::_DrawFrame(CTalkCgImage* frame) {
  frame->SetShakeOffset(shake_.x, shake_.y);
  frame->Draw();
}

// Works in two passes: first each frame is drawn over its own copy of the background in a texture,
// then both textures go onto the real target. Needs at least one loaded frame.
bool CTalkCgImageAnime::_DrawCrossFade(g3::CD3DDevice* device) {
  const int n = GetFrameCount();
  // The frame before frame 0 is the last one. With a single frame both entries are the same child,
  // so its position has to be put back before the second round reads it.
  CTalkCgImage* const frames[2] = {frames_[static_cast<std::size_t>(current_ == 0 ? n - 1 : current_ - 1)].get(),
                                   frames_[static_cast<std::size_t>(current_)].get()};
  const SIZE size = frames[1]->GetSize();
  g3::CD3DSurface target;
  if (size.cx <= 0 || size.cy <= 0 || !target.Attach(device->GetRenderTargetSurface())) return false;
  SIZE whole{};
  target.GetSize(&whole);
  // The textures take the target's format, since the background is copied into them straight from
  // the target.
  if (!fade_textures_.Take(target.GetFormat(), size)) return false;

  g3::CSavedRenderTarget saved;
  // After this succeeds the render target may change, so the loop below leaves by break and not by
  // return: every path must reach Restore.
  if (!saved.Save(device)) return false;
  const g3::CD3DViewport viewport(0, 0, static_cast<DWORD>(size.cx), static_cast<DWORD>(size.cy));
  const double k = _WindowFactor();
  POINT at[2];
  // A frame wholly outside the target stays false here without counting as a failure. Nothing is
  // drawn for it and the caller does not fall back.
  bool shown[2] = {false, false};
  bool composed = true;
  for (int i = 0; i < 2; ++i) {
    // Where the frame lands on the target: its position and the shake offset, in window pixels.
    const POINT position = frames[i]->GetPosition();
    at[i] = POINT{static_cast<LONG>(std::lround((position.x + shake_.x) * k)),
                  static_cast<LONG>(std::lround((position.y + shake_.y) * k))};
    // Only the part on the target is copied; the rest of the composite is never seen.
    const LONG left = std::max<LONG>(at[i].x, 0), top = std::max<LONG>(at[i].y, 0);
    // For a frame 200 wide at x = -30 on a 640 wide target, left is 0 and right is 170. The copy
    // then takes 170 columns from target column 0 into texture column 30.
    const LONG right = std::min<LONG>(at[i].x + size.cx, whole.cx);
    const LONG bottom = std::min<LONG>(at[i].y + size.cy, whole.cy);
    if (left >= right || top >= bottom) continue;
    g3::CD3DTexture* texture = fade_textures_.Get(i);
    // The source is the surface attached at the start, not the current render target, so the
    // second frame gets the same untouched background as the first. The target is switched only
    // when the copy has worked.
    composed = texture->CopyFromD3DSurface(&target, left - at[i].x, top - at[i].y, left, top, right - left,
                                           bottom - top) &&
               device->SetRenderTargetTexture(texture) && device->SetViewport(&viewport);
    if (!composed) break;
    // The texture stands for the frame's own rectangle, so the frame is drawn at its corner.
    // Position and shake are already contained in at[i] and would otherwise count twice.
    frames[i]->SetPosition(0, 0);
    frames[i]->SetShakeOffset(0, 0);
    frames[i]->Draw();
    // Only the position is put back. The shake offset may stay zero, because _DrawFrame sets it
    // before it draws.
    frames[i]->SetPosition(position.x, position.y);
    shown[i] = true;
  }
  // Comes before the failure return too, so that the caller's fallback draws to the real target.
  saved.Restore(device);
  if (!composed) return false;
  // The previous frame is opaque and the current one carries the fade as its alpha: a fade value
  // of 64 gives 0x40FFFFFF, about a quarter of the new frame. Both hold the same background, so
  // places where both are clear do not flicker.
  const D3DCOLOR colors[2] = {0xFFFFFFFFu, (static_cast<D3DCOLOR>(fade_.GetValue()) << 24) | 0xFFFFFFu};
  for (int i = 0; i < 2; ++i) {
    if (shown[i])
      fade_textures_.Get(i)->Draw(static_cast<float>(at[i].x), static_cast<float>(at[i].y), colors[i]);
  }
  return true;
}

// With effects off the animation stands still on its first frame, whatever Update has counted.
void CTalkCgImageAnime::Draw() {
  if (!IsCreated()) return;
  if (!_EffectsOn()) {
    _DrawFrame(frames_[0].get());
    return;
  }
  // Steps above 1 do not advance the fade counter in Update, so there is no fade to show and the
  // current frame is drawn whole.
  if (!cross_fade_ || frame_step_ > 1) {
    _DrawFrame(frames_[static_cast<std::size_t>(current_)].get());
    return;
  }
  // The next frame fades in over the previous one, each composed over what lies under it, so
  // that where the next frame is clear the previous one fades out.
  g3::CD3DDevice* device = g3::CD3DDeviceReference::GetD3DDevice();
  if (device == nullptr) return;
  // Without room for the composites the current frame is drawn as it is.
  if (!_DrawCrossFade(device)) _DrawFrame(frames_[static_cast<std::size_t>(current_)].get());
}

// Draws the first cell of a reduced strip stretched to the full frame size, or the ordinary
// picture when there is no such strip. It returns true in each case, even when nothing could be
// drawn.
bool CTalkCgImageAnime::DrawForCapture() {
  if (!IsCreated()) return true;
  g3::CTextureMulti small;
  if (!small.CreateFromFile(("obj\\small\\" + file_name_).c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) {
    Draw();
    return true;
  }
  CTalkCgImage* first = frames_[0].get();
  const SIZE frame = first->GetSize();
  const SIZE whole = small.GetSize();
  // The small strip must hold the same number of frames as the full one, since its cells are found
  // by dividing by the same count.
  const int cellWidth = frame_count_ > 0 ? whole.cx / frame_count_ : 0;
  bool drawable = false;
  const g3::TextureBlend blend = BlendOf(first->GetBlendMode(), &drawable);
  if (drawable && cellWidth > 0 && whole.cy > 0) {
    POINT position = first->GetPosition();
    if (_EffectsOn()) {
      position.x += shake_.x;
      position.y += shake_.y;
    }
    float sx = 1.0f, sy = 1.0f;
    POINT scaleCentre{0, 0}, rotationCentre{0, 0};
    int angle = 0;
    first->GetScale(&sx, &sy, &scaleCentre);
    first->GetRotate(&angle, &rotationCentre);
    const D3DXMATRIX transform = LayerTransform(angle, rotationCentre, sx, sy, static_cast<float>(scaleCentre.x),
                                                static_cast<float>(scaleCentre.y), first->GetMatrix(),
                                                static_cast<float>(position.x), static_cast<float>(position.y), 0.0f);
    D3DXMATRIX cover, world;
    // Stretches a small cell to the size of the full frame: a 100 wide cell for a 400 wide frame
    // is scaled by 4. It stands first in the product, so the layer's scale, rotation and position
    // then work in full-size units.
    g3::MatrixScaling(&cover, static_cast<float>(frame.cx) / static_cast<float>(cellWidth),
                      static_cast<float>(frame.cy) / static_cast<float>(whole.cy), 1.0f);
    g3::MatrixMultiply(&world, &cover, &transform);
    const D3DCOLOR color = (static_cast<DWORD>(first->GetBright()) << 24) | 0xFFFFFFu;
    LinearFilter(true);
    small.DrawPartTransformAs(blend, &world, 0.0f, 0.0f, 0.0f, 0.0f, static_cast<float>(cellWidth),
                              static_cast<float>(whole.cy), color);
    LinearFilter(false);
  }
  small.Release();
  return true;
}

// This and the setters below reach only the frames that exist. Before Load they do nothing and the
// value is not remembered, and a new Load starts with fresh children, so they have to be called
// after it.
void CTalkCgImageAnime::SetPosition(int x, int y) {
  _ForEachFrame([&](CTalkCgImage* f) { f->SetPosition(x, y); });
}
void CTalkCgImageAnime::SetScale(float sx, float sy, int cx, int cy) {
  _ForEachFrame([&](CTalkCgImage* f) { f->SetScale(sx, sy, cx, cy); });
}
void CTalkCgImageAnime::SetRotate(int angle, int cx, int cy) {
  _ForEachFrame([&](CTalkCgImage* f) { f->SetRotate(angle, cx, cy); });
}
void CTalkCgImageAnime::SetMatrix(const float* m16) {
  _ForEachFrame([&](CTalkCgImage* f) { f->SetMatrix(m16); });
}
void CTalkCgImageAnime::SetBright(int bright) {
  _ForEachFrame([&](CTalkCgImage* f) { f->SetBright(bright); });
}
void CTalkCgImageAnime::SetBlur(int blur) {
  _ForEachFrame([&](CTalkCgImage* f) { f->SetBlur(blur); });
}
void CTalkCgImageAnime::SetBlendMode(int mode) {
  _ForEachFrame([&](CTalkCgImage* f) { f->SetBlendMode(mode); });
}
void CTalkCgImageAnime::SetShowMotion(int kind, int frames) {
  _ForEachFrame([&](CTalkCgImage* f) { f->SetShowMotion(kind, frames); });
}
void CTalkCgImageAnime::SetHideMotion(int kind, int frames) {
  _ForEachFrame([&](CTalkCgImage* f) { f->SetHideMotion(kind, frames); });
}
void CTalkCgImageAnime::StartShow() {
  _ForEachFrame([](CTalkCgImage* f) { f->StartShow(); });
}
void CTalkCgImageAnime::FinishShow() {
  _ForEachFrame([](CTalkCgImage* f) { f->FinishShow(); });
}
void CTalkCgImageAnime::StartHide() {
  _ForEachFrame([](CTalkCgImage* f) { f->StartHide(); });
}
void CTalkCgImageAnime::FinishHide() {
  _ForEachFrame([](CTalkCgImage* f) { f->FinishHide(); });
}

// The setters give all frames the same values, so the first one can answer for the layer. The
// getters below rely on this and return neutral values while nothing is loaded.
POINT CTalkCgImageAnime::GetPosition() { return IsCreated() ? frames_[0]->GetPosition() : POINT{0, 0}; }

void CTalkCgImageAnime::GetScale(float* sx, float* sy, POINT* centre) {
  if (IsCreated()) {
    frames_[0]->GetScale(sx, sy, centre);
    return;
  }
  if (sx != nullptr) *sx = 0.0f;
  if (sy != nullptr) *sy = 0.0f;
  if (centre != nullptr) *centre = POINT{0, 0};
}

void CTalkCgImageAnime::GetRotate(int* angle, POINT* centre) {
  if (IsCreated()) {
    frames_[0]->GetRotate(angle, centre);
    return;
  }
  if (angle != nullptr) *angle = 0;
  if (centre != nullptr) *centre = POINT{0, 0};
}

D3DXMATRIX CTalkCgImageAnime::GetMatrix() { return IsCreated() ? frames_[0]->GetMatrix() : IdentityLayerMatrix(); }
int CTalkCgImageAnime::GetBright() { return IsCreated() ? frames_[0]->GetBright() : 0; }
int CTalkCgImageAnime::GetBlur() { return IsCreated() ? frames_[0]->GetBlur() : 0; }
int CTalkCgImageAnime::GetBlendMode() { return IsCreated() ? frames_[0]->GetBlendMode() : 0; }
SIZE CTalkCgImageAnime::GetSize() { return IsCreated() ? frames_[0]->GetSize() : SIZE{0, 0}; }

// ---- CTalkCgImageAnime2 ----

CTalkCgImageAnime2::CTalkCgImageAnime2() { g3::MatrixIdentity(&matrix_); }

CTalkCgImageAnime2::~CTalkCgImageAnime2() {
  Release();
  ClearMotion();
}

void CTalkCgImageAnime2::SetScale(float sx, float sy, int cx, int cy) {
  sx_ = sx;
  sy_ = sy;
  scale_centre_ = POINT{cx, cy};
}

void CTalkCgImageAnime2::SetRotate(int angle, int cx, int cy) {
  angle_ = angle;
  rotation_centre_ = POINT{cx, cy};
}

// Expects 16 floats in the element order of matrix_.m. A null pointer keeps the present matrix.
void CTalkCgImageAnime2::SetMatrix(const float* m16) {
  if (m16 != nullptr) std::memcpy(&matrix_.m[0][0], m16, sizeof(float) * 16);
}

void CTalkCgImageAnime2::GetScale(float* sx, float* sy, POINT* centre) {
  if (sx != nullptr) *sx = sx_;
  if (sy != nullptr) *sy = sy_;
  if (centre != nullptr) *centre = scale_centre_;
}

void CTalkCgImageAnime2::GetRotate(int* angle, POINT* centre) {
  if (angle != nullptr) *angle = angle_;
  if (centre != nullptr) *centre = rotation_centre_;
}

// This is the size of the whole first picture, not of one of its cells.
SIZE CTalkCgImageAnime2::GetSize() {
  if (!IsCreated() || pictures_.empty() || pictures_[0].texture == nullptr) return SIZE{0, 0};
  return pictures_[0].texture->GetSize();
}

void CTalkCgImageAnime2::Release() {
  pictures_.clear();
  frames_.clear();
  total_duration_ = 0;
}

// Reads the text in one pass, and on small-memory devices measures all its pictures beforehand.
// The old animation is released before the first check, so a refused load leaves the layer empty.
bool CTalkCgImageAnime2::Load(const char* fileName, int timeValue, bool loop) {
  Release();
  if (!_EffectsOn()) return false;
  const std::string name = fileName == nullptr ? "" : fileName;
  Base::File::CScriptReader reader;
  std::string t[10];
  if (!reader.Load(name.c_str()) || !reader.ReadTokens(t, 10) || t[0] != "#anime_text") return false;

  g3::CD3DDeviceCaps* caps = g3::CD3DDeviceReference::GetD3DDeviceCaps();
  if (caps == nullptr || caps->GetTotalTextureMemory() <= CTalkCgImageManager::kLoaderTextureMemory) {
    // A second reader does the measuring, because the first has already passed the header and must
    // go on from there.
    Base::File::CScriptReader sizes;
    if (!sizes.Load(name.c_str())) return false;
    int64_t bytes = 0;
    while (sizes.ReadTokens(t, 10)) {
      if (t[0] != "#init") continue;
      g3::CTextureMulti probe;
      if (probe.CreateFromFile(t[1].c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) {
        const SIZE s = probe.GetSize();
        // Counts 4 bytes per pixel. A single 1024 x 768 picture makes 3145728 bytes, one more than
        // the budget, and is refused.
        bytes += static_cast<int64_t>(s.cx) * s.cy * 4;
      }
      if (bytes > kSmallMemoryPictureBytes) return false;
    }
  }

  while (reader.ReadTokens(t, 10)) {
    if (t[0] == "#init") {
      Picture picture;
      picture.texture = std::make_unique<g3::CTextureMulti>();
      picture.texture->CreateFromFile(t[1].c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
      picture.columns = TokenInt(t[2]);
      picture.rows = TokenInt(t[3]);
      // Kept even if its file did not open: "#frame" lines name pictures by their order, and a gap
      // would shift all later numbers. Draw skips a picture that is not created.
      pictures_.push_back(std::move(picture));
    } else if (t[0] == "#frame") {
      Frame frame{};
      for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = TokenInt(t[i + 1]);
      frames_.push_back(frame);
      total_duration_ += frame[6];
    }
  }
  file_name_ = name;
  // A value of 500 moves the clock by 0.5 per update, so a frame with duration 3 stays for six
  // updates.
  SetTimeStep(timeValue);
  playing_ = true;
  loop_ = loop;
  clock_ = 0.0f;
  current_ = 0;
  return true;
}

// One update may pass several frames. With durations 2 and 3 and a step of 2.5, the first update
// ends on frame 1 with 0.5 left over, which counts towards that frame.
void CTalkCgImageAnime2::Update() {
  if (playing_ && !frames_.empty()) {
    clock_ += time_step_;
    std::size_t advanced = 0;
    while (playing_ && static_cast<float>(frames_[static_cast<std::size_t>(current_)][6]) <= clock_) {
      // A looping animation whose frames take no time would never leave this update.
      if (++advanced > frames_.size() && loop_ && total_duration_ <= 0) break;
      clock_ -= static_cast<float>(frames_[static_cast<std::size_t>(current_)][6]);
      if (current_ + 1 < static_cast<int>(frames_.size())) {
        ++current_;
      } else if (loop_) {
        current_ = 0;
      } else {
        // Release empties frames_ while the loop is still running. The loop condition tests
        // playing_ first, so with false here it ends before it indexes the empty list.
        playing_ = false;
        Release();
      }
    }
  }
  UpdateMotion();
}

void CTalkCgImageAnime2::Draw() {
  if (!IsCreated() || current_ < 0 || current_ >= static_cast<int>(frames_.size())) return;
  if (g3::CD3DDeviceReference::GetD3DDevice() == nullptr) return;
  const Frame& f = frames_[static_cast<std::size_t>(current_)];
  // A frame naming a picture or cell that is not there is skipped.
  if (f[0] < 0 || f[0] >= static_cast<int>(pictures_.size())) return;
  const Picture& picture = pictures_[static_cast<std::size_t>(f[0])];
  if (picture.texture == nullptr || !picture.texture->IsCreated() || picture.columns <= 0 || picture.rows <= 0) return;
  if (f[1] < 0 || f[1] >= picture.columns || f[2] < 0 || f[2] >= picture.rows) return;
  float widthScale = 0.0f;
  // The window class picks the drawing scale. A class outside 0 to 2 draws nothing.
  switch (GetConfig() != nullptr ? GetConfig()->GetSetting(kConfigWindowWidthClass) : 0) {
    case 0:
      widthScale = 1.0f;
      break;
    case 1:
      widthScale = 0.8f;
      break;
    case 2:
      widthScale = 0.625f;
      break;
    default:
      return;
  }
  bool drawable = false;
  const g3::TextureBlend blend = BlendOf(blend_mode_, &drawable);
  if (!drawable) return;

  int x = x_ + f[3], y = y_ + f[4];
  if (_EffectsOn()) {
    x += shake_.x;
    y += shake_.y;
  }
  const D3DXMATRIX transform =
      LayerTransform(angle_, rotation_centre_, sx_, sy_, static_cast<float>(scale_centre_.x),
                     static_cast<float>(scale_centre_.y), matrix_, static_cast<float>(x), static_cast<float>(y), 0.0f);
  D3DXMATRIX uniform, world;
  // Placed first in the product, so the cell is resized about its own corner before the layer
  // transform is applied.
  g3::MatrixScaling(&uniform, widthScale, widthScale, 1.0f);
  g3::MatrixMultiply(&world, &uniform, &transform);

  const SIZE size = picture.texture->GetSize();
  // Whole-number division again: a 1024 wide picture with 4 columns has cells of 256, and column 2
  // covers 512 to 768.
  const float cw = static_cast<float>(size.cx / picture.columns), ch = static_cast<float>(size.cy / picture.rows);
  const float cx0 = cw * static_cast<float>(f[1]), cy0 = ch * static_cast<float>(f[2]);
  const D3DCOLOR color = (static_cast<DWORD>(Clamp255(f[5])) << 24) | 0xFFFFFFu;
  LinearFilter(true);
  picture.texture->DrawPartTransformAs(blend, &world, 0.0f, 0.0f, cx0, cy0, cx0 + cw, cy0 + ch, color);
  LinearFilter(false);
}

}  // namespace LumoGameSDK4th::GameLibrary
