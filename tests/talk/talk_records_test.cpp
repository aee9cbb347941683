// The saved records of a talk scene: their stored layouts, byte for byte, and their reading of
// damaged data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "talk/layers/talk_cg_image_manager_data.h"
#include "talk/talk_manager_data.h"
#include "talk_test_support.h"

using namespace LumoGameSDK4th::GameLibrary;
using LumoGameSDK4th::Base::File::CArchive;

namespace {

// Runs the record through a storing archive and returns the raw bytes. The record is taken by
// non-const reference because Transfer is the one call for both directions and writes into it when
// loading.
template <class Record>
std::vector<uint8_t> Store(Record& record) {
  CArchive archive(true);
  archive.Transfer(record);
  return archive.GetBuffer();
}

// Counterpart of Store: the archive is handed the bytes and set to reading, so Transfer fills the
// record from them. Whatever the record held before stays visible if a field is not read.
template <class Record>
void LoadInto(Record& record, const std::vector<uint8_t>& bytes) {
  CArchive archive(false);
  archive.GetBuffer() = bytes;
  archive.SetStoring(false);
  archive.Transfer(record);
}

using GraphicsData = TalkCgImageManagerData::GraphicsData;

// Built piece by piece: g++ 12 at -O3 takes "p" + string for an overlapping copy.
std::string Picture(int i) {
  std::string name = "p";
  name += std::to_string(i);
  return name;
}

// Every field a value of its own, so that a field stored out of place shows.
GraphicsData DistinctRecord() {
  GraphicsData g;
  g.inUse = 1;
  g.shown = 2;
  g.kind = 3;
  g.layer = 4;
  g.fileName = "bg\\a.bmp";
  g.animeCount = 5;
  g.animeStep = 6;
  g.animeFlag = 7;
  g.blendMode = 8;
  // The four bytes all differ and the top bit is set, so a swapped or shortened word shows.
  g.paramA = 0xFF102030u;
  g.paramB = 9;
  g.paramC = 10;
  g.paramD = 11;
  g.paramE = 12;
  g.paramF = 13;
  g.auraNumber = 14;
  g.scrollSpeedX = 1.5f;
  g.scrollSpeedY = 2.5f;
  g.particleKind = 15;
  for (int i = 0; i < 5; ++i) g.particleInfo.pictureNames[i] = Picture(i);
  g.particleInfo.time1 = 0.25f;
  g.particleInfo.time2 = 0.5f;
  g.particleInfo.value1 = 16;
  g.particleInfo.value2 = 17;
  g.particleInfo.value3 = 18;
  g.particleInfo.value4 = 3.5f;
  g.particleInfo.value5 = 4.5f;
  for (int i = 0; i < 16; ++i) g.matrix[i] = 100.0f + i;
  // Gives sand 20 to 22, rain 23 to 25 and slash 26 to 28. Slash is numbered here with the other
  // two but is stored near the end of the record.
  for (int i = 0; i < 3; ++i) g.sand[i] = 20 + i, g.rain[i] = 23 + i, g.slash[i] = 26 + i;
  for (int i = 0; i < 5; ++i) g.rainEx[i] = 30 + i;
  g.position[0] = 35, g.position[1] = 36;
  g.angle = 37;
  g.rotationCentre[0] = 38, g.rotationCentre[1] = 39;
  g.scale[0] = 5.5f, g.scale[1] = 6.5f;
  g.scaleCentre[0] = 40, g.scaleCentre[1] = 41;
  g.bright = 42;
  g.blurOn = 43;
  g.blur = 44;
  g.showMotion[0] = 45, g.showMotion[1] = 46, g.hideMotion[0] = 47, g.hideMotion[1] = 48;
  g.waveOn = 49;
  g.waveSpeed = 50, g.wavePitch = 51, g.waveAmplitude = 52;
  g.playing = 53;
  g.loop = 54;
  g.motionFrame = 55;
  g.motionText = "pos_x - 1 2 3\nalpha";
  g.endPosition[0] = 56, g.endPosition[1] = 57;
  g.endBright = 58;
  g.endBlur = 59;
  g.endScale[0] = 7.5f, g.endScale[1] = 8.5f;
  g.endScaleCentre[0] = 60, g.endScaleCentre[1] = 61;
  g.endAngle = 62;
  g.endRotationCentre[0] = 63, g.endRotationCentre[1] = 64;
  g.setPosition[0] = 65, g.setPosition[1] = 66;
  g.endZ = 67;
  return g;
}

// The record above in the stored order.
void DistinctRecordBytes(ByteWriter& w) {
  // Repeat writes 32-bit words, so the record opens with 40 reserved bytes. The layer (4) is
  // stored before the kind (3), unlike the order of assignment above.
  w.Repeat(10, 0).U8(1).U8(2).I32(4).I32(3).Str("bg\\a.bmp").I32(5).I32(6).U8(7).I32(8);
  // Two more reserved words lie between paramF (13) and auraNumber (14).
  w.I32(0xFF102030u).I32(9).I32(10).I32(11).I32(12).I32(13).Repeat(2, 0).I32(14).F32(1.5f).F32(2.5f).I32(15);
  for (int i = 0; i < 5; ++i) w.Str(Picture(i));
  w.F32(0.25f).F32(0.5f).I32(16).I32(17).I32(18).F32(3.5f).F32(4.5f);
  for (int i = 0; i < 16; ++i) w.F32(100.0f + i);
  for (int v = 20; v < 26; ++v) w.I32(v);  // sand, rain
  for (int v = 30; v < 35; ++v) w.I32(v);  // second rain
  w.I32(35).I32(36).I32(37).I32(38).I32(39).F32(5.5f).F32(6.5f).I32(40).I32(41).I32(42).U8(43).I32(44);
  w.I32(45).I32(46).I32(47).I32(48).U8(49).I32(50).I32(51).I32(52).U8(53).U8(54).I32(55).Str("pos_x - 1 2 3\nalpha");
  w.I32(56).I32(57).I32(58).I32(59).F32(7.5f).F32(8.5f).I32(60).I32(61).I32(62).I32(63).I32(64);
  // The reserved word and the end z are the last 8 bytes, which is how the layer record test finds
  // that word from the end.
  w.I32(26).I32(27).I32(28).I32(65).I32(66).I32(0).I32(67);  // slash, set position, reserved, end z
}

}  // namespace

