// The text field on the real window of the sdl backend (under the virtual display in CI): key
// presses sent to the window become text input events, committed text, and reach the field.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app_base.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/texture_text.h"
#include "objects/edit_text_texture.h"
#include "platform/kernel/kernel.h"
#include "platform/window/backend.h"
#include "x11_typing.h"

namespace {

namespace app = LumoGameSDK4th::Base::AppFrame;
namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;

struct Host : app::CAppBase {};

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

TEST(EditTextSdlTest, TextTypedIntoTheWindowReachesTheField) {
  const char* display_name = std::getenv("DISPLAY");
  if (display_name == nullptr || *display_name == '\0') GTEST_SKIP() << "no display";
  platform::SetBackendKindForTest(platform::BackendKind::kSdl);
  platform::SetDebugOutputEcho(false);
  Host host;
  host.CreateWindow();
  app::CWindowInfo info;
  info.width = 320;
  info.height = 120;
  ASSERT_TRUE(host.GetWindow()->Create(info));
  app::CAppManager::GetInstance()->RegisterApp(&host);
  ASSERT_TRUE(g3::CDirect3D8Manager::GetInstance()->Initialize(host.GetWindowHandle()));
  {
    LumoGameSDK4th::GameBase::CEditTextTexture field;
    field.BeginInput();
    Pump();  // the window's open input context switches the backend's text input on
    ASSERT_TRUE(objectstest::TypeIntoSdlWindow("ab"));
    for (int i = 0; i < 200 && field.GetText() != "ab"; ++i) {
      SDL_Delay(5);
      Pump();
      field.Update();
    }
    EXPECT_EQ(field.GetText(), "ab");
    field.EndInput();
  }
  g3::CTextureTextPool::GetInstance()->Clear();
  g3::CDirect3D8Manager::GetInstance()->Finalize(host.GetWindowHandle());
  app::CAppManager::GetInstance()->UnregisterApp(&host);
  host.DestroyWindow();
  Pump();
}

}  // namespace
