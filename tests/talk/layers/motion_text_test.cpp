// The key-frame motion of the layer base: the text read into keys, the keys applied frame by
// frame, the end state, stopping, looping and the relative and centred forms.
#include <gtest/gtest.h>

#include <string>

#include "talk/config_data.h"
#include "talk/layers/talk_cg_image_neutral.h"

namespace talklayerstest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;

// A layer that only keeps its properties.
class PropertyLayer : public CTalkCgImageNeutral {
 public:
  void Update() override { UpdateMotion(); }
  void Draw() override {}
  int GetType() override { return 0; }
  void SetPosition(int x, int y) override { pos = POINT{x, y}; }
  void SetPositionZ(int v) override { z = v; }
  void SetScale(float a, float b, int cx, int cy) override {
    sx = a;
    sy = b;
    scaleCentre = POINT{cx, cy};
  }
  void SetRotate(int a, int cx, int cy) override {
    angle = a;
    rotationCentre = POINT{cx, cy};
  }
  void SetBright(int v) override { bright = v; }
  void SetBlur(int v) override { blur = v; }
  POINT GetPosition() override { return pos; }
  int GetPositionZ() override { return z; }
  void GetScale(float* a, float* b, POINT* c) override {
    *a = sx;
    *b = sy;
    *c = scaleCentre;
  }
  void GetRotate(int* a, POINT* c) override {
    *a = angle;
    *c = rotationCentre;
  }
  int GetBright() override { return bright; }
  int GetBlur() override { return blur; }
  SIZE GetSize() override { return size; }

  POINT pos{0, 0};
  int z = 0;
  float sx = 1.0f, sy = 1.0f;
  POINT scaleCentre{0, 0};
  int angle = 0;
  POINT rotationCentre{0, 0};
  int bright = 255;
  int blur = 0;
  SIZE size{400, 300};
};

// Token 0 names the key and token 1 is a place holder; the fields follow.
TEST(MotionTextTest, RunsAKeyOverItsFramesInclusiveAndEndsOnTheFrameAfter) {
  PropertyLayer layer;
  layer.pos = POINT{10, 20};
  MotionEndState end;
  layer.ParseMotionText("pos_x - 100 0 30\nrelative_pos_x - 50 30 10\n", &end);
  EXPECT_EQ(layer.GetMotionKeyCount(), 2u);
  EXPECT_EQ(end.x, 150);
  EXPECT_EQ(end.y, 20);
  layer.StartMotion(false);
  std::vector<int> xs;
  while (layer.IsMotionPlaying() && xs.size() < 100) {
    layer.Update();
    xs.push_back(layer.pos.x);
  }
  // Frames 0..40 act, frame 41 finds every key done.
  ASSERT_EQ(xs.size(), 42u);
  EXPECT_EQ(xs[0], 10);
  EXPECT_EQ(xs[15], 10 + 90 * 15 / 30);
  EXPECT_EQ(xs[30], 100);  // both keys act on frame 30; the later one wins with its start
  EXPECT_EQ(xs[35], 125);
  EXPECT_EQ(xs[40], 150);
  EXPECT_EQ(xs[41], 150);
}

TEST(MotionTextTest, ReadsEveryKeyWithItsOwnFieldsAndChainsTheRunningValues) {
  PropertyLayer layer;
  layer.bright = 200;
  MotionEndState end;
  layer.ParseMotionText(
      "scale - 2.0 center center 0 60 quadratic\n"
      "scale_y - 0.5 center 60 10\n"
      "rotate - 128 7 9 0 4 bezier\n"
      "blur - 40 0 5\n"
      "relative_bright - -50 0 5 // from 200, not from the blur\n"
      "Pos_x - 999 0 1\n"
      "\n"
      "pos_z - 77 0 1\n",
      &end);
  // "Pos_x" (case) and "pos_z" (2-D text) are no keys.
  EXPECT_EQ(layer.GetMotionKeyCount(), 5u);
  EXPECT_FLOAT_EQ(end.scaleX, 2.0f);
  EXPECT_FLOAT_EQ(end.scaleY, 0.5f);
  EXPECT_EQ(end.scaleCentre.x, 200);
  EXPECT_EQ(end.scaleCentre.y, 150);
  EXPECT_EQ(end.angle, 128);
  EXPECT_EQ(end.rotationCentre.x, 7);
  EXPECT_EQ(end.rotationCentre.y, 9);
  EXPECT_EQ(end.blur, 40);
  EXPECT_EQ(end.bright, 150);
  EXPECT_EQ(end.x, 0);

  layer.StartMotion(false);
  layer.Update();
  EXPECT_FLOAT_EQ(layer.sx, 1.0f);
  EXPECT_EQ(layer.scaleCentre.x, 200);
  for (int i = 0; i < 30; ++i) layer.Update();
  // The quadratic curve is below the straight line halfway.
  EXPECT_LT(layer.sx, 1.5f);
  EXPECT_GT(layer.sx, 1.0f);
  layer.StopMotion();
  EXPECT_FALSE(layer.IsMotionPlaying());
  EXPECT_NEAR(layer.sx, 2.0f, 1e-4);
  EXPECT_NEAR(layer.sy, 0.5f, 1e-4);
  EXPECT_EQ(layer.scaleCentre.x, 200);  // scale_y keeps the x centre
  EXPECT_EQ(layer.scaleCentre.y, 150);
  EXPECT_EQ(layer.angle, 128);
  EXPECT_EQ(layer.bright, 150);
  EXPECT_EQ(layer.blur, 40);
}

