// The picture manager: layer keys, staged loads shown by a transition, drawing in layer
// order, saved records rebuilt into the same frame, failed loads, preloads with and without
// the loader thread, loading while drawing from two threads, and the per-layer operations,
// motion blur switch and screen shakes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "app/debug_window.h"
#include "layer_fixture.h"
#include "platform/kernel/kernel.h"
#include "talk/layers/talk_cg_image.h"
#include "talk/layers/talk_cg_image_manager.h"
#include "../../poll_until.h"

namespace talklayerstest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;
using LumoGameSDK4th::Base::Auxiliary::CDebugWindow;
using LumoGameSDK4th::Base::Auxiliary::EnableDebugWindow;

class PictureManagerTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    WritePicture("red", 8, 8, 0xFFFF0000u);
    WritePicture("green", 8, 8, 0xFF00FF00u);
    WritePicture("blue", 8, 8, 0xFF0000FFu);
  }
  void TearDown() override {
    manager_.reset();
    LayerTest::TearDown();
  }
  CTalkCgImageManager* Make() {
    manager_ = std::make_unique<CTalkCgImageManager>(&config_, &pool_);
    return manager_.get();
  }
  // Loads a picture at once, places and shows it.
  void Show(int layer, const char* file, int x, int y) {
    ASSERT_TRUE(manager_->LoadImage(layer, true, file));
    manager_->SetPosition(layer, x, y);
    manager_->FinishShow(layer);
  }
  void Frame() {
    BeginFrame(0xFF000000u);
    manager_->Update();
    manager_->Draw();
    EndFrame();
  }
  std::vector<DWORD> FramePixels() const {
    std::vector<DWORD> out;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) out.push_back(Pixel(x, y));
    }
    return out;
  }
  // Waits (bounded) until the loader has built n of the queued entries.
  bool WaitBuilt(int n) {
    return testpoll::PollUntil([&] { return manager_->GetBuiltPendingCount() >= n; });
  }

  std::unique_ptr<CTalkCgImageManager> manager_;
};

TEST_F(PictureManagerTest, LayersAreEvenKeysAndDrawInLayerOrder) {
  Make();
  Show(2, "green.bmp", 4, 4);
  Show(1, "red.bmp", 0, 0);
  Show(-999999, "blue.bmp", 40, 40);
  LumoGameSDK4th::GameBase::CTaskControlWithTrans* tasks = manager_->GetTaskControl();
  EXPECT_NE(tasks->GetTask(4), nullptr);
  EXPECT_NE(tasks->GetTask(2), nullptr);
  EXPECT_NE(tasks->GetTask(-1999998), nullptr);
  EXPECT_EQ(manager_->FindLayer(2), tasks->GetTask(4));
  Frame();
  // The higher layer lies on top where they overlap.
  EXPECT_EQ(Pixel(1, 1), 0xFF0000u);
  EXPECT_EQ(Pixel(5, 5), 0x00FF00u);
  EXPECT_EQ(Pixel(41, 41), 0x0000FFu);
}

TEST_F(PictureManagerTest, StagedLoadShowsWithTheNextTransitionAndTheOldPictureDrawsUntilThen) {
  Make();
  Show(5, "red.bmp", 0, 0);
  ASSERT_TRUE(manager_->StartTransition(1, 3));
  ASSERT_TRUE(manager_->IsInTransition());
  // A staged load ends the running transition first.
  ASSERT_TRUE(manager_->LoadImage(5, false, "green.bmp"));
  EXPECT_FALSE(manager_->IsInTransition());
  manager_->FinishShow(5);
  Frame();
  EXPECT_EQ(Pixel(2, 2), 0xFF0000u);
  // A two-frame fade: the first frame blends the outgoing and the incoming picture half each.
  ASSERT_TRUE(manager_->StartTransition(1, 2));
  Frame();
  EXPECT_TRUE(manager_->IsInTransition());
  const DWORD mid = Pixel(2, 2);
  EXPECT_NEAR(static_cast<int>((mid >> 16) & 255), 128, 2);
  EXPECT_NEAR(static_cast<int>((mid >> 8) & 255), 128, 2);
  EXPECT_EQ(mid & 255, 0u);
  Frame();
  EXPECT_FALSE(manager_->IsInTransition());
  EXPECT_EQ(Pixel(2, 2), 0x00FF00u);
  // A staged delete: the picture stays until the transition.
  manager_->DeleteLayer(5, false);
  EXPECT_EQ(manager_->FindLayer(5), nullptr);
  Frame();
  EXPECT_EQ(Pixel(2, 2), 0x00FF00u);
  manager_->StartTransition(0, 0);
  Frame();
  EXPECT_EQ(Pixel(2, 2), 0u);
}

