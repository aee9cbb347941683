// The task control with transitions on the headless device, with recording tasks and a
// recording transition: which tasks go into the outgoing and the incoming capture, the levels
// of plain and fade transitions, changes recorded for the far side of a transition, removals
// that wait for it, and tasks that change the control from inside its walks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "gfx3d/texture.h"
#include "objects/task_control_with_trans.h"
#include "recording_task.h"
#include "recording_transition.h"

namespace objectstest {
namespace {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
using LumoGameSDK4th::GameBase::CTaskControlWithTrans;
using LumoGameSDK4th::GameBase::kNoTaskId;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr DWORD kRed = 0xFFFF0000u;
constexpr DWORD kBlue = 0xFF0000FFu;
constexpr DWORD kGreen = 0xFF00FF00u;

class TransControlTest : public AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    control_ = std::make_unique<CTaskControlWithTrans>();
    control_->SetTransFactory(&transitions_);
  }
  void TearDown() override {
    control_.reset();
    AppWindowTest::TearDown();
  }

  // A task that fills the screen with its colour (none: draws nothing), owned by the control,
  // in the current list or the next one.
  RecordingTask* Add(int id, const std::string& name, DWORD colour = 0, bool next = false) {
    auto* task = new RecordingTask(&log_, name);
    if (colour != 0) task->on_draw = [this, colour] { DrawColorRect(device_, colour, 0, 0, kWidth, kHeight); };
    EXPECT_TRUE(next ? control_->AddNextTask(task, id, true) : control_->AddTask(task, id, true));
    return task;
  }
  // Draw and present, then update.
  void Frame() {
    BeginFrame(0xFF000000u);
    control_->Draw();
    EndFrame();
    control_->Update();
  }
  // Frames until the transition ends (at most `limit`); the levels it was drawn at.
  std::vector<int> RunTransition(int limit = 100) {
    transitions_.levels.clear();
    for (int i = 0; i < limit && control_->IsInTransition(); ++i) Frame();
    return transitions_.levels;
  }

  Log log_;
  RecordingFactory factory_{&log_};
  RecordingTransitions transitions_{kWidth, kHeight};
  std::unique_ptr<CTaskControlWithTrans> control_;
};

TEST_F(TransControlTest, TheOldSceneGoesIntoTheOutgoingCaptureAndTheNewOneIntoTheIncoming) {
  RecordingTask* old_scene = Add(1, "old", kRed);
  Add(2, "new", kBlue, /*next=*/true);
  control_->RemoveTask(old_scene);
  // Removed and waiting for the transition: no longer live, still running and drawing.
  EXPECT_FALSE(control_->HasTask(old_scene));
  Frame();
  EXPECT_EQ(Pixel(10, 60), 0xFF0000u);
  log_.clear();

  ASSERT_TRUE(control_->StartTransition(kBoth, 4));
  for (int frame = 0; frame < 4; ++frame) {
    Frame();
    // Outgoing capture on the left, incoming on the right.
    EXPECT_EQ(Pixel(10, 60), 0xFF0000u) << frame;
    EXPECT_EQ(Pixel(kWidth - 10, 60), 0x0000FFu) << frame;
  }
  EXPECT_THAT(transitions_.levels, ElementsAre(0, 256, 512, 768));
  EXPECT_THAT(Only(log_, "Draw"), ElementsAre("old", "new", "old", "new", "old", "new", "old", "new"));
  // Both scenes run, highest id first; the old one goes when the fourth update ends it.
  EXPECT_THAT(Only(log_, "Update"), ElementsAre("new", "old", "new", "old", "new", "old", "new", "old"));
  EXPECT_THAT(std::vector<std::string>(log_.end() - 2, log_.end()), ElementsAre("old:Terminate", "old:~"));
  EXPECT_FALSE(control_->IsInTransition());

  log_.clear();
  Frame();
  EXPECT_THAT(log_, ElementsAre("new:Draw", "new:Update"));
  EXPECT_EQ(Pixel(10, 60), 0x0000FFu);
}

TEST_F(TransControlTest, LevelsOfPlainAndFadeTransitions) {
  // The counter's rule: from + (to - from) x step / steps.
  auto line = [](int from, int to, int steps, int count) {
    std::vector<int> v;
    for (int k = 0; k < count; ++k) v.push_back(from + (to - from) * k / steps);
    return v;
  };
  auto join = [](std::vector<std::vector<int>> parts) {
    std::vector<int> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* name;
    int out, hold, in;  // out -2: a plain transition of `hold` frames
    std::vector<int> levels;
  };
  const Case cases[] = {
      {"plain 0 to 1024 over 4", -2, 4, 0, {0, 256, 512, 768}},
      {"plain over 3", -2, 3, 0, {0, 341, 682}},
      {"plain over 0 counts as 1", -2, 0, 0, {0}},
      {"hold only", -1, 10, -1, std::vector<int>(10, 255)},
      {"out, one frame of hold, in", 20, 0, 20, join({line(0, 255, 20, 20), {255}, line(255, 0, 20, 20)})},
      {"out and hold, no fade-in", 2, 1, -1, {0, 127, 255}},
  };
  Add(1, "scene");
  for (const Case& c : cases) {
    const bool made = c.out == -2 ? control_->StartTransition(kNone, c.hold)
                                  : control_->StartFadeTransition(kNone, 60, c.out, c.hold, c.in);
    ASSERT_TRUE(made) << c.name;
    EXPECT_THAT(RunTransition(), ElementsAreArray(c.levels)) << c.name;
    EXPECT_FALSE(control_->IsInTransition()) << c.name;
  }
}

