/*
 * Checks the archive that carries values to and from a byte buffer, first in memory and then
 * through files. One Transfer call serves both directions: it appends while storing and reads at
 * the cursor while loading. Record uses that to write and read all its fields with a single
 * function, and the file tests compare records by the bytes they produce. Much of the rest is
 * about damaged input, where lengths and counts read from the buffer must not be believed. Tests
 * that touch the disk keep a TempFolder alive throughout, because bare names such as "good.sav"
 * end up in it.
 */
#include "files/archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/kernel/files.h"
#include "temp_folder.h"

using namespace LumoGameSDK4th::Base::File;

namespace {

// A record with one field of every kind, saved and loaded through the same Serialize.
struct Record : ISerialize {
  int i = 0;
  unsigned int u = 0;
  float f = 0;
  double d = 0;
  long long ll = 0;
  short s = 0;
  unsigned char b = 0;
  bool flag = false;
  std::string text;
  std::vector<int> list;

  // The order of the calls is the stored format, so a field moved or added here changes how older
  // bytes are read.
  void Serialize(IArchive& ar) override {
    ar.Transfer(i);
    ar.Transfer(u);
    ar.Transfer(f);
    ar.Transfer(d);
    ar.Transfer(ll);
    ar.Transfer(s);
    ar.Transfer(b);
    ar.Transfer(flag);
    ar.Transfer(text);
    // While storing, n is the real count; while loading, Transfer replaces it with the stored one.
    unsigned int n = static_cast<unsigned int>(list.size());
    ar.Transfer(n);
    // The list needs its size before the loop can fill it. A count of 1000 or more is taken as
    // damage and gives an empty list instead of a huge allocation, so a sample must stay below
    // 1000 items to come back whole.
    if (ar.IsLoading()) list.assign(n < 1000 ? n : 0, 0);
    for (int& v : list) ar.Transfer(v);
  }
};

Record Sample() {
  Record r;
  r.i = -123456;
  r.u = 0xDEADBEEF;
  r.f = 1.5f;
  r.d = -2.25;
  // Needs more than 32 bits: cut down to its lower half it would read as 0.
  r.ll = -(1LL << 40);
  r.s = -7;
  r.b = 200;
  r.flag = true;
  r.text = "セーブ";  // Shift-JIS bytes
  r.list = {1, 2, 3};
  return r;
}

// Takes a copy because Transfer needs an object it may change. Equal bytes mean that every field
// is equal, without a comparison operator for Record.
std::vector<uint8_t> Stored(Record r) {
  CArchive ar(true);
  ar.Transfer(r);
  return ar.GetBuffer();
}

}  // namespace

TEST(Archive, EncodesLittleEndianWithoutTerminators) {
  CArchive ar(true);
  int one = 1;
  std::string ab = "ab";
  ar.Transfer(one);
  ar.Transfer(ab);
  EXPECT_EQ(ar.GetBuffer(), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}));

  // Switching to loading also puts the cursor back at the start, so the first value read is the
  // first one written.
  ar.SetStoring(false);
  int i = 0;
  std::string s;
  ar.Transfer(i);
  ar.Transfer(s);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(s, "ab");
  int more = 99;
  ar.Transfer(more);
  // Past the end the old 99 is replaced by 0, and the cursor stays at 10, the size of the buffer.
  EXPECT_EQ(more, 0);
  EXPECT_EQ(ar.GetCursor(), 10u);
}

TEST(Archive, ShortReadsGiveZerosAndConsumeNothing) {
  CArchive ar(true);
  unsigned char three[3] = {0x11, 0x22, 0x33};
  ar.TransferBytes(three, 3);
  ar.SetStoring(false);
  // Eight bytes are asked for and three are there. The cursor does not move, so the next read
  // still starts at 0x11 and gives 0x2211.
  long long big = -1;
  ar.Transfer(big);
  EXPECT_EQ(big, 0);
  EXPECT_EQ(ar.GetCursor(), 0u);
  unsigned short two = 0;
  ar.Transfer(two);
  EXPECT_EQ(two, 0x2211);
  std::string s = "kept?";
  ar.Transfer(s);  // the length field itself does not fit
  EXPECT_EQ(s, "");
  EXPECT_EQ(ar.GetCursor(), 2u);
}

TEST(Archive, StringLengthsFromTheBufferAreBounded) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string expected;
    uint32_t cursor;
  };
  // A length that can be read is consumed even when it is refused, which leaves the cursor at 4.
  // In the first row all 3 bytes are consumed as well, 4 + 3 = 7, though the text stops at the
  // NUL.
  const Case cases[] = {
      {{3, 0, 0, 0, 'a', 0, 'b'}, "a", 7},                  // cut at the embedded NUL
      {{0xFF, 0xFF, 0xFF, 0xFF, 'x'}, "", 4},               // no 4 GB string, cursor after the length
      {{6, 0, 0, 0, 'a', 'b'}, "", 4},                      // longer than what is left
      {{0, 0, 0, 0}, "", 4},
  };
  for (const Case& c : cases) {
    CArchive ar(false);
    ar.GetBuffer() = c.bytes;
    std::string s = "old";
    ar.Transfer(s);
    EXPECT_EQ(s, c.expected);
    EXPECT_EQ(ar.GetCursor(), c.cursor);
  }
}

