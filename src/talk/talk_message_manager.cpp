/*
 * Runs the message window of a talk scene with its text, wait mark and log. Callers mostly queue
 * requests, one slot for the window and one for the text, and Update carries them out in a fixed
 * order, since text needs a standing window and a window leaves only after its text. The record is
 * kept in step with what is requested and shown, so a save can be taken at any frame. SetData
 * rebuilds the display from such a record through the same requests.
 */
#include "talk/talk_message_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>

#include "app/app_initializer.h"
#include "core/debug_print.h"
#include "core/utility.h"

namespace LumoGameSDK4th::GameLibrary {

using Base::AppFrame::GetInitializerInt;
using Base::AppFrame::GetInitializerPixels;
using Base::AppFrame::GetInitializerString;
using Base::Auxiliary::DebugPrint;

namespace {

// Indexed by a button block's group number; used only to name the group in the debug message.
const char* kGroupNames[] = {"#under", "#inner", "#under2"};

// Opaque, whatever the stored values.
DWORD OpaqueColor(const char* r, const char* g, const char* b) {
  // Only the low byte of each setting counts: 255, 128, 0 gives 0xFFFF8000, and 256 would count as
  // 0.
  return 0xFF000000u | (static_cast<DWORD>(GetInitializerInt(r) & 0xFF) << 16) |
         (static_cast<DWORD>(GetInitializerInt(g) & 0xFF) << 8) | static_cast<DWORD>(GetInitializerInt(b) & 0xFF);
}

}  // namespace

CTalkMessageManager::CTalkMessageManager(CConfigData* config, bool replay)
    : mediator<CTalkManager>(nullptr),
      config_(config),
      replay_(replay),
      text_(std::make_unique<CTalkMsgTask>()),
      log_(std::make_unique<CTalkMsgLogTask>()),
      win_(std::make_unique<CTalkMsgWinTask>(config)),
      mark_(std::make_unique<CTalkMsgWaitMarkTask>(config)) {
  text_->SetMediator(this);
  text_->SetConfig(config);
  log_->SetMediator(this);
  log_->SetConfig(config);
  win_->SetMediator(this);
  record_.Clear();
  // Must come before _ReadSettings, which fills the slots from the button declaration; -1 marks an
  // id without a button.
  for (int& slot : button_slots_) slot = -1;
  _ReadSettings();
}

CTalkMessageManager::~CTalkMessageManager() {
  // The tasks go in the reverse order of their creation, while the manager that three of them hold
  // as mediator still exists.
  mark_.reset();
  win_.reset();
  log_.reset();
  text_.reset();
}

void CTalkMessageManager::_ReadSettings() {
  // Positions are written for a screen 1280 wide: at a width of 1920 the factor is 1.5 and a
  // position of 100 becomes 150, fractions cut off. Without a config the factor is 0.
  const double s = (config_ != nullptr ? config_->GetScreenWidth() : 0) / 1280.0;
  auto scaled = [s](const char* key) { return static_cast<int>(GetInitializerPixels(key) * s); };
  auto pick = [this](const char* normal, const char* replay) { return replay_ ? replay : normal; };
  const bool square = config_ != nullptr && config_->GetSetting(kConfigWindowAspect) == 1;
  // Extra downward shift of the window and everything placed with it, used only when the aspect
  // setting is 1. The same value goes to the buttons as their vertical offset.
  const int d = square ? scaled("MsgWinSquareMovement") : 0;

  mark_->Disable();
  const int pattern = GetInitializerInt("MsgWaitMarkPattern");
  if (mark_->Load(GetInitializerString("MsgWaitMarkFilename").c_str(), pattern)) {
    mark_->SetFrameCount(pattern);
    mark_->SetSpeed(Base::Auxiliary::StringToFloat(GetInitializerString("MsgWaitMarkSpeed")));
  }
  mark_->SetPosition(scaled("MsgWaitMarkPosX"), scaled("MsgWaitMarkPosY") + d);

  win_->SetWindowPicture(GetInitializerString("MsgWinFilename").c_str(), scaled("MsgWinPosX"), scaled("MsgWinPosY") + d);
  win_->SetPlatePicture(GetInitializerString(pick("MsgWinButtonPlateFilename", "MsgWinButtonPlatePlayViewFilename")).c_str(),
                        scaled(pick("MsgWinButtonPlatePosX", "MsgWinButtonPlatePlayViewPosX")),
                        scaled(pick("MsgWinButtonPlatePosY", "MsgWinButtonPlatePlayViewPosY")) + d);
  win_->SetPlateBottomPosition(scaled("MsgWinButtonPlateBottomPosX"), scaled("MsgWinButtonPlateBottomPosY") + d);
  // The setting is a disable flag, so 0 turns the plate on.
  win_->SetPlateEnabled(GetInitializerInt(pick("MsgWinButtonPlateDisable", "MsgWinButtonPlatePlayViewDisable")) == 0);
  win_->SetShowType(GetInitializerInt("MsgWinShowType"));
  win_->SetPlateShowType(GetInitializerInt("MsgWinButtonShowType"));
  // The one position here that is not shifted by d.
  win_->SetSquarePicture(GetInitializerString("MsgWinSquareFilename").c_str(), scaled("MsgWinSquarePosX"),
                         scaled("MsgWinSquarePosY"));

  TalkMsgTextStyle style;
  style.face = GetInitializerInt("MsgFont");
  style.quality = GetInitializerInt("MsgFontQuality");
  style.style = GetInitializerInt("MsgFontType");
  // Needs the window picture set above, because its size limits the font size.
  style.size = _ReadFontSize(s);
  style.shadowOffset = POINT{1, 1};
  style.shadowColor = OpaqueColor("MsgShadowColorR", "MsgShadowColorG", "MsgShadowColorB");
  style.shadowOpacity = GetInitializerInt("MsgShadowBright");
  style.charSpacing = GetInitializerInt("MsgCharInterval");
  style.lineSpacing = GetInitializerPixels("MsgLineInterval");
  style.maxChars = GetInitializerInt("MsgMaxCharNum");
  style.maxLines = GetInitializerInt("MsgMaxLineNum");
  const POINT name_pos{scaled("MsgNamePosX"), scaled("MsgNamePosY") + d};
  const POINT text_pos{scaled("MsgStringPosX"), scaled("MsgStringPosY") + d};

  // One style object serves four uses: each SetNameStyle or SetTextStyle call is given the fields
  // as they stand then, so position and colour must be set just before it.
  style.position = name_pos;
  style.color = OpaqueColor("MsgNameColorR", "MsgNameColorG", "MsgNameColorB");
  text_->SetNameStyle(style);
  style.position = text_pos;
  style.color = OpaqueColor("MsgColorR", "MsgColorG", "MsgColorB");
  text_->SetTextStyle(style);

  // The log differs from the window only in shadow and colour; font, size, spacing, limits and
  // positions carry over from above.
  style.shadowOpacity = GetInitializerInt("MsgLogShadowBright");
  style.shadowColor = OpaqueColor("MsgLogShadowColorR", "MsgLogShadowColorG", "MsgLogShadowColorB");
  style.color = OpaqueColor("MsgLogColorR", "MsgLogColorG", "MsgLogColorB");
  style.position = name_pos;
  log_->SetNameStyle(style);
  style.position = text_pos;
  log_->SetTextStyle(style);

  _ReadButtons(GetInitializerString(pick("MsgButtonDeclFilename", "MsgButtonPlayViewDeclFilename")).c_str(), s, d);

  // The capacity is held twice, by the log task and by the record; change both together, as
  // SetData does.
  log_->SetCapacity(TalkMessageManagerData::kDefaultLogCapacity);
  record_.logCapacity = TalkMessageManagerData::kDefaultLogCapacity;
}

// A character larger than the window cannot be shown in it, and rendering one takes seconds and
// gigabytes before its texture is refused: the size is held within the window picture's smaller
// side, or the screen's without a picture, both in the settings' 1280-wide units.
int CTalkMessageManager::_ReadFontSize(double scale) {
  const int wanted = GetInitializerInt("MsgFontSize");
  // Also covers a missing config, whose scale is 0: without this return the lines below would use
  // the null pointer and divide by zero.
  if (scale <= 0) return 0;
  const SIZE window = win_->GetWindowPictureSize();
  const int screen_height = static_cast<int>(config_->GetScreenHeight() / scale);
  // At 1920x1080 the scale is 1.5 and the height comes to 720, so 720 is the limit without a
  // picture. A 1200x200 window picture lowers it to 200: a wanted 300 is held at 200 and returned
  // as 300 after scaling.
  int largest = screen_height > 0 ? std::min(1280, screen_height) : 1280;
  if (window.cx > 0 && window.cy > 0) largest = std::min(window.cx, window.cy);
  // Negative sizes are accepted too and held to the same magnitude.
  const int held = std::clamp(wanted, -largest, largest);
  // Each talk manager reads the same settings: one line tells it for them all.
  static std::atomic<uint64_t> told{0};
  // Wanted and held size are packed into one 64-bit value, so a single atomic exchange both
  // compares and stores them. The message comes again only when the pair differs from the one told
  // last.
  const uint64_t pair = static_cast<uint64_t>(static_cast<uint32_t>(wanted)) << 32 | static_cast<uint32_t>(held);
  if (held != wanted && told.exchange(pair) != pair) {
    DebugPrint("CTalkMessageManager::CTalkMessageManager() MsgFontSize がメッセージウィンドウに収まりません : %d -> %d",
               wanted, held);
  }
  return static_cast<int>(held * scale);
}

void CTalkMessageManager::_ReadButtons(const char* fileName, double scale, int offsetY) {
  MsgButtonDeclaration declaration;
  ReadMsgButtonDeclaration(fileName, scale, offsetY, &declaration);
  if (declaration.disableWaitMark) mark_->Disable();
  // Buttons created so far in each group. The group number indexes this array and kGroupNames, so
  // it must be 0 to 2.
  int used[3] = {0, 0, 0};
  for (const MsgButtonBlock& block : declaration.blocks) {
    // A group holds 20 buttons; a block beyond them would land in the next group.
    if (used[block.group] >= CTalkMsgWinTask::kGroupSize) {
      DebugPrint("CTalkMessageManager::CTalkMessageManager() ボタンが多すぎます : %s %s (%s)", kGroupNames[block.group],
                 block.name.c_str(), fileName);
      continue;
    }
    // Each group owns a fixed run of indices, filled in declaration order: with 20 to a group, the
    // third button of group 1 gets 22.
    const int index = block.group * CTalkMsgWinTask::kGroupSize + used[block.group]++;
    win_->CreateButton(index, block);
    // A button whose id is out of range still exists but cannot be found by id. When two blocks
    // share an id, the later one takes the slot.
    if (block.id >= 0 && block.id < kButtonSlotCount) button_slots_[block.id] = index;
  }
}

// Returns -1 both for an id out of range and for one that no block declared, so callers must check
// before using the index.
int CTalkMessageManager::GetButtonIndex(int id) const {
  return id >= 0 && id < kButtonSlotCount ? button_slots_[id] : -1;
}

// ---- Requests ----

void CTalkMessageManager::Clear() {
  log_->ClearEntries();
  text_->Clear();
  win_->HideAtOnce();
  log_->Close();
  mark_->Hide();
  record_.Clear();
  text_->StopVoice();
  // Requests still queued are dropped as well; otherwise the next Update would bring back a window
  // or text that was just cleared.
  window_request_ = kWindowNone;
  text_request_ = kTextNone;
  voice_done_ = 0;
}

void CTalkMessageManager::RequestShowWindow() {
  // A stronger request already queued is not replaced by the animated one; the hide and text
  // requests follow the same rule.
  if (window_request_ == kWindowShowAtOnce) return;
  const int state = _WindowState();
  if (state == CTalkMsgWinTask::kHidden || state == CTalkMsgWinTask::kHiding) window_request_ = kWindowShow;
}

void CTalkMessageManager::RequestShowWindowAtOnce() {
  const int state = _WindowState();
  // A window still coming in is accepted too, which lets a running show motion be cut short.
  if (state == CTalkMsgWinTask::kHidden || state == CTalkMsgWinTask::kShowing) window_request_ = kWindowShowAtOnce;
}

void CTalkMessageManager::RequestHideWindow() {
  if (window_request_ == kWindowHideAtOnce) return;
  const int state = _WindowState();
  // The text is not touched here. Update holds the hide back while text is on screen, so the
  // caller has to request its erasure separately.
  if (state == CTalkMsgWinTask::kShowing || state == CTalkMsgWinTask::kShown) window_request_ = kWindowHide;
}

void CTalkMessageManager::RequestHideWindowAtOnce() {
  // The text has to go as well, because Update hides the window only with no text on screen. It
  // handles the text removal before the hide, so both can happen in one frame.
  if (_TextOnScreen()) text_request_ = kTextClear;
  if (_WindowState() != CTalkMsgWinTask::kHidden) window_request_ = kWindowHideAtOnce;
}

void CTalkMessageManager::RequestTyping() {
  // Update starts text only in a window that is up, so the window is requested along with it.
  RequestShowWindow();
  if (text_request_ == kTextShowAll) return;
  // Text that is already typing or standing is left alone; only an empty or outgoing line starts
  // anew.
  if (!_TextOnScreen() || text_->GetMessageText().IsDisappearing()) {
    text_request_ = kTextType;
    // The record counts the message as shown from the request on: one taken while the window
    // is still coming in (a save in that moment) shows the line on load; with 0 the line would
    // never appear and the script would go on past it.
    record_.messageShown = 1;
  }
}

void CTalkMessageManager::RequestShowAllText() {
  RequestShowWindow();
  // Unlike typing, this also accepts text that is still appearing, which is how a half-typed line
  // is completed. It replaces a queued typing request.
  if (!_TextOnScreen() || text_->GetMessageText().IsAppearing()) {
    text_request_ = kTextShowAll;
    record_.messageShown = 1;  // as for typing
  }
}

void CTalkMessageManager::RequestEraseText() {
  if (text_request_ == kTextClear) return;
  if (_TextOnScreen() && !text_->GetMessageText().IsDisappearing()) text_request_ = kTextErase;
}

void CTalkMessageManager::SetMessage(const MSG_INFO& message) {
  text_->SetMessage(message);
  record_.current = message;
  // Marks the new message's voice as not yet started; Update plays it when the text comes in.
  voice_done_ = 0;
}

void CTalkMessageManager::AddLog(const MSG_INFO& message) {
  log_->Add(message);
  record_.AddLog(message);
}

void CTalkMessageManager::SetCharDelay(int32_t frames) {
  // This and the next three setters write both to the live text and to the record, from which
  // SetData applies the values again after a load.
  text_->GetMessageText().SetAppearWait(frames);
  record_.charDelay = frames;
}

void CTalkMessageManager::SetDisappearDelay(int32_t frames) {
  text_->GetMessageText().SetDisappearWait(frames);
  record_.disappearDelay = frames;
}

void CTalkMessageManager::SetAppearMotion(int32_t motion, int32_t frames) {
  text_->GetMessageText().SetAppearMotion(motion);
  text_->GetMessageText().SetAppearFrames(frames);
  record_.appearMotion = motion;
  record_.appearFrames = frames;
}

void CTalkMessageManager::SetDisappearMotion(int32_t motion, int32_t frames) {
  text_->GetMessageText().SetDisappearMotion(motion);
  text_->GetMessageText().SetDisappearFrames(frames);
  record_.disappearMotion = motion;
  record_.disappearFrames = frames;
}

// ---- Queries ----

bool CTalkMessageManager::IsBusy() const {
  // Queued requests count along with the actual state, because they take effect only at the next
  // Update; a caller asking in the same frame would otherwise see an idle window. The other
  // queries follow the same idea.
  return _WindowState() != CTalkMsgWinTask::kHidden || window_request_ == kWindowShow ||
         window_request_ == kWindowShowAtOnce || window_request_ == kWindowHide;
}

bool CTalkMessageManager::IsWindowAnimating() const {
  // The at-once requests are left out, since they involve no motion to wait for.
  return win_->IsAnimating() || window_request_ == kWindowShow || window_request_ == kWindowHide;
}

bool CTalkMessageManager::IsWindowShowing() const {
  return _WindowState() == CTalkMsgWinTask::kShowing || window_request_ == kWindowShow;
}

bool CTalkMessageManager::IsTextBusy() const {
  return _TextOnScreen() || text_request_ == kTextType || text_request_ == kTextShowAll || text_request_ == kTextErase;
}

bool CTalkMessageManager::IsTyping() const {
  return text_->GetMessageText().IsAppearing() || text_request_ == kTextType;
}

bool CTalkMessageManager::IsErasing() const {
  return text_->GetMessageText().IsDisappearing() || text_request_ == kTextErase;
}

bool CTalkMessageManager::IsVoiceBusy() const {
  // A voice still waiting for its text counts as busy, so a caller does not take the time before
  // it starts for its end.
  return text_->IsVoicePlaying() || (voice_done_ == 0 && text_->HasPlayableVoice());
}

// ---- Frame ----

void CTalkMessageManager::Update() {
  GameBase::CStringTexture& text = text_->GetMessageText();
  // The mark appears once the whole text stands (not while it is taken out again).
  if (text.GetShowState() == GameBase::CStringTexture::kShown && !mark_->IsVisible()) mark_->Show();

  // Showing comes first, so that a window shown at once can take its text further down in the same
  // frame.
  if (window_request_ == kWindowShow || window_request_ == kWindowShowAtOnce) {
    if (window_request_ == kWindowShow) {
      win_->Show();
    } else {
      win_->ShowAtOnce();
    }
    window_request_ = kWindowNone;
    record_.windowShown = 1;
  }

  if (text_request_ == kTextErase || text_request_ == kTextClear) {
    mark_->Hide();
    // Erasing drops the name at once and lets the message text play its out motion; clearing
    // removes everything without motion.
    if (text_request_ == kTextErase) {
      text_->ClearMessage();
      text_->GetNameLine().Clear();
      text.StartOut();
    } else {
      text_->Clear();
    }
    text_request_ = kTextNone;
    // Set as soon as the out motion starts, so a save taken during it does not bring the line back
    // on load.
    record_.messageShown = 0;
    text_->StopVoice();
  }

  // With text on screen the request stays queued. If an erase and a hide are requested together,
  // the out motion starts in this frame and the window follows in the first Update that finds the
  // text gone.
  if ((window_request_ == kWindowHide || window_request_ == kWindowHideAtOnce) && !_TextOnScreen()) {
    if (window_request_ == kWindowHide) {
      win_->Hide();
    } else {
      win_->HideAtOnce();
    }
    window_request_ = kWindowNone;
    record_.windowShown = 0;
  }

  // Read again here, since the steps above may have changed the window.
  const int state = _WindowState();
  const bool window_ready = (state == CTalkMsgWinTask::kShown || state == CTalkMsgWinTask::kHiding) &&
                            window_request_ != kWindowHide && window_request_ != kWindowHideAtOnce;
  // While the window is still coming in or a hide is queued, the text request stays in its slot
  // and is tried again next frame.
  if ((text_request_ == kTextType || text_request_ == kTextShowAll) && window_ready) {
    // The name stands at once in both cases; only the message text is typed.
    text_->GetNameLine().FinishIn();
    if (text_request_ == kTextType) {
      text.StartIn();
    } else {
      text.FinishIn();
    }
    text_request_ = kTextNone;
    record_.messageShown = 1;
    // The voice starts with the text, not with SetMessage, and once per message: showing the same
    // message again does not repeat it.
    if (voice_done_ == 0) {
      text_->PlayVoice();
      voice_done_ = 1;
    }
  }

  win_->Update();
  // An open log freezes the mark and the text, so typing goes on from the same place when it
  // closes. The requests above are still carried out meanwhile.
  if (!_LogOpen()) {
    mark_->Update();
    text_->Update();
  }
  log_->Update();
}

void CTalkMessageManager::Draw() {
  // Later calls draw over earlier ones. An open log takes the place of mark and text, and the
  // window's overlay stays on top of both.
  win_->Draw();
  if (!_LogOpen()) {
    mark_->Draw();
    text_->Draw();
  }
  log_->Draw();
  win_->DrawOverlay();
}

void CTalkMessageManager::_EachTask(void (GameBase::ITask::*operation)()) {
  // The member pointer is called through ITask, so each task's own override runs. Update and Draw
  // are not routed through here because they depend on the log being open.
  for (GameBase::ITask* task : {static_cast<GameBase::ITask*>(win_.get()), static_cast<GameBase::ITask*>(mark_.get()),
                                static_cast<GameBase::ITask*>(text_.get()), static_cast<GameBase::ITask*>(log_.get())}) {
    (task->*operation)();
  }
}

void CTalkMessageManager::Init() { _EachTask(&GameBase::ITask::Init); }
void CTalkMessageManager::Restore() { _EachTask(&GameBase::ITask::Restore); }
void CTalkMessageManager::Suspend() { _EachTask(&GameBase::ITask::Suspend); }
void CTalkMessageManager::Resume() { _EachTask(&GameBase::ITask::Resume); }
void CTalkMessageManager::Terminate() { _EachTask(&GameBase::ITask::Terminate); }

void CTalkMessageManager::SetData(const TalkMessageManagerData& record) {
  // The record may be this manager's own.
  const TalkMessageManagerData saved = record;
  // Empties the manager's own record, which is why the copy above is needed; the calls below fill
  // it again.
  Clear();
  if (saved.windowShown == 1) RequestShowWindowAtOnce();
  SetCharDelay(saved.charDelay);
  SetDisappearDelay(saved.disappearDelay);
  SetAppearMotion(saved.appearMotion, saved.appearFrames);
  SetDisappearMotion(saved.disappearMotion, saved.disappearFrames);
  // Set before the entries are added at the end, so that they go into a log of the saved capacity.
  log_->SetCapacity(saved.logCapacity);
  record_.logCapacity = saved.logCapacity;
  SetMessage(saved.current);
  // This also requests the window, but an at-once request from above is kept. If the save fell
  // before the window was up, it comes in with its motion and the text waits for it.
  if (saved.messageShown == 1) RequestShowAllText();
  // Has to follow SetMessage, which resets it; left at 0, Update would play the voice of the
  // loaded line again.
  voice_done_ = 1;
  // Walked from the end: entries stored as A, B, C are added as C, B, A, so A is again the one
  // added last.
  for (auto it = saved.log.rbegin(); it != saved.log.rend(); ++it) AddLog(*it);
}

}  // namespace LumoGameSDK4th::GameLibrary
