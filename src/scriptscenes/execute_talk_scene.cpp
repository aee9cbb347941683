// The talk scene of the script frame: feeds the talk manager, turns the message window's
// buttons into their actions and returns once when the ADV script has ended.
#include "core/debug_print.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/texture.h"
#include "scriptscenes/execute_scene.h"
#include "talk/talk_message_manager.h"
#include "talk/talk_msg_win_task.h"

namespace LumoGameSDK4th::GameFrameWithScript {

namespace {

// Values are the button kinds that GetButtonIndex is asked for. 2 and 3 have no name and no action
// here, though the cursor sound loop in Update walks them too.
enum TalkSceneButton : int {
  kTalkButtonSave = 0,
  kTalkButtonLoad = 1,
  kTalkButtonStopVoice = 4,
  kTalkButtonAuto = 5,
  kTalkButtonSkip = 6,
  kTalkButtonHide = 7,
  kTalkButtonConfig = 8,
  kTalkButtonTitle = 9,
  kTalkButtonExit = 10,
  kTalkButtonLogBack = 11,
  kTalkButtonLogForward = 12,
  kTalkButtonReplayVoice = 13,
  kTalkButtonLock = 14,
  kTalkButtonUnlock = 15,
};
// These kinds go into PrepareAndOpen and come back from GetKind, which is how Update knows what a
// press on the box's first button confirms.
constexpr int kTalkBoxExit = 0;
constexpr int kTalkBoxTitle = 1;

// The talk manager's button queries take the window's index; the declaration file decides
// which index holds the button of a kind (-1 when none does).
int TalkButtonSlot(GameLibrary::CTalkManager* talk, int kind) {
  // A missing message manager gives the same -1 as a missing button, so callers pass the result
  // straight on to the talk manager's queries.
  return talk->GetMessageManager() != nullptr ? talk->GetMessageManager()->GetButtonIndex(kind) : -1;
}

// Locking switches the window task's second group on, unlocking switches it off. Without a message
// manager or a window task nothing happens.
void SetTalkButtonLock(GameLibrary::CTalkManager* talk, bool on) {
  if (talk->GetMessageManager() != nullptr && talk->GetMessageManager()->GetWinTask() != nullptr) {
    talk->GetMessageManager()->GetWinTask()->SetSecondGroup(on ? 1 : 0);
  }
}

}  // namespace

// Terminate clears listening_ when it unregisters, so the listener is removed here only if the
// scene dies without Terminate having run.
CExecuteTalkScene::~CExecuteTalkScene() {
  if (listening_ && GetMediator() != nullptr) GetMediator()->RemoveConfigListener(this);
}

// Null until the frame has been given both its mouse and its keys, because the talk managers are
// made only then. second_ picks which of the two this scene works with.
GameLibrary::CTalkManager* CExecuteTalkScene::_Talk() const { return GetMediator()->GetTalkManager(second_); }

void CExecuteTalkScene::Init() {
  CGameFrameWithScript* frame = GetMediator();
  // A script may have chosen another phase window since the talk manager was last used, so the
  // choice is brought up to date before the scene shows.
  frame->ApplyPhaseWindow();
  frame->AddConfigListener(this);
  listening_ = true;
  box_ = std::make_unique<CGameScript_MessageBoxTask>(&frame->GetTexturePool(), frame->GetWindowWidth(),
                                                      frame->GetWindowHeight());
  // A lock left over from an earlier talk scene does not carry over: the scene starts unlocked.
  if (_Talk() != nullptr) SetTalkButtonLock(_Talk(), false);
}

void CExecuteTalkScene::Terminate() {
  box_.reset();
  if (listening_) GetMediator()->RemoveConfigListener(this);
  listening_ = false;
}

// Painted from back to front. The exit fade comes last so that its black covers the message box as
// well as the talk.
void CExecuteTalkScene::Draw() {
  CGameFrameWithScript* frame = GetMediator();
  frame->ClearScreen(0xFF000000u);
  if (_Talk() != nullptr) _Talk()->Draw();
  if (box_ != nullptr) box_->Draw();
  exit_fade_.Draw(frame);
}

// The picture for captures leaves out the message box and the exit fade and holds the talk alone.
void CExecuteTalkScene::DrawCapture() {
  GetMediator()->ClearScreen(0xFF000000u);
  if (_Talk() != nullptr) _Talk()->DrawCapture();
}

void CExecuteTalkScene::Restore() {
  if (box_ != nullptr) box_->Restore();
  if (_Talk() != nullptr) _Talk()->Restore();
}

void CExecuteTalkScene::Suspend() {
  if (box_ != nullptr) box_->Suspend();
  if (_Talk() != nullptr) _Talk()->Suspend();
}

void CExecuteTalkScene::Resume() {
  if (box_ != nullptr) box_->Resume();
  if (_Talk() != nullptr) _Talk()->Resume();
}

// Needs a talk manager. The calls come from Update and its helpers, which run only after Update
// has tested for one.
void CExecuteTalkScene::_StopVoices() {
  _Talk()->StopMsgVoice();
  _Talk()->StopScriptVoice();
}

// Resets the two window buttons that can open the box. It runs when the box is dismissed and also
// when its action is carried out.
void CExecuteTalkScene::_ButtonsOff() {
  _Talk()->ResetMsgButton(TalkButtonSlot(_Talk(), kTalkButtonTitle));
  _Talk()->ResetMsgButton(TalkButtonSlot(_Talk(), kTalkButtonExit));
}

void CExecuteTalkScene::_GoToTitle() {
  GetMediator()->JumpTitleClearScene();
  _ButtonsOff();
}

// Only starts the fade. The close request comes from exit_fade_.Step in a later Update, and until
// then IsOn keeps input away from the box and the talk.
void CExecuteTalkScene::_Exit() {
  exit_fade_.Start(GetMediator());
  _ButtonsOff();
}

void CExecuteTalkScene::_OpenBox(int kind) {
  box_->PrepareAndOpen(kind);
}

// The steps depend on their order: the box moves first, so its state decides whether the talk gets
// input, and the window's buttons are updated before their sounds and actions are asked for.
void CExecuteTalkScene::Update() {
  CGameFrameWithScript* frame = GetMediator();
  GameLibrary::CTalkManager* talk = _Talk();
  if (talk == nullptr || box_ == nullptr) return;
  Base::Input::CVirtualKey* keys = frame->GetVirtualKey();
  const bool key0 = keys != nullptr && keys->IsPressed(0);
  const bool key1 = keys != nullptr && keys->IsPressed(1);
  // -9999 is a point far outside the window. It stands for no mouse here, and the same value is
  // passed below to withhold the mouse on purpose.
  int mx = -9999, my = -9999;
  if (frame->GetMouse() != nullptr) frame->GetMouse()->GetPosition(mx, my);
  // Taken once, before any step of this frame can ask for another scene. Step 10 therefore asks
  // the scene control again.
  const bool changing = frame->GetSceneControl().IsChangingScene();
  const bool idle = !frame->IsTransition() && !exit_fade_.IsOn();

  // 1. The box sees the mouse only while nothing else happens.
  if (idle) {
    box_->UpdateInput(key0, mx, my);
  } else {
    box_->UpdateInput(false, -9999, -9999);
  }
  box_->Update();
  // 2. The exit fade ends the program.
  exit_fade_.Step(frame);
  // Read after the box's update but before cancel may close it. The key press that closes the box
  // thus still finds boxBusy true and is not passed to the talk in the same frame.
  const bool boxBusy = box_->IsOpen() || box_->IsMoving();
  // 3. Cancel closes an open box.
  if (key1 && !changing && !exit_fade_.IsOn() && box_->IsOpen() && !box_->IsMoving()) {
    frame->PlayCancelSound();
    box_->Close();
    _ButtonsOff();
  }
  // 4. The talk manager's input.
  bool taken;
  if (!changing && !exit_fade_.IsOn() && !boxBusy) {
    taken = talk->Input(key0, key1, mx, my);
  } else {
    // Input is still called while blocked, with no keys and the mouse far away, so the talk
    // manager gets its call every frame.
    taken = talk->Input(false, false, -9999, -9999);
  }
  // 5.
  talk->Update();
  talk->UpdateMsgButtons();
  // 6. The right-click menu.
  if (!taken && !changing && talk->GetMessageManager() != nullptr && talk->GetMessageManager()->IsBusy() &&
      !exit_fade_.IsOn() && !box_->IsOpen() && !box_->IsMoving() && key1) {
    // -1 means no menu. The setting opens the configuration for 1, saving for 3 and loading for 4,
    // while another value leaves the click without effect.
    int kind = -1;
    switch (frame->GetConfigData().GetSetting(GameLibrary::kConfigRightButton)) {
      case 1: kind = SceneKind_Config; break;
      case 3: kind = SceneKind_Save; break;
      case 4: kind = SceneKind_Load; break;
      default: break;
    }
    if (kind >= 0) {
      // The voices are silenced before the menu is called, so that no line goes on speaking over
      // it.
      _StopVoices();
      frame->CallBuiltinScene(kind, 1, 20);
    }
  }
  // 7. The box's buttons.
  if (box_->IsButtonEntered(0) || box_->IsButtonEntered(1)) frame->PlayCursorSound();
  // Button 0 accepts, and the box's kind tells what was accepted. Button 1 declines, with the same
  // clean-up as the cancel key.
  if (box_->IsButtonPressed(0)) {
    frame->PlayDecideSound();
    if (box_->GetKind() == kTalkBoxExit) {
      _Exit();
    } else if (box_->GetKind() == kTalkBoxTitle) {
      _GoToTitle();
    }
  }
  if (box_->IsButtonPressed(1)) {
    frame->PlayDecideSound();
    box_->Close();
    _ButtonsOff();
  }
  // 8.
  for (int i = 0; i <= 15; ++i) {
    // A kind the window has no button for is asked about as index -1.
    if (talk->IsMsgButtonEntered(TalkButtonSlot(talk, i))) frame->PlayCursorSound();
  }
  // 9.
  _ButtonActions();
  // 10. One return at the script's end.
  if (talk->IsScriptEnded() && !frame->GetSceneControl().IsChangingScene() && !returned_) {
    // The state is asked afresh because steps 6 to 9 may have called a scene since changing was
    // read. returned_ keeps the ended script, which may report its end on each later frame, from
    // popping a second scene.
    frame->ReturnScene(0, 0);
    returned_ = true;
  }
}

// Acts on the moments a button turns on or off, not on its state, so each action runs once per
// change. The tests are independent of each other: two changes in one frame are both handled.
void CExecuteTalkScene::_ButtonActions() {
  CGameFrameWithScript* frame = GetMediator();
  GameLibrary::CTalkManager* talk = _Talk();
  // Nonzero puts the message box between the title or exit button and its action. With 0 the
  // action follows at once.
  const bool confirm = frame->GetConfigData().GetSetting(GameLibrary::kConfigConfirmations) != 0;
  if (talk->IsMsgButtonTurnedOn(TalkButtonSlot(talk, kTalkButtonLock))) {
    frame->PlayDecideSound();
    _StopVoices();
    SetTalkButtonLock(talk, true);
  }
  if (talk->IsMsgButtonTurnedOn(TalkButtonSlot(talk, kTalkButtonUnlock))) {
    frame->PlayDecideSound();
    _StopVoices();
    SetTalkButtonLock(talk, false);
  }
  if (talk->IsMsgButtonTurnedOn(TalkButtonSlot(talk, kTalkButtonSave))) {
    frame->PlayDecideSound();
    _StopVoices();
    frame->CallBuiltinScene(SceneKind_Save, 1, 20);
  }
  if (talk->IsMsgButtonTurnedOn(TalkButtonSlot(talk, kTalkButtonLoad))) {
    frame->PlayDecideSound();
    _StopVoices();
    frame->CallBuiltinScene(SceneKind_Load, 1, 20);
  }
  if (talk->IsMsgButtonTurnedOn(TalkButtonSlot(talk, kTalkButtonStopVoice))) {
    frame->PlayDecideSound();
    _StopVoices();
  }
  if (talk->IsMsgButtonTurnedOn(TalkButtonSlot(talk, kTalkButtonSkip))) {
    frame->PlayDecideSound();
    // Skip and auto are switches: turning on sets the mode with the decide sound, turning off
    // clears it with the cancel sound.
    talk->SetSkipMode(true);
  }
  if (talk->IsMsgButtonTurnedOff(TalkButtonSlot(talk, kTalkButtonSkip))) {
    frame->PlayCancelSound();
    talk->SetSkipMode(false);
  }
  if (talk->IsMsgButtonTurnedOn(TalkButtonSlot(talk, kTalkButtonAuto))) {
    frame->PlayDecideSound();
    talk->SetAutoMode(true);
  }
  if (talk->IsMsgButtonTurnedOff(TalkButtonSlot(talk, kTalkButtonAuto))) {
    frame->PlayCancelSound();
    talk->SetAutoMode(false);
  }
  // Turning on only plays the sound here. Turning off shows the window again and then brings its
  // buttons in line with it.
  if (talk->IsMsgButtonTurnedOn(TalkButtonSlot(talk, kTalkButtonHide))) frame->PlayDecideSound();
  if (talk->IsMsgButtonTurnedOff(TalkButtonSlot(talk, kTalkButtonHide))) {
    talk->SetWindowShown(true);
    talk->SyncMsgWindowShown();
  }
  if (talk->IsMsgButtonTurnedOn(TalkButtonSlot(talk, kTalkButtonConfig))) {
    frame->PlayDecideSound();
    _StopVoices();
    frame->CallBuiltinScene(SceneKind_Config, 1, 20);
  }
  if (talk->IsMsgButtonTurnedOn(TalkButtonSlot(talk, kTalkButtonTitle))) {
    frame->PlayDecideSound();
    if (confirm) {
      _OpenBox(kTalkBoxTitle);
    } else {
      _GoToTitle();
    }
  }
  if (talk->IsMsgButtonTurnedOn(TalkButtonSlot(talk, kTalkButtonExit))) {
    frame->PlayDecideSound();
    if (confirm) {
      _OpenBox(kTalkBoxExit);
    } else {
      _Exit();
    }
  }
  if (talk->IsMsgButtonTurnedOn(TalkButtonSlot(talk, kTalkButtonLogBack))) {
    frame->PlayDecideSound();
    _StopVoices();
    talk->LogScrollBack();
  }
  if (talk->IsMsgButtonTurnedOn(TalkButtonSlot(talk, kTalkButtonLogForward))) {
    frame->PlayDecideSound();
    _StopVoices();
    talk->LogScrollForward();
  }
  if (talk->IsMsgButtonTurnedOn(TalkButtonSlot(talk, kTalkButtonReplayVoice))) {
    // The running voices stop first so that the replay does not sound on top of them. This button
    // has no decide sound.
    _StopVoices();
    talk->ReplayVoice();
  }
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
