// The scene controller with recording scenes: changes queued from inside a scene, calls that
// keep the caller alive or make it again, returns, the call stack, the call of several scenes
// at once and the emptied queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "objects/scene_task_control.h"
#include "platform/kernel/kernel.h"
#include "recording_task.h"
#include "recording_transition.h"

namespace objectstest {
namespace {

using LumoGameSDK4th::GameBase::CSceneTaskControl;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

class SceneControlTest : public AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    scenes_ = std::make_unique<CSceneTaskControl>();
    scenes_->SetSceneFactory(&factory_);
    scenes_->GetTaskControl()->SetTransFactory(&transitions_);
    factory_.on_create = [this](int kind, RecordingTask* task) { made_[kind] = task; };
  }
  void TearDown() override {
    scenes_.reset();
    AppWindowTest::TearDown();
  }

  void Frame() {
    scenes_->Update();
    scenes_->Draw();
  }
  // Queues the command and a transition of `frames`, and runs frames until it has ended.
  void Switch(void (CSceneTaskControl::*command)(int), int scene, int frames = 2) {
    (scenes_.get()->*command)(scene);
    scenes_->StartTransition(kNone, frames);
    for (int i = 0; i < 100 && scenes_->IsChangingScene(); ++i) Frame();
    ASSERT_FALSE(scenes_->IsChangingScene());
  }
  void Return(int frames = 2) {
    scenes_->ReturnScene();
    scenes_->StartTransition(kNone, frames);
    for (int i = 0; i < 100 && scenes_->IsChangingScene(); ++i) Frame();
  }

  Log log_;
  RecordingFactory factory_{&log_};
  RecordingTransitions transitions_{kWidth, kHeight};
  std::unique_ptr<CSceneTaskControl> scenes_;
  // The last scene the factory made of each kind.
  std::map<int, RecordingTask*> made_;
};

TEST_F(SceneControlTest, AChangeQueuedByASceneRunsInTheNextUpdateUnderItsTransition) {
  Switch(&CSceneTaskControl::ChangeScene, 2, 0);
  EXPECT_TRUE(scenes_->HasCurrentScene());
  EXPECT_EQ(scenes_->GetCurrentScene(), 2);
  bool queued = false;
  made_[2]->on_update = [this, &queued] {
    if (queued) return;
    queued = true;
    scenes_->ChangeScene(3);
    scenes_->StartTransition(kNone, 30);
  };
  log_.clear();
  Frame();
  // Queued only: the flag says a change is coming, nothing else moved.
  EXPECT_TRUE(scenes_->IsChangingScene());
  EXPECT_THAT(log_, ElementsAre("k2:Update", "k2:Draw"));

  log_.clear();
  for (int update = 1; update <= 30; ++update) {
    Frame();
    EXPECT_EQ(scenes_->IsChangingScene(), update < 30) << update;
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "k2:Terminate"), update < 30 ? 0 : 1) << update;
  }
  EXPECT_EQ(log_.front(), "k3:Init");
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "k2:Update"), 30);
  EXPECT_THAT(log_, Contains("factory:destroy"));
  EXPECT_EQ(scenes_->GetCurrentScene(), 3);
  log_.clear();
  Frame();
  EXPECT_THAT(log_, ElementsAre("k3:Update", "k3:Draw"));
}

TEST_F(SceneControlTest, ACalledSceneReturnsToItsCallerKeptAliveOrMadeAgain) {
  for (const bool keepAlive : {true, false}) {
    SCOPED_TRACE(keepAlive ? "kept alive" : "made again");
    scenes_->GetTaskControl()->Clear();
    Switch(&CSceneTaskControl::ChangeScene, 2, 0);
    RecordingTask* caller = made_[2];
    log_.clear();
    Switch(keepAlive ? &CSceneTaskControl::CallSceneKeepAlive : &CSceneTaskControl::CallScene, 5);
    if (keepAlive) {
      EXPECT_THAT(Only(log_, "Suspend"), ElementsAre("k2"));
      EXPECT_THAT(Only(log_, "Terminate"), IsEmpty());
    } else {
      EXPECT_THAT(Only(log_, "Terminate"), ElementsAre("k2"));
    }
    log_.clear();
    Frame();
    EXPECT_THAT(log_, ElementsAre("k5:Update", "k5:Draw"));

    log_.clear();
    Return();
    // The kept caller is woken when the return starts; the other one is made afresh.
    if (keepAlive) {
      EXPECT_EQ(log_.front(), "k2:Resume");
      EXPECT_EQ(made_[2], caller);
    } else {
      EXPECT_EQ(log_.front(), "k2:Init");
    }
    EXPECT_THAT(Only(log_, "Terminate"), ElementsAre("k5"));
    EXPECT_EQ(scenes_->GetCurrentScene(), 2);
    log_.clear();
    Frame();
    EXPECT_THAT(log_, ElementsAre("k2:Update", "k2:Draw"));
  }
}