TEST_F(PictureManagerTest, FailedLoadTracesLeavesTheLayerEmptyAndOthersAsTheyWere) {
  Make();
  Show(1, "red.bmp", 0, 0);
  Show(3, "blue.bmp", 20, 0);
  // Traces are written while the debug window is on.
  EnableDebugWindow();
  Lines();
  EXPECT_FALSE(manager_->LoadImage(3, true, "missing.bmp"));
  const std::vector<std::string> lines = Lines();
  CDebugWindow::GetInstance()->Shutdown();
  CDebugWindow::GetInstance()->Stop();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), std::string("画像ロード失敗:missing.bmp"));
  // Effect layers this program does not make fail without a trace line.
  EXPECT_FALSE(manager_->BeginNoise(4, true, 1, 2));
  EXPECT_EQ(manager_->FindLayer(4), nullptr);
  EXPECT_EQ(manager_->FindLayer(3), nullptr);
  const TalkCgImageManagerData data = manager_->GetData();
  ASSERT_EQ(data.layers.size(), 1u);
  EXPECT_EQ(data.layers[0].layer, 1);
  Frame();
  EXPECT_EQ(Pixel(2, 2), 0xFF0000u);
  EXPECT_EQ(Pixel(22, 2), 0u);
}

// Layer n is keyed 2n (2n + 1 while it fades out): numbers whose keys would not fit are
// refused with a trace, the extreme ones that fit still work.
TEST_F(PictureManagerTest, LayerNumbersWhoseKeysWouldOverflowAreRefused) {
  Make();
  EnableDebugWindow();
  Lines();
  for (int layer : {INT_MAX, INT_MIN, (INT_MAX - 1) / 2 + 1, INT_MIN / 2 - 1}) {
    EXPECT_FALSE(manager_->LoadImage(layer, true, "red.bmp")) << layer;
    EXPECT_EQ(manager_->FindLayer(layer), nullptr) << layer;
    manager_->DeleteLayer(layer, false);
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty()) << layer;
    EXPECT_EQ(lines.back(), "layer number " + std::to_string(layer) + " is out of range");
  }
  CDebugWindow::GetInstance()->Shutdown();
  CDebugWindow::GetInstance()->Stop();
  EXPECT_TRUE(manager_->GetData().layers.empty());
  Show((INT_MAX - 1) / 2, "red.bmp", 0, 0);
  Show(INT_MIN / 2, "blue.bmp", 20, 0);
  Frame();
  EXPECT_EQ(Pixel(2, 2), 0xFF0000u);
  EXPECT_EQ(Pixel(22, 2), 0x0000FFu);
  manager_->DeleteLayer(INT_MIN / 2, false);
  manager_->DeleteLayer((INT_MAX - 1) / 2, false);
  manager_->StartTransition(0, 0);
  Frame();
  EXPECT_EQ(Pixel(2, 2), 0u);
  EXPECT_EQ(Pixel(22, 2), 0u);
}

