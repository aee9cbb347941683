// Writes the binary seed inputs of the fuzz targets, made with the project's own writers:
//   fuzz_make_seeds FOLDER   writes FOLDER/<target>/seeds/*
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "files/archive.h"
#include "files/pak_writer.h"
#include "platform/kernel/path_translation.h"
#include "platform/kernel/text_encoding.h"
#include "soundgen.h"

namespace fs = std::filesystem;
namespace pak = LumoGameSDK4th::Base::File::pak;
using LumoGameSDK4th::Base::File::CArchive;

namespace {

bool Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The values in the order the archive target reads them with plan 0, one of each kind.
void FillArchive(CArchive& ar, bool with_nested) {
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
  if (with_nested) FillArchive(nested, false);
  ar.Transfer(nested);
  bool b = true;
  ar.Transfer(b);
  unsigned char raw[37] = {1, 2, 3};
  ar.TransferBytes(raw, sizeof(raw));
  GUID g{};
  ar.Transfer(g);
}

bool ArchiveSeeds(const fs::path& dir) {
  CArchive ar(true);
  FillArchive(ar, true);
  std::string win;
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
  with_plane.push_back(0x80);
  return ok && Write(dir / "plane.bmp", with_plane);
}

bool PakSeeds(const fs::path& dir) {
  std::vector<uint8_t> text = Bytes("AppName Sample\r\nFPS 60\r\n");
  std::vector<pak::Member> members = {{"m.txt", text}, {"bg\\a.bmp", MakeBmp(BmpLayout{})}};
  std::vector<uint8_t> folder, single, block;
  return pak::BuildDirectoryArchive(members, &folder) && pak::BuildSingleFileArchive("m.txt", text, &single) &&
         pak::PackBlock(text, &block) && Write(dir / "folder.pak", folder) && Write(dir / "single.pak", single) &&
         Write(dir / "block.bin", block);
}

bool ScriptReaderSeeds(const fs::path& dir) {
  // Double-byte Shift-JIS text, whose second bytes must never split a token.
  const char8_t* text = u8"タイトル 表示, 能力 // 注釈\r\n次の行\n";
  return Write(dir / "sjis.txt", Bytes("\x02" + platform::Utf8ToSjis(reinterpret_cast<const char*>(text))));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER\n");
    return 2;
  }
  const fs::path out = argv[1];
  const bool ok = ArchiveSeeds(out / "archive_reader" / "seeds") && AudioSeeds(out / "audio" / "seeds") &&
                  ImageSeeds(out / "image" / "seeds") && PakSeeds(out / "pak_reader" / "seeds") &&
                  ScriptReaderSeeds(out / "script_reader" / "seeds");
  if (!ok) std::fprintf(stderr, "fuzz_make_seeds: could not write the seeds below %s\n", argv[1]);
  return ok ? 0 : 1;
}
