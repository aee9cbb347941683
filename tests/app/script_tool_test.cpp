/*
 * Drives the script tool helper from both ends of a named 544-byte shared block. Each test sets a
 * command line, opens its own view of the block, clears it, then runs a helper in an inner scope.
 * Raw offsets are read while the helper lives or after its scope closes, so the view has to be
 * opened first and outlast it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "app/app_initializer.h"
#include "app/script_tool.h"
#include "platform/kernel/process.h"
#include "platform/kernel/shm.h"

using namespace LumoGameSDK4th;
using GameLibrary::ScriptToolBlock;

namespace {

// The tool's side of the link: a second view of the block.
struct ToolView {
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 544,
                                      "ScriptToolInterfaceShareMapping");
  std::uint8_t* view = static_cast<std::uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ~ToolView() {
    UnmapViewOfFile(view);
    CloseHandle(mapping);
  }
};

// The body is a plain function pointer, so a lambda passed here cannot capture; the initializer
// stays alive until it returns.
void WithCommandLine(const char* line, void (*body)()) {
  platform::SetCommandLineForTest(line);
  Base::AppFrame::CAppInitializer init(nullptr, nullptr, nullptr, 0);
  body();
}

TEST(ScriptTool, ABlockOwnedByTheUserAloneWithTheSpecifiedLifeFlags) {
  WithCommandLine("tamsel.exe SCRIPT_TOOL_EXECUTE a.txt b.txt", [] {
    ToolView tool;
    ASSERT_NE(tool.view, nullptr);
    std::memset(tool.view, 0, 544);
    {
      GameLibrary::CScriptToolHelper helper;
      EXPECT_EQ(tool.view[1], 1);
      struct stat st;
      std::string host = "/dev/shm/" + platform::SharedMemoryObjectName("ScriptToolInterfaceShareMapping");
      ASSERT_EQ(stat(host.c_str(), &st), 0) << host;
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      helper.Initialize();
      EXPECT_TRUE(helper.IsToolMode());
      EXPECT_EQ(tool.view[268], 1);
      EXPECT_TRUE(GameLibrary::HasScriptToolFileArguments());
      EXPECT_EQ(GameLibrary::GetScriptToolFileArgument(0), "a.txt");
      EXPECT_EQ(GameLibrary::GetScriptToolFileArgument(1), "b.txt");
      EXPECT_EQ(GameLibrary::GetScriptToolFileArgument(2), "");
      std::memcpy(tool.view + 4, "scene01.txt", 12);
      EXPECT_EQ(helper.GetRequestScript(), "scene01.txt");
      std::string longer(300, 'x');
      helper.NotifyScriptToolScript(longer.c_str());
      // The text starts at 4 and the command at 264, which leaves 260 bytes: 300 characters are
      // cut to 259 and a terminator.
      EXPECT_EQ(std::strlen(reinterpret_cast<char*>(tool.view + 4)), 259u);
      helper.NotifyScriptToolCommand(-2);
      // -2 is 0xFFFFFFFE, stored low byte first, so 264 holds 0xFE and 267 the sign-filled 0xFF.
      EXPECT_EQ(tool.view[264], 0xFE);
      EXPECT_EQ(tool.view[267], 0xFF);
    }
    EXPECT_EQ(tool.view[1], 0);
    EXPECT_EQ(tool.view[269], 1);
    EXPECT_EQ(tool.view[542], 1);
  });
}

TEST(ScriptTool, OnlyTheExactWordTurnsToolModeOn) {
  WithCommandLine("tamsel.exe script_tool_execute", [] {
    ToolView tool;
    std::memset(tool.view, 0, 544);
    {
      GameLibrary::CScriptToolHelper helper;
      helper.Initialize();
      EXPECT_FALSE(helper.IsToolMode());
      EXPECT_EQ(helper.GetRequestScript(), "");
      helper.NotifyScriptToolScript("x");
    }
    std::uint8_t expected[544] = {};
    // Comparing the whole block catches a stray write at any offset, such as the text "x" at 4.
    EXPECT_EQ(std::memcmp(tool.view, expected, 544), 0);  // alive went 1 then 0; nothing else
  });
}

}  // namespace
