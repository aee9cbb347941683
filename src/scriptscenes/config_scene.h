// The script frame's settings screen, laid out by "cfg\ConfigScene.ini": still pictures,
// navigation and option buttons, sliders with number displays, help pictures while the mouse
// is on a button or slider, and a confirmation box for the title and the exit. Changes act on
// the frame's live configuration at once; the copy taken when the screen opened is what the
// cancel button puts back. As a configuration listener the screen sets its buttons and
// sliders from the values whenever they change, here or elsewhere.
#pragma once

#include <memory>
#include <vector>

#include "core/counter.h"
#include "scriptscenes/config_widgets.h"
#include "scriptscenes/execute_scene.h"
#include "scriptscenes/exit_fade.h"
#include "scriptscenes/help_preview.h"
#include "scriptscenes/layout_file_reader.h"
#include "scriptscenes/script_sprite_task.h"

namespace LumoGameSDK4th::GameFrameWithScript {

class CExecuteConfigScene : public IExecuteScene, public GameLibrary::INotifyUpdateConfig {
 public:
  static constexpr const char* kLayoutFile = "cfg\\ConfigScene.ini";
  static constexpr int kButtonCount = 100;
  static constexpr int kSliderCount = 10;
  static constexpr int kUsedSliderCount = 7;
  static constexpr int kPlaceCount = 4;
  static constexpr int kHelpSlotCount = kButtonCount + kSliderCount;
  static constexpr int kExitFadeSteps = CScriptExitFade::kSteps;

  // The button ids of the layout keywords.
  enum ButtonId : int {
    kGotoSave = 0,
    kGotoLoad = 1,
    kGotoCgView = 2,
    kGotoPlayView = 3,
    kGotoSoundView = 4,
    kGotoConfig = 5,
    kGotoTitle = 6,
    kGotoExit = 7,
    kInit = 8,
    kCancel = 9,
    kOk = 10,
    kWindow = 11,
    kFull = 12,
    k16Bit = 13,
    k24Bit = 14,
    k32Bit = 15,
    kEffectOn = 16,
    kEffectOff = 17,
    kWaitOn = 18,
    kWaitOff = 19,
    kTutorialOn = 20,
    kTutorialOff = 21,
    kConfirmOn = 22,
    kConfirmOff = 23,
    kSkipPart = 24,
    kSkipAll = 25,
    kRClickWin = 26,
    kRClickSkip = 27,
    kRClickSave = 28,
    kRClickLoad = 29,
    kRClickConfig = 30,
    kBgmPreview = 31,
    kSePreview = 32,
    kVoicePreview = 33,
    kVoiceFirst = 40,
    kVoiceCount = 20,
  };
  enum SliderId : int { kWaitSlider = 3 };

  CExecuteConfigScene();
  ~CExecuteConfigScene() override;

  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override;
  void OnUpdateConfig(GameLibrary::CConfigData& config) override;

  // Reads the layout text into the screen's objects (Init reads the file through this).
  void ReadLayout(CLayoutFileReader& reader);

  CGameScript_ButtonSpriteTask* GetButton(int id) const;
  CConfigMater* GetSlider(int id) const;
  CConfigNumber* GetNumber(int id) const;
  POINT GetPlace(int number, int place) const;
  CHelpPreviewSlots* GetHelp() const { return help_.get(); }
  CGameScript_MessageBoxTask* GetBox() const { return box_.get(); }
  size_t GetPictureCount() const { return pictures_.size(); }
  const GameLibrary::CConfigData& GetSnapshot() const { return snapshot_; }
  bool IsExiting() const { return exit_fade_.IsOn(); }
  bool HasLayout() const { return layout_read_; }
  // The configuration slot a slider edits (0..6), or -1.
  static int SliderSlot(int id);
  // The button-sprite type of an id; -1 for ids without a keyword.
  static int ButtonType(int id);

 private:
  // Each reads one block; false when it ended before its last line.
  bool _ReadObject(CLayoutFileReader& reader);
  bool _ReadButton(CLayoutFileReader& reader, int id);
  bool _ReadSlider(CLayoutFileReader& reader, int id);
  bool _ReadNumber(CLayoutFileReader& reader, int id);
  void _SetHelp(int slot, const std::string& file, int x, int y, int kind);
  void _Confirm(int kind);
  void _CloseBox();
  bool _ButtonActions();
  void _DrawNumber(int id);
  void _Release();

  GameLibrary::CConfigData snapshot_;
  std::vector<std::unique_ptr<CGameScript_DivideSpriteTask>> pictures_;
  std::unique_ptr<CGameScript_ButtonSpriteTask> buttons_[kButtonCount];
  std::unique_ptr<CConfigMater> sliders_[kSliderCount];
  std::unique_ptr<CConfigNumber> numbers_[kSliderCount];
  POINT places_[kSliderCount][kPlaceCount] = {};
  std::unique_ptr<CHelpPreviewSlots> help_;
  std::unique_ptr<CGameScript_MessageBoxTask> box_;
  CScriptExitFade exit_fade_;
  bool listening_ = false;
  bool layout_read_ = false;
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
