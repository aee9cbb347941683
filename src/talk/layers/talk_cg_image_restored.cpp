/*
 * Provides a picture layer that keeps its state without drawing, and one that plays numbered
 * frames inside a rectangle of its picture. For the second, Load derives a frame name and a key
 * from the file name, reads the key's row in the control file and starts the hold. Update steps
 * the frame by the clock and reloads frame_texture_. Draw shows the plain picture during the hold
 * and after the run, and in between the frame with the picture around it.
 */
#include "talk/layers/talk_cg_image_restored.h"

#include <cstdio>

#include "core/debug_print.h"
#include "files/script_reader.h"
#include "gfx3d/matrix.h"
#include "objects/motion_texture.h"
#include "platform/kernel/kernel.h"

namespace LumoGameSDK4th::GameLibrary {

namespace g3 = Base::Graphics::Graphics3D;

void CTalkCgImageGlasses2::Draw() {
  if (!IsCreated()) return;
  const D3DXMATRIX m = GetMatrix();
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (m.m[r][c] != 0.0f) return;
    }
  }
  const D3DXMATRIX identity = IdentityLayerMatrix();
  SetMatrix(&identity.m[0][0]);
}

CTalkCgImageBoobAnime::~CTalkCgImageBoobAnime() { frame_texture_.Release(); }

// Works by fixed character positions. The name "abcdefghijklmnopqrstuvwxyz0" becomes
// "abcdeftl0nopqrst000xyz0"; its characters 8 to 14, "0nopqrs", are inserted as a folder at
// position 6, and the key is "#tl0nopqrst000xyz0". In the frame name the "000" stands at 24 to 26,
// where Update writes the frame number, so the two must change together.
bool CTalkCgImageBoobAnime::FrameNames(const std::string& name, std::string* frameBaseName, std::string* key) {
  if (name.size() < kShortestName) return false;
  std::string m = name;
  m.replace(12, 1, "0");
  m.replace(20, 3, "000");
  // In place rather than replace(): g++ 12 at -O3 reports a false overlap for the latter.
  m[6] = 't';
  m.erase(7, 4);
  const std::string d = m.substr(8, 7);
  *frameBaseName = m;
  frameBaseName->insert(6, d + "\\");
  *key = m;
  key->erase(0, 5);
  (*key)[0] = '#';
  return true;
}

void CTalkCgImageBoobAnime::Release() {
  CTalkCgImage::Release();
  frame_texture_.Release();
  playing_ = holding_ = false;
}

