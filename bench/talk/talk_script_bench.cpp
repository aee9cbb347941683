// A story-sized script: loading its compiled form of 10,000 commands through the file layer
// (target: under 10 ms) and compiling its 10,000-line source (target: under 100 ms). Each is
// shown beside a reference of the same run: reading the same bytes without parsing them, and
// dumping the compiled script back to its text.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "adv_script_text.h"
#include "files/file.h"
#include "talk/script_command_control.h"

namespace {

using LumoGameSDK4th::GameLibrary::CScriptCommandControl;

constexpr int kLines = 10000;

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The commands of a talk scene in the mix a story has: mostly messages and waits, with
// pictures, sounds, transitions and a replay branch now and then.
const std::string& Source() {
  static const std::string source = [] {
    const std::string name = Utf8(u8"桜");
    const std::string text = Utf8(u8"「今日はいい天気だね。少し歩いてから帰ろうか」");
    std::string s;
    char line[256];
    for (int i = 0; i < kLines; ++i) {
      switch (i % 10) {
        case 0:
          std::snprintf(line, sizeof(line), "scene%d: LoadBg file=bg\\bg%03d.bmp\n", i / 10, i % 97);
          break;
        case 1:
          std::snprintf(line, sizeof(line), "LoadSprite mode=1 layer=200 animate=1 motion=1 ms=300 file=chara\\sak_%02d.bmp\n",
                        i % 31);
          break;
        case 2:
          std::snprintf(line, sizeof(line), "UpdateCg trans=1 ms=500\n");
          break;
        case 3:
          std::snprintf(line, sizeof(line), "PlayBGM ch=0 volume=80 fade=1000 file=bgm\\bgm%02d.ogg\n", i % 20);
          break;
        case 6:
          std::snprintf(line, sizeof(line), "PlaySE ch=1 volume=100 repeat=1 file=se\\se%03d.ogg\n", i % 50);
          break;
        case 8:
          std::snprintf(line, sizeof(line), "IsPlayView target=scene%d\n", i / 10 + 1 < kLines / 10 ? i / 10 + 1 : 0);
          break;
        case 9:
          std::snprintf(line, sizeof(line), "Wait ms=500 click=1\n");
          break;
        default:
          std::snprintf(line, sizeof(line), "ShowMsg name=\"%s\" text=\"%s\" voice=sak%05d volume=100\n", name.c_str(),
                        text.c_str(), i);
      }
      s += line;
    }
    return s;
  }();
  return source;
}

const std::vector<uint8_t>& Compiled() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out;
    std::string errors;
    if (!advtext::Compile(Source(), "bench", &out, &errors)) std::fprintf(stderr, "%s", errors.c_str());
    return out;
  }();
  return bytes;
}

// The compiled script as a loose file in a folder of its own, which becomes the current one.
void WriteScriptFile() {
  static bool written = [] {
    char tmpl[] = "/tmp/tamsel-bench-talk-XXXXXX";
    if (mkdtemp(tmpl) == nullptr || chdir(tmpl) != 0) return false;
    std::FILE* f = std::fopen("story.txt", "wb");
    if (f == nullptr) return false;
    std::fwrite(Compiled().data(), 1, Compiled().size(), f);
    return std::fclose(f) == 0;
  }();
  if (!written) std::fprintf(stderr, "cannot write the script file\n");
}

void BM_LoadCompiledScript(benchmark::State& state) {
  WriteScriptFile();
  CScriptCommandControl control(nullptr);
  for (auto _ : state) {
    if (!control.Load("story.txt")) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(control.GetCommandCount());
  }
  state.counters["commands"] = static_cast<double>(control.GetCommandCount());
  state.counters["bytes"] = static_cast<double>(Compiled().size());
}
BENCHMARK(BM_LoadCompiledScript)->Unit(benchmark::kMillisecond);

// Reference: the same file read whole through the file layer, nothing parsed.
void BM_ReadScriptBytes(benchmark::State& state) {
  WriteScriptFile();
  std::vector<uint8_t> data;
  for (auto _ : state) {
    LumoGameSDK4th::Base::File::CFile file;
    if (!file.Load("story.txt")) state.SkipWithError("open failed");
    data.resize(file.GetSize());
    benchmark::DoNotOptimize(file.Read(data.data(), 1, static_cast<uint32_t>(data.size())));
  }
}
BENCHMARK(BM_ReadScriptBytes)->Unit(benchmark::kMillisecond);

void BM_CompileScriptSource(benchmark::State& state) {
  const std::string& source = Source();
  std::vector<uint8_t> out;
  std::string errors;
  for (auto _ : state) {
    if (!advtext::Compile(source, "bench", &out, &errors)) state.SkipWithError("compile failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["lines"] = kLines;
}
BENCHMARK(BM_CompileScriptSource)->Unit(benchmark::kMillisecond);

// Reference: the way back, the compiled script dumped to its text.
void BM_DumpCompiledScript(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Compiled();
  std::string text, error;
  for (auto _ : state) {
    if (!advtext::Dump(bytes.data(), bytes.size(), &text, &error)) state.SkipWithError("dump failed");
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_DumpCompiledScript)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
