#include "platform/d3d8/raster_threads.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::d3d8 {

namespace {

constexpr int kMaxThreads = 64;

std::atomic<int> g_pinned_threads{0};

// The processors the process may run on, in order.
std::vector<int> AllowedProcessors() {
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  }
  return cpus;
}

int ProcessorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The automatic count, read once: TAMSEL_RASTER_THREADS when it holds a count, else the machine.
int AutomaticThreads() {
  static const int threads = [] {
    int machine = ProcessorsAvailable();
    const char* env = std::getenv("TAMSEL_RASTER_THREADS");
    if (env == nullptr || *env == '\0') return std::min(machine, kMaxThreads);
    char* end = nullptr;
    long n = std::strtol(env, &end, 10);
    if (*end != '\0' || n < 1) {
      std::fprintf(stderr, "TAMSEL_RASTER_THREADS=%s is not a thread count; using %d\n", env, machine);
      return std::min(machine, kMaxThreads);
    }
    return static_cast<int>(std::min<long>(n, kMaxThreads));
  }();
  return threads;
}

// Waking a sleeping thread costs tens of microseconds on some machines (more in a virtual
// one), a fair part of a frame's batch: a worker that has done a batch keeps looking for the
// next one for a short while before it sleeps, as a frame's batches often come close together,
// and the caller waits for the last band by looking too, since that wait is short. Both give up
// and sleep on the word after their time, so that an idle pool costs nothing.
constexpr std::int64_t kWorkerSpinNs = 200'000;
constexpr std::int64_t kCallerSpinNs = 500'000;

std::int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Looks at done() until it holds or `budget` nanoseconds have passed; whether it holds.
template <class Done>
bool SpinUntil(Done done, std::int64_t budget) {
  std::int64_t end = -1;
  for (int i = 0;; ++i) {
    if (done()) return true;
    CpuRelax();
    if ((i & 63) == 63) {
      const std::int64_t now = MonotonicNs();
      if (end < 0) {
        end = now + budget;
      } else if (now >= end) {
        return done();
      }
    }
  }
}

// Each worker is kept on one processor, worker k on the k-th the process may use, and a
// batch leaves asleep the worker on the processor the caller is on. Woken on whichever
// processor its waker prefers, a worker otherwise often lands on a busy one (another
// worker's, the caller's) and waits there a millisecond or more for the balancer, until
// after its batch is over.
// Workers sleep between batches, each on its own word, so that waking them is one call each
// and none waits for another to take a lock; a worker still looking for work needs no call.
// A worker that wakes enters the batch only while it is open; the caller, once out of tasks,
// closes it and waits only for the workers inside, not for those still on their way.
class Pool {
 public:
  static Pool& Get() {
    // The pool itself stays to the very end, for drawing done by other objects' destructors;
    // its workers end with the process's static objects, so that nothing at exit (a leak
    // checker's look at every thread included) finds them still asleep.
    static Pool* pool = new Pool();
    static Stopper stopper{pool};
    return *pool;
  }

