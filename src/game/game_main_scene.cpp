/*
 * Runs the story as a loop between inner tasks and the scenario director. Init sets up the play
 * state from the flags; a restore starts its inner task at once, while a scene replay or a plain
 * new game only sets the scenario step and leaves the first task to RunScenario, reached from
 * Update. StartInnerTask and PlayScriptInTask record the task id in system 100, which is what a
 * later restore reads to reopen the same task. The play state and the talk systems belong to the
 * application and are shared with the other scenes.
 */
#include "game/game_main_scene.h"

#include "core/debug_print.h"
#include "game/app.h"
#include "game/game_choice_scene.h"
#include "game/game_talk_scene.h"
#include "game/game_staff_roll_scene.h"
#include "talk/talk_message_manager.h"
#include "game/unit_seed.h"

IGameMainTask::~IGameMainTask() = default;

namespace {

CGameMainSceneFactory::TaskMaker& MainTaskMaker() {
  static CGameMainSceneFactory::TaskMaker maker;
  return maker;
}

}  // namespace

void CGameMainSceneFactory::SetTaskMaker(TaskMaker maker) { MainTaskMaker() = std::move(maker); }

GameSdk::Objects::ITask* CGameMainSceneFactory::CreateTask(int id) {
  IGameMainTask* task = MainTaskMaker() ? MainTaskMaker()(id) : nullptr;
  if (task == nullptr && (id == GameMainTaskId_Talk || id == GameMainTaskId_PlayViewTalk)) {
    task = new CGameTalkScene(id == GameMainTaskId_PlayViewTalk);
  }
  if (task == nullptr && id == GameMainTaskId_Selection) task = new CGameSelectionScene;
  if (task == nullptr && id == GameMainTaskId_StaffRoll) task = new CGameStaffRollScene;
  if (task == nullptr) {
    GameSdk::Aux::DebugPrint("CGameMainSceneFactory::CreateTask() no task for inner id %d", id);
    return nullptr;
  }
  // The tasks are built with a null mediator, so they can reach the scene only from here on, not
  // in their constructors.
  task->SetMediator(GetMediator());
  return task;
}

void CGameMainSceneFactory::DestroyTask(GameSdk::Objects::ITask* task) { delete task; }

CGameMainScene::CGameMainScene(const GameMainSceneFlags& flags)
    : flags_(flags),
      factory_(std::make_unique<CGameMainSceneFactory>(this)),
      inner_(std::make_unique<GameSdk::Objects::CSceneTaskControl>()) {
  inner_->SetSceneFactory(factory_.get());
  inner_->GetTaskControl()->SetTransFactory(&trans_factory_);
}

CGameMainScene::~CGameMainScene() {
  CApp* app = GetMediator();
  if (app != nullptr) {
    if (flags_.playView) {
      --app->m_PlayViewSceneCount;
      app->m_ConfigData.SetGlobalData(201, 0);
    } else {
      --app->m_GameMainSceneCount;
    }
    // Whatever looks for the running game (a size change, the menus) must not find a freed one.
    if (app->m_CurrentGameMainScene == this) app->m_CurrentGameMainScene = nullptr;
  }
  // The inner control was given plain pointers to factory_ and trans_factory_, so it has to go
  // while both still exist; left to member order, trans_factory_ would be destroyed first.
  inner_.reset();
  factory_.reset();
}

GameSdk::Talk::CGameData& CGameMainScene::Data() { return GetMediator()->m_GameData; }
GameSdk::Talk::CTalkManager* CGameMainScene::MainTalk() { return GetMediator()->m_TalkManager.get(); }

namespace {

void ResetForPlay(GameSdk::Talk::CTalkManager* talk) {
  if (talk == nullptr) return;
  talk->Reset();
  talk->SetSkipMode(false);
  talk->SetAutoMode(false);
}

// Leaves out the Reset of ResetForPlay, because the restore paths have just loaded the talk system
// with SetData.
void ModesOff(GameSdk::Talk::CTalkManager* talk) {
  if (talk == nullptr) return;
  talk->SetSkipMode(false);
  talk->SetAutoMode(false);
}

}  // namespace