TEST(PictureRecords, LayerRecordIsStoredInItsBindingOrder) {
  GraphicsData g = DistinctRecord();
  ByteWriter expected;
  DistinctRecordBytes(expected);
  EXPECT_EQ(Store(g), expected.bytes());

  // A new record: bright 256, the identity matrix, unit scales; 427 bytes with its strings empty.
  GraphicsData fresh;
  std::vector<uint8_t> bytes = Store(fresh);
  ASSERT_EQ(bytes.size(), GraphicsData::kMinStoredSize);
  // Starts from a fully filled record, so each default checked below must have come from the bytes
  // and not from construction.
  GraphicsData back = DistinctRecord();
  LoadInto(back, bytes);
  EXPECT_EQ(back.bright, 256);
  EXPECT_EQ(back.endBright, 256);
  EXPECT_EQ(back.scale[1], 1.0f);
  EXPECT_EQ(back.matrix[0], 1.0f);
  EXPECT_EQ(back.matrix[1], 0.0f);
  EXPECT_EQ(back.matrix[15], 1.0f);
  EXPECT_EQ(back.fileName, "");
  EXPECT_EQ(Store(back), bytes);

  // The reserved words of a file are ignored and stored as zeros again.
  std::vector<uint8_t> noisy = expected.bytes();
  noisy[0] = 0x55;            // reserved 2
  // First byte of the reserved word just before the end z.
  noisy[noisy.size() - 8] = 0x55;  // reserved 3
  LoadInto(back, noisy);
  EXPECT_EQ(Store(back), expected.bytes());
}

