// The script frame's slot screens:
// - the save screen switching to a sub page whose six slots hold real saves with thumbnails,
//   against the six game-data loads alone;
// - the resident memory that opening the save screen adds, for a 3 x 2 and a 25 x 20 page;
// - a picture-gallery page switch over 4 x 3 seen pictures;
// - a gallery frame at 1280 x 720 with 12 thumbnails and a preview appearing, Present included.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../bench_window.h"
#include "platform/window/backend.h"
#include "scriptscenes/cg_gallery_scene.h"
#include "scriptscenes/data_scene_script.h"
#include "scriptscenes/game_frame_with_script.h"

namespace {

namespace SS = LumoGameSDK4th::GameFrameWithScript;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Creates the file's folder before writing. A bare file name has an empty parent path, which names
// no folder, so "." is used instead. A file that cannot be opened is skipped silently.
void SlotBenchWrite(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path().empty()
                                          ? std::filesystem::path(".")
                                          : std::filesystem::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Puts an x ^ y pattern in the low byte over a base colour: with base 0x200000, the pixel at (5,
// 3) becomes 0x200006. Bits already set in the low byte of the base stay set.
std::vector<std::uint32_t> SlotBenchPixels(int w, int h, std::uint32_t base) {
  std::vector<std::uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = base | static_cast<std::uint32_t>((x ^ y) & 255);
  return p;
}

// Lines shared by the save screen and gallery layouts. The "5 1" split cuts each 1400 x 140 sheet
// into cells of 280 x 140. Only the gallery passes true, for the three extra preview lines.
std::string SlotBenchFrameLines(bool previews) {
  const std::string cells = "0 0\n1 0\n2 0\n3 0\n4 0\n";
  std::string s = "sys\\back.bmp\nsys\\front.bmp\n5 1\n" + cells + "5 1\n" + cells;
  s.append("10 10\n300 160\n12 12\n300 160\n14 14\n300 160\n");
  if (previews) s.append("900 40\n0 0\n3\n");
  return s;
}

// The second number in statm is the resident size in pages, so it is multiplied by the page size:
// 1000 pages of 4096 bytes give 4,096,000. Returns 0 if the file cannot be opened or read.
long ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * sysconf(_SC_PAGESIZE);
}

// The window, a frame over the scratch folder, and the files the screens read.
struct SlotStage {
  benchsupport::BenchStage stage{"tamsel_bench_slot_screens", "SlotScreensBench", kWidth, kHeight};
  std::unique_ptr<SS::CGameFrameWithScript> frame;

  SlotStage() {
    // Set before any frame exists, so that data stored under the user's data folder goes to the
    // scratch folder instead.
    setenv("XDG_DATA_HOME", stage.folder.string().c_str(), 1);
    std::filesystem::create_directories("sys");
    std::filesystem::create_directories("cfg");
    platform::WriteBmp24("sys/back.bmp", SlotBenchPixels(1400, 140, 0x200000), 1400, 140);
    platform::WriteBmp24("sys/front.bmp", SlotBenchPixels(1400, 140, 0x002000), 1400, 140);
    platform::WriteBmp24("sys/thumb.bmp", SlotBenchPixels(276, 136, 0x404040), 276, 136);
    platform::WriteBmp24("sys/preview.bmp", SlotBenchPixels(320, 180, 0x606060), 320, 180);
    std::string list;
    // 24 entries fill two gallery pages of 4 x 3, the two that the page switch benchmark
    // alternates between.
    for (int e = 0; e < 24; ++e) list.append("#p 0 sys\\thumb.bmp sys\\preview.bmp - -\npic 0 a.bmp a.bmp\n##\n");
    SlotBenchWrite("cfg/cg_view.ini", list);
    SlotBenchWrite("cfg/CgViewScene.ini", "#page_frame_num\n4 3\n##\n#frame\n" + SlotBenchFrameLines(true) + "##\n");
    WriteDataScene(3, 2);
    MakeFrame();
    // Six real saves with thumbnails on sub page 1 (slots 7 to 12).
    frame->GetThumbnail().Create(154, 87, false, false, D3DFMT_A8R8G8B8, false);
    for (int s = 7; s <= 12; ++s) {
      // Each slot gets two files from the same number: the save itself and, with the second
      // argument true, its thumbnail bitmap.
      frame->SaveGameData(SS::DataSlotPath(s, false).c_str());
      frame->GetThumbnail().SaveBitmap(SS::DataSlotPath(s, true).c_str());
    }
  }
  void WriteDataScene(int columns, int rows) {
    SlotBenchWrite("cfg/DataScene.ini", "#frame\n" + std::to_string(columns) + " " + std::to_string(rows) + "\n" +
                                            SlotBenchFrameLines(false) + "##\n");
  }
  void MakeFrame() {
    // Destroys the old frame before the new one is built. Assignment alone would keep both alive
    // for a moment, which would also disturb the memory measurement.
    frame.reset();
    frame = std::make_unique<SS::CGameFrameWithScript>();
    frame->GetConfigData().SetScreenSize(kWidth, kHeight);
    frame->GetConfigData().SetSetting(13, 1);
    // Each new frame has its own configuration, so all 24 pictures must be marked as seen again.
    for (int e = 0; e < 24; ++e) frame->GetConfigData().SetCgSeenMark(e, 1);
  }
  // Jumps to a built-in scene and runs one Update so that its task exists, then looks the task up
  // by kind. Returns null if it is missing or of another type. The pointer is borrowed from the
  // frame, so do not keep it across MakeFrame or another jump.
  template <class Scene>
  Scene* Open(int kind) {
    frame->JumpBuiltinScene(kind, 0, 0);
    frame->Update();
    auto& control = frame->GetSceneControl();
    return dynamic_cast<Scene*>(control.GetTaskControl()->GetTask(kind));
  }
  void Present(const std::function<void()>& draw) {
    stage.device->ClearTarget(0xFF000000u);
    stage.device->BeginScene();
    draw();
    stage.device->EndScene();
    stage.device->Present();
  }
};

// One stage serves all benchmarks, so a benchmark that changes the layout file or the frame has to
// put them back for the next one.
SlotStage& TheSlotStage() {
  static SlotStage stage;
  return stage;
}

void BM_SaveScreenSubPageWithSixSaves(benchmark::State& state) {
  SlotStage& s = TheSlotStage();
  s.WriteDataScene(3, 2);
  auto* scene = s.Open<SS::CExecuteDataScene>(SS::SceneKind_Save);
  if (scene == nullptr) {
    state.SkipWithError("no save screen");
    return;
  }
  for (auto _ : state) scene->ShowPage(1);
  // Index 5 is the last of the six slots, save 12 on this sub page. A value of 1 shows that the
  // timed page really held saves.
  state.counters["saved"] = scene->GetSlot(5).saved ? 1 : 0;
}
BENCHMARK(BM_SaveScreenSubPageWithSixSaves)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SixGameDataLoads(benchmark::State& state) {
  // Called only for its constructor, which writes the six saves. Without it, running this
  // benchmark on its own would find no files.
  TheSlotStage();
  LumoGameSDK4th::GameLibrary::CGameData record;
  for (auto _ : state) {
    // One iteration is all six loads, so that it compares directly with one page switch.
    for (int s = 7; s <= 12; ++s) record.Load(SS::DataSlotPath(s, false).c_str());
  }
}
BENCHMARK(BM_SixGameDataLoads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Resident growth of opening the save screen (the frame made afresh each time).
void BM_SaveScreenOpenMemory(benchmark::State& state) {
  SlotStage& s = TheSlotStage();
  const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  s.WriteDataScene(columns, rows);
  double growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Building the frame is neither timed nor counted: the starting size is read only after the
    // new frame is complete.
    s.MakeFrame();
    const long before = ResidentBytes();
    state.ResumeTiming();
    s.Open<SS::CExecuteDataScene>(SS::SceneKind_Save);
    state.PauseTiming();
    // Bytes to mebibytes: a growth of 10,485,760 bytes shows as 10. Memory the allocator kept from
    // the earlier frame can be reused, so the figure may be lower than what the screen really
    // takes.
    growth = static_cast<double>(ResidentBytes() - before) / (1024.0 * 1024.0);
    state.ResumeTiming();
  }
  state.counters["rss_growth_mb"] = growth;
  // Restores the 3 x 2 layout and drops the frame that holds the large page, so later benchmarks
  // start from the usual state.
  s.WriteDataScene(3, 2);
  s.MakeFrame();
}
// Compares 6 slots with 500. A single iteration is forced because a later opening could reuse
// memory freed by the one before and show little growth.
BENCHMARK(BM_SaveScreenOpenMemory)->Args({3, 2})->Args({25, 20})->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GalleryPageSwitch4x3(benchmark::State& state) {
  SlotStage& s = TheSlotStage();
  for (int e = 0; e < 24; ++e) s.frame->GetConfigData().SetCgSeenMark(e, 1);
  auto* gallery = s.Open<SS::CExecuteCgViewScene>(SS::SceneKind_CgView);
  if (gallery == nullptr) {
    state.SkipWithError("no gallery");
    return;
  }
  int page = 0;
  for (auto _ : state) {
    // Flips between 0 and 1, starting with 1, so each iteration asks for a different page from the
    // one before.
    page ^= 1;
    gallery->SelectPage(page);
  }
}
BENCHMARK(BM_GalleryPageSwitch4x3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GalleryFrameWithPreview(benchmark::State& state) {
  SlotStage& s = TheSlotStage();
  for (int e = 0; e < 24; ++e) s.frame->GetConfigData().SetCgSeenMark(e, 1);
  auto* gallery = s.Open<SS::CExecuteCgViewScene>(SS::SceneKind_CgView);
  if (gallery == nullptr || gallery->GetPreview(0) == nullptr) {
    state.SkipWithError("no gallery preview");
    return;
  }
  auto* preview = gallery->GetPreview(0);
  for (auto _ : state) {
    s.frame->Update();
    // Without a mouse the screen sends previews away: start this one again as it goes.
    if (!preview->IsAppearing()) {
      // The outward move is ended before the inward one starts. This happens between Update and
      // Draw, so the frame is drawn with the preview appearing again.
      preview->FinishOut();
      preview->StartIn();
    }
    s.Present([&] { s.frame->Draw(); });
  }
}
BENCHMARK(BM_GalleryFrameWithPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
