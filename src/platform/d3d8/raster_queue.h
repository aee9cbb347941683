// The drawing work of one device, kept in call order and done at the next synchronisation
// point, in row bands over the raster threads: each band runs every command of the batch over
// its own rows, so the threads meet once a batch and the pixels are exactly those of running
// each command at once on one thread. Synchronisation points: a present, a lock, read-back,
// copy or end of a surface the batch writes or reads, a draw that reads what the batch writes
// (or writes what it reads), a reset and the end of the device.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/d3d8/rasterizer.h"
#include "platform/d3d8/tap_sum.h"

namespace platform::d3d8 {

class RasterQueue {
 public:
  RasterQueue();
  ~RasterQueue();
  RasterQueue(const RasterQueue&) = delete;
  RasterQueue& operator=(const RasterQueue&) = delete;

  // Records a draw of transformed vertices (see PreparedDraw::Prepare).
  void DrawTriangles(const RasterState& state, const RasterVertex* vertices, D3DPRIMITIVETYPE type, UINT count);
  // Records a fill of a rectangle of the target (already clipped).
  void FillRect(PixelStore* target, const RECT& rect, std::uint32_t argb);
  // Does the pending work and converts `rect` of `source` into 0x00RRGGBB pixels at the same
  // places of `out` and of `also` when given (rows of source->width pixels), each band right
  // after drawing its rows.
  void Present(const PixelStore* source, const RECT& rect, std::uint32_t* out, std::uint32_t* also);
  // Does the pending work.
  void Flush();
  // Does the pending work when it writes or reads the store.
  void Sync(const PixelStore* store);

 private:
  struct Command {
    enum class Kind { kDraw, kFill, kPresent } kind;
    const PreparedDraw* draw = nullptr;
    PixelStore* target = nullptr;        // fill
    const PixelStore* source = nullptr;  // present
    RECT rect{};
    std::uint32_t argb = 0;
    std::uint32_t* out = nullptr;
    std::uint32_t* also = nullptr;
    int min_y = 0, max_y = -1;
    int run = -1;       // a draw starting a run of tap draws: the run
    int run_end = 0;    // and the command after its last draw
  };

  bool Touches(const PixelStore* store) const;
  void DependOn(const PixelStore* writes, const RasterState* reads);
  void Add(const Command& command, const PixelStore* writes, std::int64_t area);
  void Run();
  // Finds the runs of tap draws in the batch; true when there is one.
  bool FindTapRuns();

  std::mutex mutex_;
  std::vector<Command> commands_;
  std::vector<std::unique_ptr<PreparedDraw>> draws_;  // the first draws_used_ are in the batch
  std::size_t draws_used_ = 0;
  std::vector<const PixelStore*> writes_;
  std::vector<const PixelStore*> reads_;
  std::int64_t area_ = 0;
  std::vector<TapSumRun> runs_;  // the first runs_used_ are the batch's
  std::size_t runs_used_ = 0;
};

}  // namespace platform::d3d8
