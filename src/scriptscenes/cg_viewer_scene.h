// The single-picture viewer (kind 9) the picture gallery calls: one picture full screen with a
// small plate of buttons laid out by "cfg\CgViewSceneInner.ini" (auto step, next variation,
// next picture, hide the plate, leave) and a current-of-total number.
#pragma once

#include <memory>

#include "core/counter.h"
#include "gfx3d/texture_multi.h"
#include "scriptscenes/cg_gallery_scene.h"
#include "scriptscenes/config_widgets.h"
#include "scriptscenes/help_preview.h"
#include "scriptscenes/execute_scene.h"
#include "scriptscenes/layout_screens.h"
#include "scriptscenes/script_sprite_task.h"

namespace LumoGameSDK4th::GameFrameWithScript {

// Where the viewer stands in the picture list, and its searches over the seen flags. The
// searches are bounded: when nothing further is unlocked they leave the position as it was.
class CgViewerCursor {
 public:
  explicit CgViewerCursor(const GameLibrary::CConfigData& config) : config_(config) {}

  bool IsGroupUnlocked(int g) const;
  bool IsEntryUnlocked(int i) const;
  // Each returns false, with the position unchanged, when no unlocked place was found.
  bool SelectGroup(int n);
  bool SelectEntry(int i);
  bool SetVariation(int v);
  bool NextVariation(int v);
  // The current variation's picture, null when the position names none that is seen.
  const GameLibrary::CConfigData::CgPicture* Current() const;

  int group = 0, index = 0, variation = 0, variation_count = 0;

 private:
  const GameLibrary::CConfigData::CgSet* _Entry() const { return config_.GetCgEntry(group, index); }
  bool _Seen(const GameLibrary::CConfigData::CgSet& set, int v) const;
  // The first seen variation of the current entry at or after v, or -1.
  int _FirstSeenFrom(int v) const;
  const GameLibrary::CConfigData& config_;
};

class CExecuteCgViewInnerScene : public IExecuteScene, public GameLibrary::INotifyUpdateConfig {
 public:
  static constexpr const char* kLayoutFile = "cfg\\CgViewSceneInner.ini";
  static constexpr int kButtons = 10;
  static constexpr int kAutoFrames = 300;
  static constexpr int kPlateSteps = 10;

  CExecuteCgViewInnerScene() = default;
  ~CExecuteCgViewInnerScene() override;
  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override;
  void OnUpdateConfig(GameLibrary::CConfigData&) override {}

  const CgViewerCursor& GetCursor() const { return *cursor_; }
  int GetPlatePosition() const { return plate_position_; }
  int GetPlateMode() const { return plate_mode_; }
  bool IsAuto() const { return auto_; }
  CGameScript_ButtonSpriteTask* GetButton(int i) { return buttons_[i].get(); }
  // The names of the pictures loaded last (empty before any).
  const std::string& GetLoadedName() const { return loaded_name_; }

 private:
  void _LoadPictures();
  void _WriteSelection();

  std::unique_ptr<CgViewerCursor> cursor_;
  CgViewerLayout layout_;
  int auto_count_ = 0;
  bool auto_ = false;
  Base::Graphics::Graphics3D::CTextureMulti pictures_[2];
  std::unique_ptr<CGameScript_DivideSpriteTask> plate_;
  std::unique_ptr<CGameScript_ButtonSpriteTask> buttons_[kButtons];
  std::unique_ptr<CHelpPreviewSlots> previews_;
  std::unique_ptr<CConfigNumber> number_;
  Base::Math::CQuadraticCounter plate_x_, plate_y_;
  Base::Math::CLinearCounter plate_alpha_;
  int plate_position_ = 0;
  int plate_mode_ = 0;
  bool listening_ = false;
  std::string loaded_name_;
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
