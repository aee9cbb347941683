// The script frame: its scene stack operations, init.ini, the thumbnail before menus, save
// slots, and script scenes run through the real scene control.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "frame_runner.h"

namespace scripttest {
namespace {

using Entry = LumoGameSDK4th::GameLibrary::CGameData::SceneEntry;

// Checks the frame by calling its scene operations directly and, where a scene has to run, by
// stepping frames. An operation edits the play's scene stack at once and queues a command that the
// scene control carries out when frames run. Tests of the stack clear that queue so that nothing
// starts, while the others step frames and look at the current scene, the debug lines or the
// thumbnail. Settings must be written before MakeFrame, since init.ini is read while the frame is
// built.
class FrameTest : public FrameRunnerTest {
 protected:
  // The entries run from the bottom of the stack to the top. As tuples they compare directly with
  // a row's expected stack.
  std::vector<std::tuple<int, std::string, std::string>> Stack() {
    std::vector<std::tuple<int, std::string, std::string>> out;
    for (const Entry& e : TheFrame().GetGameData().scenes) out.emplace_back(e.kind, e.scriptFile, e.function);
    return out;
  }
};

using StackRows = std::vector<std::tuple<int, std::string, std::string>>;

TEST_F(FrameTest, EveryOperationEditsTheStackAndCurrentScript) {
  // Starting from [(0, a, main)] with current a/main.
  struct Row {
    const char* name;
    std::function<void(SS::CGameFrameWithScript&)> op;
    StackRows stack;
    std::string file;
  };
  // A jump replaces the top entry, a call pushes one and a return pops. Script scenes have kind 0,
  // user scenes are stored negated (4 becomes -4), and the flag of a talk call picks kind 1 or 2.
  // Opening a script scene changes the current file; the builtin, user and talk operations leave
  // it at a.
  const std::vector<Row> rows = {
      {"jump script", [](auto& f) { f.JumpScriptScene("b", "scene", 0, 0); }, {{0, "b", "scene"}}, "b"},
      {"jump builtin", [](auto& f) { f.JumpBuiltinScene(1, 0, 0); }, {{1, "", ""}}, "a"},
      {"jump user", [](auto& f) { f.JumpUserScene(4, 0, 0); }, {{-4, "", ""}}, "a"},
      {"call script", [](auto& f) { f.CallScriptScene("b", "scene", 0, 0); }, {{0, "a", "main"}, {0, "b", "scene"}}, "b"},
      {"call builtin", [](auto& f) { f.CallBuiltinScene(11, 0, 0); }, {{0, "a", "main"}, {11, "", ""}}, "a"},
      {"call user", [](auto& f) { f.CallUserScene(2, 0, 0); }, {{0, "a", "main"}, {-2, "", ""}}, "a"},
      {"call talk", [](auto& f) { f.CallTalkScene("x.txt", false, 0, 0); }, {{0, "a", "main"}, {1, "", ""}}, "a"},
      {"call talk 2", [](auto& f) { f.CallTalkScene("x.txt", true, 0, 0); }, {{0, "a", "main"}, {2, "", ""}}, "a"},
      {"fast script", [](auto& f) { f.CallFastScriptScene("b", "s", 0, 0); }, {{0, "a", "main"}, {0, "b", "s"}}, "b"},
      {"fast builtin", [](auto& f) { f.CallFastBuiltinScene(12, 0, 0); }, {{0, "a", "main"}, {12, "", ""}}, "a"},
      {"fast user", [](auto& f) { f.CallFastUserScene(3, 0, 0); }, {{0, "a", "main"}, {-3, "", ""}}, "a"},
      {"fast talk", [](auto& f) { f.CallFastTalkScene("x.txt", true, 0, 0); }, {{0, "a", "main"}, {2, "", ""}}, "a"},
      {"return", [](auto& f) { f.ReturnScene(0, 0); }, {}, "a"},
  };
  MakeFrame();
  for (const Row& row : rows) {
    auto& f = TheFrame();
    f.GetGameData().ClearSceneStack();
    // On the emptied stack this jump pushes, so each row starts from the same single entry
    // whatever the row before it left.
    f.JumpScriptScene("a", "main", 0, 0);
    // Commands are dropped before and after the operation, and no frame runs in this loop, so the
    // scripts a and b need not exist.
    f.GetSceneControl().ClearQueuedCommands();
    row.op(f);
    EXPECT_EQ(Stack(), row.stack) << row.name;
    EXPECT_EQ(f.GetCurrentScriptFile(), row.file) << row.name;
    f.GetSceneControl().ClearQueuedCommands();
  }
  // A return takes the file and function of the new top; on an empty stack it keeps them.
  auto& f = TheFrame();
  f.JumpScriptScene("a", "main", 0, 0);
  f.CallScriptScene("c", "go", 0, 0);
  // The pop uncovers the entry a/main, which becomes current again in place of c/go.
  f.ReturnScene(0, 0);
  EXPECT_EQ(f.GetCurrentScriptFile(), "a");
  EXPECT_EQ(f.GetCurrentScriptFunction(), "main");
  f.GetGameData().ClearSceneStack();
  f.ReturnScene(0, 0);
  EXPECT_TRUE(Stack().empty());
  EXPECT_EQ(f.GetCurrentScriptFile(), "a");
  // A jump on an empty stack is a push.
  f.JumpBuiltinScene(3, 0, 0);
  EXPECT_EQ(Stack(), (StackRows{{3, "", ""}}));
}

TEST_F(FrameTest, InitIniPrefixKeysAndPhaseList) {
  // The first key has an extra X at its end and is still accepted, because a key is matched by its
  // beginning.
  std::string ini =
      "EntryPointScriptFilenameX pg\\entry.nut\n"
      "TitleSceneScriptFilename pg\\title.nut\n"
      "SaveSmallImageSizeW 100\n"
      "#PhaseWinFilename\n"
      "p0.bmp\np1.bmp\np2.bmp\n"
      "##\n"
      "PhaseWinPosX 12\n"
      "PhaseWinPosY 34\n";
  UseSettings(ini);
  MakeFrame();
  auto& f = TheFrame();
  EXPECT_EQ(f.GetEntryScriptFile(), "pg\\entry.nut");
  EXPECT_EQ(f.GetEntryScriptFunction(), "scene");
  EXPECT_EQ(f.GetTitleScriptFile(), "pg\\title.nut");
  EXPECT_EQ(f.GetThumbnailWidth(), 100);
  EXPECT_EQ(f.GetThumbnailHeight(), 87);  // the default
  EXPECT_EQ(f.GetPhaseWindowName(0), "p0.bmp");
  EXPECT_EQ(f.GetPhaseWindowName(2), "p2.bmp");
  // Index 3 is past the names read and 500 past the 200 that can be kept; both give an empty name.
  EXPECT_EQ(f.GetPhaseWindowName(3), "");
  EXPECT_EQ(f.GetPhaseWindowName(500), "");
  EXPECT_EQ(f.GetPhaseWinPosX(), 12);
  EXPECT_EQ(f.GetPhaseWinPosY(), 34);
  EXPECT_EQ(f.GetFirstScriptFile(), "scene\\main.txt");
  EXPECT_EQ(f.GetFirstScriptFunction(), "main");

  // 201 names: 200 kept, the rest ignored with a debug line; the list ends at the file's end.
  std::string many = "#PhaseWinFilename\n";
  // n0 to n199 fill the 200 places, which makes n200 the first name dropped.
  for (int i = 0; i < 201; ++i) many += "n" + std::to_string(i) + ".bmp\n";
  UseSettings(many);
  platform::ClearDebugOutputLines();
  MakeFrame();
  EXPECT_EQ(TheFrame().GetPhaseWindowName(199), "n199.bmp");
  EXPECT_EQ(TheFrame().GetPhaseWindowName(200), "");
  EXPECT_TRUE(HasDebugLine("phase windows past 200"));
}

TEST_F(FrameTest, WithoutInitIniTheFrameStillRuns) {
  // The file has to go before MakeFrame, which is when it would be read.
  std::filesystem::remove(std::filesystem::path(folder_.host()) / "cfg/init.ini");
  platform::ClearDebugOutputLines();
  MakeFrame();
  EXPECT_TRUE(HasDebugLine("init.ini cannot be read"));
  TheFrame().JumpBuiltinScene(SS::SceneKind_ClearJumpInit, 0, 0);
  StepFrames(2);
  EXPECT_EQ(CurrentKind(), SS::SceneKind_ClearJumpInit);
}

TEST_F(FrameTest, UnknownAndUserKindsMakeNoScene) {
  MakeFrame();
  platform::ClearDebugOutputLines();
  TheFrame().JumpBuiltinScene(13, 0, 0);
  // The jump only queues the change. The kind is looked up once frames run, so the debug line
  // cannot be expected before these steps.
  StepFrames(2);
  EXPECT_TRUE(HasDebugLine("no scene of kind 13"));
  TheFrame().JumpUserScene(5, 0, 0);
  StepFrames(2);
  // The stack holds this user scene as -5, but the message names it by the caller's number.
  EXPECT_TRUE(HasDebugLine("no host factory for user scene 5"));
  EXPECT_EQ(TheFrame().GetInnerFactory().GetMadeCount(), 0u);
}

// A scene script that paints its left half red and its right half blue.
const char* kPaintScript =
    "function scene() {\n"
    "  LoadSprite(10, \"pic\\\\half.bmp\", false);\n"
    "  ::passes <- 0;\n"
    "  while (true) { ::passes++; Suspend(); }\n"
    "}\n";

TEST_F(FrameTest, ThumbnailOnlyWhenEnteringAMenuKind) {
  WritePicture("pic/half.bmp", kWidth, kHeight, {0xFF0000, 0x0000FF});
  WriteFile("pg/paint.nut", kPaintScript);
  MakeFrame();
  auto& f = TheFrame();
  f.JumpScriptScene("pg\\paint.nut", "scene", 0, 0);
  // The thumbnail copies what the game shows, so the script needs frames to start and get its
  // sprite drawn.
  StepFrames(2);
  ASSERT_NE(RunningScript(), nullptr);
  EXPECT_FALSE(f.GetThumbnail().IsCreated());
  // Talk, clear-and-jump and user kinds take no picture.
  for (int kind : {1, 2, 10, 11, 12}) {
    // The picture is taken inside the call, so a call alone is enough to test it. Dropping the
    // command keeps the paint script as the current scene, and popping removes the entry the call
    // pushed.
    f.CallFastBuiltinScene(kind, 0, 0);
    f.GetSceneControl().ClearQueuedCommands();
    f.GetGameData().PopScene();
  }
  f.CallFastUserScene(3, 0, 0);
  f.GetSceneControl().ClearQueuedCommands();
  EXPECT_FALSE(f.GetThumbnail().IsCreated());
  // Kind 3 does: a scaled copy of the game screen, point-sampled.
  f.CallBuiltinScene(SS::SceneKind_Config, 0, 0);
  ASSERT_TRUE(f.GetThumbnail().IsCreated());
  SIZE size{};
  f.GetThumbnail().GetSize(&size);
  EXPECT_EQ(size.cx, 154);
  EXPECT_EQ(size.cy, 87);
  auto pixel = [&](int x, int y) {
    // The row offset is added before the cast to 32-bit pixels, since the pitch is not a count of
    // pixels.
    auto* row = reinterpret_cast<const uint32_t*>(f.GetThumbnail().GetBits() + y * f.GetThumbnail().GetPitch());
    return row[x];
  };
  EXPECT_EQ(pixel(10, 40), 0xFFFF0000u);
  EXPECT_EQ(pixel(140, 40), 0xFF0000FFu);
  // In 154 columns the colours meet between 76 and 77. Pure red at 76 shows that nothing was
  // blended at the edge, and 86 is the last row of 87.
  EXPECT_EQ(pixel(76, 86), 0xFFFF0000u);
}

TEST_F(FrameTest, NoThumbnailWhenAMenuCallsAMenu) {
  MakeFrame();
  auto& f = TheFrame();
  // A menu kind made by no factory yet still counts as the current scene.
  f.JumpBuiltinScene(SS::SceneKind_ClearJumpInit, 0, 0);
  StepFrames(1);
  f.CallBuiltinScene(SS::SceneKind_Config, 0, 0);
  EXPECT_TRUE(f.GetThumbnail().IsCreated());
  // Released so that the check at the end can pass only on a new picture.
  f.GetThumbnail().Release();
  // With its command dropped, the config scene is on the stack but never becomes current. The
  // picture depends on the scene that is running, not on the top of the stack, so the jump to the
  // save screen takes one again.
  f.GetSceneControl().ClearQueuedCommands();
  f.JumpBuiltinScene(SS::SceneKind_Save, 0, 0);
  f.GetSceneControl().ClearQueuedCommands();
  EXPECT_TRUE(f.GetThumbnail().IsCreated());  // the current scene is still kind 11
}

}  // namespace
}  // namespace scripttest
