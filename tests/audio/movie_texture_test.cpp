// The movie texture on a real (software) device: frames from a generated movie reach the
// texture the game draws, upright, the last one included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "audio/direct_show.h"
#include "audio/movie_texture.h"
#include "audio/texture_renderer.h"
#include "core/com_initialize.h"
#include "gfx3d/app_link.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/d3d_texture.h"
#include "gfx3d/direct3d8.h"
#include "moviegen.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/ddraw/ddraw.h"
#include "platform/dshow/dshow.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/path_translation.h"
#include "platform/window/window.h"
#include "platform/window/backend.h"

namespace {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
namespace mm = LumoGameSDK4th::Base::Multimedia;

LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// One generated movie for the program, in a folder removed at exit.
std::string MovieFile(const std::string& name, const moviegen::Options& options) {
  static std::string folder = [] {
    char tmpl[] = "/tmp/tamsel-movietex-XXXXXX";
    const char* made = mkdtemp(tmpl);
    std::string dir = made != nullptr ? made : "/tmp";
    // Static so that the atexit handler, which can capture nothing, can name it. It is constructed
    // before the handler is registered, so it is destroyed only after the handler has run.
    static std::string keep = dir;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(keep, ec);
    });
    return dir;
  }();
  std::string host = folder + "/" + name;
  // An existing file is reused by name alone, so different options need a different name.
  if (!std::filesystem::exists(host)) {
    std::string error;
    EXPECT_TRUE(moviegen::WriteMovie(host, options, &error)) << error;
  }
  std::string win;
  EXPECT_TRUE(platform::HostPathToWindows(host, &win));
  return win;
}

// 10 frames a second, one second, no sound, 162 x 120.
std::string SilentMovie() {
  moviegen::Options o;
  o.width = 162;
  o.height = 120;
  // Ten frames at ten a second last 100 ms each, so frame n is due at n x 100 ms.
  o.fps = 10;
  o.frames = 10;
  o.audio = false;
  return MovieFile("silent.avi", o);
}

// The frame number a texture shows (-1: none readable), read through its lock.
int ShownFrame(g3::CD3DTexture* texture) {
  if (texture == nullptr || !texture->Lock()) return -1;
  SIZE size{};
  texture->GetSize(&size);
  const BYTE* bits = texture->GetBits();
  const int pitch = texture->GetPitch();
  int number = moviegen::ReadPatternFrame(
      [&](int x, int y) {
        DWORD v = 0;
        // Reads a 4-byte texel, so the texture must be in a 32-bit format, with red in bits 16 to
        // 23. Rows are pitch bytes apart, which may be more than size.cx x 4.
        std::memcpy(&v, bits + static_cast<std::size_t>(y) * pitch + x * 4, 4);
        return moviegen::Rgb{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v)};
      },
      size.cx, size.cy);
  texture->Unlock();
  return number;
}

// A sample that holds one synthetic frame.
class Sample : public IMediaSample {
 public:
  explicit Sample(std::vector<BYTE> bits) : bits_(std::move(bits)) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The samples live on the test's stack, so the reference counts are fixed answers and Release()
  // never deletes.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetPointer(BYTE** buffer) override {
    *buffer = bits_.data();
    return S_OK;
  }
  LONG GetSize() override { return static_cast<LONG>(bits_.size()); }
  LONG GetActualDataLength() override { return GetSize(); }
  HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override {
    *start = *end = 0;
    return S_OK;
  }

 private:
  std::vector<BYTE> bits_;
};

class MovieTextureTest : public ::testing::Test {
 protected:
  // The simulated platform is reset before anything is created on it, and the window is made
  // current before the Direct3D and DirectShow managers are initialised for it. The manual clock
  // and the clearing of the debug lines come last, so each test starts at a fixed time without
  // messages from the set-up.
  void SetUp() override {
    platform::ResetD3D8Config();
    platform::ClearD3D8Failures();
    platform::ResetDirectDrawForTest();
    platform::ResetDirectShowForTest();
    platform::SetDebugOutputEcho(false);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "MovieTextureTest";
    RegisterClassExA(&wc);
    window_ = CreateWindowExA(0, "MovieTextureTest", "movie", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOW);
    g3::SetCurrentWindowForTest(window_, true);
    ASSERT_TRUE(g3::CDirect3D8Manager::GetInstance()->Initialize(window_));
    ASSERT_TRUE(mm::CDirectShowManager::GetInstance()->Initialize(window_));
    platform::UseManualClock(50000);
    platform::ClearDebugOutputLines();
  }
  void TearDown() override {
    platform::UseRealClock();
    g3::CDirect3D8Manager::GetInstance()->Finalize(window_);
    g3::SetCurrentWindowForTest(nullptr);
    platform::ClearD3D8Failures();
    platform::ResetD3D8Config();
    platform::ResetDirectDrawForTest();
    platform::ResetDirectShowForTest();
    platform::ResetWindowSystemForTest();
    // Movies are locals of the test bodies and are gone by now, so a graph still alive here was
    // not released.
    EXPECT_EQ(platform::LiveFilterGraphs(), 0);
  }
  // Moves the clock and then lets playback settle, so that the frame due at the new time is in the
  // texture before a test reads it. A failed ASSERT leaves only this helper; the calling test goes
  // on.
  static void Step(DWORD ms) {
    platform::AdvanceManualClock(ms);
    ASSERT_TRUE(platform::SettleManualClock(1));
  }
  HWND window_ = nullptr;
};

