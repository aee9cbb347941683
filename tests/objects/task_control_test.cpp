// The task control with recording tasks: the id order of the walks, additions and removals
// made from inside a walk, suspend counting, ownership and disposal; and the entry steps that
// controls sharing entries between several lists build on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "objects/task_control.h"
#include "recording_task.h"

namespace {

using LumoGameSDK4th::GameBase::CTaskControl;
using LumoGameSDK4th::GameBase::CTaskEntryList;
using LumoGameSDK4th::GameBase::ITask;
using LumoGameSDK4th::GameBase::ITaskFactory;
using LumoGameSDK4th::GameBase::kNoTaskId;
using LumoGameSDK4th::GameBase::TaskEntry;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using objectstest::Log;
using objectstest::Only;
using objectstest::RecordingFactory;
using objectstest::RecordingTask;

// Runs one control through recording tasks that write their calls as "name:Call" into a shared
// log, so a test checks behaviour by comparing call sequences. Tests clear the log after their
// setup, because adding a task already writes its Init there.
class TaskControlTest : public ::testing::Test {
 protected:
  // The returned pointer is only borrowed: with the default `owned` the control deletes the task
  // once it is removed, so it must not be used after that.
  RecordingTask* Add(int id, const std::string& name, bool owned = true) {
    auto* task = new RecordingTask(&log_, name);
    EXPECT_TRUE(control_.AddTask(task, id, owned));
    return task;
  }
  void Frame() {
    control_.Update();
    control_.Draw();
  }

