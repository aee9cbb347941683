// The record a task control keeps per registered task, and the steps every control applies to
// it the same way: the id order, disposal, suspend counting, and lists that share entries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "objects/task.h"

namespace LumoGameSDK4th::GameBase {

struct TaskEntry {
  ITask* task = nullptr;
  // The factory that made the task; null when the task was handed in.
  ITaskFactory* factory = nullptr;
  std::int32_t id = 0;
  bool updateDisabled = false;
  // Skips Draw and DrawCapture.
  bool drawDisabled = false;
  // 0 = running; above 0 the task is neither updated nor drawn.
  std::int32_t suspendCount = 0;
  // Removed during a walk: invisible to queries, destroyed at the next flush.
  bool dead = false;
  // The control disposes of the task when the entry goes.
  bool owned = false;
  // How many lists of a control that shares entries between lists hold this one.
  std::int32_t listRefs = 0;
};

// The least signed 32-bit value: the answer for "no such entry" of the id queries.
constexpr std::int32_t kNoTaskId = INT32_MIN;

// Descending id; equal ids keep their order (the sort is stable).
inline bool TaskEntryBefore(const TaskEntry* a, const TaskEntry* b) { return a->id > b->id; }
void SortTaskEntries(std::vector<TaskEntry*>& list);

// Gives an owned task back to its factory, or deletes it; a task not owned is only forgotten.
void DisposeTaskOf(TaskEntry* entry);

// Count + 1, and the task's Suspend when the count left 0.
void SuspendEntry(TaskEntry* entry);
// False when the count is not above 0; else count - 1, and the task's Resume when it reached 0.
bool ResumeEntry(TaskEntry* entry);
// Applies a recorded sum of suspends (+1 each) and resumes (-1 each) at once. The count never
// goes below 0, so a resume too many cannot leave the task skipped for good; Suspend is
// called when the count rises from 0 (a pending resume has already called Resume).
void ApplySuspendChange(TaskEntry* entry, int change);

// A list of entries shared with other lists: each list that holds an entry counts once in
// its listRefs per occurrence. The owner empties the lists before it frees the entries.
class CTaskEntryList {
 public:
  void PushBack(TaskEntry* entry);
  // Takes out the first occurrence; false when absent.
  bool Remove(TaskEntry* entry);
  void Clear();
  bool Contains(const TaskEntry* entry) const;
  void Sort() { SortTaskEntries(entries_); }
  // A copy to walk while tasks change the list.
  std::vector<TaskEntry*> Snapshot() const { return entries_; }

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  TaskEntry* operator[](std::size_t i) const { return entries_[i]; }
  std::vector<TaskEntry*>::const_iterator begin() const { return entries_.begin(); }
  std::vector<TaskEntry*>::const_iterator end() const { return entries_.end(); }

 private:
  std::vector<TaskEntry*> entries_;
};

// Destroys every entry of the master list that no list holds any more: the task's Terminate
// (when there is a task), beforeFree (entry) for the owner's own records of it, disposal, and
// the entry freed. The entries leave the master list first, all in one pass (a script that
// loads a layer over and over leaves a great many in one frame), so a Terminate that calls back
// into the control no longer finds them; entries a Terminate unlists go in the next round.
template <class BeforeFree>
void PurgeUnlistedEntries(std::vector<std::unique_ptr<TaskEntry>>& master, BeforeFree&& beforeFree) {
  for (;;) {
    std::vector<std::unique_ptr<TaskEntry>> unlisted;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < master.size(); ++i) {
      if (master[i]->listRefs == 0) {
        unlisted.push_back(std::move(master[i]));
      } else {
        if (kept != i) master[kept] = std::move(master[i]);
        ++kept;
      }
    }
    if (unlisted.empty()) return;
    master.resize(kept);
    for (std::unique_ptr<TaskEntry>& entry : unlisted) {
      if (entry->task != nullptr) entry->task->Terminate();
      beforeFree(entry.get());
      DisposeTaskOf(entry.get());
      entry.reset();
    }
  }
}

}  // namespace LumoGameSDK4th::GameBase