TEST_F(MovieTextureTest, RendererAcceptsOnlyVideoInfoRgb24) {
  HRESULT hr = E_FAIL;
  // hr starts as a failure, so S_OK shows that the constructor set it. The renderer is reference
  // counted: AddRef() takes the test's reference and the closing Release() gives it up, with no
  // delete.
  auto* renderer = new mm::CTextureRenderer(nullptr, &hr);
  renderer->AddRef();
  ASSERT_EQ(hr, S_OK);
  struct Case {
    GUID format, major, sub;
    HRESULT expected;
  };
  // After the accepted type, each case is wrong in one field. A wrong format type gives
  // E_INVALIDARG; a wrong major type or subtype gives E_FAIL.
  for (const Case& c : {Case{FORMAT_VideoInfo, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, S_OK},
                        Case{FORMAT_WaveFormatEx, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, E_INVALIDARG},
                        Case{FORMAT_VideoInfo, MEDIATYPE_Audio, MEDIASUBTYPE_RGB24, E_FAIL},
                        Case{FORMAT_VideoInfo, MEDIATYPE_Video, MEDIASUBTYPE_RGB32, E_FAIL}}) {
    CMediaType type;
    type.SetFormatType(&c.format);
    type.SetType(&c.major);
    type.SetSubtype(&c.sub);
    EXPECT_EQ(renderer->CheckMediaType(&type), c.expected);
  }
  renderer->Release();
}

// Synthetic 5 x 3 frames (stride 16): the texture shows the newest frame, upright for
// either sign of the header's height.
TEST_F(MovieTextureTest, TheNewestFrameIsShownUprightInEitherRowOrder) {
  for (LONG sign : {1, -1}) {
    SCOPED_TRACE(sign);
    HRESULT hr = E_FAIL;
    auto* renderer = new mm::CTextureRenderer(nullptr, &hr);
    renderer->AddRef();
    VIDEOINFOHEADER info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 5;
    // A positive height means bottom-up rows, a negative one top-down; the picture is 3 rows high
    // either way.
    info.bmiHeader.biHeight = 3 * sign;
    info.bmiHeader.biBitCount = 24;
    CMediaType type;
    type.SetFormatType(&FORMAT_VideoInfo);
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB24);
    type.SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof(info));
    // Has to come before the first sample: the texture takes its 5 x 3 size from this header.
    ASSERT_EQ(renderer->SetMediaType(&type), S_OK);

    // Before the first frame: texture 0, created and clear.
    g3::CD3DTexture* first = renderer->GetFrontTexture();
    ASSERT_TRUE(first->IsCreated());
    SIZE size{};
    first->GetSize(&size);
    EXPECT_EQ(size.cx, 5);
    EXPECT_EQ(size.cy, 3);

    for (BYTE shade : {BYTE{0x10}, BYTE{0x20}, BYTE{0x30}}) {
      // Picture row y holds blue = shade + y, so the order of rows is visible.
      std::vector<BYTE> bits(16 * 3, 0);
      for (int y = 0; y < 3; ++y) {
        // For bottom-up data, picture row 0 goes to source row 2, at byte 32. Only blue is set, so
        // green and red stay 0 in the texels expected below.
        int row = sign > 0 ? 2 - y : y;
        for (int x = 0; x < 5; ++x) bits[row * 16 + x * 3] = static_cast<BYTE>(shade + y);
      }
      Sample sample(bits);
      ASSERT_EQ(renderer->DoRenderSample(&sample), S_OK);
      // Fetched again after each frame, since the front texture may be a different object than
      // before. The shades are 0x10 apart and rows add at most 2, so an older frame cannot pass
      // for the newest.
      g3::CD3DTexture* front = renderer->GetFrontTexture();
      ASSERT_TRUE(front->Lock());
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
          DWORD v = 0;
          std::memcpy(&v, front->GetBits() + y * front->GetPitch() + x * 4, 4);
          EXPECT_EQ(v, 0xFF000000u | static_cast<DWORD>(shade + y)) << x << "," << y;
        }
      }
      front->Unlock();
    }
    renderer->Release();
  }
}

