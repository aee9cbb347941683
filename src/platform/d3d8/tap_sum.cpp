#include "platform/d3d8/tap_sum.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/d3d8/resources.h"

namespace platform::d3d8 {

namespace {

std::atomic<int> g_runs_drawn{0};

constexpr int kLanes = 8;
// Lanes drawn together for one line position: their part of every line the run reads stays
// in the cache while the positions of a band go by.
constexpr int kLaneChunk = 32;
constexpr int kLinesPerPiece = 32;

// Channel n of a texel as the shader reads it.
struct TapUnitTable {
  float v[256];
  TapUnitTable() {
    for (int i = 0; i < 256; ++i) v[i] = static_cast<float>(i) / 255.0f;
  }
};
const TapUnitTable kTapUnit;

// The channel shifts of 0xAARRGGBB in the order r, g, b, a.
constexpr int kShift[4] = {16, 8, 0, 24};

using BlockFunction = void (*)(const TapSumDraw*, std::size_t, const float*, std::size_t, int, std::uint32_t*);

// The draws' sums for eight lanes: products and sums in the program's order, then r0 packed
// as the batch packs it (clamped to 0..1, x 255, rounded half up), added to the lanes' totals.
// `lines` points at the lanes' group in line 0 (lane by lane, r, g, b, a); a line's group lies
// `line_size` floats on.
void BlockBaseline(const TapSumDraw* draws, std::size_t count, const float* lines, std::size_t line_size,
                   int position, std::uint32_t total[kLanes * 4]) {
  for (std::size_t k = 0; k < count; ++k) {
    const TapSumDraw& d = draws[k];
    float r[kLanes * 4] = {};
    for (int j = 0; j < d.taps; ++j) {
      const float* group = lines + static_cast<std::size_t>(d.lines[j][position]) * line_size;
      for (int i = 0; i < kLanes * 4; ++i) {
        const float product = group[i] * d.weight[j][i % 8];
        r[i] = j == 0 ? product : product + r[i];
      }
    }
    for (int i = 0; i < kLanes * 4; ++i) {
      float x = r[i] > 0.0f ? r[i] : 0.0f;
      x = x < 1.0f ? x : 1.0f;
      x *= 255.0f;
      const int whole = static_cast<int>(x);
      total[i] += static_cast<std::uint32_t>(whole + (x - static_cast<float>(whole) >= 0.5f ? 1 : 0));
    }
  }
}

#if defined(__x86_64__)
// The same operations eight floats a step, two lanes' four channels each (no fused
// multiply-add, as the batch). Sums of taps that weigh nothing below 0 are never below 0:
// clamping them there changes nothing.
template <int kTaps, bool kClampLow>
__attribute__((target("avx2"))) void BlockAvx2(const TapSumDraw* draws, std::size_t count, const float* lines,
                                               std::size_t line_size, int position, std::uint32_t total[kLanes * 4]) {
  __m256i sum[4];
  for (int q = 0; q < 4; ++q) sum[q] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(total + 8 * q));
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), scale = _mm256_set1_ps(255.0f);
  const __m256 half = _mm256_set1_ps(0.5f);
  for (std::size_t k = 0; k < count; ++k) {
    const TapSumDraw& d = draws[k];
    __m256 r[4] = {zero, zero, zero, zero};
    for (int j = 0; j < kTaps; ++j) {
      const float* group = lines + static_cast<std::size_t>(d.lines[j][position]) * line_size;
      const __m256 w = _mm256_load_ps(d.weight[j]);
      for (int q = 0; q < 4; ++q) {
        const __m256 product = _mm256_mul_ps(_mm256_load_ps(group + 8 * q), w);
        r[q] = j == 0 ? product : _mm256_add_ps(product, r[q]);
      }
    }
    for (int q = 0; q < 4; ++q) {
      const __m256 low = kClampLow ? _mm256_max_ps(r[q], zero) : r[q];
      const __m256 x = _mm256_mul_ps(_mm256_min_ps(low, one), scale);
      const __m256i whole = _mm256_cvttps_epi32(x);
      const __m256 up = _mm256_cmp_ps(_mm256_sub_ps(x, _mm256_cvtepi32_ps(whole)), half, _CMP_GE_OQ);
      sum[q] = _mm256_add_epi32(sum[q], _mm256_sub_epi32(whole, _mm256_castps_si256(up)));
    }
  }
  for (int q = 0; q < 4; ++q) _mm256_storeu_si256(reinterpret_cast<__m256i*>(total + 8 * q), sum[q]);
}

