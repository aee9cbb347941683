// The game's modal yes/no question (quit, back to the title, save, load, the first start, back
// to the last choice). The texts are strips of one picture; the window picks the strip by kind.
// A scene owns one (new in its Init, given the CApp, deleted with the scene), and:
//   window->Open(kConfirmQuit);
//   // every frame, while window->GetState() != kClosed, instead of its own buttons:
//   window->UpdateMouse(click, x, y);  window->Update();   // and window->Draw() after its own
//   if (window->GetState() == kOpen && window->GetAnswer() == kAnswerYes) ...carry out...
//   if (window->GetState() == kOpen && window->GetAnswer() == kAnswerNo) window->Close();
// The window never closes by itself after an answer, and takes one answer per opening. With
// confirmations switched off (config 14 = 0) Open answers yes at once and nothing is shown.
//
// Frames on the fixed clock: opening, the panels fly in over 10 updates (the second half starts
// 5 updates after the first and moves from the update after it was started), then the message
// and buttons appear under a white flash fading over 20 updates: open after 35 updates. Closing
// takes 15 updates (each closing test is made after that update's counters have advanced).
#pragma once

#include "app/game_window.h"
#include "audio/sound_ex.h"
#include "core/counter.h"
#include "game/game_common.h"
#include "gfx3d/texture_multi.h"
#include "objects/button.h"
#include "objects/divide_texture.h"
#include "objects/task.h"

class CApp;
namespace LumoGameSDK4th::GameLibrary {
class CConfigData;
}

// Question kinds of CConfirmationWindow::Open.
enum ConfirmationKind : int {
  kConfirmQuit = 0,
  kConfirmTitle = 1,
  kConfirmLoad = 2,
  kConfirmSaveEmpty = 3,
  kConfirmOverwrite = 4,
  kConfirmBackSelection = 5,
  kConfirmFirstStart = 6,
};

// The animated decoration behind the question: two halves sliding in from the upper left and
// the upper right with their sounds.
struct ConfirmationPanels {
  enum Mode { kIdle = -1, kOpening = 0, kClosing = 1 };
  GameSdk::Talk::CConfigData* config = nullptr;
  GameSdk::G3::CTextureMulti texture;
  GameSdk::Objects::CDivideTexture cells;
  bool running = false;
  bool done = false;
  bool half_running[2] = {false, false};
  LumoGameSDK4th::Base::Math::CQuadraticCounter offset[2];
  LumoGameSDK4th::Base::Math::CQuadraticCounter alpha[2];
  GameSdk::Sound::CSoundEx move_sound;    // a half starts moving
  GameSdk::Sound::CSoundEx arrive_sound;  // the opening has finished
  int mode = kIdle;

  void StartOpen(GameSdk::Talk::CConfigData* configData);
  void StartClose();
  void Update();
  void Release();
};

class CConfirmationWindow : public GameSdk::Objects::ITask, public GameSdk::AppFrame::mediator<CApp> {
 public:
  enum State { kClosed = 0, kOpening = 1, kOpen = 2, kClosing = 3 };
  enum Answer { kAnswerNone = -1, kAnswerYes = 0, kAnswerNo = 1 };
  static constexpr int kStrips = 7;
  static constexpr int kFlashStart = 200;

  explicit CConfirmationWindow(CApp* owner);
  ~CConfirmationWindow() override;
  CConfirmationWindow(const CConfirmationWindow&) = delete;
  CConfirmationWindow& operator=(const CConfirmationWindow&) = delete;

  // Ignored while opening or open. A kind outside 0..6 keeps the previous strip and layout.
  void Open(int kind);
  // Ignored while closed or closing.
  void Close();
  bool IsFading() const { return state_ == kOpening || state_ == kClosing; }
  // While open and unanswered the buttons get the mouse, else the off-screen point.
  void UpdateMouse(int click, int x, int y);
  int GetState() const { return state_; }
  int GetAnswer() const { return answer_; }
  int GetKind() const { return kind_; }
  int GetStrip() const { return strip_; }
  GameSdk::Objects::CButton& GetButton(int i) { return buttons_[i != 0 ? 1 : 0]; }
  // For the owner's checks of the animation.
  ConfirmationPanels& GetPanels() { return panels_; }
  int GetFlashValue() { return flash_phase_ == 10 ? flash_.GetValue() : 0; }
  int GetAlphaValue() { return alpha_.GetValue(); }

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

 private:
  bool _ConfirmationsOn() const;
  float _Scale() const;
  void _SetHitRects();
  void _ReleasePictures();

  GameSdk::G3::CTextureMulti message_texture_;
  GameSdk::G3::CTextureMulti button_texture_;
  GameSdk::Objects::CButton buttons_[2];
  int kind_ = 0;
  int state_ = kClosed;
  LumoGameSDK4th::Base::Math::CLinearCounter alpha_;
  int answer_ = kAnswerNone;
  int strip_ = 0;
  int layout_ = 1;
  int content_alpha_ = 0;
  ConfirmationPanels panels_;
  LumoGameSDK4th::Base::Math::CQuadraticCounter flash_;
  int flash_phase_ = -1;
  int flash_start_ = kFlashStart;
};
