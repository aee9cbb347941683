// Scene scripts run by the script object: every native from a real script, its effect checked
// on the objects, on the presented frame or on the mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "../objects/recording_texture.h"
#include "objects/motion_texture.h"
#include "scene_scripts.h"
#include "script_runner.h"

namespace scripttest {
namespace {

// The tests hand a scene script to Run, which executes it up to its first Suspend, and read the
// values it left behind by name through Bool, Int, Float and their indexed forms. Step then
// resumes the script for one frame, optionally with lines of input, so values read after a Step
// belong to that frame. Host objects are reached through Script() and its pools, and pixel checks
// need draw_ set before the Step that draws them. The linear filter test works without a script
// and draws two tasks directly. The last two tests compare the registered natives with the root
// table and with the calls made by all the scenes together.
class GameScriptTest : public ScriptRunnerTest {
 protected:
  void SetUp() override {
    ScriptRunnerTest::SetUp();
    WriteSceneData();
  }
  // Red, green and blue of a pixel of the last frame.
  static int Red(DWORD c) { return static_cast<int>((c >> 16) & 0xFF); }
};

TEST_F(GameScriptTest, SpritesFieldsPositionBrightnessAndQuarterTurn) {
  ASSERT_TRUE(Run(kSpriteScript));
  EXPECT_TRUE(Bool("loaded"));
  EXPECT_FALSE(Bool("missing"));
  EXPECT_TRUE(Bool("enabled"));  // the failed load kept the older sprite
  EXPECT_EQ(Int("bright_hi"), 255);
  EXPECT_EQ(Int("bright_lo"), 0);
  EXPECT_EQ(Int("pos_x"), 100);
  EXPECT_EQ(Int("pos_y"), 50);
  EXPECT_EQ(Int("width"), 101);
  EXPECT_EQ(Int("height"), 51);
  EXPECT_EQ(Int("center_x"), 50);
  EXPECT_EQ(Int("center_y"), 25);
  EXPECT_EQ(Int("rot_center_x"), 50);
  EXPECT_EQ(Int("rot_center_y"), 25);
  EXPECT_TRUE(Bool("linear"));
  EXPECT_EQ(Float("int_scale"), 0.0f);  // integers are not floats
  EXPECT_EQ(Float("scale_y"), 1.5f);
  EXPECT_EQ(Int("rot_x"), 0);
  EXPECT_EQ(Int("rot_y"), 0);
  EXPECT_EQ(Int("rot_z"), 256);
  EXPECT_FALSE(Bool("linear_off"));

  // Drawing is switched on only once the values from Run are checked; the pixels below come from
  // the next Step.
  draw_ = true;
  Step();  // the script moved sprite 1 to x = 101
  Keep("sprites");
  // Sprite 1 is 101 pixels wide and now starts at x = 101, so it covers columns 101 to 201: 100 is
  // still background, 201 is the last lit column and 203 is background again.
  EXPECT_EQ(Pixel(100, 60), 0u);
  EXPECT_NEAR(Red(Pixel(150, 60)), 128, 2);
  // The low 16 bits hold green and blue, so the mask proves that the dimmed sprite is pure red.
  EXPECT_EQ(Pixel(150, 60) & 0xFFFFu, 0u);
  EXPECT_NEAR(Red(Pixel(201, 60)), 128, 2);
  EXPECT_EQ(Pixel(203, 60), 0u);
  // Sprite 2 at (300, 200) turned a quarter about (50, 25): it now covers 325..375 x 175..275.
  const struct {
    int x, y;
    DWORD color;
  } probes[] = {{350, 180}, {350, 270}, {330, 225}, {305, 225, 0}, {390, 225, 0}, {350, 205}};
  for (const auto& p : probes) {
    // The expected colour follows from x alone, since 305 and 390 lie outside 325..375. Unturned,
    // the picture would cover about 300..400 x 200..250, which would light those two points and
    // leave (350, 180) and (350, 270) dark, so the probes tell the two positions apart.
    const DWORD expected = (p.x == 305 || p.x == 390) ? 0u : 0xFF0000u;
    EXPECT_EQ(Pixel(p.x, p.y), expected) << p.x << "," << p.y;
  }
  Step();
  // The script moves the sprite by one more pixel on each of these frames, 101 and then 102; this
  // reads the host object's own field, not a value reported by the script.
  EXPECT_EQ(Script().Sprites().Find(1)->x_, 102);
}

TEST_F(GameScriptTest, CellSpritesDrawTheChosenCellAndHigherHandlesOnTop) {
  ASSERT_TRUE(Run(kDivideScript));
  EXPECT_TRUE(Bool("loaded"));
  EXPECT_TRUE(Bool("enabled"));
  EXPECT_EQ(Int("num_x"), 2);
  EXPECT_EQ(Int("num_y"), 0);
  EXPECT_EQ(Int("cell_w"), 50);
  EXPECT_EQ(Int("cell_h"), 50);
  EXPECT_EQ(Int("pos_x"), 20);
  EXPECT_EQ(Int("pos_y"), 20);
  EXPECT_TRUE(Bool("linear"));
  EXPECT_EQ(Int("bright"), 255);
  EXPECT_EQ(Float("scale_x"), 1.0f);
  EXPECT_EQ(Float("scale_y"), 1.0f);
  EXPECT_EQ(Int("scale_cx"), 20);
  EXPECT_EQ(Int("scale_cy"), 21);
  EXPECT_EQ(Int("rot_x"), 1);
  EXPECT_EQ(Int("rot_y"), 2);
  EXPECT_EQ(Int("rot_z"), 0);
  EXPECT_EQ(Int("rot_cx"), 22);
  EXPECT_EQ(Int("rot_cy"), 23);
  EXPECT_TRUE(Bool("zero"));       // a 0 x 0 grid counts as one cell
  EXPECT_EQ(Int("zero_w"), 200);
  EXPECT_EQ(Int("far_x"), 3);      // the column asked for, not the clamped one
  draw_ = true;
  Step();
  Keep("cells");
  EXPECT_EQ(Pixel(45, 45), 0xFFFF00u);   // cell 2
  EXPECT_EQ(Pixel(325, 45), 0x00FFFFu);  // cell (3, 1) clamped to the grid: (3, 0)
  // The cells of handles 30 and 31 overlap: this point shows handle 30 alone, and the next one
  // lies where both are drawn.
  EXPECT_EQ(Pixel(410, 220), 0x0000FFu);
  EXPECT_EQ(Pixel(430, 220), 0xFFFF00u);  // handle 31 over handle 30
  EXPECT_FALSE(Script().Tasks().HasTaskId(4));
}

TEST_F(GameScriptTest, ButtonsFollowTheMouseAndTheEarlierLoadedTakesIt) {
  ASSERT_TRUE(Run(kButtonScript));
  EXPECT_TRUE(Bool("pushed"));
  EXPECT_FALSE(Bool("unpushed"));
  EXPECT_TRUE(Bool("disabled"));
  EXPECT_FALSE(Bool("gate_off"));
  EXPECT_TRUE(Bool("gate_on"));
  EXPECT_EQ(Int("bright"), 77);
  // The array mixes types: entries 0 and 1 are floats, 2 and 3 are integers. Each needs the
  // matching accessor, because an integer does not read as a float.
  EXPECT_EQ(FloatAt("scale", 0), 0.5f);
  EXPECT_EQ(FloatAt("scale", 1), 2.0f);
  EXPECT_EQ(IntAt("scale", 2), 1);
  EXPECT_EQ(IntAt("scale", 3), 2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(IntAt("rotate", i), 3 + i);
  EXPECT_FALSE(Bool("released"));
  EXPECT_TRUE(Bool("loaded"));
  EXPECT_TRUE(Bool("type7"));
  EXPECT_TRUE(Bool("enabled"));
  EXPECT_EQ(Int("w"), 80);
  EXPECT_EQ(Int("h"), 40);
  EXPECT_EQ(Int("x"), 140);
  EXPECT_EQ(Int("y"), 100);
  // A type 7 button loads successfully but reports a width of 0; the click near the end of this
  // test confirms that it cannot be hit either.
  EXPECT_EQ(Int("w7"), 0);

  draw_ = true;
  Step();
  EXPECT_EQ(Pixel(120, 110), 0x800000u);  // normal cell
  // The point (150, 110) lies over both buttons. Below, (120, 110) shows button 10 alone, while
  // (150, 110) shows button 11 drawn over it, so drawing order and mouse priority are checked
  // separately.
  Step("0 move 150 110\n");
  EXPECT_TRUE(Bool("over10"));
  EXPECT_FALSE(Bool("over11"));  // under the mouse too, but loaded later
  EXPECT_TRUE(Bool("first10"));
  EXPECT_TRUE(Bool("hit"));
  EXPECT_EQ(Pixel(120, 110), 0x008000u);  // mouse-over cell
  EXPECT_EQ(Pixel(150, 110), 0x800000u);  // button 11 is drawn on top, in its normal cell
  Step("0 down left\n");
  EXPECT_TRUE(Bool("down10"));
  EXPECT_FALSE(Bool("down11"));
  EXPECT_TRUE(Bool("push10"));
  EXPECT_FALSE(Bool("first10"));
  EXPECT_FALSE(Bool("hit"));  // a selected type-0 button takes no clicks
  EXPECT_EQ(Pixel(120, 110), 0x000080u);  // selected cell
  Keep("buttons");
  // The release gets its own frame so that the next down counts as a new press; without it the
  // check against toggling back would prove nothing.
  Step("0 up left\n");
  EXPECT_FALSE(Bool("down10"));  // only in the click's frame
  EXPECT_TRUE(Bool("push10"));
  Step("0 down left\n");
  EXPECT_FALSE(Bool("down10"));  // type 0 does not toggle back
  EXPECT_FALSE(Bool("up10"));
  // Release and move share a frame, so the following press starts at (110, 210), away from buttons
  // 10 and 11.
  Step("0 up left\n0 move 110 210\n");
  Step("0 down left\n");
  EXPECT_FALSE(Bool("down12"));  // type 7 has no button
  EXPECT_EQ(Pixel(110, 210), 0u);
}

TEST_F(GameScriptTest, OneHandleSpaceForPicturesSoundsApartAndNeutralAnswers) {
  ASSERT_TRUE(Run(kHandleScript));
  // Sprites and buttons share one set of handles, so loading button 5 displaces sprite 5. Sound 5
  // can live beside it because sounds are stored under their handle plus kSoundKeyOffset.
  EXPECT_TRUE(Bool("button5"));
  EXPECT_FALSE(Bool("sprite5"));
  EXPECT_TRUE(Bool("sound5"));
  EXPECT_TRUE(Bool("still_button5"));
  EXPECT_FALSE(Bool("sprite6"));  // the button release took the sprite
  EXPECT_TRUE(Bool("particle7"));
  EXPECT_FALSE(Bool("particle7_after"));
  EXPECT_TRUE(Bool("big"));
  EXPECT_FALSE(Bool("big_sound"));  // its key would pass the int range
  EXPECT_FALSE(Bool("big_sound_volume"));
  EXPECT_TRUE(Bool("low"));
  // Getters on an unknown handle answer 0, 0.0 or false instead of raising a script error, so the
  // script runs on to the checks that follow.
  EXPECT_EQ(Int("unknown_x"), 0);
  EXPECT_EQ(Float("unknown_scale"), 0.0f);
  EXPECT_FALSE(Bool("unknown_push"));
  EXPECT_EQ(Int("unknown_volume"), 0);
  EXPECT_EQ(Int("missing_arg"), 0);
  EXPECT_FALSE(Bool("missing_file"));
  EXPECT_TRUE(Bool("old_kept"));
  EXPECT_FALSE(Bool("empty_name"));
  EXPECT_FALSE(Bool("wrong_types"));
  // The task control and the pools must agree: both picture and sound of handle 5 are looked up in
  // each, the sound under its shifted key.
  EXPECT_TRUE(Script().Tasks().HasTaskId(5));
  EXPECT_TRUE(Script().Tasks().HasTaskId(5 + SS::CGameScript::kSoundKeyOffset));
  EXPECT_NE(Script().Buttons().Find(5), nullptr);
  EXPECT_NE(Script().Sounds().Find(5 + SS::CGameScript::kSoundKeyOffset), nullptr);
  // Replaced and released objects are only marked dead at first; a frame has to pass before their
  // entries are deleted.
  Step();
  // The replaced sprite and the object made and released in this frame are reaped.
  const auto has = [](const auto& pool, int key) {
    // The entries are scanned directly because Find already hides an entry that is dead but not
    // yet deleted, and would pass even if the reaping never happened.
    return std::any_of(pool.Entries().begin(), pool.Entries().end(), [key](const auto& e) { return e->key == key; });
  };
  EXPECT_FALSE(has(Script().Sprites(), 5));
  EXPECT_FALSE(has(Script().Sprites(), 40));
  EXPECT_FALSE(has(Script().Particles(), 7));
  EXPECT_FALSE(Script().Tasks().HasTaskId(40));
  // Still being suspended shows that none of the bad calls ended the script.
  EXPECT_TRUE(Script().Squirrel().IsSuspended());
}

TEST_F(GameScriptTest, ParticlesRiseFromTheBottomEdgeUpToTheBound) {
  // A fixed seed, set before the script runs, makes the particle sequence the same on each run.
  SS::ScriptParticleRandom().SetSeed(1234);
  ASSERT_TRUE(Run(kParticleScript));
  EXPECT_TRUE(Bool("loaded"));
  EXPECT_TRUE(Bool("enabled"));
  EXPECT_TRUE(Bool("huge"));
  SS::CGameScript_ParticleSpriteTask* p = Script().Particles().Find(20);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->bright_, 128);
  // Counts the particles met over the whole loop. The checks inside pass trivially when the list
  // is empty, so the final check on this sum proves that they ran at all.
  size_t seen = 0;
  for (int frame = 0; frame < 3000; ++frame) {
    seen += p->Particles().size();
    for (const SS::ScriptParticle& q : p->Particles()) {
      // Screen y grows downwards, so a velocity below -6 means that the particle is rising.
      EXPECT_LT(q.vy, -6.0f);
      EXPECT_GT(q.x, -320.0f - 1);
      EXPECT_LT(q.x, 960.0f);
      EXPECT_TRUE(q.picture == 0 || q.picture == 1);  // the missing pictures are skipped
    }
    // The bound is checked before each update, so it has to hold on each of the 3000 frames and
    // not just at the end.
    EXPECT_LE(p->Particles().size(), 100u);
    Script().Update();
  }
  EXPECT_GT(seen, 0u);
}

TEST_F(GameScriptTest, SoundsOnTheMixerVolumesLoopsAndFades) {
  ASSERT_TRUE(Run(kSoundScript));
  EXPECT_TRUE(Bool("loaded"));
  EXPECT_FALSE(Bool("missing"));
  EXPECT_TRUE(Bool("odd_group"));
  EXPECT_EQ(Int("full"), 100);  // no configuration change yet: group volume 1000
  // The pool stores a sound under this offset plus the script's handle, so key + 9 is the script's
  // sound 9.
  const int key = SS::CGameScript::kSoundKeyOffset;
  // The volume changes after Run and before Step: "full" was read at group volume 1000, while the
  // levels checked after the Step are scaled by 800. Group 5 lies outside the loop, so sound 9
  // stays at 1000.
  for (int group = 0; group < 3; ++group) Script().SetGroupVolume(group, 800);
  EXPECT_EQ(Script().Sounds().Find(key + 9)->sound_.GetVolumeLevel(), 1000);  // group 5: never touched
  Step();
  EXPECT_TRUE(Bool("set_volume"));
  EXPECT_EQ(Int("volume"), 40);
  EXPECT_TRUE(Bool("loop_play"));
  EXPECT_TRUE(Bool("is_loop"));
  EXPECT_TRUE(Bool("is_play"));
  EXPECT_FALSE(Bool("once_loop"));
  EXPECT_TRUE(Bool("paused"));
  EXPECT_TRUE(Bool("replayed"));
  EXPECT_TRUE(Bool("stopped"));
  EXPECT_NEAR(Float("pos"), 0.5f, 0.01f);
  EXPECT_EQ(Int("pan"), -30);
  // The frequency as the sound reports it (the mixer's buffers may lack frequency control).
  EXPECT_EQ(Int("frequency"), static_cast<int>(Script().Sounds().Find(key + 2)->sound_.GetFrequency()));
  EXPECT_TRUE(Bool("fade_out"));
  EXPECT_TRUE(Bool("fade_in"));
  EXPECT_FALSE(Bool("released"));
  SS::CGameScript_SoundTask* one = Script().Sounds().Find(key + 1);
  ASSERT_NE(one, nullptr);
  // The task keeps its own volume of 200, and only the level given to the sound is scaled by the
  // group. A later group change can therefore be worked out from the unscaled value.
  EXPECT_EQ(one->volume_, 200);
  EXPECT_TRUE(WaitFor([&] { return one->sound_.GetVolumeLevel() == 160; }));  // 200 x 800 / 1000
  EXPECT_TRUE(WaitFor([&] { return one->sound_.GetPanLevel() == -500; }));
  SS::CGameScript_SoundTask* three = Script().Sounds().Find(key + 3);
  // Sound 3 has to come to a stop by itself while sound 4 goes on playing and reaches full level.
  // Both take time, hence the polling instead of a single check.
  EXPECT_TRUE(WaitFor([&] { return !three->sound_.IsPlaying(); }));
  SS::CGameScript_SoundTask* four = Script().Sounds().Find(key + 4);
  EXPECT_TRUE(four->sound_.IsPlaying());
  EXPECT_TRUE(WaitFor([&] { return four->sound_.GetVolumeLevel() == 1000; }));
  Step();
  // Sound 9 was still found before the first Step, so the script has let go of it since.
  EXPECT_EQ(Script().Sounds().Find(key + 9), nullptr);
}

TEST_F(GameScriptTest, KeysGameKeysMouseAndGuardInTheirModes) {
  ASSERT_TRUE(Run(kInputScript));
  // A frame without input comes first, as a baseline in which all four modes read false.
  Step();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(BoolAt("space", i));
  const struct {
    const char* input;
    bool held, down, up;
  } space[] = {{"0 key_down SPACE\n", true, true, false},
               {"", true, false, false},
               {"0 key_up SPACE\n", false, false, true},
               {"", false, false, false}};
  // The rows run in order and build on each other: the key stays held through the empty second row
  // because only key_up lets it go. That row separates held from down, and the last one separates
  // up from merely not held.
  for (const auto& c : space) {
    Step(c.input);
    EXPECT_EQ(BoolAt("space", 0), c.held) << c.input;
    EXPECT_EQ(BoolAt("space", 1), c.down) << c.input;
    EXPECT_EQ(BoolAt("space", 2), c.up) << c.input;
    EXPECT_FALSE(BoolAt("space", 3));  // an unknown mode reads false
  }
  // Four keys go down in a single frame, and each must be reported; the next step then releases
  // CONTROL alone.
  Step("0 key_down CONTROL\n0 key_down ESCAPE\n0 key_down UP\n0 key_down DOWN\n");
  EXPECT_TRUE(BoolAt("skip", 0));
  EXPECT_TRUE(BoolAt("skip", 1));
  EXPECT_FALSE(BoolAt("skip", 2));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(BoolAt("other_keys", i));
  EXPECT_FALSE(Bool("unknown"));
  Step("0 key_up CONTROL\n");
  EXPECT_FALSE(BoolAt("skip", 0));
  EXPECT_TRUE(BoolAt("skip", 2));
  Step("0 move 33 44\n0 down left\n0 down right\n0 down middle\n");
  EXPECT_TRUE(BoolAt("left", 0));
  EXPECT_TRUE(BoolAt("left", 1));
  EXPECT_TRUE(Bool("right"));
  EXPECT_TRUE(Bool("middle"));
  EXPECT_EQ(IntAt("mouse", 0), 33);
  EXPECT_EQ(IntAt("mouse", 1), 44);
  Step("0 up left\n");
  EXPECT_FALSE(BoolAt("left", 0));
  EXPECT_TRUE(BoolAt("left", 2));
  EXPECT_FALSE(Bool("guard"));
  Step("0 key_down G\n");
  EXPECT_TRUE(Bool("guard"));
  int frames = 0;
  // G is not released here, so the guard has to clear by itself. The cap of 10 turns a guard that
  // stays on into a failure of the upper limit below, not an endless loop.
  while (Bool("guard") && frames < 10) {
    Step();
    ++frames;
  }
  EXPECT_GE(frames, 2);
  EXPECT_LE(frames, 4);
}

TEST_F(GameScriptTest, RandomSineAndCounters) {
  ASSERT_TRUE(Run(kNumberScript));
  EXPECT_EQ(Int("random0"), 0);
  EXPECT_GE(Int("random10"), 0);
  EXPECT_LT(Int("random10"), 10);
  // These are compared exactly, without a tolerance, so the sine and cosine must hit 1 and -1
  // precisely at their extremes.
  EXPECT_EQ(Float("sin128"), 1.0f);
  EXPECT_EQ(Float("sin_neg"), -1.0f);
  EXPECT_EQ(Float("cos0"), 1.0f);
  EXPECT_EQ(Float("cos_neg"), -1.0f);
  EXPECT_TRUE(Bool("created"));
  EXPECT_EQ(Int("at59"), 255);
  EXPECT_EQ(Int("at0"), 0);
  EXPECT_FALSE(Bool("bad_type"));
  EXPECT_EQ(Int("still"), 255);
  EXPECT_EQ(Int("quad_fast"), 19);  // reversed: fast first
  EXPECT_EQ(Int("sin_end"), 100);
  EXPECT_EQ(Int("gone"), 0);
}

TEST_F(GameScriptTest, MessageBoxAnsweredByTheInputScript) {
  // The records are kept outside the fixture, so they are emptied first; the count of 3 below then
  // covers this script alone.
  platform::ClearMessageBoxRecords();
  ASSERT_TRUE(Run(kMessageBoxScript));
  // The answers are consumed in order, one for each box, and all three boxes are raised within
  // this one frame.
  Step("0 answer ok\n0 answer yes\n0 answer no\n");
  EXPECT_TRUE(Bool("ok"));
  EXPECT_TRUE(Bool("yes"));
  EXPECT_FALSE(Bool("no"));
  EXPECT_FALSE(Bool("bad"));  // buttons 2: no box
  const auto boxes = platform::MessageBoxRecords();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(boxes[1].text, "はい?");
  EXPECT_EQ(boxes[1].caption, "質問");
  EXPECT_EQ(boxes[1].type, MB_YESNO | MB_ICONERROR);
  EXPECT_EQ(boxes[2].type, MB_YESNO);
}

TEST_F(GameScriptTest, ErrorsGoToThePrintAndTheObjectsKeepDrawing) {
  // A script that does not compile still lets Run return true; the failure shows only in the
  // printed text and in the machine not being suspended.
  ASSERT_TRUE(Run("function main() { local x = ; }\n"));
  EXPECT_NE(Printed().find("error"), std::string::npos) << Printed();
  EXPECT_FALSE(Script().Squirrel().IsSuspended());
  // Emptied so that the next checks see only what the second script prints.
  Printed().clear();
  ASSERT_TRUE(Run(
      "function main() {\n"
      "  LoadSprite(1, \"pic\\\\a.bmp\", true);\n"
      "  SetSpriteLinear(1, false);\n"
      "  Suspend();\n"
      "  local t = null;\n"
      "  t.x <- 1;\n"
      "}\n"));
  // Nothing is printed yet because the script has stopped at Suspend; adding a slot to null fails
  // only when the next Step resumes it.
  EXPECT_TRUE(Printed().empty()) << Printed();
  draw_ = true;
  Step();
  EXPECT_FALSE(Printed().empty());
  EXPECT_FALSE(Script().Squirrel().IsSuspended());
  // One more frame after the script has died: the sprite it loaded must still be drawn.
  Step();
  EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
  // A function that does not exist is skipped.
  ASSERT_TRUE(Run(kSpriteScript, "nothing"));
  // A new Run drops the objects of the previous script, and as the named function is missing,
  // nothing loads new ones.
  EXPECT_EQ(Script().Sprites().LiveCount(), 0u);
}

TEST_F(GameScriptTest, TheStackStaysLevelOverTenThousandFrames) {
  ASSERT_TRUE(Run("function main() {\n  while (true) {\n    Suspend();\n  }\n}\n"));
  // One frame passes before the height is taken, so the measurement starts from the steady suspend
  // and resume cycle. A single slot left behind per frame would then show up as a difference of
  // 10000.
  Step();
  const SQInteger top = sq_gettop(VM());
  for (int i = 0; i < 10000; ++i) Script().Update();
  EXPECT_EQ(sq_gettop(VM()), top);
  EXPECT_TRUE(Script().Squirrel().IsSuspended());
  Script().Close();  // closing the suspended machine leaks nothing (the leak checker watches)
  EXPECT_FALSE(Script().Squirrel().IsOpen());
}

TEST_F(GameScriptTest, TheLinearFilterBracketsTheDraw) {
  objectstest::RecordingTexture picture(64, 32);
  SS::CGameScript_SpriteTask sprite(&pool_);
  // The fields are filled in by hand instead of through a load, so that the picture can be the
  // recording texture, which notes the device filters at each draw call.
  sprite.picture_ = &picture;
  sprite.created_ = true;
  sprite.form_.Reset(32, 16);
  SS::CGameScript_DivideSpriteTask cells(&pool_);
  cells.picture_ = &picture;
  cells.grid_.Set(&picture, 2, 1);
  cells.created_ = true;
  cells.form_.Reset(16, 16);
  for (bool linear : {true, false}) {
    sprite.linear_ = cells.linear_ = linear;
    picture.calls.clear();
    // The device is put back to point filtering before each round, so a linear filter left over
    // from the first round could not hide a missing setting in the second.
    LumoGameSDK4th::GameBase::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
    sprite.Draw();
    cells.Draw();
    ASSERT_EQ(picture.calls.size(), 2u);
    const DWORD during = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    for (const auto& call : picture.calls) {
      EXPECT_EQ(call.min_filter, during);
      EXPECT_EQ(call.mag_filter, during);
      EXPECT_EQ(call.Alpha(), 255);
    }
    // After the draws the device must be back at point filtering, otherwise whatever is drawn next
    // would inherit the sprites' filter.
    EXPECT_EQ(objectstest::StageZeroFilters(), std::make_pair(DWORD{D3DTEXF_POINT}, DWORD{D3DTEXF_POINT}));
  }
  // The picture is a local of this test, so the sprite's pointer to it is cleared before the
  // sprite is destroyed.
  sprite.picture_ = nullptr;
  cells.Release();
}

// ---- Every native ----

struct SceneRun {
  const char* name;
  const char* source;
  // One entry per frame; an empty string is a frame without input.
  const char* input[4];
};

const SceneRun kAllScenes[] = {
    {"sprite", kSpriteScript, {"", "", "", ""}},
    {"divide", kDivideScript, {"", "", "", ""}},
    {"button", kButtonScript, {"0 move 150 110\n", "0 down left\n", "0 up left\n", ""}},
    {"handle", kHandleScript, {"", "", "", ""}},
    {"particle", kParticleScript, {"", "", "", ""}},
    {"sound", kSoundScript, {"", "", "", ""}},
    {"input", kInputScript, {"0 key_down G\n", "", "", ""}},
    {"number", kNumberScript, {"", "", "", ""}},
    {"message box", kMessageBoxScript, {"0 answer ok\n0 answer yes\n0 answer no\n", "", "", ""}},
};

TEST_F(GameScriptTest, TheRootTableHoldsTheNativesOnce) {
  // A bare machine gives the size of the root table before the natives are added, so the test does
  // not depend on what Open itself puts there.
  LumoGameSDK4th::GameBase::CSquirrel bare;
  bare.Open();
  sq_pushroottable(bare.GetVM());
  const SQInteger base = sq_getsize(bare.GetVM(), -1);
  ASSERT_TRUE(Run(""));
  // 127 registrations with one repeated name leave 126 distinct names. The repeat overwrites its
  // slot, so the root table grows by 126 and not by 127.
  EXPECT_EQ(Script().Natives().size(), 127u);  // one name registered twice
  std::set<std::string> names;
  for (const auto& n : Script().Natives()) names.insert(n->GetName());
  EXPECT_EQ(names.size(), static_cast<size_t>(SS::CGameScript::kNativeCount));
  sq_pushroottable(VM());
  EXPECT_EQ(sq_getsize(VM(), -1), base + SS::CGameScript::kNativeCount);
  for (const std::string& name : names) {
    // The key goes on top of the root table, which is then at -2. sq_get replaces the key with the
    // value, and the pop below removes that, so the table is back on top for the next name.
    sq_pushstring(VM(), name.c_str(), -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(VM(), -2))) << name;
    EXPECT_EQ(sq_gettype(VM(), -1), OT_NATIVECLOSURE) << name;
    sq_pop(VM(), 1);
  }
  sq_pop(VM(), 1);
}

TEST_F(GameScriptTest, EveryRegisteredNativeIsCalledByTheSceneScripts) {
  std::set<std::string> registered, called;
  for (const SceneRun& scene : kAllScenes) {
    ASSERT_TRUE(Run(scene.source)) << scene.name;
    for (const char* input : scene.input) Step(input);
    // Calls are collected after each scene and merged by name, so a native needs to be called in
    // just one of the scenes.
    for (const auto& n : Script().Natives()) {
      registered.insert(n->GetName());
      if (n->GetCalls() > 0) called.insert(n->GetName());
    }
  }
  // The union is no larger than one scene's set, so the scenes all register the same names.
  EXPECT_EQ(registered.size(), static_cast<size_t>(SS::CGameScript::kNativeCount));
  for (const std::string& name : registered) EXPECT_TRUE(called.count(name)) << name << " is never called";
}

}  // namespace
}  // namespace scripttest
