// The effect layers made by the picture manager from their creation numbers, rebuilt from a
// saved record, and run for some frames.
#include <functional>
#include <memory>

#include "layer_fixture.h"
#include "talk/layers/talk_cg_image_manager.h"
#include "talk/layers/talk_cg_image_rain.h"

namespace talklayerstest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;

// Runs effect layers through a full round trip: a manager creates one on layer 5, draws three
// frames, hands out its saved data, and a second manager rebuilds the layer from that data and
// draws it once more. SetUp writes the source files first, because the creation calls load them by
// name. The checks compare layer types and do not look at pixels.
class WeatherManagerTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    WritePicture("sys/noise2_small", 16, 8, 0xFF808080u);
    WritePicture("grain", 16, 8, 0xFF404040u);
    WritePicture("strip", 10, 4, 0xFF00FF00u);
    for (int i = 0; i < 3; ++i) WritePicture("parts/0_000_00" + std::to_string(i), 64, 64, 0xFFFFFF00u);
    WritePicture("sys/rain", 404, 20, 0xFFFFFFFFu);
    WritePicture("aura/pic", 16, 16, 0xFFFF0000u);
    WritePicture("aura/pic_ol", 16, 16, 0xFF202020u);
    dir_.Write("aura/pic.txt", std::string("x\n#aura_pos\n8 0 8\n"));
  }
  void TearDown() override {
    // The manager holds pointers to the fixture's config and pool, so it goes before the base
    // class tears down. This also covers a failed ASSERT, which leaves the test with the manager
    // still set.
    manager_.reset();
    LayerTest::TearDown();
  }
  void Frame(CTalkCgImageManager* manager) {
    BeginFrame(0xFF000000u);
    manager->Update();
    manager->Draw();
    EndFrame();
  }
  std::unique_ptr<CTalkCgImageManager> manager_;
};

TEST_F(WeatherManagerTest, EveryKindIsBuiltRunsAndComesBackFromItsRecord) {
  struct Case {
    const char* name;
    std::function<bool(CTalkCgImageManager*)> load;
    int type;
  };
  // Each row creates its effect on layer 5, so the loop can place, show and find it without
  // knowing the kind.
  const Case cases[] = {
      {"noise", [](CTalkCgImageManager* m) { return m->BeginNoise(5, true, 3, 4); }, kCgTypeNoise},
      {"noise ex", [](CTalkCgImageManager* m) { return m->BeginNoiseEx(5, true, "grain.bmp", 1, 2); }, kCgTypeNoiseEx},
      {"scroll x", [](CTalkCgImageManager* m) { return m->LoadScrollX(5, true, "strip.bmp", 1.5f); }, kCgTypeScrollX},
      {"scroll y", [](CTalkCgImageManager* m) { return m->LoadScrollY(5, true, "strip.bmp", -0.5f); }, kCgTypeScrollY},
      {"sand", [](CTalkCgImageManager* m) { return m->BeginSand(5, true, 48, 0, 100); }, kCgTypeSand},
      {"rain", [](CTalkCgImageManager* m) { return m->BeginRain(5, true, 300, 10, 200); }, kCgTypeRain},
      {"rain ex", [](CTalkCgImageManager* m) { return m->BeginRainEx(5, true, 80, 99999, 200, 40, 30); }, kCgTypeRainEx},
      {"aura", [](CTalkCgImageManager* m) { return m->LoadAura(5, true, "aura\\pic.bmp", 1); }, kCgTypeAura},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager_ = std::make_unique<CTalkCgImageManager>(&config_, &pool_);
    ASSERT_TRUE(c.load(manager_.get()));
    manager_->SetPosition(5, 0, 0);
    manager_->SetBright(5, 255);
    manager_->FinishShow(5);
    ASSERT_NE(manager_->FindLayer(5), nullptr);
    EXPECT_EQ(manager_->FindLayer(5)->GetType(), c.type);
    for (int i = 0; i < 3; ++i) Frame(manager_.get());
    if (c.type == kCgTypeRainEx) {
      // The budget is the third number; the second is only recorded.
      auto* rain = static_cast<CTalkCgImageRainEx*>(manager_->FindLayer(5));
      // The third number is 200, so at most 208 drops may exist; the 8 is a margin over the
      // budget.
      EXPECT_LE(rain->GetDropCount(), 200 + 8);
    }
    const TalkCgImageManagerData saved = manager_->GetData();
    // The first manager is still alive here, so both share the config and the texture pool while
    // the copy is rebuilt and drawn.
    CTalkCgImageManager again(&config_, &pool_);
    again.SetData(saved);
    ASSERT_NE(again.FindLayer(5), nullptr);
    EXPECT_EQ(again.FindLayer(5)->GetType(), c.type);
    Frame(&again);
    // Assigning a new manager would build it before destroying the old one; the reset releases the
    // old layers first.
    manager_.reset();
  }
  manager_ = std::make_unique<CTalkCgImageManager>(&config_, &pool_);
  // Loads that fail leave no layer and no record.
  EXPECT_FALSE(manager_->BeginNoiseEx(6, true, "missing.bmp", 1, 2));
  EXPECT_FALSE(manager_->LoadScrollX(6, true, "missing.bmp", 1.0f));
  EXPECT_FALSE(manager_->LoadAura(6, true, "aura\\missing.bmp", 0));
  EXPECT_EQ(manager_->FindLayer(6), nullptr);
  // This manager has had no successful load, so an entry on any layer would come from a failed
  // one.
  EXPECT_TRUE(manager_->GetData().layers.empty());
}

}  // namespace
}  // namespace talklayerstest