TEST(Archive, NestedArchiveRoundTripsAndItsLengthIsBounded) {
  CArchive inner(true);
  int v = 42;
  std::string t = "in";
  inner.Transfer(v);
  inner.Transfer(t);
  CArchive outer(true);
  int before = 7;
  outer.Transfer(before);
  outer.Transfer(inner);
  // A nested archive is stored as a 4-byte length and its whole buffer: 4 for the number before
  // it, 4 for the length and 10 for the content.
  EXPECT_EQ(outer.GetBuffer().size(), 4u + 4u + inner.GetBuffer().size());

  outer.SetStoring(false);
  CArchive back(false);
  int b = 0;
  outer.Transfer(b);
  outer.Transfer(back);
  EXPECT_EQ(b, 7);
  EXPECT_EQ(back.GetCursor(), 0u);
  int v2 = 0;
  std::string t2;
  back.Transfer(v2);
  back.Transfer(t2);
  EXPECT_EQ(v2, 42);
  EXPECT_EQ(t2, "in");

  CArchive lying(false);
  // The length claims 0x7FFFFFFF bytes where 2 follow. Unlike a string, which comes out empty, a
  // nested archive gets the bytes that are left.
  lying.GetBuffer() = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
  CArchive got(false);
  lying.Transfer(got);
  EXPECT_EQ(got.GetBuffer(), (std::vector<uint8_t>{1, 2}));

  CArchive copy(true);
  // The copy starts out storing and the source has already been read from, so direction and cursor
  // must both be taken over with the bytes.
  copy.Assign(lying);
  EXPECT_EQ(copy.GetBuffer(), lying.GetBuffer());
  EXPECT_TRUE(copy.IsLoading());
  EXPECT_EQ(copy.GetCursor(), lying.GetCursor());
}

TEST(Archive, SaveAndLoadGiveTheSameBytes) {
  TempFolder dir;
  Record r = Sample();
  CArchive out(true);
  out.Transfer(r);
  // Missing folders are made on the way.
  std::string path = dir.Win("save\\slot\\cfg.sav");
  ASSERT_TRUE(out.Save(path.c_str()));

  CArchive in(false);
  ASSERT_TRUE(in.Load(path.c_str()));
  EXPECT_EQ(in.GetBuffer(), out.GetBuffer());
  EXPECT_TRUE(in.IsLoading());
  Record back;
  in.Transfer(back);
  EXPECT_EQ(Stored(back), Stored(r));
  EXPECT_EQ(back.text, r.text);
  EXPECT_EQ(back.list, r.list);
  EXPECT_FALSE(dir.Exists("save/slot/cfg.sav.tmp"));
}

TEST(Archive, DamagedFilesLoadAsFailures) {
  TempFolder dir;
  CArchive out(true);
  Record r = Sample();
  out.Transfer(r);
  ASSERT_TRUE(out.Save("good.sav"));
  const std::vector<uint8_t> good = dir.ReadBytes("good.sav");
  // On an empty or tiny file the loops below would prove next to nothing.
  ASSERT_GT(good.size(), 8u);

  // Every truncation, and every single flipped byte, is refused or (for a flip zlib cannot
  // see) still unpacks; none may crash.
  for (size_t n = 0; n < good.size(); ++n) {
    dir.Write("bad.sav", std::vector<uint8_t>(good.begin(), good.begin() + n));
    CArchive in(false);
    EXPECT_FALSE(in.Load("bad.sav")) << n;
    EXPECT_TRUE(in.GetBuffer().empty());
    EXPECT_TRUE(in.IsLoading());
  }
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<uint8_t> bad = good;
    // XOR with a value other than zero changes the byte whatever it was.
    bad[i] ^= 0x5A;
    dir.Write("bad.sav", bad);
    CArchive in(false);
    if (in.Load("bad.sav")) {
      // Bytes that unpack may still hold wrong counts and lengths, so the record is read too; this
      // is where the limit in Record::Serialize counts.
      Record back;
      in.Transfer(back);
    } else {
      EXPECT_TRUE(in.GetBuffer().empty());
    }
  }
  dir.Write("text.sav", "just some text, not a packed block");
  CArchive in(false);
  EXPECT_FALSE(in.Load("text.sav"));
  EXPECT_FALSE(in.Load("missing.sav"));
}

TEST(Archive, FailedSaveKeepsThePreviousFile) {
  TempFolder dir;
  CArchive first(true);
  Record r = Sample();
  first.Transfer(r);
  ASSERT_TRUE(first.Save("slot.sav"));
  const std::vector<uint8_t> before = dir.ReadBytes("slot.sav");

  CArchive second(true);
  std::string other = "a different record";
  second.Transfer(other);
  platform::SetFileWriteFailure(true);
  EXPECT_FALSE(second.Save("slot.sav"));
  // Switched off before anything else is written, as the last save here has to succeed.
  platform::SetFileWriteFailure(false);
  EXPECT_EQ(dir.ReadBytes("slot.sav"), before);
  EXPECT_FALSE(dir.Exists("slot.sav.tmp"));

  // An empty archive does not pack: it leaves an empty file and succeeds.
  CArchive empty(true);
  // This replaces the good record, and what it leaves cannot be loaded: the damage test above
  // refuses a file of no bytes.
  EXPECT_TRUE(empty.Save("slot.sav"));
  EXPECT_TRUE(dir.ReadBytes("slot.sav").empty());
}
