// Movie fixtures made at test time, a renderer that records what it is given, and a graph
// built the way the player builds it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "moviegen.h"
#include "platform/dshow/dshow.h"
#include "platform/dsound/dsound.h"
#include "platform/kernel/code_page.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/path_translation.h"

namespace movietest {

inline constexpr GUID kRecorderClass = {0x1c2d3e4f, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// A folder of generated movies shared by the tests of one program.
class MovieFolder {
 public:
  static MovieFolder& Get() {
    static MovieFolder* folder = new MovieFolder;
    return *folder;
  }
  // The Windows form of a movie made once with these options.
  std::string Movie(const std::string& name, const moviegen::Options& options) {
    std::string host = host_ + "/" + name;
    if (!std::filesystem::exists(host)) {
      std::string error;
      EXPECT_TRUE(moviegen::WriteMovie(host, options, &error)) << error;
    }
    return Win(name);
  }
  // `name` in UTF-8.
  std::string Host(const std::string& name) const { return host_ + "/" + name; }
  // `name` in UTF-8; the result in Shift-JIS.
  std::string Win(const std::string& name) const {
    std::string out;
    EXPECT_TRUE(platform::HostPathToWindows(host_ + "/" + name, &out));
    return out;
  }

 private:
  MovieFolder() {
    char tmpl[] = "/tmp/tamsel-movie-XXXXXX";
    const char* made = mkdtemp(tmpl);
    host_ = made != nullptr ? made : "/tmp";
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Get().host_, ec);
    });
  }
  std::string host_;
};

// Ten frames a second, one second, no sound; 162 pixels wide so rows need padding.
inline moviegen::Options SilentOptions() {
  moviegen::Options o;
  o.width = 162;
  o.height = 120;
  o.fps = 10;
  o.frames = 10;
  o.audio = false;
  return o;
}

// Two seconds at 25 frames a second with a 441 Hz tone at 22,050 Hz mono.
inline moviegen::Options ToneOptions() {
  moviegen::Options o;
  o.fps = 25;
  o.frames = 50;
  return o;
}

// The program's Shift-JIS text as the UTF-16 the movie calls take.
inline std::u16string Wide(const std::string& sjis) {
  WCHAR out[MAX_PATH];
  int n = MultiByteToWideChar(CP_ACP, 0, sjis.c_str(), -1, out, MAX_PATH);
  EXPECT_GT(n, 0) << sjis;
  return n > 0 ? std::u16string(out) : std::u16string();
}

struct Delivery {
  int number;            // the frame number read from the picture, -1 when unreadable
  DWORD clock;           // timeGetTime() at delivery
  REFERENCE_TIME start;  // the sample's time
  bool on_caller_thread;
};

// Takes 24-bit RGB (or what it is told) and reads every frame's number back.
class RecordingRenderer : public CBaseVideoRenderer {
 public:
  explicit RecordingRenderer(HRESULT* hr, const GUID& subtype = MEDIASUBTYPE_RGB24)
      : CBaseVideoRenderer(kRecorderClass, "recorder", nullptr, hr), subtype_(subtype),
        caller_(std::this_thread::get_id()) {}

  HRESULT CheckMediaType(const CMediaType* type) override {
    if (!IsEqualGUID(*type->FormatType(), FORMAT_VideoInfo)) return E_INVALIDARG;
    if (!IsEqualGUID(*type->Type(), MEDIATYPE_Video) || !IsEqualGUID(*type->Subtype(), subtype_)) return E_FAIL;
    return S_OK;
  }
  HRESULT SetMediaType(const CMediaType* type) override {
    std::lock_guard<std::mutex> guard(mutex_);
    EXPECT_GE(type->FormatLength(), sizeof(VIDEOINFOHEADER));
    info_ = *reinterpret_cast<const VIDEOINFOHEADER*>(type->Format());
    ++sets_;
    return S_OK;
  }
  HRESULT DoRenderSample(IMediaSample* sample) override {
    BYTE* bits = nullptr;
    EXPECT_EQ(sample->GetPointer(&bits), S_OK);
    REFERENCE_TIME start = 0, end = 0;
    EXPECT_EQ(sample->GetTime(&start, &end), S_OK);
    std::lock_guard<std::mutex> guard(mutex_);
    const int width = info_.bmiHeader.biWidth;
    const int height = std::abs(info_.bmiHeader.biHeight);
    const int stride = (width * 3 + 3) & ~3;
    EXPECT_EQ(sample->GetSize(), stride * height);
    const bool top_down = info_.bmiHeader.biHeight < 0;
    // The header's sign says where the picture's top row is.
    int number = moviegen::ReadPatternFrame(
        [&](int x, int y) {
          const BYTE* p = bits + static_cast<std::size_t>(top_down ? y : height - 1 - y) * stride + x * 3;
          return moviegen::Rgb{p[2], p[1], p[0]};
        },
        width, height);
    deliveries_.push_back({number, timeGetTime(), start, std::this_thread::get_id() == caller_});
    return S_OK;
  }

