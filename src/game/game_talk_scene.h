// The in-game talk scene: the main game scene's inner task 1 (the main talk system) and 2 (the
// scene replay's talk system). It plays the script the director started, routes the player's
// input to the talk system, turns the message-window buttons into actions (save, load,
// configuration, skip, auto, hide window, log, voice replay, back to the last choice, back to the
// title, exit), asks its yes/no questions through a CConfirmationWindow, and calls the director
// once the script has ended. Across a window-size change it parks the play state on disk.
#pragma once

#include <memory>

#include "game/change_window.h"
#include "game/confirmation_window.h"
#include "game/game_main_scene.h"
#include "talk/game_data.h"

namespace LumoGameSDK4th::GameLibrary {
class CTalkManager;
}

// The message-window button kinds the game acts on.
enum MsgButtonKind : int {
  MsgButton_Save = 0,
  MsgButton_Load = 1,
  MsgButton_QuickSave = 2,
  MsgButton_QuickLoad = 3,
  MsgButton_BackSelection = 4,
  MsgButton_Auto = 5,
  MsgButton_Skip = 6,
  MsgButton_HideWin = 7,
  MsgButton_Config = 8,
  MsgButton_Title = 9,
  MsgButton_Exit = 10,
  MsgButton_BackText = 11,
  MsgButton_NextText = 12,
  MsgButton_Voice = 13,
  MsgButton_GotoSystem = 14,
  MsgButton_ReturnSystem = 15,
  MsgButton_KindCount = 16,
};

// Config 25: set while the game is about to leave the talk (cleared by the talk scene).
constexpr int kConfigLeaveTalk = 25;

// Steps the talk and choice scenes share, on the talk system they drive.
namespace ingame {
// The talk system's slot of a button kind; -1 when the layout has none.
int MsgButtonSlot(GameSdk::Talk::CTalkManager* talk, int kind);
void StopVoices(GameSdk::Talk::CTalkManager* talk);
// Unselects "Title", "Exit" and "BackSelection".
void ResetQuestionButtons(GameSdk::Talk::CTalkManager* talk);
// The talk system held while busy or asking; the question gets this frame's click and mouse
// (none while busy) and its update.
void QuestionInput(CApp* app, GameSdk::Talk::CTalkManager* talk, CConfirmationWindow* question, bool busy);
// "BackSelection" usable exactly while the choice snapshot is valid; the cursor sound for each
// message-window button the mouse entered.
void FollowSnapshotAndHover(CApp* app, GameSdk::Talk::CTalkManager* talk, bool replay);
// A screen called over the scene, which stays alive underneath: decide sound, voices stopped.
void CallKeptAlive(CApp* app, GameSdk::Talk::CTalkManager* talk, int id);
}  // namespace ingame

class CGameTalkScene : public IGameMainTask, public IChangeWindow {
 public:
  explicit CGameTalkScene(bool replay) : replay_(replay) {}
  ~CGameTalkScene() override;
  CGameTalkScene(const CGameTalkScene&) = delete;
  CGameTalkScene& operator=(const CGameTalkScene&) = delete;

  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override {}
  // The save thumbnail: pictures, choices and messages; no square picture, no question.
  void DrawCapture() override;

  void OnBeforeChangeWindow() override;
  void OnAfterChangeWindow() override;

  CConfirmationWindow* GetConfirmationWindow() const { return confirmation_.get(); }
  bool IsDirectorCalled() const { return director_called_; }
  bool IsReplay() const { return replay_; }

 private:
  CApp* _App() const;
  GameSdk::Talk::CTalkManager* _Talk() const;
  // The talk system's slot of a button kind; -1 when the layout has none.
  int _Slot(int kind) const;
  void _StopVoices();
  void _ResetQuestionButtons();
  // The two button groups; true when the update ends here.
  bool _FirstGroup();
  void _SecondGroup();

  GameSdk::Talk::CGameData state_;
  GameSdk::Talk::CGameData selection_state_;
  bool replay_;
  std::unique_ptr<CConfirmationWindow> confirmation_;
  bool director_called_ = false;
  bool replay_exit_pending_ = false;
  // The working files of the last size change were written.
  bool parked_ = false;
};
