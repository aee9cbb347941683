/*
 * Runs the game: sets up input, settings and drawing, then repeats frames until the application
 * stops. The constructor prepares what lives as long as the object, StartUp builds the scene
 * objects, RunFrame updates and draws them, and ShutDown drops them. Menus ask for a new window
 * size through m_RequestedWindowMode, which RunFrame compares with setting 50 and hands to
 * ChangeWindowMode. m_SceneControl is a plain pointer to the owned scene control; while it is
 * null, frames and scene requests do nothing.
 */
#include "game/app.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_initializer.h"
#include "app/script_tool.h"
#include "audio/wave_sound.h"
#include "core/debug_print.h"
#include "game/change_window.h"
#include "game/menus/data_scene.h"
#include "game/slot_files.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/debug_string_layer_3d.h"
#include "game/unit_seed.h"

namespace {

int ReadSettingNumber(const char* key) {
  const std::string text = GameSdk::AppFrame::GetInitializerString(key);
  int value = 0;
  // A missing or unreadable setting counts as 0, which the callers take as "keep the default" or
  // "off".
  if (!text.empty() && std::sscanf(text.c_str(), "%d", &value) != 1) value = 0;
  return value;
}

// "<id>[:<inner id>]" of TAMSEL_START_SCENE; false when unset or malformed.
bool ReadStartSceneSeam(int& id, int& inner) {
  const char* text = std::getenv("TAMSEL_START_SCENE");
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const long scene = std::strtol(text, &end, 10);
  long task = 0;
  // The range test comes before the casts to int, and strtol's saturated result for a huge number
  // fails it too. "12:3" gives id 12 and inner id 3; "12" alone gives inner id 0.
  bool good = end != text && scene >= -1000 && scene <= 1000;
  if (good && *end == ':') {
    const char* rest = end + 1;
    task = std::strtol(rest, &end, 10);
    good = end != rest && task >= 0 && task <= 1000;
  }
  // Leftover text such as "12x" rejects the whole value, and the outputs stay unchanged.
  if (!good || *end != '\0') {
    GameSdk::Aux::DebugPrint("TAMSEL_START_SCENE: \"%s\" is not <id>[:<inner id>]", text);
    return false;
  }
  id = static_cast<int>(scene);
  inner = static_cast<int>(task);
  return true;
}

}  // namespace

CApp::CApp() {
  m_Keyboard.Create();
  m_Mouse.Create();
  m_DrawFrame.Initialize();
  const int fps = ReadSettingNumber("FPS");
  if (fps != 0) m_FpsTimer.SetFPS(static_cast<unsigned>(fps));
  // A slot save cut off last time is finished or undone before anything reads the slots.
  RecoverSlotFiles(DataSlotFolder());
  m_ConfigData.Load();
  m_ConfigData.UpdateScreenSize();

  using GameSdk::Talk::kConfigDisplayMode;
  // Setting 20 swaps two keys: at 0, Space triggers virtual key 0 and Return key 1, otherwise the
  // reverse. The mouse buttons and Escape keep their roles.
  const bool space_ok = m_ConfigData.GetSetting(20) == 0;
  m_VirtualKey.AddKey(0, &m_Mouse, 1);
  m_VirtualKey.AddKey(0, &m_Keyboard, space_ok ? VK_SPACE : VK_RETURN);
  m_VirtualKey.AddKey(1, &m_Mouse, 2);
  m_VirtualKey.AddKey(1, &m_Keyboard, space_ok ? VK_RETURN : VK_SPACE);
  m_VirtualKey.AddKey(1, &m_Keyboard, VK_ESCAPE);
  m_VirtualKey.AddKey(2, &m_Keyboard, VK_PRIOR);
  m_VirtualKey.AddKey(3, &m_Keyboard, VK_NEXT);
  m_VirtualKey.AddKey(4, &m_Keyboard, VK_CONTROL);

  GameSdk::AppFrame::AddWinMsgHook(this);
  ResetMainTalkManager();

  m_EditText.Init();
  m_EditText.SetCaretColor(0xFFFFFFFFu);
  m_EditText.GetCaretTexture()->Fill(0xFFFFFFFFu);
}

