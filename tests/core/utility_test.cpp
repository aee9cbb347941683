/*
 * Checks the text, path, per-user folder, Windows version, processor, shell and clock helpers
 * against fixed results. Where an answer depends on the machine, the test plants a substitute
 * through a platform hook, calls the helper, and then puts the real source back. The hooks and the
 * folder setting outlive a test, so one left in place would change what later tests see. The
 * folder tests work on real directories below /tmp and remove them in their last lines, which a
 * failed ASSERT skips.
 */
#include "core/utility.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/cpuid.h"
#include "platform/kernel/shell.h"
#include "platform/kernel/system.h"

using namespace LumoGameSDK4th::Base::Auxiliary;

TEST(Utility, TextKeepsShiftJisPairs) {
  // 0x83 0x5C: a double-byte character whose second byte is "\".
  const std::string sjis = "\x83\x5C";
  // 0xB1 is a whole character in Shift-JIS, so it must not be paired with the byte after it. The
  // full-width letter 0x82 0x60 keeps its case.
  EXPECT_EQ(ToLowerString("AbC\xB1" + sjis + "\x82\x60"), "abc\xB1" + sjis + "\x82\x60");
  // The second byte 0x61 is also ASCII "a"; folding byte by byte would turn the pair into 0x82
  // 0x41, another character.
  EXPECT_EQ(ToUpperString("a\x82\x61z"), "A\x82\x61Z");
  EXPECT_EQ(RemoveCarriageReturn("a\r\rb\r"), "ab");
  EXPECT_EQ(SlashToBackslash("a/b" + sjis), "a\\b" + sjis);
  // Only the real separator may change: replacing every 0x5C would break the pair into 0x83 0x2F.
  EXPECT_EQ(BackslashToSlash("a\\b" + sjis), "a/b" + sjis);
  // Parsing stops at the first character that is no part of the number, and text without a leading
  // number gives 0.
  EXPECT_EQ(StringToInt("12abc"), 12);
  EXPECT_EQ(StringToInt("abc"), 0);
  EXPECT_EQ(StringToInt("-5"), -5);
  EXPECT_FLOAT_EQ(StringToFloat("1.5x"), 1.5f);
  EXPECT_EQ(IntToString(-42), "-42");
  // The line break at the end of the format does not reach the result. The next check covers a
  // result with no characters at all.
  EXPECT_EQ(FormatString("%d-%s\n", 7, "x"), "7-x");
  EXPECT_EQ(FormatString("%s", ""), "");
}

TEST(Utility, Paths) {
  const std::string sjis = "\x83\x5C";
  EXPECT_EQ(RemoveDoubleBackslash("a\\\\\\b"), "a\\b");
  // The leading pair marks a network path and stays, while the doubled separator further in
  // shrinks to one.
  EXPECT_EQ(RemoveDoubleBackslash("\\\\server\\\\share"), "\\\\server\\share");
  // Here 0x5C stands twice in a row, but the first is the second half of a character, so nothing
  // may be removed.
  EXPECT_EQ(RemoveDoubleBackslash("a\\" + sjis + "\\b"), "a\\" + sjis + "\\b");
  // A drive letter and colon are enough, even with no separator after them; a single leading
  // backslash is not.
  EXPECT_TRUE(IsAbsolutePath("C:x"));
  EXPECT_TRUE(IsAbsolutePath("\\\\server"));
  EXPECT_FALSE(IsAbsolutePath("\\x"));
  EXPECT_FALSE(IsAbsolutePath("C"));
  // A trailing separator is no empty last part: "C:\a\" gives "C:", just as "C:\a" does. Slashes
  // and doubled separators are normalised too, so "C:/a//b" gives "C:\a", and a bare drive gives
  // itself.
  struct {
    const char* path;
    const char* part;
  } parts[] = {{"C:\\a\\b", "C:\\a"}, {"C:\\a", "C:"}, {"C:", "C:"}, {"C:\\a\\", "C:"}, {"C:/a//b", "C:\\a"}, {"\\\\srv\\x", "\\\\srv"}};
  for (const auto& p : parts) EXPECT_EQ(GetDirectoryPart(p.path), p.part) << p.path;
  std::string name, ext, folder;
  SplitFileNameAndExtension("C:\\dir.x\\file.tar.gz", &name, &ext);
  EXPECT_EQ(name, "file.tar");
  EXPECT_EQ(ext, "gz");
  SplitDirectoryAndFileName("C:\\dir\\sub\\file.txt", &folder, &name);
  EXPECT_EQ(folder, "C:\\dir\\sub");
  EXPECT_EQ(name, "file.txt");
  // For a file right below the root the folder stays "\", since an empty one would lose that the
  // path starts there.
  SplitDirectoryAndFileName("\\file", &folder, &name);
  EXPECT_EQ(folder, "\\");
  EXPECT_EQ(GetFullPath("C:/a//b"), "C:\\a\\b");
  EXPECT_EQ(GetFullPath(""), "");
  RECT r{0, 0, 10, 20};
  // The left and top edges belong to the rectangle, the right and bottom ones do not: x runs from
  // 0 to 9 and y from 0 to 19.
  EXPECT_TRUE(IsPointInRect(r, POINT{0, 0}));
  EXPECT_FALSE(IsPointInRect(r, POINT{10, 5}));
  EXPECT_FALSE(IsPointInRect(r, POINT{5, 20}));
}

