/*
 * Runs the conversation scene: it feeds keys and mouse to a talk manager, reacts to the message
 * window's buttons and calls the scenario when the script ends. _Talk() picks the manager, the
 * normal one or the play-view one when replay_ is set, and the rest of the class goes through it.
 * Each Update() deals with the confirmation question first, because an open question takes the
 * input away from the talk, then updates the talk, then reads the buttons in two groups. Around a
 * window change the question is dropped and rebuilt through Init(), and the state is kept in
 * parked_.
 */
#include "game/game_talk_scene.h"

#include "game/app.h"
#include "game/window_change_state.h"
#include "gfx3d/d3d_device.h"
#include "talk/layers/talk_cg_image_manager.h"
#include "talk/talk_manager.h"
#include "talk/talk_message_manager.h"
#include "talk/talk_selection_manager.h"

namespace {

constexpr int kTalkKeyDecide = 0;
constexpr int kTalkKeyCancel = 1;
// Passed as both mouse coordinates when the pointer must not count, instead of skipping the call.
constexpr int kTalkNoPointer = -9999;

}  // namespace

// Undoes the listener registration made in Init(), so the window manager is not left with a
// pointer to a destroyed scene.
CGameTalkScene::~CGameTalkScene() {
  CApp* app = _App();
  if (app != nullptr && app->m_TalkManager && app->m_PlayViewTalkManager) app->m_TalkManager->ShowMsgWindow();
  confirmation_.reset();
  CChangeWindowManager::GetInstance()->RemoveListener(this);
}

CApp* CGameTalkScene::_App() const { return GetMediator() != nullptr ? GetMediator()->GetMediator() : nullptr; }

// Returns a borrowed pointer that the application owns. It is null when there is no application or
// the chosen manager does not exist.
GameSdk::Talk::CTalkManager* CGameTalkScene::_Talk() const {
  CApp* app = _App();
  if (app == nullptr) return nullptr;
  return replay_ ? app->m_PlayViewTalkManager.get() : app->m_TalkManager.get();
}

namespace ingame {

// Gives -1 without a talk manager; the other helpers here use the manager without checking it.
int MsgButtonSlot(GameSdk::Talk::CTalkManager* talk, int kind) {
  return talk != nullptr ? talk->GetMessageManager()->GetButtonIndex(kind) : -1;
}

void StopVoices(GameSdk::Talk::CTalkManager* talk) {
  talk->StopMsgVoice();
  talk->StopScriptVoice();
}

// Covers the three buttons that open a confirmation question. They are reset when the question is
// answered or cancelled.
void ResetQuestionButtons(GameSdk::Talk::CTalkManager* talk) {
  for (int kind : {MsgButton_Title, MsgButton_Exit, MsgButton_BackSelection}) {
    talk->ResetMsgButton(MsgButtonSlot(talk, kind));
  }
}

// Update() calls this before talk->Input() and talk->Update(), so the pause is in place before the
// talk moves. During a transition the question is still updated, but with no press and no pointer.
void QuestionInput(CApp* app, GameSdk::Talk::CTalkManager* talk, CConfirmationWindow* question, bool busy) {
  if (busy || question->GetState() != CConfirmationWindow::kClosed) talk->SetPaused(true);
  if (!busy) {
    int mx = 0, my = 0;
    app->m_Mouse.GetPosition(mx, my);
    question->UpdateMouse(app->m_VirtualKey.IsPressed(kTalkKeyDecide) ? 1 : 0, mx, my);
  } else {
    question->UpdateMouse(0, kTalkNoPointer, kTalkNoPointer);
  }
  question->Update();
}

void FollowSnapshotAndHover(CApp* app, GameSdk::Talk::CTalkManager* talk, bool replay) {
  if (!replay) {
    const int slot = MsgButtonSlot(talk, MsgButton_BackSelection);
    if (app->m_SelectionGameData.GetSystemInt(kSystemSelectionValid) == 0) {
      // Disables or resets the button only when its state disagrees with the snapshot flag, so a
      // button that is already right is not reset on every update.
      if (!talk->IsMsgButtonDisabled(slot)) talk->DisableMsgButton(slot);
    } else if (talk->IsMsgButtonDisabled(slot)) {
      talk->ResetMsgButton(slot);
    }
  }
  for (int kind = 0; kind < MsgButton_KindCount; ++kind) {
    if (talk->IsMsgButtonEntered(MsgButtonSlot(talk, kind))) app->PlayCursorSound();
  }
}

// Used for save and load, where the scene is called through the scene control and this one is kept
// alive; the config screen goes through CallScene() instead.
void CallKeptAlive(CApp* app, GameSdk::Talk::CTalkManager* talk, int id) {
  app->PlayDecideSound();
  StopVoices(talk);
  if (app->m_SceneControl != nullptr) {
    app->m_SceneControl->CallSceneKeepAlive(id);
    app->m_SceneControl->StartTransition(1, 30);
  }
}

}  // namespace ingame