// ShutDown comes first, so scenes are gone before the talk managers, sounds and pictures. It may
// also reload the configuration, and Save then writes the reloaded values.
CApp::~CApp() {
  ShutDown();
  m_TalkManager.reset();
  m_PlayViewTalkManager.reset();
  GameSdk::AppFrame::RemoveWinMsgHook(this);
  if (!m_ConfigData.Save()) GameSdk::Aux::DebugPrint("CApp::~CApp() the configuration was not saved");
  // Pictures of the device go before it.
  m_TexturePool.Clear();
}

void CApp::RunMainLoop() {
  StartUp();
  while (IsRunning()) RunFrame();
  // The destructor calls ShutDown again; the second call finds empty pointers and a cleared flag,
  // so it changes nothing.
  ShutDown();
}

void CApp::StartUp() {
  debug_ = ReadSettingNumber("DebugMode") != 0;
  m_SystemSound[0].Open("sys\\001.ogg");
  m_SystemSound[1].Open("sys\\002.ogg");
  m_SystemSound[2].Open("sys\\004.ogg");
  if (m_ConfigData.GetSetting(50) < 0) m_ConfigData.SetSetting(50, 0);

  // A first start (or a start that asks to be one): windowed, 800 x 600.
  const bool first_start = m_ConfigData.GetSetting(30) == 0 || m_ConfigData.GetGlobalData(4) == 0;
  if (first_start) {
    // Full-screen modes 16 and 32 are cleared before ChangeWindowMode, which would otherwise
    // switch back to them at its end. It also reads setting 50 for the new size, so the settings
    // must be stored before the call.
    const int mode = m_ConfigData.GetSetting(0);
    if (mode == 16 || mode == 32) m_ConfigData.SetSetting(0, 0);
    m_ConfigData.SetSetting(50, 12);
    m_ConfigData.SetSetting(52, 1);
    m_ConfigData.SetSetting(53, 2);
    m_ConfigData.SetSetting(51, 12);
    ChangeWindowMode();
  }

  const int screen_width = GetSystemMetrics(SM_CXSCREEN);
  const int screen_height = GetSystemMetrics(SM_CYSCREEN);
  GameSdk::G3::CDirect3D8* direct3d =
      GameSdk::G3::CDirect3D8Manager::GetInstance()->GetDirect3D8(m_DrawFrame.GetWindowHandle());
  // The two flag groups have opposite senses: 20 to 25 hold 1 when the screen is too small for
  // that size, 30 to 35 hold 1 when the device lists it as a display mode.
  for (int i = 0; i < 6; ++i) {
    m_ConfigData.SetGlobalData(20 + i, IsScreenLargeEnough(screen_width, i, screen_height) ? 0 : 1);
    const bool listed = direct3d != nullptr && direct3d->FindDisplayMode(kWindowSizes[i].width, kWindowSizes[i].height);
    m_ConfigData.SetGlobalData(30 + i, listed ? 1 : 0);
  }
  m_ConfigData.SetSoundHeard("bgm\\bgm09.ogg");
  ApplyConfig();

  if (debug_) debug_layer_ = std::make_unique<GameSdk::Aux::CDebugStringLayer3D>();
  // The factories are made before the control that gets plain pointers to them, and ShutDown
  // destroys them after it.
  scene_factory_ = std::make_unique<CSceneFactory>(this);
  trans_factory_ = std::make_unique<GameSdk::G3::CTrans3DFactory>();
  scene_control_ = std::make_unique<GameSdk::Objects::CSceneTaskControl>();
  scene_control_->SetSceneFactory(scene_factory_.get());
  scene_control_->GetTaskControl()->SetTransFactory(trans_factory_.get());
  m_SceneControl = scene_control_.get();
  StartFirstScene();

  if (GetWindowHandle() != nullptr) BringWindowToTop(GetWindowHandle());
  // The stored size becomes the requested one. Without this, the first RunFrame would see a
  // difference, overwrite setting 50 with the old request and rebuild the window.
  if (m_ConfigData.GetSetting(50) != m_RequestedWindowMode) {
    m_RequestedWindowMode = m_ConfigData.GetSetting(50);
    m_ConfigData.SetSetting(0, 0);
  }
}