template <int kTaps>
BlockFunction PickAvx2(bool clamp_low) {
  return clamp_low ? BlockAvx2<kTaps, true> : BlockAvx2<kTaps, false>;
}
#endif

}  // namespace

bool TapSumRun::Joins(const TapDraw& head, const TapDraw& next) {
  return next.valid && next.add && next.taps == head.taps && next.target == head.target && next.source == head.source &&
         next.fill == head.fill && next.along_x == head.along_x && next.clip.left == head.clip.left &&
         next.clip.top == head.clip.top && next.clip.right == head.clip.right &&
         next.clip.bottom == head.clip.bottom && next.lanes == head.lanes;
}

void TapSumRun::Start(const TapDraw* const* draws, int count) {
  draws_.resize(static_cast<std::size_t>(count));
  clamp_low_ = false;
  for (int k = 0; k < count; ++k) {
    const TapDraw& d = *draws[k];
    TapSumDraw& out = draws_[static_cast<std::size_t>(k)];
    out.taps = d.taps;
    for (int j = 0; j < d.taps; ++j) {
      out.lines[j] = d.lines[j].data();
      for (int i = 0; i < 8; ++i) {
        out.weight[j][i] = d.weight[j][i % 4];
        clamp_low_ = clamp_low_ || !(d.weight[j][i % 4] >= 0.0f);
      }
    }
  }
  head_ = draws[0];
  const PixelStore& source = *head_->source;
  line_count_ = head_->along_x ? source.width : source.height;
  lane_count_ = static_cast<int>(head_->lanes.size());
  line_size_ = static_cast<std::size_t>((lane_count_ + kLanes - 1) / kLanes) * 4 * kLanes;
  // 32-byte aligned groups: the vector's floats from the first aligned one on.
  lines_.resize(static_cast<std::size_t>(line_count_) * line_size_ + kLanes);
  const auto address = reinterpret_cast<std::uintptr_t>(lines_.data());
  aligned_ = lines_.data() + ((32 - address % 32) % 32) / sizeof(float);
  pieces_ = (line_count_ + kLinesPerPiece - 1) / kLinesPerPiece;
  g_runs_drawn.fetch_add(1, std::memory_order_relaxed);
}

void TapSumRun::BuildPiece(int piece) {
  const PixelStore& source = *head_->source;
  const int first = piece * kLinesPerPiece, last = std::min(line_count_, first + kLinesPerPiece);
  const std::uint32_t fill = head_->fill;
  const std::size_t used = static_cast<std::size_t>(lane_count_) * 4;
  for (int line = first; line < last; ++line) {
    float* out = aligned_ + static_cast<std::size_t>(line) * line_size_;
    std::fill(out + used, out + line_size_, 0.0f);
    const auto* row = head_->along_x ? nullptr : reinterpret_cast<const std::uint32_t*>(source.Row(line));
    for (int i = 0; i < lane_count_; ++i) {
      const int at = head_->lanes[static_cast<std::size_t>(i)];
      const std::uint32_t texel =
          (head_->along_x ? reinterpret_cast<const std::uint32_t*>(source.Row(at))[line] : row[at]) | fill;
      for (int c = 0; c < 4; ++c) out[4 * i + c] = kTapUnit.v[(texel >> kShift[c]) & 255];
    }
  }
}

