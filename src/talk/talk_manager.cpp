/*
 * Plays one script through the picture, message, sound and choice managers it owns. Update
 * advances them, counts down the wait and, when neither a wait nor a text holds the script back,
 * lets the command control run commands until one ends the frame. Input goes the other way: it
 * ends waits, completes or erases the text and pages through the log, which is what frees the
 * script again. data_ carries the script position, wait and modes; GetData adds the managers'
 * states to it, and SetData rebuilds everything from such a record.
 */
#include "talk/talk_manager.h"

#include <algorithm>

#include "app/script_tool.h"
#include "core/debug_print.h"
#include "files/file_pool.h"

namespace LumoGameSDK4th::GameLibrary {

using Base::Auxiliary::DebugPrint;

// Reads params 2 to 5 and 7 to 9. The two times are given in thousandths, so 1500 in params[2]
// becomes a time1 of 1.5.
ParticleInitializeInfo MakeParticleInitializeInfo(const SCRIPT_COMMAND& command) {
  ParticleInitializeInfo info;
  for (int i = 0; i < ParticleInitializeInfo::kPictureCount; ++i) info.pictureNames[i] = command.strings[i];
  const int32_t* p = command.params;
  info.time1 = static_cast<float>(p[2]) / 1000.0f;
  info.time2 = static_cast<float>(p[7]) / 1000.0f;
  info.value1 = p[8];
  info.value2 = p[9];
  info.value3 = p[3];
  info.value4 = static_cast<float>(p[4]);
  info.value5 = static_cast<float>(p[5]);
  return info;
}

CTalkManager::CTalkManager(CConfigData* config, GameBase::CTexturePool* pool, Base::Input::CVirtualKey* keys,
                           Base::Input::IMouse* pointer, bool replayMode)
    : replay_mode_(replayMode),
      picture_context_(pool),
      config_(config),
      keys_(keys),
      pointer_(pointer),
      factory_(this) {
  data_.Clear();
  // OnUpdateConfig uses messages_, so no configuration update may arrive before the managers below
  // exist.
  if (config_ != nullptr) config_->AddListener(this);
  control_ = new CScriptCommandControl(&factory_);
  pictures_ = new CTalkCgImageManager(config_, picture_context_);
  messages_ = new CTalkMessageManager(config_, replay_mode_);
  sounds_ = new CTalkSoundManager(config_);
  choices_ = new CTalkSelectionManager(config_);
  messages_->SetMediator(this);
  messages_->SetSkippingQuery([this] { return IsSkipping(); });
  _PutBase();
  // The listener hears of later changes; this call applies the text speed already set.
  if (config_ != nullptr) OnUpdateConfig(*config_);
}

// Pending loads go first, while the managers that asked for them still exist, and the listener is
// removed before messages_, which a configuration update would use. The managers are then deleted
// in the reverse order of their creation.
CTalkManager::~CTalkManager() {
  _DropPending();
  if (config_ != nullptr) config_->RemoveListener(this);
  script_voice_.Close();
  delete choices_;
  delete sounds_;
  delete messages_;
  delete pictures_;
  delete control_;
}

// Puts a screen-sized color layer at the bottom without waiting for frames: FinishShow takes the
// place of a gradual appearance, and a transition of length 0 is started and ended in the same
// call.
void CTalkManager::_PutBase() {
  pictures_->LoadColor(kBaseLayer, true, 0xFF000000u, GetScreenWidth(), GetScreenHeight());
  pictures_->FinishShow(kBaseLayer);
  pictures_->StartTransition(0, 0);
  pictures_->EndTransition();
}

// The file pool is a single shared instance, so its requests are dropped together with the
// managers' own lists of pending loads; neither side is left with entries for the other.
void CTalkManager::_DropPending() {
  Base::File::CFilePool::GetInstance()->DropRequests();
  pictures_->ClearPendingLoads();
  sounds_->ClearPending();
}

// ---- Frame ----

void CTalkManager::Update() {
  messages_->Update();
  _VoiceQueueStep();

  const int speed = GetSetting(kConfigTextSpeed);
  // Speeds between 50 and 100 give the text extra updates in the frame: 55 gives 1 and 75 gives 5.
  // 100 needs none, since OnUpdateConfig then sets the character delay to 0.
  if (speed > 50 && speed != 100) {
    for (int i = 0; i < (speed - 50) / 5; ++i) messages_->GetTextTask()->Update();
  }

  const bool log_closed = !IsLogOpen();
  if (log_closed) {
    pictures_->Update();
    choices_->Update();
  }
  // Under an open log the wait goes on counting as long as window_shown_ is set, although
  // pictures, choices and script stand still.
  if (log_closed || window_shown_) {
    // Skipping drops even a fixed wait; switching script waits off drops those that are not fixed.
    // A movie wait is untouched by either.
    if (IsSkipping() || (GetSetting(kConfigScriptWaits) == 0 && !data_.waitFixed)) {
      data_.waitFrames = 0;
      data_.waitFixed = false;
      data_.waitForClick = false;
    }
    // A wait below 0 (a restored record) is no wait at all.
    if (data_.waitFrames > 0) --data_.waitFrames;
    if (data_.waitFrames < 0) data_.waitFrames = 0;
  }

  // The wait was counted down just before this test, so a wait of 3 set in one frame goes to 2, 1
  // and 0 and the script runs again in the third frame after it.
  if (log_closed && window_shown_ && !IsWaiting() && !messages_->IsTextBusy()) {
    uint32_t id = 0;
    if (!control_->Execute(id)) {
      script_ended_ = true;
      CScriptReadChecker* read = config_ != nullptr ? &config_->GetReadChecker() : nullptr;
      if (read != nullptr) {
        // IsSkipping asks for kScriptEndId when no command follows, so this entry is what lets a
        // read-only skip run out of the script's end next time.
        read->Add(data_.scriptName, kScriptEndId);
        read->Add(data_.scriptName, control_->GetCurrentId());
        read->Add(data_.scriptName, kScriptEndId);
      }
    }
    // Looked at only in frames that ran the script, after its commands have had their chance to
    // change the message voice.
    if (messages_->IsVoiceBusy()) {
      const std::string& voice = messages_->GetTextTask()->GetMessage().voiceFile;
      sounds_->DuckSecondVoices(config_ != nullptr ? config_->GetVoiceType(voice) : 0);
    } else {
      sounds_->RestoreSecondVoices();
    }
    // After Execute the cursor is on the command to run next, so a saved record resumes there. At
    // the end the id is 0, which Jump takes as the end again. The command is marked as read here,
    // before it has run.
    data_.commandId = control_->GetCurrentId();
    if (config_ != nullptr) config_->GetReadChecker().Add(data_.scriptName, data_.commandId);
  }

  // Both flags last until the end of one Update and have to be set anew for the next.
  paused_ = false;
  right_button_taken_ = false;
}

// While movieWait is set, the layer's effect alone decides and the frame count and click flag are
// not looked at. A missing layer, or one without an effect, counts as finished, so the script
// cannot hang on it.
bool CTalkManager::IsWaiting() {
  if (data_.movieWait) {
    ITalkCgImageTaskBase* layer = pictures_->FindLayer(kMovieWaitLayer);
    return layer != nullptr && layer->HasEffect() && !layer->IsEffectFinished();
  }
  return data_.waitFrames > 0 || data_.waitForClick;
}

// hide_window_ leaves the choices and messages out of a single Draw, as it is cleared at the end;
// window_shown_ does so until it is set again.
void CTalkManager::Draw() {
  pictures_->Draw();
  messages_->GetWinTask()->DrawSquare();
  if (window_shown_ && !hide_window_) {
    choices_->Draw();
    messages_->Draw();
  }
  hide_window_ = false;
}

// Draws choices and messages whatever window_shown_ and hide_window_ say, and leaves both flags as
// they are.
void CTalkManager::DrawCapture() {
  pictures_->DrawLayersForCapture();
  choices_->Draw();
  messages_->Draw();
}

void CTalkManager::Restore() {
  pictures_->Restore();
  choices_->Restore();
  messages_->Restore();
}

// ---- Script ----

bool CTalkManager::_Play(const char* fileName, uint32_t id) {
  const std::string name = fileName != nullptr ? fileName : "";
  DebugPrint("スクリプト再生 : %s", name.c_str());
  // Has to come before the new script runs, since its own loads would be dropped as well.
  _DropPending();
  script_ended_ = false;
  // Name and id are stored before the load and stay when it fails. Update files the ids it marks
  // as read under this name.
  data_.scriptName = name;
  data_.commandId = id;
  GetScriptToolHelper()->NotifyScriptToolScript(name.c_str());
  if (control_->Load(name.c_str())) {
    // An id the script does not hold (a save of an older version of it) ends the script.
    if (control_->Jump(id) == nullptr && id != 0) {
      DebugPrint("スクリプトの再開位置がありません : %s id %u", name.c_str(), id);
    }
    return true;
  }
  DebugPrint("スクリプト再生失敗 : %s", name.c_str());
  return false;
}

bool CTalkManager::PlayScript(const char* fileName) { return _Play(fileName, 1); }

bool CTalkManager::PlayScriptAt(const char* fileName, uint32_t id) { return _Play(fileName, id); }

// Skip and auto mode outlast a reset: they are taken out before data_ is cleared and put back
// after the last clear. window_shown_ also keeps its value.
void CTalkManager::Reset() {
  const bool skip = data_.skipMode;
  const int32_t autoMode = data_.extra[TalkManagerData::kExtraAutoMode];
  data_.Clear();
  control_->Clear();
  _DropPending();
  script_ended_ = false;
  StopScriptVoice();
  auto_count_ = 0;
  pictures_->Reset();
  messages_->Clear();
  sounds_->ReleaseAll();
  data_.Clear();
  data_.skipMode = skip;
  data_.extra[TalkManagerData::kExtraAutoMode] = autoMode;
  // Needs the pictures to be reset already, or the new base layer would be removed along with the
  // old ones.
  _PutBase();
  choices_->Clear();
  pictures_->ClearPendingLoads();
  pictures_->Update();
  for (int i = 0; i < 3; ++i) messages_->Update();
}

// The managers' parts of data_ are brought up to date only here, so between calls they may be
// behind; the script position, wait and modes are kept current in data_ itself.
TalkManagerData CTalkManager::GetData() {
  data_.pictures = pictures_->GetData();
  data_.messages = messages_->GetData();
  data_.sounds = sounds_->GetData();
  data_.choices = choices_->GetData();
  CTalkMsgLogTask* log = messages_->GetLogTask();
  data_.extra[TalkManagerData::kExtraLogOpen] = log->IsOpen() ? 1 : 0;
  // A closed log keeps the index it last showed; the record stores it only while open, so that
  // the same state always gives the same record.
  data_.extra[TalkManagerData::kExtraLogPosition] = log->IsOpen() ? log->GetShownIndex() : 0;
  return data_;
}

void CTalkManager::SetData(const TalkManagerData& record) {
  // The record may be a copy of this manager's own.
  const TalkManagerData saved = record;
  Reset();
  // Comes before the managers get their records, because starting a script drops pending loads,
  // and that would include any they ask for while restoring.
  if (!saved.scriptName.empty()) PlayScriptAt(saved.scriptName.c_str(), saved.commandId);
  pictures_->SetData(saved.pictures);
  messages_->SetData(saved.messages);
  sounds_->SetData(saved.sounds);
  if (saved.choices.shown) {
    // A negative count in the record is taken as no choices.
    const int count = saved.choices.count < 0 ? 0 : saved.choices.count;
    choices_->SetChoices(count, saved.choices.files);
    choices_->Show();
  }
  // Reset kept this manager's own skip and auto mode; the record's values now replace them.
  data_.skipMode = saved.skipMode;
  SetAutoMode(saved.extra[TalkManagerData::kExtraAutoMode] != 0);
  if (config_ != nullptr) OnUpdateConfig(*config_);
  if (saved.extra[TalkManagerData::kExtraLogOpen] != 0) {
    // Opened after messages_ has its record back, since the stored position counts log entries.
    messages_->GetLogTask()->Show(saved.extra[TalkManagerData::kExtraLogPosition]);
    StopMsgVoice();
  }
}

// ---- Waits, layers, transitions ----

int CTalkManager::ScaleByEffectSpeed(int frames) const {
  // The setting is a percentage and the result is cut toward 0: at 50, 60 frames become 30 and a
  // single frame becomes 0. The product is taken in 64 bits so that a long duration does not
  // overflow.
  return static_cast<int>(static_cast<int64_t>(frames) * GetSetting(kConfigEffectSpeed) / 100);
}

// At 60 frames a second 250 ms gives 15 frames, while 10 ms gives 0.
int CTalkManager::MsToFrames(int ms) const { return static_cast<int>(static_cast<int64_t>(GetFrameRate()) * ms / 1000); }

// A fixed wait is used as given, any other is scaled by the effect speed. With waitForClick the
// wait holds on after the count has reached 0, until Input ends it on a permitted button or Update
// drops it. Without it, a permitted click still cuts the count short.
void CTalkManager::SetWait(bool fixed, int frames, bool waitForClick, bool leftClickEnds, bool rightClickEnds) {
  // A negative length (from the script or from a negative frame rate) waits for nothing.
  data_.waitFrames = std::max(0, fixed ? frames : ScaleByEffectSpeed(frames));
  data_.waitFixed = fixed;
  data_.waitForClick = waitForClick;
  data_.leftClickEnds = leftClickEnds;
  data_.rightClickEnds = rightClickEnds;
}

// Leaves movieWait alone, so a click that ends a wait does not end a movie wait.
void CTalkManager::EndWait() {
  data_.waitFrames = 0;
  data_.waitFixed = false;
  data_.waitForClick = false;
  data_.leftClickEnds = false;
  data_.rightClickEnds = false;
}

void CTalkManager::DeleteLayer(int layer, bool now) { pictures_->DeleteLayer(layer, now); }

bool CTalkManager::PutColorLayer(int layer, bool now, uint32_t color, int width, int height) {
  return pictures_->LoadColor(layer, now, color, width, height);
}

bool CTalkManager::PutTextLayer(int layer, bool now, const char* file, uint32_t a, uint32_t d, int e, int f, int b,
                                int c) {
  return pictures_->LoadText(layer, now, file, a, d, e, f, b, c);
}

void CTalkManager::SetLayerPosition(int layer, int x, int y) { pictures_->SetPosition(layer, x, y); }

void CTalkManager::SetLayerRotate(int layer, int angle, int cx, int cy) { pictures_->SetRotate(layer, angle, cx, cy); }

SIZE CTalkManager::GetLayerSize(int layer) { return pictures_->GetSize(layer); }

void CTalkManager::AppearLayer(int layer) {
  if (IsScreenEffectsOn()) {
    pictures_->StartShow(layer);
  } else {
    pictures_->FinishShow(layer);
  }
}

bool CTalkManager::StartTransition(int kind, int frames) {
  return pictures_->StartTransition(kind, ScaleByEffectSpeed(frames));
}

// Each length is scaled and cut on its own: at speed 50 three parts of 5 frames become 2 each, 6
// together, where 15 would become 7.
bool CTalkManager::StartFadeTransition(int kind, int frames, int fadeOutFrames, int holdFrames, int fadeInFrames) {
  return pictures_->StartFadeTransition(kind, ScaleByEffectSpeed(frames), ScaleByEffectSpeed(fadeOutFrames),
                                        ScaleByEffectSpeed(holdFrames), ScaleByEffectSpeed(fadeInFrames));
}

void CTalkManager::EndTransition() { pictures_->EndTransition(); }

// ---- Message window ----

void CTalkManager::ShowMsgWindow() {
  if (IsSkipping() || !IsScreenEffectsOn()) {
    messages_->RequestShowWindowAtOnce();
  } else {
    messages_->RequestShowWindow();
  }
  // More than a drawing flag: Update runs the script, and _MessageInput advances the text, only
  // while it is set.
  window_shown_ = true;
}

void CTalkManager::ShowMessage() {
  if (IsSkipping() || !IsScreenEffectsOn()) messages_->RequestShowWindowAtOnce();
  messages_->RequestTyping();
  window_shown_ = true;
}

void CTalkManager::SetPhaseWindow(const char* fileName, int x, int y) {
  messages_->GetWinTask()->SetPhasePicture(fileName, x, y);
}

std::string CTalkManager::GetPhaseWindowName() const { return messages_->GetPhaseWindowName(); }

// Clears the flag when a message is up and its window is not still being shown. The script then
// stands still until a click in Input, or a new show call, sets the flag again.
void CTalkManager::SyncMsgWindowShown() {
  if (messages_->IsBusy() && !messages_->IsWindowShowing()) window_shown_ = false;
}

// Sets how many counts auto mode holds a finished text; _MessageInput takes them down. The length
// is in bytes, not characters: at speed 50 a text of 64 bytes gets 50 * 64 / 16 + 25 = 225. Speed
// 100 holds it for none.
void CTalkManager::SetAutoCount(const std::string& text) {
  const int speed = GetSetting(kConfigAutoSpeed);
  auto_count_ = speed == 100 ? 0 : (100 - speed) * static_cast<int>(text.size()) / 16 + 25;
}

// ---- Sounds ----

bool CTalkManager::OpenSound(int kind, int channel, const char* file) {
  // Noted before the file is opened, so a sound that fails to open counts as heard too.
  if (config_ != nullptr && file != nullptr) config_->SetSoundHeard(file);
  return sounds_->Open(kind, channel, file);
}

void CTalkManager::StopAllSoundOfKind(int kind, int ms) { sounds_->StopKind(kind, ms); }

bool CTalkManager::IsSoundPlaying(int kind, int channel) { return sounds_->IsPlaying(kind, channel); }

void CTalkManager::FadeMuteSounds(int ms) { sounds_->FadeMuteAll(ms); }

void CTalkManager::FadeRestoreSounds(int ms) { sounds_->FadeRestoreAll(ms); }

// The queue is cleared as well; otherwise _VoiceQueueStep would take the silence for the end of a
// file and start the next one.
void CTalkManager::StopScriptVoice() {
  script_voice_.Stop();
  ClearVoiceQueue();
}

void CTalkManager::ClearVoiceQueue() {
  voice_queue_.clear();
  voice_queue_index_ = 0;
  voice_queue_active_ = false;
}

// A file beyond kMaxVoiceQueue is dropped without notice. One added while the queue is playing is
// still reached by _VoiceQueueStep.
void CTalkManager::AddVoiceQueue(const std::string& file) {
  if (static_cast<int>(voice_queue_.size()) < kMaxVoiceQueue) voice_queue_.push_back(file);
}

// Without a configuration each type has volume 0, which makes queued voices silent.
int CTalkManager::_VoiceTypeSetting(int voiceType) const {
  return config_ != nullptr ? config_->GetVoiceTypeVolume(voiceType) : 0;
}

void CTalkManager::_PlayQueued(const std::string& file) {
  script_voice_.Close();
  if (!script_voice_.Open(file.c_str())) return;
  const int type = config_ != nullptr ? config_->GetVoiceType(file) : 0;
  // Three percentages multiplied, cut to a whole number after each division, then brought to
  // tenths of a percent: 80, 50 and 100 give 40, then 40, and a level of 400.
  const int level = voice_queue_volume_ * GetSetting(kConfigVoiceVolume) / 100 * _VoiceTypeSetting(type) / 100 * 10;
  script_voice_.SetVolumeLevel(level);
  script_voice_.SetPanLevel(voice_queue_pan_);
  script_voice_.PlayRepeat(1, 0.0);
}

// Starts from the first file whatever was played before. A queue that has run out keeps its files,
// so calling this again without ClearVoiceQueue repeats them.
void CTalkManager::StartVoiceQueue(int volume, int pan) {
  voice_queue_volume_ = volume;
  voice_queue_pan_ = pan;
  voice_queue_index_ = 0;
  voice_queue_active_ = !voice_queue_.empty();
  if (voice_queue_active_) _PlayQueued(voice_queue_[0]);
}

// Called on each Update, also under an open log, and starts at most one file per call. A file that
// did not open is passed over once the voice reports that it is not playing.
void CTalkManager::_VoiceQueueStep() {
  if (!voice_queue_active_ || script_voice_.IsPlaying()) return;
  ++voice_queue_index_;
  if (voice_queue_index_ < static_cast<int>(voice_queue_.size())) {
    _PlayQueued(voice_queue_[static_cast<size_t>(voice_queue_index_)]);
  } else {
    voice_queue_active_ = false;
  }
}

// ---- Input, skip, auto ----

int CTalkManager::_Wheel() const { return pointer_ != nullptr ? pointer_->GetWheel() : 0; }

bool CTalkManager::_KeyDown(BYTE key) const { return keys_ != nullptr && keys_->IsDown(key); }

bool CTalkManager::_KeyPressed(BYTE key) const { return keys_ != nullptr && keys_->IsPressed(key); }

// Callers may get a different answer within one frame, as the keys, the script position and the
// per-frame flags all count.
bool CTalkManager::IsSkipping() {
  if (paused_) return false;
  if (GetSetting(kConfigReadOnlySkip) == 1) {
    if (data_.scriptName.empty() || config_ == nullptr) return false;
    SCRIPT_COMMAND* current = control_->GetCurrentCommand();
    // Update has already marked the command at the cursor as read, so the question is put to the
    // one after it. No further command means the script's end, which has an id of its own in the
    // read record.
    const uint32_t next = current == nullptr || current->nextId == 0 ? kScriptEndId : current->nextId;
    if (!config_->GetReadChecker().IsRead(next, data_.scriptName)) return false;
  }
  return data_.skipMode || _KeyDown(kKeySkip) ||
         (!right_button_taken_ && GetSetting(kConfigRightButton) == 2 && _KeyDown(kKeyNo));
}

// Auto mode moves on when the text stands complete, its count has run out and its voice has ended.
// A voice that is muted, by the voice volume or by the volume of its type, does not hold it up.
bool CTalkManager::IsAutoReady() {
  if (paused_ || !GetAutoMode()) return false;
  if (!messages_->IsTextBusy() || messages_->IsTyping() || auto_count_ != 0) return false;
  if (messages_->IsVoiceBusy() && GetSetting(kConfigVoiceVolume) != 0) {
    const std::string& voice = messages_->GetTextTask()->GetMessage().voiceFile;
    const int type = config_ != nullptr ? config_->GetVoiceType(voice) : 0;
    return _VoiceTypeSetting(type) == 0;
  }
  return true;
}

// Offers the input to one taker after another: modes, choices, window buttons, the hidden window,
// the wait and at last the message. What one takes is gone for those after it, so a click has one
// effect. The result is true when nothing is left, which includes a call that brought nothing.
bool CTalkManager::Input(bool left, bool right, int x, int y) {
  // Each part of the input that something takes is used up.
  auto consume = [&] {
    left = right = false;
    x = y = -1;
  };
  const bool log_open = IsLogOpen();
  if (window_shown_ && !log_open) {
    // With both modes on, the first right click ends skip mode and a second one ends auto mode.
    if (right && data_.skipMode) {
      data_.skipMode = false;
      right = false;
    } else if (right && GetAutoMode()) {
      SetAutoMode(false);
      right = false;
    }
    if (choices_->Input(left, x, y)) consume();
  } else if (choices_->Input(false, -1, -1)) {
    consume();
  }

  if (messages_->GetWinTask()->Input(x, y, left)) consume();

  if (!window_shown_) {
    if (left || right) {
      // The click that brings the window back is used up, so it does not advance the text as well.
      window_shown_ = true;
      consume();
    }
  } else if (!IsLogOpen() && GetSetting(kConfigRightButton) == 0 && right) {
    // The right click is not used up here and can still end a wait below.
    SyncMsgWindowShown();
  }

  // Checked before the message, so that one click does not end a wait and erase a text together.
  if ((data_.leftClickEnds && left) || (data_.rightClickEnds && right)) {
    EndWait();
    consume();
  }

  if (_MessageInput(left, right)) consume();
  return !left && !right && x == -1 && y == -1;
}

void CTalkManager::_OpenLogAtNewest() {
  messages_->GetLogTask()->Show(0);
  StopMsgVoice();
}

// True when something was done, which may also come from skipping or auto mode without a click. A
// click on an open log closes it and goes no further.
bool CTalkManager::_MessageInput(bool left, bool right) {
  CTalkMsgLogTask* log = messages_->GetLogTask();
  if (log->IsOpen() && (left || right)) {
    CloseLog();
    return true;
  }
  const int wheel = _Wheel();
  const int win_state = messages_->GetWinTask()->GetState();
  // The log is opened and paged only while a message is up and its window is neither coming in,
  // going out nor asked to go.
  if (messages_->IsBusy() && !messages_->IsWindowShowing() && win_state != CTalkMsgWinTask::kHiding &&
      messages_->GetWindowRequest() != CTalkMessageManager::kWindowHide && !right_button_taken_ && !paused_ &&
      window_shown_) {
    if (!log->IsOpen() && (_KeyPressed(kKeyPageUp) || wheel < 0)) {
      _OpenLogAtNewest();
      return true;
    }
    if (log->IsOpen() && (_KeyPressed(kKeyPageDown) || wheel > 0)) {
      LogScrollForward();
      return true;
    }
    if (log->IsOpen() && (_KeyPressed(kKeyPageUp) || wheel < 0)) {
      LogScrollBack();
      return true;
    }
  }
  if (log->IsOpen() || !window_shown_) return false;

  // With the log closed, a wheel turn forward or page down advances the text like a left click.
  bool go = left || (wheel > 0 && !paused_ && !right_button_taken_) || (_KeyPressed(kKeyPageDown) && !paused_) ||
            IsSkipping();
  if (messages_->IsWindowAnimating()) go = false;
  if (!messages_->IsTextBusy() || messages_->IsErasing()) return false;
  // The first advance completes a text still being typed; the next one erases it.
  if (messages_->IsTyping()) {
    if (!go) return false;
    messages_->RequestShowAllText();
    return true;
  }
  // Reached only with a fully typed text, a shown window and a closed log, so the auto count
  // starts after the typing and stands still while the log is read. The call that takes it from 1
  // to 0 may already move on.
  if (!paused_ && auto_count_ > 0) --auto_count_;
  if (!go && !IsAutoReady()) return false;
  messages_->RequestEraseText();
  StopMsgVoice();
  return true;
}

// Up to 50 the delay shrinks by one for each 5 of speed: 0 gives 11, 25 gives 6 and 50 gives 1.
// Above that it stays at 1, Update adds text updates, and the second motion value follows the
// speed: 75 gives 25 / 2 = 12. From 100 on both are 0.
void CTalkManager::OnUpdateConfig(CConfigData& config) {
  const int a = config.GetSetting(kConfigTextSpeed);
  if (a >= 100) {
    messages_->SetCharDelay(0);
    messages_->SetAppearMotion(0, 0);
  } else if (a > 50) {
    messages_->SetCharDelay(1);
    messages_->SetAppearMotion(1, (a - 50) / 5 * 5 / 2);
  } else {
    messages_->SetCharDelay((50 - (a < 0 ? 0 : a)) / 5 + 1);
    messages_->SetAppearMotion(1, 10);
  }
}

// ---- Log and voices ----

bool CTalkManager::IsLogOpen() const { return messages_->GetLogTask()->IsOpen(); }

// Index 0 is the newest entry, so forward means a lower index, and going forward from 0 closes the
// log. The voice is stopped in each case, so none plays on over another page.
void CTalkManager::LogScrollForward() {
  CTalkMsgLogTask* log = messages_->GetLogTask();
  if (!log->IsOpen()) {
    log->Show(0);
  } else if (log->GetShownIndex() == 0) {
    log->Close();
  } else if (log->GetEntry(log->GetShownIndex() - 1) != nullptr) {
    log->Show(log->GetShownIndex() - 1);
  }
  log->StopVoice();
}

// At the oldest entry the page stays, but its voice is stopped all the same.
void CTalkManager::LogScrollBack() {
  CTalkMsgLogTask* log = messages_->GetLogTask();
  if (!log->IsOpen()) {
    log->Show(0);
  } else if (log->GetEntry(log->GetShownIndex() + 1) != nullptr) {
    log->Show(log->GetShownIndex() + 1);
  }
  log->StopVoice();
}

void CTalkManager::CloseLog() {
  messages_->GetLogTask()->Close();
  messages_->GetLogTask()->StopVoice();
}

void CTalkManager::ReplayVoice() {
  if (IsLogOpen()) {
    messages_->GetLogTask()->PlayVoice();
  } else {
    messages_->GetTextTask()->PlayVoice();
  }
}

// Covers the message's voice and the log's. The script voice and its queue play on;
// StopScriptVoice ends those.
void CTalkManager::StopMsgVoice() {
  messages_->GetTextTask()->StopVoice();
  messages_->SetVoiceDone(1);
  messages_->GetLogTask()->StopVoice();
}

// ---- Message-window buttons ----

GameBase::CButton* CTalkManager::_MsgButton(int index) const {
  GameBase::CButton* button = messages_->GetWinTask()->GetButton(index);
  // A button that is not created counts as absent: the queries below then answer false and the
  // changes do nothing.
  return button != nullptr && button->IsCreated() ? button : nullptr;
}

bool CTalkManager::IsMsgButtonEntered(int index) {
  GameBase::CButton* b = _MsgButton(index);
  return b != nullptr && b->IsMouseEntered();
}

bool CTalkManager::IsMsgButtonSelected(int index) {
  GameBase::CButton* b = _MsgButton(index);
  return b != nullptr && b->IsSelected();
}

bool CTalkManager::IsMsgButtonTurnedOn(int index) {
  GameBase::CButton* b = _MsgButton(index);
  return b != nullptr && b->IsPressed();
}

bool CTalkManager::IsMsgButtonTurnedOff(int index) {
  GameBase::CButton* b = _MsgButton(index);
  return b != nullptr && b->IsReleased();
}

bool CTalkManager::IsMsgButtonDisabled(int index) {
  GameBase::CButton* b = _MsgButton(index);
  return b != nullptr && b->IsDisabled();
}

void CTalkManager::SelectMsgButton(int index) {
  if (GameBase::CButton* b = _MsgButton(index)) b->Select();
}

void CTalkManager::ResetMsgButton(int index) {
  if (GameBase::CButton* b = _MsgButton(index)) b->Unselect();
}

void CTalkManager::DisableMsgButton(int index) {
  if (GameBase::CButton* b = _MsgButton(index)) b->Disable();
}

void CTalkManager::UpdateMsgButtons() {
  // The numbers below are button kinds; the buttons sit in the slots the layout gave them.
  auto slot = [this](int kind) { return messages_->GetButtonIndex(kind); };
  // Selected exactly while the mode is on.
  auto mirror = [this](int index, bool on) {
    // Acts only on a difference, so a button already in the right state is not selected or reset
    // again.
    if (on && !IsMsgButtonSelected(index)) SelectMsgButton(index);
    if (!on && IsMsgButtonSelected(index)) ResetMsgButton(index);
  };
  mirror(slot(6), data_.skipMode);
  mirror(slot(5), GetAutoMode());
  auto enable = [this](int index, bool on) {
    if (on) {
      // Unselecting is what lifts the disabled state. Done only for a disabled button, so that an
      // enabled one does not lose its selection.
      if (IsMsgButtonDisabled(index)) ResetMsgButton(index);
    } else {
      DisableMsgButton(index);
    }
  };
  CTalkMsgLogTask* log = messages_->GetLogTask();
  // Asks for an entry older than the one shown; a closed log answers for the index it last showed.
  enable(slot(11), log->GetEntry(log->GetShownIndex() + 1) != nullptr);
  enable(slot(12), log->IsOpen());
  // Follows the same choice as ReplayVoice: the log's voice while the log is open, otherwise the
  // message's.
  enable(slot(13), log->IsOpen() ? log->HasPlayableVoice() : messages_->GetTextTask()->HasPlayableVoice());
}

}  // namespace LumoGameSDK4th::GameLibrary
