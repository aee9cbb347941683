#include "test_support.h"

#include "gfx3d/restore_3d_resource.h"
#include "platform/kernel/text_encoding.h"

namespace gfx3dtest {

namespace {
LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}
}  // namespace

void WindowTest::SetUp() {
  platform::ResetD3D8Config();
  platform::ClearD3D8Failures();
  platform::ResetDirectDrawForTest();
  platform::SetDebugOutputEcho(false);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "Gfx3DTest";
  RegisterClassExA(&wc);
  window_ = CreateWindowExA(0, "Gfx3DTest", "gfx3d", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window_, nullptr);
  ShowWindow(window_, SW_SHOW);
  g3::SetCurrentWindowForTest(window_, true);
  platform::ClearDebugOutputLines();
}

void WindowTest::TearDown() {
  g3::CDirect3D8Manager::GetInstance()->Finalize(window_);
  g3::SetCurrentWindowForTest(nullptr);
  platform::ClearD3D8Failures();
  platform::ResetD3D8Config();
  platform::ResetDirectDrawForTest();
  platform::ResetWindowSystemForTest();
}

// Returns null when initialisation fails; the manager keeps the device, so callers must not free
// it.
g3::CD3DDevice* WindowTest::MakeDevice() {
  if (!g3::CDirect3D8Manager::GetInstance()->Initialize(window_)) return nullptr;
  g3::CDirect3D8* d = g3::CDirect3D8Manager::GetInstance()->GetDirect3D8(window_);
  return d != nullptr ? d->GetDevice() : nullptr;
}

// Reading also empties the store, so two calls in a row never report the same line twice.
std::vector<std::string> WindowTest::Lines() {
  std::vector<std::string> lines;
  for (std::string l : platform::DebugOutputLines()) {
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    lines.push_back(l);
  }
  platform::ClearDebugOutputLines();
  return lines;
}

}  // namespace gfx3dtest
