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

// A scene number the factory makes nothing for: the black screen the extras are entered from.
constexpr int kNoScene = 2;

SampleGameStage& ExtrasStage() {
  std::unique_ptr<SampleGameStage>& holder = benchsupport::SampleGameStageHolder();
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

void BM_GalleryOpenWithSixFilledGroups(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  benchsupport::MeasureSteps(
      state, [&] { return EnterExtra(stage, SceneId_CgView); },
      [&] {
        CCgViewScene* gallery = stage.Task<CCgViewScene>(SceneId_CgView);
        return gallery != nullptr && gallery->HasThumbnailPicture(0) && !gallery->GetTab(5).IsDisabled();
      },
      "the gallery did not open on six filled groups", [&] { LeaveExtras(stage); });
}
BENCHMARK(BM_GalleryOpenWithSixFilledGroups)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_ReferenceGalleryFrame(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  OpenExtra<CCgViewScene>(stage, SceneId_CgView);
  benchsupport::MeasureOrdinaryFrames(state, stage);
  LeaveExtras(stage);
}
BENCHMARK(BM_ReferenceGalleryFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

// Tabs 0 and 1 in turn, from the click until the wave has ended; the change: the new group shown.
void BM_GalleryTabSwitch(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  CCgViewScene* gallery = OpenExtra<CCgViewScene>(stage, SceneId_CgView);
  if (gallery == nullptr) {
    state.SkipWithError("no gallery");
    return;
  }
  int target = 0;
  benchsupport::MeasureSteps(
      state,
      [&] {
        target = gallery->GetGroup() == 0 ? 1 : 0;
        const POINT p = gallery->GetTab(target).GetPosition();
        return stage.Measure({SampleGameStage::DownAt(p.x + 5, p.y + 5), "0 up left\n"},
                             [&] { return gallery->GetGroup() == target; },
                             [&] { return gallery->GetGroup() == target && !gallery->IsSwitching(); });
      },
      [&] { return gallery->GetGroup() == target && gallery->HasThumbnailPicture(0); }, "the tab did not switch");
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

// One wheel step: forward to the full-screen picture (range 0) or back to the panorama (range 1),
// the step back (or forward) between them untimed; each measured frame is the step's. A notch
// towards the player ("wheel -1") is the next picture.
void BM_ViewerStep(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  const bool to_full_screen = state.range(0) == 0;
  CInnerCgViewScene* viewer = OpenViewerOnThePanorama(stage);
  if (viewer == nullptr || !ShowsPanorama(*viewer)) {
    state.SkipWithError("the viewer did not open on the panorama");
    if (viewer != nullptr) LeaveViewer(stage);
    return;
  }
  auto arrived = [&] { return to_full_screen ? ShowsFullScreen(*viewer) : ShowsPanorama(*viewer); };
  benchsupport::MeasureSteps(
      state,
      [&] {
        if (!to_full_screen) {
          stage.Frame("0 wheel -1\n");
          stage.Frames(2);
        }
        return stage.Measure({to_full_screen ? "0 wheel -1\n" : "0 wheel 1\n"}, arrived, [] { return true; }, 1);
      },
      arrived, "the step did not load the picture",
      [&] {
        stage.Frames(2);
        if (to_full_screen) {
          stage.Frame("0 wheel 1\n");
          stage.Frames(2);
        }
      });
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
  benchsupport::MeasureOrdinaryFrames(state, stage);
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
  bool started = false;
  bool returned = false;
  auto in_replay = [&] { return stage.App().m_SceneControl->GetCurrentScene() == SceneId_GameMainPlayView; };
  benchsupport::MeasureSteps(
      state,
      [&] {
        started = returned = false;
        CPlayViewScene* list = OpenExtra<CPlayViewScene>(stage, SceneId_PlayView);
        if (list == nullptr || !list->IsSlotUnlocked(kSlot)) return FrameSequence{};
        const POINT p = list->GetThumbnail(kSlot).GetPosition();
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
          if (end.work < 0 && stage.Task<CPlayViewScene>(SceneId_PlayView) != nullptr) {
            end.work = static_cast<int>(end.frames.size()) - 1;
          }
          if (stage.SettledIn(SceneId_PlayView) && n % 2 == 1) break;
        }
        started = start.work >= 0;
        returned = end.work >= 0;
        return back ? end : start;
      },
      [&] { return started && returned; }, "the replay did not start or did not come back",
      [&] { LeaveExtras(stage); });
}
BENCHMARK(BM_Replay)->ArgName("back_on_the_list")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_ReferenceReplayListFrame(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  OpenExtra<CPlayViewScene>(stage, SceneId_PlayView);
  benchsupport::MeasureOrdinaryFrames(state, stage);
  LeaveExtras(stage);
}
BENCHMARK(BM_ReferenceReplayListFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

void BM_MusicRoomOpen(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  benchsupport::MeasureSteps(
      state, [&] { return EnterExtra(stage, SceneId_SoundView); },
      [&] { return stage.Task<CSoundViewScene>(SceneId_SoundView) != nullptr; }, "the music room did not open",
      [&] { LeaveExtras(stage); });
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

// The next button while a track plays, from the click until the next track plays.
void BM_MusicRoomTrackChange(benchmark::State& state) {
  SampleGameStage& stage = ExtrasStage();
  CSoundViewScene* room = OpenRoomPlaying(stage);
  if (room == nullptr) {
    state.SkipWithError("the music room does not play");
    LeaveExtras(stage);
    return;
  }
  benchsupport::MeasureSteps(
      state,
      [&] {
        const int track = room->GetCurrentTrack();
        const POINT p = room->GetPlayButton(CSoundViewScene::kNext).GetPosition();
        auto changed = [&, track] { return room->GetCurrentTrack() != track; };
        return stage.Measure({SampleGameStage::DownAt(p.x + 5, p.y + 5), "0 up left\n"}, changed, changed);
      },
      [&] { return room->GetRoomSound().IsPlaying(); }, "the track did not change", [&] { stage.Frames(10); });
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
  benchsupport::MeasureOrdinaryFrames(state, stage);
  LeaveExtras(stage);
}
BENCHMARK(BM_ReferenceMusicRoomFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunSampleGameBenchmarks(argc, argv); }
