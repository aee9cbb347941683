/*
 * Tests the archive layer from the packed block up to the path lookup behind CFile. The pak writer
 * builds archives in memory, some are then damaged field by field, and TempFolder puts them on
 * disk, where LoadText asks for members by ordinary game paths. TempFolder also makes its folder
 * the current one, so it has to exist before a relative path is loaded. Refusals show as "<fail>"
 * and, in some tests, as debug output lines; that list keeps growing until it is cleared, so a
 * test clears it before judging its content.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/compress_file.h"
#include "files/file.h"
#include "files/pak_format.h"
#include "files/pak_writer.h"
#include "files/zip.h"
#include "platform/kernel/kernel.h"
#include "temp_folder.h"

using namespace LumoGameSDK4th::Base::File;

namespace {

// EXPECT records a failed build without stopping the test, so the caller then works on whatever
// bytes were left in out.
std::vector<uint8_t> DirectoryArchive(const std::vector<pak::Member>& members) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(pak::BuildDirectoryArchive(members, &out));
  return out;
}

std::vector<uint8_t> SingleArchive(const std::string& name, const std::string& data) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(pak::BuildSingleFileArchive(name, Bytes(data), &out));
  return out;
}

// The content of a path through CFile, or "<fail>".
std::string LoadText(const std::string& path) {
  CFile f;
  if (!f.Load(path.c_str())) return "<fail>";
  std::string s(f.GetSize(), '\0');
  // With an item size of 1, Read returns a byte count. "<short>" keeps a file that loads but
  // delivers less than its size apart from one that is refused.
  if (f.Read(s.data(), 1, static_cast<uint32_t>(s.size())) != s.size()) return "<short>";
  return s;
}

}  // namespace

TEST(Zip, PacksAndUnpacksWithScrambledHead) {
  for (size_t size : {1u, 2u, 31u, 200u, 70000u}) {
    std::vector<uint8_t> data(size);
    // The i >> 8 term moves the pattern on by one every 256 bytes (byte 0 is 0, byte 256 is 1), so
    // data taken from the wrong 256-byte stretch does not compare equal.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    std::vector<uint8_t> block;
    ASSERT_TRUE(pak::PackBlock(data, &block));
    // Four bytes of trailer and at least one byte of packed data.
    ASSERT_GE(block.size(), 5u);
    // Undoing the scramble shows the trailer, which the scramble covers for short blocks.
    std::vector<uint8_t> plain = block;
    // The scramble is its own inverse: the same call with the same length hides and restores. It
    // runs on a copy because CZip below expects the block still scrambled.
    pak::ScrambleBlock(plain.data(), static_cast<uint32_t>(plain.size()));
    // The last four bytes of a block hold the unpacked size, here 70000 for the largest case,
    // which would not fit in 16 bits.
    EXPECT_EQ(pak::ReadU32(plain.data() + plain.size() - 4), size);
    if (block.size() <= 32) {
      EXPECT_NE(block, plain);
    }
    CZip zip;
    zip.SetCompressedData(block.data(), static_cast<uint32_t>(block.size()));
    ASSERT_TRUE(zip.Uncompress()) << size;
    EXPECT_EQ(std::vector<uint8_t>(zip.GetData(), zip.GetData() + zip.GetSize()), data);
  }
  // Compress refuses empty input instead of making a block of size 0.
  CZip empty;
  empty.SetData("", 0);
  EXPECT_FALSE(empty.Compress());
}

TEST(Zip, RejectsBlocksThatCannotBeOurs) {
  std::vector<uint8_t> good;
  ASSERT_TRUE(pak::PackBlock(Bytes("hello hello hello"), &good));
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
  };
  std::vector<Case> cases = {{"three bytes", {1, 2, 3}}, {"garbage", Bytes("not a zlib stream at all")}};
  std::vector<uint8_t> huge = good;
  // The forged size goes in between two scrambles. Where the scramble covers the trailer, a value
  // written straight into the block would come out as another number when read.
  pak::ScrambleBlock(huge.data(), static_cast<uint32_t>(huge.size()));
  pak::WriteU32(huge.data() + huge.size() - 4, 0xFFFFFFFFu);
  pak::ScrambleBlock(huge.data(), static_cast<uint32_t>(huge.size()));
  cases.push_back({"trailer 0xFFFFFFFF", huge});
  // Six bytes are the whole four-byte trailer and the last two bytes of the packed data, so
  // neither a true size nor a complete stream is left.
  std::vector<uint8_t> cut(good.begin(), good.end() - 6);
  cases.push_back({"cut short", cut});
  for (Case& c : cases) {
    CZip zip;
    zip.SetCompressedData(c.block.data(), static_cast<uint32_t>(c.block.size()));
    EXPECT_FALSE(zip.Uncompress()) << c.what;
    // A failed Uncompress leaves no partial output: the data pointer is null.
    EXPECT_EQ(zip.GetData(), nullptr) << c.what;
  }
}

TEST(PakArchive, MembersMatchLowerCasedWithEitherSeparator) {
  TempFolder dir;
  // A folder in the path stands for the archive and the rest for the member: data\bg\a.bmp is
  // member bg\a.bmp of data.pak. Case may differ on both sides, and a doubled separator in the
  // request counts as one.
  dir.Write("data.pak", DirectoryArchive({{"BG\\A.BMP", Bytes("upper")},
                                          {"bg/b.bmp", Bytes("slash")},
                                          {"bg/sub\\c.bmp", Bytes("mixed")},
                                          {"top.txt", Bytes("top")}}));
  struct Case {
    std::string request;
    std::string expected;
  };
  const Case cases[] = {
      {"data\\bg\\a.bmp", "upper"},
      {"data/bg/a.bmp", "upper"},
      {"DATA\\BG\\B.BMP", "slash"},
      {"data\\bg\\\\b.bmp", "slash"},
      {"data\\top.txt", "top"},
      {"data\\bg\\sub\\c.bmp", "<fail>"},  // a stored name mixing separators is never found
      {"data\\missing.txt", "<fail>"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadText(c.request), c.expected) << c.request;
  EXPECT_EQ(LoadText(dir.Win("data\\bg\\a.bmp")), "upper");
}

TEST(PakArchive, ClimbsToTheFirstExistingArchiveOnly) {
  TempFolder dir;
  // The search runs from the innermost folder outwards. For game\data\bg\a.bmp, game\data\bg.pak
  // with member a.bmp comes before game\data.pak with member bg\a.bmp.
  dir.Write("game/data.pak", DirectoryArchive({{"bg\\a.bmp", Bytes("outer")}, {"bg\\b.bmp", Bytes("outer b")}}));
  EXPECT_EQ(LoadText("game\\data\\bg\\a.bmp"), "outer");
  // An archive further in that lacks the member ends the search.
  dir.Write("game/data/bg.pak", DirectoryArchive({{"a.bmp", Bytes("inner")}}));
  EXPECT_EQ(LoadText("game\\data\\bg\\a.bmp"), "inner");
  EXPECT_EQ(LoadText("game\\data\\bg\\b.bmp"), "<fail>");
}

TEST(PakArchive, LoadPrefersLooseThenOneFileThenDirectoryArchive) {
  TempFolder dir;
  dir.Write("data.pak", DirectoryArchive({{"x.txt", Bytes("directory")}}));
  // The digits are the extension's bytes in decimal: t is 116, x is 120, t is 116. All three
  // sources exist at first and are then taken away from the most preferred down.
  dir.Write("data/x116120116.pak", SingleArchive("X.TXT", "one-file"));
  dir.Write("data/x.txt", "loose");
  EXPECT_EQ(LoadText("data\\x.txt"), "loose");
  std::filesystem::remove(dir.host() + "/data/x.txt");
  EXPECT_EQ(LoadText("data\\x.txt"), "one-file");
  // A one-file archive that names another file is not used.
  dir.Write("data/x116120116.pak", SingleArchive("y.txt", "other"));
  // Unlike a directory archive that lacks the member, a one-file archive with the wrong name
  // inside does not end the search, so data.pak still answers.
  EXPECT_EQ(LoadText("data\\x.txt"), "directory");
  // A folder of that name stops the search: it is found, but cannot be read.
  std::filesystem::create_directories(dir.host() + "/data/x.txt");
  EXPECT_EQ(LoadText("data\\x.txt"), "<fail>");
}

TEST(PakArchive, OneFileArchiveNames) {
  EXPECT_EQ(CZipSingleFile::ArchiveName("C:\\game\\bg\\a.bmp"), "C:\\game\\bg\\a98109112.pak");
  EXPECT_EQ(CZipSingleFile::ArchiveName("C:\\game\\v.ogg"), "C:\\game\\v111103103.pak");
  // Bytes are printed as signed values: 0x83 is 131 - 256 = -125 and x is 120, which gives
  // b-125120.pak. Unsigned printing would give b131120.pak, a different file.
  EXPECT_EQ(CZipSingleFile::ArchiveName("C:\\game\\b.\x83x"), "C:\\game\\b-125120.pak");
}

TEST(PakArchive, MemberReadsFromMemory) {
  TempFolder dir;
  dir.Write("d.pak", DirectoryArchive({{"m.bin", Bytes("0123456789")}}));
  CFile f;
  ASSERT_TRUE(f.Load("d\\m.bin"));
  EXPECT_EQ(f.GetSize(), 10u);
  char buf[16] = {};
  // Ten bytes hold two whole items of four, so the result is 2, yet the remaining two bytes are
  // copied as well and the position ends at 10.
  EXPECT_EQ(f.Read(buf, 4, 3), 2u);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_EQ(f.Read(buf, 1, 1), 0u);
  f.Rewind();
  // The product is 0x100000002. Cut to 32 bits it would be 2, and the read would return 1 item
  // instead of the 5 that are there.
  EXPECT_EQ(f.Read(buf, 2, 0x80000001u), 5u);  // no 32-bit wrap
  // Origin 2 counts from the end. A position past the end is accepted (10 + 100 = 110) and reads
  // there give 0; -4 leads to position 6, and an unknown origin is refused.
  EXPECT_TRUE(f.Seek(100, 2));
  EXPECT_EQ(f.Tell(), 110u);
  EXPECT_EQ(f.Read(buf, 1, 1), 0u);
  EXPECT_TRUE(f.Seek(-4, 2));
  EXPECT_EQ(f.Read(buf, 1, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_FALSE(f.Seek(0, 3));

  platform::ClearDebugOutputLines();
  EXPECT_EQ(f.Write("x", 1, 1), 0u);
  auto lines = platform::DebugOutputLines();
  // ASSERT, because back() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("CCompressFileBase::Write()"), std::string::npos);
  CZipArchiveFile member;
  EXPECT_FALSE(member.Create("x", true));
  EXPECT_NE(platform::DebugOutputLines().back().find("CCompressFileBase::Create()"), std::string::npos);
}

namespace {
// Offsets and lengths are stored XORed with a key made from the member's name. Applying the key
// here makes the reader decode exactly value; at must leave room for four bytes.
void PatchMasked(std::vector<uint8_t>* archive, size_t at, const std::string& name, uint32_t value) {
  pak::WriteU32(archive->data() + at, value ^ pak::MaskKey(name.c_str()));
}
}  // namespace

TEST(PakArchive, SizesFromTheFileAreCheckedBeforeUse) {
  TempFolder dir;
  const std::string name = "m.txt";  // n = 6 with the NUL
  const std::vector<uint8_t> good_dir = DirectoryArchive({{name, Bytes("member text")}});
  const std::vector<uint8_t> good_single = SingleArchive(name, "member text");
  const size_t dir_entry = pak::kHeaderSize;  // the first entry
  // A directory entry is a four-byte name length, the name with its NUL, the offset and the
  // length. For m.txt the offset stands 4 + 6 = 10 bytes into the entry and the length at 14.
  const size_t dir_offset_at = dir_entry + 4 + name.size() + 1;
  // A one-file archive keeps the name length in its header, so the name follows the header
  // directly.
  const size_t single_offset_at = pak::kHeaderSize + name.size() + 1;

  struct Case {
    const char* what;
    bool single;
    std::vector<uint8_t> archive;
  };
  std::vector<Case> cases;
  auto dir_case = [&](const char* what, auto patch) {
    // Each patch gets its own copy, so one case's damage does not carry over to the next.
    std::vector<uint8_t> a = good_dir;
    patch(&a);
    cases.push_back({what, false, a});
  };
  auto single_case = [&](const char* what, auto patch) {
    std::vector<uint8_t> a = good_single;
    patch(&a);
    cases.push_back({what, true, a});
  };
  // Offset plus 0xFFFFFFFF wraps in 32 bits to offset - 1, so a bounds check on the plain sum
  // would let it through.
  dir_case("member length 0xFFFFFFFF", [&](auto* a) { PatchMasked(a, dir_offset_at + 4, name, 0xFFFFFFFFu); });
  // The block starts inside the file, two bytes before its end, but its unchanged length runs past
  // it.
  dir_case("member past the end", [&](auto* a) {
    PatchMasked(a, dir_offset_at, name, static_cast<uint32_t>(a->size() - 2));
  });
  // Three bytes cannot even hold the four-byte trailer.
  dir_case("three-byte block", [&](auto* a) { PatchMasked(a, dir_offset_at + 4, name, 3); });
  dir_case("directory size past the end", [&](auto* a) { pak::WriteU32(a->data() + pak::kMagicSize, 0x7FFFFFFF); });
  dir_case("name length 1000", [&](auto* a) { pak::WriteU32(a->data() + dir_entry, 1000); });
  // The directory size is set to exactly one entry, 4 + 6 + 8 = 18 bytes, and the file ends there,
  // so a reader looking for the closing entry has nothing left to read.
  dir_case("no terminating entry", [&](auto* a) {
    pak::WriteU32(a->data() + pak::kMagicSize, static_cast<uint32_t>(4 + name.size() + 1 + 8));
    a->resize(pak::kHeaderSize + 4 + name.size() + 1 + 8);
  });
  // The block is located by decoding its offset and length, and both scrambles must use that same
  // length, or the rest of the block would be damaged too.
  dir_case("trailer 0xFFFFFFFF", [&](auto* a) {
    uint32_t off = pak::ReadU32(a->data() + dir_offset_at) ^ pak::MaskKey(name.c_str());
    uint32_t len = pak::ReadU32(a->data() + dir_offset_at + 4) ^ pak::MaskKey(name.c_str());
    uint8_t* block = a->data() + off;
    pak::ScrambleBlock(block, len);
    pak::WriteU32(block + len - 4, 0xFFFFFFFFu);
    pak::ScrambleBlock(block, len);
  });
  dir_case("wrong magic", [&](auto* a) { (*a)[9] = 'S'; });
  dir_case("truncated", [&](auto* a) { a->resize(a->size() - 3); });
  single_case("name length 0", [&](auto* a) { pak::WriteU32(a->data() + pak::kMagicSize, 0); });
  single_case("name length 1000", [&](auto* a) { pak::WriteU32(a->data() + pak::kMagicSize, 1000); });
  single_case("member length 0xFFFFFFFF", [&](auto* a) { PatchMasked(a, single_offset_at + 4, name, 0xFFFFFFFFu); });
  // Adding a length of 16 or more to this offset wraps past zero in 32 bits.
  single_case("offset past the end", [&](auto* a) { PatchMasked(a, single_offset_at, name, 0xFFFFFFF0u); });
  single_case("truncated", [&](auto* a) { a->resize(a->size() - 1); });

  {  // both well-formed archives load
    // Without these two loads, a "<fail>" below could come from a wrong path or archive name and
    // prove nothing about the damage.
    dir.Write("d.pak", good_dir);
    EXPECT_EQ(LoadText("d\\m.txt"), "member text");
    std::filesystem::remove(dir.host() + "/d.pak");
    dir.Write("s/m116120116.pak", good_single);
    EXPECT_EQ(LoadText("s\\m.txt"), "member text");
  }
  for (const Case& c : cases) {
    // remove_all accepts a path that does not exist, so both forms can be cleared whichever one
    // the last case wrote.
    std::filesystem::remove_all(dir.host() + "/d.pak");
    std::filesystem::remove_all(dir.host() + "/s");
    if (c.single) {
      dir.Write("s/m116120116.pak", c.archive);
      EXPECT_EQ(LoadText("s\\m.txt"), "<fail>") << c.what;
    } else {
      dir.Write("d.pak", c.archive);
      EXPECT_EQ(LoadText("d\\m.txt"), "<fail>") << c.what;
    }
  }
}

// A damaged archive is named in one line (the member's own failure names only the member);
// reading it again adds no line, and a member a sound archive lacks adds none either.
TEST(PakArchive, ADamagedArchiveIsNamedOnceInALine) {
  const std::string name = "m.txt";
  const std::vector<uint8_t> good_dir = DirectoryArchive({{name, Bytes("member text")}});
  const std::vector<uint8_t> good_single = SingleArchive(name, "member text");
  const struct {
    const char* what;
    bool single;
    size_t keep;       // bytes kept of the archive (0: all)
    size_t patch_at;   // a byte set to 'S' (0: none)
  } kCases[] = {
      {"wrong magic", false, 0, 9},
      {"truncated member", false, good_dir.size() - 3, 0},
      {"truncated directory", false, pak::kHeaderSize + 2, 0},
      {"wrong magic", true, 0, 1},
      {"truncated member", true, good_single.size() - 1, 0},
  };
  platform::SetDebugOutputEcho(false);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + (c.single ? " (one-file)" : ""));
    TempFolder dir;
    std::vector<uint8_t> archive = c.single ? good_single : good_dir;
    if (c.keep != 0) archive.resize(c.keep);
    if (c.patch_at != 0) archive[c.patch_at] = 'S';
    const std::string file = c.single ? "s/m116120116.pak" : "s.pak";
    dir.Write(file, archive);
    platform::ClearDebugOutputLines();
    EXPECT_EQ(LoadText("s\\m.txt"), "<fail>");
    // The second load must fail like the first, but the count below still allows only one line for
    // both.
    EXPECT_EQ(LoadText("s\\m.txt"), "<fail>");
    const std::vector<std::string> lines = platform::DebugOutputLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.single ? "s\\m116120116.pak>" : "s.pak>"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("m.txt]"), std::string::npos) << lines[0];
  }
  TempFolder dir;
  dir.Write("s.pak", good_dir);
  platform::ClearDebugOutputLines();
  EXPECT_EQ(LoadText("s\\missing.txt"), "<fail>");
  EXPECT_TRUE(platform::DebugOutputLines().empty());
  platform::SetDebugOutputEcho(true);
}

TEST(FastMemoryCopy, CopiesExactlyTheBytesAtAnyAlignment) {
  // The lengths lie on both sides of 64 and 65536, where copying in blocks would leave a
  // remainder, and include 0, which must write nothing.
  for (size_t n : {0u, 1u, 63u, 64u, 65536u, 65537u, 300000u}) {
    for (size_t misalign : {0u, 3u, 13u}) {
      // The 32 spare bytes cover the start offsets (7 in src, at most 13 in dst) and leave at
      // least 19 bytes of 0xEE behind the copy to reveal an overrun.
      std::vector<uint8_t> src(n + 32), dst(n + 32, 0xEE);
      for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
      FastMemoryCopy(dst.data() + misalign, src.data() + 7, n);
      for (size_t i = 0; i < dst.size(); ++i) {
        uint8_t want = (i >= misalign && i < misalign + n) ? src[i - misalign + 7] : 0xEE;
        if (dst[i] != want) {
          ADD_FAILURE() << "n=" << n << " misalign=" << misalign << " byte " << i;
          // One report for each combination is enough; a wrong copy could otherwise log hundreds
          // of thousands of bytes.
          break;
        }
      }
    }
  }
}
