// The message side of a talk scene: it owns the message text, the message log, the message
// window and the click-wait mark, reads their look from the settings, turns the talk
// manager's requests (show or hide the window, type, show or erase a text) into calls on the
// tasks at the right moment, and mirrors what a saved game must restore in its record.
#pragma once

#include <functional>
#include <memory>

#include "talk/talk_msg_log_task.h"
#include "talk/talk_msg_task.h"
#include "talk/talk_msg_wait_mark_task.h"
#include "talk/talk_msg_win_task.h"

namespace LumoGameSDK4th::GameLibrary {

class CTalkManager;

class CTalkMessageManager : public GameBase::ITask, public mediator<CTalkManager> {
 public:
  static constexpr int kButtonSlotCount = 100;
  enum WindowRequest { kWindowNone = 0, kWindowShow = 1, kWindowShowAtOnce = 2, kWindowHide = 3, kWindowHideAtOnce = 4 };
  enum TextRequest { kTextNone = 0, kTextType = 1, kTextShowAll = 2, kTextErase = 3, kTextClear = 4 };

  // Reads the message keys of the settings store; `replay` selects the replay variants.
  CTalkMessageManager(CConfigData* config, bool replay);
  ~CTalkMessageManager() override;
  CTalkMessageManager(const CTalkMessageManager&) = delete;
  CTalkMessageManager& operator=(const CTalkMessageManager&) = delete;

  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override;

  void Clear();
  void RequestShowWindow();
  void RequestShowWindowAtOnce();
  void RequestHideWindow();
  void RequestHideWindowAtOnce();
  void RequestTyping();
  void RequestShowAllText();
  void RequestEraseText();
  // Laid out, not shown yet; its voice may play once more.
  void SetMessage(const MSG_INFO& message);
  // To the front of the log task and of the record's log.
  void AddLog(const MSG_INFO& message);
  void SetCharDelay(int32_t frames);
  void SetDisappearDelay(int32_t frames);
  void SetAppearMotion(int32_t motion, int32_t frames);
  void SetDisappearMotion(int32_t motion, int32_t frames);

  bool IsBusy() const;
  bool IsWindowAnimating() const;
  bool IsWindowShowing() const;
  bool IsTextBusy() const;
  bool IsTyping() const;
  bool IsErasing() const;
  bool IsVoiceBusy() const;
  const std::string& GetPhaseWindowName() const { return win_->GetPhaseWindowName(); }
  TalkMessageManagerData GetData() const { return record_; }
  void SetData(const TalkMessageManagerData& record);

  // Whether the talk scene skips (the message voice is not started then); set by the owner.
  void SetSkippingQuery(std::function<bool()> query) { skipping_ = std::move(query); }
  bool IsSkipping() const { return skipping_ && skipping_(); }
  // 1 once the current message's voice was started or is not to be started any more.
  uint8_t GetVoiceDone() const { return voice_done_; }
  void SetVoiceDone(uint8_t done) { voice_done_ = done; }
  int GetWindowRequest() const { return window_request_; }
  int GetTextRequest() const { return text_request_; }
  // The window's button index of a declared button id; -1 when none.
  int GetButtonIndex(int id) const;

  CTalkMsgTask* GetTextTask() const { return text_.get(); }
  CTalkMsgLogTask* GetLogTask() const { return log_.get(); }
  CTalkMsgWinTask* GetWinTask() const { return win_.get(); }
  CTalkMsgWaitMarkTask* GetWaitMarkTask() const { return mark_.get(); }

 private:
  // The operation on the window, the mark, the text and the log, in that order.
  void _EachTask(void (GameBase::ITask::*operation)());
  void _ReadSettings();
  // "MsgFontSize" held to what the message window can show, with a line when it is changed.
  int _ReadFontSize(double scale);
  void _ReadButtons(const char* fileName, double scale, int offsetY);
  bool _TextOnScreen() const { return text_->GetMessageText().IsVisible(); }
  int _WindowState() const { return win_->GetState(); }
  bool _LogOpen() const { return log_->IsOpen(); }

  CConfigData* config_;
  bool replay_;
  // Destroyed in the order wait mark, window, log, text.
  std::unique_ptr<CTalkMsgTask> text_;
  std::unique_ptr<CTalkMsgLogTask> log_;
  std::unique_ptr<CTalkMsgWinTask> win_;
  std::unique_ptr<CTalkMsgWaitMarkTask> mark_;
  uint8_t voice_done_ = 0;
  int window_request_ = kWindowNone;
  int text_request_ = kTextNone;
  TalkMessageManagerData record_;
  int button_slots_[kButtonSlotCount];
  std::function<bool()> skipping_;
};

}  // namespace LumoGameSDK4th::GameLibrary
