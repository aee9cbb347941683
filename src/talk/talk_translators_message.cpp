// Message, wait and flow commands.
#include <string>

#include "core/debug_print.h"
#include "files/file.h"
#include "files/path_parts.h"
#include "talk/talk_manager.h"
#include "talk/talk_translator_shell.h"
#include "talk/talk_translators.h"
#include "talk/talk_voice_path.h"
#include "transitions/trans3d_fade.h"

namespace LumoGameSDK4th::GameLibrary {

using Base::Auxiliary::DebugPrint;

namespace {

// Carries out the message, wait, flash and replay-jump commands and finds the voice file for a
// message. Each Translate returns early when there is no talk manager; otherwise it calls
// PreTranslate and then drives the manager, its message manager or its command control. For a
// shown message, ResolveMessageVoice turns the script's voice name into a path, MakeMessage packs
// it with the text, and the same MSG_INFO goes to the window and the log. Waiting does not block
// here: SetWait or SetMovieWait records it on the manager, and the result code goes back to the
// caller.
constexpr const char* kEmptyVoice = "voice\\.ogg";
// The flash that fades in and out over the scene with motion blur.
constexpr int kFlashFadeTransition = 56;
// The order is the search order: a file name present in two folders is taken from the earlier one.
constexpr const char* kVoiceFolders[] = {"voice/kok/", "voice/miy/", "voice/com/", "voice/sis/"};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& s, const char* suffix) {
  const std::string t(suffix);
  // The length test has to come first: for a string shorter than the suffix the unsigned
  // subtraction would wrap round and compare would throw.
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

MSG_INFO MakeMessage(CTalkManager* manager, const SCRIPT_COMMAND& command, const std::string& voice) {
  MSG_INFO message;
  message.name = command.strings[0];
  message.text = command.strings[1];
  message.voiceFile = voice;
  message.voiceVolume = command.params[0];
  message.pan = command.params[1];
  // The voice type is looked up by the resolved path, so the voice must be settled before the
  // message is made; without a config the type is 0.
  message.voiceType = manager->GetConfig() != nullptr ? manager->GetConfig()->GetVoiceType(voice) : 0;
  return message;
}

}  // namespace

// Tests for a file by really loading it and dropping the contents on return, so each candidate
// tried costs a load.
bool CanOpenTalkFile(const std::string& path) {
  Base::File::CFile file;
  return file.Load(path.c_str());
}

// Drops the folder of path and tries its bare file name in each voice folder in turn. *found is
// written on success alone; on failure it keeps its old value.
bool FindVoiceInFolders(const std::string& path, std::string* found) {
  std::string folder, name;
  Base::File::detail::SplitDirectoryAndFileName(path, &folder, &name);
  for (const char* f : kVoiceFolders) {
    const std::string candidate = std::string(f) + name;
    if (CanOpenTalkFile(candidate)) {
      *found = candidate;
      return true;
    }
  }
  DebugPrint("VoiceFile NotFind : %s , %s", path.c_str(), name.c_str());
  return false;
}

// Tries the likely paths from the most to the least direct. For "a01" these are "voice\a01.ogg",
// then "a01.ogg", then "voice/kok/a01.ogg" and the other voice folders. If none opens, the result
// is still "voice\a01.ogg", so a non-empty result does not prove that the file exists.
std::string ResolveMessageVoice(const std::string& given) {
  // The folder and extension around an empty name mean that the message has no voice; this is
  // settled before any file is tried.
  if (given == kEmptyVoice) return std::string();
  std::string path = given;
  // The prefix must match exactly, backslash included: "voice/a01.ogg" first becomes
  // "voice\voice/a01.ogg" and is tried in its given form by the bare path below.
  if (!StartsWith(path, "voice\\")) path = "voice\\" + path;
  if (!EndsWith(path, ".ogg")) path += ".ogg";
  if (CanOpenTalkFile(path)) return path;
  // 6 is the length of "voice\", which the path is certain to begin with by now.
  const std::string bare = path.substr(6);
  if (CanOpenTalkFile(bare)) return bare;
  std::string found;
  return FindVoiceInFolders(path, &found) ? found : path;
}

TAMSEL_TRANSLATOR_SHELL(CTransComment, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransShowBalloon, kTranslateDoneWait)

int CTransWait::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* manager = GetMediator();
  if (manager == nullptr) return kTranslateDoneWait;
  PreTranslate(&command, manager);
  // Two frames are added after the conversion, so a time that converts to 30 frames waits 32, and
  // a very short time still waits.
  const int frames = manager->MsToFrames(command.params[0]) + 2;
  manager->SetWait(command.params[1] != 0, frames, command.params[2] != 0, command.params[3] != 0,
                   command.params[4] != 0);
  return kTranslateDoneWait;
}

int CTransShowMsgWindow::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* manager = GetMediator();
  if (manager == nullptr) return kTranslateDoneWait;
  PreTranslate(&command, manager);
  manager->ShowMsgWindow();
  return kTranslateDoneWait;
}

