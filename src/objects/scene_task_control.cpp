/*
 * Queues scene commands and runs them at the start of Update, before the tasks of the control are
 * updated. Each scene's number serves as both its task id and its factory kind, so removing,
 * suspending and resuming need only the number. The current number, the has-current flag and the
 * call stack change as commands run, not when they are queued. The transition flag covers the time
 * between a request and the run of the queue.
 */
#include "objects/scene_task_control.h"

#include <algorithm>

#include "core/debug_print.h"

namespace LumoGameSDK4th::GameBase {

CSceneTaskControl::~CSceneTaskControl() {
  // The tasks go first, so a command queued while they are cleared is dropped with the rest of the
  // queue.
  control_.Clear();
  queue_.clear();
  call_stack_.clear();
  has_current_ = false;
  current_ = 0;
  transition_requested_ = false;
}

namespace {

bool CommandStartsScene(const SceneCommand& command) {
  switch (command.kind) {
    case SceneCommand::kChange:
    case SceneCommand::kCall:
    case SceneCommand::kCallKeepAlive:
    case SceneCommand::kReturn:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Runs commands until the queue ends or a seventeenth scene start comes up. That command is not
// run: it and those behind it stay for the next Update. With 20 changes queued, 16 run now and 4
// remain.
void CSceneTaskControl::Update() {
  // By index: a scene made here may queue more commands from its Init, and they run too.
  std::size_t i = 0;
  for (int starts = 0; i < queue_.size(); ++i) {
    // A copy, because a scene's Init may push to the queue and move its storage while the command
    // is in use.
    const SceneCommand command = queue_[i];
    if (CommandStartsScene(command) && ++starts > kMaxSceneStartsPerUpdate) break;
    _Run(command);
  }
  if (i < queue_.size()) {
    if (!chain_cut_reported_) {
      Base::Auxiliary::DebugPrint("CSceneTaskControl::Update() 1フレームのシーン開始が%d回を超えました : シーン %d",
                                  kMaxSceneStartsPerUpdate, current_);
    }
    chain_cut_reported_ = true;
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(i));
    // A transition among the commands already run no longer counts as requested, so the flag is
    // worked out again from those left.
    transition_requested_ = std::any_of(queue_.begin(), queue_.end(), [](const SceneCommand& c) {
      return c.kind == SceneCommand::kStartTransition;
    });
  } else {
    chain_cut_reported_ = false;
    queue_.clear();
    transition_requested_ = false;
  }
  control_.Update();
}

void CSceneTaskControl::_RemoveCurrent() {
  if (has_current_) control_.RemoveTaskById(current_);
}

void CSceneTaskControl::_StartScene(int scene) {
  // A number the factory cannot make (or that is live already) leaves no new scene, but it is
  // the current number all the same.
  control_.CreateNextTask(scene, scene, factory_);
  current_ = scene;
  has_current_ = true;
}

// Without a current scene nothing is pushed, so the return from such a call finds no caller. The
// keepAlive flag stored here later decides between resuming the caller and making it again.
void CSceneTaskControl::_PushCurrent(bool keepAlive) {
  if (!has_current_) return;
  call_stack_.push_back({current_, keepAlive});
  if (keepAlive) {
    control_.SuspendTaskByIdAtTransition(current_);
  } else {
    control_.RemoveTaskById(current_);
  }
}

void CSceneTaskControl::_Run(const SceneCommand& command) {
  switch (command.kind) {
    case SceneCommand::kChange:
      if (command.scenes.empty()) return;
      _RemoveCurrent();
      _StartScene(command.scenes.front());
      return;
    case SceneCommand::kCall:
    case SceneCommand::kCallKeepAlive:
      // An empty list leaves the caller running and the stack untouched.
      if (command.scenes.empty()) return;
      _PushCurrent(command.kind == SceneCommand::kCallKeepAlive);
      // The scenes before the last one wait on the stack, to be made when their turn comes.
      for (std::size_t i = 0; i + 1 < command.scenes.size(); ++i) call_stack_.push_back({command.scenes[i], false});
      _StartScene(command.scenes.back());
      return;
    case SceneCommand::kReturn: {
      _RemoveCurrent();
      // A return with no caller still ends the current scene. The old number stays in current_, so
      // has_current_ must be asked first.
      if (call_stack_.empty()) {
        has_current_ = false;
        return;
      }
      const SceneCallStackEntry top = call_stack_.back();
      call_stack_.pop_back();
      current_ = top.scene;
      has_current_ = true;
      if (top.keepAlive) {
        control_.ResumeTaskByIdAtTransition(top.scene);
      } else {
        control_.CreateNextTask(top.scene, top.scene, factory_);
      }
      return;
    }
    case SceneCommand::kClear:
      control_.RemoveAllTasks();
      call_stack_.clear();
      has_current_ = false;
      return;
    case SceneCommand::kStartTransition:
      control_.StartTransition(command.transitionKind, command.frames);
      return;
    case SceneCommand::kEndTransition:
      control_.EndTransition();
      return;
    default:
      return;
  }
}

void CSceneTaskControl::ChangeScene(int scene) { queue_.push_back({SceneCommand::kChange, {scene}}); }
void CSceneTaskControl::CallScene(int scene) { queue_.push_back({SceneCommand::kCall, {scene}}); }
void CSceneTaskControl::CallSceneKeepAlive(int scene) { queue_.push_back({SceneCommand::kCallKeepAlive, {scene}}); }
void CSceneTaskControl::ReturnScene() { queue_.push_back({SceneCommand::kReturn, {}}); }

void CSceneTaskControl::CallSceneList(const std::vector<int>& scenes) {
  queue_.push_back({SceneCommand::kCall, std::vector<std::int32_t>(scenes.begin(), scenes.end())});
}

bool CSceneTaskControl::StartTransition(int kind, int frames) {
  // Set at once, so IsChangingScene answers true even before the queued command has run.
  transition_requested_ = true;
  queue_.push_back({SceneCommand::kStartTransition, {}, kind, frames});
  return true;
}

void CSceneTaskControl::ClearQueuedCommands() {
  queue_.clear();
  transition_requested_ = false;
}

bool CSceneTaskControl::IsChangingScene() { return control_.IsInTransition() || transition_requested_; }

void CSceneTaskControl::ClearCallStack() {
  // A kept-alive caller is a suspended task that no return would resume once its entry is gone, so
  // it is erased with the entry.
  for (const SceneCallStackEntry& entry : call_stack_)
    if (entry.keepAlive) control_.EraseTaskById(entry.scene);
  call_stack_.clear();
}

}  // namespace LumoGameSDK4th::GameBase