  // Declared before the control so that it is destroyed after it: the control's destructor still
  // terminates and deletes the remaining tasks, and those calls write to this log.
  Log log_;
  CTaskControl control_;
};

TEST_F(TaskControlTest, UpdatesFromTheHighestIdAndDrawsItLast) {
  Add(5, "a");
  Add(-3, "b");
  Add(0, "c");
  log_.clear();
  Frame();
  EXPECT_THAT(Only(log_, "Update"), ElementsAre("a", "c", "b"));
  EXPECT_THAT(Only(log_, "Draw"), ElementsAre("b", "c", "a"));
  EXPECT_EQ(control_.GetTaskIdAt(0), 5);
  EXPECT_EQ(control_.GetTaskIdAt(2), -3);
  EXPECT_EQ(control_.GetTaskIdAt(control_.GetTaskCount()), kNoTaskId);
  EXPECT_EQ(control_.GetTaskIdAt(-1), kNoTaskId);
  RecordingTask stranger(&log_, "x");
  // An unknown task gives 0, which is also the real id of "c" here, so the result alone does not
  // tell whether a task is registered.
  EXPECT_EQ(control_.GetTaskId(&stranger), 0);

  // Extreme ids compare as signed numbers; a new id re-sorts at once.
  Add(INT32_MIN + 1, "low");
  // Together with "low" this spans nearly the whole int range. Ordering ids by their difference
  // would overflow here, so they have to be compared directly.
  Add(INT32_MAX, "high");
  // "b" moves from last place to between INT32_MAX and 5. No walk is running, so the next Update
  // already uses the new order.
  ASSERT_TRUE(control_.ChangeTaskId(-3, 7));
  log_.clear();
  control_.Update();
  EXPECT_THAT(Only(log_, "Update"), ElementsAre("high", "b", "a", "c", "low"));
}

TEST_F(TaskControlTest, RegisteringRefusesNullTasksUsedIdsAndEmptyFactories) {
  RecordingFactory factory(&log_);
  Add(1, "a");
  auto* spare = new RecordingTask(&log_, "spare");
  EXPECT_FALSE(control_.AddTask(nullptr, 2, true));
  // A refused task stays with the caller even though `owned` is true, which is why the test
  // deletes `spare` itself.
  EXPECT_FALSE(control_.AddTask(spare, 1, true));
  EXPECT_FALSE(control_.CreateTask(3, 1, &factory));
  // Kind 0 makes this factory return no task, so id 2 remains free for the successful call further
  // down.
  EXPECT_FALSE(control_.CreateTask(0, 2, &factory));
  EXPECT_FALSE(control_.CreateTask(3, 2, nullptr));
  EXPECT_EQ(control_.GetTaskCount(), 1);
  delete spare;

  log_.clear();
  ASSERT_TRUE(control_.CreateTask(3, 2, &factory));
  EXPECT_THAT(log_, ElementsAre("k3:Init"));
  EXPECT_TRUE(control_.IsTaskOwnedById(2));
  control_.RemoveTaskById(2);
  // A task made by a factory is handed back to that factory for destruction, hence
  // "factory:destroy" between Terminate and the destructor.
  EXPECT_THAT(log_, ElementsAre("k3:Init", "k3:Terminate", "factory:destroy", "k3:~"));
}

TEST_F(TaskControlTest, ATaskAddedDuringUpdateIsSeenAtOnceAndUpdatedFromTheNextFrame) {
  RecordingTask* parent = Add(10, "parent");
  Add(1, "low");
  RecordingTask* child = nullptr;
  bool seen = false;
  parent->on_update = [&] {
    // The parent updates again in the second frame; without this guard it would try to add another
    // task under id 20, which is refused by then.
    if (child != nullptr) return;
    child = new RecordingTask(&log_, "child");
    ASSERT_TRUE(control_.AddTask(child, 20, true));
    // Index 2 shows that a task added during a walk is listed behind the sorted ones, although 20
    // is the highest id. It takes its sorted place only after the walk.
    seen = control_.HasTaskId(20) && control_.GetTask(20) == child && control_.GetTaskCount() == 3 &&
           control_.GetTaskIdAt(2) == 20;
    // Its id is taken already.
    EXPECT_FALSE(control_.AddTask(parent, 20, false));
  };
  log_.clear();
  control_.Update();
  EXPECT_TRUE(seen);
  EXPECT_THAT(log_, ElementsAre("parent:Update", "child:Init", "low:Update"));
  log_.clear();
  Frame();
  EXPECT_THAT(Only(log_, "Update"), ElementsAre("child", "parent", "low"));
  EXPECT_THAT(Only(log_, "Draw"), ElementsAre("low", "parent", "child"));
}

TEST_F(TaskControlTest, ARemovedTaskIsNotTouchedAgainInThatFrame) {
  RecordingTask* top = Add(3, "top");
  RecordingTask* self = Add(2, "self");
  Add(1, "last");
  Add(0, "victim");
  // "top" removes "victim" before its turn; "self" removes itself while it updates.
  top->on_update = [&] { control_.RemoveTaskById(0); };
  // The task is still executing this callback when it removes itself. Deleting it at once would
  // destroy the callback under its own feet, so disposal has to wait for the end of the walk.
  self->on_update = [&] {
    control_.RemoveTask(self);
    EXPECT_FALSE(control_.HasTask(self));
    // "victim" was already removed by "top" earlier in this walk, so only "top" and "last" still
    // count.
    EXPECT_EQ(control_.GetTaskCount(), 2);
  };
  log_.clear();
  control_.Update();
  // Terminate at once, later entries still updated, disposal at the end of the walk.
  EXPECT_THAT(log_, ElementsAre("top:Update", "victim:Terminate", "self:Update", "self:Terminate", "last:Update",
                                "self:~", "victim:~"));
  log_.clear();
  control_.Draw();
  EXPECT_THAT(log_, ElementsAre("last:Draw", "top:Draw"));
  // The freed id can be taken again.
  Add(2, "again");
  EXPECT_EQ(control_.GetTaskCount(), 3);
}

TEST_F(TaskControlTest, RemoveAllFromInsideAWalkAlsoRemovesTasksAddedInIt) {
  RecordingTask* a = Add(2, "a");
  Add(1, "b");
  a->on_update = [&] {
    // The new task is still pending when everything is removed, so it is terminated after "a" and
    // "b" despite its higher id. "b" is terminated before its turn and gets no Update.
    control_.AddTask(new RecordingTask(&log_, "new"), 5, true);
    control_.RemoveAllTasks();
    EXPECT_TRUE(control_.IsEmpty());
  };
  log_.clear();
  control_.Update();
  EXPECT_THAT(log_, ElementsAre("a:Update", "new:Init", "a:Terminate", "b:Terminate", "new:Terminate", "a:~", "b:~",
                                "new:~"));
  EXPECT_TRUE(control_.IsEmpty());
}

TEST_F(TaskControlTest, RemovalOutsideAWalkTerminatesDisposesAndDefersWhatTerminateAdds) {
  RecordingTask* a = Add(1, "a");
  a->on_terminate = [&] {
    // Re-entrant: the entry is already on its way out, the new task waits for the next flush.
    control_.RemoveTask(a);
    // Id 1 is already free while its former holder is still terminating, so a task can register
    // its own successor under the same id.
    ASSERT_TRUE(control_.AddTask(new RecordingTask(&log_, "heir"), 1, true));
  };
  log_.clear();
  control_.RemoveTask(a);
  EXPECT_THAT(log_, ElementsAre("a:Terminate", "heir:Init", "a:~"));
  EXPECT_TRUE(control_.HasTaskId(1));
  log_.clear();
  control_.Update();
  EXPECT_THAT(log_, ElementsAre("heir:Update"));
}

TEST_F(TaskControlTest, SuspendsNestAndSkipTheTaskUntilTheLastResume) {
  RecordingTask* a = Add(1, "a");
  log_.clear();
  EXPECT_TRUE(control_.SuspendTaskById(1));
  EXPECT_TRUE(control_.SuspendTask(a));
  // The count goes 1, 2 and back to 1 here. Only the first suspend reaches the task, and it stays
  // suspended until the resume that brings the count to 0.
  EXPECT_TRUE(control_.ResumeTaskById(1));
  Frame();
  EXPECT_THAT(log_, ElementsAre("a:Suspend"));
  EXPECT_TRUE(control_.IsTaskSuspended(a));
  EXPECT_TRUE(control_.ResumeTask(a));
  EXPECT_FALSE(control_.ResumeTaskById(1));
  EXPECT_FALSE(control_.SuspendTaskById(9));
  Frame();
  EXPECT_THAT(log_, ElementsAre("a:Suspend", "a:Resume", "a:Update", "a:Draw"));

  // All at once, through the control's own task slots; the disabled flags count apart.
  Add(2, "b");
  // These flags outlast the suspends below: after the last resume "b" is resumed but not updated,
  // and neither task is drawn, which leaves "a:Update" as the only frame call.
  EXPECT_TRUE(control_.SetTaskUpdateDisabledById(2, true));
  EXPECT_TRUE(control_.SetAllDrawDisabled(true));
  log_.clear();
  control_.Suspend();
  control_.Suspend();
  control_.Resume();
  Frame();
  EXPECT_THAT(log_, ElementsAre("b:Suspend", "a:Suspend"));
  log_.clear();
  control_.Resume();
  Frame();
  EXPECT_THAT(log_, ElementsAre("b:Resume", "a:Resume", "a:Update"));
  EXPECT_TRUE(control_.IsTaskUpdateDisabledById(2));
  EXPECT_TRUE(control_.IsTaskDrawDisabled(a));
  EXPECT_FALSE(control_.IsTaskDrawDisabledById(9));
}

TEST_F(TaskControlTest, IdChangesRefuseTakenIdsAndWaitForTheEndOfAWalk) {
  RecordingTask* a = Add(1, "a");
  Add(2, "b");
  EXPECT_FALSE(control_.ChangeTaskId(1, 2));
  EXPECT_FALSE(control_.ChangeTaskIdOf(a, 2));
  EXPECT_FALSE(control_.ChangeTaskId(9, 3));
  a->on_update = [&] {
    // The change is requested only in the first update. That walk keeps the old order "b", "a";
    // the second one runs with id 3 in force and gives "a", "b".
    if (control_.GetTaskId(a) == 1) {
      EXPECT_TRUE(control_.ChangeTaskIdOf(a, 3));
    }
  };
  log_.clear();
  control_.Update();
  control_.Update();
  EXPECT_THAT(Only(log_, "Update"), ElementsAre("b", "a", "a", "b"));
  EXPECT_EQ(control_.GetTaskIdAt(0), 3);
}

TEST_F(TaskControlTest, OnlyOwnedTasksAreDisposedOf) {
  Log outside;
  // Lives on the stack and outlives the inner control, so it must be registered as not owned; the
  // control may terminate it but never delete it.
  RecordingTask kept(&log_, "kept");
  {
    CTaskControl control;
    ASSERT_TRUE(control.AddTask(&kept, 1, false));
    auto* detached = new RecordingTask(&outside, "detached");
    ASSERT_TRUE(control.AddTask(detached, 2, true));
    EXPECT_TRUE(control.DetachTask(detached));
    EXPECT_FALSE(control.IsTaskOwned(detached));
    ASSERT_TRUE(control.AddTask(new RecordingTask(&log_, "owned"), 3, true));
    // Detaching gave up ownership but left the task registered. Removal therefore still terminates
    // it, and the delete that follows is up to the caller.
    control.RemoveTaskById(2);
    delete detached;
    log_.clear();
  }
  // The destructor terminates every task and deletes only the owned one.
  EXPECT_THAT(log_, ElementsAre("owned:Terminate", "owned:~", "kept:Terminate"));
  EXPECT_THAT(outside, ElementsAre("detached:Init", "detached:Terminate", "detached:~"));
}

TEST_F(TaskControlTest, RestoreReachesPendingTasksAndCaptureDrawsThroughTheDefault) {
  RecordingTask* a = Add(1, "a");
  a->on_update = [&] {
    // The pending task gets Restore in the same walk that added it, but no Update, since it does
    // not take part in that walk.
    control_.AddTask(new RecordingTask(&log_, "p"), 2, true);
    control_.Restore();
  };
  log_.clear();
  control_.Update();
  EXPECT_THAT(log_, ElementsAre("a:Update", "p:Init", "a:Restore", "p:Restore"));
  a->on_update = nullptr;
  log_.clear();
  control_.DrawCapture();
  EXPECT_THAT(log_, ElementsAre("a:Draw", "p:Draw"));
}

TEST_F(TaskControlTest, ControlsNest) {
  auto* inner = new CTaskControl;
  ASSERT_TRUE(control_.AddTask(inner, 1, true));
  ASSERT_TRUE(inner->AddTask(new RecordingTask(&log_, "leaf"), 4, true));
  Add(0, "sibling");
  log_.clear();
  Frame();
  EXPECT_THAT(log_, ElementsAre("leaf:Update", "sibling:Update", "sibling:Draw", "leaf:Draw"));
  log_.clear();
  control_.SuspendTaskById(1);
  // The inner control passes the end on to its own tasks: "leaf" is terminated and deleted before
  // the outer control reaches "sibling".
  control_.RemoveAllTasks();
  EXPECT_THAT(log_, ElementsAre("leaf:Suspend", "leaf:Terminate", "leaf:~", "sibling:Terminate", "sibling:~"));
}

// ---- Entries shared between lists ----

TEST(TaskEntryTest, AnEntryLivesUntilTheLastListLetsGoOfIt) {
  Log log;
  std::vector<std::unique_ptr<TaskEntry>> master;
  auto make = [&](const std::string& name, bool owned) {
    master.push_back(std::make_unique<TaskEntry>());
    master.back()->task = new RecordingTask(&log, name);
    master.back()->owned = owned;
    return master.back().get();
  };
  TaskEntry* a = make("a", true);
  TaskEntry* b = make("b", true);
  RecordingTask borrowed(&log, "borrowed");
  TaskEntry* c = make("c", false);
  // The entry is not owned, so the purge would not delete this placeholder task. It has to go
  // before the pointer is replaced by the stack task.
  delete c->task;
  c->task = &borrowed;
  log.clear();

  CTaskEntryList current, next, removal;
  current.PushBack(a);
  current.PushBack(b);
  removal.PushBack(a);
  next.PushBack(c);
  EXPECT_EQ(a->listRefs, 2);
  EXPECT_FALSE(next.Remove(a));
  std::vector<TaskEntry*> freed;
  // The master vector owns the entries, while the lists only hold pointers and count themselves in
  // `listRefs`. The purge ends and erases entries whose count is 0, so the collected pointers may
  // only be counted, not followed.
  auto purge = [&] { PurgeUnlistedEntries(master, [&](TaskEntry* e) { freed.push_back(e); }); };
  purge();
  EXPECT_EQ(master.size(), 3u);

  // "a" drops from 2 references to 1 because the removal list still holds it, while "b" drops from
  // 1 to 0 and is the only one purged.
  current.Clear();
  purge();
  EXPECT_THAT(log, ElementsAre("b:Terminate", "b:~"));
  ASSERT_TRUE(removal.Remove(a));
  next.Clear();
  purge();
  EXPECT_THAT(log, ElementsAre("b:Terminate", "b:~", "a:Terminate", "a:~", "borrowed:Terminate"));
  EXPECT_EQ(freed.size(), 3u);
  EXPECT_TRUE(master.empty());
}

TEST(TaskEntryTest, RecordedSuspendChangesNeverDriveTheCountBelowZero) {
  Log log;
  RecordingTask task(&log, "t");
  TaskEntry e;
  e.task = &task;
  struct Step {
    int change;
    int count;
    Log calls;
  };
  // A resume too many leaves 0, so the next suspend is a real one again.
  const Step steps[] = {{-1, 0, {}}, {+1, 1, {"t:Suspend"}}, {+2, 3, {}}, {-5, 0, {}}, {+1, 1, {"t:Suspend"}}};
  // The same entry runs through all steps, so each count builds on the one before: 0, 0, 1, 3, 0,
  // 1. Suspend is called only when the count leaves 0; going from 1 to 3 calls nothing, and -5
  // from 3 stops at 0 without a Resume call.
  for (const Step& s : steps) {
    log.clear();
    ApplySuspendChange(&e, s.change);
    EXPECT_EQ(e.suspendCount, s.count) << s.change;
    EXPECT_EQ(log, s.calls) << s.change;
  }
  // The last step left the count at 1, so one resume succeeds; the second finds 0, reports false
  // and leaves the count alone.
  EXPECT_TRUE(ResumeEntry(&e));
  EXPECT_FALSE(ResumeEntry(&e));
  EXPECT_EQ(e.suspendCount, 0);
}

}  // namespace