bool CTalkCgImageBoobAnime::_LoadFrame() {
  return frame_texture_.CreateFromFile(frame_base_name_.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
}

bool CTalkCgImageBoobAnime::Load(const char* fileName, bool animated) {
  if (!CTalkCgImage::Load(fileName)) {
    Release();
    return false;
  }
  holding_ = playing_ = false;
  frame_ = 0;
  if (!animated) return true;

  std::string key;
  // A name too short for the rule leaves a plain picture.
  if (!FrameNames(GetFileName(), &frame_base_name_, &key)) return true;
  Base::File::CScriptReader reader;
  // Without the control file the result is false although the picture stays loaded; a name without
  // a row gives true and a still picture.
  if (!reader.Load(kControlFile)) return false;
  std::string t[10];
  bool found = false;
  while (reader.ReadTokens(t, 10)) {
    // A key has 't' as its second character, so this end mark cannot hide a row that is looked
    // for.
    if (t[0].compare(0, 4, "#end") == 0) break;
    if (t[0] != key) continue;
    int rate = 0;
    std::sscanf(t[1].c_str(), "%d", &frame_count_);
    std::sscanf(t[2].c_str(), "%d", &rate);
    std::sscanf(t[3].c_str(), "%d", &frame_width_);
    std::sscanf(t[4].c_str(), "%d", &frame_height_);
    int x = 0, y = 0;
    std::sscanf(t[5].c_str(), "%d", &x);
    std::sscanf(t[6].c_str(), "%d", &y);
    frame_x_ = static_cast<float>(x);
    frame_y_ = static_cast<float>(y);
    // Without a frame rate the frame length is undefined: the picture stays still.
    found = rate > 0;
    // Whole milliseconds: a rate of 30 gives 33.
    if (found) ms_per_frame_ = 1000 / rate;
    break;
  }
  if (!found) return true;
  rect_[0] = frame_x_;
  rect_[1] = frame_y_;
  rect_[2] = frame_x_ + static_cast<float>(frame_width_);
  rect_[3] = frame_y_ + static_cast<float>(frame_height_);
  if (_LoadFrame()) {
    holding_ = playing_ = true;
    start_time_ = timeGetTime();
  }
  return true;
}

void CTalkCgImageBoobAnime::Update() {
  CTalkCgImage::Update();
  if (!playing_) return;
  const DWORD now = timeGetTime();
  // Unsigned subtraction stays right when timeGetTime wraps round to 0.
  const DWORD since = now - start_time_;
  if (holding_) {
    if (since > kHoldMs) {
      holding_ = false;
      start_time_ = now;
    }
    return;
  }
  if (since < static_cast<DWORD>(ms_per_frame_)) return;
  const int steps = static_cast<int>(since / static_cast<DWORD>(ms_per_frame_));
  if (steps > 1) Base::Auxiliary::DebugTrace("コマ落ち：%dコマ", steps);
  // A late update skips frames. At 33 ms per frame, 70 ms make 2 steps, and the 4 ms left over are
  // dropped because start_time_ becomes now.
  frame_ += steps;
  if (frame_ < frame_count_) {
    start_time_ = now;
    char number[16];
    // The remainder keeps the number at three digits, so the replacement does not shift the rest
    // of the name.
    std::snprintf(number, sizeof(number), "%03d", frame_ % 1000);
    frame_base_name_.replace(24, 3, number);
    // A missing frame picture keeps the previous one.
    g3::CTextureMulti next;
    // Tried in a separate texture first; frame_texture_ is touched only once the file has proved
    // loadable.
    if (next.CreateFromFile(frame_base_name_.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) {
      next.Release();
      _LoadFrame();
    }
  } else {
    frame_ = 0;
    start_time_ = 0;
    playing_ = false;
  }
}

void CTalkCgImageBoobAnime::Draw() {
  if (!IsCreated()) return;
  if (!playing_ || holding_) {
    CTalkCgImage::Draw();
    return;
  }
  bool drawable = false;
  const g3::TextureBlend blend = BlendOf(GetBlendMode(), &drawable);
  if (!drawable) return;
  const double k = _WindowFactor();
  const D3DXMATRIX transform = _Transform();
  D3DXMATRIX windowScale, world;
  g3::MatrixScaling(&windowScale, static_cast<float>(k), static_cast<float>(k), 1.0f);
  // With row vectors the window scale acts before the layer's own transform.
  g3::MatrixMultiply(&world, &windowScale, &transform);
  const D3DCOLOR color = _DrawColor();
  const SIZE size = GetSize();
  const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
  const float left = rect_[0], top = rect_[1], right = rect_[2], bottom = rect_[3];
  // The picture around the rectangle, in four pieces, then the frame inside it.
  const float pieces[4][4] = {{0, 0, left, h}, {left, 0, right, top}, {right, 0, w, h}, {left, bottom, right, h}};
  const int filter = D3DTEXF_LINEAR;
  GameBase::SetDeviceTextureFilter(filter, filter);
  // The rectangle is left out so that a translucent layer is not blended twice there. A rectangle
  // touching the picture's edge makes a piece empty, and that piece is skipped.
  for (const auto& p : pieces) {
    if (p[2] <= p[0] || p[3] <= p[1]) continue;
    GetTexture()->DrawPartTransformAs(blend, &world, p[0], p[1], p[0], p[1], p[2], p[3], color);
  }
  frame_texture_.DrawTransformAs(blend, &world, frame_x_, frame_y_, color);
  GameBase::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}

}  // namespace LumoGameSDK4th::GameLibrary