int CTransHideMsgWindow::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* manager = GetMediator();
  if (manager == nullptr) return kTranslateDoneWait;
  PreTranslate(&command, manager);
  manager->CloseLog();
  CTalkMessageManager* messages = manager->GetMessageManager();
  // While skipping or without screen effects the window goes at once; otherwise the text is erased
  // and the window takes its normal way out.
  if (manager->IsSkipping() || !manager->IsScreenEffectsOn()) {
    messages->RequestHideWindowAtOnce();
  } else {
    messages->RequestEraseText();
    // Not while it is already going at once, nor when the window is hidden or on its way out.
    messages->RequestHideWindow();
  }
  return kTranslateDoneWait;
}

int CTransShowMsg::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* manager = GetMediator();
  if (manager == nullptr) return kTranslateDoneWait;
  PreTranslate(&command, manager);
  const MSG_INFO message = MakeMessage(manager, command, ResolveMessageVoice(command.strings[2]));
  CTalkMessageManager* messages = manager->GetMessageManager();
  // The message and the auto count are set before ShowMessage, so the display starts with the new
  // text and a count that belongs to it.
  messages->SetMessage(message);
  messages->AddLog(message);
  manager->SetAutoCount(message.text);
  manager->ShowMessage();
  // A text speed setting of 100 means no letter-by-letter display; skipping is treated the same.
  // The window is then also marked as shown, so it need not finish appearing first.
  if (manager->GetSetting(kConfigTextSpeed) == 100 || manager->IsSkipping()) {
    messages->RequestShowAllText();
    manager->SetWindowShown(true);
  }
  return kTranslateDoneWait;
}

int CTransPushMessageLog::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* manager = GetMediator();
  if (manager == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&command, manager);
  // Just the no-voice name is replaced by an empty string; any other name is logged without
  // checking its file.
  const std::string voice = command.strings[2] == kEmptyVoice ? std::string() : command.strings[2];
  manager->GetMessageManager()->AddLog(MakeMessage(manager, command, voice));
  return kTranslateDoneGoOn;
}

int CTransFlushCmd::Translate(const SCRIPT_COMMAND& command) {
  namespace g3 = Base::Graphics::Graphics3D;
  CTalkManager* manager = GetMediator();
  if (manager == nullptr) return kTranslateDoneWait;
  PreTranslate(&command, manager);
  const int32_t* p = command.params;
  const int fps = manager->GetFrameRate();
  auto f = [manager](int ms) { return manager->MsToFrames(ms); };
  int wait = 0;
  // With neither a fade in (p4) nor a fade out (p6) this is a plain colour flash; either one
  // selects the three-part fade transition.
  if (p[4] == 0 && p[6] == 0) {
    // Packs the colour as opaque ARGB, keeping the low byte of each part: 255, 128, 0 gives
    // 0xFFFF8000.
    g3::SetTrans3DFlushColor(0xFF000000u | (static_cast<DWORD>(p[1] & 0xFF) << 16) |
                             (static_cast<DWORD>(p[2] & 0xFF) << 8) | static_cast<DWORD>(p[3] & 0xFF));
    manager->StartTransition(-1, f(p[0]));
    // The wait outlasts the flash by 120 ms: 500 ms at 60 frames per second gives 620 * 60 / 1000
    // = 37 frames. The 64-bit product keeps long times from overflowing int.
    wait = static_cast<int>((static_cast<int64_t>(p[0]) + 120) * fps / 1000);
  } else {
    g3::SetTrans3DFlushFadeColor(p[1], p[2], p[3]);
    const int in = p[4] != 0 ? f(p[5]) : -1;
    const int hold = f(p[0]);
    const int out = p[6] != 0 ? f(p[7]) : -1;
    const int total = (p[4] != 0 ? in : 0) + hold + (p[6] != 0 ? out : 0);
    // p8 chooses how much of the flash the script waits for. If in, hold and out are 12, 30 and 18
    // frames, 0 waits 0, 1 waits 12, 2 waits 42 and 3 waits 60; 4 discards that sum and waits for
    // the time in p9. A part that is left out adds nothing.
    wait = p[4] != 0 && p[8] > 0 ? in : 0;
    if (p[8] > 1) wait += hold;
    if (p[8] == 3 && p[6] != 0) wait += out;
    if (p[8] == 4) wait = f(p[9]);
    // -1 marks a part that is left out and is not a time to scale.
    auto scaled = [manager](int frames) { return frames < 0 ? frames : manager->ScaleByEffectSpeed(frames); };
    manager->GetPictureManager()->StartFadeTransition(kFlashFadeTransition, scaled(total), scaled(in), scaled(hold),
                                                      scaled(out));
  }
  manager->SetWait(false, wait, false, false, false);
  return kTranslateDoneWait;
}

int CTransIsPlayView::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* manager = GetMediator();
  if (manager == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&command, manager);
  // Outside replay mode the command has no effect.
  if (!manager->IsReplayMode()) return kTranslateDoneGoOn;
  // The command position is moved before returning, and the jumped result tells the caller so.
  manager->GetCommandControl()->Jump(command.jumpIds[0]);
  return kTranslateJumped;
}

int CTransIsZangekiWait::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* manager = GetMediator();
  if (manager == nullptr) return kTranslateDoneWait;
  PreTranslate(&command, manager);
  // No length is set here, unlike in CTransWait: this flag, and not a frame count, holds the
  // script.
  manager->SetMovieWait(true);
  return kTranslateDoneWait;
}

}  // namespace LumoGameSDK4th::GameLibrary