TEST_F(PictureManagerTest, RecordsRebuildTheSameFrame) {
  Make();
  Show(1, "red.bmp", 10, 10);
  Show(2, "green.bmp", 14, 12);
  manager_->SetBright(2, 300);
  EXPECT_EQ(manager_->GetBright(2), 255);
  manager_->SetBright(2, 128);
  manager_->SetScale(1, 2.0f, 2.0f, 0, 0);
  ASSERT_TRUE(manager_->LoadColor(0, true, 0xFF202020u, 30, 30));
  manager_->SetPosition(0, 40, 20);
  // A looping motion in flight is saved with its frame.
  manager_->SetMotionText(1, "pos_y - 30 0 10\n");
  manager_->StartMotion(1, true);
  for (int i = 0; i < 4; ++i) manager_->Update();
  Frame();
  const std::vector<DWORD> before = FramePixels();
  const TalkCgImageManagerData saved = manager_->GetData();
  ASSERT_EQ(saved.layers.size(), 3u);
  EXPECT_EQ(saved.layers[1].bright, 128);
  EXPECT_EQ(saved.layers[0].fileName, "red.bmp");
  EXPECT_EQ(saved.layers[0].motionFrame, 5);

  manager_->Reset();
  EXPECT_EQ(manager_->FindLayer(1), nullptr);
  manager_->SetData(saved);
  // The same frame number comes next: one update is in the frame already drawn.
  manager_->SetMotionFrame(1, 4);
  Frame();
  EXPECT_EQ(FramePixels(), before);
  const TalkCgImageManagerData again = manager_->GetData();
  ASSERT_EQ(again.layers.size(), 3u);
  EXPECT_EQ(again.layers[1].setPosition[0], 14);

  // Second-kind animations and slash effects are not rebuilt, nor a shake that ends itself.
  TalkCgImageManagerData odd;
  TalkCgImageManagerData::GraphicsData r;
  r.inUse = 1;
  r.kind = kCgKindAnime2;
  r.layer = 7;
  odd.layers.push_back(r);
  odd.shakeOn = 1;
  odd.shakeKind = 4;
  manager_->SetData(odd);
  EXPECT_EQ(manager_->FindLayer(7), nullptr);
  EXPECT_FALSE(manager_->IsShaking());
}

TEST_F(PictureManagerTest, SettingAPropertyRunsAMotionToItsEndAndRecordsIt) {
  Make();
  Show(1, "red.bmp", 0, 0);
  manager_->SetMotionText(1, "pos_x - 100 0 10\nbright - 50 0 10\n");
  manager_->StartMotion(1, false);
  manager_->Update();
  manager_->Update();
  manager_->SetPosition(1, 7, 8);
  EXPECT_FALSE(manager_->IsMotionPlaying(1));
  EXPECT_EQ(manager_->GetBright(1), 50);
  const TalkCgImageManagerData data = manager_->GetData();
  EXPECT_EQ(data.layers[0].bright, 50);
  EXPECT_EQ(data.layers[0].position[0], 7);
  EXPECT_EQ(data.layers[0].endPosition[1], 8);
  EXPECT_EQ(data.layers[0].playing, 0);
  EXPECT_EQ(manager_->GetPosition(1).x, 7);
  // A layer without a task answers the fallbacks.
  EXPECT_EQ(manager_->GetPosition(9).x, 0);
  EXPECT_EQ(manager_->GetMatrix(9)._11, 1.0f);
}

TEST_F(PictureManagerTest, PreloadsAreBuiltOnceByTheLoaderAndTakenByTheFirstLoad) {
  Make();
  ASSERT_TRUE(manager_->HasLoaderThread());
  EXPECT_TRUE(manager_->PreloadImage("red.bmp"));
  EXPECT_TRUE(manager_->PreloadImage("red.bmp"));
  EXPECT_TRUE(manager_->PreloadImage("missing.bmp"));
  ASSERT_TRUE(WaitBuilt(1));
  // The failed build drops its entry; the good one waits built.
  testpoll::PollUntil([&] { return manager_->GetPendingCount() <= 1; });
  EXPECT_EQ(manager_->GetPendingCount(), 1);
  EXPECT_TRUE(manager_->LoadImage(1, true, "red.bmp"));
  EXPECT_EQ(manager_->GetPendingCount(), 0);
  EXPECT_TRUE(manager_->LoadImage(2, true, "red.bmp"));
  EXPECT_NE(manager_->FindLayer(1), manager_->FindLayer(2));
  manager_->PreloadImage("green.bmp");
  manager_->Reset();
  EXPECT_EQ(manager_->GetPendingCount(), 0);
}

