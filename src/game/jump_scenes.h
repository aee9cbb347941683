// The jump scenes: short scenes that fade the sound out over 1000 ms, keep the screen black and,
// once the transition that brought them in has ended, request their target once.
#pragma once

#include "game/game_task.h"

class CJumpSceneBase : public IGameTask {
 public:
  // kFadeMusic fades the background music alone. kFadeReplay also stops the main talk system's
  // sounds, and kFadeAll stops those of both talk systems and empties the call stack.
  enum FadeKind { kFadeMusic, kFadeAll, kFadeReplay };
  CJumpSceneBase(FadeKind fade, int target, bool reset_talk, int frames)
      : fade_(fade), target_(target), reset_talk_(reset_talk), frames_(frames) {}
  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override { EmptyMethod(); }
  void Suspend() override { EmptyMethod(); }
  void Resume() override { EmptyMethod(); }
  void Terminate() override { EmptyMethod(); }

  // Whether the hand-over was requested.
  bool HasHandedOver() const { return handed_over_; }

 private:
  FadeKind fade_;
  int target_;  // -1: the exit
  // Set for the title and the two restore jumps, whose targets must not inherit a running script.
  bool reset_talk_;
  // Transition length handed to JumpScene along with the target.
  int frames_;
  // Is not cleared again, so one scene object makes one request; a new jump needs a new object.
  bool handed_over_ = false;
};

// The negative target makes Update quit the application, so the 0 frames are not read.
class CJumpToExitScene : public CJumpSceneBase {
 public:
  CJumpToExitScene() : CJumpSceneBase(kFadeMusic, -1, false, 0) {}
};
class CJumpToTitleScene : public CJumpSceneBase {
 public:
  // 60 frames, twice the length of the jumps into the game.
  CJumpToTitleScene() : CJumpSceneBase(kFadeAll, SceneId_Title, true, 60) {}
};
class CJumpToGameMainScene : public CJumpSceneBase {
 public:
  CJumpToGameMainScene() : CJumpSceneBase(kFadeMusic, SceneId_GameMain, false, 30) {}
};
class CJumpToGameMainPlayViewScene : public CJumpSceneBase {
 public:
  // Keeps the call stack, unlike the restore jumps, so the scenes below the replay survive.
  CJumpToGameMainPlayViewScene() : CJumpSceneBase(kFadeReplay, SceneId_GameMainPlayView, false, 30) {}
};
class CJumpToGameMainSkipTitleScene : public CJumpSceneBase {
 public:
  CJumpToGameMainSkipTitleScene() : CJumpSceneBase(kFadeMusic, SceneId_GameMainSkipTitle, false, 30) {}
};
class CJumpToGameMainRestoreScene : public CJumpSceneBase {
 public:
  CJumpToGameMainRestoreScene() : CJumpSceneBase(kFadeAll, SceneId_GameMainRestore, true, 30) {}
};
class CJumpToGameMainRestoreSelectionScene : public CJumpSceneBase {
 public:
  CJumpToGameMainRestoreSelectionScene() : CJumpSceneBase(kFadeAll, SceneId_GameMainRestoreSelection, true, 30) {}
};
class CJumpToGameMainTrial : public CJumpSceneBase {
 public:
  CJumpToGameMainTrial() : CJumpSceneBase(kFadeMusic, SceneId_GameMainTrial, false, 30) {}
};