TEST_F(TransControlTest, ARecordedSuspendKeepsTheTaskOutOfTheIncomingCaptureUntilTheEnd) {
  Add(1, "a", kRed);
  Add(2, "b", kBlue, /*next=*/true);
  control_->SuspendTaskByIdAtTransition(1);
  EXPECT_TRUE(control_->IsTaskSuspendedById(1));
  log_.clear();
  Frame();  // nothing changes before the transition
  EXPECT_THAT(log_, ElementsAre("a:Draw", "a:Update"));

  log_.clear();
  ASSERT_TRUE(control_->StartTransition(kBoth, 2));
  Frame();
  EXPECT_EQ(Pixel(10, 60), 0xFF0000u);
  EXPECT_EQ(Pixel(kWidth - 10, 60), 0x0000FFu);
  Frame();
  // Drawn once a frame (outgoing only), updated throughout, suspended when it ends.
  EXPECT_THAT(log_, ElementsAre("a:Draw", "b:Draw", "b:Update", "a:Update", "a:Draw", "b:Draw", "b:Update", "a:Update",
                                "a:Suspend"));
  log_.clear();
  Frame();
  EXPECT_THAT(log_, ElementsAre("b:Draw", "b:Update"));
}

TEST_F(TransControlTest, ARecordedResumeWakesTheTaskWhenTheTransitionStarts) {
  Add(1, "a", kRed);
  Add(2, "b", kBlue);
  control_->SuspendTaskById(1);
  control_->ResumeTaskByIdAtTransition(1);
  EXPECT_FALSE(control_->IsTaskSuspendedById(1));
  log_.clear();
  ASSERT_TRUE(control_->StartTransition(kBoth, 2));
  EXPECT_THAT(log_, ElementsAre("a:Resume"));
  Frame();
  // Outgoing: b alone; incoming: a under b. Both run.
  EXPECT_THAT(log_, ElementsAre("a:Resume", "b:Draw", "a:Draw", "b:Draw", "b:Update", "a:Update"));
  Frame();
  EXPECT_FALSE(control_->IsInTransition());
  log_.clear();
  Frame();
  EXPECT_THAT(log_, ElementsAre("a:Draw", "b:Draw", "b:Update", "a:Update"));
}

TEST_F(TransControlTest, ARecordedIdChangeOrdersTheIncomingCaptureAndHoldsAfterwards) {
  RecordingTask* a = Add(1, "a");
  Add(3, "b");
  control_->ChangeTaskIdAtTransition(1, 5);
  ASSERT_TRUE(control_->StartTransition(kNone, 2));
  EXPECT_EQ(control_->GetTaskId(a), 1);
  log_.clear();
  Frame();
  // Outgoing a under b; incoming b under a (now 5).
  EXPECT_THAT(Only(log_, "Draw"), ElementsAre("a", "b", "b", "a"));
  Frame();
  EXPECT_EQ(control_->GetTaskId(a), 5);
  log_.clear();
  Frame();
  EXPECT_THAT(log_, ElementsAre("b:Draw", "a:Draw", "a:Update", "b:Update"));
}

// A resume with nothing to resume, recorded or at once, leaves the count at 0: the task keeps
// running, and one suspend afterwards suspends it again.
TEST_F(TransControlTest, AResumeTooManyNeverDrivesTheCountBelowZero) {
  for (const bool recorded : {true, false}) {
    SCOPED_TRACE(recorded ? "recorded" : "at once");
    control_->Clear();
    Add(1, "a");
    Add(2, "b", 0, /*next=*/true);
    if (recorded) {
      control_->ResumeTaskByIdAtTransition(1);
    } else {
      control_->ResumeTaskById(1);
    }
    log_.clear();
    ASSERT_TRUE(control_->StartTransition(kNone, 2));
    RunTransition();
    EXPECT_THAT(Only(log_, "Update"), ElementsAre("b", "a", "b", "a"));
    EXPECT_THAT(Only(log_, "Resume"), IsEmpty());
    EXPECT_FALSE(control_->IsTaskSuspendedById(1));
    log_.clear();
    Frame();
    EXPECT_THAT(Only(log_, "Update"), ElementsAre("b", "a"));
    control_->SuspendTaskById(1);
    Frame();
    EXPECT_THAT(Only(log_, "Suspend"), ElementsAre("a"));
    EXPECT_THAT(Only(log_, "Update"), ElementsAre("b", "a", "b"));
  }
}

