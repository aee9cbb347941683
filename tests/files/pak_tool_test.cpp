// Archives made by the packer program read back through CFile.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "files/file.h"
#include "temp_folder.h"

// POSIX leaves this declaration to the program. Passing environ on gives the packer the
// environment of the test.
extern char** environ;

namespace {
int RunPacker(std::vector<std::string> args) {
  // The program's path becomes argv[0]. It must go in before the pointers are taken, since
  // inserting moves the strings they point into.
  args.insert(args.begin(), TAMSEL_PAK_TOOL);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, TAMSEL_PAK_TOOL, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A packer ended by a signal gives -1, as a failed start does, which no exit code from 0 to 255
  // can be mistaken for.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Load(const char* path) {
  LumoGameSDK4th::Base::File::CFile f;
  if (!f.Load(path)) return "<fail>";
  std::string s(f.GetSize(), '\0');
  f.Read(s.data(), 1, static_cast<uint32_t>(s.size()));
  return s;
}
}  // namespace

TEST(PakTool, BothArchiveFormsReadBackMemberByMember) {
  TempFolder dir;
  dir.Write("game/Data/BG/Back.BMP", "background");
  dir.Write("game/Data/top.txt", "top level");
  dir.Write(reinterpret_cast<const char*>(u8"game/Data/立ち絵.txt"), "sjis name");
  dir.Write("game/se/click.ogg", "ogg bytes");
  ASSERT_EQ(RunPacker({"dir", dir.host() + "/game/Data"}), 0);
  ASSERT_EQ(RunPacker({"single", dir.host() + "/game/se/click.ogg"}), 0);
  ASSERT_TRUE(dir.Exists("game/Data.pak"));
  ASSERT_TRUE(dir.Exists("game/se/click111103103.pak"));
  // With the sources gone, the loads below can only be answered by the two archives.
  std::filesystem::remove_all(dir.host() + "/game/Data");
  std::filesystem::remove(dir.host() + "/game/se/click.ogg");

  EXPECT_EQ(Load("game\\data\\bg\\back.bmp"), "background");
  EXPECT_EQ(Load("game/DATA/TOP.TXT"), "top level");
  EXPECT_EQ(Load("game\\data\\立ち絵.txt"), "sjis name");  // Shift-JIS request, Shift-JIS member name
  EXPECT_EQ(Load("game\\se\\CLICK.ogg"), "ogg bytes");
  // The archive's name spells the extension's bytes, so their letter case matters there.
  EXPECT_EQ(Load("game\\se\\click.OGG"), "<fail>");
  EXPECT_EQ(Load("game\\data\\none.txt"), "<fail>");
  // A missing folder is reported by the tool's own exit code 1, not by the -1 of a run that
  // failed.
  EXPECT_EQ(RunPacker({"dir", dir.host() + "/missing"}), 1);
}
