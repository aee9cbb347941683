// The game's doors into the script scene frame: scene 0 starts the scene script
// "pg\main.txt", scene 1 plays the script tool's ADV scripts. Each owns one frame and passes
// its task slots on to it; every screen shown is one of the frame's scenes.
#pragma once

#include <memory>

#include "game/game_task.h"
#include "scriptscenes/game_frame_with_script.h"

class CBeginSceneBase : public IGameTask {
 public:
  explicit CBeginSceneBase(bool scriptTool);
  ~CBeginSceneBase() override;
  void Init() override;
  void Update() override { frame_->Update(); }
  void Draw() override { frame_->Draw(); }
  void Restore() override { frame_->Restore(); }
  void Suspend() override { frame_->Suspend(); }
  void Resume() override { frame_->Resume(); }
  void Terminate() override { frame_->Terminate(); }
  LumoGameSDK4th::GameFrameWithScript::CGameFrameWithScript& GetFrame() { return *frame_; }

 private:
  bool script_tool_;
  std::unique_ptr<LumoGameSDK4th::GameFrameWithScript::CGameFrameWithScript> frame_;
};

// Scene 0.
class CBeginScene : public CBeginSceneBase {
 public:
  CBeginScene() : CBeginSceneBase(false) {}
};

// Scene 1.
class CBeginScriptScene : public CBeginSceneBase {
 public:
  CBeginScriptScene() : CBeginSceneBase(true) {}
};
