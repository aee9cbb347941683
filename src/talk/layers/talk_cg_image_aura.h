// A picture that burns with a flickering glow: rising flames simulated pixel by pixel in small
// textures behind it (flame columns listed in a text beside the picture), and an outline
// picture pulsing additively in front of it.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "gfx3d/d3d_texture.h"
#include "gfx3d/texture_multi.h"
#include "talk/layers/talk_cg_image.h"

namespace LumoGameSDK4th::GameLibrary {

struct AuraColumn {
  int textureIndex = 0;
  int destX = 0, destY = 0;
  int right = 0;
  int height = 0;
  RECT source{0, 0, 0, 0};
  int phase = 0;
  int phaseStep = 1;
  int intensity = 1;
};

// The flame columns.
class CAura {
 public:
  static constexpr char kHeader[] = "#aura_pos";
  static constexpr int kWarmIntensity = 40;
  static constexpr int kFullIntensity = 128;

  CAura() = default;
  virtual ~CAura() { Release(); }
  CAura(const CAura&) = delete;
  CAura& operator=(const CAura&) = delete;

  // Reads the column file and warms every column up; false without a name, a file or its header.
  bool Load(const char* textFileName, int kind);
  void Release();
  // Advances the flames once per update (regenerating on every second call across all auras),
  // then draws every column.
  void StepAndDraw();
  void ClearStepped() { stepped_ = false; }
  void SetOffset(int x, int y) {
    offset_x_ = x;
    offset_y_ = y;
  }
  const std::string& GetTextFileName() const { return text_file_name_; }
  int GetKind() const { return kind_; }
  const std::list<AuraColumn>& GetColumns() const { return columns_; }
  Base::Graphics::Graphics3D::CD3DTexture* GetTexture(int index) { return textures_[index].get(); }

  // Runs the flame simulation once on a texture: a seed row of band and sparks two rows above
  // the bottom, then every row rises from the two below it. Textures lower than 2 rows and
  // formats other than A8R8G8B8 and A4R4G4B4 are left alone.
  static void Regenerate(Base::Graphics::Graphics3D::CD3DTexture* texture, int phase, int intensity, int kind);
  // The one switch all aura layers share: regeneration runs when it turns true.
  static bool GetSharedToggle();
  static void SetSharedToggle(bool on);

 private:
  std::vector<std::unique_ptr<Base::Graphics::Graphics3D::CD3DTexture>> textures_;
  std::list<AuraColumn> columns_;
  bool stepped_ = false;
  int offset_x_ = 0, offset_y_ = 0;
  std::string text_file_name_;
  int kind_ = 0;
};

// The outline picture drawn over the layer.
class CAuraOutline {
 public:
  Base::Graphics::Graphics3D::CTextureMulti& GetTexture() { return texture_; }

 private:
  Base::Graphics::Graphics3D::CTextureMulti texture_;
};

class CTalkCgImageAura : public CTalkCgImage {
 public:
  CTalkCgImageAura() = default;
  ~CTalkCgImageAura() override;

  void Update() override;
  void Draw() override;
  // Builds the columns again from their file.
  void Restore() override;
  int GetType() override { return kCgTypeAura; }
  bool DrawForCapture() override;

  using CTalkCgImage::Load;
  // The picture, then its outline picture "<base>_ol.<ext>" and, only with that, the column
  // file "<base>.txt" beside it; without those the layer is a plain picture.
  virtual bool Load(const char* fileName, int kind);
  void Release() override;

  CAura& GetAura() { return aura_; }
  CAuraOutline& GetOutline() { return outline_; }
  int GetOutlineAlpha() const { return outline_alpha_; }
  int GetOutlinePhase() const { return outline_phase_; }

 private:
  void _DrawOutline();

  CAura aura_;
  CAuraOutline outline_;
  int draw_x_ = 0, draw_y_ = 0;
  int outline_phase_ = 0;
  int outline_alpha_ = 0;
};

}  // namespace LumoGameSDK4th::GameLibrary
