// The current message of a talk scene: the speaker's name line and the message text, each a
// string texture that lays out and types its characters, and the message's voice. The message
// manager decides when to type, show, erase or clear; this task only holds and plays.
#pragma once

#include "app/game_window.h"
#include "audio/sound_ex.h"
#include "objects/string_texture.h"
#include "objects/task.h"
#include "talk/config_data.h"
#include "talk/talk_message_manager_data.h"

namespace LumoGameSDK4th::GameLibrary {

class CTalkMessageManager;
using Base::AppFrame::mediator;

// The look of one text line of the message window, read from the settings by the message
// manager (positions and size already scaled to the screen).
struct TalkMsgTextStyle {
  int face = 0;     // "MsgFont": the face of the font (0-3)
  int quality = 0;  // "MsgFontQuality"
  int style = 0;    // "MsgFontType": the text-surface style (0 plain, 1-8 shadowed and outlined)
  int size = 0;     // "MsgFontSize": the font height in pixels
  DWORD color = 0xFFFFFFFFu;
  POINT shadowOffset{1, 1};
  DWORD shadowColor = 0xFF000000u;
  int shadowOpacity = 0;
  int charSpacing = 0;
  int lineSpacing = 0;
  int maxChars = 0;  // bytes per line
  int maxLines = 0;
  POINT position{0, 0};
};

// What the current message and the message log share: the configuration and the two lines.
class ITalkMsgTaskBase : public GameBase::ITask, public mediator<CTalkMessageManager> {
 public:
  ITalkMsgTaskBase() : mediator<CTalkMessageManager>(nullptr) {}

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override {}

  void SetConfig(CConfigData* config) { config_ = config; }
  void SetNameStyle(const TalkMsgTextStyle& style) { _ApplyStyle(name_, style); }
  void SetTextStyle(const TalkMsgTextStyle& style) { _ApplyStyle(text_, style); }
  GameBase::CStringTexture& GetNameLine() { return name_; }
  GameBase::CStringTexture& GetMessageText() { return text_; }

 protected:
  static void _ApplyStyle(GameBase::CStringTexture& line, const TalkMsgTextStyle& style);
  // The operation on the name line, then on the message text.
  void _Both(void (GameBase::ITask::*operation)());
  int32_t _Setting(int index) const { return config_ != nullptr ? config_->GetSetting(index) : 0; }
  int32_t _VoiceTypeVolume(int type) const { return config_ != nullptr ? config_->GetVoiceTypeVolume(type) : 0; }

  CConfigData* config_ = nullptr;
  GameBase::CStringTexture name_;
  GameBase::CStringTexture text_;
};

class CTalkMsgTask : public ITalkMsgTaskBase {
 public:
  CTalkMsgTask() = default;
  ~CTalkMsgTask() override = default;

  // Lays the name and the text out; nothing is shown yet.
  void SetMessage(const MSG_INFO& message);
  // Message forgotten, both lines cleared at once.
  void Clear();
  // Forgets the message only (the lines are the manager's to clear or take out).
  void ClearMessage() { message_.Clear(); }
  bool IsTextOnScreen() { return text_.IsVisible(); }
  bool HasPlayableVoice() const;
  // Once, from the start, at the message's level and pan; not while the talk scene skips.
  void PlayVoice();
  // Only when the configuration cuts voices at a new message.
  void StopVoice();
  bool IsVoicePlaying() { return voice_.IsPlaying(); }

  const MSG_INFO& GetMessage() const { return message_; }
  Base::Sound::CSoundEx& GetVoice() { return voice_; }

 private:
  MSG_INFO message_;
  Base::Sound::CSoundEx voice_;
};

}  // namespace LumoGameSDK4th::GameLibrary
