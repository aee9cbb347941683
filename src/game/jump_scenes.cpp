/*
 * Turns scene ids into scene objects and runs the short scenes that sit between two real ones. A
 * jump scene silences sound in Init, paints the screen black in Draw and, in Update, waits for the
 * incoming transition to finish before it asks the application for the target. The jump classes
 * differ in their constructor arguments alone, so the four values held in CJumpSceneBase decide
 * what a jump does. The factory links a scene to the application before returning it, and
 * DestroyTask frees it.
 */
#include "game/jump_scenes.h"

#include "core/debug_print.h"
#include "game/app.h"
#include "game/begin_scenes.h"
#include "game/game_main_scene.h"
#include "game/menus/config_scene.h"
#include "game/menus/data_scene.h"
#include "game/menus/cg_view_scene.h"
#include "game/menus/inner_cg_view_scene.h"
#include "game/menus/music_room_scene.h"
#include "game/menus/play_view_scene.h"
#include "game/logo_scene.h"
#include "game/start_up_scene.h"
#include "game/title_scene.h"
#include "game/unit_seed.h"

IGameTask::~IGameTask() = default;

namespace {

// A null talk system is skipped, so callers can pass get() of an empty pointer. Sound kinds 0 to 2
// stop with a time of 1000, while the two voice stops take no time.
void StopTalkSounds(GameSdk::Talk::CTalkManager* talk) {
  if (talk == nullptr) return;
  for (int kind = 0; kind < 3; ++kind) talk->StopAllSoundOfKind(kind, 1000);
  talk->StopScriptVoice();
  talk->StopMsgVoice();
}

}  // namespace

void CJumpSceneBase::Init() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  // Clearing the call stack drops the scenes waiting underneath, so a jump to the title or to a
  // restored game leaves none of them to return to. The replay kind below keeps the stack and the
  // replay's own talk system.
  if (fade_ == kFadeAll) {
    if (app->m_SceneControl != nullptr) app->m_SceneControl->ClearCallStack();
    StopTalkSounds(app->m_TalkManager.get());
    StopTalkSounds(app->m_PlayViewTalkManager.get());
  } else if (fade_ == kFadeReplay) {
    StopTalkSounds(app->m_TalkManager.get());
  }
  app->m_BgmSound.FadeOutStop(1000);
}

void CJumpSceneBase::Update() {
  CApp* app = GetMediator();
  if (app == nullptr || handed_over_ || app->IsSceneTransition()) return;
  // Latched before the request, because Update can run again before the queued jump takes effect;
  // a second pass would reset the talk systems and request the target twice.
  handed_over_ = true;
  if (target_ < 0) {
    app->Quit();
    return;
  }
  // Comes before the jump request, so the target scene starts on talk systems that no longer hold
  // the old script.
  if (reset_talk_) {
    if (app->m_TalkManager) app->m_TalkManager->Reset();
    if (app->m_PlayViewTalkManager) app->m_PlayViewTalkManager->Reset();
  }
  app->JumpScene(target_, 1, frames_);
}

void CJumpSceneBase::Draw() {
  CApp* app = GetMediator();
  if (app != nullptr) app->m_DrawFrame.Clear(0xFF000000u);
}

// The caller owns the result. Constructors run while the mediator is still null, so work that
// needs the application belongs in Init, not in a scene's constructor.
GameSdk::Objects::ITask* CSceneFactory::CreateTask(int id) {
  IGameTask* task = nullptr;
  switch (id) {
    case SceneId_Begin: task = new CBeginScene; break;
    case SceneId_BeginScript: task = new CBeginScriptScene; break;
    case SceneId_Load: task = new CDataScene(true); break;
    case SceneId_Save: task = new CDataScene(false); break;
    case SceneId_CgView: task = new CCgViewScene; break;
    case SceneId_InnerCgView: task = new CInnerCgViewScene; break;
    case SceneId_SoundView: task = new CSoundViewScene; break;
    case SceneId_Config: task = new CConfigScene; break;
    case SceneId_PlayView: task = new CPlayViewScene; break;
    case SceneId_StartUp: task = new CStartUpScene; break;
    case SceneId_Logo: task = new CLogoScene; break;
    case SceneId_Title: task = new CTitleScene; break;
    case SceneId_GameMain: task = new CGameMainScene(GameMainSceneFlags{}); break;
    case SceneId_GameMainPlayView: task = new CGameMainScene(GameMainSceneFlags{.playView = true}); break;
    case SceneId_GameMainSkipTitle: task = new CGameMainScene(GameMainSceneFlags{.skipTitle = true}); break;
    case SceneId_GameMainRestore: task = new CGameMainScene(GameMainSceneFlags{.restore = true}); break;
    case SceneId_GameMainRestoreSelection: task = new CGameMainScene(GameMainSceneFlags{.restoreSelection = true}); break;
    case SceneId_GameMainTrial: task = new CGameMainScene(GameMainSceneFlags{.trial = true}); break;
    case SceneId_JumpToExit: task = new CJumpToExitScene; break;
    case SceneId_JumpToTitle: task = new CJumpToTitleScene; break;
    case SceneId_JumpToGameMain: task = new CJumpToGameMainScene; break;
    case SceneId_JumpToGameMainPlayView: task = new CJumpToGameMainPlayViewScene; break;
    case SceneId_JumpToGameMainSkipTitle: task = new CJumpToGameMainSkipTitleScene; break;
    case SceneId_JumpToGameMainRestore: task = new CJumpToGameMainRestoreScene; break;
    case SceneId_JumpToGameMainRestoreSelection: task = new CJumpToGameMainRestoreSelectionScene; break;
    case SceneId_JumpToGameMainTrial: task = new CJumpToGameMainTrial; break;
    default:
      // 2, 3 and ids outside the table have no scene.
      GameSdk::Aux::DebugPrint("CSceneFactory::CreateTask() no scene for id %d", id);
      return nullptr;
  }
  task->SetMediator(GetMediator());
  return task;
}

// The delete goes through ITask, which relies on its virtual destructor to reach the real scene
// class.
void CSceneFactory::DestroyTask(GameSdk::Objects::ITask* task) { delete task; }