TEST_F(PictureManagerTest, WithLittleTextureMemoryLoadsBuildTheirQueuedEntryAtOnce) {
  platform::SetDirectDrawVideoMemory(0x2800000u, 0x2800000u);
  RemakeDevice();
  Make();
  EXPECT_FALSE(manager_->HasLoaderThread());
  manager_->PreloadImage("red.bmp");
  manager_->PreloadAnime2("x.txt", 1000, false);
  EXPECT_EQ(manager_->GetPendingCount(), 2);
  EXPECT_EQ(manager_->GetBuiltPendingCount(), 0);
  EXPECT_TRUE(manager_->LoadImage(1, true, "red.bmp"));
  EXPECT_EQ(manager_->GetPendingCount(), 1);
  Frame();
  EXPECT_EQ(Pixel(0, 0), 0u);
  manager_->FinishShow(1);
  Frame();
  EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
}

TEST_F(PictureManagerTest, LoadingAndDrawingFromTwoThreadsAtOnce) {
  Make();
  ASSERT_TRUE(manager_->HasLoaderThread());
  std::atomic<bool> done{false};
  std::thread preloader([&] {
    const char* files[] = {"red.bmp", "green.bmp", "blue.bmp"};
    for (int i = 0; i < 300 && !done; ++i) manager_->PreloadImage(files[i % 3]);
  });
  const char* files[] = {"red.bmp", "green.bmp", "blue.bmp"};
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(manager_->LoadImage(i % 4, (i % 2) == 0, files[i % 3]));
    manager_->FinishShow(i % 4);
    if (i % 5 == 0) manager_->StartTransition(0, 1);
    Frame();
  }
  done = true;
  preloader.join();
  manager_->Reset();
  EXPECT_EQ(manager_->GetPendingCount(), 0);
}

// The loader builds outside the manager's lock: while a build hangs (its file a pipe nobody
// writes to yet), commands, preloads, loads and releases of pooled pictures, a frame and a
// clear all go on, and what the
// loader then builds for the cleared entry is dropped. Were the lock held, the writer below
// would free it only after its time-out.
TEST_F(PictureManagerTest, ABuildInFlightHoldsUpNoManagerOperation) {
  Make();
  ASSERT_TRUE(manager_->HasLoaderThread());
  Show(1, "red.bmp", 0, 0);
  ASSERT_EQ(mkfifo("slow.bmp", 0600), 0);
  std::atomic<bool> finished{false};
  std::atomic<bool> released{false};
  std::thread writer([&] {
    // Frees a loader held by a lock only after a bound far beyond what the test needs.
    testpoll::PollUntil([&] { return finished.load(); }, std::chrono::minutes(2));
    released = true;
    // Opening the writing end lets the reader's open return; closing it ends the file empty.
    int fd = open("slow.bmp", O_WRONLY | O_CLOEXEC);
    if (fd >= 0) close(fd);
  });
  manager_->PreloadImage("slow.bmp");
  EXPECT_TRUE(testpoll::PollUntil([&] { return manager_->IsLoaderBuilding(); })) << "the loader never began the build";
  manager_->SetPosition(1, 2, 3);
  manager_->PreloadImage("green.bmp");
  EXPECT_TRUE(manager_->LoadImage(2, true, "blue.bmp"));
  manager_->FinishShow(2);
  EXPECT_TRUE(manager_->LoadImage(3, true, "green.bmp"));
  manager_->DeleteLayer(3, true);
  Frame();
  EXPECT_EQ(Pixel(0, 0), 0x0000FFu);
  manager_->ClearPendingLoads();
  EXPECT_FALSE(released);
  finished = true;
  writer.join();
  EXPECT_TRUE(testpoll::PollUntil([&] { return !manager_->IsLoaderBuilding(); })) << "the build did not end";
  EXPECT_FALSE(manager_->IsLoaderBuilding());
  EXPECT_EQ(manager_->GetPendingCount(), 0);
  EXPECT_EQ(manager_->GetPosition(1).x, 2);
}

TEST_F(PictureManagerTest, MotionBlurFollowsTheEffectsSetting) {
  config_.SetSetting(kConfigScreenEffects, 0);
  Make();
  EXPECT_TRUE(manager_->StartMotionBlur(100));
  EXPECT_FALSE(manager_->IsMotionBlurActive());
  EXPECT_EQ(manager_->GetData().blurOn, 1);
  config_.SetSetting(kConfigScreenEffects, 1);
  config_.NotifyUpdate();
  EXPECT_TRUE(manager_->IsMotionBlurActive());
  config_.SetSetting(kConfigScreenEffects, 0);
  config_.NotifyUpdate();
  EXPECT_FALSE(manager_->IsMotionBlurActive());
  EXPECT_EQ(manager_->GetData().blurOn, 1);
  manager_->StopMotionBlur();
  EXPECT_EQ(manager_->GetData().blurOn, 0);
}

