// The window every frame benchmark draws into.
#pragma once

#include <filesystem>
#include <string>

#include "gfx3d/app_link.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/window/window.h"

namespace benchsupport {

inline LRESULT BenchWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// A shown popup window of the given size, current for the graphics layer. Presents do not
// wait for the display's next refresh, so a benchmark measures the drawing.
inline HWND OpenBenchWindow(const char* className, int width, int height) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = BenchWindowProc;
  wc.lpszClassName = className;
  RegisterClassExA(&wc);
  HWND window =
      CreateWindowExA(0, className, "bench", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOW);
  platform::D3D8Config().vsync_pacing = false;
  LumoGameSDK4th::Base::Graphics::Graphics3D::SetCurrentWindowForTest(window, true);
  return window;
}

// A scratch folder made current (removed again at the end) and a bench window with its
// device, for benchmarks that load their pictures from files they write.
struct BenchStage {
  HWND window = nullptr;
  LumoGameSDK4th::Base::Graphics::Graphics3D::CD3DDevice* device = nullptr;
  std::filesystem::path folder;

  BenchStage(const char* folderName, const char* className, int width, int height) {
    namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
    folder = std::filesystem::temp_directory_path() / folderName;
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    window = OpenBenchWindow(className, width, height);
    g3::CDirect3D8Manager::GetInstance()->Initialize(window);
    device = g3::CDirect3D8Manager::GetInstance()->GetDirect3D8(window)->GetDevice();
  }
  ~BenchStage() {
    namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
    g3::CDirect3D8Manager::GetInstance()->Finalize(window);
    g3::SetCurrentWindowForTest(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  BenchStage(const BenchStage&) = delete;
  BenchStage& operator=(const BenchStage&) = delete;
};

}  // namespace benchsupport