void TapSumRun::Block(int position, int lane, std::uint32_t* out, const std::uint32_t* before) const {
  alignas(32) std::uint32_t total[kLanes * 4] = {};
  if (before != nullptr) {
    // The first draw adds to the target's pixels (an X8R8G8B8 target's alpha reads as 255).
    const std::uint32_t fill = head_->target->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    for (int i = 0; i < kLanes; ++i) {
      for (int c = 0; c < 4; ++c) total[4 * i + c] = ((before[i] | fill) >> kShift[c]) & 255;
    }
  }
  const float* lines = aligned_ + static_cast<std::size_t>(lane) * 4;
  BlockFunction block = BlockBaseline;
#if defined(__x86_64__)
  if (WideVectorsInUse()) {
    switch (head_->taps) {
      case 1: block = PickAvx2<1>(clamp_low_); break;
      case 2: block = PickAvx2<2>(clamp_low_); break;
      case 3: block = PickAvx2<3>(clamp_low_); break;
      default: block = PickAvx2<4>(clamp_low_); break;
    }
  }
#endif
  block(draws_.data(), draws_.size(), lines, line_size_, position, total);
  // Each draw's additions saturate at 255; with no draw taking anything away, saturating once
  // at the end comes to the same.
  const bool keep_alpha = head_->target->format == D3DFMT_A8R8G8B8;
  for (int i = 0; i < kLanes; ++i) {
    std::uint32_t pixel = 0;
    for (int c = 0; c < (keep_alpha ? 4 : 3); ++c) pixel |= std::min<std::uint32_t>(total[4 * i + c], 255) << kShift[c];
    out[i] = pixel;
  }
}

void TapSumRun::DrawRows(int first, int last) const {
  const TapDraw& h = *head_;
  PixelStore& target = *h.target;
  first = std::max<int>(first, h.clip.top);
  last = std::min<int>(last, h.clip.bottom - 1);
  if (first > last) return;
  const bool add = h.add;
  std::uint32_t out[kLanes] = {}, before[kLanes] = {};
  const auto pixel = [&](int x, int y) -> std::uint32_t& {
    return reinterpret_cast<std::uint32_t*>(target.Row(y))[x];
  };
  if (h.along_x) {
    // Lanes are the band's rows, in groups of eight from the clip's first; positions its columns.
    const int lane_first = first - h.clip.top, lane_end = last - h.clip.top + 1;
    for (int lane = lane_first / kLanes * kLanes; lane < lane_end; lane += kLanes) {
      const int i0 = std::max(0, lane_first - lane), i1 = std::min(kLanes, lane_end - lane);
      for (int p = 0; p < h.clip.right - h.clip.left; ++p) {
        const int x = h.clip.left + p;
        if (add) {
          for (int i = i0; i < i1; ++i) before[i] = pixel(x, h.clip.top + lane + i);
        }
        Block(p, lane, out, add ? before : nullptr);
        for (int i = i0; i < i1; ++i) pixel(x, h.clip.top + lane + i) = out[i];
      }
    }
    return;
  }
  // Lanes are the columns; positions the band's rows.
  for (int chunk = 0; chunk < lane_count_; chunk += kLaneChunk) {
    const int chunk_end = std::min(lane_count_, chunk + kLaneChunk);
    for (int y = first; y <= last; ++y) {
      std::uint32_t* row = &pixel(h.clip.left, y);
      for (int lane = chunk; lane < chunk_end; lane += kLanes) {
        const int n = std::min(kLanes, chunk_end - lane);
        if (add) std::copy_n(row + lane, n, before);
        Block(y - h.clip.top, lane, out, add ? before : nullptr);
        std::copy_n(out, n, row + lane);
      }
    }
  }
}

int TapSumRunsDrawn() { return g_runs_drawn.load(std::memory_order_relaxed); }

}  // namespace platform::d3d8