void CApp::StartFirstScene() {
  int id = 0;
  int inner = 0;
  if (ReadStartSceneSeam(id, inner)) {
    // Stored before the scene is requested, so the value is in place whenever the scene reads it.
    m_StartInnerTaskId = inner;
    m_SceneControl->ChangeScene(id);
    m_SceneControl->StartTransition(0, 0);
    return;
  }
  // Without a start scene from the environment, tool mode wins. Otherwise the logo appears only
  // when both global value 4 and setting 30 are nonzero; in the other cases the start-up scene
  // runs.
  if (GameSdk::Talk::GetScriptToolHelper()->IsToolMode()) {
    m_SceneControl->ChangeScene(SceneId_BeginScript);
    m_SceneControl->StartTransition(0, 0);
  } else if (m_ConfigData.GetGlobalData(4) != 0) {
    m_SceneControl->ChangeScene(m_ConfigData.GetSetting(30) != 0 ? SceneId_Logo : SceneId_StartUp);
    m_SceneControl->StartTransition(0, 0);
  } else {
    m_SceneControl->ChangeScene(SceneId_StartUp);
    m_SceneControl->StartTransition(1, 0);
  }
}

void CApp::RunFrame() {
  if (m_SceneControl == nullptr) return;
  // A size a menu asked for.
  if (m_ConfigData.GetSetting(50) != m_RequestedWindowMode) {
    // The setting is updated first because ChangeWindowMode takes the size from it. This also
    // makes both values equal, so the rebuild happens once per request.
    m_ConfigData.SetSetting(50, m_RequestedWindowMode);
    ChangeWindowMode();
  }
  // A display mode changed from outside (the window maximised to full screen, or back).
  const int display_mode = GetFullScreenMode();
  if (display_mode != m_ConfigData.GetSetting(0)) {
    // The actual mode is written into the setting, not the reverse, so ApplyConfig finds no
    // difference and does not undo the change.
    m_ConfigData.SetSetting(0, display_mode);
    ApplyConfig();
  }
  GameSdk::AppFrame::IWindow* window = GetApp() != nullptr ? GetApp()->GetWindow() : nullptr;
  const bool minimised = window != nullptr && window->IsIconic();
  // A window resized from outside snaps back to the size of its mode.
  int want_width = 0;
  int want_height = 0;
  if (window != nullptr && !minimised && display_mode == 0 &&
      GetWindowModeSize(m_ConfigData.GetSetting(50), want_width, want_height)) {
    RECT client{};
    GetClientRect(window->GetHandle(), &client);
    if (client.right - client.left != want_width || client.bottom - client.top != want_height) {
      window->Move(0, 0);
      window->SetClientSize(want_width, want_height);
      m_DrawFrame.Reset();
      RestoreAll();
    }
  }
  const bool active = window == nullptr || (window->IsActive() && !minimised);
  bool presented = false;
  if (active) {
    if (debug_layer_) debug_layer_->GetStopwatch().Start();
    GameSdk::Sound::UnmuteAllWaveSounds();
    m_Keyboard.Update();
    m_Mouse.Update();
    // Restoring waits for a successful reset. While the device stays lost, DrawFrame returns false
    // and the next frame tries again.
    if (m_DrawFrame.IsLost() && m_DrawFrame.Reset()) RestoreAll();
    m_EditText.Update();
    if (m_EditText.IsInputActive()) m_EditText.UpdateCaretPosition();
    int text_size = 0;
    switch (m_ConfigData.GetSetting(53)) {
      case 0: text_size = 16; break;
      case 1: text_size = 12; break;
      case 2: text_size = 10; break;
      default: break;
    }
    // Setting 53 picks the text height: 0 gives 16, 1 gives 12, 2 gives 10. Any other value leaves
    // font and caret as they were.
    if (text_size != 0) {
      for (GameSdk::Objects::CStringTexture* text : {m_EditText.GetTextDisplay(), m_EditText.GetCompositionDisplay()}) {
        text->SetFontType(0);
        text->GetFont()->m_Height = text_size;
      }
      m_EditText.SetCaretWidth(text_size);
    }
    // The stopwatch restarts right before the scene update and is checked right after it, so
    // drawing and waiting stay outside the stall check.
    m_FpsTimer.RestartStopwatch();
    m_SceneControl->Update();
    ++updated_frames_;
    m_FpsTimer.CheckStall();
    presented = DrawFrame(true);
  } else {
    // An inactive window still draws, but scenes are not updated, so the game stands still. The
    // input freeze is renewed on each such frame.
    GameSdk::Sound::MuteAllWaveSounds();
    m_Keyboard.FreezeForFrames(2);
    m_Mouse.FreezeForFrames(2);
    if (m_DrawFrame.IsLost() && !minimised && m_DrawFrame.Reset()) RestoreAll();
    presented = DrawFrame(false);
  }
  // A present synchronised with the display paces the frame; a frame with no present (a lost
  // device, a skipped draw) waits for the timer as every frame of an unsynchronised device does.
  GameSdk::G3::CD3DDevice* device = m_DrawFrame.GetD3DDevice();
  if (!presented || device == nullptr || !device->IsPresentSynchronized()) m_FpsTimer.Wait();
}