TEST(PictureRecords, ListIsReplacedOnReadAndEndsAtTheDataItHas) {
  TalkCgImageManagerData data;
  data.Add(DistinctRecord());
  GraphicsData other;
  other.layer = 100;
  data.Add(other);
  data.Add(other);  // replaces the record of layer 100
  ASSERT_EQ(data.layers.size(), 2u);
  // The values 1 to 5 follow the stored order of the list's trailing fields, with the strength
  // after the blur pair.
  data.shakeOn = 1;
  data.shakeKind = 2;
  data.blurOn = 3;
  data.blurLevel = 4;
  data.shakeStrength = 5;
  std::vector<uint8_t> bytes = Store(data);

  TalkCgImageManagerData back;
  back.Add(other);
  back.Add(DistinctRecord());
  // Layer 7 is not in the stored bytes, so a read that merged into the old list instead of
  // replacing it would leave this record behind.
  back.layers[1].layer = 7;
  LoadInto(back, bytes);
  EXPECT_EQ(Store(back), bytes);
  ASSERT_EQ(back.layers.size(), 2u);
  EXPECT_EQ(back.layers[0].layer, 4);
  // Compares addresses: Find points at the record inside the list, not at a copy.
  EXPECT_EQ(back.Find(100), &back.layers[1]);
  EXPECT_TRUE(back.Remove(4));
  EXPECT_FALSE(back.Remove(4));

  // No records: the count and the five trailing fields.
  TalkCgImageManagerData empty;
  EXPECT_EQ(Store(empty), ByteWriter().I32(0).U8(0).I32(0).U8(0).I32(0).I32(0).bytes());

  // A count of millions with no records behind it reads at once as an empty list, as does a
  // negative one.
  for (int64_t count : {0x7FFFFFFF, -1}) {
    TalkCgImageManagerData lying;
    // Only the 14 bytes of the trailing fields follow the count, far fewer than the 427 of the
    // smallest record.
    LoadInto(lying, ByteWriter().I32(count).U8(1).I32(2).U8(3).I32(4).I32(5).bytes());
    EXPECT_TRUE(lying.layers.empty()) << count;
  }
}

TEST(MessageRecords, LogKeepsTheNewestWithinItsCapacity) {
  TalkMessageManagerData data;
  // Entries are numbered 0 to 60, one more than the capacity of 60. The newest goes to the front,
  // so 60 is first, 0 has dropped off and 1 is last.
  for (int i = 0; i < 61; ++i) {
    MSG_INFO m;
    m.voiceType = i;
    data.AddLog(m);
  }
  ASSERT_EQ(data.log.size(), 60u);
  EXPECT_EQ(data.log.front().voiceType, 60);
  EXPECT_EQ(data.log.back().voiceType, 1);

  data.logCapacity = 10;
  // The smaller capacity takes effect on this add: the blank entry goes in front, the list is cut
  // from the old end to 10, and 60 moves to index 1.
  data.AddLog(MSG_INFO());
  EXPECT_EQ(data.log.size(), 10u);
  EXPECT_EQ(data.log[1].voiceType, 60);

  // A capacity below 0 from a damaged save keeps nothing and breaks nothing.
  data.logCapacity = -1;
  data.AddLog(MSG_INFO());
  EXPECT_TRUE(data.log.empty());
  data.AddLog(MSG_INFO());
  EXPECT_TRUE(data.log.empty());
}

TEST(MessageRecords, DamagedLogCountsGiveTheEntriesThereAre) {
  TalkMessageManagerData data;
  MSG_INFO m;
  m.name = "name";
  m.text = "text";
  data.AddLog(m);
  std::vector<uint8_t> bytes = Store(data);
  // The count, then the one entry: 4 + (4 + 4) + (4 + 4) + 4 + 4 + 4 bytes.
  const size_t count_at = bytes.size() - 4 - 32;
  // 0x7FFFFFFF and 2 promise more entries than the one stored and give that one; 0xFFFFFFFF reads
  // as -1 and, like 0, gives none.
  for (uint32_t count : {0x7FFFFFFFu, 0xFFFFFFFFu, 0u, 2u}) {
    std::vector<uint8_t> b = bytes;
    // Overwrites the count in place, lowest byte first.
    for (int i = 0; i < 4; ++i) b[count_at + i] = static_cast<uint8_t>(count >> (8 * i));
    TalkMessageManagerData back;
    LoadInto(back, b);
    size_t expected = static_cast<int32_t>(count) <= 0 ? 0 : 1;
    ASSERT_EQ(back.log.size(), expected) << count;
    if (expected == 1) {
      EXPECT_EQ(back.log[0].text, "text");
    }
  }
}

