/*
 * Runs a Squirrel script as a scene, a black pause that wipes the current play and starts afresh,
 * and a player for scripts named by an outside tool. The script scene keeps its machine from Init
 * to Terminate and passes volume changes on to it. The other two work by counting or polling in
 * Update, and they move on through the frame's jump, call and close requests.
 */
#include "scriptscenes/execute_scene.h"

#include "app/app_initializer.h"
#include "app/script_tool.h"
#include "core/debug_print.h"
#include "talk/talk_message_manager.h"
#include "talk/talk_msg_win_task.h"

namespace LumoGameSDK4th::GameFrameWithScript {

// ---- Script scene ----

CExecuteScriptScene::~CExecuteScriptScene() {
  if (listening_ && GetMediator() != nullptr) GetMediator()->RemoveConfigListener(this);
}

void CExecuteScriptScene::Init() {
  CGameFrameWithScript* frame = GetMediator();
  // The inputs are handed over before Start, so they are in place when the script begins. A failed
  // start is only logged; the scene still registers as a listener and carries on.
  script_.SetInputs(frame->GetKeyboard(), frame->GetMouse(), frame->GetVirtualKey(), &frame->GetConfigData(),
                    &frame->GetTexturePool());
  if (!script_.Start(file_.c_str(), function_.c_str(),
                     [frame](GameBase::CSquirrel& sq) { frame->RegisterNatives(sq); })) {
    Base::Auxiliary::DebugPrint("CExecuteScriptScene: no script machine for %s", file_.c_str());
  } else if (!_HasFunction()) {
    // The screen then shows black and whatever the top level made.
    Base::Auxiliary::DebugPrint("CExecuteScriptScene: %s did not load or has no function %s", file_.c_str(),
                                function_.c_str());
  }
  frame->AddConfigListener(this);
  listening_ = true;
}

bool CExecuteScriptScene::_HasFunction() {
  HSQUIRRELVM vm = script_.Squirrel().GetVM();
  if (vm == nullptr) return false;
  // The lookup leaves a different stack depth on success than on failure, so the saved top is
  // restored either way. Index -2 is the root table, lying under the pushed name.
  const SQInteger top = sq_gettop(vm);
  sq_pushroottable(vm);
  sq_pushstring(vm, function_.c_str(), -1);
  const bool found = SQ_SUCCEEDED(sq_get(vm, -2));
  sq_settop(vm, top);
  return found;
}

void CExecuteScriptScene::Draw() {
  // A script that failed to load shows black and whatever it made before.
  GetMediator()->ClearScreen(0xFF000000u);
  script_.Draw();
}

void CExecuteScriptScene::Terminate() {
  script_.Close();
  if (listening_) GetMediator()->RemoveConfigListener(this);
  listening_ = false;
}

void CExecuteScriptScene::OnUpdateConfig(GameLibrary::CConfigData& config) {
  // Groups 0, 1 and 2 are music, effects and voices. A setting of 7 becomes a group volume of 700.
  script_.SetGroupVolume(0, config.GetSetting(GameLibrary::kConfigMusicVolume) * 10);
  script_.SetGroupVolume(1, config.GetSetting(GameLibrary::kConfigEffectVolume) * 10);
  script_.SetGroupVolume(2, config.GetSetting(GameLibrary::kConfigVoiceVolume) * 10);
}

// ---- Clear and jump ----

void CExecuteClearAndJumpScene::Init() { GetMediator()->StopTalkSounds(); }

void CExecuteClearAndJumpScene::Update() {
  // Equality makes this act once: updates that still arrive after the jump was asked for pass
  // straight through.
  if (++frames_ != kJumpFrame) return;
  CGameFrameWithScript* frame = GetMediator();
  if (frame->GetTalkManager() != nullptr) frame->GetTalkManager()->Reset();
  if (frame->GetSecondTalkManager() != nullptr) frame->GetSecondTalkManager()->Reset();
  // The stack and game data are emptied before the jump, so the new script starts without scenes
  // to return to or values from the old play.
  frame->ClearSceneStack();
  frame->GetGameData().Clear();
  if (title_) {
    frame->JumpScriptScene(frame->GetTitleScriptFile(), frame->GetTitleScriptFunction(), 1, 20);
  } else {
    frame->JumpScriptScene(frame->GetEntryScriptFile(), frame->GetEntryScriptFunction(), 1, 20);
  }
}

void CExecuteClearAndJumpScene::Draw() { GetMediator()->ClearScreen(0xFF000000u); }

// ---- Script tool ----

namespace {

// The script files of the command line: from argument 2 up to the first empty one.
int ToolFileCount() {
  // With arguments 2 and 3 filled and 4 empty the count is 2.
  int n = 0;
  while (!Base::AppFrame::GetCommandLineArgument(static_cast<unsigned>(2 + n)).empty()) ++n;
  return n;
}

}  // namespace

void CExecuteScriptToolScene::Init() {
  GameLibrary::CScriptToolHelper* tool = GameLibrary::CScriptToolHelper::GetInstance();
  if (!tool->IsToolMode()) return;
  if (ToolFileCount() > 0) {
    file_list_ = true;
    next_ = 0;
    _Play(Base::AppFrame::GetCommandLineArgument(2));
    // next_ counts files from 0, and file 0 sits at argument 2. It was played just above, so
    // Update goes on with file 1.
    next_ = 1;
  } else {
    file_list_ = false;
    const std::string script = tool->GetRequestScript();
    Base::Auxiliary::DebugPrint("%s", script.c_str());
    _Play(script);
  }
}

void CExecuteScriptToolScene::_Play(const std::string& file) {
  // The talk scene is called, not jumped to, so control comes back to this scene when it ends and
  // Update can pick the next file.
  GetMediator()->CallFastTalkScene(file, false, 0, 0);
  GameLibrary::CScriptToolHelper::GetInstance()->NotifyScriptToolScript(file.c_str());
}

void CExecuteScriptToolScene::Update() {
  CGameFrameWithScript* frame = GetMediator();
  GameLibrary::CTalkManager* talk = frame->GetTalkManager();
  // Only once the talk scene has handed back: a file that failed to open leaves the talk
  // manager ended before its scene has even run.
  GameBase::CSceneTaskControl& control = frame->GetSceneControl();
  if (frame->IsTransition() || !control.HasCurrentScene() || control.GetCurrentScene() != SceneKind_ScriptTool) return;
  // A missing talk manager counts as ended, so the scene does not wait for it forever.
  if (talk != nullptr && !talk->IsScriptEnded()) return;
  if (file_list_ && next_ < ToolFileCount()) {
    _Play(Base::AppFrame::GetCommandLineArgument(static_cast<unsigned>(2 + next_)));
    ++next_;
    return;
  }
  // Reached when the file list is used up, or after the single requested script has ended.
  frame->RequestClose();
}

void CExecuteScriptToolScene::Draw() {
  // The screen is not cleared here; what shows is whatever the talk manager draws.
  if (GetMediator()->GetTalkManager() != nullptr) GetMediator()->GetTalkManager()->Draw();
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