int CGameTalkScene::_Slot(int kind) const { return ingame::MsgButtonSlot(_Talk(), kind); }

void CGameTalkScene::_StopVoices() { ingame::StopVoices(_Talk()); }

void CGameTalkScene::_ResetQuestionButtons() { ingame::ResetQuestionButtons(_Talk()); }

// Also called after a window change, so it must leave the scene ready to go on. In a replay only
// the exit button is reset, because Update() keeps the other two question buttons disabled.
void CGameTalkScene::Init() {
  CChangeWindowManager::GetInstance()->AddListener(this);
  confirmation_ = std::make_unique<CConfirmationWindow>(_App());
  if (GameSdk::Talk::CTalkManager* talk = _Talk()) {
    if (replay_) {
      talk->ResetMsgButton(_Slot(MsgButton_Exit));
    } else {
      _ResetQuestionButtons();
    }
  }
  replay_exit_pending_ = false;
}

// Order matters here: question, talk input, talk update, buttons, then the end of the script. The
// last two can be cut off by _FirstGroup().
void CGameTalkScene::Update() {
  CApp* app = _App();
  GameSdk::Talk::CTalkManager* talk = _Talk();
  CGameMainScene* scene = GetMediator();
  if (app == nullptr || talk == nullptr || scene == nullptr) return;
  GameSdk::Talk::CConfigData& config = app->m_ConfigData;

  if (replay_) {
    for (int kind : {MsgButton_Save, MsgButton_Load, MsgButton_BackSelection, MsgButton_Config, MsgButton_Title}) {
      talk->DisableMsgButton(_Slot(kind));
    }
  }
  // Set by _FirstGroup() in the update before, so a replay is left at the start of an update,
  // ahead of any talk work. The calls after ReturnFromPlayView() still use this object, which must
  // therefore outlive that call.
  if (replay_exit_pending_) {
    scene->ReturnFromPlayView();
    _StopVoices();
    config.SetSetting(kConfigLeaveTalk, 0);
    talk->SelectMsgButton(_Slot(MsgButton_Exit));
    replay_exit_pending_ = false;
    return;
  }

  const bool busy = scene->IsAnyTransition();
  ingame::QuestionInput(app, talk, confirmation_.get(), busy);
  int mx = 0, my = 0;
  app->m_Mouse.GetPosition(mx, my);
  const bool decide = app->m_VirtualKey.IsPressed(kTalkKeyDecide);
  const bool cancel = app->m_VirtualKey.IsPressed(kTalkKeyCancel);

  // Yes starts a scene jump but does not close the question. No and the cancel key close it and
  // reset its buttons, and the talk goes on.
  if (confirmation_->GetState() == CConfirmationWindow::kOpen && !busy) {
    if (confirmation_->GetAnswer() == CConfirmationWindow::kAnswerYes) {
      if (confirmation_->GetKind() == kConfirmTitle) {
        // The director check at the end of Update() needs this setting at 0, so the jump to the
        // title also keeps the scenario from being run.
        config.SetSetting(kConfigLeaveTalk, 1);
        app->JumpScene(SceneId_JumpToTitle, 1, 60);
        _ResetQuestionButtons();
      }
      if (confirmation_->GetKind() == kConfirmQuit) {
        app->JumpScene(SceneId_JumpToExit, 1, 60);
        _ResetQuestionButtons();
      }
      if (confirmation_->GetKind() == kConfirmBackSelection) {
        app->JumpScene(SceneId_JumpToGameMainRestoreSelection, 1, 30);
        _ResetQuestionButtons();
      }
    } else if (confirmation_->GetAnswer() == CConfirmationWindow::kAnswerNo) {
      confirmation_->Close();
      _ResetQuestionButtons();
    }
    if (cancel) {
      app->PlayCancelSound();
      confirmation_->Close();
      _ResetQuestionButtons();
    }
  }
  // Worked out after the block above, so a question just closed there is judged by its new state.
  // While it is true the talk is not updated, and the script stays where it was during the jump.
  const bool answering = confirmation_->GetState() != CConfirmationWindow::kClosed &&
                         confirmation_->GetAnswer() == CConfirmationWindow::kAnswerYes;

  bool taken = false;
  if (confirmation_->GetState() == CConfirmationWindow::kClosed && !busy) {
    taken = talk->Input(decide, cancel, mx, my);
  } else {
    // Input() is still called on every update, only with nothing pressed and no pointer.
    taken = talk->Input(false, false, kTalkNoPointer, kTalkNoPointer);
  }
  GameSdk::Talk::CTalkMessageManager* messages = talk->GetMessageManager();
  if (!messages->IsBusy() && talk->IsLogOpen()) {
    messages->RequestShowWindowAtOnce();
    talk->SetWindowShown(true);
  }
  if (!answering) {
    talk->Update();
    talk->UpdateMsgButtons();
  }

  // The right-click shortcut to a screen, while a message is on.
  if (!taken && !busy && messages->IsBusy() && confirmation_->GetState() == CConfirmationWindow::kClosed &&
      !confirmation_->IsFading() && cancel && !replay_) {
    const int action = config.GetSetting(GameSdk::Talk::kConfigRightButton);
    // Setting 1 opens config, 3 save and 4 load. Any other value, such as 2, gives -1 and the
    // click does nothing here.
    const int target = action == 1 ? SceneId_Config : action == 3 ? SceneId_Save : action == 4 ? SceneId_Load : -1;
    if (target >= 0) {
      _StopVoices();
      app->CallScene(target, 30);
    }
  }

  ingame::FollowSnapshotAndHover(app, talk, replay_);
  // True means a title or exit press was handled; the second group and the end-of-script check are
  // then skipped for this update.
  if (_FirstGroup()) return;
  _SecondGroup();

  // Calls the scenario once per scene object, since director_called_ is not cleared again here. A
  // transition, an open question or a Yes holds it back, and it is tried again on the next update.
  if (talk->IsScriptEnded() && !busy && !director_called_ && !answering &&
      confirmation_->GetState() == CConfirmationWindow::kClosed && config.GetSetting(kConfigLeaveTalk) == 0) {
    talk->GetPictureManager()->FadeMotionBlur(30);
    // Points are committed before RunScenario(), so the scenario runs with them already applied.
    scene->CommitPendingPoints();
    scene->RunScenario();
    // The setting was 0 on entry, so a nonzero value here was set during RunScenario(). It is
    // cleared once acted on, or it would block the next check.
    if (config.GetSetting(kConfigLeaveTalk) != 0) {
      _StopVoices();
      config.SetSetting(kConfigLeaveTalk, 0);
    }
    director_called_ = true;
  }
}

