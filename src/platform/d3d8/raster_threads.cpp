#include "platform/d3d8/raster_threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace platform::d3d8 {

namespace {

constexpr int kMaxThreads = 64;

std::atomic<int> g_pinned_threads{0};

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

// Workers sleep between batches; a batch wakes them once, they claim tasks from a shared
// counter, and the caller returns once every worker that joined has left the batch.
class Pool {
 public:
  static Pool& Get() {
    static Pool* pool = new Pool();  // lives to process exit; workers are detached
    return *pool;
  }

  void Run(int threads, int tasks, const std::function<void(int)>& task) {
    std::lock_guard<std::mutex> one_batch(run_mutex_);
    const int helpers = std::min(threads, tasks) - 1;
    EnsureWorkers(helpers);
    {
      std::lock_guard<std::mutex> g(mutex_);
      task_ = &task;
      tasks_ = tasks;
      next_.store(0, std::memory_order_relaxed);
      open_helpers_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    Claim(task, tasks);
    std::unique_lock<std::mutex> g(mutex_);
    open_helpers_ = 0;  // late wakers find the batch closed
    done_.wait(g, [&] { return active_ == 0; });
    task_ = nullptr;
  }

 private:
  void Claim(const std::function<void(int)>& task, int tasks) {
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < tasks;
         i = next_.fetch_add(1, std::memory_order_relaxed)) {
      task(i);
    }
  }

  void EnsureWorkers(int count) {
    while (workers_ < count) {
      std::thread([this] { Work(); }).detach();
      ++workers_;
    }
  }

  void Work() {
    std::uint64_t seen = 0;
    while (true) {
      const std::function<void(int)>* task;
      int tasks;
      {
        std::unique_lock<std::mutex> g(mutex_);
        wake_.wait(g, [&] { return generation_ != seen && open_helpers_ > 0; });
        seen = generation_;
        --open_helpers_;
        ++active_;
        task = task_;
        tasks = tasks_;
      }
      Claim(*task, tasks);
      {
        std::lock_guard<std::mutex> g(mutex_);
        if (--active_ > 0) continue;
      }
      done_.notify_all();
    }
  }

  std::mutex run_mutex_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* task_ = nullptr;
  int tasks_ = 0;
  std::atomic<int> next_{0};
  int open_helpers_ = 0;
  int active_ = 0;
  std::uint64_t generation_ = 0;
  int workers_ = 0;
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
