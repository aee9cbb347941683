// The extras of the sample game at 1280 x 720 (everything seen, heard and read), in the game's
// own frame loop (a frame includes its Present). Each step is done again and again (the screen
// entered again, the tab or picture switched back); every frame of the step is timed alone and
// the slowest, the frame that does the work, is the measured time:
// - opening the gallery with its six filled groups, and a tab switch;
// - a viewer step (the wheel) to a full-screen picture and to the 1920-wide one;
// - a replay's start from the replay list, and its way back onto the list;
// - opening the music room, and a track change with the next button.
// The references are ordinary frames of the same screens in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/menus/cg_view_scene.h"
#include "game/menus/inner_cg_view_scene.h"
#include "game/menus/music_room_scene.h"
#include "game/menus/play_view_scene.h"
#include "sample_game_stage.h"

namespace {

using benchsupport::FrameSequence;
using benchsupport::SampleGameStage;
using benchsupport::SequenceCounters;

// A scene number the factory makes nothing for: the black screen the extras are entered from.
constexpr int kNoScene = 2;

std::unique_ptr<SampleGameStage>& ExtrasStageHolder() {
  static std::unique_ptr<SampleGameStage> stage;
  return stage;
}

SampleGameStage& ExtrasStage() {
  std::unique_ptr<SampleGameStage>& holder = ExtrasStageHolder();
  if (!holder) {
    holder = std::make_unique<SampleGameStage>("complete");
    holder->Start("2");
  }
  return *holder;
}

// Leaves whatever runs for the empty scene.
void LeaveExtras(SampleGameStage& stage) {
  stage.App().JumpScene(kNoScene, 0, 0);
  stage.FramesUntil([&] { return stage.Settled(); });
  stage.Frames(2);
}

// Jumps from the empty scene to `scene` as the extras' bar does and measures the frames until
// it takes input.
FrameSequence EnterExtra(SampleGameStage& stage, int scene) {
  stage.App().JumpScene(scene, 1, 30);
  return stage.Measure({}, [&] { return stage.App().m_SceneControl->GetTaskControl()->GetTask(scene) != nullptr; },
                       [&] { return stage.SettledIn(scene); });
}

// Enters `scene` untimed.
template <class T>
T* OpenExtra(SampleGameStage& stage, int scene) {
  stage.App().JumpScene(scene, 1, 30);
  stage.FramesUntil([&] { return stage.SettledIn(scene); });
  stage.Frames(2);
  return stage.Task<T>(scene);
}

// Ordinary frames of the screen standing now.
void ReferenceFrames(benchmark::State& state, SampleGameStage& stage) {
  for (auto _ : state) state.SetIterationTime(stage.Frame() / 1000.0);
}

void BM_GalleryOpenWithSixFilledGroups(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  SequenceCounters counters;
  for (auto _ : state) {
    const FrameSequence s = EnterExtra(stage, SceneId_CgView);
    state.SetIterationTime(s.SlowestMs() / 1000.0);
    counters.Add(s);
    CCgViewScene* gallery = stage.Task<CCgViewScene>(SceneId_CgView);
    if (gallery == nullptr || !gallery->HasThumbnailPicture(0) || gallery->GetTab(5).IsDisabled()) {
      state.SkipWithError("the gallery did not open on six filled groups");
      break;
    }
    LeaveExtras(stage);
  }
  counters.Report(state);
}
BENCHMARK(BM_GalleryOpenWithSixFilledGroups)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_ReferenceGalleryFrame(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  OpenExtra<CCgViewScene>(stage, SceneId_CgView);
  ReferenceFrames(state, stage);
  LeaveExtras(stage);
}
BENCHMARK(BM_ReferenceGalleryFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

// Tabs 0 and 1 in turn; the measured frame is the one that fills the new group.
void BM_GalleryTabSwitch(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  CCgViewScene* gallery = OpenExtra<CCgViewScene>(stage, SceneId_CgView);
  if (gallery == nullptr) {
    state.SkipWithError("no gallery");
    return;
  }
  SequenceCounters counters;
  for (auto _ : state) {
    const int target = gallery->GetGroup() == 0 ? 1 : 0;
    const POINT p = gallery->GetTab(target).GetPosition();
    const FrameSequence s = stage.Measure({SampleGameStage::DownAt(p.x + 5, p.y + 5), "0 up left\n"},
                                          [&] { return gallery->GetGroup() == target; },
                                          [&] { return gallery->GetGroup() == target && !gallery->IsSwitching(); });
    state.SetIterationTime(s.SlowestMs() / 1000.0);
    counters.Add(s);
    if (gallery->GetGroup() != target || !gallery->HasThumbnailPicture(0)) {
      state.SkipWithError("the tab did not switch");
      break;
    }
  }
  counters.Report(state);
  LeaveExtras(stage);
}
BENCHMARK(BM_GalleryTabSwitch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// The viewer on group 1's third set, the 1920-wide panorama; the next set is a full-screen one.
CInnerCgViewScene* OpenViewerOnThePanorama(SampleGameStage& stage) {
  CCgViewScene* gallery = OpenExtra<CCgViewScene>(stage, SceneId_CgView);
  if (gallery == nullptr) return nullptr;
  gallery->SetGroupPictureNow(1);
  gallery->SelectGroup(1);
  gallery->SetPage(0);
  stage.Frames(2);
  const POINT p = gallery->GetThumbnail(2).GetPosition();
  stage.Frame(SampleGameStage::DownAt(p.x + 5, p.y + 5));
  stage.Frame("0 up left\n");
  stage.FramesUntil([&] { return stage.SettledIn(SceneId_InnerCgView); });
  stage.Frames(2);
  return stage.Task<CInnerCgViewScene>(SceneId_InnerCgView);
}

// Back to the gallery with the cancel key, as the player leaves the viewer, then away.
void LeaveViewer(SampleGameStage& stage) {
  stage.Frame("0 key_down ESCAPE\n");
  stage.Frame("0 key_up ESCAPE\n");
  stage.FramesUntil([&] { return stage.SettledIn(SceneId_CgView); }, 200);
  stage.Frames(2);
  LeaveExtras(stage);
}

bool ShowsPanorama(const CInnerCgViewScene& viewer) { return viewer.GetLoadedName().find("cg_001_002_") != std::string::npos; }
bool ShowsFullScreen(const CInnerCgViewScene& viewer) { return viewer.GetLoadedName().find("cg_001_016_") != std::string::npos; }

// One wheel step each way in turn: forward to the full-screen picture (range 0) or back to the
// panorama (range 1); each measured frame is the step's. A notch towards the player ("wheel -1")
// is the next picture.
void BM_ViewerStep(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  const bool to_full_screen = state.range(0) == 0;
  CInnerCgViewScene* viewer = OpenViewerOnThePanorama(stage);
  if (viewer == nullptr || !ShowsPanorama(*viewer)) {
    state.SkipWithError("the viewer did not open on the panorama");
    if (viewer != nullptr) LeaveViewer(stage);
    return;
  }
  SequenceCounters counters;
  for (auto _ : state) {
    if (!to_full_screen) {
      stage.Frame("0 wheel -1\n");
      stage.Frames(2);
    }
    const FrameSequence s =
        stage.Measure({to_full_screen ? "0 wheel -1\n" : "0 wheel 1\n"},
                      [&] { return to_full_screen ? ShowsFullScreen(*viewer) : ShowsPanorama(*viewer); },
                      [] { return true; }, 1);
    state.SetIterationTime(s.SlowestMs() / 1000.0);
    counters.Add(s);
    if (s.work < 0) {
      state.SkipWithError("the step did not load the picture");
      break;
    }
    stage.Frames(2);
    if (to_full_screen) {
      stage.Frame("0 wheel 1\n");
      stage.Frames(2);
    }
  }
  counters.Report(state);
  LeaveViewer(stage);
}
BENCHMARK(BM_ViewerStep)->ArgName("to_1920_wide")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_ReferenceViewerFrame(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  CInnerCgViewScene* viewer = OpenViewerOnThePanorama(stage);
  if (viewer == nullptr) {
    state.SkipWithError("no viewer");
    return;
  }
  stage.Frame("0 wheel -1\n");
  stage.Frames(2);
  ReferenceFrames(state, stage);
  LeaveViewer(stage);
}
BENCHMARK(BM_ReferenceViewerFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

// The replay of set 4 of the list's first page (a short scene without a choice), started with a
// click and clicked through with the OK key. Its start: from the click until the replay stands,
// and its first ten frames, where the scene's script shows its pictures (the change: the replay's
// story made). Its way back: from the first frame that is no longer the replay until the list
// takes input again (the change: the list made). Measured in separate runs.
void BM_Replay(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  const bool back = state.range(0) == 1;
  constexpr int kSlot = 4;
  SequenceCounters counters;
  for (auto _ : state) {
    CPlayViewScene* list = OpenExtra<CPlayViewScene>(stage, SceneId_PlayView);
    if (list == nullptr || !list->IsSlotUnlocked(kSlot)) {
      state.SkipWithError("the replay list has no unlocked set");
      break;
    }
    const POINT p = list->GetThumbnail(kSlot).GetPosition();
    auto in_replay = [&] { return stage.App().m_SceneControl->GetCurrentScene() == SceneId_GameMainPlayView; };
    FrameSequence start = stage.Measure({SampleGameStage::DownAt(p.x + 5, p.y + 5), "0 up left\n"}, in_replay,
                                        [&] { return stage.SettledIn(SceneId_GameMainPlayView); });
    stage.Extend(start, 10);
    FrameSequence end;
    bool left = false;
    for (int n = 0; n < 3000; ++n) {
      const int64_t drawn = stage.App().GetDrawnFrames();
      const double ms = stage.Frame(n % 2 == 0 ? "0 key_down SPACE\n" : "0 key_up SPACE\n");
      left = left || !in_replay();
      if (!left) continue;
      end.frames.push_back(ms);
      end.all_drawn = end.all_drawn && stage.App().GetDrawnFrames() == drawn + 1;
      if (end.work < 0 && stage.Task<CPlayViewScene>(SceneId_PlayView) != nullptr) end.work = static_cast<int>(end.frames.size()) - 1;
      if (stage.SettledIn(SceneId_PlayView) && n % 2 == 1) break;
    }
    const FrameSequence& s = back ? end : start;
    state.SetIterationTime(s.SlowestMs() / 1000.0);
    counters.Add(s);
    if (start.work < 0 || end.work < 0) {
      state.SkipWithError("the replay did not start or did not come back");
      break;
    }
    LeaveExtras(stage);
  }
  counters.Report(state);
}
BENCHMARK(BM_Replay)->ArgName("back_on_the_list")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_ReferenceReplayListFrame(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  OpenExtra<CPlayViewScene>(stage, SceneId_PlayView);
  ReferenceFrames(state, stage);
  LeaveExtras(stage);
}
BENCHMARK(BM_ReferenceReplayListFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

void BM_MusicRoomOpen(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  SequenceCounters counters;
  for (auto _ : state) {
    const FrameSequence s = EnterExtra(stage, SceneId_SoundView);
    state.SetIterationTime(s.SlowestMs() / 1000.0);
    counters.Add(s);
    if (stage.Task<CSoundViewScene>(SceneId_SoundView) == nullptr) {
      state.SkipWithError("the music room did not open");
      break;
    }
    LeaveExtras(stage);
  }
  counters.Report(state);
}
BENCHMARK(BM_MusicRoomOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

CSoundViewScene* OpenRoomPlaying(SampleGameStage& stage) {
  CSoundViewScene* room = OpenExtra<CSoundViewScene>(stage, SceneId_SoundView);
  if (room == nullptr) return nullptr;
  const POINT p = room->GetPlayButton(CSoundViewScene::kPlay).GetPosition();
  stage.Frame(SampleGameStage::DownAt(p.x + 5, p.y + 5));
  stage.Frame("0 up left\n");
  stage.Frames(10);
  return room->IsPlayingFlag() ? room : nullptr;
}

// The next button while a track plays; the measured frame is the press's.
void BM_MusicRoomTrackChange(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  CSoundViewScene* room = OpenRoomPlaying(stage);
  if (room == nullptr) {
    state.SkipWithError("the music room does not play");
    LeaveExtras(stage);
    return;
  }
  SequenceCounters counters;
  for (auto _ : state) {
    const int track = room->GetCurrentTrack();
    const POINT p = room->GetPlayButton(CSoundViewScene::kNext).GetPosition();
    const FrameSequence s = stage.Measure({SampleGameStage::DownAt(p.x + 5, p.y + 5), "0 up left\n"},
                                          [&] { return room->GetCurrentTrack() != track; },
                                          [&] { return room->GetCurrentTrack() != track; });
    state.SetIterationTime(s.SlowestMs() / 1000.0);
    counters.Add(s);
    if (s.work < 0 || !room->GetRoomSound().IsPlaying()) {
      state.SkipWithError("the track did not change");
      break;
    }
    stage.Frames(10);
  }
  counters.Report(state);
  LeaveExtras(stage);
}
BENCHMARK(BM_MusicRoomTrackChange)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_ReferenceMusicRoomFrame(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  if (OpenRoomPlaying(stage) == nullptr) {
    state.SkipWithError("the music room does not play");
    LeaveExtras(stage);
    return;
  }
  ReferenceFrames(state, stage);
  LeaveExtras(stage);
}
BENCHMARK(BM_ReferenceMusicRoomFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The game ends before the device and sound managers do.
  ExtrasStageHolder().reset();
  return 0;
}
