/*
 * Exercises a Win32-style threading layer (events, named mutexes, threads and their manager,
 * per-thread values, callbacks, singletons) on a platform kernel that can fake the clock and force
 * failures. Thread bodies are mostly lambdas that capture the test's locals by reference, so a
 * test has to stop or join its thread before those locals go. Results come back through atomics,
 * and events or polling order the steps where timing matters. Tests on the process-wide managers
 * compare with a count taken beforehand, because other objects may be registered there too.
 */
#include "core/thread.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/com_initialize.h"
#include "core/event.h"
#include "core/function_callback.h"
#include "core/initializer_callback_registry.h"
#include "core/mutex.h"
#include "core/singleton.h"
#include "core/thread_local.h"
#include "core/thread_manager.h"
#include "platform/kernel/kernel.h"
#include "../poll_until.h"

using namespace LumoGameSDK4th::Base;
using namespace LumoGameSDK4th::Base::Thread;
using Template::function_callback_obj;
using Template::make_function_callback;

namespace {

// Matches a substring of any captured debug line, so a caller should clear the lines first or an
// older message could satisfy it.
bool OutputContains(const char* text) {
  for (const auto& line : platform::DebugOutputLines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

using testpoll::PollUntil;

// Mutex names are visible to other processes; the process id keeps two simultaneous test runs from
// meeting on the same name.
std::string UniqueName(const char* tag) { return std::string("tamsel-test-") + tag + "-" + std::to_string(getpid()); }

}  // namespace

TEST(Event, AutoResetReleasesOneWaitPerSetAndKeepsAnEarlySet) {
  CEvent event;
  EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
  event.Set();  // before any wait: kept until a wait takes it
  EXPECT_TRUE(event.IsSet());
  EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
  EXPECT_TRUE(event.IsSet());  // the flag tells only that Set came last
  event.Reset();
  EXPECT_FALSE(event.IsSet());
}

TEST(Event, ManualResetStaysSignalledUntilReset) {
  CEventManual event;
  event.Set();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
  event.Reset();
  EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
  // Set releases every waiter.
  std::atomic<int> woken{0};
  // Whether a thread reaches Wait before or after the Set makes no difference: the signal stays
  // up, so both get through.
  std::thread a([&] { event.Wait(INFINITE), ++woken; });
  std::thread b([&] { event.Wait(INFINITE), ++woken; });
  event.Set();
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
}

TEST(Event, TimedWaitRunsOnTheManualClock) {
  platform::UseManualClock(1000);
  CEvent event;
  std::atomic<DWORD> waiter_id{0};
  // 0xDEAD means that the wait has not returned yet; it differs from the wait results checked
  // below.
  std::atomic<DWORD> result{0xDEAD}, waited{0};
  std::thread waiter([&] {
    // Read before the id is published: the main thread moves the clock only once it sees the id,
    // so start is still 1000.
    DWORD start = timeGetTime();
    waiter_id = GetCurrentThreadId();
    result = event.Wait(100);
    waited = timeGetTime() - start;
  });
  while (waiter_id.load() == 0) std::this_thread::yield();
  // The wait must be on the clock before time moves. If it began after the advance, its 100 ms
  // would count from a later start and the checks below would be off.
  EXPECT_TRUE(platform::SettleManualClockThread(waiter_id.load())) << "the wait was not seen on the clock";
  EXPECT_EQ(result.load(), 0xDEADu);  // no clock time has passed
  // Brings the clock to 1099, one millisecond short of the deadline at 1100.
  platform::AdvanceManualClockSettledThread(99, waiter_id.load());
  EXPECT_EQ(result.load(), 0xDEADu) << "timed out before its 100 ms";
  platform::AdvanceManualClock(1);
  if (!PollUntil([&] { return result.load() != 0xDEADu; })) {
    ADD_FAILURE() << "the wait did not time out when the clock reached its 100 ms";
    // Frees the waiter after a failure, since the join below would otherwise hang.
    event.Set();
  }
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_TIMEOUT);
  EXPECT_GE(waited.load(), 100u);
  platform::UseRealClock();
}

TEST(Event, CloseForgetsTheHandle) {
  CEvent event;
  EXPECT_NE(event.GetHandle(), nullptr);
  event.Close();
  EXPECT_EQ(event.GetHandle(), nullptr);
  // A closed event fails the wait instead of timing out; Create then gives a new event that starts
  // unsignalled.
  EXPECT_EQ(event.Wait(0), WAIT_FAILED);
  EXPECT_TRUE(event.Create());
  EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
}

TEST(Mutex, CreateReportsNewExistingAndUnnamed) {
  std::string name = UniqueName("mutex");
  CMutex first;
  CMutex second;
  EXPECT_EQ(first.Create(name.c_str()), CMutex::kCreated);
  EXPECT_EQ(second.Create(name.c_str()), CMutex::kAlreadyExists);
  // Both holders have to close before the name is free, as either one keeps the mutex in
  // existence.
  second.Close();
  first.Close();
  EXPECT_EQ(second.Create(name.c_str()), CMutex::kCreated);  // free again once closed
  // An empty name is an unnamed mutex: always new.
  CMutex a, b;
  EXPECT_EQ(a.Create(""), CMutex::kCreated);
  EXPECT_EQ(b.Create(""), CMutex::kCreated);
}

TEST(Mutex, NamesWithPathCharactersAndShiftJisAreDistinct) {
  std::string base = UniqueName("path");
  CMutex a, b, c;
  // 0x83 0x5C is one Shift-JIS character whose second byte is a backslash, and the 300 letters
  // exceed the usual 255-byte limit for a file name. All three mutexes stay open together, so
  // kCreated for each shows that no two names were folded into one.
  EXPECT_EQ(a.Create((base + "/C:/GAME/\x83\x5C" + std::string(300, 'X')).c_str()), CMutex::kCreated);
  EXPECT_EQ(b.Create((base + "/C:/GAME/\x83\x5C" + std::string(300, 'Y')).c_str()), CMutex::kCreated);
  EXPECT_EQ(c.Create((base + "/../x").c_str()), CMutex::kCreated);
}

TEST(Mutex, IsSharedWithAnotherProcess) {
  std::string name = UniqueName("process");
  CMutex mine;
  ASSERT_EQ(mine.Create(name.c_str()), CMutex::kCreated);
  pid_t child = fork();
  if (child == 0) {
    // Only async-signal-safe-ish work in the child: open the lock file and try it.
    HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
    // The error code is read straight after the create call, before anything can overwrite it.
    // _exit skips the static destructors and exit handlers inherited from the parent; status 2
    // means the name was found to exist, 1 anything else.
    _exit(h != nullptr && GetLastError() == ERROR_ALREADY_EXISTS ? 2 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST(Mutex, SectionWaitsForTheHolder) {
  std::string name = UniqueName("section");
  CMutexSection holder;
  ASSERT_TRUE(holder.Enter(name.c_str()));
  std::atomic<bool> entered{false};
  std::thread other([&] {
    CMutexSection section;
    EXPECT_TRUE(section.Enter(name.c_str()));
    entered = true;
    section.Leave();
  });
  // Gives the other thread time to block in Enter. A slow start cannot fail the test, because
  // entered stays false while the holder is inside.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(entered.load());
  holder.Leave();
  other.join();
  EXPECT_TRUE(entered.load());
}

TEST(Thread, RunsTheBodyRegisteredWithTheManager) {
  CThread thread;
  EXPECT_EQ(thread.GetThreadId(), CThread::kNoThread);
  EXPECT_FALSE(thread.IsRunning());
  std::atomic<bool> registered{false};
  std::atomic<DWORD> body_id{0};
  CThreadManager* manager = CThreadManager::GetInstance();
  std::size_t before = manager->GetCount();
  ASSERT_TRUE(thread.StartCallback(make_function_callback([&] {
    body_id = GetCurrentThreadId();
    // Evaluated inside the body, so it shows that registration was complete before the body got
    // this far.
    registered = manager->GetCount() == before + 1;
    while (thread.IsRunning()) thread.WaitStop(1000);
  })));
  EXPECT_TRUE(thread.IsRunning());
  // Taken while the thread runs, because Stop resets the id to kNoThread.
  DWORD id = thread.GetThreadId();
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, CThread::kNoThread);
  thread.Stop();  // blocks until the body returned
  EXPECT_TRUE(registered.load());
  EXPECT_EQ(body_id.load(), id);
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.GetThreadId(), CThread::kNoThread);
  // Polled, so the test does not depend on the thread having left the manager by the time Stop
  // returns.
  EXPECT_TRUE(PollUntil([&] { return manager->GetCount() == before; })) << "the thread stayed registered";
}

TEST(Thread, StopFromTheBodyOnlyRequestsAndAnotherStopJoins) {
  CThread thread;
  std::atomic<bool> returned_at_once{false};
  CEventManual release;
  ASSERT_TRUE(thread.StartCallback(make_function_callback([&] {
    // A thread cannot wait for its own end, so this call only marks the thread as stopping and
    // returns.
    thread.Stop();
    returned_at_once = true;
    release.Wait(INFINITE);
  })));
  EXPECT_TRUE(PollUntil([&] { return returned_at_once.load(); })) << "Stop from the body did not return";
  // The thread no longer counts as running although its body is still blocked on release.
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_NE(thread.GetThreadId(), CThread::kNoThread);  // the handle is kept for the next Stop
  // Must come before the second Stop, which waits for the body and would otherwise never return.
  release.Set();
  thread.Stop();
  EXPECT_EQ(thread.GetThreadId(), CThread::kNoThread);
}

TEST(Thread, WaitStopReturnsAtOnceForZeroOrAnotherThread) {
  CThread thread;
  // The long timeout makes a mistake obvious: a call that really waited would hold the test for
  // 100 seconds.
  EXPECT_EQ(thread.WaitStop(100000), WAIT_TIMEOUT);  // no thread, not the caller
  std::atomic<DWORD> zero{0xDEAD};
  ASSERT_TRUE(thread.StartCallback(make_function_callback([&] {
    zero = thread.WaitStop(0);
    // Keeps the thread alive until Stop, so that the outer WaitStop is tried against a running
    // thread.
    thread.WaitStop(INFINITE);
  })));
  EXPECT_EQ(thread.WaitStop(100000), WAIT_TIMEOUT);
  thread.Stop();
  EXPECT_EQ(zero.load(), WAIT_TIMEOUT);
}

TEST(Thread, StartOnARunningThreadEndsTheOldRun) {
  CThread thread;
  std::atomic<int> runs{0}, ended{0};
  auto body = [&] {
    ++runs;
    thread.WaitStop(INFINITE);
    ++ended;
  };
  ASSERT_TRUE(thread.StartCallback(make_function_callback(body)));
  ASSERT_TRUE(thread.StartCallback(make_function_callback(body)));
  // Exactly 1 shows that the second StartCallback stopped the first body and waited for it; the
  // second body cannot end before the Stop below.
  EXPECT_EQ(ended.load(), 1);  // the first run was over before the second began
  thread.Stop();
  EXPECT_EQ(runs.load(), 2);
  EXPECT_EQ(ended.load(), 2);
}

TEST(Thread, FailedCreationLeavesNoThreadAndCanStartAgain) {
  CThread thread;
  // Makes just the next thread creation fail, so the StartCallback at the end of the test works
  // again on the same object.
  platform::FailNextCreateThread(1);
  EXPECT_FALSE(thread.Start(0));
  EXPECT_EQ(thread.GetThreadId(), 0u);
  EXPECT_FALSE(thread.IsRunning());
  // With no thread behind the object, the calls return neutral values: priority 0, false and a
  // suspend count of 0.
  EXPECT_EQ(thread.GetPriority(), 0);
  EXPECT_FALSE(thread.SetPriority(THREAD_PRIORITY_LOWEST));
  EXPECT_EQ(thread.Suspend(), 0u);
  ASSERT_TRUE(thread.StartCallback(make_function_callback([&] { thread.WaitStop(INFINITE); })));
  thread.Stop();
}

TEST(Thread, PriorityIsGivenBeforeTheBodyRuns) {
  CThread thread;
  std::atomic<int> seen{99};
  // The body waits for Stop so that there is a live thread to ask for its priority.
  ASSERT_TRUE(thread.StartCallback(make_function_callback([&] { thread.WaitStop(INFINITE); }), THREAD_PRIORITY_LOWEST));
  seen = thread.GetPriority();
  EXPECT_EQ(seen.load(), THREAD_PRIORITY_LOWEST);
  EXPECT_TRUE(thread.SetPriority(THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(thread.GetPriority(), THREAD_PRIORITY_HIGHEST);
  thread.Stop();
}

TEST(Thread, HasAOneMegabyteStack) {
  CThread thread;
  std::atomic<size_t> stack{0};
  ASSERT_TRUE(thread.StartCallback(make_function_callback([&] {
    pthread_attr_t attr;
    // Reads the attributes of the running thread, hence the call from inside the body. The
    // attribute object is filled in by this call and has to be destroyed afterwards.
    pthread_getattr_np(pthread_self(), &attr);
    size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    stack = size;
  })));
  // Waits for the body, so stack has been written before it is compared.
  thread.Stop();
  EXPECT_EQ(stack.load(), CThread::kStackSize);
}

namespace {
std::atomic<bool> g_torn_down{false};
// Its destructor runs after the thread's procedure has returned, as the thread goes.
struct SlowTeardown {
  ~SlowTeardown() {
    // Stretches the gap between the return of the procedure and the end of the thread to 50 ms; a
    // wait released too early would still find the flag false.
    usleep(50000);
    g_torn_down = true;
  }
};
DWORD WINAPI TouchSlowTeardown(LPVOID) {
  // Built when control first passes here, on the new thread, so its destructor belongs to that
  // thread's exit and runs after the 7 is returned.
  thread_local SlowTeardown teardown;
  (void)&teardown;
  return 7;
}
}  // namespace

// A program that waits for its threads and then exits must not race their teardown.
TEST(Thread, AWaitOnAThreadReturnsOnceTheThreadHasGone) {
  // Reset so that a repeated run in the same process does not see the flag of the previous one.
  g_torn_down = false;
  HANDLE handle = CreateThread(nullptr, 0, TouchSlowTeardown, nullptr, 0, nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(g_torn_down.load()) << "the wait returned while the thread was still ending";
  // An ended thread stays signalled, so a further wait succeeds at once. The exit code can be read
  // until the handle is closed.
  EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(handle, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(CloseHandle(handle));
}

namespace {
// A registered thread that leaves the registry on its own thread once asked to stop.
class FakeThread : public IThread {
 public:
  // With id 0 the fake leaves the manager when asked to stop; with another id it stands for an
  // existing thread, such as the caller, and stays until removed by hand.
  explicit FakeThread(CThreadManager* manager, DWORD id = 0) : manager_(manager), id_(id) { manager_->Add(this); }
  ~FakeThread() override {
    // The worker uses this object and its manager, so it must finish before the members are
    // destroyed.
    if (worker_.joinable()) worker_.join();
  }
  void ThreadProc() override {}
  bool Start(int) override { return true; }
  void Stop() override {}
  void RequestStop() override {
    ++requests_;
    // The request may come more than once. Assigning to a std::thread that is still joinable
    // terminates the program, so only the first request starts a worker.
    if (id_ == 0 && !worker_.joinable()) worker_ = std::thread([this] { manager_->Remove(this); });
  }
  DWORD Suspend() override { return 0; }
  DWORD Resume() override { return 0; }
  bool IsRunning() override { return true; }
  int GetPriority() override { return 0; }
  bool SetPriority(int) override { return false; }
  DWORD GetThreadId() override { return id_ != 0 ? id_ : 0x7FFFFFFF; }
  DWORD WaitStop(DWORD) override { return WAIT_TIMEOUT; }
  std::atomic<int> requests_{0};

 private:
  CThreadManager* manager_;
  DWORD id_;
  std::thread worker_;
};
}  // namespace

TEST(ThreadManager, StopAllStopsEveryThreadOnceAndOnlyOnce) {
  // Declared before the fakes and so destroyed after them, which keeps it alive for their workers'
  // Remove calls.
  CThreadManager manager;
  FakeThread a(&manager), b(&manager);
  EXPECT_TRUE(manager.StopAll());
  EXPECT_EQ(manager.GetCount(), 0u);
  EXPECT_GE(a.requests_.load(), 1);
  EXPECT_GE(b.requests_.load(), 1);
  FakeThread late(&manager);
  EXPECT_FALSE(manager.StopAll());  // the second call requests nothing
  EXPECT_EQ(late.requests_.load(), 0);
  // No request reached this one, so nothing else takes it out; the manager would be left with a
  // pointer to a destroyed object.
  manager.Remove(&late);
}

TEST(ThreadManager, StopAllByTheLastRegisteredThreadDoesNotWaitForItself) {
  CThreadManager manager;
  // Carries the caller's own id, so StopAll sees itself as the one thread left and must succeed
  // although the registry is not empty.
  FakeThread self(&manager, GetCurrentThreadId());
  EXPECT_TRUE(manager.StopAll());
  EXPECT_EQ(self.requests_.load(), 0);
  manager.Remove(&self);
}

TEST(ThreadManager, WaitAllReturnsWhenTheLastThreadLeaves) {
  CThreadManager manager;
  manager.WaitAll();  // empty: at once
  FakeThread a(&manager);
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    manager.WaitAll();
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(done.load());
  // The fake's worker now removes it, which empties the registry and lets WaitAll return.
  a.RequestStop();
  waiter.join();
  EXPECT_TRUE(done.load());
}

TEST(ThreadLocal, KeepsOneValuePerThread) {
  ThreadLocal<int> value;
  EXPECT_EQ(value.Get(), nullptr);
  value.Set(5);
  value.Set(6);
  std::thread other([&] {
    // The value 6 belongs to the main thread; a new thread starts with none, and its Set and Erase
    // leave the 6 untouched.
    EXPECT_EQ(value.Get(), nullptr);
    value.Set(7);
    EXPECT_EQ(*value.Get(), 7);
    value.Erase();
    EXPECT_EQ(value.Get(), nullptr);
    value.Erase();  // nothing to erase
  });
  other.join();
  EXPECT_EQ(*value.Get(), 6);
  value.Clear();
  EXPECT_EQ(value.Get(), nullptr);
}

TEST(ThreadLocal, RegistersAndLeavesTheManagerUnlessDetached) {
  ThreadLocalManager* manager = ThreadLocalManager::GetInstance();
  std::size_t before = manager->GetCount();
  {
    ThreadLocal<int> value;
    EXPECT_EQ(manager->GetCount(), before + 1);
  }
  EXPECT_EQ(manager->GetCount(), before);
  // The manager's start-up callback detaches every value built so far.
  auto* detached = new ThreadLocal<int>;
  AppFrame::InitializerCallbackRegistry::GetInstance()->InvokeInitializeCallbacks();
  EXPECT_TRUE(detached->IsDetached());
  EXPECT_TRUE(ComInitializeCount().IsDetached());
  delete detached;  // detached: it leaves the manager's list alone
  // The count stays one up because the destructor of a detached value does not unregister it.
  EXPECT_EQ(manager->GetCount(), before + 1);
}

TEST(CountedCom, BalancesCallsPerThread) {
  // A new thread starts with no COM count of its own, so the depths below do not depend on what
  // the main thread did before.
  std::thread worker([] {
    EXPECT_TRUE(CountedCoInitialize());
    EXPECT_TRUE(CountedCoInitialize());
    EXPECT_EQ(platform::ComInitializeDepth(), 1);  // CoInitialize ran once
    // Lowers the count from 2 to 1, so COM stays initialized; the next call reaches 0,
    // uninitializes it and drops the count.
    CountedCoUninitialize();
    EXPECT_TRUE(platform::IsComInitialized());
    CountedCoUninitialize();
    EXPECT_FALSE(platform::IsComInitialized());
    EXPECT_EQ(ComInitializeCount().Get(), nullptr);
    CountedCoUninitialize();  // without a count: nothing
    EXPECT_EQ(platform::ComInitializeDepth(), 0);

    // A failed CoInitialize must leave no count behind, or a later uninitialize would undo a call
    // that never succeeded.
    platform::FailNextCoInitialize(1);
    EXPECT_FALSE(CountedCoInitialize());
    EXPECT_EQ(ComInitializeCount().Get(), nullptr);
    EXPECT_FALSE(platform::IsComInitialized());
  });
  worker.join();
}

namespace {
struct Target {
  virtual ~Target() = default;  // (gcc 12 misreads member calls on plain structs as out of bounds)
  int calls = 0;
  void Hit() { ++calls; }
};
int g_global_calls = 0;
void GlobalHit() { ++g_global_calls; }
}  // namespace

TEST(FunctionCallback, MemberCallbacksRebindAndGlobalOnesReport) {
  Target a, b;
  Template::function_callback_vm0<Target> member(&a, &Target::Hit);
  member();
  // Changes the object but keeps the member function, so a and b end up with one call each.
  member.inner_bind(&b);
  member();
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 1);

  platform::ClearDebugOutputLines();
  Template::function_callback_global global(&GlobalHit);
  // A free function has no object to bind: the attempt only writes a debug line, and the call
  // below still reaches GlobalHit.
  global.inner_bind(&a);
  int before = g_global_calls;
  global();
  EXPECT_EQ(g_global_calls, before + 1);
  EXPECT_TRUE(OutputContains("function_callback::inner_bind() グローバルな関数に対してbindは行えない"));
}

TEST(FunctionCallback, SharedHandleCountsAndReplacesForEveryHolder) {
  std::atomic<int> deleted{0};
  struct Counted : Template::function_callback {
    explicit Counted(std::atomic<int>* d, int* hits) : d_(d), hits_(hits) {}
    ~Counted() override { ++*d_; }
    void operator()() override { ++*hits_; }
    std::atomic<int>* d_;
    int* hits_;
  };
  int first_hits = 0, second_hits = 0;
  {
    function_callback_obj<> handle(new Counted(&deleted, &first_hits));
    {
      function_callback_obj<> copy = handle;
      EXPECT_EQ(handle.use_count(), 2);
      copy();
      // The handles share one slot rather than one callable, so setting through copy also changes
      // what handle calls. The first callable goes here, the second with the last handle, which
      // makes 2 deletions.
      copy.set(new Counted(&deleted, &second_hits));  // the old callable is deleted
      EXPECT_EQ(deleted.load(), 1);
    }
    EXPECT_EQ(handle.use_count(), 1);
    handle();  // sees the replacement
    function_callback_obj<> empty;
    empty();  // no callable: nothing
    EXPECT_TRUE(empty.empty());
  }
  EXPECT_EQ(deleted.load(), 2);
  EXPECT_EQ(first_hits, 1);
  EXPECT_EQ(second_hits, 1);
}

TEST(InitializerCallbackRegistry, InvokesInOrderOnceAndSkipsNull) {
  auto* registry = AppFrame::InitializerCallbackRegistry::GetInstance();
  // Empties the registry first, so that the count of 2 below covers this test's callbacks alone,
  // the null one being left out.
  registry->InvokeInitializeCallbacks();  // whatever static users registered
  std::string order;
  registry->AddInitializeCallback(make_function_callback([&] { order += "a"; }));
  registry->AddInitializeCallback(nullptr);
  registry->AddInitializeCallback(make_function_callback([&] { order += "b"; }));
  registry->AddFinalizeCallback(make_function_callback([&] { order += "z"; }));
  EXPECT_EQ(registry->GetInitializeCount(), 2u);
  registry->InvokeInitializeCallbacks();
  // The first call used up the list, so this one adds nothing and the order stays "ab".
  registry->InvokeInitializeCallbacks();
  EXPECT_EQ(order, "ab");
  registry->InvokeFinalizeCallbacks();
  EXPECT_EQ(order, "abz");
  EXPECT_EQ(registry->GetFinalizeCount(), 0u);
}

TEST(Singleton, OneInstanceForEveryThread) {
  // Static because a local class such as Probe cannot use the automatic variables of the function
  // around it.
  static std::atomic<int> built{0};
  struct Probe {
    Probe() { ++built; }
  };
  std::atomic<Probe*> seen[4] = {};
  std::thread threads[4];
  // Four threads may race to the first GetSingleton; one construction and equal pointers show that
  // the race has a single winner.
  for (int i = 0; i < 4; ++i) threads[i] = std::thread([&, i] { seen[i] = GetSingleton<Probe>(); });
  for (auto& t : threads) t.join();
  for (auto& p : seen) EXPECT_EQ(p.load(), seen[0].load());
  EXPECT_EQ(built.load(), 1);
}

TEST(CriticalSection, DestroyedWhileEnteredIsReportedAndReleased) {
  platform::ClearDebugOutputLines();
  {
    CCriticalSection section;
    section.Enter();
    // Two entries without a Leave, so the destructor at the closing brace finds the section still
    // held and reports it.
    section.Enter();
  }
  EXPECT_TRUE(OutputContains("CCriticalSection::~CCriticalSection() Leave()されていないまま解放されようとしている。"));
}

TEST(Thread, WaitStopSeesAStopRequestedBeforeTheBodyFirstWaits) {
  // The body reaches its first WaitStop only after Stop has forgotten the thread id.
  CThread thread;
  CEventManual stop_requested;
  ASSERT_TRUE(thread.StartCallback(make_function_callback([&] {
    stop_requested.Wait(INFINITE);
    while (thread.WaitStop(1000) != WAIT_OBJECT_0) {
    }
  })));
  // Stop blocks until the body returns, and the body waits for stop_requested. Calling it from
  // this thread would leave nobody to set the event.
  std::thread stopper([&] { thread.Stop(); });
  EXPECT_TRUE(PollUntil([&] { return thread.GetThreadId() == CThread::kNoThread; })) << "Stop kept the thread id";
  stop_requested.Set();
  stopper.join();
  EXPECT_FALSE(thread.IsRunning());
}

// A thread may end while the process's statics are destroyed (a singleton's interval timer);
// it still reports its end to a live manager. The handler that lets it end is registered before
// the manager exists, so it runs after any static the manager could be.
TEST(ThreadManagerDeathTest, AThreadEndingAsTheProcessEndsReportsToALiveManager) {
  // The threadsafe style runs the test binary anew for the child instead of continuing from a bare
  // fork, which would carry over only the calling thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto end_while_exiting = [] {
    static std::atomic<bool> release{false};
    // Allocated and never deleted, so the destruction of statics cannot take the object away
    // before the exit handler uses it.
    static CThread* late = new CThread;
    std::atexit([] {
      // Has to precede Stop, which waits for a body that loops until release is true.
      release = true;
      late->Stop();
    });
    if (!late->StartCallback(make_function_callback([] {
          while (!release) usleep(1000);
        })))
      std::_Exit(2);
    std::exit(0);
  };
  EXPECT_EXIT(end_while_exiting(), ::testing::ExitedWithCode(0), "");
}
