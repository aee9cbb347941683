/*
 * Does the bookkeeping on task entries: sorts them by id, disposes of owned tasks, nests suspends
 * by count and keeps listRefs in step with the lists. PushBack, Remove and Clear change that count
 * as entries come and go; at 0 PurgeUnlistedEntries may free the entry, so no list may be changed
 * without it.
 */
#include "objects/task_entry.h"

#include <algorithm>

namespace LumoGameSDK4th::GameBase {

void SortTaskEntries(std::vector<TaskEntry*>& list) {
  // Lists are sorted at every flush and seldom change: skip the merge when nothing moved.
  if (!std::is_sorted(list.begin(), list.end(), TaskEntryBefore))
    std::stable_sort(list.begin(), list.end(), TaskEntryBefore);
}

void DisposeTaskOf(TaskEntry* entry) {
  if (!entry->owned || entry->task == nullptr) return;
  ITask* task = entry->task;
  // Cleared before the task is destroyed, so a second call for this entry finds null and cannot
  // destroy it twice.
  entry->task = nullptr;
  if (entry->factory != nullptr) {
    entry->factory->DestroyTask(task);
  } else {
    delete task;
  }
}

void SuspendEntry(TaskEntry* entry) {
  if (entry->suspendCount++ == 0 && entry->task != nullptr) entry->task->Suspend();
}

bool ResumeEntry(TaskEntry* entry) {
  if (entry->suspendCount <= 0) return false;
  if (--entry->suspendCount == 0 && entry->task != nullptr) entry->task->Resume();
  return true;
}

void ApplySuspendChange(TaskEntry* entry, int change) {
  if (change == 0) return;
  const std::int32_t before = entry->suspendCount;
  // A count of 1 with change -2 becomes 0, not -1, without calling Resume; 0 with +2 becomes 2
  // with one Suspend.
  entry->suspendCount = std::max<std::int32_t>(0, before + change);
  if (before <= 0 && entry->suspendCount > 0 && entry->task != nullptr) entry->task->Suspend();
}

void CTaskEntryList::PushBack(TaskEntry* entry) {
  entries_.push_back(entry);
  ++entry->listRefs;
}

bool CTaskEntryList::Remove(TaskEntry* entry) {
  auto it = std::find(entries_.begin(), entries_.end(), entry);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  --entry->listRefs;
  return true;
}

void CTaskEntryList::Clear() {
  for (TaskEntry* entry : entries_) --entry->listRefs;
  entries_.clear();
}

bool CTaskEntryList::Contains(const TaskEntry* entry) const {
  return std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
}

}  // namespace LumoGameSDK4th::GameBase