TEST_F(TransControlTest, LiveTasksAreTheCurrentAndNextOnesNotRemoved) {
  RecordingTask* a = Add(5, "a");
  Add(1, "b");
  ASSERT_TRUE(control_->CreateNextTask(3, 3, &factory_));
  EXPECT_THAT(log_, ElementsAre("a:Init", "b:Init", "k3:Init"));
  EXPECT_EQ(control_->GetTaskCount(), 3);
  EXPECT_EQ(control_->GetTaskIdAt(0), 5);
  EXPECT_EQ(control_->GetTaskIdAt(1), 1);
  EXPECT_EQ(control_->GetTaskIdAt(2), 3);
  EXPECT_EQ(control_->GetTaskIdAt(3), kNoTaskId);

  // Refused: a null task, a live id, a factory that makes nothing or none at all.
  auto* spare = new RecordingTask(&log_, "spare");
  EXPECT_FALSE(control_->AddTask(nullptr, 9, true));
  EXPECT_FALSE(control_->AddNextTask(spare, 3, true));
  EXPECT_FALSE(control_->CreateTask(0, 9, &factory_));
  EXPECT_FALSE(control_->CreateTask(4, 9, nullptr));
  EXPECT_EQ(control_->GetTaskCount(), 3);

  // A removed task's id is free at once; the task keeps running until the next transition.
  control_->RemoveTaskById(5);
  EXPECT_EQ(control_->GetTaskCount(), 2);
  EXPECT_EQ(control_->GetTaskId(a), kNoTaskId);
  EXPECT_EQ(control_->GetTaskIdAt(0), 1);
  ASSERT_TRUE(control_->AddTask(spare, 5, true));
  EXPECT_EQ(control_->GetTask(5), spare);
  log_.clear();
  Frame();
  EXPECT_THAT(Only(log_, "Update"), ElementsAre("a", "spare", "b"));

  // Restore reaches every entry: current, removed and next.
  log_.clear();
  control_->Restore();
  EXPECT_THAT(Only(log_, "Restore"), ::testing::UnorderedElementsAre("a", "b", "k3", "spare"));
}

TEST_F(TransControlTest, TasksThatEraseOrClearFromInsideTheUpdate) {
  struct Case {
    const char* name;
    void (*act)(CTaskControlWithTrans*);
    Log log;
  };
  const Case cases[] = {
      // The high task erases itself: it is not drawn, and goes at the end of the update.
      {"erase itself",
       [](CTaskControlWithTrans* c) { c->EraseTaskById(3); },
       {"high:Update", "low:Update", "high:Terminate", "high:~", "low:Draw"}},
      // It erases the low one: that one is still updated in the same walk, then goes.
      {"erase the next one",
       [](CTaskControlWithTrans* c) { c->EraseTaskById(1); },
       {"high:Update", "low:Update", "low:Terminate", "low:~", "high:Draw"}},
      // It clears the control: nothing cleared is touched again.
      {"clear", [](CTaskControlWithTrans* c) { c->Clear(); },
       {"high:Update", "high:Terminate", "high:~", "low:Terminate", "low:~"}},
  };
  for (const Case& c : cases) {
    control_->Clear();
    RecordingTask* high = Add(3, "high");
    Add(1, "low");
    CTaskControlWithTrans* control = control_.get();
    bool once = false;
    high->on_update = [&] {
      if (!once) c.act(control);
      once = true;
    };
    log_.clear();
    control_->Update();
    control_->Draw();
    EXPECT_EQ(log_, c.log) << c.name;
  }
}

TEST_F(TransControlTest, AFailedTransitionStillSwitchesTheScenes) {
  RecordingTask* old_scene = Add(1, "old");
  Add(2, "new", 0, /*next=*/true);
  control_->RemoveTask(old_scene);
  log_.clear();
  EXPECT_FALSE(control_->StartTransition(kMissing, 30));
  EXPECT_FALSE(control_->IsInTransition());
  Frame();
  EXPECT_THAT(log_, ElementsAre("old:Terminate", "old:~", "new:Draw", "new:Update"));
}

TEST_F(TransControlTest, MotionBlurStartsFadesAndStops) {
  Add(1, "scene", kGreen);
  ASSERT_TRUE(control_->StartMotionBlur(200));
  EXPECT_TRUE(control_->IsMotionBlurActive());
  Frame();
  control_->FadeMotionBlur(2);
  Frame();
  EXPECT_TRUE(control_->IsMotionBlurActive());
  Frame();
  EXPECT_FALSE(control_->IsMotionBlurActive());
  control_->StartMotionBlur(100);
  control_->StopMotionBlur();
  EXPECT_FALSE(control_->IsMotionBlurActive());
}

}  // namespace
}  // namespace objectstest