TEST_F(MovieTextureTest, PlaysAMovieIntoTheTextureToItsLastFrame) {
  mm::CMovieTexture movie;
  EXPECT_EQ(movie.GetTexture(), nullptr);
  EXPECT_FALSE(movie.Play());
  EXPECT_FALSE(movie.IsPaused());
  ASSERT_TRUE(movie.Open(SilentMovie().c_str()));
  ASSERT_NE(movie.GetTexture(), nullptr);
  EXPECT_EQ(ShownFrame(movie.GetTexture()), -1);  // nothing yet: a clear texture

  REFTIME length = 0;
  ASSERT_EQ(movie.GetMediaPosition()->get_Duration(&length), S_OK);
  ASSERT_EQ(movie.GetMediaPosition()->put_StopTime(length), S_OK);
  ASSERT_TRUE(movie.Play());
  ASSERT_TRUE(platform::SettleManualClock(1));
  EXPECT_EQ(ShownFrame(movie.GetTexture()), 0);
  Step(300);
  EXPECT_EQ(ShownFrame(movie.GetTexture()), 3);
  ASSERT_TRUE(movie.Pause());
  EXPECT_TRUE(movie.IsPaused());
  Step(500);
  // If the pause did not hold, the extra 500 ms would have brought frame 8.
  EXPECT_EQ(ShownFrame(movie.GetTexture()), 3);
  ASSERT_TRUE(movie.Play());
  EXPECT_FALSE(movie.IsPaused());
  EXPECT_FALSE(movie.IsFinished());
  // From 0.3 s these ten steps reach 1.3 s, past the end of the 1 s movie.
  for (int i = 0; i < 10; ++i) Step(100);
  EXPECT_EQ(ShownFrame(movie.GetTexture()), 9);  // the last frame stays
  EXPECT_TRUE(movie.IsFinished());
  movie.Close();
  EXPECT_EQ(movie.GetTexture(), nullptr);
  EXPECT_FALSE(movie.Play());
}

TEST_F(MovieTextureTest, OpenFailsCleanly) {
  mm::CMovieTexture movie;
  EXPECT_FALSE(movie.Open("C:\\no\\such\\movie.avi"));
  EXPECT_FALSE(movie.IsOpen());
  EXPECT_EQ(movie.GetTexture(), nullptr);
  // One Render call is made to fail; the object must end up closed and still be able to open the
  // same movie afterwards.
  platform::FailDirectShowCall(platform::DirectShowCall::kRender, 1);
  EXPECT_FALSE(movie.Open(SilentMovie().c_str()));
  EXPECT_FALSE(movie.IsOpen());
  // Without the source's "Output" pin the file is rendered by name.
  platform::FailDirectShowCall(platform::DirectShowCall::kSourceOutputPin, -1);
  EXPECT_TRUE(movie.Open(SilentMovie().c_str()));
  ASSERT_TRUE(movie.Play());
  ASSERT_TRUE(platform::SettleManualClock(1));
  EXPECT_EQ(ShownFrame(movie.GetTexture()), 0);
}

}  // namespace

namespace {

TEST_F(MovieTextureTest, TheManagerKeepsOneEntryPerWindowWithComOnItsThread) {
  mm::CDirectShowManager* manager = mm::CDirectShowManager::GetInstance();
  mm::CDirectShow* entry = manager->Find(window_);
  ASSERT_NE(entry, nullptr);
  // SetUp() already registered this window. A repeated Initialize() succeeds here and keeps the
  // entry, unlike CDirectSoundManager, which returns false for a window it already has.
  EXPECT_TRUE(manager->Initialize(window_));
  EXPECT_EQ(manager->Find(window_), entry);
  EXPECT_EQ(entry->GetWindow(), window_);
  EXPECT_EQ(manager->Find(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x77))), nullptr);
  EXPECT_TRUE(platform::IsComInitialized());
}

}  // namespace
