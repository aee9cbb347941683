// The two layers made only when a saved picture record is restored: a picture layer that keeps
// the full state of a picture but never draws, and a picture layer one rectangle of which can
// run once through numbered frame pictures named after the picture's own file.
#pragma once

#include <string>

#include "gfx3d/texture_multi.h"
#include "talk/layers/talk_cg_image.h"

namespace LumoGameSDK4th::GameLibrary {

class CTalkCgImageGlasses2 : public CTalkCgImage {
 public:
  int GetType() override { return kCgTypeRestoredPicture; }
  void SetPositionZ(int) override {}
  int GetPositionZ() override { return 0; }
  // Draws nothing; an all-zero matrix becomes the identity as a drawing layer's would.
  void Draw() override;
  bool DrawForCapture() override { return false; }
};

class CTalkCgImageBoobAnime : public CTalkCgImage {
 public:
  static constexpr char kControlFile[] = "sys_2\\anime_control.txt";
  static constexpr DWORD kHoldMs = 500;
  // The naming rule reads and writes up to this character of the derived names.
  static constexpr std::size_t kShortestName = 27;

  ~CTalkCgImageBoobAnime() override;

  void Update() override;
  void Draw() override;
  int GetType() override { return kCgTypeRestoredPicture; }
  void SetPositionZ(int) override {}
  int GetPositionZ() override { return 0; }

  bool Load(const char* fileName) override { return Load(fileName, false); }
  virtual bool Load(const char* fileName, bool animated);
  void Release() override;

  bool IsPlaying() const { return playing_; }
  bool IsHolding() const { return holding_; }
  int GetFrameNumber() const { return frame_; }
  const std::string& GetFrameBaseName() const { return frame_base_name_; }
  // The frame pictures' base name and the control key of a picture name; false when the
  // name is too short for the rule.
  static bool FrameNames(const std::string& name, std::string* frameBaseName, std::string* key);

 private:
  bool _LoadFrame();

  std::string frame_base_name_;
  Base::Graphics::Graphics3D::CTextureMulti frame_texture_;
  int frame_count_ = 0;
  int ms_per_frame_ = 0;
  int frame_width_ = 0, frame_height_ = 0;
  float frame_x_ = 0.0f, frame_y_ = 0.0f;
  float rect_[4] = {};
  int frame_ = 0;
  DWORD start_time_ = 0;
  bool holding_ = false;
  bool playing_ = false;
};

}  // namespace LumoGameSDK4th::GameLibrary
