/*
 * Keeps a set of tasks sorted by id and passes the frame and life calls on to them. Tasks come in
 * through _Register, which ends in Init, and go out through _Remove or RemoveAllTasks, which run
 * Terminate before the task is disposed of. The depth counter decides how a change takes effect:
 * at 0 the lists are altered at once, above it additions wait and removals only set the dead mark.
 * _Flush settles both once no walk is running, so indexes and entry pointers stay good inside a
 * walk.
 */
#include "objects/task_control.h"

#include <algorithm>

namespace LumoGameSDK4th::GameBase {

CTaskControl::~CTaskControl() {
  // A control deleted from inside its own walk still lets go of everything.
  depth_ = 0;
  // One pass may not be enough: RemoveAllTasks holds a walk open, so a task added from a Terminate
  // lands in the pending list and is left for the next pass.
  do {
    RemoveAllTasks();
  } while (!entries_.empty() || !pending_.empty());
}

// ---- Walks ----

void CTaskControl::Update() {
  _Flush();
  {
    WalkScope walk(this);
    // The entry list keeps its length during a walk: additions wait in the pending list.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      TaskEntry* e = entries_[i];
      // The state is read just before the call, so a task removed or suspended by an earlier one
      // is skipped in this same walk.
      if (!e->dead && !e->updateDisabled && e->suspendCount == 0) e->task->Update();
    }
  }
  _Flush();
}

void CTaskControl::Draw() { _DrawWalk(&ITask::Draw); }
void CTaskControl::DrawCapture() { _DrawWalk(&ITask::DrawCapture); }

void CTaskControl::_DrawWalk(void (ITask::*draw)()) {
  _Flush();
  {
    WalkScope walk(this);
    // Lowest id first, so that the highest id ends on top.
    for (std::size_t i = entries_.size(); i-- > 0;) {
      // With ids 30, 20 and 10 in the list, i runs 2, 1, 0 and the tasks draw in the order 10, 20,
      // 30.
      TaskEntry* e = entries_[i];
      if (!e->dead && !e->drawDisabled && e->suspendCount == 0) (e->task->*draw)();
    }
  }
  _Flush();
}

void CTaskControl::Restore() {
  {
    WalkScope walk(this);
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (!entries_[i]->dead) entries_[i]->task->Restore();
    // No flush came first, so the waiting entries are visited in their own list. Suspended tasks
    // get the call too.
    for (std::size_t i = 0; i < pending_.size(); ++i)
      if (!pending_[i]->dead) pending_[i]->task->Restore();
  }
  _Flush();
}