bool CApp::DrawFrame(bool with_debug_layer) {
  // BeginScene is tested last, so a skipped frame or a lost device never opens a scene that
  // EndScene would have to close.
  if (m_FpsTimer.IsSkipFrame() || m_DrawFrame.IsLost() || !m_DrawFrame.BeginScene()) return false;
  // Scenes clear their own frame; a request that made no scene leaves this black one.
  m_DrawFrame.Clear(0xFF000000u);
  m_SceneControl->Draw();
  if (with_debug_layer && debug_layer_) debug_layer_->Draw();
  m_DrawFrame.EndScene();
  const bool presented = m_DrawFrame.Present();
  ++drawn_frames_;
  if (with_debug_layer && debug_layer_) debug_layer_->CountFrame();
  return presented;
}

void CApp::ShutDown() {
  // The plain pointer is cleared before its owner, so scene requests made while scenes are being
  // destroyed return early instead of reaching a dying object.
  m_SceneControl = nullptr;
  scene_control_.reset();
  scene_factory_.reset();
  trans_factory_.reset();
  debug_layer_.reset();
  if (m_BeginSceneRan) {
    m_BeginSceneRan = false;
    m_ConfigData.Load();
  }
}

void CApp::RestoreAll() {
  if (m_SceneControl != nullptr) m_SceneControl->Restore();
  if (m_TalkManager) m_TalkManager->Restore();
  if (m_PlayViewTalkManager) m_PlayViewTalkManager->Restore();
}

LRESULT CApp::OnPaint(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_PAINT) return 0;
  // BeginPaint marks the region as painted; without it Windows would keep sending WM_PAINT. The
  // rectangle stays readable after EndPaint and limits the present to the uncovered part.
  PAINTSTRUCT paint{};
  BeginPaint(hwnd, &paint);
  EndPaint(hwnd, &paint);
  if (!m_DrawFrame.IsLost()) {
    m_DrawFrame.Present(paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom);
  }
  return 1;
}

void CApp::ApplyConfig() {
  const int mode = m_ConfigData.GetSetting(0);
  if (mode != GetFullScreenMode()) SetFullScreen(mode);
  // Multiplying before dividing keeps small settings from becoming 0: a setting of 7 at scale 50
  // gives 350 / 100 = 3. The effects below use the same scale with setting 9.
  m_BgmSound.SetVolumeLevel(m_ConfigData.GetSetting(8) * m_BgmLevelScale / 100);
  for (GameSdk::Sound::CSoundEx& se : m_SeSound) se.SetVolumeLevel(m_ConfigData.GetSetting(9) * m_BgmLevelScale / 100);
  m_ConfigData.NotifyUpdate();
}

