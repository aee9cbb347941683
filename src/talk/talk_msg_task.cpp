/*
 * Holds the message being told and passes the task calls on to its name line and text line.
 * SetMessage stores a copy and lays both lines out; the voice is played and stopped by separate
 * calls that read the stored message and the volume settings.
 */
#include "talk/talk_msg_task.h"

#include "core/debug_print.h"
#include "talk/talk_message_manager.h"
#include "talk/talk_volume.h"

namespace LumoGameSDK4th::GameLibrary {

using Base::Auxiliary::DebugTrace;

// The member pointer names a virtual method of ITask, so the call still reaches the override of
// the string texture.
void ITalkMsgTaskBase::_Both(void (GameBase::ITask::*operation)()) {
  (name_.*operation)();
  (text_.*operation)();
}

void ITalkMsgTaskBase::Update() { _Both(&GameBase::ITask::Update); }
void ITalkMsgTaskBase::Draw() { _Both(&GameBase::ITask::Draw); }
void ITalkMsgTaskBase::Restore() { _Both(&GameBase::ITask::Restore); }
void ITalkMsgTaskBase::Suspend() { _Both(&GameBase::ITask::Suspend); }
void ITalkMsgTaskBase::Resume() { _Both(&GameBase::ITask::Resume); }

void ITalkMsgTaskBase::_ApplyStyle(GameBase::CStringTexture& line, const TalkMsgTextStyle& style) {
  line.SetFontType(style.face);
  line.SetFontQuality(style.quality);
  line.SetTextStyle(style.style);
  line.GetFont()->m_Height = style.size;
  line.SetTextColor(style.color);
  line.SetShadowOffset(style.shadowOffset.x, style.shadowOffset.y);
  line.SetShadowColor(style.shadowColor);
  line.SetShadowOpacity(style.shadowOpacity);
  line.SetCharSpacing(style.charSpacing);
  line.SetLineSpacing(style.lineSpacing);
  line.SetColumnLimit(style.maxChars);
  line.SetLineLimit(style.maxLines);
  line.SetPosition(style.position.x, style.position.y);
}

void CTalkMsgTask::SetMessage(const MSG_INFO& message) {
  message_ = message;
  name_.SetText(message.name.c_str());
  text_.SetText(message.text.c_str());
}

void CTalkMsgTask::Clear() {
  message_.Clear();
  name_.Clear();
  text_.Clear();
}

bool CTalkMsgTask::HasPlayableVoice() const {
  // A volume setting of 0, the general one or that of the voice type, means the file is not even
  // opened. Without a configuration both read as 0, so nothing plays.
  return !message_.voiceFile.empty() && _Setting(kConfigVoiceVolume) != 0 &&
         _VoiceTypeVolume(message_.voiceType) != 0;
}

void CTalkMsgTask::PlayVoice() {
  if (!HasPlayableVoice()) return;
  // With no mediator set, the scene counts as not skipping.
  if (GetMediator() != nullptr && GetMediator()->IsSkipping()) return;
  const int32_t v = PercentOf(_Setting(kConfigVoiceVolume), message_.voiceVolume);
  const int32_t c = _VoiceTypeVolume(message_.voiceType);
  if (!voice_.Open(message_.voiceFile.c_str())) DebugTrace("%s", message_.voiceFile.c_str());
  voice_.SetVolumeLevel(LevelOfPercent(PercentOf(c, v)));
  voice_.SetPanLevel(LevelOfPercent(message_.pan));
  voice_.Play(false, 0.0);
}

void CTalkMsgTask::StopVoice() {
  // Either setting is enough to cut the voice; with both at 0 it plays on under the next message.
  if (_Setting(kConfigVoiceCut) != 0 || _Setting(kConfigVoiceCut2) != 0) voice_.Stop();
}

}  // namespace LumoGameSDK4th::GameLibrary