// Handles at most one button per update, the first match in this order. Only title and exit return
// true; the question opened by the back-to-selection button returns false, and the later checks
// see it is no longer closed.
bool CGameTalkScene::_FirstGroup() {
  CApp* app = _App();
  GameSdk::Talk::CTalkManager* talk = _Talk();
  auto on = [&](int kind) { return talk->IsMsgButtonTurnedOn(_Slot(kind)); };
  auto off = [&](int kind) { return talk->IsMsgButtonTurnedOff(_Slot(kind)); };
  auto call_kept_alive = [&](int id) { ingame::CallKeptAlive(app, talk, id); };
  if (on(MsgButton_Save)) {
    call_kept_alive(SceneId_Save);
  } else if (on(MsgButton_Load)) {
    call_kept_alive(SceneId_Load);
  } else if (on(MsgButton_BackSelection)) {
    app->PlayDecideSound();
    _StopVoices();
    confirmation_->Open(kConfirmBackSelection);
  } else if (on(MsgButton_Skip)) {
    app->PlayDecideSound();
    talk->SetSkipMode(true);
  } else if (off(MsgButton_Skip)) {
    app->PlayCancelSound();
    talk->SetSkipMode(false);
  } else if (on(MsgButton_Auto)) {
    app->PlayDecideSound();
    talk->SetAutoMode(true);
  } else if (off(MsgButton_Auto)) {
    app->PlayCancelSound();
    talk->SetAutoMode(false);
  } else if (on(MsgButton_Config)) {
    app->PlayDecideSound();
    _StopVoices();
    app->CallScene(SceneId_Config, 30);
  } else if (on(MsgButton_Title)) {
    app->PlayDecideSound();
    _StopVoices();
    confirmation_->Open(kConfirmTitle);
    return true;
  } else if (on(MsgButton_Exit)) {
    app->PlayDecideSound();
    if (replay_) {
      // Only notes the wish to leave; the next Update() carries it out.
      replay_exit_pending_ = true;
      return true;
    }
    _StopVoices();
    confirmation_->Open(kConfirmQuit);
    return true;
  }
  return false;
}

