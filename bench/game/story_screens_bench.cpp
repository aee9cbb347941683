// The story on screen at 1280 x 720 through the game's own frame loop (CApp::RunFrame with the
// main game scene and its talk scene), each frame timed from its update to its Present:
// - a typed page: background, two standing pictures, the message window with its buttons, the
//   message typing and paging on by itself (auto mode);
// - a question (the confirmation window) opening and closing over that page;
// - the choice scene's fly-in, flash and close after a pick;
// and, as the reference, the talk manager's own frame of the same page (its input, update and
// draw between a clear and a Present).
//
// Frame times go out as counters: a histogram (under 2, 4, 8 and 16.7 ms, and 16.7 ms or over),
// the median and the maximum. The game clock advances one frame per frame whatever the real time
// (the frame-rate wait takes no real time), so every frame is drawn and presented.
//
// Headless by default; in a window with TAMSEL_BACKEND=sdl (under a virtual display).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "adv_script_text.h"
#include "app/app_base.h"
#include "app/app_initializer.h"
#include "app/game_window.h"
#include "game/app.h"
#include "game/confirmation_window.h"
#include "game/game_choice_scene.h"
#include "game/game_main_scene.h"
#include "game/game_talk_scene.h"
#include "gfx3d/texture_text.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/kernel/path_translation.h"
#include "platform/kernel/system.h"
#include "platform/window/backend.h"
#include "talk/talk_manager.h"
#include "talk/talk_message_manager.h"
#include "game_bench_support.h"
#include "picture_bench_stage.h"
#include "talk_bench_stage.h"

namespace {

using GameSdk::Talk::CTalkManager;

// The 12 message-window buttons of one 12 x 5 sheet of 40 x 32 cells along y 680, as a game
// declares them (1 releases by itself, 2 toggles).
std::string StoryScreensButtonDeclaration() {
  struct Decl {
    const char* name;
    int behaviour, x;
  };
  const Decl decls[] = {{"Save", 1, 880},     {"Load", 1, 928},          {"Config", 1, 976}, {"Title", 1, 1024},
                        {"Skip", 2, 1072},    {"Auto", 2, 1120},         {"BackText", 1, 1168},
                        {"Voice", 1, 1216},   {"BackSelection", 1, 688}, {"Exit", 1, 736},
                        {"HideWin", 2, 784},  {"NextText", 1, 832}};
  std::string text;
  int column = 0;
  for (const Decl& d : decls) {
    const std::string c = std::to_string(column++);
    text.append("#inner ").append(d.name).append("\nsys\\msgbtn.bmp\n").append(std::to_string(d.behaviour));
    text.append("\n").append(std::to_string(d.x)).append(" 680\n12 5\n");
    for (int row = 0; row < 5; ++row) text.append(c).append(" ").append(std::to_string(row)).append("\n");
    text.append("##\n");
  }
  return text;
}

// A picture of one colour; `alpha` >= 0 gives it a plane of that value, `standing` one clear
// outside a centred oval.
void WriteStoryScreensPicture(const std::string& base, int width, int height, uint32_t color, int alpha = -1,
                              bool standing = false) {
  if (standing) {
    benchsupport::WriteStandingBenchPicture(base, width, height, color);
  } else if (alpha >= 0) {
    benchsupport::WriteBenchPicture(base, width, height, color,
                                    [alpha](int, int) { return static_cast<unsigned char>(alpha); });
  } else {
    benchsupport::WriteBenchPicture(base, width, height, color);
  }
}

// The game folder (settings, pictures, the story) in a scratch folder, and the game itself on
// its window, started at a new game; one game a benchmark.
class StoryScreensStage {
 public:
  struct Host : GameSdk::AppFrame::CGameAppBase {};

