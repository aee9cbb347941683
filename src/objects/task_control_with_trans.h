// The task control that switches from one set of tasks to another through a screen transition.
// Tasks of the next scene wait in the next list, tasks to drop in the removal list; both take
// effect when a transition starts. While it runs, the outgoing tasks are drawn into one capture
// and the incoming ones into another, and the transition blends them at a level stepped once
// per update. Id changes, suspends and resumes can be recorded for the far side of the next
// transition. Entries are shared by the lists and live as long as one list holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/counter.h"
#include "objects/task.h"
#include "objects/task_entry.h"
#include "transitions/motion_blur_3d.h"
#include "transitions/transiter_3d.h"

namespace LumoGameSDK4th::GameBase {

// A change that waits for a transition, one per entry and change set.
struct TransitionChange {
  TaskEntry* entry = nullptr;
  // +1 per recorded suspend, -1 per recorded resume.
  std::int32_t suspendChange = 0;
  bool changeId = false;
  std::int32_t newId = 0;
};

class CTaskControlWithTrans : public ITask {
 public:
  // Phases of a transition.
  static constexpr int kPhaseNone = -1;
  static constexpr int kPhasePlain = 0;
  static constexpr int kPhaseFadeOut = 1;
  static constexpr int kPhaseHold = 2;
  static constexpr int kPhaseFadeIn = 3;

  // Build it while the window is current: the transiter and the blur register for the
  // device's restore walks of that window.
  CTaskControlWithTrans() = default;
  ~CTaskControlWithTrans() override;
  CTaskControlWithTrans(const CTaskControlWithTrans&) = delete;
  CTaskControlWithTrans& operator=(const CTaskControlWithTrans&) = delete;

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override { SuspendAllTasks(); }
  void Resume() override { ResumeAllTasks(); }
  void Terminate() override {}
  void DrawCapture() override;

  virtual void SetTransFactory(Base::Graphics::Graphics3D::ITrans3DFactory* factory);
  // Stops the blur, ends a transition and destroys every entry.
  virtual void Clear();
  // Into the next list: the task joins the current list at the next StartTransition.
  virtual bool CreateNextTask(int kind, int id, ITaskFactory* factory);
  virtual bool AddNextTask(ITask* task, int id, bool owned);
  // Into the current list now.
  virtual bool CreateTask(int kind, int id, ITaskFactory* factory);
  virtual bool AddTask(ITask* task, int id, bool owned);
  // Dropped at the next StartTransition; until then the task keeps running and drawing.
  virtual void RemoveTask(ITask* task);
  virtual void RemoveTaskById(int id);
  // Out of the current and the next list now.
  virtual void EraseTask(ITask* task);
  virtual void EraseTaskById(int id);
  virtual void RemoveAllTasks();
  virtual void EraseAllTasks();
  // Destroys now the entries that no list holds any more (erased ones), unless a walk runs;
  // else they go at the next update or draw as always.
  void Flush() { _SortAndPurge(); }
  virtual bool HasTask(ITask* task);
  virtual bool HasTaskId(int id);
  virtual ITask* GetTask(int id);
  virtual bool ChangeTaskIdOfAtTransition(ITask* task, int newId);
  virtual bool ChangeTaskIdAtTransition(int id, int newId);
  virtual bool ChangeTaskIdOf(ITask* task, int newId);
  virtual bool ChangeTaskId(int id, int newId);
  // kNoTaskId when the task is not live.
  virtual int GetTaskId(ITask* task);
  virtual bool SuspendTaskAtTransition(ITask* task);
  virtual bool SuspendTaskByIdAtTransition(int id);
  virtual bool SuspendAllAtTransition();
  virtual bool SuspendTask(ITask* task);
  virtual bool SuspendTaskById(int id);
  virtual bool SuspendAllTasks();
  virtual bool ResumeTaskAtTransition(ITask* task);
  virtual bool ResumeTaskByIdAtTransition(int id);
  virtual bool ResumeAllAtTransition();
  virtual bool ResumeTask(ITask* task);
  virtual bool ResumeTaskById(int id);
  virtual bool ResumeAllTasks();
  // Counts the changes waiting for a transition too.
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
  virtual int GetTaskCount();
  // The current list, then the next list; kNoTaskId past the end.
  virtual int GetTaskIdAt(int index);
  // The level runs from 0 to 1024 over the frames. False when the transition cannot be made;
  // the lists have been switched all the same.
  virtual bool StartTransition(int kind, int frames);
  virtual void EndTransition();
  virtual bool IsInTransition();
  // Level 0 to 255 over the fade-out frames, 255 over the hold frames, 255 to 0 over the
  // fade-in frames. A fade-out of -1 starts at the hold, a fade-in of -1 ends after it. The
  // frame count is not used.
  virtual bool StartFadeTransition(int kind, int frames, int fadeOutFrames, int holdFrames, int fadeInFrames);
  // Off on devices with too little texture memory. Always true.
  virtual bool StartMotionBlur(int strength);
  virtual void FadeMotionBlur(int frames);
  virtual void StopMotionBlur();
  virtual bool IsMotionBlurActive();