void CGameMainScene::Init() {
  CApp* app = GetMediator();
  if (!flags_.playView) {
    app->m_CurrentGameMainScene = this;
    ++app->m_GameMainSceneCount;
  }
  // The flags are tested by rank: a scene replay wins over restoreSelection, that over restore,
  // and a new game is what remains.
  if (flags_.playView) {
    ResetForPlay(MainTalk());
    if (app->m_PlayViewTalkManager) {
      ResetForPlay(app->m_PlayViewTalkManager.get());
      app->m_PlayViewTalkManager->CloseLog();
      app->m_PlayViewTalkManager->GetMessageManager()->RequestHideWindow();
    }
    app->m_GameData.Clear();
    app->m_SelectionGameData.Clear();
    // Set after the Clear, since the step is itself a value of the play state being cleared.
    SetStep(app->m_ConfigData.GetGlobalData(202));
    ++app->m_PlayViewSceneCount;
    return;
  }
  if (flags_.restoreSelection) {
    RestoreSelection();
    ModesOff(MainTalk());
    return;
  }
  if (flags_.restore) {
    RestoreGame();
    ModesOff(MainTalk());
    return;
  }
  app->m_GameData.Clear();
  app->m_SelectionGameData.Clear();
  ResetForPlay(MainTalk());
  if (flags_.trial) {
    SetStep(5000);
  } else if (flags_.skipTitle) {
    SetStep(1000);
    Data().SetScenarioInt(kScenarioRoute, 1);
  } else {
    SetStep(0);
    Data().SetScenarioInt(kScenarioRoute, 0);
  }
  // The test seam's inner task (the staff roll): once, for the first new game.
  if (app->m_StartInnerTaskId != 0) {
    const int inner = app->m_StartInnerTaskId;
    app->m_StartInnerTaskId = 0;
    StartInnerTask(inner);
  }
}

void CGameMainScene::Update() {
  // The inner task runs first and may call RunScenario itself when it ends. Scene id 0 counts as
  // no task; the transition test then keeps the director from being asked again while a change is
  // under way.
  inner_->Update();
  if (inner_->HasCurrentScene() && inner_->GetCurrentScene() != 0) return;
  if (!IsAnyTransition()) RunScenario();
}

void CGameMainScene::Draw() {
  GetMediator()->m_DrawFrame.Clear(0xFF000000u);
  inner_->Draw();
}

void CGameMainScene::Restore() { inner_->Restore(); }

void CGameMainScene::StartInnerTask(int id) {
  Data().SetSystemInt(kSystemTaskId, id);
  inner_->ChangeScene(id);
  inner_->StartTransition(0, 0);
}

void CGameMainScene::PlayScriptInTask(const char* file) {
  CApp* app = GetMediator();
  GameSdk::Talk::CTalkManager* talk = MainTalk();
  int task = GameMainTaskId_Talk;
  if (flags_.playView) {
    talk = app->m_PlayViewTalkManager.get();
    task = GameMainTaskId_PlayViewTalk;
  }
  // The script is started before the change of task, and the change goes ahead even when the talk
  // system is null or the script failed.
  if (talk != nullptr && !talk->PlayScript(file)) {
    GameSdk::Aux::DebugPrint("CGameMainScene::PlayScriptInTask() %s could not be played", file);
  }
  Data().SetSystemInt(kSystemTaskId, task);
  inner_->ChangeScene(task);
  inner_->StartTransition(0, 0);
}

bool CGameMainScene::IsAnyTransition() {
  // A change that is requested but not yet running counts too, as does one between the
  // application's own scenes.
  if (inner_->GetTaskControl()->IsInTransition() || inner_->IsTransitionRequested()) return true;
  return GetMediator()->IsSceneTransition();
}

void CGameMainScene::CommitPendingPoints() {
  GameSdk::Talk::CGameData& data = Data();
  for (int i = 300; i < 400; ++i) {
    const int32_t pending = data.GetSystemInt(i);
    if (pending == 0) continue;
    // With 7 in system 205 and 2 in system 305, this leaves 9 in 205. Zeroing the pending entry
    // afterwards keeps a second call from adding the points again.
    data.SetSystemInt(i - 100, data.GetSystemInt(i - 100) + pending);
    data.SetSystemInt(i, 0);
  }
}

void CGameMainScene::AdvanceStep() { SetStep(GetStep() + 1); }
void CGameMainScene::SetStep(int step) { Data().SetSystemInt(kSystemScenarioStep, step); }
int CGameMainScene::GetStep() { return Data().GetSystemInt(kSystemScenarioStep); }
