// The staff roll through the TAMSEL_START_SCENE seam "14:4" in the game runner: its timing on
// the fixed clock (driven update by update where only the update counts), its skip, and what
// it draws with pictures the test makes (the game does not ship them).
#include <filesystem>
#include <map>

#include "game/game_staff_roll_scene.h"
#include "game/draw_log.h"
#include "game/game_runner.h"

namespace gametest {
namespace {

// The staff roll, telling the test when the main game scene has replaced it.
class TrackedStaffRoll : public CGameStaffRollScene {
 public:
  explicit TrackedStaffRoll(TrackedStaffRoll** slot) : slot_(slot) { *slot_ = this; }
  ~TrackedStaffRoll() override { *slot_ = nullptr; }

 private:
  TrackedStaffRoll** slot_;
};

class StaffRollTest : public GameRunnerTest {
 protected:
  void SetUp() override {
    GameRunnerTest::SetUp();
    CGameMainSceneFactory::SetTaskMaker([this](int id) -> IGameMainTask* {
      ++made_[id < 0 || id > 4 ? 0 : id];
      return id == GameMainTaskId_StaffRoll ? new TrackedStaffRoll(&roll_) : nullptr;
    });
  }
  void Picture(const std::string& name, int width, int height, uint32_t colour) {
    const std::filesystem::path host = std::filesystem::path(folder_.host()) / name;
    std::filesystem::create_directories(host.parent_path());
    ASSERT_TRUE(platform::WriteBmp24(host.string(), std::vector<uint32_t>(size_t(width) * height, colour), width, height));
  }
  // Starts the roll through the seam and runs frames until it updates.
  void StartRoll() {
    Start("14:4");
    ASSERT_GE(FramesUntil([&] { return roll_ != nullptr && roll_->GetFrameCounter() > 0; }, 30), 0);
  }
  TrackedStaffRoll* roll_ = nullptr;
  int made_[5] = {};
};

// Every change of the roll's state, opening sub-step, stage and picture, by frame counter.
struct StaffRollEvent {
  int frame;
  const char* what;
  int value;
};

TEST_F(StaffRollTest, RunsItsWholeCourseAndHandsBackToTheDirector) {
  StartRoll();
  TrackedStaffRoll* roll = roll_;
  EXPECT_EQ(made_[GameMainTaskId_StaffRoll], 1);
  EXPECT_EQ(roll->GetSizeClass(), 2);  // the runner's 800 x 600 window
  std::vector<StaffRollEvent> events;
  int state = roll->GetRollState(), sub = roll->GetOpeningSubStep(), stage = roll->GetStage(),
      picture = roll->GetPictureIndex();
  std::map<int, int> page_start;
  int max_fires_burning = 0;
  while (roll->GetRollState() != 4 && roll->GetFrameCounter() < 20000) {
    roll->Update();
    const int f = roll->GetFrameCounter();
    if (roll->GetRollState() != state) events.push_back({f, "state", state = roll->GetRollState()});
    if (roll->GetOpeningSubStep() != sub) events.push_back({f, "sub", sub = roll->GetOpeningSubStep()});
    if (roll->GetStage() != stage) events.push_back({f, "stage", stage = roll->GetStage()});
    if (roll->GetPictureIndex() != picture) events.push_back({f, "picture", picture = roll->GetPictureIndex()});
    int burning = 0;
    for (int i = 0; i < roll->GetLineCount(); ++i) burning += roll->GetFire(i)->IsActive() ? 1 : 0;
    max_fires_burning = std::max(max_fires_burning, burning);
  }
  auto at = [&](const char* what, int value) {
    for (const StaffRollEvent& e : events)
      if (std::string(e.what) == what && e.value == value) return e.frame;
    return -1;
  };
  // White fade-in over 120 frames; the backdrop holds 90; the fire lights 20 emitters from the
  // middle, one every 4 frames (the first in the frame after the start).
  EXPECT_EQ(at("state", 1), 120);
  EXPECT_EQ(at("sub", 1), 120);
  EXPECT_EQ(at("sub", 2), 210);
  EXPECT_EQ(at("sub", 3), 211);
  EXPECT_EQ(at("sub", 4), 212 + 76);
  EXPECT_EQ(at("sub", 5), 288 + 120);
  EXPECT_EQ(at("sub", 6), 408 + 180);
  EXPECT_EQ(at("sub", 7), 588 + 60);
  const int burnt_out = at("sub", 8);
  EXPECT_GT(burnt_out, 648 + 76);  // the last emitter goes out at 76, its particles fade after
  EXPECT_LT(burnt_out, 648 + 76 + 40);
  EXPECT_EQ(at("sub", 9), burnt_out + 90);
  EXPECT_EQ(at("sub", 10), burnt_out + 180);
  EXPECT_EQ(at("sub", 11), burnt_out + 210);
  EXPECT_EQ(at("sub", 12), burnt_out + 330);
  EXPECT_EQ(at("sub", 13), burnt_out + 331);
  const int first_page = at("stage", 1);
  EXPECT_EQ(first_page, burnt_out + 332);
  // Pages one after another; the pictures change at first + 751, 1501, ... seven times.
  for (int page = 2; page <= 12; ++page) EXPECT_GT(at("stage", page), at("stage", page - 1)) << page;
  const int first = first_page + 1;
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(at("picture", n), first + 750 * n + 1) << n;
  EXPECT_EQ(at("picture", 8), -1);
  EXPECT_EQ(roll->GetPictureIndex(), 7);
  // The end waits for frame 7500 and page 11's last line; then 120 frames to white.
  const int end = at("state", 2);
  EXPECT_EQ(end, std::max(7500, at("stage", 12)));
  EXPECT_EQ(at("state", 4), end + 119);  // the fade counts the frame of the end
  EXPECT_GE(max_fires_burning, 2);  // lines overlap: the next starts while one still burns
  // State 4: global 50 and the director, which replaces the task in the scene's next frame.
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(50), 0);
  roll->Update();
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(50), 1);
  EXPECT_NE(Data().GetSystemInt(kSystemTaskId), GameMainTaskId_StaffRoll);
  Frames(3);
  EXPECT_EQ(roll_, nullptr);
}

