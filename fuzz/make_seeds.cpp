// Writes the binary seed inputs of the fuzz targets, made with the project's own writers:
//   fuzz_make_seeds FOLDER   writes FOLDER/<folder>/seeds/<target>/*
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adv_script_text.h"
#include "bmp_fixture.h"
#include "files/archive.h"
#include "files/pak_writer.h"
#include "fuzz_record.h"
#include "platform/kernel/path_translation.h"
#include "platform/kernel/text_encoding.h"
#include "soundgen.h"
#include "talk/config_data.h"
#include "files/zip.h"
#include "talk/script_read_checker.h"

namespace fs = std::filesystem;
namespace pak = LumoGameSDK4th::Base::File::pak;
using LumoGameSDK4th::Base::File::CArchive;
namespace game = LumoGameSDK4th::GameLibrary;

namespace {

// Replaces an existing file and makes missing parent folders first. A failed open or write gives
// false, but a folder that cannot be made throws, because create_directories is called without an
// error code.
bool Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Bytes may still sit in the stream's buffer after write, so the state is asked only after the
  // flush. An earlier failed open or write stays in that state and is reported here too.
  return static_cast<bool>(out.flush());
}

// The bytes as a record file holds them: packed and scrambled.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& bytes) {
  LumoGameSDK4th::Base::File::CZip zip;
  zip.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!zip.Compress()) return {};
  // Copied into a vector of its own, because zip goes out of scope on return.
  return std::vector<uint8_t>(zip.GetCompressedData(), zip.GetCompressedData() + zip.GetCompressedSize());
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The values in the order the archive target reads them with plan 0, one of each kind.
void FillArchive(CArchive& ar, bool with_nested) {
  // The target picks each kind by (plan + step) % 8. With plan 0, step 0 reads a string, 1 an int,
  // 2 a double, 3 a short, 4 a nested archive, 5 a bool, 6 raw bytes and 7 a GUID. The calls below
  // must keep that order and those types, or the later values are read as the wrong kind.
  unsigned char plan = 0;
  ar.Transfer(plan);
  std::string text = "save";
  int i = -7;
  double d = 0.5;
  short s = 300;
  ar.Transfer(text);
  ar.Transfer(i);
  ar.Transfer(d);
  ar.Transfer(s);
  CArchive nested(true);
  // Ends the recursion after one level. The inner archive still stores an empty archive in its own
  // nested place, so its values keep the same order.
  if (with_nested) FillArchive(nested, false);
  ar.Transfer(nested);
  bool b = true;
  ar.Transfer(b);
  // The length must equal the 37 bytes the target reads in its raw case. The elements after the
  // first three are zero.
  unsigned char raw[37] = {1, 2, 3};
  ar.TransferBytes(raw, sizeof(raw));
  GUID g{};
  ar.Transfer(g);
}

// One archive gives two seeds, since the target uses its input both ways: saved.sav suits the path
// through Load, raw.bin the one that takes the input as the unpacked buffer.
bool ArchiveSeeds(const fs::path& dir) {
  CArchive ar(true);
  FillArchive(ar, true);
  std::string win;
  // Save writes to the path directly and not through Write, so the folder is made here beforehand.
  fs::create_directories(dir);
  if (!platform::HostPathToWindows(fs::absolute(dir / "saved.sav").string(), &win)) return false;
  return ar.Save(win.c_str()) && Write(dir / "raw.bin", ar.GetBuffer());
}

bool AudioSeeds(const fs::path& dir) {
  soundgen::Signal tone;
  auto stereo = soundgen::MakeSamples(tone, 2, 8000, 400);
  auto mono = soundgen::MakeSamples(tone, 1, 8000, 800);
  soundgen::WaveOptions eight;
  eight.bits = 8;
  soundgen::WaveOptions listed;
  listed.extra_chunk_bytes = 12;
  std::vector<uint8_t> ogg = soundgen::MakeOgg(mono, 1, 8000, 0.0f);
  // An empty result means the Ogg data could not be made. It is tested first, so that no audio
  // seed is written in that case.
  return !ogg.empty() && Write(dir / "stereo16.wav", soundgen::MakeWave(stereo, 2, 8000)) &&
         Write(dir / "mono8.wav", soundgen::MakeWave(mono, 1, 8000, eight)) &&
         Write(dir / "listed.wav", soundgen::MakeWave(stereo, 2, 8000, listed)) && Write(dir / "mono.ogg", ogg);
}

