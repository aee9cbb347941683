// Scenes of the game: each is an IGameTask made by number through CSceneFactory and run by the
// application's scene control (CApp::m_SceneControl). A scene reaches the application's shared
// services through GetMediator(), which the factory sets before handing the scene out.
//
// Scenes change through the requests of CApp (queued; they take effect in the scene control's
// next Update):
//   GetMediator()->JumpScene(SceneId_JumpToTitle, 1, 30);  // replace this scene
//   GetMediator()->CallScene(SceneId_Config, 30);          // suspend this one, run Config on top
//   GetMediator()->ReturnScene();                          // back to the caller, fade of 30
// and ignore input while GetMediator()->IsSceneTransition() is true.
#pragma once

#include "app/game_window.h"
#include "game/game_common.h"
#include "objects/task.h"

class CApp;

enum SceneId : int {
  SceneId_Begin = 0,
  SceneId_BeginScript = 1,
  SceneId_StartUp = 4,
  SceneId_Logo = 5,
  SceneId_Title = 6,
  SceneId_Load = 7,
  SceneId_Save = 8,
  SceneId_CgView = 9,
  SceneId_InnerCgView = 10,
  SceneId_PlayView = 11,
  SceneId_SoundView = 12,
  SceneId_Config = 13,
  SceneId_GameMain = 14,
  SceneId_GameMainPlayView = 15,
  SceneId_GameMainSkipTitle = 16,
  SceneId_GameMainRestore = 17,
  SceneId_GameMainRestoreSelection = 18,
  SceneId_GameMainTrial = 19,
  SceneId_JumpToExit = 20,
  SceneId_JumpToTitle = 21,
  SceneId_JumpToGameMain = 22,
  SceneId_JumpToGameMainPlayView = 23,
  SceneId_JumpToGameMainSkipTitle = 24,
  SceneId_JumpToGameMainRestore = 25,
  SceneId_JumpToGameMainRestoreSelection = 26,
  SceneId_JumpToGameMainTrial = 27,
};

// The base of every scene of the game.
class IGameTask : public GameSdk::Objects::ITask, public GameSdk::AppFrame::mediator<CApp> {
 public:
  IGameTask() : GameSdk::AppFrame::mediator<CApp>(nullptr) {}
  ~IGameTask() override;
};

// Makes the scenes by id for the application's scene control. An id without a scene (2, 3 and
// those outside 0-27) gives null and one debug line naming it; the scene control then shows
// nothing, which the frame loop draws as a black frame.
class CSceneFactory : public GameSdk::Objects::ITaskFactory, public GameSdk::AppFrame::mediator<CApp> {
 public:
  explicit CSceneFactory(CApp* owner) : GameSdk::AppFrame::mediator<CApp>(owner) {}
  GameSdk::Objects::ITask* CreateTask(int id) override;
  void DestroyTask(GameSdk::Objects::ITask* task) override;
};