// A page's line machine: each line starts once the previous line's fire burns along its whole
// length, burns in over 50 frames, and the page ends after every line faded out.
TEST_F(StaffRollTest, PageLinesStartInTurnAndFadeOutTogether) {
  StartRoll();
  TrackedStaffRoll* roll = roll_;
  while (roll->GetStage() != 2 || roll->GetPhase() != 1) roll->Update();
  ASSERT_EQ(roll->GetLineCount(), 8);
  // Row 0: a short line of 16 emitters over 40 frames at y 163 (scaled), others by row table.
  EXPECT_EQ(roll->GetFire(0)->GetCount(), 16);
  EXPECT_FLOAT_EQ(roll->GetFire(0)->GetLine().y1, 163 * 0.625f);
  EXPECT_EQ(roll->GetFire(1)->GetCount(), 32);
  EXPECT_FLOAT_EQ(roll->GetFire(1)->GetLine().y1, 195 * 0.625f);
  EXPECT_FLOAT_EQ(roll->GetLine(3).y, 163 + 45 * 3);
  std::vector<int> started(8, -1), burnt_in(8, -1), faded(8, -1);
  const int f0 = roll->GetFrameCounter();
  while (roll->GetStage() == 2) {
    roll->Update();
    for (int i = 0; i < 8 && roll->GetStage() == 2; ++i) {
      if (started[i] < 0 && roll->GetLineState(i) >= 2) started[i] = roll->GetFrameCounter() - f0;
      if (burnt_in[i] < 0 && roll->GetLineState(i) >= 5) burnt_in[i] = roll->GetFrameCounter() - f0;
      if (faded[i] < 0 && roll->GetLineState(i) == 9) faded[i] = roll->GetFrameCounter() - f0;
    }
  }
  // Line 0: 16 emitters every 2 frames light in 31 updates, then the gate (1) and line 1.
  EXPECT_EQ(started[0], 1);
  // The next line starts in the gate's frame (lines run in order within a frame).
  EXPECT_EQ(started[1], 1 + 31 + 1);
  // 32 emitters every 2 frames: 63 updates, then the gate.
  for (int i = 2; i < 8; ++i) EXPECT_EQ(started[i] - started[i - 1], 63 + 1) << i;
  EXPECT_EQ(burnt_in[0] - started[0], 31 + 1 + 50);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(burnt_in[i] - started[i], 63 + 1 + 50) << i;
  for (int i = 1; i < 8; ++i) EXPECT_EQ(faded[i], faded[0]) << i;
}