  std::vector<Delivery> Deliveries() {
    std::lock_guard<std::mutex> guard(mutex_);
    return deliveries_;
  }
  std::vector<int> Numbers() {
    std::vector<int> out;
    for (const Delivery& d : Deliveries()) out.push_back(d.number);
    return out;
  }
  VIDEOINFOHEADER Info() {
    std::lock_guard<std::mutex> guard(mutex_);
    return info_;
  }
  int Sets() {
    std::lock_guard<std::mutex> guard(mutex_);
    return sets_;
  }
  static std::atomic<int>& Destroyed() {
    static std::atomic<int> count{0};
    return count;
  }

 protected:
  ~RecordingRenderer() override { ++Destroyed(); }

 private:
  GUID subtype_;
  std::thread::id caller_;
  std::mutex mutex_;
  VIDEOINFOHEADER info_{};
  int sets_ = 0;
  std::vector<Delivery> deliveries_;
};

// A graph built as the player builds it: renderer in, source added, its output rendered.
struct Graph {
  IGraphBuilder* graph = nullptr;
  IMediaControl* control = nullptr;
  IMediaEvent* event = nullptr;
  IMediaPosition* position = nullptr;
  IBasicAudio* audio = nullptr;
  RecordingRenderer* renderer = nullptr;  // kept alive by our own reference
  IBaseFilter* source = nullptr;

  // Returns the result of the first step that failed (S_OK when the graph plays).
  HRESULT Build(const std::string& file, const GUID& subtype = MEDIASUBTYPE_RGB24) {
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&graph));
    if (FAILED(hr)) return hr;
    HRESULT made = E_FAIL;
    renderer = new RecordingRenderer(&made, subtype);
    renderer->AddRef();
    if (FAILED(made)) return made;
    if (FAILED(hr = graph->AddFilter(renderer, u"TEXTURERENDERER"))) return hr;
    std::u16string name = Wide(file);
    if (FAILED(hr = graph->AddSourceFilter(name.c_str(), u"SOURCE", &source))) return hr;
    IPin* output = nullptr;
    if (SUCCEEDED(source->FindPin(u"Output", &output))) {
      hr = graph->Render(output);
      output->Release();
    } else {
      hr = graph->RenderFile(name.c_str(), nullptr);
    }
    if (FAILED(hr)) return hr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&event));
    graph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position));
    graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio));
    return control && event && position && audio ? S_OK : E_NOINTERFACE;
  }

  ~Graph() {
    if (control != nullptr) control->Stop();
    for (IUnknown* u : std::initializer_list<IUnknown*>{control, event, position, audio, source, graph})
      if (u != nullptr) u->Release();
    if (renderer != nullptr) renderer->Release();
  }

  OAFilterState State() {
    OAFilterState s = -1;
    EXPECT_EQ(control->GetState(1, &s), S_OK);
    return s;
  }
  double Position() {
    REFTIME t = -1;
    EXPECT_EQ(position->get_CurrentPosition(&t), S_OK);
    return t;
  }
  // Whether EC_COMPLETE is waiting in the event queue.
  bool Completed() {
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    while (event->GetEvent(&code, &p1, &p2, 0) == S_OK)
      if (code == EC_COMPLETE) return true;
    return false;
  }
};

// Moves the manual clock and lets the streaming thread do what the new time asks.
inline void Step(DWORD milliseconds) {
  platform::AdvanceManualClock(milliseconds);
  ASSERT_TRUE(platform::SettleManualClock(1));
}

class MovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetDebugOutputEcho(false);
    platform::UseManualClock(10000);
    platform::ResetDirectSoundForTest();
    platform::ResetDirectShowForTest();
    platform::ClearDebugOutputLines();
    ASSERT_GE(CoInitialize(nullptr), 0);
  }
  void TearDown() override {
    CoUninitialize();
    platform::ResetDirectShowForTest();
    platform::ResetDirectSoundForTest();
    platform::UseRealClock();
    EXPECT_EQ(platform::LiveFilterGraphs(), 0);
  }
  static bool DebugLineContains(const std::string& text) {
    for (const std::string& line : platform::DebugOutputLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::string Silent() { return MovieFolder::Get().Movie("silent.avi", SilentOptions()); }
  std::string Tone() { return MovieFolder::Get().Movie("tone.avi", ToneOptions()); }
};

}  // namespace movietest
