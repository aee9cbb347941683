#include "game/my_app_base.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/app_initializer.h"
#include "app/script_tool.h"
#include "audio/direct_sound.h"
#include "app/debug_window.h"
#include "core/debug_print.h"
#include "core/mutex.h"
#include "core/thread_manager.h"
#include "core/name_check.h"
#include "core/utility.h"
#include "game/app.h"
#include "game/change_window.h"
#include "platform/d3d8/d3d8.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/files.h"
#include "game/unit_seed.h"

CMyAppBase::~CMyAppBase() {
  RequestStop();
  Stop();
}

void CMyAppBase::GameMain() {
  CApp app;
  app.Run();
}

namespace {

// The largest client a device can be made for: the largest texture its adapter reports (a
// back buffer is a render target like a texture's). (0, 0) when it cannot be read.
SIZE LargestDeviceSize() {
  SIZE largest{0, 0};
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (d3d == nullptr) return largest;
  D3DCAPS8 caps{};
  if (SUCCEEDED(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps))) {
    largest = SIZE{static_cast<LONG>(caps.MaxTextureWidth), static_cast<LONG>(caps.MaxTextureHeight)};
  }
  d3d->Release();
  return largest;
}

}  // namespace

void CMyAppBase::GetWindowParameters(GameSdk::AppFrame::CWindowInfo& info) {
  int width = 800;
  int height = 600;
  if (CChangeWindowType().GetSetting(30) != 0) {
    const int mode = CChangeWindowType().GetSetting(50);
    if (mode == 0) {
      // Held within the largest window, so the frame arithmetic cannot overflow: a size past it
      // goes the way of any other odd size (the frame loop sets the mode's own).
      width = GameSdk::AppFrame::GetInitializerPixels("WindowWidth");
      height = GameSdk::AppFrame::GetInitializerPixels("WindowHeight");
      // Past what a device can be made for, every kind of device would be tried and fail first.
      const SIZE largest = LargestDeviceSize();
      if (largest.cx > 0 && largest.cy > 0 && (width > largest.cx || height > largest.cy)) {
        const int held_width = std::min<int>(width, largest.cx), held_height = std::min<int>(height, largest.cy);
        GameSdk::Aux::DebugPrint(
            "CMyAppBase::GetWindowParameters() WindowWidth x WindowHeight がデバイスの最大サイズを超えています : %d x %d -> %d x %d",
            GameSdk::AppFrame::GetInitializerInt("WindowWidth"), GameSdk::AppFrame::GetInitializerInt("WindowHeight"),
            held_width, held_height);
        width = held_width;
        height = held_height;
      }
    } else if (mode != 12) {
      GetWindowModeSize(mode, width, height);
    }
  }
  info.width = width;
  info.height = height;
  info.title = GameSdk::AppFrame::GetInitializerString("WindowTitle");
  HICON icon = LoadIconA(GameSdk::AppFrame::GetProgramInstance(), "ID_ICON");
  info.window_class.hIcon = icon;
  info.window_class.hIconSm = icon;
}

bool CMyAppBase::ConfirmQuit() {
  return MessageBoxA(GameSdk::AppFrame::GetCurrentWindowHandle(), "ゲームを終了します。\nよろしいですか？", "終了確認",
                     MB_YESNO | MB_ICONINFORMATION) == IDYES;
}

int GameWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command) {
  auto* initializer = new GameSdk::AppFrame::CAppInitializer(instance, previous, command_line, show_command);
  GameSdk::Talk::CScriptToolHelper::GetInstance()->Initialize();

  GameSdk::AppFrame::CSingleApp single;
  single.Create();
  if (!single.IsFirstInstance()) {
    GameSdk::Thread::CThreadManager::GetInstance()->StopAll();
    single.Close();
    delete initializer;
    return 0;
  }
  GameSdk::Sound::CDirectSoundConfig::GetInnerConfig().global_focus = 1;

  GameSdk::Thread::CMutex app_mutex;
  const std::string app_name = GameSdk::AppFrame::GetInitializerString("AppName");
  if (app_mutex.Create(app_name.c_str()) != GameSdk::Thread::CMutex::kCreated) {
    app_mutex.Close();
    single.Close();
    delete initializer;
    return 0;
  }

  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  if (bits == 24) {
    MessageBoxA(nullptr,
                "画面解像度24bitカラーで起動することができません。\n16bitカラーか、32bitカラーに変更して、再度変更してください。",
                "警告", MB_OK | MB_ICONERROR);
    app_mutex.Close();
    single.Close();
    delete initializer;
    return 0;
  }

  // Made before the log opens in it; a folder the setting names that cannot be made gives way
  // to the default one here, so that the log and the saves never go to two places.
  GameSdk::Aux::MakeUserDataDirectory();
  GameSdk::Aux::CDebugWindow* debug_window = GameSdk::Aux::CDebugWindow::GetInstance();
  debug_window->SetLogEnabled(true);
  debug_window->OpenLogFile();
  // Said here, where the log is open: each changes where and under what name the game runs.
  const std::string user_folder = GameSdk::AppFrame::GetInitializerString("UserDataDirectory");
  if (GameSdk::Aux::GetUserDataDirectory().empty()) {
    GameSdk::Aux::DebugPrint(
        "the application-data folder is unknown, so there is no per-user folder: no log, configuration, read "
        "marks or saves are written");
  }
  if (!initializer->IsScriptLoaded()) {
    // Looked for where the program was started, which need not be its own folder.
    const std::string& start = initializer->GetStartFolder();
    const std::string path = GameSdk::Aux::RemoveDoubleBackslash(start + "\\cfg\\init.ini");
    const bool there = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    GameSdk::Aux::DebugPrint(
        "cfg\\init.ini %s in the folder the player was started from (%s); the defaults are used and the per-user "
        "folder is %s",
        there ? "cannot be read" : "is missing", start.c_str(), GameSdk::Aux::GetUserDataDirectory().c_str());
  } else if (user_folder.empty()) {
    // A UTF-8 byte-order mark stays part of the first key: the file is read as Shift-JIS bytes.
    const bool marked = !GameSdk::AppFrame::GetInitializerString("\xEF\xBB\xBF" "UserDataDirectory").empty();
    GameSdk::Aux::DebugPrint("cfg\\init.ini %s; the per-user folder is %s",
                             marked ? "begins with a UTF-8 byte-order mark, so its first line does not set "
                                      "UserDataDirectory"
                                    : "sets no UserDataDirectory",
                             GameSdk::Aux::GetUserDataDirectory().c_str());
  } else if (!GameSdk::Aux::IsUserDataDirectoryInside(user_folder)) {
    GameSdk::Aux::DebugPrint("UserDataDirectory \"%s\" leaves the per-user folder; \"Tamsel\" is used instead",
                             user_folder.c_str());
  } else if (GameSdk::Aux::IsUserDataDirectorySettingUnmade()) {
    GameSdk::Aux::DebugPrint("UserDataDirectory \"%s\" cannot be made as a folder in %s; \"Tamsel\" is used instead",
                             user_folder.c_str(), GameSdk::Aux::GetAppDataDirectory().c_str());
  }
  if (GameSdk::AppFrame::GetInitializerInt("DebugMode") != 0) GameSdk::Aux::EnableDebugWindow();

  // A window that could not be made was reported through the debug print; the run still ends
  // in order, but as a failure, so that scripts and users can tell.
  bool has_window = false;
  {
    CMyAppBase app;
    has_window = app.Run();
    GameSdk::Thread::CThreadManager::GetInstance()->WaitAll();
  }
  app_mutex.Close();
  single.Close();
  delete initializer;
  return has_window ? 0 : 1;
}
