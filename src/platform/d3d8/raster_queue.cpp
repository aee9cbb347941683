#include "platform/d3d8/raster_queue.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/d3d8/pixel_format.h"
#include "platform/d3d8/raster_threads.h"
#include "platform/d3d8/resources.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::d3d8 {

namespace {

// Batches smaller than this are not worth waking anybody.
constexpr std::int64_t kSmallBatch = 64 * 1024;
// A batch that nothing waits for (drawing that is never presented or read) is done at this
// many commands, so that its memory stays bounded.
constexpr std::size_t kMaxBatch = 4096;

bool Holds(const std::vector<const PixelStore*>& list, const PixelStore* store) {
  return std::find(list.begin(), list.end(), store) != list.end();
}

void AddOnce(std::vector<const PixelStore*>* list, const PixelStore* store) {
  if (store != nullptr && !Holds(*list, store)) list->push_back(store);
}

// ---- Present conversion: one row loop per back-buffer format ----

// The unused byte masked off, written to one or two pictures. The pictures are not read again
// by this frame's drawing: they are written past the cache (streaming stores, made visible by
// the fence at the end of the band), which leaves the cache to the target and the textures and
// spares reading every line of the pictures before writing it.
void ConvertRow32(const std::uint8_t* src, std::uint32_t* dst, std::uint32_t* also, int count) {
  const auto* s = reinterpret_cast<const std::uint32_t*>(src);
  int i = 0;
#if defined(__SSE2__)
  const auto misalign = [](const std::uint32_t* p) { return reinterpret_cast<std::uintptr_t>(p) & 15; };
  if (also == nullptr || misalign(also) == misalign(dst)) {
    for (; i < count && misalign(dst + i) != 0; ++i) {
      dst[i] = s[i] & 0x00FFFFFFu;
      if (also != nullptr) also[i] = dst[i];
    }
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 8 <= count; i += 8) {
      __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), mask);
      __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 4)), mask);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 4), b);
      if (also != nullptr) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(also + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(also + i + 4), b);
      }
    }
  }
#endif
  for (; i < count; ++i) {
    dst[i] = s[i] & 0x00FFFFFFu;
    if (also != nullptr) also[i] = dst[i];
  }
}

template <D3DFORMAT kFormat>
void ConvertRowAs(const std::uint8_t* src, std::uint32_t* dst, int count) {
  const int kBytes = FormatBytes(kFormat);
  for (int i = 0; i < count; ++i) dst[i] = ReadTexel(kFormat, src + i * kBytes) & 0x00FFFFFFu;
}

void ConvertRowAny(D3DFORMAT format, int bytes, const std::uint8_t* src, std::uint32_t* dst, int count) {
  for (int i = 0; i < count; ++i) dst[i] = ReadTexel(format, src + i * bytes) & 0x00FFFFFFu;
}

void ConvertRows(const PixelStore& source, const RECT& r, std::uint32_t* out, std::uint32_t* also, int first,
                 int last) {
  first = std::max<int>(first, r.top);
  last = std::min<int>(last, r.bottom - 1);
  const int count = r.right - r.left;
  for (int y = first; y <= last; ++y) {
    const std::uint8_t* src = source.Row(y) + r.left * source.bytes_per_texel;
    const std::size_t at = static_cast<std::size_t>(y) * source.width + r.left;
    std::uint32_t* dst = out + at;
    switch (source.format) {
      case D3DFMT_A8R8G8B8:
      case D3DFMT_X8R8G8B8:
        ConvertRow32(src, dst, also ? also + at : nullptr, count);
        continue;
      case D3DFMT_R5G6B5: ConvertRowAs<D3DFMT_R5G6B5>(src, dst, count); break;
      case D3DFMT_X1R5G5B5: ConvertRowAs<D3DFMT_X1R5G5B5>(src, dst, count); break;
      default: ConvertRowAny(source.format, source.bytes_per_texel, src, dst, count); break;
    }
    if (also != nullptr) std::memcpy(also + at, dst, static_cast<std::size_t>(count) * sizeof(std::uint32_t));
  }
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace

RasterQueue::RasterQueue() = default;
RasterQueue::~RasterQueue() = default;

bool RasterQueue::Touches(const PixelStore* store) const { return Holds(writes_, store) || Holds(reads_, store); }

void RasterQueue::DependOn(const PixelStore* writes, const RasterState* reads) {
  if (commands_.empty()) return;
  // Bands split the rows of every target alike: what one command writes, a later one may read
  // in other rows, and what one reads, a later one may overwrite first.
  bool depends = Holds(reads_, writes);
  for (int s = 0; reads != nullptr && s < kMaxStages && !depends; ++s) {
    depends = reads->stages[s].texture != nullptr && Holds(writes_, reads->stages[s].texture);
  }
  if (depends) Run();
}

void RasterQueue::Add(const Command& command, const PixelStore* writes, std::int64_t area) {
  commands_.push_back(command);
  AddOnce(&writes_, writes);
  area_ += area;
  if (commands_.size() >= kMaxBatch) Run();
}

void RasterQueue::DrawTriangles(const RasterState& state, const RasterVertex* vertices, D3DPRIMITIVETYPE type,
                                UINT count) {
  std::lock_guard<std::mutex> guard(mutex_);
  // New stores are cleared here, never by the raster threads.
  if (state.target != nullptr) state.target->EnsureCleared();
  for (const StageState& stage : state.stages) {
    if (stage.texture != nullptr) stage.texture->EnsureCleared();
  }
  DependOn(state.target, &state);
  if (draws_used_ == draws_.size()) draws_.push_back(std::make_unique<PreparedDraw>());
  PreparedDraw& draw = *draws_[draws_used_];
  const PreparedDraw* earlier = draws_used_ > 0 ? draws_[draws_used_ - 1].get() : nullptr;
  if (!draw.Prepare(state, vertices, type, count, earlier)) return;
  ++draws_used_;
  Command c{Command::Kind::kDraw};
  c.draw = &draw;
  c.min_y = draw.min_y();
  c.max_y = draw.max_y();
  for (const StageState& stage : state.stages) AddOnce(&reads_, stage.texture);
  Add(c, state.target, draw.area());
}

void RasterQueue::FillRect(PixelStore* target, const RECT& rect, std::uint32_t argb) {
  if (target == nullptr || rect.left >= rect.right || rect.top >= rect.bottom) return;
  std::lock_guard<std::mutex> guard(mutex_);
  target->EnsureCleared();
  DependOn(target, nullptr);
  Command c{Command::Kind::kFill};
  c.target = target;
  c.rect = rect;
  c.argb = argb;
  c.min_y = rect.top;
  c.max_y = rect.bottom - 1;
  Add(c, target, static_cast<std::int64_t>(rect.right - rect.left) * (rect.bottom - rect.top));
}

void RasterQueue::Present(const PixelStore* source, const RECT& rect, std::uint32_t* out, std::uint32_t* also) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (source != nullptr && rect.left < rect.right && rect.top < rect.bottom) {
    source->EnsureCleared();
    // Row y of the picture reads row y of the source only, which its band has finished by then.
    Command c{Command::Kind::kPresent};
    c.source = source;
    c.rect = rect;
    c.out = out;
    c.also = also;
    c.min_y = rect.top;
    c.max_y = rect.bottom - 1;
    commands_.push_back(c);
    area_ += static_cast<std::int64_t>(rect.right - rect.left) * (rect.bottom - rect.top);
  }
  Run();
}

