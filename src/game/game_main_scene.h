// The main game scene (scene ids 14-19): it runs the story's in-game tasks one at a time in a
// scene control of its own (talk 1, replay talk 2, choice 3, staff roll 4) and, whenever none
// runs, asks the scenario director (RunScenario) for the next. The play state it walks is the
// application's m_GameData; the choice snapshot is m_SelectionGameData.
//
// An in-game task derives from IGameMainTask and reaches this scene through GetMediator():
//   when its work is done:   GetMediator()->CommitPendingPoints(); GetMediator()->RunScenario();
//   before a size change:    GetMediator()->StoreTalkState(); (then the working files)
//   at a choice's pick:      GetMediator()->TakeChoiceSnapshot(); (then system 131 := pick)
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/game_task.h"
#include "objects/scene_task_control.h"
#include "transitions/trans3d_factory.h"

namespace LumoGameSDK4th::GameLibrary {
class CGameData;
class CTalkManager;
}  // namespace LumoGameSDK4th::GameLibrary

struct GameMainSceneFlags {
  bool playView = false;
  bool restore = false;
  bool restoreSelection = false;
  bool skipTitle = false;
  bool trial = false;
};

enum GameMainTaskId : int {
  GameMainTaskId_Talk = 1,
  GameMainTaskId_PlayViewTalk = 2,
  GameMainTaskId_Selection = 3,
  GameMainTaskId_StaffRoll = 4,
};

// Play-state values the story uses (system n / scenario n of CGameData).
enum GameDataIndex : int {
  kSystemRestoreFlagIndex = 6,
  kSystemSelectionValid = 90,
  kSystemTaskId = 100,
  kSystemScenarioStep = 101,
  kSystemChoiceCount = 130,
  kSystemChoicePick = 131,
  kSystemChoiceColumn0 = 140,
  kSystemChoiceColumn1 = 141,
  kSystemStringChoicePicture = 100,
  kScenarioRoute = 5000,
  kScenarioPoints = 5001,
};

class CGameMainScene;

class IGameMainTask : public GameSdk::Objects::ITask, public GameSdk::AppFrame::mediator<CGameMainScene> {
 public:
  IGameMainTask() : GameSdk::AppFrame::mediator<CGameMainScene>(nullptr) {}
  ~IGameMainTask() override;
};

// Makes the in-game tasks by inner id: 1 and 2 the talk scene (main and replay talk system), 3
// the choice scene, 4 the staff roll; any other id gives null and one debug line. A maker,
// when set, is asked first (tests put stand-ins in); a null from it falls back to the real
// tasks.
class CGameMainSceneFactory : public GameSdk::Objects::ITaskFactory,
                              public GameSdk::AppFrame::mediator<CGameMainScene> {
 public:
  using TaskMaker = std::function<IGameMainTask*(int id)>;
  explicit CGameMainSceneFactory(CGameMainScene* owner) : GameSdk::AppFrame::mediator<CGameMainScene>(owner) {}
  GameSdk::Objects::ITask* CreateTask(int id) override;
  void DestroyTask(GameSdk::Objects::ITask* task) override;
  // Process-wide; an empty maker removes it.
  static void SetTaskMaker(TaskMaker maker);
};

class CGameMainScene : public IGameTask {
 public:
  explicit CGameMainScene(const GameMainSceneFlags& flags);
  ~CGameMainScene() override;

  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override { EmptyMethod(); }
  void Resume() override { EmptyMethod(); }
  void Terminate() override { EmptyMethod(); }

  const GameMainSceneFlags& GetFlags() const { return flags_; }
  GameSdk::Objects::CSceneTaskControl* GetInnerSceneControl() { return inner_.get(); }

  // system 100 := id; the inner scene control changes to it at once.
  void StartInnerTask(int id);
  // Starts the script in the main talk system (replay talk system in a scene replay) and its
  // talk task. A script that does not open is reported and passed over.
  void PlayScriptInTask(const char* file);
  bool IsAnyTransition();
  // Moves the pending points of system 300-399 onto system 200-299.
  void CommitPendingPoints();

  // The scenario director: does what the step of the play state asks (see scenario.cpp).
  void RunScenario();
  void AdvanceStep();
  void SetStep(int step);
  int GetStep();

  // Snapshots and restores of the play state (see game_snapshot.cpp).
  void StoreTalkState();
  void TakeChoiceSnapshot();
  void RestoreGame();
  void RestoreSelection();
  // Writes the 154 x 87 thumbnail of the capture draw; false when none was written.
  bool WriteThumbnail(const char* path);
  void ReturnFromPlayView();

  // The working files of a window-size change and of a scene replay, in the user data folder.
  static std::string GetWorkingFilePath(const char* name);

 private:
  GameSdk::Talk::CGameData& Data();
  GameSdk::Talk::CTalkManager* MainTalk();
  // Raises the restore flag of global (100 + index), when that is a global.
  void RaiseRestoreFlag(int index);
  // True when the row ran; `again` is set when the next step follows at once.
  bool RunScenarioStep(int step, bool& again);
  void ModesOffForStaffRoll();

  GameMainSceneFlags flags_;
  std::unique_ptr<CGameMainSceneFactory> factory_;
  std::unique_ptr<GameSdk::Objects::CSceneTaskControl> inner_;
  GameSdk::G3::CTrans3DFactory trans_factory_;
};
