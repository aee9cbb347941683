// The configuration screen (scene 13): four sections of settings buttons, eight sliders, four
// sound tests, the voice panel with a switch per speaker, help tips, the window-size hover panel,
// the defaults, cancel and back commands and the menu bar. Every change goes straight into the
// application's configuration and is applied at once (CApp::ApplyConfig); cancel puts back the
// copy taken when the screen opened. A window-size change rebuilds the whole screen at the new
// scale (IChangeWindow).
#pragma once

#include "audio/sound_ex.h"
#include "core/counter.h"
#include "core/random.h"
#include "game/button_manager.h"
#include "game/change_window.h"
#include "game/confirmation_window.h"
#include "game/game_task.h"
#include "game/menu_bar.h"
#include "game/menus/window_size_panel.h"
#include "gfx3d/texture_multi.h"
#include "objects/button.h"
#include "objects/divide_texture.h"
#include "objects/rotate_slide_motion_texture.h"
#include "talk/config_data.h"

// Implements three interfaces: the scene task calls, the configuration update notice and the
// window-change callbacks. Init to Terminate belong to the first, OnUpdateConfig to the second and
// the three change-window methods to the third.
class CConfigScene : public IGameTask, public GameSdk::Talk::INotifyUpdateConfig, public IChangeWindow {
 public:
  // Group sizes.
  static constexpr int kCommands = 3;
  static constexpr int kDisplayButtons = 18;
  static constexpr int kTextButtons = 9;
  static constexpr int kVoiceButtons = 8;
  // Sizes test_buttons_ as well as tests_, so a button and its sound share one index, 0 to 3.
  static constexpr int kSoundTests = 4;
  static constexpr int kSliderSteps = 16;
  static constexpr int kVoiceSwitches = 12;
  static constexpr int kTips = 21;
  // kGroupCount follows nine groups, so it is 9 and sizes managers_. A new group must go before
  // it, or its index would fall past the end of the array.
  enum Group { kGroupA, kGroupB, kGroupC, kGroupD, kGroupE, kGroupF, kGroupG, kGroupH, kGroupI, kGroupCount };

  CConfigScene();
  ~CConfigScene() override;
  // Copying is ruled out because a copy would share the raw confirmation_ pointer with the scene
  // it came from.
  CConfigScene(const CConfigScene&) = delete;
  CConfigScene& operator=(const CConfigScene&) = delete;

  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override {}

  void OnUpdateConfig(GameSdk::Talk::CConfigData& config) override;
  void OnBeforeChangeWindow() override;
  // Nothing happens at this stage of a window change; the work after the change belongs in
  // OnAfterChangeWindowLate.
  void OnAfterChangeWindow() override {}
  void OnAfterChangeWindowLate() override;

  // The commands and steps, public for tests.
  void CommandDefaults();
  void CommandCancel();
  void CommandBack();
  void _ReflectConfig();
  void _UpdateVoiceGroups();
  void _DisableUnavailableSizes();
  void _PrepareFullScreenChoice();
  void _PrepareWindowChoice();
  void _StopSoundTests();

  // For tests and the benchmark.
  GameSdk::Objects::CButton& GetButton(int group, int index);
  // The index is not checked: group must lie between kGroupA and kGroupI.
  CButtonManager& GetManager(int group) { return managers_[group]; }
  GameSdk::Sound::CSoundEx& GetSoundTest(int k) { return tests_[k]; }
  CWindowSizePanel& GetWindowSizePanel() { return size_panel_; }
  // Unchecked as well: k runs from 0 to 20.
  GameSdk::Objects::CRotateFade2MotionTexture& GetTip(int k) { return tips_[k]; }
  // The reference points into the scene, so it must not be kept after the scene is destroyed.
  const GameSdk::Talk::CConfigData& GetSavedConfig() const { return saved_; }
  int GetVoicePanelState() const { return voice_panel_state_; }
  int GetVoicePanelOffset() { return voice_panel_counter_.GetValue(); }
  int GetPendingRestore() const { return pending_restore_; }
  bool IsDragging() const { return dragging_; }
  // Read this together with IsDragging: the index starts at 0, which is also the number of a real
  // slider.
  int GetDraggedSlider() const { return dragged_slider_; }
  int GetLoadCount() const { return load_count_; }
  // Returns null as long as no window has been created, so callers have to test it.
  CConfirmationWindow* GetConfirmationWindow() { return confirmation_; }
  // The knob's left edge and the track's rectangle of slider j on the screen.
  RECT SliderKnobRect(int slider);
  RECT SliderTrackRect(int slider);