void CTaskControl::_Flush() {
  if (_IsWalking()) return;
  {
    // The raised depth makes a task destructor that adds or removes tasks leave the entry list
    // alone, so the index below stays right.
    WalkScope walk(this);
    entries_.insert(entries_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    for (std::size_t i = 0; i < entries_.size();) {
      TaskEntry* e = entries_[i];
      if (!e->dead) {
        ++i;
        continue;
      }
      // Unlinked before the task goes, so that its destructor sees a consistent control.
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      // The index does not advance after an erase: with a live, b dead and c live, i stays 1 and
      // then meets c.
      _DestroyEntry(e);
    }
  }
  // One sort places the appended entries and also those whose id was changed during a walk.
  SortTaskEntries(entries_);
}

template <class Visit>
void CTaskControl::_ForEachLive(Visit&& visit) {
  // Indexes rather than iterators, because a visited task may add tasks and make the pending
  // vector reallocate.
  WalkScope walk(this);
  // Entries added by the visited tasks themselves are not visited.
  const std::size_t listed = entries_.size(), waiting = pending_.size();
  for (std::size_t i = 0; i < listed; ++i)
    if (!entries_[i]->dead) visit(entries_[i]);
  for (std::size_t i = 0; i < waiting; ++i)
    if (!pending_[i]->dead) visit(pending_[i]);
}

// ---- Registering and removing ----

void CTaskControl::_Register(std::unique_ptr<TaskEntry> owned) {
  TaskEntry* entry = owned.release();
  if (_IsWalking()) {
    pending_.push_back(entry);
  } else {
    entries_.push_back(entry);
    SortTaskEntries(entries_);
  }
  // The entry may be gone once Init returns (a task that removes itself at once).
  entry->task->Init();
}

bool CTaskControl::CreateTask(int kind, int id, ITaskFactory* factory) {
  // The id is checked before the factory is asked, so that a refusal leaves no task behind.
  if (factory == nullptr || _FindById(id) != nullptr) return false;
  auto entry = std::make_unique<TaskEntry>();
  entry->task = factory->CreateTask(kind);
  if (entry->task == nullptr) return false;
  entry->factory = factory;
  entry->id = id;
  entry->owned = true;
  _Register(std::move(entry));
  return true;
}

bool CTaskControl::AddTask(ITask* task, int id, bool owned) {
  // When this returns false nothing was taken over, and the task stays with the caller even if
  // owned was set.
  if (task == nullptr || _FindById(id) != nullptr) return false;
  auto entry = std::make_unique<TaskEntry>();
  entry->task = task;
  entry->id = id;
  entry->owned = owned;
  _Register(std::move(entry));
  return true;
}

void CTaskControl::RemoveTask(ITask* task) {
  _Flush();
  if (TaskEntry* e = _Find(task)) _Remove(e);
}

void CTaskControl::RemoveTaskById(int id) {
  _Flush();
  if (TaskEntry* e = _FindById(id)) _Remove(e);
}

void CTaskControl::_Remove(TaskEntry* entry) {
  // Dead before Terminate runs, so that a Terminate removing the same task again finds nothing.
  entry->dead = true;
  if (_IsWalking()) {
    // A running walk may still hold the entry, so it is destroyed only by the flush after the
    // outermost walk.
    entry->task->Terminate();
    return;
  }
  // Keeps the lists steady through Terminate: a flush asked for from there does nothing, and tasks
  // added there wait.
  WalkScope walk(this);
  entry->task->Terminate();
  for (std::vector<TaskEntry*>* list : {&entries_, &pending_}) {
    auto it = std::find(list->begin(), list->end(), entry);
    if (it != list->end()) list->erase(it);
  }
  _DestroyEntry(entry);
}

void CTaskControl::RemoveAllTasks() {
  _Flush();
  if (_IsWalking()) {
    _ForEachLive([](TaskEntry* e) {
      e->dead = true;
      e->task->Terminate();
    });
    return;
  }
  WalkScope walk(this);
  // Each entry is terminated and its task disposed of in turn; the entries themselves stay
  // (marked dead) until the end, so that tasks asking the control meanwhile find no freed one.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    TaskEntry* e = entries_[i];
    // An earlier task's Terminate may have removed this one. Its own Terminate has run then, and
    // only the disposal is left.
    if (!e->dead) {
      e->dead = true;
      e->task->Terminate();
    }
    DisposeTaskOf(e);
  }
  for (TaskEntry* e : entries_) delete e;
  entries_.clear();
}

void CTaskControl::_DestroyEntry(TaskEntry* entry) {
  DisposeTaskOf(entry);
  delete entry;
}

// ---- Queries and changes ----

TaskEntry* CTaskControl::_Find(ITask* task) {
  // AddTask checks only the id, so one task can be registered under two ids; the first live entry
  // then stands for it.
  for (const std::vector<TaskEntry*>* list : {&entries_, &pending_})
    for (TaskEntry* e : *list)
      if (!e->dead && e->task == task) return e;
  return nullptr;
}

TaskEntry* CTaskControl::_FindById(int id) {
  for (const std::vector<TaskEntry*>* list : {&entries_, &pending_})
    for (TaskEntry* e : *list)
      if (!e->dead && e->id == id) return e;
  return nullptr;
}

bool CTaskControl::HasTask(ITask* task) { return _Find(task) != nullptr; }
bool CTaskControl::HasTaskId(int id) { return _FindById(id) != nullptr; }

ITask* CTaskControl::GetTask(int id) {
  TaskEntry* e = _FindById(id);
  return e != nullptr ? e->task : nullptr;
}

bool CTaskControl::ChangeTaskIdOf(ITask* task, int newId) {
  TaskEntry* e = _Find(task);
  return e != nullptr && ChangeTaskId(e->id, newId);
}

bool CTaskControl::ChangeTaskId(int id, int newId) {
  // A new id equal to the present one is refused too, since the search finds the entry itself.
  if (_FindById(newId) != nullptr) return false;
  TaskEntry* e = _FindById(id);
  if (e == nullptr) return false;
  e->id = newId;
  // Sorting during a walk would move entries under its index, so that one could run twice and
  // another not at all. The closing flush sorts instead.
  if (!_IsWalking()) SortTaskEntries(entries_);
  return true;
}

int CTaskControl::GetTaskId(ITask* task) {
  TaskEntry* e = _Find(task);
  return e != nullptr ? e->id : 0;
}

bool CTaskControl::SuspendTask(ITask* task) {
  TaskEntry* e = _Find(task);
  return e != nullptr && SuspendTaskById(e->id);
}

