// The save, load and configuration screens of the sample game at 1280 x 720, in the game's own
// frame loop (a frame includes its Present). Each step is done again and again (the screen
// entered again, the page turned back, the slot emptied); every frame of the step is timed
// alone and the slowest, the frame that does the work, is the measured time:
// - opening the save screen on ten filled slots with their pictures;
// - turning to the next page (the frame that reads its ten records and pictures);
// - writing a slot (record, choice record and picture, moved into place);
// - a load from the load screen, through the restored story's first ten frames;
// - opening the configuration screen, and rebuilding it after a window-size change.
// The references are ordinary frames of the same screens (and a story frame) in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/game_main_scene.h"
#include "game/menus/config_scene.h"
#include "game/menus/data_scene.h"
#include "sample_game_stage.h"

namespace {

using benchsupport::FrameSequence;
using benchsupport::SampleGameStage;

// The story stands: the one started, or one restored by a load.
bool StorySettled(SampleGameStage& stage) {
  return stage.SettledIn(SceneId_GameMain) || stage.SettledIn(SceneId_GameMainRestore);
}

// The started story with slots 1-20 filled (pages 0 and 1) by the save screen's own code, and
// questions off; the save screen opens on page 0.
SampleGameStage& MenusStage() {
  std::unique_ptr<SampleGameStage>& holder = benchsupport::SampleGameStageHolder();
  if (holder) return *holder;
  holder = std::make_unique<SampleGameStage>("first_start");
  SampleGameStage& stage = *holder;
  stage.Start("14");
  CApp& app = stage.App();
  stage.Frames(60);
  app.m_ConfigData.SetSetting(14, 0);
  if (!std::filesystem::exists(stage.SaveFolder() + "/save020.bmp")) {
    app.CallScene(SceneId_Save, 30);
    stage.FramesUntil([&] { return stage.SettledIn(SceneId_Save); });
    CDataScene* save = stage.Task<CDataScene>(SceneId_Save);
    for (int page = 0; save != nullptr && page < 2; ++page) {
      for (int e = 0; e < CDataScene::kEntries; ++e) save->_SaveSlot(page, e);
    }
    app.ReturnScene();
    stage.FramesUntil([&] { return StorySettled(stage); });
  }
  app.m_ConfigData.SetGlobalData(0, 0);
  return stage;
}

// Leaves the called screen with the cancel key (past any input freeze) back to the story.
void LeaveToStory(SampleGameStage& stage) {
  stage.Frames(32);
  stage.Frame("0 key_down ESCAPE\n");
  stage.Frame("0 key_up ESCAPE\n");
  if (!stage.FramesUntil([&] { return StorySettled(stage); }, 200)) {
    stage.App().ReturnScene();
    stage.FramesUntil([&] { return StorySettled(stage); });
  }
}

// Calls `scene` over the story and measures the frames until it takes input.
FrameSequence OpenOverStory(SampleGameStage& stage, int scene) {
  stage.App().CallScene(scene, 30);
  return stage.Measure({}, [&] { return stage.App().m_SceneControl->GetTaskControl()->GetTask(scene) != nullptr; },
                       [&] { return stage.SettledIn(scene); });
}

CDataScene* OpenDataScreen(SampleGameStage& stage, int scene) {
  stage.App().CallScene(scene, 30);
  stage.FramesUntil([&] { return stage.SettledIn(scene); });
  return stage.Task<CDataScene>(scene);
}

void BM_SaveScreenOpenOnTenFilledSlots(benchmark::State& state) {
  SampleGameStage& stage = MenusStage();
  benchsupport::MeasureSteps(
      state,
      [&] {
        stage.App().m_ConfigData.SetGlobalData(0, 0);
        return OpenOverStory(stage, SceneId_Save);
      },
      [&] {
        CDataScene* save = stage.Task<CDataScene>(SceneId_Save);
        return save != nullptr && save->GetSlotData(9).saved && save->GetThumbnail(9).IsCreated();
      },
      "the save screen did not open on ten filled slots", [&] { LeaveToStory(stage); });
}
BENCHMARK(BM_SaveScreenOpenOnTenFilledSlots)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_ReferenceSaveScreenFrame(benchmark::State& state) {
  SampleGameStage& stage = MenusStage();
  OpenDataScreen(stage, SceneId_Save);
  stage.Frames(32);
  benchsupport::MeasureOrdinaryFrames(state, stage);
  LeaveToStory(stage);
}
BENCHMARK(BM_ReferenceSaveScreenFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

// Pages 0 and 1 in turn, from the click until the new page has slid in.
void BM_SaveScreenNextPage(benchmark::State& state) {
  SampleGameStage& stage = MenusStage();
  CDataScene* save = OpenDataScreen(stage, SceneId_Save);
  if (save == nullptr) {
    state.SkipWithError("no save screen");
    return;
  }
  benchsupport::MeasureSteps(
      state,
      [&] {
        const int target = save->GetCurrentPage() == 0 ? 1 : 0;
        const POINT p = save->GetPageButton(target).GetPosition();
        return stage.Measure({SampleGameStage::DownAt(p.x + 5, p.y + 5), "0 up left\n"},
                             [&] { return save->GetCurrentPage() == target; },
                             [&] { return save->GetCurrentPage() == target && save->GetSlideDirection() < 0; });
      },
      [&] { return save->GetSlotData(9).saved && save->GetThumbnail(9).IsCreated(); },
      "the next page was not read whole");
  LeaveToStory(stage);
}
BENCHMARK(BM_SaveScreenNextPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Slot 10 (page 0, entry 9), emptied before each write so that the click writes at once.
void BM_SaveScreenWriteSlot(benchmark::State& state) {
  SampleGameStage& stage = MenusStage();
  stage.App().m_ConfigData.SetGlobalData(0, 0);
  CDataScene* save = OpenDataScreen(stage, SceneId_Save);
  if (save == nullptr) {
    state.SkipWithError("no save screen");
    return;
  }
  stage.Frames(32);
  const std::string files[] = {stage.SaveFolder() + "/save010.sav", stage.SaveFolder() + "/save010s.sav",
                               stage.SaveFolder() + "/save010.bmp"};
  auto written = [&] {
    for (const std::string& f : files) {
      if (!std::filesystem::exists(f)) return false;
    }
    return true;
  };
  benchsupport::MeasureSteps(
      state,
      [&] {
        for (const std::string& f : files) std::filesystem::remove(f);
        save->_ReadSlot(0, 9);
        save->_RefreshSlots();
        // The slot written last stays pressed on this screen; a fresh visit finds it released.
        save->GetSlotButton(9).Unselect();
        stage.Frames(2);
        const POINT p = save->GetSlotButton(9).GetPosition();
        return stage.Measure({SampleGameStage::DownAt(p.x + 5, p.y + 5), "0 up left\n"}, written, written, 4);
      },
      [&] { return written() && save->GetSlotData(9).saved; }, "the slot was not written",
      [&] { stage.Frames(32); });
  LeaveToStory(stage);
}
BENCHMARK(BM_SaveScreenWriteSlot)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Slot 1 from the load screen, from the click through the restored story's first ten frames,
// where its script shows its pictures again.
void BM_FirstStoryFrameAfterALoad(benchmark::State& state) {
  SampleGameStage& stage = MenusStage();
  benchsupport::MeasureSteps(
      state,
      [&] {
        stage.App().m_ConfigData.SetGlobalData(0, 0);
        CDataScene* load = OpenDataScreen(stage, SceneId_Load);
        if (load == nullptr || load->GetSlotButton(0).IsDisabled()) return benchsupport::FrameSequence{};
        stage.Frames(32);
        const POINT p = load->GetSlotButton(0).GetPosition();
        FrameSequence s = stage.Measure(
            {SampleGameStage::DownAt(p.x + 5, p.y + 5), "0 up left\n"},
            [&] { return stage.App().m_SceneControl->GetCurrentScene() == SceneId_GameMainRestore; },
            [&] { return stage.SettledIn(SceneId_GameMainRestore); });
        stage.Extend(s, 10);
        return s;
      },
      [&] { return stage.SettledIn(SceneId_GameMainRestore); }, "the load did not reach the story",
      // The restored story stands in for the story the next load starts from.
      [&] { stage.Frames(20); });
}
BENCHMARK(BM_FirstStoryFrameAfterALoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_ReferenceStoryFrame(benchmark::State& state) { benchsupport::MeasureOrdinaryFrames(state, MenusStage()); }
BENCHMARK(BM_ReferenceStoryFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

void BM_ConfigScreenOpen(benchmark::State& state) {
  SampleGameStage& stage = MenusStage();
  benchsupport::MeasureSteps(
      state, [&] { return OpenOverStory(stage, SceneId_Config); },
      [&] { return stage.Task<CConfigScene>(SceneId_Config) != nullptr; }, "the configuration screen did not open",
      [&] { LeaveToStory(stage); });
}
BENCHMARK(BM_ConfigScreenOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_ReferenceConfigScreenFrame(benchmark::State& state) {
  SampleGameStage& stage = MenusStage();
  stage.App().CallScene(SceneId_Config, 30);
  stage.FramesUntil([&] { return stage.SettledIn(SceneId_Config); });
  stage.Frames(32);
  benchsupport::MeasureOrdinaryFrames(state, stage);
  LeaveToStory(stage);
}
BENCHMARK(BM_ReferenceConfigScreenFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

// The size buttons 4 (1280 x 720) and 5 (1024 x 576) in turn, from the click until the screen
// is rebuilt; the frame that does the work makes the window again and rebuilds the screen.
void BM_ConfigScreenRebuildAfterASizeChange(benchmark::State& state) {
  SampleGameStage& stage = MenusStage();
  stage.App().CallScene(SceneId_Config, 30);
  stage.FramesUntil([&] { return stage.SettledIn(SceneId_Config); });
  CConfigScene* config = stage.Task<CConfigScene>(SceneId_Config);
  if (config == nullptr) {
    state.SkipWithError("no configuration screen");
    return;
  }
  stage.Frames(32);
  bool to_small = false;
  benchsupport::MeasureSteps(
      state,
      [&] {
        to_small = stage.IsSize(1280, 720);
        const POINT p = config->GetButton(CConfigScene::kGroupB, to_small ? 5 : 4).GetPosition();
        const int loads = config->GetLoadCount();
        auto rebuilt = [&] { return config->GetLoadCount() > loads; };
        return stage.Measure({SampleGameStage::DownAt(p.x + 3, p.y + 3), "0 up left\n"}, rebuilt, rebuilt, 6);
      },
      [&] { return to_small ? stage.IsSize(1024, 576) : stage.IsSize(1280, 720); }, "the window size did not change",
      [&] { stage.Frames(32); });
  // Back at 1280 x 720 for what follows.
  if (!stage.IsSize(1280, 720)) {
    stage.App().m_RequestedWindowMode = 0;
    stage.Frames(3);
  }
  LeaveToStory(stage);
}
BENCHMARK(BM_ConfigScreenRebuildAfterASizeChange)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunSampleGameBenchmarks(argc, argv); }
