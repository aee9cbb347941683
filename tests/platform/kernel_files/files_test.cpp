/*
 * Runs the Windows file, folder, path and shared memory calls on a POSIX host and checks the path
 * mapping in both directions. The file tests work in a fresh temporary folder that is also the
 * current folder, so relative, full Windows and host paths can be compared for one file; input is
 * mostly planted through the host and read back through the Windows calls. Drive letters live in
 * state shared by the whole process, so tests that need known letters forget them at the start and
 * the end. The shared memory tests need no folder and unlink their named objects themselves.
 */
#include "platform/kernel/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/kernel/path_translation.h"
#include "platform/kernel/shm.h"

namespace fs = std::filesystem;

namespace {
// Makes an empty folder under /tmp the current folder of each test and removes it afterwards.
class HostFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X letters, so this has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/tamsel-pf-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    host_ = tmpl;
    old_ = fs::current_path();
    fs::current_path(host_);
    ASSERT_TRUE(platform::HostPathToWindows(host_, &win_));
  }
  void TearDown() override {
    // The old folder comes back first, so that the process is not left standing in a folder that
    // has been deleted.
    fs::current_path(old_);
    fs::remove_all(host_);
  }
  // Plants a file through the host's own calls, so the input does not depend on the code under
  // test. rel is taken below host_ with forward slashes, and missing parents are made. The stream
  // is a temporary that closes at the end of its statement, so the text can be read at once.
  void Touch(const std::string& rel, const std::string& text) {
    fs::create_directories((fs::path(host_) / rel).parent_path());
    std::ofstream(fs::path(host_) / rel) << text;
  }
  // Reads a file through the Windows calls, up to 256 bytes. A failed open gives "<fail>", which
  // keeps a missing file apart from an empty one.
  std::string Slurp(const char* path) {
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<fail>";
    char buf[256];
    DWORD n = 0;
    ReadFile(h, buf, sizeof(buf), &n, nullptr);
    CloseHandle(h);
    return std::string(buf, n);
  }
  // The same folder as a host path and in its Windows form. Neither ends in a separator, so tests
  // add one before a name.
  std::string host_, win_;
  fs::path old_;
};
}  // namespace