TEST_F(StaffRollTest, SeenRollEndsOnAClickAndDuringTheFadeInEndsBlack) {
  // Not seen yet: a click changes nothing.
  StartRoll();
  Click();
  EXPECT_EQ(roll_->GetRollState(), 0);
  Stop();
  // Seen: a click in the fade-in lets the white run on down to 0, then an opaque black.
  StartRoll();
  App().m_ConfigData.SetGlobalData(50, 1);
  Frames(10);
  const int white = roll_->GetWhiteValue();
  EXPECT_LT(white, 255);
  Frame("0 key_down SPACE\n");
  EXPECT_EQ(roll_->GetRollState(), 2);
  // The rest of the fade update by update (the frame loop adds nothing here), then one frame.
  int fade_frames = 0;
  while (roll_->GetRollState() == 2 && fade_frames < 300) {
    roll_->Update();
    ++fade_frames;
  }
  // The white counter ran on from where the click found it: 120 updates since Init in all.
  EXPECT_EQ(roll_->GetFrameCounter(), 120);
  EXPECT_EQ(roll_->GetWhiteValue(), 0);
  Frame("0 key_up SPACE\n");
  ASSERT_TRUE(Shot());
  EXPECT_EQ(Pixel(400, 300), 0x000000u);
}

TEST_F(StaffRollTest, DrawsTheTestsPicturesAndWithoutThemOnlyTheOverlay) {
  // Without any picture: white at the start, every timing as above.
  StartRoll();
  ASSERT_TRUE(Shot());
  EXPECT_EQ(shot_width_, 800);
  EXPECT_GE(Pixel(400, 300) & 0xFF, 0xF0u);  // white, a few fade steps in
  EXPECT_EQ(Pixel(400, 300), Pixel(10, 590));
  Stop();
  // With pictures: the right-hand picture at x >= 627 s, page 1's single line at row 2.
  Picture("obj/n002_000.bmp", 653, 720, 0xC02020);
  Picture("obj/n001_041.bmp", 300, 40, 0x20C020);
  StartRoll();
  while (roll_->GetStage() != 1 || roll_->GetPhase() != 1 || roll_->GetLineState(0) < 5) roll_->Update();
  // Scaled to the window, every picture is drawn with linear filtering.
  const std::vector<platform::DrawRecord> log = DrawsOf([&] { Frame(); });
  int textured = 0;
  for (const platform::DrawRecord& draw : log) {
    if (draw.textures[0] == nullptr) continue;
    ++textured;
    EXPECT_EQ(draw.stage_states[0][D3DTSS_MAGFILTER], static_cast<DWORD>(D3DTEXF_LINEAR)) << textured;
    EXPECT_EQ(draw.stage_states[0][D3DTSS_MINFILTER], static_cast<DWORD>(D3DTEXF_LINEAR)) << textured;
  }
  EXPECT_GE(textured, 2);
  ASSERT_TRUE(Shot());
  EXPECT_EQ(Pixel(627 * 5 / 8 + 40, 300), 0xC02020u);
  EXPECT_EQ(Pixel(627 * 5 / 8 - 40, 300), 0x000000u);
  // The line's cell at (133, 163 + 90) x 0.625, fully burnt in; the fire above it is dark
  // without its picture.
  EXPECT_EQ(Pixel(static_cast<int>(133 * 0.625) + 20, static_cast<int>(253 * 0.625) + 12), 0x20C020u);
}

}  // namespace
}  // namespace gametest