bool ImageSeeds(const fs::path& dir) {
  bool ok = true;
  for (int bits : {8, 24, 32}) {
    BmpLayout layout;
    layout.bits = bits;
    ok = ok && Write(dir / ("rgb" + std::to_string(bits) + ".bmp"), MakeBmp(layout));
  }
  // An odd size: the target also reads the bytes after the headers as the alpha plane.
  BmpLayout wide;
  wide.width = 5;
  std::vector<uint8_t> with_plane = MakeBmp(wide);
  // The 54 header bytes and rows padded to four bytes give an even file size, so one more byte
  // makes it odd. The target then writes everything from offset 54 as the plane file as well.
  with_plane.push_back(0x80);
  return ok && Write(dir / "plane.bmp", with_plane);
}

bool PakSeeds(const fs::path& dir) {
  std::vector<uint8_t> text = Bytes("AppName Sample\r\nFPS 60\r\n");
  std::vector<pak::Member> members = {{"m.txt", text}, {"bg\\a.bmp", MakeBmp(BmpLayout{})}};
  std::vector<uint8_t> folder, single, block;
  // All three archives are built before the first file is written, so a failed build leaves no pak
  // seed from this run.
  return pak::BuildDirectoryArchive(members, &folder) && pak::BuildSingleFileArchive("m.txt", text, &single) &&
         pak::PackBlock(text, &block) && Write(dir / "folder.pak", folder) && Write(dir / "single.pak", single) &&
         Write(dir / "block.bin", block);
}

// In Shift-JIS the second byte of 表 and of 能 is 0x5C, the ASCII backslash, which a reader going
// byte by byte would take for a character of its own.
bool ScriptReaderSeeds(const fs::path& dir) {
  // Double-byte Shift-JIS text, whose second bytes must never split a token.
  const char8_t* text = u8"タイトル 表示, 能力 // 注釈\r\n次の行\n";
  return Write(dir / "sjis.txt", Bytes("\x02" + platform::Utf8ToSjis(reinterpret_cast<const char*>(text))));
}

// A raw string, so the backslashes and quotes reach the script compiler as written. IsPlayView
// names the label "after" before the line that defines it, which gives a forward reference.
const char8_t kStory[] = u8R"(// A scene with a jump over a line, a block of lines and bytes as stored.
start:
LoadBg file=bg\room.bmp
ShowMsgWindow
ShowMsg name="桜" text="おはよう。" voice=sak0001 volume=100
Wait ms=1000 click=1
IsPlayView target=after
PlayBGM ch=0 volume=80 file=bgm\bgm01.ogg
BeginChangeSpriteInfoAnime layer=200 motion=<<END
pos_x - 100 0 10
alpha - 255 0 10
END
after: HideMsgWindow
Op23 p0=1 p1=2 s0=x"41 42 00"
)";

// Headerless, with its own ids and a loop back to the first command.
const char8_t kLoop[] = u8R"(.noheader
top: Wait ms=16 @id=1
Op-1 p0=3 @jump0=top
ShowMsg text="もう一度" @next=top
)";

// Takes the folder above the target folders, because both script targets read compiled bytes: each
// text is compiled once and the same bytes are written for both. A text that does not compile
// prints its errors and fails the whole run.
bool AdvScriptSeeds(const fs::path& dir) {
  for (const auto& [name, text] : {std::pair{"story.scr", kStory}, std::pair{"loop.scr", kLoop}}) {
    std::vector<uint8_t> compiled;
    std::string errors;
    if (!advtext::Compile(reinterpret_cast<const char*>(text), name, &compiled, &errors)) {
      std::fprintf(stderr, "%s", errors.c_str());
      return false;
    }
    for (const char* target : {"fuzz_adv_script_loader", "fuzz_adv_script_text"})
      if (!Write(dir / target / name, compiled)) return false;
  }
  return true;
}