 private:
  // Raises the walk depth for its lifetime: entries are destroyed only when no walk runs.
  class WalkScope {
   public:
    explicit WalkScope(CTaskControlWithTrans* control) : control_(control) { ++control_->depth_; }
    ~WalkScope() { --control_->depth_; }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

   private:
    CTaskControlWithTrans* control_;
  };

  // Live: in the current or the next list and not in the removal list.
  bool _IsLive(const TaskEntry* entry) const { return !removal_.Contains(entry); }
  // Visits the live entries, current list first, until the visitor returns true.
  template <class Visit>
  bool _VisitLive(Visit&& visit);
  // The first live entry that matches, or null.
  template <class Match>
  TaskEntry* _FindLive(Match&& match);
  // Acts on every live entry that matches. Acting may call into tasks, which may change the
  // lists or clear the control meanwhile.
  template <class Match, class Act>
  void _ForEachLive(Match&& match, Act&& act);
  // The first entry of the list that matches, live or not.
  template <class Match>
  static TaskEntry* _FirstIn(const CTaskEntryList& list, Match&& match);
  void _Remove(TaskEntry* current, TaskEntry* next);
  void _Erase(TaskEntry* current, TaskEntry* next);
  bool _IsSuspended(TaskEntry* entry);
  // Records a change for every live match / acts on every live match; true.
  template <class Match, class Change>
  bool _RecordFor(Match&& match, Change&& change);
  template <class Match, class Act>
  bool _ActOn(Match&& match, Act&& act);

  bool _Register(std::unique_ptr<TaskEntry> entry, CTaskEntryList& list);
  bool _Create(int kind, int id, ITaskFactory* factory, CTaskEntryList& list);
  bool _Add(ITask* task, int id, bool owned, CTaskEntryList& list);
  void _SortAndPurge();

  static TransitionChange* _FindChange(std::vector<TransitionChange>& changes, const TaskEntry* entry);
  TransitionChange& _Record(TaskEntry* entry);
  void _DropChanges(const TaskEntry* entry);
  int _SuspendChangeInFlight(const TaskEntry* entry);

  // Steps 1 to 5 of both starts: the lists switch and the recorded changes go in flight.
  void _SwitchLists();
  // Makes the transition; ends it when that fails.
  bool _CreateTransition(int kind);
  void _AdvancePhase();
  // Draw or DrawCapture of every runnable entry of the copy, lowest id first.
  static void _DrawWalk(const std::vector<TaskEntry*>& entries, void (ITask::*draw)());

  int phase_ = kPhaseNone;
  int fade_out_frames_ = 0;
  int hold_frames_ = 0;
  int fade_in_frames_ = 0;
  std::vector<std::unique_ptr<TaskEntry>> master_;
  CTaskEntryList old_;
  CTaskEntryList current_;
  CTaskEntryList next_;
  CTaskEntryList removal_;
  std::vector<TransitionChange> recorded_;
  std::vector<TransitionChange> in_flight_;
  Base::Graphics::Graphics3D::CTransiter3D transiter_;
  bool in_transition_ = false;
  Base::Math::CLinearCounter counter_;
  Base::Graphics::Graphics3D::CMotionBlur3D blur_;
  int depth_ = 0;
};

}  // namespace LumoGameSDK4th::GameBase
