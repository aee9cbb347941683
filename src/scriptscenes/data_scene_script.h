// The save screen (kind 7) and the load screen (kind 8) of the script frame: pages of save slots
// laid out by "cfg\DataScene.ini", each a back frame, the slot's thumbnail and a front frame,
// with the slot number, date, time and phase of the saved game shown while the mouse is on a
// used slot. A page keeps only what it shows of each slot (saved flag and the system entries
// of date, time and phase), not whole game-data records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scriptscenes/config_widgets.h"
#include "scriptscenes/execute_scene.h"
#include "scriptscenes/layout_screen_parts.h"

namespace LumoGameSDK4th::GameFrameWithScript {

// What a page needs of one slot file.
struct DataSlotSummary {
  static constexpr int kSystemEntries = 7;  // year, month, day, hour, minute, second, phase
  bool saved = false;
  int32_t system[kSystemEntries] = {};
};

// One glyph of the hovered slot's details: display 0 slot number, 1 date, 2 time (at a place of
// the display), 3 phase (at the phase position, place -1).
struct DataSceneGlyph {
  int display = 0;
  int glyph = 0;
  int place = 0;
  bool operator==(const DataSceneGlyph&) const = default;
};

// The glyphs of slot number v and a saved record's system entries, in drawing order. A phase
// outside the glyph table draws nothing.
std::vector<DataSceneGlyph> DataSceneDetailGlyphs(int v, const DataSlotSummary& slot);
// "\save\save%03d.sav" / ".bmp" of slot number s (from 1) in the user data folder.
std::string DataSlotPath(int s, bool thumbnail);
// Reads a slot file's summary through a scratch record (a whole game-data record is large, so
// a page reuses one); an unreadable or missing file gives an empty slot.
DataSlotSummary ReadDataSlot(const std::string& path, GameLibrary::CGameData* scratch);

class CExecuteDataScene : public IExecuteScene, public GameLibrary::INotifyUpdateConfig {
 public:
  static constexpr const char* kLayoutFile = "cfg\\DataScene.ini";
  static constexpr int kSlots = LayoutPageGrid::kMaxSlots;

  explicit CExecuteDataScene(bool loadMode) : load_mode_(loadMode) {}
  ~CExecuteDataScene() override;
  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override;
  void OnUpdateConfig(GameLibrary::CConfigData&) override {}

  // For tests and the benchmark: the state the screen shows.
  bool IsLoadMode() const { return load_mode_; }
  int GetSubPage() const { return sub_page_; }
  int GetHoveredSlot() const { return hovered_; }
  int GetTargetSlot() const { return target_; }
  bool IsSavePending() const { return save_pending_; }
  bool IsLoadFading() const { return load_fading_; }
  int GetLoadStage() const { return load_stage_; }
  const DataSceneLayout& GetLayout() const { return layout_; }
  const DataSlotSummary& GetSlot(int k) const { return slots_[static_cast<size_t>(k)]; }
  CGameScript_ButtonSpriteTask* GetFrontFrame(int k) { return slots_sprites_.front[k].get(); }
  CGameScript_ButtonSpriteTask* GetBackFrame(int k) { return slots_sprites_.back[k].get(); }
  CGameScript_DivideSpriteTask* GetThumbnail(int k) { return slots_sprites_.thumbs[k].get(); }
  CLayoutScreenParts* GetParts() { return parts_.get(); }
  // The glyphs of the last drawn details (empty when none were drawn).
  const std::vector<DataSceneGlyph>& GetDrawnDetails() const { return drawn_details_; }
  void ShowPage(int page);

 private:
  bool _Busy();
  void _LoadSlot(int target);
  void _SaveSlot(int target);
  void _RunPendingSave();
  void _StartExitFade();
  void _DrawDetails();

  bool load_mode_;
  DataSceneLayout layout_;
  std::unique_ptr<CLayoutScreenParts> parts_;
  std::unique_ptr<CGameScript_DivideSpriteTask> background_;
  std::unique_ptr<CConfigNumber> numbers_[4];  // slot number, date, time, phase
  CLayoutSlotSprites slots_sprites_;
  std::vector<DataSlotSummary> slots_ = std::vector<DataSlotSummary>(kSlots);
  std::unique_ptr<GameLibrary::CGameData> scratch_;
  int sub_page_ = 0;
  int hovered_ = -1;
  int target_ = 0;
  bool save_pending_ = false;
  bool load_fading_ = false;
  int load_stage_ = 0;
  Base::Math::CLinearCounter load_fade_;
  bool listening_ = false;
  std::vector<DataSceneGlyph> drawn_details_;
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
