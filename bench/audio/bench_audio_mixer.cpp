// The mixer's cost for N streamed voices: each voice a looping 3-second ring of 16-bit stereo
// at its own volume and pan, as the streamed sounds leave them. One iteration mixes one second
// of output; "realtime_fraction" is the processor time per second of sound.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/kernel/kernel.h"

namespace {

// Each run fills its looping buffers before the timed loop, on a headless backend with a manual
// clock, so the measured work is MixSoundFrames alone. The two benchmarks share MixVoices and
// differ only in source rate: at 22050 Hz the mixer must also convert to the 44100 Hz output.
constexpr DWORD kRate = 44100;

void MixVoices(benchmark::State& state, DWORD source_rate) {
  platform::SetBackendKindForTest(platform::BackendKind::kHeadless);
  platform::UseManualClock(0);
  IDirectSound* ds = nullptr;
  if (DirectSoundCreate(nullptr, &ds, nullptr) != DS_OK) {
    state.SkipWithError("no device");
    return;
  }
  const int voices = static_cast<int>(state.range(0));
  std::vector<IDirectSoundBuffer*> buffers;
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, source_rate, source_rate * 4, 4, 16, 0};
  for (int v = 0; v < voices; ++v) {
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = 0x180C8 | DSBCAPS_CTRLFREQUENCY;
    // Four bytes a frame: at 44100 Hz this is 3 * 176400 = 529200 bytes.
    desc.dwBufferBytes = 3 * f.nAvgBytesPerSec;
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    ds->CreateSoundBuffer(&desc, &b, nullptr);
    void *p1, *p2;
    DWORD n1, n2;
    b->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0);
    auto* s = static_cast<std::int16_t*>(p1);
    // A lock of the whole buffer from offset 0 does not wrap, so the first region holds all of it.
    for (DWORD i = 0; i < n1 / 4; ++i) {
      // The step grows with v, so the voices carry different tones.
      auto x = static_cast<std::int16_t>(8000 * std::sin(i * (0.01 + v * 0.001)));
      s[i * 2] = x;
      s[i * 2 + 1] = static_cast<std::int16_t>(-x);
    }
    b->Unlock(p1, n1, p2, n2);
    // Hundredths of a decibel: voices 0 to 19 run from 0 to -19 dB, then repeat.
    b->SetVolume(-100 * (v % 20));
    b->SetPan(-5000 + 500 * (v % 20));
    b->Play(0, 0, DSBPLAY_LOOPING);
    buffers.push_back(b);
  }
  std::vector<std::int16_t> out(kRate * 2);
  for (auto _ : state) {
    platform::MixSoundFrames(out.data(), kRate);
    benchmark::DoNotOptimize(out.data());
  }
  // The inverted rate is seconds per iteration: 50 iterations in one second give 0.02.
  state.counters["realtime_fraction"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (IDirectSoundBuffer* b : buffers) b->Release();
  ds->Release();
}

void BM_MixStreamedVoices(benchmark::State& state) { MixVoices(state, kRate); }
void BM_MixStreamedVoicesResampled(benchmark::State& state) { MixVoices(state, 22050); }

}  // namespace

BENCHMARK(BM_MixStreamedVoices)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixStreamedVoicesResampled)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
