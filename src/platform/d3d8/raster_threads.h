// The threads the software device draws with: one pool for the process, woken once for each
// batch of work the device hands over, not once for each triangle.
#pragma once

#include <functional>

namespace platform::d3d8 {

// Threads a batch may use: the pinned count (SetRasterThreads, else the environment variable
// TAMSEL_RASTER_THREADS), else every processor the process may run on.
int RasterThreadCount();

// Pins the thread count (0 = automatic again).
void SetRasterThreads(int threads);

// Runs task(0) .. task(tasks - 1) on up to `threads` threads, the caller being one of them,
// and returns when every task is done. Tasks are claimed in order, one at a time.
void RunRasterTasks(int threads, int tasks, const std::function<void(int)>& task);

}  // namespace platform::d3d8