// The whole talk record, as the save slot holds it.
TEST(TalkManagerRecord, IsStoredInTheSaveLayout) {
  TalkManagerData data;
  EXPECT_EQ(Store(data).size(), 3619u);  // a cleared record

  data.pictures.blurLevel = 9;
  data.messages.windowShown = 1;
  data.messages.current.voiceType = 3;
  data.messages.current.name = "n";
  data.messages.current.voiceFile = "voice\\v.ogg";
  data.messages.current.voiceVolume = 80;
  data.messages.current.pan = -10;
  data.messages.charDelay = 2;
  data.messages.disappearFrames = 7;
  data.messages.AddLog(data.messages.current);
  // Sounds are 4 kinds of 30 slots, stored kind by kind: (0, 1) is record 1 of the stored run and
  // (3, 29) is record 3 * 30 + 29 = 119, the last.
  TalkSoundManagerData::SOUND_DATA* bgm = data.sounds.Get(0, 1);
  bgm->loop = 1;
  bgm->file = "bgm\\a.ogg";
  bgm->volume = 70;
  bgm->pan = -5;
  bgm->position = 12.25;
  data.sounds.Get(3, 29)->kindSilenced = 1;
  // One step past either range, or below 0, gives null instead of a neighbouring slot.
  EXPECT_EQ(data.sounds.Get(4, 0), nullptr);
  EXPECT_EQ(data.sounds.Get(0, 30), nullptr);
  EXPECT_EQ(data.sounds.Get(-1, 0), nullptr);
  data.choices.shown = true;
  data.choices.count = 2;
  data.choices.files[1] = "sel\\b.bmp";
  data.scriptName = "scr\\a.txt";
  data.commandId = 0x12345678;
  data.waitForClick = true;
  data.rightClickEnds = true;
  data.waitFrames = 31;
  data.skipMode = true;  // skip on, movie wait off: the skip byte comes first
  data.extra[TalkManagerData::kExtraAutoMode] = 1;
  data.extra[199] = 5;

  ByteWriter w;
  w.I32(0).U8(0).I32(0).U8(0).I32(9).I32(0);
  // The same message is stored twice, as the current one and as the single log entry.
  auto msg = [&w] { w.I32(3).Str("n").Str("").Str("voice\\v.ogg").I32(80).I32(-10); };
  w.U8(1).U8(0);
  msg();
  // From the charDelay of 2 to the disappearFrames of 7, then the log's capacity of 60 and its
  // count of 1.
  w.I32(2).I32(0).I32(0).I32(0).I32(0).I32(7).I32(60).I32(1);
  msg();
  for (int k = 0; k < 120; ++k) {
    if (k == 1) {
      w.U8(1).Str("bgm\\a.ogg").I32(70).I32(-5).F64(12.25).U8(0);
    } else {
      w.U8(0).Str("").I32(0).I32(0).F64(0).U8(k == 119 ? 1 : 0);
    }
  }
  // All twenty file names are stored whatever the count says: two here and 18 empty ones.
  w.U8(1).I32(2).Str("").Str("sel\\b.bmp").EmptyStrings(18);
  w.Str("scr\\a.txt").I32(0x12345678).U8(0).U8(1).U8(0).U8(1).I32(31).U8(1).U8(0);
  // The extra block is 200 words: 2 + 1 + 196 + 1, with the auto mode word at index 2 and the 5 at
  // index 199.
  w.Repeat(2, 0).I32(1).Repeat(196, 0).I32(5);
  std::vector<uint8_t> bytes = Store(data);
  EXPECT_EQ(bytes, w.bytes());

  TalkManagerData back;
  LoadInto(back, bytes);
  EXPECT_EQ(Store(back), bytes);
  EXPECT_TRUE(back.skipMode);
  EXPECT_FALSE(back.movieWait);
  // 12.25 is exact in binary, so plain equality holds after the round trip.
  EXPECT_EQ(back.sounds.Get(0, 1)->position, 12.25);
  EXPECT_EQ(back.extra[199], 5);

  // Copied before the source is cleared, so the last check fails if the copy shares any state with
  // it.
  TalkManagerData copy(back);
  back.Clear();
  EXPECT_EQ(Store(back).size(), 3619u);
  EXPECT_EQ(Store(copy), bytes);
}