TEST_F(HostFolder, WindowsPathsFindHostFilesIgnoringCase) {
  Touch("Data/BG/Pic.BMP", "pic");
  Touch(reinterpret_cast<const char*>(u8"日本語/名前.txt"), "jp");  // a UTF-8 host name
  const std::string sjis_dir = "\x93\xfa\x96\x7b\x8c\xea";   // 日本語
  const std::string sjis_name = "\x96\xbc\x91\x4f.txt";       // 名前.txt
  struct Case {
    std::string path;
    std::string expected;
  };
  // Case and slash style must not matter, nor the case of the drive letter. No folder data\x
  // exists, so "x\.." has to be removed from the text before the host sees the path. A drive
  // nobody was given and a network share find nothing.
  const Case cases[] = {
      {"data\\bg\\pic.bmp", "pic"},
      {"DATA/bg\\PIC.bmp", "pic"},
      {".\\data\\x\\..\\bg\\pic.bmp", "pic"},
      {win_ + "\\Data\\BG\\Pic.BMP", "pic"},
      {"c:" + win_.substr(2) + "\\data\\bg\\pic.bmp", "pic"},
      {sjis_dir + "\\" + sjis_name, "jp"},
      {"D:\\data\\bg\\pic.bmp", "<fail>"},
      {"\\\\server\\share\\pic.bmp", "<fail>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Slurp(c.path.c_str()), c.expected) << c.path;

  char cwd[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, cwd), 0u);
  EXPECT_EQ(std::string(cwd), win_);
  char full[MAX_PATH];
  char* file_part = nullptr;
  // The dot goes and ".." takes b away, leaving a\c.txt below the current folder. Neither a nor b
  // exists, so the answer comes from the text alone.
  ASSERT_GT(GetFullPathNameA("a\\.\\b\\..\\c.txt", MAX_PATH, full, &file_part), 0u);
  EXPECT_EQ(std::string(full), win_ + "\\a\\c.txt");
  EXPECT_STREQ(file_part, "c.txt");
  std::string host;
  ASSERT_TRUE(platform::TranslatePath("C:\\..\\..\\tmp", &host));
  EXPECT_EQ(host, "/tmp");  // ".." at the root stays there
  // 300 letters exceed MAX_PATH, which is 260, even before the current folder is put in front.
  EXPECT_EQ(GetFullPathNameA(std::string(300, 'a').c_str(), MAX_PATH, full, nullptr), 0u);

  char module[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
  ASSERT_GT(n, 3u);
  EXPECT_EQ(std::string(module, 3), "C:\\");
  EXPECT_NE(std::string(module).find("test_platform_files"), std::string::npos);
  // The reported name has to lead back to the running program through the same path translation.
  EXPECT_NE(GetFileAttributesA(module), INVALID_FILE_ATTRIBUTES);
}

// A folder whose host path the program cannot write gets a drive of its own: files below it are
// found through the drive, ".." stops at its root, a folder below it stays on it, and a name
// made from a path on it (a mutex) names the folder, not the letter.
TEST_F(HostFolder, FoldersWithoutAWritableNameAreGivenDrives) {
  // Letters given earlier in this process would leave fewer for the cases below.
  platform::ForgetDrivesForTest();
  // Starts at 4 bytes and grows by 61 a round: 248 after four rounds, 309 after five. Each single
  // name stays at 60 bytes, within what the host allows, so only the whole path is too long.
  std::string deep = "long";
  while (deep.size() < 300) deep += "/" + std::string(60, 'x');
  const struct {
    const char* what;
    std::string name;
    bool drive;
  } cases[] = {
      {"Shift-JIS letters", reinterpret_cast<const char*>(u8"日本語"), false},
      {"accented Latin", reinterpret_cast<const char*>(u8"donn\u00e9es"), true},
      {"simplified Chinese", reinterpret_cast<const char*>(u8"\u5f20\u4f1f"), true},
      {"an emoji", reinterpret_cast<const char*>(u8"\U0001F3AE"), true},
      {"bytes that are not UTF-8", "x\xff\xfe", true},
      {"a backslash", "a\\b", true},
      {"a colon", "a:b", true},
      {"a path of over 300 bytes", deep, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = host_ + "/" + c.name;
    Touch(c.name + "/cfg/init.ini", "ini");
    std::string win;
    ASSERT_TRUE(platform::HostFolderToWindows(folder, &win));
    if (!c.drive) {
      EXPECT_EQ(win, win_ + "\\\x93\xfa\x96\x7b\x8c\xea");  // the same letters in Shift-JIS
      continue;
    }
    // A drive's form is just its root, such as D:\, with the backslash included; names below it
    // are appended without another one.
    ASSERT_EQ(win.size(), 3u) << win;
    EXPECT_TRUE(win[0] >= 'D' && win[0] <= 'Z' && win.substr(1) == ":\\") << win;
    std::string again;
    // Asking again, now with a slash at the end, must find the letter already given and not use up
    // a second.
    ASSERT_TRUE(platform::HostFolderToWindows(folder + "/", &again));
    EXPECT_EQ(again, win);
    EXPECT_EQ(Slurp((win + "cfg\\init.ini").c_str()), "ini");
    EXPECT_EQ(Slurp((win + "..\\..\\cfg\\INIT.ini").c_str()), "ini");  // ".." stops at the root
    ASSERT_TRUE(platform::HostFolderToWindows(folder + "/cfg", &again));
    EXPECT_EQ(again, win + "cfg");
    ASSERT_TRUE(platform::HostPathToWindows(folder + "/cfg/init.ini", &again));
    EXPECT_EQ(again, win + "cfg\\init.ini");
    // Started from there: the current folder and paths relative to it.
    fs::current_path(folder + "/cfg");
    char buffer[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, buffer), 0u);
    // The current folder was changed through the host, so its Windows form has to be worked out
    // from the host path and the drive given to its parent.
    EXPECT_EQ(std::string(buffer), win + "cfg");
    ASSERT_GT(GetFullPathNameA("..\\cfg\\init.ini", MAX_PATH, buffer, nullptr), 0u);
    EXPECT_EQ(std::string(buffer), win + "cfg\\init.ini");
    EXPECT_EQ(Slurp("init.ini"), "ini");
    fs::current_path(host_);
  }

  // Two programs give the same letter to two folders: their mutexes stay two.
  platform::ForgetDrivesForTest();
  std::string win;
  ASSERT_TRUE(platform::HostFolderToWindows(host_ + "/x\xff\xfe", &win));
  HANDLE first = CreateMutexA(nullptr, TRUE, (win + "TAMSEL").c_str());
  ASSERT_NE(first, nullptr);
  platform::ForgetDrivesForTest();
  std::string other;
  ASSERT_TRUE(platform::HostFolderToWindows(host_ + "/a:b", &other));
  // The case depends on this: with different letters the two mutex names would differ as text
  // anyway and the check below would prove nothing.
  EXPECT_EQ(other, win);
  HANDLE second = CreateMutexA(nullptr, TRUE, (other + "TAMSEL").c_str());
  // Success, and not ERROR_ALREADY_EXISTS, shows that a new mutex was made while the first was
  // still open.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(second);
  CloseHandle(first);

  // Every letter given: another such folder has no name, and says so.
  platform::ForgetDrivesForTest();
  bool refused = false;
  // D to Z are 23 letters, so i from 0 to 22 each get one and i = 23 is the first refusal. The
  // names are not UTF-8, so each needs a drive, and the folders need not exist. The limit of 30
  // ends the loop if no refusal comes.
  for (int i = 0; i < 30 && !refused; ++i) {
    refused = !platform::HostFolderToWindows(host_ + "/x\xff" + std::to_string(i), &win);
    EXPECT_EQ(refused, i == 'Z' - 'D' + 1) << i;
  }
  EXPECT_TRUE(refused);
  platform::ForgetDrivesForTest();
}

// A folder whose name ends in a character whose second Shift-JIS byte is 0x5C keeps that byte
// in every form of its path: the current folder, full paths in it, and a file's path below it,
// on C: and below a drive.
TEST_F(HostFolder, ATrailByte0x5CIsNoSeparator) {
  platform::ForgetDrivesForTest();
  const std::string korean = reinterpret_cast<const char*>(u8"게임");
  std::string drive;
  // The Korean name has no Shift-JIS form, so its folder gets a drive; with all letters just
  // forgotten that is D:, which the last case below is written for.
  ASSERT_TRUE(platform::HostFolderToWindows(host_ + "/" + korean, &drive));
  ASSERT_EQ(drive, "D:\\");
  // The host side is UTF-8 and the Windows side Shift-JIS, where a plain search for the backslash
  // byte would also stop at the second half of ソ, 能 or 表.
  const struct {
    std::string host;     // below the test's folder
    std::string windows;  // its form
  } cases[] = {
      {reinterpret_cast<const char*>(u8"表示ソ"), win_ + "\\表示ソ"},  // ...0x83 0x5C
      {reinterpret_cast<const char*>(u8"機能"), win_ + "\\機能"},      // ...0x94 0x5C
      {reinterpret_cast<const char*>(u8"ソフト"), win_ + "\\ソフト"},  // 0x5C inside
      {reinterpret_cast<const char*>(u8"a/表"), win_ + "\\a\\表"},     // 0x95 0x5C alone
      {korean + reinterpret_cast<const char*>(u8"/表示ソ"), "D:\\表示ソ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windows);
    const std::string folder = host_ + "/" + c.host;
    Touch(c.host + "/cfg/init.ini", "ini");
    std::string form;
    ASSERT_TRUE(platform::HostFolderToWindows(folder, &form));
    EXPECT_EQ(form, c.windows);
    // No file of this name is made here: the form is built from the path and needs only the
    // separator put after the folder's last character.
    ASSERT_TRUE(platform::HostPathToWindows(folder + "/tamsel", &form));  // the module's name
    EXPECT_EQ(form, c.windows + "\\tamsel");
    ASSERT_TRUE(platform::TranslatePath(c.windows + "\\cfg\\init.ini", &form));
    EXPECT_EQ(form, folder + "/cfg/init.ini");
    fs::current_path(folder);
    char buffer[MAX_PATH];
    char* file_part = nullptr;
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, buffer), 0u);
    EXPECT_EQ(std::string(buffer), c.windows);
    ASSERT_GT(GetFullPathNameA("cfg\\init.ini", MAX_PATH, buffer, &file_part), 0u);
    EXPECT_EQ(std::string(buffer), c.windows + "\\cfg\\init.ini");
    // The file part begins after the last real separator, wherever a 0x5C byte stands in the
    // folder's name.
    EXPECT_STREQ(file_part, "init.ini");
    ASSERT_GT(GetFullPathNameA(".\\", MAX_PATH, buffer, nullptr), 0u);  // its separator is added
    // A check that only looks whether the last byte is 0x5C would find one in 表示ソ and leave the
    // separator out.
    EXPECT_EQ(std::string(buffer), c.windows + "\\");
    EXPECT_EQ(Slurp("cfg\\init.ini"), "ini");
    fs::current_path(host_);
  }
  platform::ForgetDrivesForTest();
}

// ".." in a host folder is resolved before the folder is given a form, so it never becomes the
// ".." of a drive; in a program path ".." stops at a drive's root, from the drive's name or from
// a current folder on the drive alike.
TEST_F(HostFolder, DotDotOfAHostFolderIsResolvedAndStopsAtADrivesRoot) {
  platform::ForgetDrivesForTest();
  const std::string korean = reinterpret_cast<const char*>(u8"게임");
  const std::string game = host_ + "/" + korean;
  // Three files share the name x but hold different text, so what is read tells which folder a
  // path really reached.
  Touch(korean + "/sub/x", "in sub");
  Touch(korean + "/x", "at the drive's root");
  Touch("x", "above the drive");
  std::string form;
  // The path leaves the Korean folder again, so it needs no drive. Were that folder given its form
  // first, ".." would stop at the drive's root and data would land on the drive.
  ASSERT_TRUE(platform::HostFolderToWindows(game + "/../data", &form));  // before any drive
  EXPECT_EQ(form, win_ + "\\data");
  ASSERT_TRUE(platform::HostFolderToWindows(game, &form));
  ASSERT_EQ(form, "D:\\");
  // Paths that leave the folder get their C: form, and one that goes out and comes back in, like
  // the fourth, stays on D:.
  const struct {
    std::string host;
    std::string windows;
  } folders[] = {
      {game + "/../data", win_ + "\\data"},
      {game + "/..", win_},
      {game + "/./sub/../data", "D:\\data"},
      {game + "/../" + korean + "/sub/", "D:\\sub"},
      {"/../..", "C:\\"},
  };
  for (const auto& f : folders) {
    ASSERT_TRUE(platform::HostFolderToWindows(f.host, &form)) << f.host;
    EXPECT_EQ(form, f.windows) << f.host;
  }
  ASSERT_TRUE(platform::HostPathToWindows(game + "/../tamsel", &form));
  EXPECT_EQ(form, win_ + "\\tamsel");
  std::string none;
  EXPECT_FALSE(platform::DriveHostRoot('E', &none));  // no other folder was given one

  // The current folder is now D:\sub. From there "..\..\x" reaches the root with its first step
  // and stays there with the second, giving D:\x; the host alone would climb on and read the file
  // above the drive.
  fs::current_path(game + "/sub");
  const struct {
    const char* path;
    const char* full;
    const char* text;
  } paths[] = {
      {"..\\..\\x", "D:\\x", "at the drive's root"},
      {"D:\\..\\..\\x", "D:\\x", "at the drive's root"},
      {"..\\..\\..\\sub\\x", "D:\\sub\\x", "in sub"},
      {"x", "D:\\sub\\x", "in sub"},
  };
  for (const auto& p : paths) {
    char buffer[MAX_PATH];
    ASSERT_GT(GetFullPathNameA(p.path, MAX_PATH, buffer, nullptr), 0u) << p.path;
    EXPECT_EQ(std::string(buffer), p.full) << p.path;
    EXPECT_EQ(Slurp(p.path), p.text) << p.path;
  }
  fs::current_path(host_);
  platform::ForgetDrivesForTest();
}

TEST_F(HostFolder, CreateReadWriteSeek) {
  HANDLE h = CreateFileA("new.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello", 5, &n, nullptr));
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(GetFileSize(h, nullptr), 5u);
  // Two bytes back from the end of five is position 3, so the next read asks for 8 bytes and gets
  // the remaining 2.
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 3u);
  char buf[8] = {};
  ASSERT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "lo");
  ASSERT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  EXPECT_EQ(n, 0u);  // the end: success with 0 bytes
  EXPECT_EQ(SetFilePointer(h, -10, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  // Moving by 0 from the current position only reports it: still 5, where the reads ended.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 5u);  // unchanged by the failure
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));  // a closed handle is refused
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Folders are found but never opened as files.
  fs::create_directories(host_ + "/sub");
  EXPECT_EQ(CreateFileA("sub", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  WIN32_FIND_DATAA data;
  // A name without a wildcard matches one entry at most. Case is ignored, and the name given back
  // is spelled as on the host.
  HANDLE f = FindFirstFileA("SUB", &data);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_STREQ(data.cFileName, "sub");
  EXPECT_FALSE(FindNextFileA(f, &data));
  EXPECT_TRUE(FindClose(f));
  EXPECT_EQ(FindFirstFileA("nothing", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileAttributesA("new.bin"), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(HostFolder, FoldersMovesAndDeletes) {
  EXPECT_TRUE(CreateDirectoryA("a", nullptr));
  // The host itself could hold both a and A, so the refusal has to come from a lookup that ignores
  // case.
  EXPECT_FALSE(CreateDirectoryA("A", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Only the last folder of a path is made; the missing parent x is an error of its own kind.
  EXPECT_FALSE(CreateDirectoryA("x\\y", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  Touch("a/one.txt", "1");
  Touch("a/two.txt", "2");
  EXPECT_FALSE(MoveFileA("a\\one.txt", "a\\two.txt"));  // the target exists
  EXPECT_EQ(Slurp("a\\two.txt"), "2");
  EXPECT_TRUE(MoveFileExA("a\\one.txt", "a\\TWO.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Slurp("a\\two.txt"), "1");
  EXPECT_FALSE(fs::exists(host_ + "/a/TWO.txt"));  // replaced under its existing spelling
  // The folder still holds two.txt, so it is kept; once that file is deleted the same call
  // succeeds.
  EXPECT_FALSE(RemoveDirectoryA("a"));
  EXPECT_TRUE(DeleteFileA("a\\two.txt"));
  EXPECT_TRUE(RemoveDirectoryA("a"));
  EXPECT_TRUE(SetCurrentDirectoryA(win_.c_str()));
}

TEST(SharedMemory, NamedBlocksAreSharedAndOwnerOnly) {
  const char* name = "TamselTestMapping";
  std::string object = platform::SharedMemoryObjectName(name);
  // Clears a block left by an interrupted run, which would make the first creation below report
  // ERROR_ALREADY_EXISTS.
  shm_unlink(object.c_str());
  HANDLE a = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 544, name);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // A second creation under the same name still returns a handle; only the last error tells that
  // the block was there, so it is read before any other call.
  HANDLE b = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 544, name);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // A length of 0 maps the whole block, which is why byte 543, the last of the 544, can be read.
  auto* va = static_cast<char*>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  auto* vb = static_cast<char*>(MapViewOfFile(b, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(va, nullptr);
  ASSERT_NE(vb, nullptr);
  EXPECT_EQ(va[543], 0);
  std::strcpy(va + 4, "script.txt");
  EXPECT_STREQ(vb + 4, "script.txt");
  int fd = shm_open(object.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  close(fd);
  EXPECT_TRUE(UnmapViewOfFile(va));
  EXPECT_TRUE(UnmapViewOfFile(vb));
  // The address was released above, so a second release must fail.
  EXPECT_FALSE(UnmapViewOfFile(va));
  CloseHandle(a);
  CloseHandle(b);
  shm_unlink(object.c_str());

  // A block that someone else could read or write is refused.
  fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 544), 0);
  // The mode given to shm_open is cut by the process's umask, so the open permissions are set
  // explicitly.
  ASSERT_EQ(fchmod(fd, 0666), 0);
  close(fd);
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 544, name), nullptr);
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name), nullptr);
  shm_unlink(object.c_str());
}

// Shared blocks and named mutexes of one namespace never meet those of another.
TEST(SharedMemory, NamespacesKeepNamedBlocksAndMutexesApart) {
  const char* name = "TamselNamespaceTest";
  // Copied into a string because setenv below may change what the getenv pointer refers to.
  const std::string mine = std::getenv("TAMSEL_IPC_NAMESPACE") != nullptr ? std::getenv("TAMSEL_IPC_NAMESPACE") : "";
  const std::string other = mine + "-other";
  HANDLE block = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 544, name);
  ASSERT_NE(block, nullptr);
  HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
  ASSERT_NE(mutex, nullptr);
  const std::string mine_object = platform::SharedMemoryObjectName(name);
  ASSERT_EQ(setenv("TAMSEL_IPC_NAMESPACE", other.c_str(), 1), 0);
  EXPECT_NE(platform::SharedMemoryObjectName(name), mine_object);
  // Same name and size as the block still open above; only the namespace differs, so it must count
  // as new.
  HANDLE other_block = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 544, name);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE other_mutex = CreateMutexA(nullptr, TRUE, name);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // The object's name depends on the current namespace, so this block is unlinked before the
  // variable is set back.
  shm_unlink(platform::SharedMemoryObjectName(name).c_str());
  ASSERT_EQ(setenv("TAMSEL_IPC_NAMESPACE", mine.c_str(), 1), 0);
  // Back in the first namespace the earlier block and mutex, still held open, must be found again.
  // If the variable was unset at the start it is empty now, and both have to mean the same
  // namespace.
  HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 544, name);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE mutex_again = CreateMutexA(nullptr, FALSE, name);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  for (HANDLE h : {block, mutex, other_block, other_mutex, again, mutex_again}) CloseHandle(h);
  shm_unlink(mine_object.c_str());
}
