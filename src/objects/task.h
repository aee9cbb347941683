// A task is anything that lives on screen for a while: a scene, a layer, a window, a motion
// texture. Controls call its entry points every frame and around its life; a factory makes
// tasks by kind for the controls that create them.
#pragma once

namespace LumoGameSDK4th::GameBase {

class ITask {
 public:
  // Once, right after the task was registered in a control.
  virtual void Init() = 0;
  virtual void Update() = 0;
  virtual void Draw() = 0;
  // After the graphics device was restored.
  virtual void Restore() = 0;
  // The suspend count went from 0 to 1 / back to 0.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Once, before the control lets go of the task.
  virtual void Terminate() = 0;
  // The draw for a capture of the screen (save thumbnails).
  virtual void DrawCapture() { Draw(); }
  virtual ~ITask() = default;
};

class ITaskFactory {
 public:
  // Null when the kind cannot be made.
  virtual ITask* CreateTask(int kind) = 0;
  virtual void DestroyTask(ITask* task) = 0;
  virtual ~ITaskFactory() = default;
};

}  // namespace LumoGameSDK4th::GameBase
