// The restore manager's walks: order, windows, and resources that change the list mid-walk.
#include <functional>

#include "gfx3d/restore_3d_resource.h"
#include "test_support.h"

namespace gfx3dtest {
namespace {

using ::testing::ElementsAre;

// Exercises the restore manager without any device: the window handles are plain numbers that
// serve only as keys. Each resource logs its name and the event, then runs an optional action, and
// that action is how a test adds or removes entries in the middle of a walk. The manager is one
// shared instance that outlives the fixture, so each test has to leave it without entries for
// these windows.
const HWND kWindowA = reinterpret_cast<HWND>(0xA0);
const HWND kWindowB = reinterpret_cast<HWND>(0xB0);

// A resource whose callbacks run a given action.
class ActingResource : public g3::IRestore3DResource {
 public:
  ActingResource(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  void OnLostDevice() override { Run("lost"); }
  void OnResetDevice() override { Run("reset"); }
  void OnDestroyDevice() override { Run("destroy"); }
  std::function<void()> action;

 private:
  void Run(const char* what) {
    log_->push_back(name_ + ":" + what);
    // The log entry is written first, so it shows the callback ran whatever the action then does
    // to the list.
    if (action) action();
  }
  std::vector<std::string>* log_;
  std::string name_;
};

class RestoreTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Remove takes out one entry per call, so a resource registered for two windows needs two
    // calls. An entry left behind would point at a destroyed fixture member.
    for (auto* r : {&a_, &b_, &c_}) manager_->Remove(r);
    EXPECT_EQ(manager_->CountEntries(kWindowA), 0);
    EXPECT_EQ(manager_->CountEntries(kWindowB), 0);
  }
  g3::CRestore3DResourceManager* manager_ = g3::CRestore3DResourceManager::GetInstance();
  std::vector<std::string> log_;
  // Declared after log_, so the log outlives the resources that hold its address.
  ActingResource a_{&log_, "a"}, b_{&log_, "b"}, c_{&log_, "c"};
};

TEST_F(RestoreTest, OneEntryPerResourceAndWindowAndWalksStayInTheirWindow) {
  manager_->Add(&a_, kWindowA);
  manager_->Add(&a_, kWindowA);
  manager_->Add(&b_, kWindowA);
  manager_->Add(&b_, kWindowB);
  // The second Add of a for the same window changes nothing, while b counts once in each window.
  EXPECT_EQ(manager_->CountEntries(kWindowA), 2);
  EXPECT_EQ(manager_->CountEntries(kWindowB), 1);
  manager_->LostDevice(kWindowA);
  manager_->ResetDevice(kWindowB);
  manager_->DestroyDevice(kWindowA);
  EXPECT_THAT(log_, ElementsAre("a:lost", "b:lost", "b:reset", "a:destroy", "b:destroy"));
  manager_->Remove(&c_);  // never added: nothing happens
  manager_->Remove(&b_);  // the first entry of b, whatever its window
  EXPECT_EQ(manager_->CountEntries(kWindowA), 1);
  EXPECT_EQ(manager_->CountEntries(kWindowB), 1);
  manager_->Remove(&b_);
}

TEST_F(RestoreTest, ResourceMadeDuringAWalkJoinsAfterIt) {
  manager_->Add(&a_, kWindowA);
  // The list grows while it is being walked; c must wait for the next walk, or it would be reset
  // right after being made.
  a_.action = [&] { manager_->Add(&c_, kWindowA); };
  manager_->ResetDevice(kWindowA);
  EXPECT_THAT(log_, ElementsAre("a:reset"));
  a_.action = nullptr;
  manager_->ResetDevice(kWindowA);
  EXPECT_THAT(log_, ElementsAre("a:reset", "a:reset", "c:reset"));
}

TEST_F(RestoreTest, ResourceDestroyedDuringAWalkIsSkippedAndErased) {
  manager_->Add(&a_, kWindowA);
  manager_->Add(&b_, kWindowA);
  // Here b is removed before the walk reaches it. Its callback must not run, since a removed
  // resource may already be destroyed.
  a_.action = [&] { manager_->Remove(&b_); };
  manager_->LostDevice(kWindowA);
  EXPECT_THAT(log_, ElementsAre("a:lost"));
  EXPECT_EQ(manager_->CountEntries(kWindowA), 1);
}

TEST_F(RestoreTest, ResourceAddedAndDestroyedInOneWalkLeavesNoEntry) {
  manager_->Add(&a_, kWindowA);
  a_.action = [&] {
    manager_->Add(&c_, kWindowA);
    // Remove must also find an entry that is still waiting to join, or c would enter the list
    // after the walk.
    manager_->Remove(&c_);
  };
  manager_->LostDevice(kWindowA);
  EXPECT_EQ(manager_->CountEntries(kWindowA), 1);
}

TEST_F(RestoreTest, SelfUnregisterDuringAWalkKeepsTheEntryUntilLater) {
  manager_->Add(&a_, kWindowA);
  // A resource that removes itself from its own callback stays listed after the walk, so it needs
  // another Remove outside the walk before it is destroyed.
  a_.action = [&] { manager_->Remove(&a_); };
  manager_->DestroyDevice(kWindowA);
  EXPECT_EQ(manager_->CountEntries(kWindowA), 1);
  manager_->Remove(&a_);
  EXPECT_EQ(manager_->CountEntries(kWindowA), 0);
}

}  // namespace
}  // namespace gfx3dtest