TEST_F(PictureManagerTest, MotionBlurLeavesATrailOfTheLastFrame) {
  Make();
  Show(1, "red.bmp", 0, 0);
  ASSERT_TRUE(manager_->StartMotionBlur(128));
  EXPECT_TRUE(manager_->GetTaskControl()->IsMotionBlurActive());
  Frame();
  manager_->SetPosition(1, 40, 0);
  Frame();
  // The last frame lies over the new one: the old place keeps part of the picture and the
  // new place shows the rest.
  const int trail = static_cast<int>(Pixel(2, 2) >> 16);
  const int moved = static_cast<int>(Pixel(42, 2) >> 16);
  EXPECT_GT(trail, 0);
  EXPECT_LT(trail, 255);
  EXPECT_NEAR(trail + moved, 255, 2);
  EXPECT_EQ(Pixel(2, 2) & 0xFFFFu, 0u);
  manager_->StopMotionBlur();
  EXPECT_FALSE(manager_->GetTaskControl()->IsMotionBlurActive());
  Frame();
  EXPECT_EQ(Pixel(2, 2), 0u);
  EXPECT_EQ(Pixel(42, 2), 0xFF0000u);
}

// The x or y offsets a layer gets over n shake steps, and whether the shake is still on.
struct ShakeCase {
  int kind;
  int strength;
  std::vector<int> offsets;  // x for even kinds, y for odd ones
  bool onAfter;
};

TEST_F(PictureManagerTest, ShakesFollowTheirSequences) {
  Make();
  Show(1, "red.bmp", 0, 0);
  const ShakeCase cases[] = {
      {0, 5, {5, -5, 5, -5}, true}, {1, 0, {2, -2, 2}, true}, {4, 30, {29, 0, -24, 0, 18, 0, -12, 0, 6, 0, 0}, false},
      {4, 6, {5, 0, 0}, false},     {5, 6, {5, 0, 0}, false}, {2, 32, {0, 12, 22, 29, 32}, true},
  };
  for (const ShakeCase& c : cases) {
    manager_->StopShake(false);
    manager_->StartShake(c.kind, c.strength);
    std::vector<int> got;
    for (std::size_t i = 0; i < c.offsets.size(); ++i) {
      manager_->Update();
      const POINT o = manager_->FindLayer(1)->GetShakeOffset();
      got.push_back(c.kind % 2 == 0 ? o.x : o.y);
      EXPECT_EQ(c.kind % 2 == 0 ? o.y : o.x, 0);
    }
    EXPECT_EQ(got, c.offsets) << "kind " << c.kind;
    EXPECT_EQ(manager_->IsShaking(), c.onAfter) << "kind " << c.kind;
  }
  // Kind 8 ends by itself in the sixth step.
  manager_->StartShake(8, 10);
  for (int i = 0; i < 5; ++i) manager_->Update();
  EXPECT_TRUE(manager_->IsShaking());
  manager_->Update();
  EXPECT_FALSE(manager_->IsShaking());
  EXPECT_EQ(manager_->GetData().shakeOn, 0);
  // A stop at rest waits for phase 0; the kind alone then uses its own strength.
  manager_->StartShake(0, 5);
  manager_->Update();
  manager_->StopShake(true);
  manager_->Update();
  // The stop clears the recorded strength: the last swing has the kind's own.
  EXPECT_TRUE(manager_->IsShaking());
  EXPECT_EQ(manager_->FindLayer(1)->GetShakeOffset().x, -2);
  manager_->Update();
  EXPECT_FALSE(manager_->IsShaking());
  EXPECT_EQ(manager_->FindLayer(1)->GetShakeOffset().x, 0);
  manager_->StartShake(0);
  manager_->Update();
  EXPECT_EQ(manager_->FindLayer(1)->GetShakeOffset().x, 2);
}

}  // namespace
}  // namespace talklayerstest
