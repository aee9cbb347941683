// The picture gallery (kind 4) and the replay gallery (kind 5): pages of thumbnails of one
// category, laid out by "cfg\CgViewScene.ini" or "cfg\PlayViewScene.ini". The two differ only
// in their list, the navigation button that marks them, what a thumbnail click does (the
// picture gallery calls the viewer, the replay gallery does nothing) and whether a hovered
// thumbnail brings back a preview that is still going away.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scriptscenes/execute_scene.h"
#include "scriptscenes/layout_screen_parts.h"

namespace LumoGameSDK4th::GameFrameWithScript {

// What the picture gallery and its viewer hand each other: the viewer starts on group and
// index; when it returns, the flag asks the gallery to reopen on the picture it ended on.
struct CgViewSelectionRecord {
  bool returned = false;
  int group = 0;
  int index = 0;
  int variation = 0;
};
CgViewSelectionRecord& CgViewSelection();

// One placed entry of a gallery page.
struct GalleryPageEntry {
  bool unlocked = false;
  std::string thumbnail, preview;
};

// The differences between the two galleries.
struct GalleryKind {
  const char* layout_file;
  int own_button;            // navigation button that marks this screen
  bool opens_viewer;         // a thumbnail click calls the viewer
  bool preview_comes_back;   // a hovered thumbnail's preview comes back while disappearing
  int (*count)(const GameLibrary::CConfigData&, int category);
  // Entries first .. first + n - 1 of the category, in list order.
  std::vector<GalleryPageEntry> (*page)(const GameLibrary::CConfigData&, int category, int first, int n);
};
extern const GalleryKind kCgGalleryKind;
extern const GalleryKind kPlayGalleryKind;

class CExecuteLayoutGallery : public IExecuteScene, public GameLibrary::INotifyUpdateConfig {
 public:
  static constexpr int kSlots = LayoutPageGrid::kMaxSlots;
  static constexpr int kRefreshFrames = 16;

  explicit CExecuteLayoutGallery(const GalleryKind& kind) : kind_(kind) {}
  ~CExecuteLayoutGallery() override;
  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override;
  void OnUpdateConfig(GameLibrary::CConfigData&) override {}

  void SelectCategory(int category);
  void SelectPage(int page);

  int GetCategory() const { return category_; }
  int GetPage() const { return page_; }
  int GetPageCount() const { return pages_; }
  bool IsRefreshing() const { return refreshing_; }
  const GalleryLayout& GetLayout() const { return layout_; }
  CGameScript_ButtonSpriteTask* GetFrontFrame(int k) { return slots_sprites_.front[k].get(); }
  CGameScript_ButtonSpriteTask* GetBackFrame(int k) { return slots_sprites_.back[k].get(); }
  CGameScript_DivideSpriteTask* GetThumbnail(int k) { return slots_sprites_.thumbs[k].get(); }
  GameBase::CMotionTextureBase* GetPreview(int k) { return previews_ ? previews_->GetMotion(k) : nullptr; }
  CLayoutScreenParts* GetParts() { return parts_.get(); }

 private:
  void _ClearSlots();

  const GalleryKind& kind_;
  GalleryLayout layout_;
  std::unique_ptr<CLayoutScreenParts> parts_;
  CLayoutSlotSprites slots_sprites_;
  std::unique_ptr<CHelpPreviewSlots> previews_;  // one per thumbnail slot, never shared
  int category_ = 0;
  int page_ = 0;
  int pages_ = 1;
  bool refreshing_ = false;
  int refresh_count_ = 0;
  bool listening_ = false;
};

class CExecuteCgViewScene : public CExecuteLayoutGallery {
 public:
  CExecuteCgViewScene() : CExecuteLayoutGallery(kCgGalleryKind) {}
};

class CExecutePlayViewScene : public CExecuteLayoutGallery {
 public:
  CExecutePlayViewScene() : CExecuteLayoutGallery(kPlayGalleryKind) {}
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
