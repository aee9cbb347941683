// Turns the input into a scene script of native calls, each with an argument list decoded from
// the bytes (integers, extreme integers, floats, booleans, null and a few file names), and runs
// it in a script object on the headless device for a few frames, drawn each time.
//
// Each call is a byte for the native, a byte for the argument count, then per argument a type
// byte and, for numbers, four bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_base.h"
#include "audio/direct_sound.h"
#include "fuzz_folder.h"
#include "fuzz_headless_window.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "platform/window/backend.h"
#include "platform/window/window.h"
#include "scriptscenes/game_script.h"
#include "soundgen.h"

namespace {

namespace SS = LumoGameSDK4th::GameFrameWithScript;

void QuietPrint(HSQUIRRELVM, const SQChar*, ...) {}

// Everything that outlives one input: the window, its devices, the input objects and the data.
struct World : fuzz::HeadlessFuzzWindow {
  std::unique_ptr<LumoGameSDK4th::GameLibrary::CConfigData> config;
  LumoGameSDK4th::GameBase::CTexturePool pool;
  std::vector<std::string> names;  // the natives, in registration order, once each
};

void WriteFuzzFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

World* g_world = nullptr;

// Before the graphics and sound singletons go at exit: their devices are let go first.
void CloseWorld() {
  World* w = g_world;
  if (w == nullptr) return;
  w->pool.Clear();
  w->Close(true);
}

World* MakeWorld() {
  setenv("TAMSEL_BACKEND", "headless", 0);
  fuzz::FuzzFolder::Make("script_natives", true);
  if (chdir(fuzz::FuzzFolder::Host().c_str()) != 0) std::abort();
  const std::string root = fuzz::FuzzFolder::Host() + "/";
  std::vector<std::uint32_t> pixels(64 * 32, 0x00FF8040u);
  std::filesystem::create_directories(root + "pic");
  if (!platform::WriteBmp24(root + "pic/a.bmp", pixels, 64, 32)) std::abort();
  soundgen::Signal s;
  s.frequency = 440;
  const std::vector<std::uint8_t> wave = soundgen::MakeWave(soundgen::MakeSamples(s, 1, 22050, 2205), 1, 22050);
  WriteFuzzFile(root + "snd/tone.wav", std::string(wave.begin(), wave.end()));
  auto* w = new World;
  w->Open(320, 240, true);
  w->config = std::make_unique<LumoGameSDK4th::GameLibrary::CConfigData>();
  w->config->SetScreenSize(320, 240);
  g_world = w;
  std::atexit(CloseWorld);
  SS::CGameScript probe;
  probe.Start("", "");
  for (const auto& n : probe.Natives()) {
    if (w->names.empty() || w->names.back() != n->GetName()) w->names.push_back(n->GetName());
  }
  return w;
}

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return v;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

std::string IntLiteral(int32_t v) {
  // The most negative int has no literal of its own.
  if (v == INT32_MIN) return "(-2147483647 - 1)";
  return std::to_string(v);
}

std::string Argument(Bytes& in) {
  static const char* const kFiles[] = {"\"pic\\\\a.bmp\"", "\"snd\\\\tone.wav\"", "\"\"", "\"pic\\\\none.bmp\"",
                                       "\"VK_SPACE\"", "\"GK_OK\"", "\"\\x82\\xa0\""};
  static const int32_t kExtremes[] = {0, 1, -1, 255, 256, 1024, 100000, INT32_MAX, INT32_MIN, INT32_MAX - 100000};
  switch (in.Byte() % 7) {
    case 0: return IntLiteral(static_cast<int32_t>(in.Word()));
    case 1: return IntLiteral(kExtremes[in.Byte() % (sizeof(kExtremes) / sizeof(kExtremes[0]))]);
    case 2: {
      float f;
      const uint32_t w = in.Word();
      std::memcpy(&f, &w, 4);
      if (!std::isfinite(f)) f = 1e30f;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.9e", static_cast<double>(f));
      return buf;
    }
    case 3: return in.Byte() & 1 ? "true" : "false";
    case 4: return "null";
    case 5: return kFiles[in.Byte() % (sizeof(kFiles) / sizeof(kFiles[0]))];
    default: return std::to_string(in.Byte() % 16);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = MakeWorld();
  Bytes in(data, size);
  std::string source = "function main() {\n";
  for (int calls = 0; in.More() && calls < 48; ++calls) {
    const std::string& name = world->names[in.Byte() % world->names.size()];
    const int count = in.Byte() % 18;
    source += "  " + name + "(";
    for (int i = 0; i < count; ++i) source += (i ? ", " : "") + Argument(in);
    source += ");\n";
  }
  source += "}\n";
  WriteFuzzFile(fuzz::FuzzFolder::Host() + "/pg/f.nut", source);
  {
    SS::CGameScript script;
    script.SetInputs(&world->keyboard, &world->mouse, &world->keys, world->config.get(), &world->pool);
    script.Start("pg\\f.nut", "main", [](LumoGameSDK4th::GameBase::CSquirrel& sq) {
      sq_setprintfunc(sq.GetVM(), QuietPrint);
      sq_setinstructionbudget(sq.GetVM(), 100000);
    });
    for (int frame = 0; frame < 3; ++frame) {
      script.Update();
      world->device->ClearTarget(0xFF000000u);
      world->device->BeginScene();
      script.Draw();
      world->device->EndScene();
    }
  }
  world->pool.Clear();
  return 0;
}