TEST(MotionTextTest, RelativeDepthFollowsTheWindowWidthAndNothingElseDoes) {
  CConfigData config;
  config.SetScreenSize(1024, 576);
  PropertyLayer layer;
  layer.SetConfig(&config);
  MotionEndState end;
  layer.ParseMotionText3D("relative_pos_z - 100 0 1\nrelative_pos_x - 100 0 1\n", &end);
  EXPECT_EQ(end.z, 80);
  EXPECT_EQ(end.x, 100);
}

TEST(MotionTextTest, EmptyTextAndLoopsAndLateKeys) {
  PropertyLayer layer;
  layer.SetMotionText("");
  layer.StartMotion(false);
  layer.Update();
  EXPECT_FALSE(layer.IsMotionPlaying());
  layer.StartMotion(true);
  for (int i = 0; i < 3; ++i) layer.Update();
  EXPECT_TRUE(layer.IsMotionPlaying());

  // A looping motion restarts with frame 0 in the frame it ended; a stop leaves it where it is.
  layer.SetMotionText("pos_x - 10 0 2\n");
  layer.StartMotion(true);
  std::vector<int> xs;
  for (int i = 0; i < 8; ++i) {
    layer.Update();
    xs.push_back(layer.pos.x);
  }
  EXPECT_EQ(xs, (std::vector<int>{0, 5, 10, 0, 5, 10, 0, 5}));
  layer.StopMotion();
  EXPECT_EQ(layer.pos.x, 5);
  EXPECT_FALSE(layer.IsMotionPlaying());

  // A key starting late keeps the motion alive until it has run.
  layer.SetMotionText("bright - 0 0 1\nblur - 9 20 1\n");
  layer.StartMotion(false);
  for (int i = 0; i < 20; ++i) layer.Update();
  EXPECT_TRUE(layer.IsMotionPlaying());
  EXPECT_EQ(layer.blur, 0);
  for (int i = 0; i < 3; ++i) layer.Update();
  EXPECT_FALSE(layer.IsMotionPlaying());
  EXPECT_EQ(layer.blur, 9);
}

TEST(MotionTextTest, ParsingAgainRunsAPlayingMotionToItsEnd) {
  PropertyLayer layer;
  layer.SetMotionText("pos_y - 40 0 4\n");
  layer.StartMotion(false);
  layer.Update();
  MotionEndState end;
  layer.ParseMotionText("relative_pos_y - 10 0 1\n", &end);
  EXPECT_EQ(layer.pos.y, 40);
  EXPECT_EQ(end.y, 50);
  EXPECT_FALSE(layer.IsMotionPlaying());
}

// A stop runs the motion out: the layer and its motion frame end as a twin run frame by frame to
// its end does (the row: ten frames from 0, stopped after 3 updates, ends at frame 12).
TEST(MotionTextTest, AStopEndsWhereRunningOutEnds) {
  const struct {
    const char* text;
    int updates;
  } kCases[] = {{"pos_x - 100 0 10\n", 3},
                {"pos_x - 100 0 10\n", 0},
                {"pos_x - 100 0 10\n", 11},
                {"bright - 0 0 1\nblur - 9 20 1\n", 5},
                {"pos_y - 50 4 6\nrotate - 90 center center 2 3\n", 1},
                {"pos_x - 10 5 -3\n", 2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " after " + std::to_string(c.updates));
    PropertyLayer stopped, run;
    for (PropertyLayer* layer : {&stopped, &run}) {
      layer->SetMotionText(c.text);
      layer->StartMotion(false);
      for (int i = 0; i < c.updates; ++i) layer->Update();
    }
    stopped.StopMotion();
    for (int i = 0; i < 1000 && run.IsMotionPlaying(); ++i) run.Update();
    EXPECT_FALSE(stopped.IsMotionPlaying());
    EXPECT_EQ(stopped.GetMotionFrame(), run.GetMotionFrame());
    EXPECT_EQ(stopped.pos.x, run.pos.x);
    EXPECT_EQ(stopped.pos.y, run.pos.y);
    EXPECT_EQ(stopped.angle, run.angle);
    EXPECT_EQ(stopped.blur, run.blur);
  }
  PropertyLayer row;
  row.SetMotionText("pos_x - 100 0 10\n");
  row.StartMotion(false);
  for (int i = 0; i < 3; ++i) row.Update();
  row.StopMotion();
  EXPECT_EQ(row.GetMotionFrame(), 12);
}

}  // namespace
}  // namespace talklayerstest