 private:
  float _Scale();
  void _Load();
  void _Release();
  void _UpdateTips(int mouse_x, int mouse_y);
  bool _UpdateVoicePanel();
  void _UpdateDisplayButtons();
  void _UpdateTextButtons();
  void _UpdateVoiceButtons();
  void _UpdateSliderSteps();
  void _UpdateSoundTests();
  void _UpdateStartUpButton();
  void _UpdateSliders(int mouse_x, int mouse_y);
  void _UpdateVoicePanelButtons(bool no_pressed);
  void _UpdateSizePanel();
  void _ApplyChange();
  void _SetSoundTestVolumes();
  void _PlaySoundTest(int k);
  // The four wrappers fix the index of the shared routine: 0 BGM, 1 SE, 2 voice, 3 extra voice.
  // tests_ has to be filled in this order.
  void _PlayBgmTest() { _PlaySoundTest(0); }
  void _PlaySeTest() { _PlaySoundTest(1); }
  void _PlayVoiceTest() { _PlaySoundTest(2); }
  void _PlayExtraVoiceTest() { _PlaySoundTest(3); }
  void _SetSoundTestLockOuts();
  void _FreezeInput();
  // The parameter is a plain pointer despite its 10, so the compiler does not check the length;
  // the caller must pass ten flags.
  void _ApplyDisabled(const bool disabled[10]);
  void _DrawPicture(GameSdk::G3::CTextureMulti& picture, const D3DXMATRIX* scale, float x, float y, D3DCOLOR color);
  void _DrawSliders(const D3DXMATRIX* scale);
  bool _InSceneChange();

  GameSdk::Talk::CConfigData saved_;
  CConfirmationWindow* confirmation_ = nullptr;
  CMenuBar menu_bar_;

  // Members are destroyed in reverse order of declaration. With the textures declared first, the
  // buttons, effects and divided textures below go before the sheets do; keep that order when
  // adding members.
  GameSdk::G3::CTextureMulti background_;
  GameSdk::G3::CTextureMulti overlay_;
  GameSdk::G3::CTextureMulti frame_;
  GameSdk::G3::CTextureMulti emblem_texture_;
  GameSdk::G3::CTextureMulti band_;
  GameSdk::G3::CTextureMulti command_sheet_;
  GameSdk::G3::CTextureMulti command_effect_sheet_;
  GameSdk::G3::CTextureMulti headers_[4];
  GameSdk::G3::CTextureMulti display_sheet_;
  GameSdk::G3::CTextureMulti on_off_sheet_;
  GameSdk::G3::CTextureMulti text_sheet_;
  GameSdk::G3::CTextureMulti preset_sheet_;
  GameSdk::G3::CTextureMulti test_sheet_;
  GameSdk::G3::CTextureMulti step_sheet_;
  GameSdk::G3::CTextureMulti slider_back_;
  GameSdk::G3::CTextureMulti slider_fill_;
  GameSdk::G3::CTextureMulti slider_frame_;
  GameSdk::G3::CTextureMulti slider_knob_;
  GameSdk::G3::CTextureMulti digit_texture_;
  GameSdk::G3::CTextureMulti start_up_sheet_;
  GameSdk::G3::CTextureMulti tip_sheets_[4];
  GameSdk::G3::CTextureMulti voice_panel_picture_;
  GameSdk::G3::CTextureMulti voice_switch_sheet_;
  GameSdk::G3::CTextureMulti close_sheet_;

  // One manager for each Group value, indexed by that value.
  CButtonManager managers_[kGroupCount];
  GameSdk::Objects::CButton commands_[kCommands];
  GameSdk::Objects::CButton display_buttons_[kDisplayButtons];
  GameSdk::Objects::CButton text_buttons_[kTextButtons];
  GameSdk::Objects::CButton voice_buttons_[kVoiceButtons];
  GameSdk::Objects::CButton test_buttons_[kSoundTests];
  GameSdk::Objects::CButton step_buttons_[kSliderSteps];
  GameSdk::Objects::CButton start_up_button_;
  GameSdk::Objects::CButton voice_switches_[kVoiceSwitches];
  GameSdk::Objects::CButton close_button_;
  // Same size as commands_, so effect k goes with command k.
  GameSdk::Objects::CRotateFade2MotionTexture command_effects_[kCommands];
  GameSdk::Objects::CRotateFade2MotionTexture tips_[kTips];
  GameSdk::Sound::CSoundEx tests_[kSoundTests];
  GameSdk::Objects::CDivideTexture emblem_;
  GameSdk::Objects::CDivideTexture digits_;

  bool dragging_ = false;
  int dragged_slider_ = 0;
  // Starts at -1, outside the non-negative values; pending_restore_ below starts the same way.
  int voice_panel_state_ = -1;
  LumoGameSDK4th::Base::Math::CQuadraticCounter voice_panel_counter_;
  int pending_restore_ = -1;
  CWindowSizePanel size_panel_;
  LumoGameSDK4th::Base::Math::CLinearCounter emblem_turn_;
  bool emblem_started_ = false;
  LumoGameSDK4th::Base::Math::CRandom random_;
  bool listening_ = false;
  int load_count_ = 0;
};