TEST(Utility, UserDataDirectoryAndDirectoryTree) {
  platform::SetAppDataFolderForTest("C:\\tmp\\\\appdata");
  EXPECT_EQ(GetUserDataDirectory(), "C:\\tmp\\appdata\\Tamsel");
  // Joined to the application-data folder, doubled backslashes removed; a name that would
  // leave the folder gives the default one.
  static std::string setting;
  // The setting is read again on each call, so the loop below only changes the string. The lambda
  // can use it without a capture because it is static.
  SetUserDataDirectorySetting([] { return setting; });
  // Leading backslashes merge with the one that joins the folders, but a leading slash stays in
  // the name. Any ".." part is refused, with either separator and even where the path would end up
  // inside, as in "a\..\b"; so is a drive letter.
  const struct {
    const char* setting;
    const char* folder;
  } names[] = {
      {"Game", "C:\\tmp\\appdata\\Game"},
      {"", "C:\\tmp\\appdata\\Tamsel"},
      {"\\Sub", "C:\\tmp\\appdata\\Sub"},
      {"\\\\Sub", "C:\\tmp\\appdata\\Sub"},
      {"/Sub", "C:\\tmp\\appdata\\/Sub"},
      {"\\Sub\\Deeper", "C:\\tmp\\appdata\\Sub\\Deeper"},
      {"\\", "C:\\tmp\\appdata\\"},
      {"Sub\\..\\..\\x", "C:\\tmp\\appdata\\Tamsel"},
      {"\\..\\x", "C:\\tmp\\appdata\\Tamsel"},
      {"a\\..\\b", "C:\\tmp\\appdata\\Tamsel"},
      {"a/../b", "C:\\tmp\\appdata\\Tamsel"},
      {"..", "C:\\tmp\\appdata\\Tamsel"},
      {"C:\\x", "C:\\tmp\\appdata\\Tamsel"},
      {"\\C:\\x", "C:\\tmp\\appdata\\Tamsel"},
      {"D:x", "C:\\tmp\\appdata\\Tamsel"},
  };
  for (const auto& n : names) {
    setting = n.setting;
    EXPECT_EQ(GetUserDataDirectory(), n.folder) << n.setting;
  }
  SetUserDataDirectorySetting(nullptr);
  // Without an application-data folder there is no per-user folder, never one at the root.
  platform::SetAppDataFolderForTest("!");
  EXPECT_EQ(GetAppDataDirectory(), "");
  EXPECT_EQ(GetUserDataDirectory(), "");
  EXPECT_EQ(GetUserDataPath("save\\cfg.sav"), "");
  EXPECT_FALSE(MakeUserDataDirectory());
  platform::SetAppDataFolderForTest(nullptr);

  // An array, not a pointer to the literal, because mkdtemp writes the final name over the X's.
  char templ[] = "/tmp/tamsel-tree-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  // The same folder under its Windows name: "/tmp/x" becomes "C:\tmp\x". The helpers get this
  // form, the stream and the cleanup the other.
  std::string base = std::string("C:") + templ;
  for (char& c : base) c = c == '/' ? '\\' : c;
  std::string deep = base + "\\a\\b\\c";
  EXPECT_TRUE(CreateDirectoryTree(deep));
  EXPECT_TRUE(CreateDirectoryTree(deep));  // existing: true
  EXPECT_NE(GetFileAttributesA(deep.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(CreateDirectoryOne(""));
  // A file is no folder: neither it nor a folder below it counts as made, and it stays a file.
  std::ofstream(std::string(templ) + "/file") << "kept";
  EXPECT_FALSE(CreateDirectoryOne(base + "\\file"));
  EXPECT_FALSE(CreateDirectoryTree(base + "\\file\\below"));
  // A missing file would fail here as well, because INVALID_FILE_ATTRIBUTES has every bit set, the
  // directory bit included.
  EXPECT_EQ(GetFileAttributesA((base + "\\file").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  std::string cleanup = std::string("rm -rf ") + templ;
  EXPECT_EQ(system(cleanup.c_str()), 0);
}

// A per-user folder the setting names but the system cannot make gives way to "Tamsel".
TEST(Utility, APerUserFolderThatCannotBeMadeGivesWayToTheDefault) {
  char templ[] = "/tmp/tamsel-user-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  std::string app_data = std::string("C:") + templ;
  for (char& c : app_data) c = c == '/' ? '\\' : c;
  platform::SetAppDataFolderForTest(app_data.c_str());
  static std::string setting;
  const struct {
    const char* what;
    std::string setting;
    const char* folder;
  } cases[] = {
      {"a plain name", "Game", "Game"},
      {"a name of 300 bytes", std::string(300, 'x'), "Tamsel"},
      {"a name ending in a lone lead byte", "Sub\x81", "Tamsel"},
      {"a name leaving no room for the saves", std::string(250 - app_data.size(), 'y'), "Tamsel"},
  };
  // The last case sizes its name so that the folder's path has 251 characters: 25 for app_data, 1
  // for the backslash and 225 for the name. One name may have up to 255 bytes, so this case is
  // about the whole path, unlike the 300-byte one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setting = c.setting;
    SetUserDataDirectorySetting([] { return setting; });
    // Falling back still counts as success, so the result is true in every case;
    // IsUserDataDirectorySettingUnmade() tells the two outcomes apart. This call has to come
    // first, as it decides which folder GetUserDataDirectory() names afterwards.
    EXPECT_TRUE(MakeUserDataDirectory());
    EXPECT_EQ(GetUserDataDirectory(), app_data + "\\" + c.folder);
    EXPECT_EQ(IsUserDataDirectorySettingUnmade(), std::string(c.folder) == "Tamsel");
    EXPECT_NE(GetFileAttributesA(GetUserDataDirectory().c_str()), INVALID_FILE_ATTRIBUTES);
  }
  SetUserDataDirectorySetting(nullptr);
  platform::SetAppDataFolderForTest(nullptr);
  EXPECT_EQ(system((std::string("rm -rf ") + templ).c_str()), 0);
}

TEST(Utility, WindowsVersionCodes) {
  struct {
    DWORD platform, major, minor;
    const char* sp;
    int code;
  } cases[] = {{VER_PLATFORM_WIN32_NT, 10, 0, "", 13}, {VER_PLATFORM_WIN32_NT, 5, 1, "Service Pack 2", 9},
               {VER_PLATFORM_WIN32_NT, 6, 1, "", 12},  {VER_PLATFORM_WIN32_NT, 6, 2, "", 13},
               {VER_PLATFORM_WIN32_NT, 4, 0, "", 7},   {VER_PLATFORM_WIN32_WINDOWS, 4, 0, " C", 3},
               {VER_PLATFORM_WIN32_WINDOWS, 4, 10, " A", 5}, {VER_PLATFORM_WIN32_WINDOWS, 4, 90, "", 6},
               {VER_PLATFORM_WIN32s, 3, 1, "", 1},     {7, 1, 0, "", 0}};
  for (const auto& c : cases) {
    platform::SetVersionForTest(c.platform, c.major, c.minor, c.sp, 2);
    // No row expects -1, so reading 2 below proves that the service pack number was written.
    int sp = -1;
    EXPECT_EQ(GetWindowsVersionEx(&sp), c.code) << c.major << "." << c.minor;
    EXPECT_EQ(sp, 2);
  }
  platform::ResetVersionForTest();
  EXPECT_EQ(GetWindowsVersion(), 13);
}

TEST(Utility, CpuidReadsFlagsVendorAndBrand) {
  // The array holds EAX, EBX, ECX and EDX in that order. Leaf 0 spells the vendor in EBX, EDX,
  // ECX, which is why the middle part goes to r[3].
  platform::SetCpuidForTest([](std::uint32_t leaf, std::uint32_t r[4]) {
    r[0] = r[1] = r[2] = r[3] = 0;
    if (leaf == 0) {
      std::memcpy(&r[1], "Genu", 4);
      std::memcpy(&r[3], "ineT", 4);
      std::memcpy(&r[2], "estX", 4);
    } else if (leaf == 1) {
      r[3] = (1u << 23) | (1u << 26);
    } else if (leaf == 0x80000000u) {
      // The highest extended leaf on offer, which has to reach 0x80000004 for the three brand
      // leaves to be there.
      r[0] = 0x80000004u;
    } else if (leaf == 0x80000001u) {
      r[3] = 1u << 31;
    } else if (leaf >= 0x80000002u && leaf <= 0x80000004u) {
      // Each brand leaf carries 16 bytes, and "Test Processor 1" fills one exactly, without a
      // terminator.
      std::memcpy(r, leaf == 0x80000002u ? "Test Processor 1" : "                ", 16);
    }
    return true;
  });
  CCPUID cpu;
  // The constructor has already read the registers, so the substitute can go before the checks.
  platform::SetCpuidForTest(nullptr);
  EXPECT_EQ(cpu.GetFlags(), CCPUID::kMMX | CCPUID::kSSE2 | CCPUID::k3DNow);
  EXPECT_EQ(cpu.GetVendor(), "GenuineTestX");
  EXPECT_EQ(cpu.GetBrand().substr(0, 16), "Test Processor 1");
  EXPECT_EQ(CCPUID::GetInstance(), CCPUID::GetInstance());
}

TEST(Utility, ShellOpensOnlyWebAddresses) {
  // The safe form: only "open" with an http(s) address reaches the desktop's opener.
  struct Case {
    const char* address;
    bool openable;
  } cases[] = {
      {"http://example.test/page", true},   {"https://example.test", true},
      {"file:///etc/passwd", false},        {"http://", false},
      {"http://a b", false},                {"http://host/\n", false},
      {"-oProxyCommand=x", false},          {"javascript:alert(1)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::IsOpenableWebAddress(c.address), c.openable) << c.address;
  // Both conditions are needed: a web address with another verb is refused, and so is "open" with
  // a local path.
  EXPECT_FALSE(ShellExecuteFile("print", "http://example.test/"));
  EXPECT_FALSE(ShellExecuteFile("open", "/bin/sh"));

  // The number is what the recorded call returns. ShellExecute reports success by a value above
  // 32, so 42 passes and 32, the highest failure, does not.
  platform::RecordShellCallsForTest(42);
  EXPECT_TRUE(ShellExecuteFile("open", "http://example.test/dl"));
  platform::RecordShellCallsForTest(32);
  EXPECT_FALSE(ShellExecuteFile("open", "http://example.test/dl"));
  ASSERT_EQ(platform::RecordedShellCalls().size(), 1u);
  EXPECT_EQ(platform::RecordedShellCalls()[0].verb, "open");
  EXPECT_EQ(platform::RecordedShellCalls()[0].file, "http://example.test/dl");
  platform::StopRecordingShellCalls();
}

TEST(Utility, LocalTimeFollowsTheInjectedClock) {
  // Fixes local time to UTC, so the expected fields do not depend on the machine's zone; tzset()
  // makes the C library take it up.
  setenv("TZ", "UTC", 1);
  tzset();
  platform::UseManualClock(1000);
  platform::SetWallTimeForTest(1767225599);  // 2025-12-31 23:59:59 UTC
  int y, mo, d, h, mi, s;
  ASSERT_TRUE(GetLocalDateTime(&y, &mo, &d, &h, &mi, &s));
  EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({2025, 12, 31, 23, 59, 59}));
  // 1.5 seconds after 23:59:59 every field rolls over, and the half second is dropped. Time counts
  // from the moment the wall time was set: adding the clock's starting 1000 ms too would give
  // second 1.
  platform::AdvanceManualClock(1500);
  ASSERT_TRUE(GetLocalDateTime(&y, &mo, &d, &h, &mi, &s));
  EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({2026, 1, 1, 0, 0, 0}));
  platform::SetWallTimeForTest(-1);
  platform::UseRealClock();
  ASSERT_TRUE(GetLocalDateTime(&y, &mo, &d, &h, &mi, &s));
  EXPECT_GE(y, 2025);
}
