/*
 * Hosts a script frame inside the application. Init prepares the frame, lends it the application's
 * draw frame and input objects, opens its system sounds and then sends it to its first scene. From
 * then on the frame does the work, and the task slots just forward to it.
 */
#include "game/begin_scenes.h"

#include "app/script_tool.h"
#include "game/app.h"

namespace SF = LumoGameSDK4th::GameFrameWithScript;

CBeginSceneBase::CBeginSceneBase(bool scriptTool)
    : script_tool_(scriptTool), frame_(std::make_unique<SF::CGameFrameWithScript>()) {}

// The frame saves its configuration as it goes.
CBeginSceneBase::~CBeginSceneBase() = default;

void CBeginSceneBase::Init() {
  CApp* app = GetMediator();
  frame_->Init();
  // The application reloads what the frame saved before it saves its own copy at exit.
  app->m_BeginSceneRan = true;
  frame_->SetApp(app);
  // Stays all zero without a window, so the frame then gets a screen size of 0 x 0.
  RECT client{0, 0, 0, 0};
  if (app->GetWindowHandle() != nullptr) GetClientRect(app->GetWindowHandle(), &client);
  frame_->GetConfigData().SetScreenSize(client.right - client.left, client.bottom - client.top);
  frame_->SetDrawFrame(&app->m_DrawFrame);
  frame_->SetKeyboard(&app->m_Keyboard);
  frame_->SetMouse(&app->m_Mouse);
  frame_->SetVirtualKey(&app->m_VirtualKey);
  frame_->GetCursorSound().Open("sys\\004.ogg");
  frame_->GetDecideSound().Open("sys\\001.ogg");
  frame_->GetCancelSound().Open("sys\\002.ogg");
  if (!script_tool_) frame_->SetFirstScene("pg\\main.txt", "scene");
  // The helper's mode picks the start, not script_tool_, which only decides whether the first
  // script is set here.
  if (!GameSdk::Talk::GetScriptToolHelper()->IsToolMode()) {
    frame_->JumpScriptScene(frame_->GetFirstScriptFile(), frame_->GetFirstScriptFunction(), 0, 0);
  } else {
    frame_->GetGameData().PopScene();
    frame_->GetGameData().PushScene(SF::SceneKind_ScriptTool, "", "");
    frame_->GetSceneControl().ChangeScene(SF::SceneKind_ScriptTool);
    frame_->GetSceneControl().StartTransition(0, 0);
  }
}
