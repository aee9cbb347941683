/*
 * Checks reading, writing and seeking in files on disk, and the release of a shared memory
 * mapping. Each file test makes its own TempFolder, where relative names are created and found.
 * Reads and writes count whole elements, as fread and fwrite do, while positions and sizes are in
 * bytes. One CFile is often opened several times in a row, so opening must also work on an object
 * already in use.
 */
#include "files/file.h"
#include "files/file_mapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "temp_folder.h"

using namespace LumoGameSDK4th::Base::File;

namespace {
bool LastDebugLineContains(const char* text) {
  auto lines = platform::DebugOutputLines();
  return !lines.empty() && lines.back().find(text) != std::string::npos;
}

// Reads from the current position, so the whole content comes back only right after opening or
// rewinding.
std::string ReadAll(CFile& f) {
  std::string s(f.GetSize(), '\0');
  EXPECT_EQ(f.Read(s.data(), 1, static_cast<uint32_t>(s.size())), s.size());
  return s;
}
}  // namespace

TEST(LooseFile, CreateTruncatesOrAppendsAndLoadReadsBack) {
  TempFolder dir;
  CFile f;
  ASSERT_TRUE(f.Create("log.txt", true));
  EXPECT_EQ(f.Write("abc", 1, 3), 3u);
  f.Close();
  ASSERT_TRUE(f.Create("log.txt", false));  // appends
  EXPECT_EQ(f.Tell(), 3u);
  // One element of two bytes, so the result is 1 and not 2.
  EXPECT_EQ(f.Write("de", 2, 1), 1u);
  f.Close();
  ASSERT_TRUE(f.Load("LOG.TXT"));  // found whatever the letter case
  EXPECT_EQ(ReadAll(f), "abcde");
  ASSERT_TRUE(f.Create(dir.Win("log.txt").c_str(), true));
  EXPECT_EQ(f.GetSize(), 0u);
  EXPECT_EQ(f.Tell(), 0u);
}

TEST(LooseFile, ReadsWholeElementsAndNeverWraps) {
  TempFolder dir;
  dir.Write("ten.bin", "0123456789");
  CFile f;
  ASSERT_TRUE(f.Load("ten.bin"));
  char buf[16] = {};
  // With a zero count or element size nothing is read and the position stays.
  EXPECT_EQ(f.Read(buf, 4, 0), 0u);
  EXPECT_EQ(f.Read(buf, 0, 4), 0u);
  EXPECT_EQ(f.Tell(), 0u);
  // 12 bytes asked, 10 there: all 10 copied, 2 whole elements.
  EXPECT_EQ(f.Read(buf, 4, 3), 2u);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_EQ(f.Tell(), 10u);
  // Products past 32 bits must not wrap into a small read that reports every element.
  f.Rewind();
  // 2 * 0x80000001 is 0x100000002, which would wrap to 2 bytes in 32 bits. The file's 10 bytes
  // must arrive instead, as 5 elements.
  EXPECT_EQ(f.Read(buf, 2, 0x80000001u), 5u);
  f.Rewind();
  // This product is exactly 2^32 and would wrap to 0. All 10 bytes are read, though they make no
  // whole element.
  EXPECT_EQ(f.Read(buf, 0x10000, 0x10000), 0u);
  EXPECT_EQ(f.Tell(), 10u);
}

TEST(LooseFile, SeekOriginsAndClosedState) {
  TempFolder dir;
  dir.Write("f.bin", "0123456789");
  CFile f;
  EXPECT_EQ(f.GetSize(), 0u);
  EXPECT_FALSE(f.Seek(0, 0));
  ASSERT_TRUE(f.Load("f.bin"));
  // Origins are 0 for the start, 1 for the current position and 2 for the end; 3 is refused.
  EXPECT_FALSE(f.Seek(0, 3));
  EXPECT_TRUE(f.Seek(-3, 2));
  EXPECT_EQ(f.Tell(), 7u);
  EXPECT_TRUE(f.Seek(-2, 1));
  EXPECT_EQ(f.Tell(), 5u);
  EXPECT_EQ(f.Write("x", 1, 1), 0u);  // opened for reading only
  CNormalFile closed;
  // CNormalFile reports a closed file as 0xFFFFFFFF, where CFile gives 0 above.
  EXPECT_EQ(closed.GetSize(), 0xFFFFFFFFu);
}

TEST(LooseFile, FailuresAreQuietExceptCreate) {
  TempFolder dir;
  CFile f;
  EXPECT_FALSE(f.Load(""));
  EXPECT_FALSE(f.Load("missing.txt"));
  EXPECT_FALSE(f.IsOpen());
  // Emptied so that a line found below cannot be an older one.
  platform::ClearDebugOutputLines();
  EXPECT_FALSE(f.Create("no\\such\\folder\\x.txt", true));
  EXPECT_TRUE(LastDebugLineContains("[CFileImpl::Create()]"));
  EXPECT_TRUE(LastDebugLineContains("<no\\such\\folder\\x.txt>"));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.GetSize(), 0u);
  EXPECT_EQ(f.Read(nullptr, 1, 1), 0u);
  f.Close();
}

TEST(FileMapping, CloseReleasesViewMappingAndLock) {
  const char* name = "TamselFileMappingTest";
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 544, name);
  ASSERT_NE(h, nullptr);
  void* view = MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  {
    CFileMapping mapping;
    mapping.SetMapping(name, h);
    // From here the mapping object owns the view and the handle; the test keeps their values only
    // to show later that both are gone.
    mapping.SetView(view);
    ASSERT_TRUE(mapping.GetMutexSection().Enter("TamselFileMappingTestMutex"));
    mapping.Close();
    EXPECT_EQ(mapping.GetView(), nullptr);
    EXPECT_EQ(mapping.GetMapping(), nullptr);
    EXPECT_TRUE(mapping.GetName().empty());
  }
  EXPECT_FALSE(UnmapViewOfFile(view));  // already unmapped
  EXPECT_FALSE(CloseHandle(h));         // already closed
  // The lock was released: another section can take it at once.
  LumoGameSDK4th::Base::Thread::CMutexSection other;
  EXPECT_TRUE(other.Enter("TamselFileMappingTestMutex"));
  other.Leave();
}
