// The game's application frame: owner of every service the scenes share (sound channels,
// input, configuration, the two play-state records, the two talk systems, the texture pool, the
// text-entry field, the Direct3D draw frame); it picks the first scene and runs the frame loop.
//
// A scene reaches it through IGameTask::GetMediator() and uses the members below directly
// (m_ConfigData, m_GameData, m_TalkManager, ...) and the scene requests (JumpScene, CallScene,
// ReturnScene, IsSceneTransition).
//
// The loop is CApp::RunMainLoop = StartUp, RunFrame while the application runs, ShutDown.
// The three are public so that a test can drive the real loop frame by frame on its own
// thread (tests/game/game_runner.h): it pumps the window's messages, then calls RunFrame.
#pragma once

#include <cstdint>
#include <memory>

#include "app/app_base.h"
#include "app/input.h"
#include "audio/sound_ex.h"
#include "core/fps_timer.h"
#include "game/game_common.h"
#include "game/game_task.h"
#include "gfx3d/direct3d_draw_frame.h"
#include "objects/edit_text_texture.h"
#include "objects/scene_task_control.h"
#include "objects/texture_pool.h"
#include "talk/config_data.h"
#include "talk/game_data.h"
#include "talk/talk_manager.h"
#include "transitions/trans3d_factory.h"

namespace LumoGameSDK4th::Base::Auxiliary {
class CDebugStringLayer3D;
}
class CGameMainScene;

// The picture the full-screen viewer shows.
struct ViewerRequest {
  uint8_t flag = 0;
  int32_t group = 0;
  int32_t index = 0;
};

class CApp : public GameSdk::AppFrame::CAppFrame, public GameSdk::AppFrame::IWinMsgHook {
 public:
  CApp();
  ~CApp() override;
  CApp(const CApp&) = delete;
  CApp& operator=(const CApp&) = delete;

  // The frame's main operation: StartUp, RunFrame while running, ShutDown.
  void Main() override { RunMainLoop(); }
  void RunMainLoop();
  void StartUp();
  void RunFrame();
  void ShutDown();

  // Presents the damaged rectangle on WM_PAINT; 1 when handled.
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override { return OnPaint(hwnd, message, wparam, lparam); }
  LRESULT OnPaint(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  // Display mode (config 0) and volumes, then the configuration listeners. The window size is
  // the frame loop's (m_RequestedWindowMode).
  void ApplyConfig();
  // Rebuilds window size, device and main talk system for config 50, telling the listeners.
  void ChangeWindowMode();
  void ResetMainTalkManager();
  void ResetReplayTalkManager();
  void PlayDecideSound() { PlaySystemSound(0); }
  void PlayCancelSound() { PlaySystemSound(1); }
  void PlayCursorSound() { PlaySystemSound(2); }

  // Scene requests (queued on m_SceneControl).
  void JumpScene(int id, int kind, int frames);
  void CallScene(int id, int frames);
  void ReturnScene();
  bool IsSceneTransition();

  // The window's client size, (0, 0) without a window.
  void GetClientSize(int& width, int& height);

  GameSdk::Sound::CSoundEx m_BgmSound;
  GameSdk::Sound::CSoundEx m_SeSound[5];
  int32_t m_BgmLevelScale = 0;
  int32_t m_GameMainSceneCount = 0;
  int32_t m_PlayViewSceneCount = 0;
  GameSdk::Timer::CFPSTimer m_FpsTimer;
  GameSdk::Input::CKeyboard m_Keyboard;
  GameSdk::Input::CMouse m_Mouse;
  GameSdk::Input::CVirtualKey m_VirtualKey;
  GameSdk::Objects::CSceneTaskControl* m_SceneControl = nullptr;
  GameSdk::Talk::CConfigData m_ConfigData;
  GameSdk::Talk::CGameData m_GameData;
  GameSdk::Talk::CGameData m_SelectionGameData;
  std::unique_ptr<GameSdk::Talk::CTalkManager> m_TalkManager;
  std::unique_ptr<GameSdk::Talk::CTalkManager> m_PlayViewTalkManager;
  GameSdk::Objects::CTexturePool m_TexturePool;
  GameSdk::Sound::CSoundEx m_SystemSound[3];
  CGameMainScene* m_CurrentGameMainScene = nullptr;
  GameSdk::Objects::CEditTextTexture m_EditText;
  GameSdk::G3::CDirect3DDrawFrame m_DrawFrame;
  ViewerRequest m_ViewerRequest;
  int32_t m_RequestedWindowMode = 0;

  // The inner task the first main game scene starts at Init (the TAMSEL_START_SCENE seam's
  // "<id>:<inner id>"); 0 for none. The scene takes it once.
  int32_t m_StartInnerTaskId = 0;
  // A begin scene ran its script frame: the frame saved the configuration files, which are
  // read again at exit so the application's older copy does not overwrite them.
  bool m_BeginSceneRan = false;

  // Figures for tests: frames updated and drawn, and talk systems built.
  int64_t GetUpdatedFrames() const { return updated_frames_; }
  int64_t GetDrawnFrames() const { return drawn_frames_; }
  int GetTalkManagerBuilds() const { return talk_builds_; }

 private:
  void PlaySystemSound(int n);
  void RestoreAll();
  // The first scene: the seam when set, else by the rules of the start.
  void StartFirstScene();
  // Whether the frame was presented.
  bool DrawFrame(bool with_debug_layer);

  bool debug_ = false;
  std::unique_ptr<LumoGameSDK4th::Base::Auxiliary::CDebugStringLayer3D> debug_layer_;
  std::unique_ptr<CSceneFactory> scene_factory_;
  std::unique_ptr<GameSdk::G3::CTrans3DFactory> trans_factory_;
  std::unique_ptr<GameSdk::Objects::CSceneTaskControl> scene_control_;
  int64_t updated_frames_ = 0;
  int64_t drawn_frames_ = 0;
  int talk_builds_ = 0;
};