// Suspends are counted: after two of them, one resume still leaves the task asleep.
bool CTaskControl::SuspendTaskById(int id) {
  TaskEntry* e = _FindById(id);
  if (e == nullptr) return false;
  SuspendEntry(e);
  return true;
}

bool CTaskControl::SuspendAllTasks() {
  _ForEachLive([](TaskEntry* e) { SuspendEntry(e); });
  return true;
}

bool CTaskControl::ResumeTask(ITask* task) {
  TaskEntry* e = _Find(task);
  return e != nullptr && ResumeTaskById(e->id);
}

bool CTaskControl::ResumeTaskById(int id) {
  TaskEntry* e = _FindById(id);
  return e != nullptr && ResumeEntry(e);
}

bool CTaskControl::ResumeAllTasks() {
  _ForEachLive([](TaskEntry* e) { ResumeEntry(e); });
  return true;
}

bool CTaskControl::IsTaskSuspended(ITask* task) {
  TaskEntry* e = _Find(task);
  return e != nullptr && e->suspendCount != 0;
}

bool CTaskControl::IsTaskSuspendedById(int id) {
  TaskEntry* e = _FindById(id);
  return e != nullptr && e->suspendCount != 0;
}

namespace {
// The member pointer lets the setters share the null test that turns a failed lookup into false.
bool SetFlag(TaskEntry* e, bool TaskEntry::*flag, bool on) {
  if (e == nullptr) return false;
  e->*flag = on;
  return true;
}
bool GetFlag(const TaskEntry* e, bool TaskEntry::*flag) { return e != nullptr && e->*flag; }
}  // namespace

bool CTaskControl::SetTaskUpdateDisabled(ITask* task, bool off) {
  return SetFlag(_Find(task), &TaskEntry::updateDisabled, off);
}
bool CTaskControl::SetTaskUpdateDisabledById(int id, bool off) {
  return SetFlag(_FindById(id), &TaskEntry::updateDisabled, off);
}
bool CTaskControl::SetAllUpdateDisabled(bool off) {
  _ForEachLive([off](TaskEntry* e) { e->updateDisabled = off; });
  return true;
}
bool CTaskControl::SetTaskDrawDisabled(ITask* task, bool off) {
  return SetFlag(_Find(task), &TaskEntry::drawDisabled, off);
}
bool CTaskControl::SetTaskDrawDisabledById(int id, bool off) {
  return SetFlag(_FindById(id), &TaskEntry::drawDisabled, off);
}
bool CTaskControl::SetAllDrawDisabled(bool off) {
  _ForEachLive([off](TaskEntry* e) { e->drawDisabled = off; });
  return true;
}
bool CTaskControl::IsTaskUpdateDisabled(ITask* task) { return GetFlag(_Find(task), &TaskEntry::updateDisabled); }
bool CTaskControl::IsTaskUpdateDisabledById(int id) { return GetFlag(_FindById(id), &TaskEntry::updateDisabled); }
bool CTaskControl::IsTaskDrawDisabled(ITask* task) { return GetFlag(_Find(task), &TaskEntry::drawDisabled); }
bool CTaskControl::IsTaskDrawDisabledById(int id) { return GetFlag(_FindById(id), &TaskEntry::drawDisabled); }

bool CTaskControl::IsEmpty() { return GetTaskCount() == 0; }

int CTaskControl::GetTaskCount() {
  int count = 0;
  for (const std::vector<TaskEntry*>* list : {&entries_, &pending_})
    for (const TaskEntry* e : *list)
      if (!e->dead) ++count;
  return count;
}

int CTaskControl::GetTaskIdAt(int index) {
  if (index < 0) return kNoTaskId;
  // Only live entries count the index down: with a live, b dead and c live, index 1 drops to 0 at
  // a, skips b and returns the id of c.
  for (const std::vector<TaskEntry*>* list : {&entries_, &pending_})
    for (const TaskEntry* e : *list)
      if (!e->dead && index-- == 0) return e->id;
  return kNoTaskId;
}

// The task stays registered and keeps running; only its disposal passes to the caller.
bool CTaskControl::DetachTask(ITask* task) { return SetFlag(_Find(task), &TaskEntry::owned, false); }
bool CTaskControl::DetachTaskById(int id) { return SetFlag(_FindById(id), &TaskEntry::owned, false); }
bool CTaskControl::IsTaskOwned(ITask* task) { return GetFlag(_Find(task), &TaskEntry::owned); }
bool CTaskControl::IsTaskOwnedById(int id) { return GetFlag(_FindById(id), &TaskEntry::owned); }

}  // namespace LumoGameSDK4th::GameBase
