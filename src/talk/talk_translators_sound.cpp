// Sound commands.
#include <string>
#include <vector>

#include "core/debug_print.h"
#include "files/script_reader.h"
#include "talk/talk_manager.h"
#include "talk/talk_translators.h"
#include "talk/talk_voice_path.h"

namespace LumoGameSDK4th::GameLibrary {

using Base::Auxiliary::DebugPrint;

namespace {

// Script channels come from the script as they are: one outside the table does nothing.
bool ChannelInRange(const char* command, int channel) {
  // Valid channels run from 0 to kChannelCount - 1. A refusal is only logged: the callers still
  // return kTranslateDoneGoOn, so a bad channel never holds the script up.
  if (channel >= 0 && channel < CTalkSoundManager::kChannelCount) return true;
  DebugPrint("%s::Translate() チャンネルが範囲外です : %d", command, channel);
  return false;
}

// Any nonzero flag, negative ones too, picks the second voice kind. The flag sits at a different
// parameter index in each voice command.
int VoiceKind(int flag) { return flag != 0 ? CTalkSoundManager::kSecondVoice : CTalkSoundManager::kVoice; }

// Open, volume, pan and play of one channel.
void PlayOn(CTalkManager* manager, int kind, int channel, const SCRIPT_COMMAND& c, int repeat) {
  // The channel must have passed ChannelInRange already. The sound manager's methods take kind,
  // channel and value in differing orders, and as these are plain integers the compiler will not
  // notice a swap.
  CTalkSoundManager* sounds = manager->GetSoundManager();
  manager->OpenSound(kind, channel, c.strings[0].c_str());
  sounds->SetVolume(channel, kind, c.params[1]);
  sounds->SetPan(c.params[2], kind, channel);
  sounds->Play(channel, repeat, c.params[3], 0.0, kind);
}

// The channel comes from params[0]; PlayOn takes volume, pan and the third Play argument from
// params[1] to params[3]. Only the repeat value is left to the caller, because the commands differ
// in where it comes from.
int Play(const char* name, CTalkManager* manager, int kind, const SCRIPT_COMMAND& c, int repeat) {
  if (ChannelInRange(name, c.params[0])) PlayOn(manager, kind, c.params[0], c, repeat);
  return kTranslateDoneGoOn;
}

// Stop takes the kind before the channel, while the two fades below take the channel first.
int Stop(const char* name, CTalkManager* manager, int kind, int channel, int ms) {
  if (ChannelInRange(name, channel)) manager->GetSoundManager()->Stop(kind, channel, ms);
  return kTranslateDoneGoOn;
}

int FadeVolume(const char* name, CTalkManager* manager, int kind, int channel, int target, int ms) {
  if (ChannelInRange(name, channel)) manager->GetSoundManager()->FadeVolume(channel, kind, target, ms);
  return kTranslateDoneGoOn;
}

int FadePan(const char* name, CTalkManager* manager, int kind, int channel, int target, int ms) {
  if (ChannelInRange(name, channel)) manager->GetSoundManager()->FadePan(channel, kind, target, ms);
  return kTranslateDoneGoOn;
}

}  // namespace

// The channel is tested here and not through Play, because an out-of-range one must also skip the
// heard mark at the end; Play returns the same value in both cases and could not tell them apart.
int CTransPlayBGM::Translate(const SCRIPT_COMMAND& c) {
  CTalkManager* manager = GetMediator();
  if (manager == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, manager);
  if (!ChannelInRange("CTransPlayBGM", c.params[0])) return kTranslateDoneGoOn;
  // Music passes a fixed repeat value of 0, where effects and voices take theirs from params[4].
  PlayOn(manager, CTalkSoundManager::kMusic, c.params[0], c, 0);
  // Music counts as heard once more when it is played.
  if (manager->GetConfig() != nullptr) manager->GetConfig()->SetSoundHeard(c.strings[0]);
  return kTranslateDoneGoOn;
}

int CTransStopBGM::Translate(const SCRIPT_COMMAND& c) {
  if (GetMediator() == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, GetMediator());
  return Stop("CTransStopBGM", GetMediator(), CTalkSoundManager::kMusic, c.params[0], c.params[1]);
}

int CTransStopAllBGM::Translate(const SCRIPT_COMMAND& c) {
  if (GetMediator() == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, GetMediator());
  // No channel is involved, so params[0] is not read; the time stays in params[1], the same place
  // as in the single stop.
  GetMediator()->StopAllSoundOfKind(CTalkSoundManager::kMusic, c.params[1]);
  return kTranslateDoneGoOn;
}

int CTransSetBGMVolume::Translate(const SCRIPT_COMMAND& c) {
  if (GetMediator() == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, GetMediator());
  // All the volume and pan fades share this layout: params[0] channel, params[1] target, params[2]
  // time.
  return FadeVolume("CTransSetBGMVolume", GetMediator(), CTalkSoundManager::kMusic, c.params[0], c.params[1],
                    c.params[2]);
}

int CTransSetBGMPan::Translate(const SCRIPT_COMMAND& c) {
  if (GetMediator() == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, GetMediator());
  return FadePan("CTransSetBGMPan", GetMediator(), CTalkSoundManager::kMusic, c.params[0], c.params[1], c.params[2]);
}

int CTransPlaySE::Translate(const SCRIPT_COMMAND& c) {
  if (GetMediator() == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, GetMediator());
  // params[4] follows the four values that Play and PlayOn read themselves.
  return Play("CTransPlaySE", GetMediator(), CTalkSoundManager::kEffect, c, c.params[4]);
}

int CTransStopSE::Translate(const SCRIPT_COMMAND& c) {
  if (GetMediator() == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, GetMediator());
  return Stop("CTransStopSE", GetMediator(), CTalkSoundManager::kEffect, c.params[0], c.params[1]);
}

int CTransStopAllSE::Translate(const SCRIPT_COMMAND& c) {
  if (GetMediator() == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, GetMediator());
  GetMediator()->StopAllSoundOfKind(CTalkSoundManager::kEffect, c.params[1]);
  return kTranslateDoneGoOn;
}

int CTransSetSEVolume::Translate(const SCRIPT_COMMAND& c) {
  if (GetMediator() == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, GetMediator());
  return FadeVolume("CTransSetSEVolume", GetMediator(), CTalkSoundManager::kEffect, c.params[0], c.params[1],
                    c.params[2]);
}

int CTransSetSEPan::Translate(const SCRIPT_COMMAND& c) {
  if (GetMediator() == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, GetMediator());
  return FadePan("CTransSetSEPan", GetMediator(), CTalkSoundManager::kEffect, c.params[0], c.params[1], c.params[2]);
}

int CTransStopAllSound::Translate(const SCRIPT_COMMAND& c) {
  CTalkManager* manager = GetMediator();
  if (manager == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, manager);
  // Walks every kind from 0 to kKindCount - 1, so a kind added to that range is stopped here
  // without a change. The script voice is stopped by a call of its own afterwards.
  for (int kind = 0; kind < CTalkSoundManager::kKindCount; ++kind) manager->StopAllSoundOfKind(kind, c.params[1]);
  manager->StopScriptVoice();
  return kTranslateDoneGoOn;
}

int CTransPlayVoice::Translate(const SCRIPT_COMMAND& c) {
  CTalkManager* manager = GetMediator();
  if (manager == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, manager);
  // Voice numbers are shifted up by one: script voice 0 plays on channel 1, and the highest number
  // that passes the check is kChannelCount - 2. Stop, volume and pan of voices apply the same
  // shift and must keep doing so to reach the same channel.
  const int channel = c.params[0] + 1;
  if (!ChannelInRange("CTransPlayVoice", channel)) return kTranslateDoneGoOn;
  // Placed after the range check, so a refused command leaves the current script voice running.
  manager->StopScriptVoice();
  const int kind = VoiceKind(c.params[5]);
  std::string file = c.strings[0];
  // The name is tried as given first, and the folders are searched only when that fails. If the
  // search finds nothing, file keeps its first value and the second open repeats the same name.
  if (!manager->OpenSound(kind, channel, file.c_str())) {
    std::string found;
    if (FindVoiceInFolders(file, &found)) file = found;
    manager->OpenSound(kind, channel, file.c_str());
  }
  CTalkSoundManager* sounds = manager->GetSoundManager();
  sounds->SetVolume(channel, kind, c.params[1]);
  sounds->SetPan(c.params[2], kind, channel);
  // Same argument layout as PlayOn, with the repeat value from params[4]; params[5] was already
  // used for the kind.
  sounds->Play(channel, c.params[4], c.params[3], 0.0, kind);
  return kTranslateDoneGoOn;
}

int CTransStopVoice::Translate(const SCRIPT_COMMAND& c) {
  CTalkManager* manager = GetMediator();
  if (manager == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, manager);
  manager->StopScriptVoice();
  // The kind flag is params[2] here but params[5] when playing. The script voice has been stopped
  // before the channel is checked, so that happens even for a channel out of range.
  return Stop("CTransStopVoice", manager, VoiceKind(c.params[2]), c.params[0] + 1, c.params[1]);
}

int CTransStopAllVoice::Translate(const SCRIPT_COMMAND& c) {
  CTalkManager* manager = GetMediator();
  if (manager == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, manager);
  manager->StopScriptVoice();
  // StopAllSoundOfKind handles a single kind, so the two voice kinds need a call each.
  manager->StopAllSoundOfKind(CTalkSoundManager::kVoice, c.params[1] + 1);
  manager->StopAllSoundOfKind(CTalkSoundManager::kSecondVoice, c.params[1] + 1);
  return kTranslateDoneGoOn;
}

int CTransSetVoiceVolume::Translate(const SCRIPT_COMMAND& c) {
  if (GetMediator() == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, GetMediator());
  // The kind flag moves to params[3], since target and time occupy params[1] and params[2]; the
  // pan command below matches.
  return FadeVolume("CTransSetVoiceVolume", GetMediator(), VoiceKind(c.params[3]), c.params[0] + 1, c.params[1],
                    c.params[2]);
}

int CTransSetVoicePan::Translate(const SCRIPT_COMMAND& c) {
  if (GetMediator() == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, GetMediator());
  return FadePan("CTransSetVoicePan", GetMediator(), VoiceKind(c.params[3]), c.params[0] + 1, c.params[1],
                 c.params[2]);
}

// Treats the string as script text, gathers voice file names from its tokens, then replaces the
// running script voice with a queue of them. The whole list is built before anything is stopped.
int CTransMultiPlayVoice::Translate(const SCRIPT_COMMAND& c) {
  CTalkManager* manager = GetMediator();
  if (manager == nullptr) return kTranslateDoneGoOn;
  PreTranslate(&c, manager);
  std::vector<std::string> names;
  Base::File::CScriptReader reader;
  reader.SetBuffer(c.strings[0].data(), static_cast<uint32_t>(c.strings[0].size()));
  constexpr int kTokensPerLine = 64;
  std::string tokens[kTokensPerLine];
  // The size is tested first, so no further line is read once the queue limit is reached.
  while (static_cast<int>(names.size()) < CTalkManager::kMaxVoiceQueue && reader.ReadTokens(tokens, kTokensPerLine)) {
    for (std::string& t : tokens) {
      // Unused token slots are empty. A token that is just the folder and the extension names no
      // file and is dropped as well.
      if (t.empty() || t == "voice\\.ogg") continue;
      // Leaves only the token loop; the outer condition then sees the full list and ends the
      // reading.
      if (static_cast<int>(names.size()) >= CTalkManager::kMaxVoiceQueue) break;
      // Brings short and full names to one form: 001 becomes voice\001.ogg, while voice\001.ogg
      // passes both tests unchanged.
      if (t.rfind("voice\\", 0) != 0) t = "voice\\" + t;
      // The folder prefix is present by now, so the name has at least six characters and size() -
      // 4 cannot wrap.
      if (t.size() < 4 || t.compare(t.size() - 4, 4, ".ogg") != 0) t += ".ogg";
      names.push_back(t);
    }
  }
  // An out-of-range channel skips only this volume; the queue is still filled and started. The
  // channel is used unshifted here, unlike in the single voice commands.
  if (ChannelInRange("CTransMultiPlayVoice", c.params[0])) {
    manager->GetSoundManager()->SetVolume(c.params[0], CTalkSoundManager::kEffect, c.params[1]);
  }
  // Order matters: the old voice is stopped before the new names are added, and the queue starts
  // only once it holds them all.
  manager->StopScriptVoice();
  for (const std::string& name : names) manager->AddVoiceQueue(name);
  manager->StartVoiceQueue(c.params[1], c.params[2]);
  return kTranslateDoneGoOn;
}

}  // namespace LumoGameSDK4th::GameLibrary