// One record of each kind with something in every part the reader walks.
bool SavedRecordSeeds(const fs::path& dir) {
  game::CConfigData config;
  config.SetDefault();
  config.SetGlobalData(3, 7);
  config.SetGlobalString(0, "clear");
  config.SetCgSeenMark(12, 1);

  game::CScriptReadChecker read;
  // Ids 2, 3 and 4 adjoin and 9 stands apart, so the record holds both cases for one script.
  for (uint32_t id : {2u, 3u, 4u, 9u}) read.Add("scr\\ep_00.txt", id);
  read.Add("scr/ep_01.txt", 5);

  game::CGameData slot;
  // A reference into the slot: what is set here goes into the slot's record and is also stored
  // alone as talk.bin.
  game::TalkManagerData& talk = *slot.talk;
  talk.scriptName = "scr\\ep_00.txt";
  talk.commandId = 9;
  talk.waitForClick = true;
  talk.extra[game::TalkManagerData::kExtraAutoMode] = 1;
  talk.messages.current.name = "name";
  talk.messages.current.text = "text";
  talk.messages.current.voiceFile = "voice\\v0001.ogg";
  talk.messages.AddLog(talk.messages.current);
  talk.messages.AddLog(talk.messages.current);
  slot.PushScene(1, "scene\\title.nut", "main");
  slot.PushScene(2, "scene\\talk.nut", "run");

  // The save slot target puts the blocks of a cleared slot before every input whose first
  // byte is not 0.
  std::vector<uint8_t> stored_slot = StoreRecord(slot);
  // The leading 1 makes the target supply the blocks itself, so the slot's own first
  // kGameDataBlocksSize bytes are left out. Keeping them would shift the talk part away from where
  // it is read.
  std::vector<uint8_t> after_blocks = {1};
  after_blocks.insert(after_blocks.end(), stored_slot.begin() + kGameDataBlocksSize, stored_slot.end());
  // The read record is written twice, plain for the checker target and packed for the file target.
  return Write(dir / "fuzz_config_data" / "cfg.sav", StoreRecord(config)) &&
         Write(dir / "fuzz_read_checker" / "read.sav", StoreRecord(read)) &&
         Write(dir / "fuzz_read_file" / "read.sav", Packed(StoreRecord(read))) &&
         Write(dir / "fuzz_talk_manager_data" / "talk.bin", StoreRecord(talk)) &&
         Write(dir / "fuzz_game_data" / "talk_and_scenes.bin", after_blocks);
}

// Talk records with a layer of each effect kind the restore builds, one with a long motion,
// for the target that restores them into a live talk manager.
bool TalkRestoreSeeds(const fs::path& dir) {
  game::TalkManagerData talk;
  talk.scriptName = "scr\\none.txt";
  talk.waitFrames = 30;
  // Adds a layer with the common fields set and returns the stored record for the rest. Finish
  // with each reference before adding the next layer, as is done below, so that nothing depends on
  // earlier records staying in place.
  auto layer = [&](int32_t kind, int32_t number) -> game::TalkCgImageManagerData::GraphicsData& {
    game::TalkCgImageManagerData::GraphicsData record;
    record.inUse = 1;
    record.shown = 1;
    record.kind = kind;
    record.layer = number;
    return talk.pictures.Add(record);
  };
  game::TalkCgImageManagerData::GraphicsData& bg = layer(game::kCgKindImage, 100);
  bg.fileName = "bg.bmp";
  bg.playing = 1;
  bg.motionText = "pos_x - 100 0 600\nscale - 2 center center 0 600 quadratic\n";
  layer(game::kCgKindSand, 9998).sand[2] = 300;
  game::TalkCgImageManagerData::GraphicsData& rain = layer(game::kCgKindRain, 9997);
  rain.rain[0] = 400;
  rain.rain[2] = 500;
  game::TalkCgImageManagerData::GraphicsData& particles = layer(game::kCgKindParticle1, 1400);
  particles.particleKind = 4;
  particles.particleInfo.pictureNames[0] = "bg.bmp";
  particles.particleInfo.time1 = 1.0f;
  particles.particleInfo.value3 = 1000;
  layer(game::kCgKindNoise, 10000);
  talk.messages.current.text = "text";
  // Must be stored before the layers are cleared. The second file is then the same talk, with its
  // wait and message but no layers.
  const bool with_layers = Write(dir / "layers.bin", StoreRecord(talk));
  talk.pictures.layers.clear();
  return with_layers && Write(dir / "empty.bin", StoreRecord(talk));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER\n");
    return 2;
  }
  const fs::path out = argv[1];
  // The groups run in this order and stop at the first failure, leaving the files already written.
  // The last folder is the target's name, except for the script and saved record groups, which add
  // the names themselves.
  const bool ok = ArchiveSeeds(out / "archive_reader" / "seeds" / "fuzz_archive_reader") &&
                  AudioSeeds(out / "audio" / "seeds" / "fuzz_audio_file") &&
                  ImageSeeds(out / "image" / "seeds" / "fuzz_image_reader") &&
                  PakSeeds(out / "pak_reader" / "seeds" / "fuzz_pak_reader") &&
                  ScriptReaderSeeds(out / "script_reader" / "seeds" / "fuzz_script_reader") &&
                  AdvScriptSeeds(out / "adv_script" / "seeds") && SavedRecordSeeds(out / "saved_records" / "seeds") &&
                  TalkRestoreSeeds(out / "talk_restore" / "seeds" / "fuzz_talk_restore");
  if (!ok) std::fprintf(stderr, "fuzz_make_seeds: could not write the seeds below %s\n", argv[1]);
  // Ends with 0 when every seed was written, 1 when one failed and 2 for a wrong argument count.
  return ok ? 0 : 1;
}
