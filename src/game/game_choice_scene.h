// The choice scene: the main game scene's inner task 3. The director leaves the choice in the
// play state (system 130 the option count, 131 the picture's column count, 140 + i the column
// of option i, string 100 the picture); the scene shows the options as buttons over the talk
// picture with a flying decoration, a dark backdrop and a white flash, records the pick in
// system 131 (the option's position), takes the choice snapshot and calls the director again
// once its closing animation has run. The message window and its buttons work meanwhile.
//
// Frames on the fixed clock: the decoration flies in over 20 updates, then the plate and the
// buttons appear under a flash fading from 200 over 20 updates (choosing from the 40th update;
// clicks count from the next); a pick closes the decoration over 10 updates and the rest over
// 15, and the director is called on the 15th. Each end test comes after that update's counters
// have advanced.
#pragma once

#include <memory>
#include <vector>

#include "audio/sound_ex.h"
#include "core/counter.h"
#include "game/button_manager.h"
#include "game/change_window.h"
#include "game/confirmation_window.h"
#include "game/game_main_scene.h"
#include "gfx3d/texture_multi.h"
#include "objects/button.h"
#include "objects/divide_texture.h"
#include "talk/game_data.h"

// The decoration behind the options: per panel a left and a right half that turn, slide and
// fade in (and apart and out at the pick).
struct SelectionPanels {
  enum Mode { kIdle = -1, kOpening = 0, kClosing = 1 };
  GameSdk::G3::CTextureMulti texture;
  GameSdk::Objects::CDivideTexture cells;
  bool running = false;
  bool done = false;
  bool half_moving[2] = {false, false};
  int count = 0;
  std::vector<std::pair<float, float>> positions;
  LumoGameSDK4th::Base::Math::CQuadraticCounter offset[2];
  LumoGameSDK4th::Base::Math::CQuadraticCounter angle[2];  // hundredths of a degree
  LumoGameSDK4th::Base::Math::CLinearCounter alpha[2];
  int chosen = -1;
  GameSdk::Sound::CSoundEx fly_sound;
  GameSdk::Sound::CSoundEx arrive_sound;
  int mode = kIdle;
  GameSdk::Talk::CConfigData* config = nullptr;

  void Start(int panels, GameSdk::Talk::CConfigData* configData);
  void StartClose(int panel);
  void Update();
  void Draw(float s);
  void Release();
};

class CGameSelectionScene : public IGameMainTask, public IChangeWindow {
 public:
  enum State { kNone = 0, kAppearing = 1, kChoosing = 2, kClosing = 3, kDone = 4 };
  static constexpr int kMaxOptions = 2;

  CGameSelectionScene() = default;
  ~CGameSelectionScene() override;
  CGameSelectionScene(const CGameSelectionScene&) = delete;
  CGameSelectionScene& operator=(const CGameSelectionScene&) = delete;

  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override {}
  void DrawCapture() override;

  void OnBeforeChangeWindow() override;
  void OnAfterChangeWindow() override;

  // For checks of the animation and the layout.
  int GetState() const { return state_; }
  int GetOptionCount() const { return option_count_; }
  GameSdk::Objects::CButton& GetOption(int i) { return options_.at(static_cast<size_t>(i)); }
  SelectionPanels& GetPanels() { return panels_; }
  int GetFadeValue() { return fade_.GetValue(); }
  int GetFlashValue() { return flash_phase_ == 10 ? flash_.GetValue() : 0; }
  int GetContentAlpha() const { return content_alpha_; }
  CConfirmationWindow* GetConfirmationWindow() const { return confirmation_.get(); }

 private:
  CApp* _App() const;
  GameSdk::Talk::CTalkManager* _Talk() const;
  bool _Replay() const;
  int _Slot(int kind) const;
  float _Scale() const;
  void _StopVoices();
  void _ResetQuestionButtons();
  void _ShowMessageWindow();
  void _SetUp();
  void _SetHitRects();
  // The message-window buttons; true when the update ends here.
  bool _MessageButtons();
  void _DrawOverlay();

  GameSdk::Talk::CGameData state_record_;
  GameSdk::Talk::CGameData selection_record_;
  std::unique_ptr<CConfirmationWindow> confirmation_;
  GameSdk::G3::CTextureMulti plate_;
  GameSdk::G3::CTextureMulti button_picture_;
  int option_count_ = 0;
  std::vector<GameSdk::Objects::CButton> options_;
  CButtonManager buttons_;
  LumoGameSDK4th::Base::Math::CLinearCounter fade_;
  int state_ = kNone;
  int content_alpha_ = 0;
  SelectionPanels panels_;
  LumoGameSDK4th::Base::Math::CQuadraticCounter flash_;
  int flash_start_ = 200;
  int flash_phase_ = 0;
  bool parked_ = false;
};
