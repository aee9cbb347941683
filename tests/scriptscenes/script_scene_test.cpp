// Script scenes under the frame: the frame's natives from real scripts, scene changes by
// script, the once-a-frame resume, fast and normal calls, clear-and-jump and save slots.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "frame_runner.h"

namespace scripttest {
namespace {

class ScriptSceneTest : public FrameRunnerTest {
 protected:
  // Writes the script, queues a jump to it and runs one frame, so the script has had its first run
  // when this returns. The source must define a function named scene, as that name is fixed here.
  void Start(const std::string& source, const std::string& file = "pg/s.nut") {
    WriteFile(file, source);
    // An existing frame is kept, so a second Start in a test jumps away from the scene already
    // running. A test that wants a clean frame resets frame_ first.
    if (frame_ == nullptr) MakeFrame();
    std::string dos = file;
    // The file is written with forward slashes but the scene is asked for with backslashes:
    // "pg/s.nut" becomes "pg\\s.nut", the form that GetFile is compared with later.
    for (char& c : dos) c = c == '/' ? '\\' : c;
    TheFrame().JumpScriptScene(dos, "scene", 0, 0);
    StepFrame();
  }
};

// Each store is written and read back by the script, then checked again from C++ through the
// frame's own data, so a script getter and setter that agree on a wrong place would still be
// caught.
TEST_F(ScriptSceneTest, StoresAndTransitionNamesFromAScript) {
  Start(
      "function scene() {\n"
      "  SetGlobalData(5, 11); SetGlobalString(6, \"g\"); SetConfigData(500, 33);\n"
      "  SetLocalSystemData(7, 44); SetLocalSenarioData(8, 55);\n"
      "  SetLocalSystemString(9, \"sys\"); SetLocalSenarioString(10, \"sen\");\n"
      "  ::g <- GetGlobalData(5); ::c <- GetConfigData(500); ::s <- GetLocalSystemData(7);\n"
      "  ::n <- GetLocalSenarioData(8);\n"
      "  ::strings <- GetGlobalString(6) + GetLocalSystemString(9) + GetLocalSenarioString(10) + \"|\" + GetGlobalString(999);\n"
      // Out of range: ignored writes, neutral reads; a float where an int is asked reads 0.
      "  SetGlobalData(10000, 1); SetLocalSystemString(-1, \"x\"); SetConfigData(1000, 9);\n"
      "  ::far <- GetLocalSenarioData(20000); ::farText <- GetGlobalString(1000);\n"
      "  SetGlobalData(5.0, 99);\n"
      "  ::t <- IsTransition();\n"
      "}\n");
  EXPECT_EQ(ScriptInt("g"), 11);
  EXPECT_EQ(ScriptInt("c"), 33);
  EXPECT_EQ(ScriptInt("s"), 44);
  EXPECT_EQ(ScriptInt("n"), 55);
  EXPECT_EQ(ScriptInt("far"), 0);
  auto& f = TheFrame();
  EXPECT_EQ(f.GetConfigData().GetGlobalString(6), "g");
  EXPECT_EQ(f.GetGameData().GetSystemString(9), "sys");
  EXPECT_EQ(f.GetGameData().GetScenarioString(10), "sen");
  // The float index read as 0.
  EXPECT_EQ(f.GetConfigData().GetGlobalData(0), 99);
  // Slot 5 keeps 11, which shows that the write with index 5.0 went to slot 0 and did not round to
  // 5.
  EXPECT_EQ(f.GetConfigData().GetGlobalData(5), 11);
  EXPECT_EQ(f.GetConfigData().GetSetting(500), 33);
  EXPECT_TRUE(HasDebugLine("SetGlobalData"));

  // Transition names: exact, case-sensitive; unknown gives 0.
  const std::vector<std::pair<const char*, int>> names = {
      {"Trans_None", 0}, {"Trans_Fade", 1}, {"Trans_Blur2", 39}, {"Trans_ZyamiZyami2", 55},
      {"Trans_Flush", -1}, {"trans_fade", 0}, {"Trans_Fade ", 0}, {"", 0}};
  // Trans_None and an unknown name both give 0, so the number alone can't tell a misspelt name
  // from no transition. Case and a trailing space count as part of the name.
  for (const auto& [name, number] : names) EXPECT_EQ(SS::FindTransitionNumber(name), number) << name;
  EXPECT_EQ(SS::FindSceneKind("Config"), 3);
  // An unknown scene name gives -1 and not 0, because 0 is itself a scene kind:
  // JumpBuiltinScene(0, ...) restarts the current script.
  EXPECT_EQ(SS::FindSceneKind("config"), -1);
  EXPECT_EQ(SS::FindSceneKind("Clear_JumpTitleScene"), 12);
}

TEST_F(ScriptSceneTest, JumpSceneByNameAndFile) {
  WriteFile("pg/b.nut", "function scene() { ::b <- 1; }\n");
  Start(
      "function scene() {\n"
      "  JumpScene(\"pg\\\\b.nut\", \"Trans_None\", 0);\n"
      "  Suspend();\n"
      "}\n");
  // The queue runs at the next update: the new script runs at once, with no transition.
  StepFrame();
  ASSERT_NE(RunningScript(), nullptr);
  EXPECT_EQ(RunningScript()->GetFile(), "pg\\b.nut");
  EXPECT_EQ(ScriptInt("b"), 1);
  EXPECT_FALSE(TheFrame().IsTransition());
  // A built-in name in other case is a file name: a script scene whose script does not load.
  platform::ClearDebugOutputLines();
  // Empties the queue so that the next Start is not mixed with a command left from the first part.
  TheFrame().GetSceneControl().ClearQueuedCommands();
  Start("function scene() { JumpScene(\"config\", \"Trans_Fade\", 30); }\n", "pg/c.nut");
  StepFrame();
  ASSERT_NE(RunningScript(), nullptr);
  EXPECT_EQ(RunningScript()->GetFile(), "config");
  // The built-in name: kind 3 over a fade of 30 frames, with a thumbnail of the screen left.
  Start("function scene() { JumpScene(\"Config\", \"Trans_Fade\", 30); }\n", "pg/d.nut");
  EXPECT_TRUE(TheFrame().GetThumbnail().IsCreated());
  // Checked without a further StepFrame: the one frame inside Start both runs the script and
  // leaves the new top scene, the thumbnail and the running transition in place.
  EXPECT_EQ(TheFrame().GetGameData().GetTopScene()->kind, 3);
  EXPECT_TRUE(TheFrame().IsTransition());
}

TEST_F(ScriptSceneTest, SuspendLoopRunsOnePassAFrameAndTheStackStaysLevel) {
  Start(
      "function scene() {\n"
      "  ::passes <- 0;\n"
      "  while (true) { ::passes++; Suspend(); }\n"
      "}\n");
  // The first frame starts the function and wakes it once; then one pass a frame.
  const int first = ScriptInt("passes");
  // The count after the first frame may be 1 or 2, so the later checks are relative to it. With 2
  // here, three frames give 5 and the 10,000 after them give 10,005.
  EXPECT_LE(first, 2);
  StepFrames(3);
  EXPECT_EQ(ScriptInt("passes"), first + 3);
  HSQUIRRELVM vm = RunningScript()->GetScript().Squirrel().GetVM();
  // Taken once the loop is already running, so that what the start itself puts on the stack is not
  // mistaken for growth. A single value left behind per resume would show as 10,000.
  const SQInteger top = sq_gettop(vm);
  // 10,000 frames without drawing: the stack does not grow.
  for (int i = 0; i < 10000; ++i) TheFrame().Update();
  EXPECT_EQ(sq_gettop(vm), top);
  EXPECT_EQ(ScriptInt("passes"), first + 10003);
}

TEST_F(ScriptSceneTest, AReturnedScriptStillDrawsAndAMissingOneShowsBlack) {
  WritePicture("pic/r.bmp", 40, 40, {0xFF0000});
  Start(
      "function scene() {\n"
      "  LoadSprite(1, \"pic\\\\r.bmp\", false);\n"
      "  SetSpritePos(1, 100, 100);\n"
      "}\n");
  // The function returned in the first frame, yet its sprite must still be drawn three frames
  // later. The 40 x 40 picture at (100, 100) covers (110, 110) but not (10, 10).
  StepFrames(3);
  EXPECT_EQ(Pixel(110, 110), 0xFF0000u);
  EXPECT_EQ(Pixel(10, 10), 0x000000u);
  // Cleared first, so that the line naming the missing file can only come from the jump below.
  platform::ClearDebugOutputLines();
  TheFrame().JumpScriptScene("pg\\missing.nut", "scene", 0, 0);
  StepFrames(2);
  // The same pixel was red under the old script; black shows that its sprite did not stay behind.
  EXPECT_EQ(Pixel(110, 110), 0x000000u);
  EXPECT_TRUE(HasDebugLine("missing.nut"));
}

TEST_F(ScriptSceneTest, FastCalledScriptResumesNormallyCalledRestarts) {
  // The callee waits a frame before it returns, so the caller is really left for a while. The last
  // Suspend hands control back after the return has been asked for.
  WriteFile("pg/callee.nut", "function scene() { Suspend(); ReturnScene(\"Trans_None\", 0); Suspend(); }\n");
  // The %s takes the name of the calling native. ::starts counts runs of the function within one
  // machine: it would become 2 if the same root table saw a second start.
  const char* caller =
      "function scene() {\n"
      "  ::starts <- (\"starts\" in getroottable() ? ::starts : 0) + 1;\n"
      "  ::step <- 1; Suspend();\n"
      "  ::step <- 2; %s(\"pg\\\\callee.nut\", \"Trans_None\", 0); Suspend();\n"
      "  ::step <- 3; while (true) Suspend();\n"
      "}\n";
  for (const char* form : {"CallFastScene", "CallScene"}) {
    char text[1024];
    std::snprintf(text, sizeof text, caller, form);
    // Dropping the frame makes Start build a new one, so the second form does not inherit the
    // scene stack or the script of the first.
    frame_.reset();
    Start(text);
    // The number of frames matters for CallScene. Its caller starts over after each return and
    // calls again, so caller and callee alternate, and the count decides which of them is current
    // at the checks.
    StepFrames(6);
    ASSERT_NE(RunningScript(), nullptr) << form;
    EXPECT_EQ(RunningScript()->GetFile(), "pg\\s.nut") << form;
    if (std::string(form) == "CallFastScene") {
      // Only a resume behind the call can reach step 3.
      EXPECT_EQ(ScriptInt("step"), 3) << form;
    } else {
      // Made again: the function started from its beginning (a fresh machine).
      EXPECT_EQ(ScriptInt("starts"), 1) << form;
      // A restarted caller goes through steps 1 and 2 again and is sent away by its own call each
      // time, so it does not get to 3.
      EXPECT_LE(ScriptInt("step"), 2) << form;
    }
  }
}

TEST_F(ScriptSceneTest, JumpBuiltinZeroRestartsTheCurrentScript) {
  Start("function scene() { ::mark <- 7; while (true) Suspend(); }\n");
  RunningScript()->GetScript().Squirrel();
  sq_pushroottable(RunningScript()->GetScript().Squirrel().GetVM());
  sq_pop(RunningScript()->GetScript().Squirrel().GetVM(), 1);
  // Kept only to compare addresses. It must not be dereferenced after the step, as the restart
  // replaces that scene.
  auto* before = RunningScript();
  TheFrame().JumpBuiltinScene(0, 0, 0);
  StepFrame();
  ASSERT_NE(RunningScript(), nullptr);
  EXPECT_NE(RunningScript(), before);
  EXPECT_EQ(RunningScript()->GetFile(), "pg\\s.nut");
  EXPECT_EQ(TheFrame().GetCurrentScriptFile(), "pg\\s.nut");
  EXPECT_EQ(ScriptInt("mark"), 7);
}

TEST_F(ScriptSceneTest, ClearAndJumpFiresOnUpdateSeventy) {
  UseSettings("EntryPointScriptFilename pg\\entry.nut\nTitleSceneScriptFilename pg\\title.nut\n");
  WriteFile("pg/entry.nut", "function scene() { ::entry <- 1; }\n");
  WriteFile("pg/title.nut", "function scene() { ::title <- 1; }\n");
  // The two kinds, 11 and 12, differ only in the script they end on, the entry script or the title
  // script, so one body checks both.
  for (int kind : {SS::SceneKind_ClearJumpInit, SS::SceneKind_ClearJumpTitle}) {
    MakeFrame();
    auto& f = TheFrame();
    // A marker that must survive up to the 69th update and be 0 after the 70th.
    f.GetGameData().SetScenarioInt(3, 9);
    f.JumpBuiltinScene(kind, 0, 0);
    StepFrame();  // the scene starts; its first update
    // The scene's task is looked up by its kind number, and the cast gives access to the frame
    // counter that the loop below waits on.
    auto* scene = dynamic_cast<SS::CExecuteClearAndJumpScene*>(f.GetSceneControl().GetTaskControl()->GetTask(kind));
    ASSERT_NE(scene, nullptr);
    while (scene->GetFrameCount() < 69) StepFrame();
    EXPECT_EQ(f.GetGameData().GetScenarioInt(3), 9);
    EXPECT_FALSE(f.IsTransition());
    EXPECT_EQ(Pixel(5, 5), 0x000000u);
    // The deciding update: on the 70th the play data is cleared, a transition starts and the scene
    // stack holds just the target script, all within this one frame.
    StepFrame();
    EXPECT_EQ(scene->GetFrameCount(), 70);
    EXPECT_EQ(f.GetGameData().GetScenarioInt(3), 0);
    EXPECT_TRUE(f.IsTransition());
    ASSERT_EQ(f.GetGameData().scenes.size(), 1u);
    EXPECT_EQ(f.GetGameData().scenes[0].scriptFile, kind == 11 ? "pg\\entry.nut" : "pg\\title.nut");
    // The new script is looked for only after these frames, since the jump goes through a
    // transition.
    StepFrames(30);
    ASSERT_NE(RunningScript(), nullptr);
    EXPECT_EQ(ScriptInt(kind == 11 ? "entry" : "title"), 1);
  }
}

TEST_F(ScriptSceneTest, SaveAndLoadRoundTripDropsTheSaveScreen) {
  MakeFrame();
  auto& f = TheFrame();
  f.JumpScriptScene("pg\\a.nut", "main", 0, 0);
  // The stack is now the script scene with the save screen on top, as when a player saves from
  // that screen. No frame is run in this test; the calls change the stack in the game data
  // directly.
  f.CallBuiltinScene(SS::SceneKind_Save, 0, 0);
  f.GetGameData().SetScenarioInt(1, 42);
  f.GetGameData().SetSystemInt(6, 3);
  ASSERT_TRUE(f.SaveGameData("save\\slot1.sav"));
  // Slot 0 was not set by the test; saving puts the time there.
  EXPECT_GE(f.GetGameData().GetSystemInt(0), 2000);  // the year
  // Clearing the data and jumping to another script makes sure that what is found after the load
  // comes from the file and is not left over.
  f.GetGameData().Clear();
  f.JumpScriptScene("pg\\other.nut", "x", 0, 0);
  ASSERT_TRUE(f.LoadGameData("save\\slot1.sav"));
  EXPECT_EQ(f.GetGameData().GetScenarioInt(1), 42);
  ASSERT_EQ(f.GetGameData().scenes.size(), 1u);  // the save screen was popped
  EXPECT_EQ(f.GetCurrentScriptFile(), "pg\\a.nut");
  EXPECT_EQ(f.GetCurrentScriptFunction(), "main");
}

TEST_F(ScriptSceneTest, AFailedLoadKeepsThePlay) {
  MakeFrame();
  auto& f = TheFrame();
  f.JumpScriptScene("pg\\a.nut", "main", 0, 0);
  // The queued jump is dropped but its entry on the scene stack remains, so the play has one scene
  // and nothing pending that could start a transition.
  f.GetSceneControl().ClearQueuedCommands();
  f.GetGameData().SetScenarioInt(1, 5);
  f.GetTalkManager()->SetSkipMode(true);
  WriteFile("save/bad.sav", "not a save at all");
  platform::ClearDebugOutputLines();
  // Two ways to fail, a file with foreign content and a file that does not exist. Both must return
  // false and leave the data, the stack and the skip mode as they were.
  EXPECT_FALSE(f.LoadGameData("save\\bad.sav"));
  EXPECT_FALSE(f.LoadGameData("save\\none.sav"));
  EXPECT_EQ(f.GetGameData().GetScenarioInt(1), 5);
  EXPECT_EQ(f.GetGameData().scenes.size(), 1u);
  EXPECT_TRUE(f.GetTalkManager()->GetSkipMode());
  EXPECT_FALSE(f.IsTransition());
  EXPECT_TRUE(HasDebugLine("the play is kept"));
}

TEST_F(ScriptSceneTest, ARestoredStackRunsItsTopScene) {
  WriteFile("pg/a.nut", "function main() { ::a <- 1; while (true) Suspend(); }\n");
  MakeFrame();
  auto& f = TheFrame();
  f.JumpScriptScene("pg\\a.nut", "main", 0, 0);
  // Unlike the save screen, this kind is not popped by a load, so the restored stack has two
  // scenes and this one on top.
  f.CallBuiltinScene(SS::SceneKind_ClearJumpInit, 0, 0);
  f.GetGameData().SetSystemInt(6, 500);  // names no phase window
  ASSERT_TRUE(f.SaveGameData("save\\s.sav"));
  f.GetGameData().Clear();
  // Takes away the commands of the calls above, so that the scene seen after the load can only
  // have been started by the load.
  f.GetSceneControl().ClearQueuedCommands();
  ASSERT_TRUE(f.LoadGameData("save\\s.sav"));
  f.ApplyPhaseWindow();
  EXPECT_EQ(f.GetTalkManager()->GetPhaseWindowName(), "");
  StepFrames(2);
  // Two frames are far from the 70th update, at which this scene would clear the play and jump
  // away by itself.
  EXPECT_EQ(CurrentKind(), SS::SceneKind_ClearJumpInit);
  // Its return brings back the script scene on the kept file and function.
  f.ReturnScene(0, 0);
  StepFrames(2);
  ASSERT_NE(RunningScript(), nullptr);
  EXPECT_EQ(RunningScript()->GetFile(), "pg\\a.nut");
  // The script file was never run before this return, so ::a can only come from the function name
  // and file kept in the save.
  EXPECT_EQ(ScriptInt("a"), 1);
}

}  // namespace
}  // namespace scripttest
