/*
 * Runs a story choice of one or two options on top of the talk screen. _SetUp reads the choice
 * from the game's system values and builds the panels, the buttons and the question window; Init
 * calls it first, and OnAfterChangeWindow calls it again after a window change. Update walks
 * state_ from kAppearing through kChoosing and kClosing to kDone, storing the picked index on the
 * way and running the scenario on at the end. An open question or a scene transition cuts the
 * options off from the mouse. Draw and DrawCapture share _DrawOverlay.
 */
#include "game/game_choice_scene.h"

#include <algorithm>

#include "core/debug_print.h"
#include "core/name_check.h"
#include "game/app.h"
#include "game/game_talk_scene.h"
#include "game/window_change_state.h"
#include "gfx3d/matrix.h"
#include "gfx3d/texture.h"
#include "objects/motion_texture.h"
#include "talk/talk_manager.h"
#include "talk/talk_message_manager.h"
#include "talk/talk_msg_log_task.h"
#include "talk/talk_msg_task.h"
#include "talk/talk_msg_win_task.h"
#include "talk/layers/talk_cg_image_manager.h"
#include "talk/talk_selection_manager.h"

namespace g3 = GameSdk::G3;
using GameSdk::Objects::CButton;

namespace {

constexpr const char* kChoicePlate = "obj\\a003_003.bmp";
constexpr const char* kChoicePanels = "obj\\a003_001.bmp";
constexpr const char* kChoiceFlySound = "se\\se_bun01.ogg";
constexpr const char* kChoiceArriveSound = "se\\se_kin01.ogg";
constexpr int kChoiceKeyDecide = 0;
constexpr int kChoiceKeyCancel = 1;
// Pointer coordinate passed for both x and y when buttons must not react: far outside the screen,
// so nothing is hovered.
constexpr int kChoiceNoPointer = -9999;
constexpr int kChoicePanelFrames = 20;
constexpr int kChoiceCloseFrames = 10;
constexpr int kChoiceFadeFrames = 15;
constexpr int kChoiceFlashFrames = 20;
constexpr int kChoiceFreezeFrames = 30;
// Alpha of the black layer behind the panels while the player chooses; the fades scale up to it
// and down from it.
constexpr int kChoiceBackdrop = 220;

D3DCOLOR ChoiceAlpha(int alpha) {
  // The clamp keeps a value outside 0 to 255 from spoiling the alpha byte. The white colour part
  // leaves a picture's own colours unchanged.
  return static_cast<D3DCOLOR>(std::clamp(alpha, 0, 255)) << 24 | 0xFFFFFFu;
}

bool LoadChoicePicture(g3::CTextureMulti& picture, const char* fileName) {
  // Dropped before the load, so a rebuild does not keep the previous picture.
  picture.Release();
  return picture.CreateFromFile(fileName, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
}

// The effect volume times the float 1.8 (50 gives 89, not 90), truncated, as a share of 500.
int ChoiceSoundLevel(const GameSdk::Talk::CConfigData* config) {
  if (config == nullptr) return 0;
  const int scaled = static_cast<int>(static_cast<double>(config->GetSetting(GameSdk::Talk::kConfigEffectVolume)) *
                                      static_cast<double>(1.8f));
  // Multiplied before dividing to stay exact in integers: a setting of 50 becomes 89 above and 445
  // here.
  return scaled * 500 / 100;
}

D3DXMATRIX ChoiceScaleMove(float s, float x, float y) {
  D3DXMATRIX scaling, move, out;
  // Scaling comes first, so x and y are not scaled with it: callers pass them in screen pixels.
  g3::MatrixScaling(&scaling, s, s, 1.0f);
  g3::MatrixTranslation(&move, x, y, 0.0f);
  g3::MatrixMultiply(&out, &scaling, &move);
  return out;
}

}  // namespace

// ---- Decoration ----

void SelectionPanels::Start(int panels, GameSdk::Talk::CConfigData* configData) {
  // Kept because the sound levels below are computed from it.
  config = configData;
  LoadChoicePicture(texture, kChoicePanels);
  // Two cells side by side, the left and right half of a panel. Without a picture Draw does
  // nothing, but the counters still run, so the scene reaches its choice all the same.
  cells.Set(texture.IsCreated() ? &texture : nullptr, 2, 1);
  running = true;
  done = false;
  half_moving[0] = half_moving[1] = true;
  // Angles are in hundredths of a degree: each half starts half a turn away and 80 units outwards,
  // and ends at 0.
  angle[0].Set(-18000, 0, kChoicePanelFrames);
  angle[1].Set(18000, 0, kChoicePanelFrames);
  offset[0].Set(-80, 0, kChoicePanelFrames);
  offset[1].Set(80, 0, kChoicePanelFrames);
  for (auto& a : alpha) a.Set(0, 255, kChoicePanelFrames);
  count = panels;
  positions.clear();
  if (panels == 1) {
    // The panels are drawn centred on their points: a lone panel stands over the lone option,
    // centred on the screen (640 - cell width / 2 is where its left edge falls).
    positions.emplace_back(640.0f, 228.0f);
  } else {
    // Points are on the 1280-wide layout. The two are 344 apart, the same distance as the option
    // buttons at 306 and 650, so each panel keeps its place relative to its option.
    positions.emplace_back(351.0f, 228.0f);
    positions.emplace_back(695.0f, 228.0f);
  }
  chosen = -1;
  mode = kOpening;
  const int level = ChoiceSoundLevel(config);
  // Opened here but played by Init, so setting the scene up again after a window change does not
  // repeat the fly-in sound.
  fly_sound.Open(kChoiceFlySound);
  arrive_sound.Open(kChoiceArriveSound);
  fly_sound.SetVolumeLevel(level);
  arrive_sound.SetVolumeLevel(level);
}

void SelectionPanels::StartClose(int panel) {
  running = true;
  done = false;
  half_moving[0] = half_moving[1] = true;
  for (auto& a : angle) a.Set(0, 0, 0);
  // The halves drift 40 units apart while they fade out; the angles stay at 0.
  offset[0].Set(0, -40, -kChoiceCloseFrames);
  offset[1].Set(0, 40, -kChoiceCloseFrames);
  for (auto& a : alpha) a.Set(255, 0, kChoiceCloseFrames);
  mode = kClosing;
  chosen = panel;
}

void SelectionPanels::Update() {
  // done stays set after an animation, so further calls do nothing until Start or StartClose
  // clears it.
  if (!running || done) return;
  for (int h = 0; h < 2; ++h) {
    if (!half_moving[h]) continue;
    angle[h].Next();
    alpha[h].Next();
    offset[h].Next();
  }
  // Tested after the advance, so the fly-in ends on its 20th update and the close on its 10th.
  bool at_end = true;
  for (int h = 0; h < 2; ++h) at_end = at_end && angle[h].IsEnd() && offset[h].IsEnd() && alpha[h].IsEnd();
  if (at_end) {
    // The scene waits for exactly this pair, running off and done on, both for the fly-in and for
    // the close.
    running = false;
    done = true;
    // The mode is tested before it is reset below: the close ends without a sound.
    if (mode == kOpening) arrive_sound.Play(false, 0.0);
    mode = kIdle;
    half_moving[0] = half_moving[1] = false;
  }
}

void SelectionPanels::Draw(float s) {
  if (cells.GetTexture() == nullptr) return;
  const SIZE cell = cells.GetCellSize();
  for (const auto& [px, py] : positions) {
    for (int h = 0; h < 2; ++h) {
      // Both halves are centred on the panel's point; the left half turns about its own centre,
      // the right half about the point one cell width right of its centre. The cell draw starts
      // at the matrix origin, so the cell is first moved back by half its size.
      D3DXMATRIX turn, centre, scaling, place, slide, m1, m2, m3, world;
      // From hundredths of a degree to radians: -18000 becomes -180 degrees, about -3.14.
      const float radians = static_cast<float>(angle[h].GetValue()) / 100.0f * 3.141592f / 180.0f;
      g3::MatrixRotationPivot(&turn, 0.0f, 0.0f, radians, cell.cx, cell.cy, h == 0 ? 0.5f : 1.5f, 0.5f);
      g3::MatrixTranslation(&centre, -static_cast<float>(cell.cx) / 2.0f, -static_cast<float>(cell.cy) / 2.0f, 0.0f);
      g3::MatrixScaling(&scaling, s, s, 1.0f);
      g3::MatrixTranslation(&place, px * s, py * s, 0.0f);
      // Applied after the scaling, so the offset has to be multiplied by s itself: 80 units are
      // 120 pixels at a scale of 1.5.
      g3::MatrixTranslation(&slide, static_cast<float>(offset[h].GetValue()) * s, 0.0f, 0.0f);
      g3::MatrixMultiply(&m1, &turn, &centre);
      g3::MatrixMultiply(&m2, &m1, &scaling);
      g3::MatrixMultiply(&m3, &m2, &place);
      g3::MatrixMultiply(&world, &m3, &slide);
      cells.DrawCellMatrix(&world, 0.0f, 0.0f, ChoiceAlpha(alpha[h].GetValue()), h, 0);
    }
  }
}

void SelectionPanels::Release() {
  // The cells hold a pointer to the texture, so they are detached before it goes.
  cells.Set(nullptr, 0, 0);
  texture.Release();
}

// ---- Scene ----

CGameSelectionScene::~CGameSelectionScene() {
  // The order matters for the buttons: buttons_ holds pointers to the elements of options_ and has
  // to be emptied before them.
  confirmation_.reset();
  buttons_.Clear();
  options_.clear();
  panels_.fly_sound.Close();
  panels_.arrive_sound.Close();
  // Undoes the AddListener of Init; otherwise the manager would keep a pointer to a deleted scene.
  CChangeWindowManager::GetInstance()->RemoveListener(this);
}

// The app is reached through the main scene, and the result is null while either link is missing.
// Callers test for that.
CApp* CGameSelectionScene::_App() const {
  return GetMediator() != nullptr ? GetMediator()->GetMediator() : nullptr;
}

bool CGameSelectionScene::_Replay() const { return GetMediator() != nullptr && GetMediator()->GetFlags().playView; }

// A replay has its own talk manager. Everything here asks this method, so the same code serves
// both the story and the replay.
GameSdk::Talk::CTalkManager* CGameSelectionScene::_Talk() const {
  CApp* app = _App();
  if (app == nullptr) return nullptr;
  return _Replay() ? app->m_PlayViewTalkManager.get() : app->m_TalkManager.get();
}

int CGameSelectionScene::_Slot(int kind) const { return ingame::MsgButtonSlot(_Talk(), kind); }

// The layout is made for a width of 1280: a screen 1920 wide gives 1.5.
float CGameSelectionScene::_Scale() const {
  CApp* app = _App();
  return app != nullptr ? static_cast<float>(app->m_ConfigData.GetScreenWidth()) / 1280.0f : 1.0f;
}

void CGameSelectionScene::_StopVoices() { ingame::StopVoices(_Talk()); }

void CGameSelectionScene::_ResetQuestionButtons() { ingame::ResetQuestionButtons(_Talk()); }

void CGameSelectionScene::_ShowMessageWindow() {
  if (GameSdk::Talk::CTalkManager* talk = _Talk()) talk->ShowMsgWindow();
}

void CGameSelectionScene::Init() {
  // Registered once here and not in _SetUp, which runs again after each window change.
  CChangeWindowManager::GetInstance()->AddListener(this);
  _SetUp();
  // Has to follow _SetUp, which opens the sound and sets its level.
  panels_.fly_sound.Play(false, 0.0);
  if (GameSdk::Talk::CTalkManager* talk = _Talk()) {
    _ShowMessageWindow();
    // No text in the window while the choice is up.
    talk->GetMessageManager()->GetTextTask()->Clear();
  }
}

// Builds everything from the stored system values and starts the entrance from the beginning,
// whatever state the scene was in before. It uses the current screen width, so positions and hit
// areas fit a changed window.
void CGameSelectionScene::_SetUp() {
  CApp* app = _App();
  if (app == nullptr) return;
  const float s = _Scale();
  confirmation_ = std::make_unique<CConfirmationWindow>(app);
  LoadChoicePicture(plate_, kChoicePlate);

  GameSdk::Talk::CGameData& data = app->m_GameData;
  // The count also comes from loaded saves: only one or two options have a place.
  option_count_ = std::clamp(data.GetSystemInt(kSystemChoiceCount), 1, kMaxOptions);
  // Emptied before options_, whose elements it points to.
  buttons_.Clear();
  options_.clear();
  // Sized once before any address is handed to buttons_; growing the vector later would leave
  // those pointers dangling.
  options_.resize(static_cast<size_t>(option_count_));
  // The picture's name is play state, and so may come from a save: it stays inside the game.
  const std::string picture = data.GetSystemString(kSystemStringChoicePicture);
  if (GameSdk::Aux::IsNameInsideFolder(picture)) {
    // Without it the choice shows no options and the story cannot go on: say which picture.
    if (!LoadChoicePicture(button_picture_, picture.c_str()))
      GameSdk::Aux::DebugPrint("CGameSelectionScene::_SetUp() 選択肢の画像を読み込めません : %s", picture.c_str());
  } else {
    button_picture_.Release();
    GameSdk::Aux::DebugPrint("CGameSelectionScene::_SetUp() 選択肢の画像がゲームの外を指しています : %s", picture.c_str());
  }
  // On entry this value is the number of columns in the option picture. Update overwrites it with
  // the picked index.
  const int columns = data.GetSystemInt(kSystemChoicePick);
  for (int i = 0; i < option_count_; ++i) {
    CButton& button = options_[static_cast<size_t>(i)];
    const int c = data.GetSystemInt(kSystemChoiceColumn0 + i);
    // An option is one column of the picture, and its five rows supply the five cells of the
    // button. The column numbers are stored one after another from kSystemChoiceColumn0.
    if (button_picture_.IsCreated()) button.Create(&button_picture_, columns, 5, c, 0, c, 1, c, 2, c, 3, c, 4);
    button.SetAutoRelease(false);
    button.SetSelectedEnabled(false);
  }
  const int w = options_[0].GetSize().cx;
  if (option_count_ == 1) {
    // Centred on the 1280-wide layout and then scaled: a width of 344 gives 468, which is 702
    // pixels at a scale of 1.5.
    options_[0].SetPosition(static_cast<int>(static_cast<float>(640 - w / 2) * s), static_cast<int>(288 * s));
  } else {
    options_[0].SetPosition(static_cast<int>(306 * s), static_cast<int>(288 * s));
    options_[1].SetPosition(static_cast<int>(650 * s), static_cast<int>(288 * s));
  }
  // Added in order, so an index in buttons_ is also the option's index, which Update stores as the
  // pick.
  for (CButton& button : options_) buttons_.AddButton(&button, nullptr);
  _SetHitRects();
  buttons_.SetMediator(app);
  buttons_.SetActive(true);
  _ShowMessageWindow();
  panels_.Start(option_count_, &app->m_ConfigData);
  // Shorter than the 20-update fly-in, so the backdrop is fully dark before the panels arrive.
  fade_.Set(0, 255, kChoiceFadeFrames);
  state_ = kAppearing;
  flash_.Set(0, 0, 0);
  // Plate and options stay invisible until the flash starts.
  content_alpha_ = 0;
  flash_phase_ = 0;
  flash_start_ = 200;
}

// The buttons are drawn through a scaling matrix, so their hit areas need the scaled size. The
// position is already in screen pixels and is not scaled again: a cell 300 wide covers 450 pixels
// at 1.5.
void CGameSelectionScene::_SetHitRects() {
  const float s = _Scale();
  for (CButton& button : options_) {
    const POINT p = button.GetPosition();
    const SIZE cell = button.GetSize();
    button.SetHitRect(p.x, p.y, p.x + static_cast<int>(static_cast<float>(cell.cx) * s),
                      p.y + static_cast<int>(static_cast<float>(cell.cy) * s));
  }
}

// Handles the question first, then the talk system, then the options, so that each can withhold
// input from those after it. The message buttons are read last, after the talk system has updated
// them.
void CGameSelectionScene::Update() {
  CApp* app = _App();
  GameSdk::Talk::CTalkManager* talk = _Talk();
  CGameMainScene* scene = GetMediator();
  // confirmation_ is empty between the two window change callbacks, and everything below relies on
  // it.
  if (app == nullptr || talk == nullptr || scene == nullptr || !confirmation_) return;

  const bool busy = scene->IsAnyTransition();
  ingame::QuestionInput(app, talk, confirmation_.get(), busy);
  int mx = 0, my = 0;
  app->m_Mouse.GetPosition(mx, my);
  const bool decide = app->m_VirtualKey.IsPressed(kChoiceKeyDecide);
  const bool cancel = app->m_VirtualKey.IsPressed(kChoiceKeyCancel);

  if (confirmation_->GetState() == CConfirmationWindow::kOpen && !busy) {
    if (cancel) {
      app->PlayCancelSound();
      // Closing is animated, so the state is not yet kClosed when it is read below, and the same
      // press cannot also open a menu scene.
      confirmation_->Close();
      _ResetQuestionButtons();
    }
    if (confirmation_->GetAnswer() == CConfirmationWindow::kAnswerNo) {
      confirmation_->Close();
      _ResetQuestionButtons();
    } else if (confirmation_->GetAnswer() == CConfirmationWindow::kAnswerYes) {
      const int kind = confirmation_->GetKind();
      // Covers the three questions this scene opens; another kind gives -1 and no jump.
      const int target = kind == kConfirmTitle ? SceneId_JumpToTitle
                         : kind == kConfirmQuit ? SceneId_JumpToExit
                         : kind == kConfirmBackSelection ? SceneId_JumpToGameMainRestoreSelection
                                                         : -1;
      if (target >= 0) {
        app->JumpScene(target, 1, 60);
        _ResetQuestionButtons();
      }
    }
  }
  // After a yes the talk system is no longer updated, so the story stands still while the jump is
  // under way.
  const bool answering = confirmation_->GetState() != CConfirmationWindow::kClosed &&
                         confirmation_->GetAnswer() == CConfirmationWindow::kAnswerYes;
  const bool closed = confirmation_->GetState() == CConfirmationWindow::kClosed;
  bool taken = false;
  if (closed && !busy) {
    taken = talk->Input(decide, cancel, mx, my);
  } else {
    // Input is still called, but without keys and with the pointer off the screen, so nothing
    // behind the question or a transition reacts.
    taken = talk->Input(false, false, kChoiceNoPointer, kChoiceNoPointer);
  }
  if (!answering) {
    talk->Update();
    talk->UpdateMsgButtons();
  }

  // The options take the mouse only while choosing, and no click the talk system used.
  if (!busy && talk->IsWindowShown() && closed && state_ == kChoosing) {
    buttons_.UpdateMouse(decide && !taken ? 1 : 0, mx, my);
  } else {
    buttons_.UpdateMouse(0, kChoiceNoPointer, kChoiceNoPointer);
  }
  buttons_.Update();

  switch (state_) {
    case kAppearing:
      // Two phases: 20 updates of fly-in, then 20 of flash, so the options can be used after 40
      // updates.
      if (flash_phase_ == 0) {
        panels_.Update();
        fade_.Next();
        // Tested after the decoration's update: the flash starts on the fly-in's last update.
        if (!panels_.running && panels_.done) {
          flash_.Set(flash_start_, 0, kChoiceFlashFrames);
          flash_phase_ = 10;
          // Plate and options appear at once at full strength, hidden by the flash that starts at
          // the same moment.
          content_alpha_ = 255;
        }
      } else if (flash_phase_ == 10) {
        flash_.Next();
        if (flash_.IsEnd()) state_ = kChoosing;
      }
      break;
    case kChoosing: {
      bool picked = false;
      for (int i = 0; i < option_count_; ++i) {
        if (buttons_.IsMouseEntered(i)) app->PlayCursorSound();
        if (buttons_.IsPressed(i)) {
          app->PlayDecideSound();
          // The 30 frozen frames outlast the 15 updates of closing, so the click that picked
          // cannot act on what follows.
          app->m_Keyboard.FreezeForFrames(kChoiceFreezeFrames);
          app->m_Mouse.FreezeForFrames(kChoiceFreezeFrames);
          // Taken while the choice is still open: before the pick replaces the column count and
          // before the closing starts.
          scene->TakeChoiceSnapshot();
          // The option's position, not its column in the picture.
          app->m_GameData.SetSystemInt(kSystemChoicePick, i);
          fade_.Set(255, 0, kChoiceFadeFrames);
          panels_.StartClose(i);
          state_ = kClosing;
          picked = true;
          // One pick per choice, even if two options report a press in the same update.
          break;
        }
      }
      if (!picked) _SetHitRects();
      break;
    }
    case kClosing:
      panels_.Update();
      fade_.Next();
      // The panels finish after 10 updates and the fade after 15, so the scenario goes on at the
      // 15th.
      if (!panels_.running && panels_.done && fade_.IsEnd()) {
        scene->RunScenario();
        // Leaves kClosing so that RunScenario is called once; the overlay is not drawn in this
        // state.
        state_ = kDone;
      }
      break;
    default:
      break;
  }

  GameSdk::Talk::CTalkMessageManager* messages = talk->GetMessageManager();
  // The right button opens a menu scene if nothing else has used the press, no question is up and
  // this is not a replay.
  if (!taken && !busy && messages->IsBusy() && closed && cancel && !_Replay()) {
    const int action = app->m_ConfigData.GetSetting(GameSdk::Talk::kConfigRightButton);
    // Settings other than 1, 3 and 4 give -1 and the press does nothing.
    const int target = action == 1 ? SceneId_Config : action == 3 ? SceneId_Save : action == 4 ? SceneId_Load : -1;
    if (target >= 0) {
      _StopVoices();
      app->CallScene(target, 30);
    }
  }

  ingame::FollowSnapshotAndHover(app, talk, _Replay());
  _MessageButtons();
}

// Acts on the message window's buttons that changed in this update. Leaving by the title or exit
// button returns true at once and skips the buttons after it.
bool CGameSelectionScene::_MessageButtons() {
  CApp* app = _App();
  GameSdk::Talk::CTalkManager* talk = _Talk();
  auto on = [&](int kind) { return talk->IsMsgButtonTurnedOn(_Slot(kind)); };
  auto off = [&](int kind) { return talk->IsMsgButtonTurnedOff(_Slot(kind)); };
  auto call_kept_alive = [&](int id) { ingame::CallKeptAlive(app, talk, id); };
  if (on(MsgButton_Save)) call_kept_alive(SceneId_Save);
  if (on(MsgButton_Load)) call_kept_alive(SceneId_Load);
  if (on(MsgButton_BackSelection)) {
    app->PlayDecideSound();
    _StopVoices();
    // The answer is carried out near the top of a later Update, also when confirmations are
    // switched off and Open answers by itself.
    confirmation_->Open(kConfirmBackSelection);
  }
  if (on(MsgButton_Skip)) {
    app->PlayDecideSound();
    talk->SetSkipMode(true);
  } else if (off(MsgButton_Skip)) {
    app->PlayCancelSound();
    talk->SetSkipMode(false);
  }
  if (on(MsgButton_Auto)) {
    app->PlayDecideSound();
    talk->SetAutoMode(true);
  } else if (off(MsgButton_Auto)) {
    app->PlayCancelSound();
    talk->SetAutoMode(false);
  }
  if (on(MsgButton_HideWin)) {
    app->PlayDecideSound();
  } else if (off(MsgButton_HideWin)) {
    talk->SetWindowShown(true);
    talk->SyncMsgWindowShown();
  }
  if (on(MsgButton_Config)) call_kept_alive(SceneId_Config);
  if (on(MsgButton_Title)) {
    app->PlayDecideSound();
    _StopVoices();
    confirmation_->Open(kConfirmTitle);
    return true;
  }
  if (on(MsgButton_Exit)) {
    app->PlayDecideSound();
    _StopVoices();
    // A replay goes straight back to where it was started, without a question.
    if (_Replay()) {
      GetMediator()->ReturnFromPlayView();
      app->m_ConfigData.SetSetting(kConfigLeaveTalk, 0);
    } else {
      confirmation_->Open(kConfirmQuit);
    }
    return true;
  }
  if (on(MsgButton_BackText)) {
    app->PlayDecideSound();
    _StopVoices();
    talk->LogScrollBack();
  }
  if (on(MsgButton_NextText)) {
    app->PlayDecideSound();
    _StopVoices();
    talk->LogScrollForward();
  }
  if (on(MsgButton_Voice)) {
    _StopVoices();
    GameSdk::Talk::CTalkMessageManager* messages = talk->GetMessageManager();
    // With the log open the button plays the voice of the log, otherwise that of the current text.
    if (!talk->IsLogOpen()) {
      messages->GetTextTask()->PlayVoice();
    } else {
      messages->GetLogTask()->PlayVoice();
    }
  }
  return false;
}

// Draws the choice from back to front: backdrop, panels, plate, options, flash. It all disappears
// together with the message window when the player hides that.
void CGameSelectionScene::_DrawOverlay() {
  CApp* app = _App();
  GameSdk::Talk::CTalkManager* talk = _Talk();
  if (app == nullptr || talk == nullptr || !talk->IsWindowShown()) return;
  if (state_ == kNone || state_ == kDone) return;
  const float s = _Scale();
  const float width = static_cast<float>(app->m_ConfigData.GetScreenWidth());
  const float height = static_cast<float>(app->m_ConfigData.GetScreenHeight());
  GameSdk::Objects::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  const int f = fade_.GetValue();
  // At a fade of 255 this gives exactly 220, so nothing jumps when the state changes to or from
  // kChoosing; a fade of 127 gives 109.
  const int backdrop = state_ == kChoosing ? kChoiceBackdrop : f * kChoiceBackdrop / 255;
  // The mask removes the white and keeps the alpha, which makes the layer black: 220 gives
  // 0xDC000000.
  g3::DrawColorRect(g3::CD3DDeviceReference::GetD3DDevice(), ChoiceAlpha(backdrop) & 0xFF000000u, 0.0f, 0.0f, width,
                    height);
  panels_.Draw(s);
  // Hidden until the flash, full while choosing, then following the fade, which starts at 255 and
  // so continues without a step.
  const int content = state_ == kAppearing ? content_alpha_ : state_ == kChoosing ? 255 : f;
  if (plate_.IsCreated()) {
    const D3DXMATRIX world = ChoiceScaleMove(s, 392.0f * s, 51.0f * s);
    plate_.DrawTransform(&world, 0.0f, 0.0f, ChoiceAlpha(content));
  }
  D3DXMATRIX scaling;
  g3::MatrixScaling(&scaling, s, s, 1.0f);
  buttons_.Draw(&scaling, ChoiceAlpha(content));
  // Drawn last, because it has to cover the plate and options that have just appeared.
  if (state_ == kAppearing && flash_phase_ == 10) {
    g3::DrawColorRect(g3::CD3DDeviceReference::GetD3DDevice(), ChoiceAlpha(flash_.GetValue()), 0.0f, 0.0f, width,
                      height);
  }
}

void CGameSelectionScene::Draw() {
  CApp* app = _App();
  GameSdk::Talk::CTalkManager* talk = _Talk();
  if (app == nullptr || talk == nullptr) return;
  app->m_DrawFrame.Clear(0xFF000000u);
  GameSdk::Talk::CTalkMessageManager* messages = talk->GetMessageManager();
  // Brings the message window back without its animation, and before the drawing below, which
  // depends on whether it is shown.
  if (!messages->IsBusy()) {
    messages->RequestShowWindowAtOnce();
    talk->SetWindowShown(true);
  }
  talk->GetPictureManager()->Draw();
  if (talk->IsWindowShown()) talk->GetSelectionManager()->Draw();
  _DrawOverlay();
  messages->GetWinTask()->DrawSquare();
  if (talk->IsWindowShown()) messages->Draw();
  // Drawn last so the question lies over the choice and the message window.
  if (confirmation_) confirmation_->Draw();
}

// Draws the scene for a captured picture: the talk system's own capture and the choice, without
// the question window.
void CGameSelectionScene::DrawCapture() {
  CApp* app = _App();
  GameSdk::Talk::CTalkManager* talk = _Talk();
  if (app == nullptr || talk == nullptr) return;
  app->m_DrawFrame.Clear(0xFF000000u);
  talk->DrawCapture();
  _DrawOverlay();
}

void CGameSelectionScene::Restore() {
  if (GameSdk::Talk::CTalkManager* talk = _Talk()) talk->Restore();
  // The pictures loaded here are in D3DPOOL_MANAGED, which Direct3D itself brings back after a
  // lost device.
  buttons_.Restore();
  if (confirmation_) confirmation_->Restore();
}

void CGameSelectionScene::Suspend() {
  if (GameSdk::Talk::CTalkManager* talk = _Talk()) talk->Suspend();
  buttons_.Suspend();
  if (confirmation_) confirmation_->Suspend();
}

void CGameSelectionScene::Resume() {
  if (GameSdk::Talk::CTalkManager* talk = _Talk()) talk->Resume();
  buttons_.Resume();
  if (confirmation_) confirmation_->Resume();
}

void CGameSelectionScene::OnBeforeChangeWindow() {
  // A question that is open at this moment is dropped; _SetUp creates a new, closed window.
  confirmation_.reset();
  // Kept in parked_ until OnAfterChangeWindow hands it back.
  parked_ = SaveWindowChangeState(_App());
  // The container lets go of the buttons first, then the buttons are cleared, and their shared
  // picture is released after both.
  buttons_.Clear();
  for (CButton& button : options_) button.Clear();
  button_picture_.Release();
  plate_.Release();
  panels_.Release();
}

void CGameSelectionScene::OnAfterChangeWindow() {
  // The entrance runs again from the fly-in, even if the player was already choosing.
  _SetUp();
  if (GameSdk::Talk::CTalkManager* talk = _Talk()) {
    GameSdk::Talk::CTalkMessageManager* messages = talk->GetMessageManager();
    if (messages->GetWinTask()->GetState() == GameSdk::Talk::CTalkMsgWinTask::kHidden) {
      messages->RequestShowWindowAtOnce();
    }
  }
  // Comes last, when the scene has been rebuilt and the message window has been asked to show.
  LoadWindowChangeState(_App(), parked_);
}