TEST_F(SceneControlTest, WithoutACallerOrAMakeableSceneNoSceneRuns) {
  // A return with an empty call stack leaves no current scene.
  Switch(&CSceneTaskControl::ChangeScene, 2, 0);
  Return(0);
  EXPECT_FALSE(scenes_->HasCurrentScene());
  EXPECT_TRUE(scenes_->GetTaskControl()->IsEmpty());
  // A number the factory cannot make is the current number, with no scene.
  Switch(&CSceneTaskControl::ChangeScene, 2, 0);
  Switch(&CSceneTaskControl::ChangeScene, 0, 0);
  EXPECT_TRUE(scenes_->HasCurrentScene());
  EXPECT_EQ(scenes_->GetCurrentScene(), 0);
  EXPECT_TRUE(scenes_->GetTaskControl()->IsEmpty());
}

TEST_F(SceneControlTest, ClearingTheCallStackDropsKeptCallersAndForgetsTheOthers) {
  Switch(&CSceneTaskControl::ChangeScene, 2, 0);
  Switch(&CSceneTaskControl::CallSceneKeepAlive, 5);
  Switch(&CSceneTaskControl::CallScene, 6);
  ASSERT_TRUE(scenes_->GetTaskControl()->HasTaskId(2));
  log_.clear();
  scenes_->ClearCallStack();
  EXPECT_FALSE(scenes_->GetTaskControl()->HasTaskId(2));
  Frame();
  EXPECT_THAT(log_, ElementsAre("k2:Terminate", "factory:destroy", "k2:~", "k6:Update", "k6:Draw"));
  Return(0);
  EXPECT_FALSE(scenes_->HasCurrentScene());
}

TEST_F(SceneControlTest, ACallOfSeveralScenesRunsTheLastAndReturnsThroughTheOthers) {
  Switch(&CSceneTaskControl::ChangeScene, 1, 0);
  log_.clear();
  scenes_->CallSceneList({7, 8, 9});
  scenes_->StartTransition(kNone, 0);
  Frame();
  EXPECT_EQ(scenes_->GetCurrentScene(), 9);
  for (int i = 0; i < 4; ++i) Return(0);
  EXPECT_THAT(Only(log_, "Init"), ElementsAre("k9", "k8", "k7", "k1"));
  EXPECT_FALSE(scenes_->HasCurrentScene());
}

TEST_F(SceneControlTest, ClearedCommandsNeverRun) {
  Switch(&CSceneTaskControl::ChangeScene, 1, 0);
  scenes_->ChangeScene(3);
  scenes_->StartTransition(kNone, 10);
  EXPECT_TRUE(scenes_->IsChangingScene());
  scenes_->ClearQueuedCommands();
  EXPECT_FALSE(scenes_->IsChangingScene());
  log_.clear();
  Frame();
  EXPECT_THAT(log_, ElementsAre("k1:Update", "k1:Draw"));
  EXPECT_THAT(log_, Not(Contains("k3:Init")));
}

// Scenes that ask for another scene from their Init (a script jumping before it first
// suspends): a short chain still ends within its Update; a scene asking for itself makes at
// most the bound of scenes an Update, with one line, and the scenes it replaced go.
TEST_F(SceneControlTest, ChainsOfScenesStartedFromInitAreBoundedPerUpdate) {
  factory_.on_create = [this](int kind, RecordingTask* task) {
    made_[kind] = task;
    if (kind == 4 || kind == 5) {
      task->on_init = [this, kind] {
        scenes_->ChangeScene(kind == 4 ? 4 : 6);
        scenes_->StartTransition(kNone, 0);
      };
    }
  };
  scenes_->ChangeScene(5);
  scenes_->StartTransition(kNone, 0);
  log_.clear();
  Frame();
  EXPECT_THAT(Only(log_, "Init"), ElementsAre("k5", "k6"));
  EXPECT_EQ(scenes_->GetCurrentScene(), 6);

  platform::ClearDebugOutputLines();
  scenes_->ChangeScene(4);
  scenes_->StartTransition(kNone, 0);
  for (int frame = 1; frame <= 3; ++frame) {
    log_.clear();
    Frame();
    EXPECT_EQ(Only(log_, "Init").size(), static_cast<size_t>(CSceneTaskControl::kMaxSceneStartsPerUpdate)) << frame;
    EXPECT_GE(std::count(log_.begin(), log_.end(), "factory:destroy"),
              CSceneTaskControl::kMaxSceneStartsPerUpdate - 1) << frame;
    EXPECT_TRUE(scenes_->IsChangingScene());
  }
  const std::vector<std::string> lines = platform::DebugOutputLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("CSceneTaskControl::Update()", 0) == 0; }),
            1);
}

}  // namespace
}  // namespace objectstest
