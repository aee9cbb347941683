/*
 * Runs tasks by id, but can hold back a set of changes until a transition leads from the old
 * screen to the new one. New tasks go to the current or the next list, while removals and recorded
 * changes are collected; starting a transition builds the new current list from them and keeps the
 * previous one as the old list. Draw captures both and hands the transiter a counter value that
 * Update advances, and EndTransition puts the recorded ids and suspend counts in force. The master
 * list owns the entries, the other lists only refer to them, and the purge outside any walk lets
 * go of unlisted ones.
 */
#include "objects/task_control_with_trans.h"

#include <algorithm>

#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"

namespace LumoGameSDK4th::GameBase {

namespace g3 = Base::Graphics::Graphics3D;

namespace {

constexpr DWORD kOpaqueBlack = 0xFF000000u;

// Whether an entry is updated during a transition: a resume in flight has already woken the
// task, so it runs when that resume brings the count to 0 (or would bring it lower).
bool RunsInTransition(const TaskEntry* e, int changeInFlight) {
  // Count 1 with a change of -1 gives 0 and runs; count 2 with -1 gives 1 and stays asleep. A
  // suspend in flight has no effect yet, so count 0 with +1 runs until the transition ends.
  if (changeInFlight < 0) return e->suspendCount + changeInFlight <= 0;
  return e->suspendCount == 0;
}

auto ByTask(const ITask* task) {
  return [task](const TaskEntry* e) { return e->task == task; };
}
auto ById(int id) {
  return [id](const TaskEntry* e) { return e->id == id; };
}
bool AnyEntry(const TaskEntry*) { return true; }

bool Drawable(const TaskEntry* e) { return !e->dead && e->task != nullptr && e->suspendCount == 0 && !e->drawDisabled; }

}  // namespace

CTaskControlWithTrans::~CTaskControlWithTrans() {
  // A control deleted from inside its own walk still lets go of everything; a task that adds
  // tasks from its Terminate gets those cleared too.
  depth_ = 0;
  do {
    Clear();
  } while (!master_.empty());
}

// ---- Frames ----

void CTaskControlWithTrans::Update() {
  _SortAndPurge();
  blur_.UpdateFade();
  {
    WalkScope walk(this);
    if (in_transition_) {
      // The incoming tasks and the outgoing ones that are not incoming too, in id order.
      std::vector<TaskEntry*> entries = current_.Snapshot();
      if (!old_.empty()) {
        std::vector<TaskEntry*> incoming = entries;
        // Sorted by address only for the binary search; the copy keeps the order of the real list
        // untouched.
        std::sort(incoming.begin(), incoming.end());
        for (TaskEntry* e : old_)
          if (!std::binary_search(incoming.begin(), incoming.end(), e)) entries.push_back(e);
        // With ids 30 and 10 incoming and the same 30 and a 20 outgoing, only 20 is added, and the
        // sort gives the run order 30, 20, 10.
        SortTaskEntries(entries);
      }
      for (TaskEntry* e : entries) {
        if (e->dead || e->task == nullptr || e->updateDisabled) continue;
        if (RunsInTransition(e, _SuspendChangeInFlight(e))) e->task->Update();
      }
      // Still inside the walk, so tasks dropped by the end of the transition are let go by the
      // closing purge and not under the loop above.
      _AdvancePhase();
    } else {
      // Tasks waiting in the removal list run until the next transition.
      for (TaskEntry* e : current_.Snapshot())
        if (!e->dead && e->task != nullptr && e->suspendCount == 0 && !e->updateDisabled) e->task->Update();
    }
  }
  _SortAndPurge();
}

void CTaskControlWithTrans::_AdvancePhase() {
  // A task may have ended the transition from its Update.
  if (!in_transition_) return;
  // The counter moves once per Update and not per Draw, so drawing twice in between shows the same
  // step.
  counter_.Next();
  if (!counter_.IsEnd()) return;
  switch (phase_) {
    case kPhaseFadeOut:
      counter_.Set(255, 255, hold_frames_);
      phase_ = kPhaseHold;
      break;
    case kPhaseHold:
      // -1 means no fade in: the transition ends straight from the hold. Any other value leads the
      // counter from 255 back to 0.
      if (fade_in_frames_ == -1) {
        phase_ = kPhaseNone;
        EndTransition();
      } else {
        counter_.Set(255, 0, fade_in_frames_);
        phase_ = kPhaseFadeIn;
      }
      break;
    // A plain transition has a single phase and the fade in is the last one of a fade, so both end
    // here.
    default:
      phase_ = kPhaseNone;
      EndTransition();
      break;
  }
}

void CTaskControlWithTrans::Draw() {
  _SortAndPurge();
  {
    WalkScope walk(this);
    g3::CD3DDevice* device = g3::CD3DDeviceReference::GetD3DDevice();
    // The screen and each of the two captures start from black, hence the three calls. Without a
    // device the clear is skipped and the tasks still draw.
    auto clear = [device] {
      if (device != nullptr) device->ClearTarget(kOpaqueBlack);
    };
    clear();
    if (in_transition_) {
      transiter_.BeginFrom();
      clear();
      if (!old_.empty()) _DrawWalk(old_.Snapshot(), &ITask::Draw);
      transiter_.EndFrom();
      transiter_.BeginTo();
      clear();
      // The incoming capture shows the tasks as they will be once the changes in flight are in
      // force; ids and counts go back afterwards.
      struct Saved {
        TaskEntry* entry;
        std::int32_t id;
        std::int32_t count;
      };
      std::vector<Saved> saved;
      for (const TransitionChange& c : in_flight_) {
        // A change whose entry is not in the current list has nothing to show on the incoming
        // side.
        if (!current_.Contains(c.entry)) continue;
        saved.push_back({c.entry, c.entry->id, c.entry->suspendCount});
        if (c.changeId) c.entry->id = c.newId;
        // The limit at 0 is needed because Drawable wants a count of exactly 0: count 1 with a
        // change of -2 would give -1 and hide the task.
        c.entry->suspendCount = std::max<std::int32_t>(0, c.entry->suspendCount + c.suspendChange);
      }
      if (!saved.empty()) current_.Sort();
      if (!current_.empty()) _DrawWalk(current_.Snapshot(), &ITask::Draw);
      // EndTransition applies the same changes for good later, so without this they would count
      // again at each Draw. The list itself keeps the temporary order until the closing sort.
      for (const Saved& s : saved) {
        s.entry->id = s.id;
        s.entry->suspendCount = s.count;
      }
      transiter_.EndTo();
      transiter_.Draw(counter_.GetValue());
    } else if (!current_.empty()) {
      _DrawWalk(current_.Snapshot(), &ITask::Draw);
    }
    // Comes last, so that it works on the finished picture, with or without a transition.
    blur_.Apply();
  }
  _SortAndPurge();
}

void CTaskControlWithTrans::DrawCapture() {
  _SortAndPurge();
  {
    WalkScope walk(this);
    // Shows the current list alone, without the transition, the black clear or the motion blur.
    if (!current_.empty()) _DrawWalk(current_.Snapshot(), &ITask::DrawCapture);
  }
  _SortAndPurge();
}

void CTaskControlWithTrans::_DrawWalk(const std::vector<TaskEntry*>& entries, void (ITask::*draw)()) {
  // Lowest id first, so that the highest id ends on top.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (Drawable(*it)) ((*it)->task->*draw)();
}

void CTaskControlWithTrans::Restore() {
  WalkScope walk(this);
  // Walking the master list reaches the tasks waiting in the next list and the outgoing ones as
  // well. The index stays good when a task adds others and the vector reallocates.
  for (std::size_t i = 0; i < master_.size(); ++i) {
    TaskEntry* e = master_[i].get();
    if (!e->dead && e->task != nullptr) e->task->Restore();
  }
}

void CTaskControlWithTrans::_SortAndPurge() {
  old_.Sort();
  current_.Sort();
  // Walks hold copies of the lists: nothing is destroyed before the outermost one ends.
  if (depth_ > 0) return;
  WalkScope walk(this);
  // Recorded changes refer to entries by plain pointer, so they have to go together with the
  // entry.
  PurgeUnlistedEntries(master_, [this](TaskEntry* e) { _DropChanges(e); });
}

void CTaskControlWithTrans::Clear() {
  StopMotionBlur();
  // Done while the current list is still filled, so that the changes in flight reach their tasks
  // before the lists are cleared.
  EndTransition();
  for (CTaskEntryList* list : {&old_, &current_, &next_, &removal_}) list->Clear();
  recorded_.clear();
  in_flight_.clear();
  phase_ = kPhaseNone;
  if (depth_ > 0) {
    // Called from a task inside a walk: the rest of the walk skips these entries and the
    // purge at its end lets them go.
    for (const std::unique_ptr<TaskEntry>& e : master_) e->dead = true;
    return;
  }
  WalkScope walk(this);
  PurgeUnlistedEntries(master_, [this](TaskEntry* e) { _DropChanges(e); });
}

// ---- Transitions ----

void CTaskControlWithTrans::SetTransFactory(g3::ITrans3DFactory* factory) { transiter_.SetFactory(factory); }

void CTaskControlWithTrans::_SwitchLists() {
  // A transition still running is finished first, so that its ids and counts are in force before
  // the lists move on.
  if (in_transition_) EndTransition();
  old_.Clear();
  for (TaskEntry* e : current_) old_.PushBack(e);
  current_.Clear();
  // A removed task that was on screen stays in the old list only: it is still updated and drawn on
  // the outgoing side until EndTransition clears that list. A removed one from the next list is
  // shown on neither side.
  for (const CTaskEntryList* from : {&old_, &next_})
    for (TaskEntry* e : *from)
      if (!removal_.Contains(e)) current_.PushBack(e);
  next_.Clear();
  removal_.Clear();
  // Changes recorded from here on collect for the transition after this one.
  in_flight_ = std::move(recorded_);
  recorded_.clear();
  // A resume in flight wakes its task now, so that it runs and draws through the transition.
  WalkScope walk(this);
  for (TaskEntry* e : current_.Snapshot()) {
    const int change = _SuspendChangeInFlight(e);
    // Only Resume is called; the count stays as it is until EndTransition. With count 2, a change
    // of -2 wakes the task and one of -1 does not.
    if (change != 0 && e->suspendCount > 0 && e->suspendCount + change <= 0 && e->task != nullptr) e->task->Resume();
  }
}

bool CTaskControlWithTrans::_CreateTransition(int kind) {
  // With no effect to show, the transition ends at once. False therefore still means that the
  // lists were switched and the changes applied.
  if (transiter_.Create(kind)) return true;
  EndTransition();
  return false;
}

bool CTaskControlWithTrans::StartTransition(int kind, int frames) {
  _SwitchLists();
  // Must be set before _CreateTransition: on failure that calls EndTransition, which does nothing
  // while the flag is down.
  in_transition_ = true;
  counter_.Set(0, 1024, frames);
  phase_ = kPhasePlain;
  return _CreateTransition(kind);
}

bool CTaskControlWithTrans::StartFadeTransition(int kind, int /*frames*/, int fadeOutFrames, int holdFrames,
                                                int fadeInFrames) {
  _SwitchLists();
  fade_out_frames_ = fadeOutFrames;
  hold_frames_ = holdFrames;
  fade_in_frames_ = fadeInFrames;
  in_transition_ = true;
  // -1 leaves out the fade out and starts with the hold at 255. The timing comes from the three
  // phase lengths alone.
  if (fadeOutFrames == -1) {
    counter_.Set(255, 255, holdFrames);
    phase_ = kPhaseHold;
  } else {
    counter_.Set(0, 255, fadeOutFrames);
    phase_ = kPhaseFadeOut;
  }
  return _CreateTransition(kind);
}

void CTaskControlWithTrans::EndTransition() {
  if (!in_transition_) return;
  // Lowered before any task is called, so that a transition started from a Suspend does not end
  // this one a second time.
  in_transition_ = false;
  phase_ = kPhaseNone;
  transiter_.Release();
  old_.Clear();
  // Taken out first: a task's Suspend may start the next transition.
  std::vector<TransitionChange> changes = std::move(in_flight_);
  in_flight_.clear();
  WalkScope walk(this);
  // Changes for entries no longer in the current list are dropped with the local vector. A new id
  // moves its task in the order at the next sort.
  for (TaskEntry* e : current_.Snapshot()) {
    const TransitionChange* c = _FindChange(changes, e);
    if (c == nullptr) continue;
    if (c->changeId) e->id = c->newId;
    // Never below 0: a resume too many must not leave the task skipped for good.
    ApplySuspendChange(e, c->suspendChange);
  }
}

bool CTaskControlWithTrans::IsInTransition() { return in_transition_; }

// ---- Motion blur ----

bool CTaskControlWithTrans::StartMotionBlur(int strength) {
  blur_.Start(strength);
  return true;
}
// UpdateFade runs once per Update, before the tasks, and Draw applies the blur in the state
// reached.
void CTaskControlWithTrans::FadeMotionBlur(int frames) { blur_.Fade(frames); }
void CTaskControlWithTrans::StopMotionBlur() { blur_.Release(); }
bool CTaskControlWithTrans::IsMotionBlurActive() { return blur_.IsActive(); }

// ---- Registering, removing, erasing ----

bool CTaskControlWithTrans::_Register(std::unique_ptr<TaskEntry> owned, CTaskEntryList& list) {
  TaskEntry* entry = owned.get();
  // The entry joins its list at once, even during a walk. Update and Draw run over copies, so a
  // copy already taken does not include the newcomer.
  master_.push_back(std::move(owned));
  list.PushBack(entry);
  // The entry may be out of every list once Init returns (a task that erases itself).
  entry->task->Init();
  return true;
}

bool CTaskControlWithTrans::_Create(int kind, int id, ITaskFactory* factory, CTaskEntryList& list) {
  // Only the current and next lists are searched, so an id held by a task left only in the old
  // list can be taken again.
  if (factory == nullptr || _FindLive(ById(id)) != nullptr) return false;
  ITask* task = factory->CreateTask(kind);
  if (task == nullptr) return false;
  auto entry = std::make_unique<TaskEntry>();
  entry->task = task;
  entry->factory = factory;
  entry->id = id;
  entry->owned = true;
  return _Register(std::move(entry), list);
}

bool CTaskControlWithTrans::_Add(ITask* task, int id, bool owned, CTaskEntryList& list) {
  if (task == nullptr || _FindLive(ById(id)) != nullptr) return false;
  auto entry = std::make_unique<TaskEntry>();
  entry->task = task;
  entry->id = id;
  entry->owned = owned;
  return _Register(std::move(entry), list);
}

bool CTaskControlWithTrans::CreateNextTask(int kind, int id, ITaskFactory* factory) {
  return _Create(kind, id, factory, next_);
}
bool CTaskControlWithTrans::AddNextTask(ITask* task, int id, bool owned) { return _Add(task, id, owned, next_); }
bool CTaskControlWithTrans::CreateTask(int kind, int id, ITaskFactory* factory) {
  return _Create(kind, id, factory, current_);
}
bool CTaskControlWithTrans::AddTask(ITask* task, int id, bool owned) { return _Add(task, id, owned, current_); }

template <class Match>
TaskEntry* CTaskControlWithTrans::_FirstIn(const CTaskEntryList& list, Match&& match) {
  for (TaskEntry* e : list)
    if (match(e)) return e;
  return nullptr;
}

void CTaskControlWithTrans::_Remove(TaskEntry* current, TaskEntry* next) {
  // Removing only makes a note: the task goes on running until the next switch leaves it out. The
  // Contains test keeps a second call from noting it twice.
  for (TaskEntry* e : {current, next})
    if (e != nullptr && !removal_.Contains(e)) removal_.PushBack(e);
}

void CTaskControlWithTrans::_Erase(TaskEntry* current, TaskEntry* next) {
  // Erasing needs no transition: the entry leaves these lists now and a later purge lets it go,
  // though a running transition still keeps an outgoing task in the old list.
  if (current != nullptr) current_.Remove(current);
  if (next != nullptr) next_.Remove(next);
}

void CTaskControlWithTrans::RemoveTask(ITask* task) {
  _Remove(_FirstIn(current_, ByTask(task)), _FirstIn(next_, ByTask(task)));
}
void CTaskControlWithTrans::RemoveTaskById(int id) { _Remove(_FirstIn(current_, ById(id)), _FirstIn(next_, ById(id))); }
void CTaskControlWithTrans::EraseTask(ITask* task) {
  _Erase(_FirstIn(current_, ByTask(task)), _FirstIn(next_, ByTask(task)));
}
void CTaskControlWithTrans::EraseTaskById(int id) { _Erase(_FirstIn(current_, ById(id)), _FirstIn(next_, ById(id))); }

void CTaskControlWithTrans::RemoveAllTasks() {
  for (const CTaskEntryList* list : {&current_, &next_})
    for (TaskEntry* e : list->Snapshot())
      if (!removal_.Contains(e)) removal_.PushBack(e);
}

void CTaskControlWithTrans::EraseAllTasks() {
  // The old list is left alone, so a transition under way keeps its outgoing side.
  current_.Clear();
  next_.Clear();
}

// ---- Queries ----

template <class Visit>
bool CTaskControlWithTrans::_VisitLive(Visit&& visit) {
  // The current list comes before the next one, which also fixes the order GetTaskIdAt counts in.
  // A visitor that returns true ends the search.
  for (const CTaskEntryList* list : {&current_, &next_})
    for (TaskEntry* e : *list)
      if (_IsLive(e) && visit(e)) return true;
  return false;
}

template <class Match>
TaskEntry* CTaskControlWithTrans::_FindLive(Match&& match) {
  TaskEntry* found = nullptr;
  _VisitLive([&](TaskEntry* e) {
    if (match(e)) found = e;
    return found != nullptr;
  });
  return found;
}

template <class Match, class Act>
void CTaskControlWithTrans::_ForEachLive(Match&& match, Act&& act) {
  // Matches are gathered first, because the act may run task code that changes the lists. The walk
  // then holds off the purge, and the dead test skips entries cleared meanwhile.
  std::vector<TaskEntry*> matches;
  _VisitLive([&](TaskEntry* e) {
    if (match(e)) matches.push_back(e);
    return false;
  });
  WalkScope walk(this);
  for (TaskEntry* e : matches)
    if (!e->dead) act(e);
}

bool CTaskControlWithTrans::HasTask(ITask* task) { return _FindLive(ByTask(task)) != nullptr; }
bool CTaskControlWithTrans::HasTaskId(int id) { return _FindLive(ById(id)) != nullptr; }

ITask* CTaskControlWithTrans::GetTask(int id) {
  TaskEntry* e = _FindLive(ById(id));
  return e != nullptr ? e->task : nullptr;
}

int CTaskControlWithTrans::GetTaskId(ITask* task) {
  TaskEntry* e = _FindLive(ByTask(task));
  return e != nullptr ? e->id : kNoTaskId;
}

bool CTaskControlWithTrans::IsEmpty() { return GetTaskCount() == 0; }

int CTaskControlWithTrans::GetTaskCount() {
  int count = 0;
  _VisitLive([&](TaskEntry*) {
    ++count;
    return false;
  });
  return count;
}

int CTaskControlWithTrans::GetTaskIdAt(int index) {
  if (index < 0) return kNoTaskId;
  // The match is asked once per live entry and counts down: index 2 fails on the first two entries
  // and hits on the third.
  TaskEntry* e = _FindLive([&index](TaskEntry*) { return index-- == 0; });
  return e != nullptr ? e->id : kNoTaskId;
}

// ---- Changes recorded for the next transition ----

TransitionChange* CTaskControlWithTrans::_FindChange(std::vector<TransitionChange>& changes, const TaskEntry* entry) {
  for (TransitionChange& c : changes)
    if (c.entry == entry) return &c;
  return nullptr;
}

TransitionChange& CTaskControlWithTrans::_Record(TaskEntry* entry) {
  // One record per entry, so that repeated calls add up in it. The reference holds only until the
  // next record, since the vector may reallocate.
  if (TransitionChange* c = _FindChange(recorded_, entry)) return *c;
  recorded_.push_back(TransitionChange{entry});
  return recorded_.back();
}

void CTaskControlWithTrans::_DropChanges(const TaskEntry* entry) {
  for (std::vector<TransitionChange>* changes : {&recorded_, &in_flight_})
    std::erase_if(*changes, [entry](const TransitionChange& c) { return c.entry == entry; });
}

int CTaskControlWithTrans::_SuspendChangeInFlight(const TaskEntry* entry) {
  const TransitionChange* c = _FindChange(in_flight_, entry);
  return c != nullptr ? c->suspendChange : 0;
}

namespace {
// A recorded change of id; the last one recorded wins.
auto RecordId(int newId) {
  return [newId](TransitionChange& c) {
    c.changeId = true;
    c.newId = newId;
  };
}
// Suspends and resumes are summed: two suspends and one resume leave +1, which is applied as a
// single change.
void RecordSuspend(TransitionChange& c) { ++c.suspendChange; }
void RecordResume(TransitionChange& c) { --c.suspendChange; }
}  // namespace

template <class Match, class Change>
bool CTaskControlWithTrans::_RecordFor(Match&& match, Change&& change) {
  // Covers the entries live at the time of the call, so a task added after SuspendAllAtTransition
  // is not affected. The result is true even when nothing matched.
  _ForEachLive(match, [&](TaskEntry* e) { change(_Record(e)); });
  return true;
}

bool CTaskControlWithTrans::ChangeTaskIdOfAtTransition(ITask* task, int newId) {
  return _RecordFor(ByTask(task), RecordId(newId));
}
bool CTaskControlWithTrans::ChangeTaskIdAtTransition(int id, int newId) { return _RecordFor(ById(id), RecordId(newId)); }
bool CTaskControlWithTrans::SuspendTaskAtTransition(ITask* task) { return _RecordFor(ByTask(task), RecordSuspend); }
bool CTaskControlWithTrans::SuspendTaskByIdAtTransition(int id) { return _RecordFor(ById(id), RecordSuspend); }
bool CTaskControlWithTrans::SuspendAllAtTransition() { return _RecordFor(AnyEntry, RecordSuspend); }
bool CTaskControlWithTrans::ResumeTaskAtTransition(ITask* task) { return _RecordFor(ByTask(task), RecordResume); }
bool CTaskControlWithTrans::ResumeTaskByIdAtTransition(int id) { return _RecordFor(ById(id), RecordResume); }
bool CTaskControlWithTrans::ResumeAllAtTransition() { return _RecordFor(AnyEntry, RecordResume); }

// ---- Immediate changes ----

namespace {
auto SetId(int newId) {
  return [newId](TaskEntry* e) { e->id = newId; };
}
void ResumeOne(TaskEntry* e) { ResumeEntry(e); }
auto SetFlag(bool TaskEntry::*flag, bool on) {
  return [flag, on](TaskEntry* e) { e->*flag = on; };
}
}  // namespace

template <class Match, class Act>
bool CTaskControlWithTrans::_ActOn(Match&& match, Act&& act) {
  // A changed id takes its place in the order at the next sort. As above, true does not tell
  // whether a task matched; HasTask or HasTaskId does.
  _ForEachLive(match, act);
  return true;
}

bool CTaskControlWithTrans::ChangeTaskIdOf(ITask* task, int newId) { return _ActOn(ByTask(task), SetId(newId)); }
bool CTaskControlWithTrans::ChangeTaskId(int id, int newId) { return _ActOn(ById(id), SetId(newId)); }
bool CTaskControlWithTrans::SuspendTask(ITask* task) { return _ActOn(ByTask(task), SuspendEntry); }
bool CTaskControlWithTrans::SuspendTaskById(int id) { return _ActOn(ById(id), SuspendEntry); }
bool CTaskControlWithTrans::SuspendAllTasks() { return _ActOn(AnyEntry, SuspendEntry); }
bool CTaskControlWithTrans::ResumeTask(ITask* task) { return _ActOn(ByTask(task), ResumeOne); }
bool CTaskControlWithTrans::ResumeTaskById(int id) { return _ActOn(ById(id), ResumeOne); }
bool CTaskControlWithTrans::ResumeAllTasks() { return _ActOn(AnyEntry, ResumeOne); }

bool CTaskControlWithTrans::_IsSuspended(TaskEntry* entry) {
  if (entry == nullptr) return false;
  const TransitionChange* recorded = _FindChange(recorded_, entry);
  // Answers for the state once the changes still to come are in force: count 0 with a recorded
  // suspend already counts as suspended, count 1 with a resume in flight no longer does.
  return entry->suspendCount + _SuspendChangeInFlight(entry) + (recorded != nullptr ? recorded->suspendChange : 0) > 0;
}
bool CTaskControlWithTrans::IsTaskSuspended(ITask* task) { return _IsSuspended(_FindLive(ByTask(task))); }
bool CTaskControlWithTrans::IsTaskSuspendedById(int id) { return _IsSuspended(_FindLive(ById(id))); }

// ---- Flags ----

bool CTaskControlWithTrans::SetTaskUpdateDisabled(ITask* task, bool off) {
  return _ActOn(ByTask(task), SetFlag(&TaskEntry::updateDisabled, off));
}
bool CTaskControlWithTrans::SetTaskUpdateDisabledById(int id, bool off) {
  return _ActOn(ById(id), SetFlag(&TaskEntry::updateDisabled, off));
}
bool CTaskControlWithTrans::SetAllUpdateDisabled(bool off) {
  return _ActOn(AnyEntry, SetFlag(&TaskEntry::updateDisabled, off));
}
// Drawable tests this flag, so it hides the task on screen, in both transition captures and in
// DrawCapture, while its Update goes on.
bool CTaskControlWithTrans::SetTaskDrawDisabled(ITask* task, bool off) {
  return _ActOn(ByTask(task), SetFlag(&TaskEntry::drawDisabled, off));
}
bool CTaskControlWithTrans::SetTaskDrawDisabledById(int id, bool off) {
  return _ActOn(ById(id), SetFlag(&TaskEntry::drawDisabled, off));
}
bool CTaskControlWithTrans::SetAllDrawDisabled(bool off) { return _ActOn(AnyEntry, SetFlag(&TaskEntry::drawDisabled, off)); }

// True when any live match has the flag.
bool CTaskControlWithTrans::IsTaskUpdateDisabled(ITask* task) {
  return _FindLive([task](TaskEntry* e) { return e->task == task && e->updateDisabled; }) != nullptr;
}
// The flag is part of the match because entries can share an id after ChangeTaskId. A search by id
// alone would stop at the first, even if only the second had the flag set.
bool CTaskControlWithTrans::IsTaskUpdateDisabledById(int id) {
  return _FindLive([id](TaskEntry* e) { return e->id == id && e->updateDisabled; }) != nullptr;
}
bool CTaskControlWithTrans::IsTaskDrawDisabled(ITask* task) {
  return _FindLive([task](TaskEntry* e) { return e->task == task && e->drawDisabled; }) != nullptr;
}
bool CTaskControlWithTrans::IsTaskDrawDisabledById(int id) {
  return _FindLive([id](TaskEntry* e) { return e->id == id && e->drawDisabled; }) != nullptr;
}

}  // namespace LumoGameSDK4th::GameBase