// Reached only when _FirstGroup() returned false. The text and voice buttons stop running voices
// first, so a replayed voice does not overlap an older one.
void CGameTalkScene::_SecondGroup() {
  CApp* app = _App();
  GameSdk::Talk::CTalkManager* talk = _Talk();
  auto on = [&](int kind) { return talk->IsMsgButtonTurnedOn(_Slot(kind)); };
  if (on(MsgButton_HideWin)) {
    app->PlayDecideSound();
  } else if (talk->IsMsgButtonTurnedOff(_Slot(MsgButton_HideWin))) {
    talk->SetWindowShown(true);
    talk->SyncMsgWindowShown();
  } else if (on(MsgButton_BackText)) {
    app->PlayDecideSound();
    _StopVoices();
    talk->LogScrollBack();
  } else if (on(MsgButton_NextText)) {
    app->PlayDecideSound();
    _StopVoices();
    talk->LogScrollForward();
  } else if (on(MsgButton_Voice)) {
    _StopVoices();
    talk->ReplayVoice();
  }
}

// The frame is cleared to opaque black even without a talk manager. The question is drawn last so
// that it lies over the conversation.
void CGameTalkScene::Draw() {
  CApp* app = _App();
  GameSdk::Talk::CTalkManager* talk = _Talk();
  if (app == nullptr) return;
  app->m_DrawFrame.Clear(0xFF000000u);
  if (GameSdk::G3::CD3DDevice* device = GameSdk::G3::CD3DDeviceReference::GetD3DDevice()) {
    device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  }
  // The talk system's own draw is this order: layers, square picture, then choices and
  // messages while its window is shown.
  if (talk != nullptr) talk->Draw();
  if (confirmation_) confirmation_->Draw();
}

// Leaves the confirmation question out, so a capture holds only the conversation.
void CGameTalkScene::DrawCapture() {
  CApp* app = _App();
  GameSdk::Talk::CTalkManager* talk = _Talk();
  if (app == nullptr || talk == nullptr) return;
  app->m_DrawFrame.Clear(0xFF000000u);
  talk->DrawCapture();
}

// The question is checked for null because it does not exist between OnBeforeChangeWindow() and
// OnAfterChangeWindow(); Suspend() and Resume() check it for the same reason.
void CGameTalkScene::Restore() {
  if (GameSdk::Talk::CTalkManager* talk = _Talk()) talk->Restore();
  if (confirmation_) confirmation_->Restore();
}

void CGameTalkScene::Suspend() {
  if (GameSdk::Talk::CTalkManager* talk = _Talk()) talk->Suspend();
  if (confirmation_) confirmation_->Suspend();
}

void CGameTalkScene::Resume() {
  if (GameSdk::Talk::CTalkManager* talk = _Talk()) talk->Resume();
  if (confirmation_) confirmation_->Resume();
}

// An open question is not carried over: it is destroyed here, and Init() makes a new one
// afterwards.
void CGameTalkScene::OnBeforeChangeWindow() {
  parked_ = SaveWindowChangeState(_App());
  confirmation_.reset();
}

void CGameTalkScene::OnAfterChangeWindow() {
  Init();
  // Loaded after Init(), so the resets made there come before the parked state is put back and not
  // on top of it.
  LoadWindowChangeState(_App(), parked_);
}