  void Run(int threads, int tasks, const std::function<void(int)>& task) {
    std::lock_guard<std::mutex> one_batch(run_mutex_);
    const int helpers = stopped_ ? 0 : std::min(threads, tasks) - 1;
    if (helpers > 0) EnsureWorkers(helpers + 1);
    task_ = &task;
    tasks_ = tasks;
    next_.store(0, std::memory_order_relaxed);
    open_.store(true);
    const int here = sched_getcpu();
    int woken = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < workers_.size() && woken < helpers; ++i) {
        if ((workers_[i]->cpu == here) != (pass == 1)) continue;
        Wake(workers_[i].get());
        ++woken;
      }
    }
    Claim(task, tasks);
    open_.store(false);
    if (!SpinUntil([this] { return inside_.load() == 0; }, kCallerSpinNs)) {
      // Either the last worker out sees the caller asleep and wakes it, or the caller sees it out.
      caller_asleep_.store(true);
      for (int inside = inside_.load(); inside != 0; inside = inside_.load()) inside_.wait(inside);
      caller_asleep_.store(false, std::memory_order_relaxed);
    }
  }

 private:
  struct Worker {
    std::atomic<std::uint32_t> wake{0};
    std::atomic<bool> asleep{false};
    std::atomic<bool> quit{false};
    int cpu = -1;  // the processor it is kept on; -1: any
    std::thread thread;
  };

  struct Stopper {
    Pool* pool;
    ~Stopper() { pool->Stop(); }
  };

  // Either the worker sees the new count before it sleeps, or this sees it asleep and wakes it.
  static void Wake(Worker* w) {
    w->wake.fetch_add(1);
    if (w->asleep.load()) w->wake.notify_one();
  }

  // Ends and joins every worker; later batches run on the caller alone.
  void Stop() {
    std::lock_guard<std::mutex> one_batch(run_mutex_);
    stopped_ = true;
    for (auto& w : workers_) {
      w->quit.store(true, std::memory_order_relaxed);
      Wake(w.get());
    }
    for (auto& w : workers_) w->thread.join();
    workers_.clear();
  }

  void Claim(const std::function<void(int)>& task, int tasks) {
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < tasks;
         i = next_.fetch_add(1, std::memory_order_relaxed)) {
      task(i);
    }
  }

  void EnsureWorkers(int count) {
    if (workers_.empty()) processors_ = AllowedProcessors();
    while (static_cast<int>(workers_.size()) < count) {
      auto w = std::make_unique<Worker>();
      if (processors_.size() > 1) w->cpu = processors_[workers_.size() % processors_.size()];
      Worker* worker = w.get();
      workers_.push_back(std::move(w));
      worker->thread = std::thread([this, worker] {
        if (worker->cpu >= 0) {
          cpu_set_t one;
          CPU_ZERO(&one);
          CPU_SET(worker->cpu, &one);
          sched_setaffinity(0, sizeof(one), &one);
        }
        Work(worker);
      });
    }
  }

  void Work(Worker* w) {
    std::uint32_t seen = 0;
    while (true) {
      if (!SpinUntil([&] { return w->wake.load(std::memory_order_acquire) != seen; }, kWorkerSpinNs)) {
        w->asleep.store(true);
        w->wake.wait(seen);
        w->asleep.store(false, std::memory_order_relaxed);
      }
      seen = w->wake.load(std::memory_order_acquire);
      if (w->quit.load(std::memory_order_relaxed)) return;
      // Entering and closing are both sequentially consistent: either the caller sees this
      // worker inside and waits for it, or the worker sees the batch closed and leaves.
      inside_.fetch_add(1);
      if (open_.load()) Claim(*task_, tasks_);
      if (inside_.fetch_sub(1) == 1 && caller_asleep_.load()) inside_.notify_all();
    }
  }

  std::mutex run_mutex_;  // one batch at a time; guards workers_ and stopped_
  bool stopped_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<int> processors_;  // the processors workers are kept on, in order
  const std::function<void(int)>* task_ = nullptr;
  int tasks_ = 0;
  // Each on a line of its own: the workers look at next_ and inside_ all the time.
  alignas(64) std::atomic<int> next_{0};
  alignas(64) std::atomic<bool> open_{false};
  alignas(64) std::atomic<int> inside_{0};
  std::atomic<bool> caller_asleep_{false};
};

}  // namespace

int RasterThreadCount() {
  int pinned = g_pinned_threads.load(std::memory_order_relaxed);
  return pinned > 0 ? std::min(pinned, kMaxThreads) : AutomaticThreads();
}

void SetRasterThreads(int threads) { g_pinned_threads = std::max(0, threads); }

void RunRasterTasks(int threads, int tasks, const std::function<void(int)>& task) {
  if (tasks <= 0) return;
  if (threads <= 1 || tasks == 1) {
    for (int i = 0; i < tasks; ++i) task(i);
    return;
  }
  Pool::Get().Run(threads, tasks, task);
}

}  // namespace platform::d3d8
