// The scene controller: the program's scenes run as tasks of one task control with
// transitions, each under its scene number. Scene code only queues commands (change, call,
// return, transition); the queue runs at the start of the controller's next Update, so a scene
// may ask to be replaced from inside its own Update or Draw. A call stack lets a called scene
// return to its caller, kept alive (suspended) or made again by the factory.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/task.h"
#include "objects/task_control_with_trans.h"

namespace LumoGameSDK4th::GameBase {

struct SceneCommand {
  enum Kind : std::int32_t {
    kChange = 0,
    kCall = 1,
    kCallKeepAlive = 2,
    kReturn = 3,
    kClear = 4,
    kStartTransition = 5,
    kEndTransition = 6,
  };
  std::int32_t kind = kChange;
  std::vector<std::int32_t> scenes;
  std::int32_t transitionKind = 0;
  std::int32_t frames = 0;
};

struct SceneCallStackEntry {
  std::int32_t scene = 0;
  // The caller was suspended, not removed.
  bool keepAlive = false;
};

class CSceneTaskControl : public ITask {
 public:
  // Scenes one Update starts at the most. A scene whose Init asks for another scene (a script
  // that jumps before it first suspends) is made in the same Update; a chain longer than this
  // (a scene that jumps to itself) goes on in the next Update instead of never ending this one.
  static constexpr int kMaxSceneStartsPerUpdate = 16;

  CSceneTaskControl() = default;
  ~CSceneTaskControl() override;
  CSceneTaskControl(const CSceneTaskControl&) = delete;
  CSceneTaskControl& operator=(const CSceneTaskControl&) = delete;

  void Init() override {}
  // Runs the queued commands, then the scenes.
  void Update() override;
  void Draw() override { control_.Draw(); }
  void Restore() override { control_.Restore(); }
  void Suspend() override { control_.Suspend(); }
  void Resume() override { control_.Resume(); }
  void Terminate() override {}
  void DrawCapture() override { control_.DrawCapture(); }

  virtual bool StartMotionBlur(int strength) { return control_.StartMotionBlur(strength); }
  virtual void FadeMotionBlur(int frames) { control_.FadeMotionBlur(frames); }
  virtual void StopMotionBlur() { control_.StopMotionBlur(); }
  virtual bool IsMotionBlurActive() { return control_.IsMotionBlurActive(); }

  // Scenes are made by kind = scene number; the factory is not owned.
  void SetSceneFactory(ITaskFactory* factory) { factory_ = factory; }
  ITaskFactory* GetSceneFactory() const { return factory_; }
  // For everything else: the transition factory, tasks that are not scenes, queries.
  CTaskControlWithTrans* GetTaskControl() { return &control_; }

  // The queueing operations; each takes effect at the next Update.
  void ChangeScene(int scene);
  // The caller ends and is made again when the called scene returns.
  void CallScene(int scene);
  // The caller is suspended and resumed when the called scene returns.
  void CallSceneKeepAlive(int scene);
  // One call of several scenes: the last one runs, the others go on the call stack in list
  // order above the caller, so that returns bring back the second-to-last first.
  void CallSceneList(const std::vector<int>& scenes);
  void ReturnScene();
  // The transition that shows the queued change. Always true.
  bool StartTransition(int kind, int frames);
  // Drops every queued command (a queued transition with them).
  void ClearQueuedCommands();

  // A transition runs, or one was queued and the queue has not run yet.
  bool IsChangingScene();
  bool IsTransitionRequested() const { return transition_requested_; }
  // Kept-alive callers go now; the others are forgotten.
  void ClearCallStack();
  bool HasCurrentScene() const { return has_current_; }
  int GetCurrentScene() const { return current_; }

 private:
  void _Run(const SceneCommand& command);
  void _RemoveCurrent();
  void _StartScene(int scene);
  // Pushes the current scene (when there is one) for a call.
  void _PushCurrent(bool keepAlive);

  ITaskFactory* factory_ = nullptr;
  CTaskControlWithTrans control_;
  std::vector<SceneCommand> queue_;
  // The top is the back.
  std::vector<SceneCallStackEntry> call_stack_;
  bool has_current_ = false;
  std::int32_t current_ = 0;
  bool transition_requested_ = false;
  // The cut chain was reported; a queue run to its end allows the next report.
  bool chain_cut_reported_ = false;
};

}  // namespace LumoGameSDK4th::GameBase