  StoryScreensStage() {
    char tmpl[] = "/tmp/tamsel-bench-story-XXXXXX";
    folder_ = mkdtemp(tmpl);
    std::filesystem::current_path(folder_);
    benchsupport::WriteBenchFile(
        "cfg/init.ini",
        "AppName TamselBench\nFPS 60\nWindowWidth 1280\nWindowHeight 720\nWindowTitle TamselBench\n"
        "MsgWinFilename sys\\msgwin.bmp\nMsgWinPosX 0\nMsgWinPosY 500\nMsgWinShowType 1\nMsgWinButtonShowType 0\n"
        "MsgWinButtonPlateDisable 1\nMsgWinButtonPlatePosX 1280\nMsgWinButtonPlatePosY 720\n"
        "MsgWinButtonPlatePlayViewDisable 1\nMsgWinButtonPlatePlayViewPosX 1280\nMsgWinButtonPlatePlayViewPosY 720\n"
        "MsgStringPosX 80\nMsgStringPosY 556\nMsgFontSize 26\nMsgColorR 255\nMsgColorG 255\nMsgColorB 255\n"
        "MsgMaxCharNum 80\nMsgMaxLineNum 3\nMsgButtonDeclFilename cfg\\msgbutton.ini\n");
    benchsupport::WriteBenchFile("cfg/msgbutton.ini", StoryScreensButtonDeclaration());
    // The sizes of the game's own sheets.
    WriteStoryScreensPicture("sys/msgwin", 1280, 200, 0x203050, 160);
    WriteStoryScreensPicture("sys/msgbtn", 480, 160, 0x405878);
    WriteStoryScreensPicture("bg/room", 1280, 720, 0x405060);
    WriteStoryScreensPicture("st/a", 480, 700, 0xC08080, -1, true);
    WriteStoryScreensPicture("st/b", 480, 700, 0x80C080, -1, true);
    WriteStoryScreensPicture("obj/a003_000", 3472, 120, 0x304050);
    WriteStoryScreensPicture("obj/a003_002", 648, 400, 0x406080);
    WriteStoryScreensPicture("obj/a003_001", 640, 360, 0x506070);
    WriteStoryScreensPicture("obj/a003_003", 1280, 720, 0x101018, 128);
    WriteStoryScreensPicture("obj/l000_000", 648, 400, 0x485878);
    // The page: the background and both standing pictures, then two messages for ever.
    const std::string story = benchsupport::BenchUtf8(
        u8"ShowMsgWindow\n"
        u8"loop: ShowMsg text=\"今日はとてもいい天気ですね。少し歩いてから帰ろうか。"
        u8"駅前の本屋に寄って、それから公園を抜けて川沿いの道を行こう。\"\n"
        u8"ShowMsg text=\"もう一度。\" @next=loop\n");
    std::vector<uint8_t> bytes;
    std::string errors;
    advtext::Compile(story, "story", &bytes, &errors);
    benchsupport::WriteBenchFile("scr/ep_00_00_00.txt", std::string(bytes.begin(), bytes.end()));
    std::string data;
    if (platform::HostPathToWindows(folder_ + "/data", &data)) platform::SetAppDataFolderForTest(data.c_str());
    settings_.Load("cfg\\init.ini");
    GameSdk::AppFrame::SetInitializerScriptForTest(&settings_);
    // The frame-rate wait moves the clock at once: one game frame a frame, no real waiting.
    platform::UseAutoAdvanceClock(1000);
    // Measure the drawing, not the wait for the display's next refresh.
    platform::D3D8Config().vsync_pacing = false;
    platform::SetD3D8RasterThreads(0);
    setenv("TAMSEL_START_SCENE", "14", 1);
  }
  ~StoryScreensStage() {
    Stop();
    GameSdk::AppFrame::SetInitializerScriptForTest(nullptr);
    platform::SetAppDataFolderForTest(nullptr);
    std::filesystem::current_path("/");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  StoryScreensStage(const StoryScreensStage&) = delete;
  StoryScreensStage& operator=(const StoryScreensStage&) = delete;

  // A new game on a new window, its first page typing with the pictures up, auto mode on.
  CApp& Start() {
    Stop();
    host_ = std::make_unique<Host>();
    host_->CreateWindow();
    GameSdk::AppFrame::CWindowInfo info;
    info.width = 1280;
    info.height = 720;
    host_->GetWindow()->Create(info);
    GameSdk::AppFrame::CAppManager::GetInstance()->RegisterApp(host_.get());
    ShowWindow(host_->GetWindowHandle(), SW_SHOW);
    app_ = std::make_unique<CApp>();
    app_->StartUp();
    for (int i = 0; i < 60 && !app_->m_TalkManager->GetMessageManager()->IsTextBusy(); ++i) Frame();
    auto* pictures = app_->m_TalkManager->GetPictureManager();
    pictures->LoadImage(0, true, "bg\\room.bmp");
    pictures->LoadImage(10, true, "st\\a.bmp");
    pictures->LoadImage(11, true, "st\\b.bmp");
    pictures->SetPosition(10, 120, 20);
    pictures->SetPosition(11, 680, 20);
    for (int layer : {0, 10, 11}) pictures->FinishShow(layer);
    app_->m_TalkManager->SetAutoMode(true);
    // Past the start's transition.
    for (int i = 0; i < 60; ++i) Frame();
    return *app_;
  }
  void Stop() {
    if (!app_) return;
    app_.reset();
    GameSdk::G3::CTextureTextPool::GetInstance()->Clear();
    GameSdk::AppFrame::CAppManager::GetInstance()->UnregisterApp(host_.get());
    host_->DestroyWindow();
    host_.reset();
  }

  // One frame of the loop with the input-script lines for it; its time in ms.
  double Frame(const std::string& input = "") {
    const double begun = benchsupport::BenchNowMs();
    if (!input.empty()) platform::QueueInputScript(input);
    host_->PumpMessages();
    app_->RunFrame();
    return benchsupport::BenchNowMs() - begun;
  }
  CGameTalkScene* TalkScene() {
    return dynamic_cast<CGameTalkScene*>(
        app_->m_CurrentGameMainScene->GetInnerSceneControl()->GetTaskControl()->GetTask(GameMainTaskId_Talk));
  }
  CGameSelectionScene* Choice() {
    CGameMainScene* scene = app_->m_CurrentGameMainScene;
    if (scene == nullptr) return nullptr;
    return dynamic_cast<CGameSelectionScene*>(
        scene->GetInnerSceneControl()->GetTaskControl()->GetTask(GameMainTaskId_Selection));
  }

 private:
  std::string folder_;
  GameSdk::AppFrame::CInitializerScript settings_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<CApp> app_;
};

StoryScreensStage& TheStoryScreensStage() {
  static StoryScreensStage stage;
  return stage;
}

// Every frame of the typed page, paging on by itself.
void BM_StoryPageFrame(benchmark::State& state) {
  StoryScreensStage& stage = TheStoryScreensStage();
  stage.Start();
  std::vector<double> times;
  for (auto _ : state) {
    const double ms = stage.Frame();
    state.SetIterationTime(ms / 1000.0);
    times.push_back(ms);
  }
  benchsupport::ReportFrameHistogram(state, times);
  stage.Stop();
}
BENCHMARK(BM_StoryPageFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(600);

// The reference: the talk manager's own frame of the same page.
void BM_ReferenceTalkManagerPageFrame(benchmark::State& state) {
  StoryScreensStage& stage = TheStoryScreensStage();
  CApp& app = stage.Start();
  CTalkManager& talk = *app.m_TalkManager;
  std::vector<double> times;
  for (auto _ : state) {
    const double begun = benchsupport::BenchNowMs();
    talk.Input(false, false, -1, -1);
    talk.Update();
    app.m_DrawFrame.BeginScene();
    app.m_DrawFrame.Clear(0xFF000000u);
    talk.Draw();
    app.m_DrawFrame.EndScene();
    app.m_DrawFrame.Present();
    const double ms = benchsupport::BenchNowMs() - begun;
    // The game clock on by one frame, as the loop's wait moves it.
    app.m_FpsTimer.Wait();
    state.SetIterationTime(ms / 1000.0);
    times.push_back(ms);
  }
  benchsupport::ReportFrameHistogram(state, times);
  stage.Stop();
}
BENCHMARK(BM_ReferenceTalkManagerPageFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(600);

// A question over the page: each iteration opens it, runs until it is open, closes it and runs
// until it is gone; every one of those frames is timed.
void BM_QuestionOverPageFrames(benchmark::State& state) {
  StoryScreensStage& stage = TheStoryScreensStage();
  stage.Start();
  CGameTalkScene* scene = stage.TalkScene();
  if (scene == nullptr) {
    state.SkipWithError("no talk scene");
    return;
  }
  CConfirmationWindow* question = scene->GetConfirmationWindow();
  std::vector<double> times;
  for (auto _ : state) {
    // The question opens inside a frame in the game (a button's press): its first frame
    // includes the opening, which loads its pictures.
    const double begun = benchsupport::BenchNowMs();
    question->Open(kConfirmTitle);
    double total = benchsupport::BenchNowMs() - begun;
    times.push_back(total);
    for (int i = 0; i < 120 && question->GetState() != CConfirmationWindow::kOpen; ++i) {
      const double ms = stage.Frame();
      if (i == 0) {
        times.back() += ms;
      } else {
        times.push_back(ms);
      }
      total += ms;
    }
    question->Close();
    for (int i = 0; i < 120 && question->GetState() != CConfirmationWindow::kClosed; ++i) {
      times.push_back(stage.Frame());
      total += times.back();
    }
    state.SetIterationTime(total / 1000.0);
  }
  benchsupport::ReportFrameHistogram(state, times);
  stage.Stop();
}
BENCHMARK(BM_QuestionOverPageFrames)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

// The choice over the page: each iteration restores a two-option choice into the play state,
// runs its fly-in and flash until it takes clicks, picks option 0 with the mouse and runs the
// close until the scene has gone; every one of those frames is timed. The frame that makes the
// scene (its start, which loads its pictures) is counted apart: entry_max_ms.
void BM_ChoiceFrames(benchmark::State& state) {
  StoryScreensStage& stage = TheStoryScreensStage();
  CApp& app = stage.Start();
  std::vector<double> times;
  double entry_max = 0;
  for (auto _ : state) {
    double total = 0;
    auto timed = [&](const std::string& input) {
      times.push_back(stage.Frame(input));
      total += times.back();
    };
    CGameSelectionScene* old = stage.Choice();
    GameSdk::Talk::CGameData& data = app.m_GameData;
    data.SetSystemInt(kSystemTaskId, GameMainTaskId_Selection);
    data.SetSystemInt(kSystemScenarioStep, 1006);
    data.SetSystemInt(kSystemChoiceCount, 2);
    data.SetSystemInt(kSystemChoicePick, 2);
    data.SetSystemInt(kSystemChoiceColumn0, 0);
    data.SetSystemInt(kSystemChoiceColumn1, 1);
    data.SetSystemString(kSystemStringChoicePicture, "obj\\l000_000.bmp");
    // The restore itself is the load's work, not a frame's: it is not timed.
    app.m_CurrentGameMainScene->RestoreGame();
    CGameSelectionScene* choice = nullptr;
    for (int i = 0; i < 20 && (choice == nullptr || choice == old); ++i) {
      const double ms = stage.Frame();
      total += ms;
      choice = stage.Choice();
      if (choice == nullptr || choice == old) {
        times.push_back(ms);
      } else {
        entry_max = std::max(entry_max, ms);
      }
    }
    if (choice == nullptr || choice == old) {
      state.SkipWithError("the choice did not come");
      break;
    }
    for (int i = 0; i < 120 && choice->GetState() != CGameSelectionScene::kChoosing; ++i) timed("");
    const RECT r = choice->GetOption(0).GetHitRect();
    const std::string at = std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
    timed("0 move " + at + "\n0 down left\n");
    timed("0 up left\n");
    for (int i = 0; i < 120 && stage.Choice() == choice; ++i) timed("");
    state.SetIterationTime(total / 1000.0);
  }
  benchsupport::ReportFrameHistogram(state, times);
  state.counters["entry_max_ms"] = entry_max;
  stage.Stop();
}
BENCHMARK(BM_ChoiceFrames)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
  // No window on screen unless asked for (TAMSEL_BACKEND=sdl): the frames are presented into memory.
  setenv("TAMSEL_BACKEND", "headless", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