void RasterQueue::Flush() {
  std::lock_guard<std::mutex> guard(mutex_);
  Run();
}

void RasterQueue::Sync(const PixelStore* store) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (Touches(store)) Run();
}

bool RasterQueue::FindTapRuns() {
  runs_used_ = 0;
  std::vector<const TapDraw*> run;
  for (std::size_t i = 0; i < commands_.size(); ++i) {
    Command& head = commands_[i];
    head.run = -1;
    if (head.kind != Command::Kind::kDraw || !head.draw->taps().valid) continue;
    run.assign(1, &head.draw->taps());
    std::size_t end = i + 1;
    while (end < commands_.size() && commands_[end].kind == Command::Kind::kDraw &&
           TapSumRun::Joins(*run.front(), commands_[end].draw->taps())) {
      run.push_back(&commands_[end++].draw->taps());
    }
    // A draw alone is drawn as it is: its lines would cost what drawing it costs.
    if (run.size() < 2) continue;
    if (runs_used_ == runs_.size()) runs_.emplace_back();
    runs_[runs_used_].Start(run.data(), static_cast<int>(run.size()));
    head.run = static_cast<int>(runs_used_++);
    head.run_end = static_cast<int>(end);
    i = end - 1;
  }
  return runs_used_ > 0;
}

void RasterQueue::Run() {
  if (commands_.empty()) return;
  const bool runs = TapSumsFused() && FindTapRuns();
  int y0 = commands_.front().min_y, y1 = commands_.front().max_y;
  for (const Command& c : commands_) {
    y0 = std::min(y0, c.min_y);
    y1 = std::max(y1, c.max_y);
  }
  const int rows = y1 - y0 + 1;
  const int threads = area_ < kSmallBatch ? 1 : RasterThreadCount();
  // A dozen bands a thread, so that the last band (or a thread that wakes late) holds the
  // others up little; a band's rows of the target stay in the cache through every command of
  // the batch, which also makes one thread faster than drawing each command whole. Bands of
  // two rows keep a small target (a quarter-size picture) shared evenly; single rows lose more
  // to reading the same texture rows twice than they gain.
  int band_rows = std::clamp((rows + threads * 12 - 1) / (threads * 12), 2, 16);
  if (runs) {
    // Runs of tap draws take eight rows (or columns) at a time.
    band_rows = (band_rows + 7) / 8 * 8;
    std::vector<std::pair<int, int>> pieces;
    for (std::size_t r = 0; r < runs_used_; ++r) {
      for (int p = 0; p < runs_[r].pieces(); ++p) pieces.emplace_back(static_cast<int>(r), p);
    }
    RunRasterTasks(threads, static_cast<int>(pieces.size()),
                   [&](int i) { runs_[static_cast<std::size_t>(pieces[i].first)].BuildPiece(pieces[i].second); });
  }
  const int bands = (rows + band_rows - 1) / band_rows;
  RunRasterTasks(threads, bands, [&](int band) {
    const int first = y0 + band * band_rows;
    const int last = std::min(y1, first + band_rows - 1);
    for (std::size_t i = 0; i < commands_.size(); ++i) {
      const Command& c = commands_[i];
      if (runs && c.run >= 0) {
        runs_[static_cast<std::size_t>(c.run)].DrawRows(first, last);
        i = static_cast<std::size_t>(c.run_end) - 1;
        continue;
      }
      if (c.max_y < first || c.min_y > last) continue;
      switch (c.kind) {
        case Command::Kind::kDraw: c.draw->DrawRows(first, last); break;
        case Command::Kind::kFill: FillRows(c.target, c.rect, c.argb, first, last); break;
        case Command::Kind::kPresent: ConvertRows(*c.source, c.rect, c.out, c.also, first, last); break;
      }
    }
  });
  commands_.clear();
  draws_used_ = 0;
  runs_used_ = 0;
  writes_.clear();
  reads_.clear();
  area_ = 0;
}

}  // namespace platform::d3d8
