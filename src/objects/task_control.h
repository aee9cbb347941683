// The plain task control: tasks in descending id order, updated from the highest id down and
// drawn from the lowest up (the highest id ends on top). It is a task itself, so controls nest.
// Tasks may add and remove tasks from inside any entry point: while a walk is running, new
// entries wait in a pending list and removed ones are only marked dead; both lists are settled
// by the flush at the edges of every walk.
#pragma once

#include <memory>
#include <vector>

#include "objects/task.h"
#include "objects/task_entry.h"

namespace LumoGameSDK4th::GameBase {

class CTaskControl : public ITask {
 public:
  CTaskControl() = default;
  ~CTaskControl() override;
  CTaskControl(const CTaskControl&) = delete;
  CTaskControl& operator=(const CTaskControl&) = delete;

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override { SuspendAllTasks(); }
  void Resume() override { ResumeAllTasks(); }
  void Terminate() override {}
  void DrawCapture() override;

  virtual void RemoveAllTasks();
  // False when a live entry has the id or the factory makes nothing for the kind.
  virtual bool CreateTask(int kind, int id, ITaskFactory* factory);
  // False for a null task or an id in use.
  virtual bool AddTask(ITask* task, int id, bool owned);
  virtual void RemoveTask(ITask* task);
  virtual void RemoveTaskById(int id);
  virtual bool HasTask(ITask* task);
  virtual bool HasTaskId(int id);
  virtual ITask* GetTask(int id);
  virtual bool ChangeTaskIdOf(ITask* task, int newId);
  virtual bool ChangeTaskId(int id, int newId);
  // 0 when the task is not registered.
  virtual int GetTaskId(ITask* task);
  virtual bool SuspendTask(ITask* task);
  virtual bool SuspendTaskById(int id);
  virtual bool SuspendAllTasks();
  virtual bool ResumeTask(ITask* task);
  virtual bool ResumeTaskById(int id);
  virtual bool ResumeAllTasks();
  virtual bool IsTaskSuspended(ITask* task);
  virtual bool IsTaskSuspendedById(int id);
  virtual bool SetTaskUpdateDisabled(ITask* task, bool off);
  virtual bool SetTaskUpdateDisabledById(int id, bool off);
  virtual bool SetAllUpdateDisabled(bool off);
  virtual bool SetTaskDrawDisabled(ITask* task, bool off);
  virtual bool SetTaskDrawDisabledById(int id, bool off);
  virtual bool SetAllDrawDisabled(bool off);
  virtual bool IsTaskUpdateDisabled(ITask* task);
  virtual bool IsTaskUpdateDisabledById(int id);
  virtual bool IsTaskDrawDisabled(ITask* task);
  virtual bool IsTaskDrawDisabledById(int id);
  virtual bool IsEmpty();
  // Live entries of both lists.
  virtual int GetTaskCount();
  // The entry list in order, then the pending list; kNoTaskId past the end.
  virtual int GetTaskIdAt(int index);
  // The control no longer disposes of the task.
  virtual bool DetachTask(ITask* task);
  virtual bool DetachTaskById(int id);
  virtual bool IsTaskOwned(ITask* task);
  virtual bool IsTaskOwnedById(int id);

 private:
  // Raises the walk depth for its lifetime.
  class WalkScope {
   public:
    explicit WalkScope(CTaskControl* control) : control_(control) { ++control_->depth_; }
    ~WalkScope() { --control_->depth_; }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

   private:
    CTaskControl* control_;
  };

  bool _IsWalking() const { return depth_ > 0; }
  // First live entry of the entry list, then of the pending list.
  TaskEntry* _Find(ITask* task);
  TaskEntry* _FindById(int id);
  void _Flush();
  // Draw or DrawCapture of every runnable entry, lowest id first.
  void _DrawWalk(void (ITask::*draw)());
  void _Register(std::unique_ptr<TaskEntry> entry);
  void _Remove(TaskEntry* entry);
  void _DestroyEntry(TaskEntry* entry);
  template <class Visit>
  void _ForEachLive(Visit&& visit);

  std::vector<TaskEntry*> entries_;
  std::vector<TaskEntry*> pending_;
  int depth_ = 0;
};

}  // namespace LumoGameSDK4th::GameBase