// Rebuilds drawing for the size in setting 50. The window is hidden and windowed first, listeners
// are notified while the old device still exists, and then its users go before Finalize. The
// resize sits between Finalize and Initialize, so the new device starts at the new size. Listeners
// hear of the change only once the main talk manager exists again; the replay one stays empty
// until ResetReplayTalkManager.
void CApp::ChangeWindowMode() {
  GameSdk::AppFrame::IWindow* window = GetApp() != nullptr ? GetApp()->GetWindow() : nullptr;
  if (window != nullptr) window->Hide();
  SetFullScreen(0);
  CChangeWindowManager::GetInstance()->NotifyBeforeChange();
  m_TalkManager.reset();
  m_PlayViewTalkManager.reset();
  // The pooled pictures belong to the device that goes now; scenes fetch them again after.
  m_TexturePool.Clear();
  m_DrawFrame.Finalize();
  int width = 0;
  int height = 0;
  if (window != nullptr && GetWindowModeSize(m_ConfigData.GetSetting(50), width, height)) {
    window->SetClientSize(width, height);
  }
  m_DrawFrame.Initialize();
  m_ConfigData.UpdateScreenSize();
  ResetMainTalkManager();
  CChangeWindowManager::GetInstance()->NotifyAfterChange();
  CChangeWindowManager::GetInstance()->NotifyAfterChangeLate();
  const int mode = m_ConfigData.GetSetting(0);
  if (mode == 0 || mode == 16 || mode == 32) SetFullScreen(mode);
  if (window != nullptr) window->Show();
}

void CApp::ResetMainTalkManager() {
  // The explicit reset destroys the old manager before the new one is built; assignment alone
  // would let both exist for a moment.
  m_TalkManager.reset();
  m_TalkManager = std::make_unique<GameSdk::Talk::CTalkManager>(&m_ConfigData, &m_TexturePool, &m_VirtualKey, &m_Mouse, false);
  ++talk_builds_;
}

void CApp::ResetReplayTalkManager() {
  m_PlayViewTalkManager.reset();
  m_PlayViewTalkManager =
      std::make_unique<GameSdk::Talk::CTalkManager>(&m_ConfigData, &m_TexturePool, &m_VirtualKey, &m_Mouse, true);
}

void CApp::PlaySystemSound(int n) {
  // n must be 0, 1 or 2, the sounds StartUp opens. The level is set at each play, so a changed
  // setting 9 applies at once: 7 gives 7 * 500 / 100 = 35.
  m_SystemSound[n].SetVolumeLevel(m_ConfigData.GetSetting(9) * 500 / 100);
  m_SystemSound[n].Play(false, 0);
}

void CApp::JumpScene(int id, int kind, int frames) {
  if (m_SceneControl == nullptr) return;
  m_SceneControl->ChangeScene(id);
  m_SceneControl->StartTransition(kind, frames);
}

void CApp::CallScene(int id, int frames) {
  if (m_SceneControl == nullptr) return;
  // Unlike JumpScene, this uses the keep-alive call, and ReturnScene is the way back, with a fixed
  // 30 in place of the caller's frame count.
  m_SceneControl->CallSceneKeepAlive(id);
  m_SceneControl->StartTransition(1, frames);
}

void CApp::ReturnScene() {
  if (m_SceneControl == nullptr) return;
  m_SceneControl->ReturnScene();
  m_SceneControl->StartTransition(1, 30);
}

bool CApp::IsSceneTransition() {
  if (m_SceneControl == nullptr) return false;
  // A requested transition counts as well, so callers get true in the gap before it begins.
  return m_SceneControl->GetTaskControl()->IsInTransition() || m_SceneControl->IsTransitionRequested();
}

void CApp::GetClientSize(int& width, int& height) {
  // Both sizes are set to 0 first, so without a window the caller reads 0 x 0 and not stale
  // values.
  width = 0;
  height = 0;
  GameSdk::AppFrame::IWindow* window = GetApp() != nullptr ? GetApp()->GetWindow() : nullptr;
  if (window != nullptr) window->GetClientSize(width, height);
}
