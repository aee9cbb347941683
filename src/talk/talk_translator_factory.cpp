/*
 * Hands out the shared translator for an opcode and does the work common to all commands before
 * their own. The factory takes the translator from the process-wide table and points it at its
 * manager; the translator's Translate then calls PreTranslate, which reports the command and marks
 * it as read. At a wait or message command, PreTranslate also follows the script to the next such
 * command and asks the picture manager, the sound manager and the file pool to load what the
 * commands between will need. The table owns its translators and deletes them at program end.
 */
#include "talk/talk_translator_factory.h"

#include "talk/talk_translators.h"

#include <atomic>
#include <string>

#include "app/app_initializer.h"
#include "app/script_tool.h"
#include "core/debug_print.h"
#include "core/utility.h"
#include "files/file_pool.h"
#include "gfx3d/direct3d8.h"
#include "talk/talk_manager.h"

namespace LumoGameSDK4th::GameLibrary {

namespace {

// Read once per process from the settings store; no look-ahead in debug mode.
std::atomic<int> g_debug_mode{-1};

// The cached value is -1 until the first call, then 0 or 1. Any nonzero setting is stored as 1, so
// a negative setting cannot pass for "not read yet". Two threads arriving together may both read
// the setting, but each simply stores what it read.
bool DebugModeOn() {
  int v = g_debug_mode.load();
  if (v < 0) {
    v = Base::AppFrame::GetInitializerInt("DebugMode") != 0 ? 1 : 0;
    g_debug_mode.store(v);
  }
  return v != 0;
}

// Without device caps the answer is 0, which is under the look-ahead limit, so PreTranslate then
// preloads nothing.
DWORD TextureMemory() {
  Base::Graphics::Graphics3D::CD3DDeviceCaps* caps = Base::Graphics::Graphics3D::CD3DDeviceReference::GetD3DDeviceCaps();
  return caps != nullptr ? caps->GetTotalTextureMemory() : 0u;
}

// Expects the channel as the sound manager numbers it, 0 to 29, so a caller that shifts the
// script's number must shift it before asking.
bool PreloadChannelInRange(int channel) {
  if (channel >= 0 && channel < CTalkSoundManager::kChannelCount) return true;
  Base::Auxiliary::DebugPrint("CTalkTranslatorBase::PreTranslate() チャンネルが範囲外です : %d", channel);
  return false;
}

// Requests what one upcoming command will need. c is the command the look-ahead started from and n
// the one reached; apart from the kOpUpdateCg case, everything is taken from n. Opcodes without a
// case need no preparation here and fall through to default.
void Preload(const SCRIPT_COMMAND& c, const SCRIPT_COMMAND& n, CTalkManager* manager, bool* voiceRequested) {
  CTalkCgImageManager* pictures = manager->GetPictureManager();
  CTalkSoundManager* sounds = manager->GetSoundManager();
  const int32_t* p = n.params;
  const char* s0 = n.strings[0].c_str();
  // Worked out for every opcode, but it has a meaning only for the sprite cases that test it;
  // other commands use parameter 4 differently, as kOpZangeki does.
  const bool shown_kind = p[4] == 0 || p[4] == 1;
  switch (n.opcode) {
    case advscript::kOpUpdateCg:
      // The file comes from the starting command c, not from the picture update n. The flag
      // belongs to the whole look-ahead, so several updates before the next stop still make one
      // request. An empty name leaves the flag unset and requests nothing.
      if (!*voiceRequested && !c.strings[0].empty()) {
        Base::File::CFilePool::GetInstance()->AddRequest(c.strings[0].c_str());
        *voiceRequested = true;
      }
      break;
    case advscript::kOpLoadBg:
    case advscript::kOpLoadCg:
      pictures->PreloadImage(s0);
      break;
    case advscript::kOpLoadSc: {
      if (p[0] < 0 || p[0] > 5) break;
      std::string name, extension;
      Base::Auxiliary::SplitFileNameAndExtension(n.strings[0], &name, &extension);
      for (int i = 0; i < 2; ++i) {
        // A .txt name goes to the eye loader, any other extension to the plain image loader.
        if (extension == "txt") {
          pictures->PreloadEye(s0);
        } else {
          pictures->PreloadImage(s0);
        }
      }
      break;
    }
    case advscript::kOpLoadSprite:
      if (shown_kind) pictures->PreloadImage(s0);
      break;
    case advscript::kOpLoadSpriteAnime:
      if (shown_kind) pictures->PreloadAnime(s0, p[7], p[8], p[9] != 0);
      break;
    case advscript::kOpPlayBGM:
      if (PreloadChannelInRange(p[0])) sounds->Preload(CTalkSoundManager::kMusic, p[0], s0);
      break;
    case advscript::kOpPlaySE:
      if (PreloadChannelInRange(p[0])) sounds->Preload(CTalkSoundManager::kEffect, p[0], s0);
      break;
    case advscript::kOpPlayVoice:
      // Voices sit one channel above the script's number: script channel 0 preloads channel 1, and
      // 28 preloads 29, the last one. The range check is made on the shifted number, so 29 becomes
      // 30 and is refused.
      if (PreloadChannelInRange(p[0] + 1)) sounds->Preload(CTalkSoundManager::kVoice, p[0] + 1, s0);
      break;
    case advscript::kOpBeginNoise:
      pictures->PreloadNoise(manager->GetScreenWidth(), manager->GetScreenHeight());
      break;
    case advscript::kOpZangeki:
      pictures->PreloadZangeki(p[0], p[1], p[4]);
      break;
    case advscript::kOpBeginSand:
      // The first two parameters change places on the way to the picture manager, here and in both
      // rain cases.
      pictures->PreloadSand(p[1], p[0], p[2]);
      break;
    case advscript::kOpBeginRain:
      pictures->PreloadRain(p[1], p[0], p[2]);
      break;
    case advscript::kOpBeginRainEx:
      pictures->PreloadRainEx(p[1], p[0], p[2], p[3], p[4]);
      break;
    case advscript::kOpLoadSpriteAura:
      if (shown_kind) pictures->PreloadAura(s0, p[7]);
      break;
    case advscript::kOpLoadScrollX:
      // The script gives this value in thousandths: 1500 becomes 1.5.
      pictures->PreloadScrollX(s0, static_cast<float>(p[3]) / 1000.0f);
      break;
    case advscript::kOpLoadScrollY:
      pictures->PreloadScrollY(s0, static_cast<float>(p[3]) / 1000.0f);
      break;
    case advscript::kOpBeginNoise2:
      pictures->PreloadNoiseEx(s0, manager->GetScreenWidth(), manager->GetScreenHeight());
      break;
    case advscript::kOpBeginParticle1:
      pictures->PreloadParticle1(p[1], MakeParticleInitializeInfo(n));
      break;
    case advscript::kOpLoadAnime2:
      // The one preload that is left out while the manager is skipping.
      if (!manager->IsSkipping()) pictures->PreloadAnime2(s0, p[8], p[11] != 0);
      break;
    default:
      break;
  }
}

}  // namespace

void CTalkTranslatorBase::ResetDebugModeForTest() { g_debug_mode.store(-1); }

// Reporting and read marking come before the early returns below, so they happen for every
// command, also in debug mode or on a device with little texture memory. Only the look-ahead
// depends on those conditions.
void CTalkTranslatorBase::PreTranslate(const SCRIPT_COMMAND* command, CTalkManager* manager) {
  if (command == nullptr || manager == nullptr) return;
  GetScriptToolHelper()->NotifyScriptToolCommand(static_cast<int32_t>(command->id));
  if (manager->GetConfig() != nullptr) manager->GetConfig()->GetReadChecker().Add(manager->GetScriptName(), command->id);
  if (DebugModeOn()) return;
  // The limit itself is excluded: a device reporting exactly 0x5000000 (83,886,080) gets no
  // look-ahead.
  if (TextureMemory() <= kLookAheadTextureMemory) return;
  // Look-ahead starts at the same two opcodes that end it, so each run covers one stretch between
  // stops and the commands inside that stretch do not start runs of their own.
  if (command->opcode != advscript::kOpWait && command->opcode != advscript::kOpShowMsg) return;
  CScriptCommandControl* control = manager->GetCommandControl();
  int stops = 0;
  bool voice_requested = false;
  // No further than the script has commands: a chain that comes round without a stop ends.
  size_t steps = control->GetCommandCount();
  // Starts at the command after the current one and follows nextId, not the storage order. With
  // LoadBg, PlaySE, ShowMsg ahead, the picture and the sound are requested and the walk ends at
  // ShowMsg. It also ends at an id that FindById does not find, or after as many steps as the
  // script has commands.
  for (const SCRIPT_COMMAND* next = control->FindById(command->nextId); next != nullptr && steps-- > 0;
       next = control->FindById(next->nextId)) {
    if (next->opcode == advscript::kOpWait || next->opcode == advscript::kOpShowMsg) ++stops;
    Preload(*command, *next, manager, &voice_requested);
    if (stops >= 1) break;
  }
}

CTalkTranslatorCreator* CTalkTranslatorCreator::GetInstance() {
  // A function-local static is built exactly once under the compiler's own lock.
  static CTalkTranslatorCreator instance;
  return &instance;
}

CTalkTranslatorCreator::CTalkTranslatorCreator() {
  // Slots 23-29, 49, 55-59, 61-70, 76-79 and 102-199 stay empty.
  slots_[advscript::kOpComment] = new CTransComment;
  // A second object rather than the one above: the destructor deletes slot by slot, so one pointer
  // held in two slots would be deleted twice.
  slots_[advscript::kOpComment1] = new CTransComment;
  slots_[advscript::kOpWait] = new CTransWait;
  slots_[advscript::kOpShowMsgWindow] = new CTransShowMsgWindow;
  slots_[advscript::kOpHideMsgWindow] = new CTransHideMsgWindow;
  slots_[advscript::kOpShowMsg] = new CTransShowMsg;
  slots_[advscript::kOpShowBalloon] = new CTransShowBalloon;
  slots_[advscript::kOpHideBalloon] = new CTransHideBalloon;
  slots_[advscript::kOpHideAllBalloon] = new CTransHideAllBalloon;
  slots_[advscript::kOpUpdateCg] = new CTransUpdateCg;
  slots_[advscript::kOpLoadBg] = new CTransLoadBg;
  slots_[advscript::kOpLoadCg] = new CTransLoadCg;
  slots_[advscript::kOpDeleteBg] = new CTransDeleteBg;
  slots_[advscript::kOpLoadSc] = new CTransLoadSc;
  slots_[advscript::kOpDeleteSc] = new CTransDeleteSc;
  slots_[advscript::kOpLoadSprite] = new CTransLoadSprite;
  slots_[advscript::kOpLoadSpriteAnime] = new CTransLoadSpriteAnime;
  slots_[advscript::kOpDeleteSprite] = new CTransDeleteSprite;
  slots_[advscript::kOpChangeSpriteInfo] = new CTransChangeSpriteInfo;
  slots_[advscript::kOpBeginChangeSpriteInfoAnime] = new CTransBeginChangeSpriteInfoAnime;
  slots_[advscript::kOpEndChangeSpriteInfoAnime] = new CTransEndChangeSpriteInfoAnime;
  slots_[advscript::kOpDeleteScAll] = new CTransDeleteScAll;
  slots_[advscript::kOpDeleteCgAll] = new CTransDeleteCgAll;
  slots_[advscript::kOpPlayBGM] = new CTransPlayBGM;
  slots_[advscript::kOpStopBGM] = new CTransStopBGM;
  slots_[advscript::kOpStopAllBGM] = new CTransStopAllBGM;
  slots_[advscript::kOpSetBGMVolume] = new CTransSetBGMVolume;
  slots_[advscript::kOpSetBGMPan] = new CTransSetBGMPan;
  slots_[advscript::kOpPlaySE] = new CTransPlaySE;
  slots_[advscript::kOpStopSE] = new CTransStopSE;
  slots_[advscript::kOpStopAllSE] = new CTransStopAllSE;
  slots_[advscript::kOpSetSEVolume] = new CTransSetSEVolume;
  slots_[advscript::kOpSetSEPan] = new CTransSetSEPan;
  slots_[advscript::kOpStopAllSound] = new CTransStopAllSound;
  slots_[advscript::kOpPlayVoice] = new CTransPlayVoice;
  slots_[advscript::kOpStopVoice] = new CTransStopVoice;
  slots_[advscript::kOpStopAllVoice] = new CTransStopAllVoice;
  slots_[advscript::kOpSetVoiceVolume] = new CTransSetVoiceVolume;
  slots_[advscript::kOpSetVoicePan] = new CTransSetVoicePan;
  slots_[advscript::kOpMultiPlayBGM] = new CTransMultiPlayBGM;
  slots_[advscript::kOpMultiPlaySE] = new CTransMultiPlaySE;
  slots_[advscript::kOpMultiPlayVoice] = new CTransMultiPlayVoice;
  slots_[advscript::kOpFlushCmd] = new CTransFlushCmd;
  slots_[advscript::kOpBeginNoise] = new CTransBeginNoise;
  slots_[advscript::kOpEndNoise] = new CTransEndNoise;
  slots_[advscript::kOpBeginShake] = new CTransBeginShake;
  slots_[advscript::kOpEndShake] = new CTransEndShake;
  slots_[advscript::kOpIsPlayView] = new CTransIsPlayView;
  slots_[advscript::kOpZangeki] = new CTransZangeki;
  slots_[advscript::kOpDelZangeki] = new CTransDelZangeki;
  slots_[advscript::kOpIsZangekiWait] = new CTransIsZangekiWait;
  slots_[advscript::kOpBeginMotionBlur] = new CTransBeginMotionBlur;
  slots_[advscript::kOpEndMotionBlur] = new CTransEndMotionBlur;
  slots_[advscript::kOpBeginFog] = new CTransBeginFog;
  slots_[advscript::kOpEndFog] = new CTransEndFog;
  slots_[advscript::kOpBeginSand] = new CTransBeginSand;
  slots_[advscript::kOpEndSand] = new CTransEndSand;
  slots_[advscript::kOpBeginRain] = new CTransBeginRain;
  slots_[advscript::kOpEndRain] = new CTransEndRain;
  slots_[advscript::kOpBeginRainEx] = new CTransBeginRainEx;
  slots_[advscript::kOpEndRainEx] = new CTransEndRainEx;
  slots_[advscript::kOpLoadSpriteAura] = new CTransLoadSpriteAura;
  slots_[advscript::kOpPushMessageLog] = new CTransPushMessageLog;
  slots_[advscript::kOpLoadScrollX] = new CTransLoadScrollX;
  slots_[advscript::kOpLoadScrollY] = new CTransLoadScrollY;
  slots_[advscript::kOpLoadSprite2] = new CTransLoadSprite2;
  slots_[advscript::kOpLoadText] = new CTransLoadText;
  slots_[advscript::kOpBeginNoise2] = new CTransBeginNoise2;
  slots_[advscript::kOpBeginParticle1] = new CTransBeginParticle1;
  slots_[advscript::kOpEndParticle1] = new CTransEndParticle1;
  slots_[advscript::kOpLoadAnime2] = new CTransLoadAnime2;
  slots_[advscript::kOpBeginWave] = new CTransBeginWave;
  slots_[advscript::kOpEndWave] = new CTransEndWave;
  slots_[advscript::kOpBeginMovie] = new CTransBeginMovie;
  slots_[advscript::kOpEndMovie] = new CTransEndMovie;
}

// Empty slots hold null, and deleting null does nothing, so they need no test.
CTalkTranslatorCreator::~CTalkTranslatorCreator() {
  for (CTalkTranslatorBase*& t : slots_) {
    delete t;
    t = nullptr;
  }
}

CTalkTranslatorBase* CTalkTranslatorCreator::Get(int slot) const {
  return slot >= 0 && slot < kSlotCount ? slots_[slot] : nullptr;
}

// For a slot outside the table the translator passed in comes straight back. Either way the caller
// owns what is returned, and nothing leaks if it deletes that. The swap takes no lock.
CTalkTranslatorBase* CTalkTranslatorCreator::Exchange(int slot, CTalkTranslatorBase* translator) {
  if (slot < 0 || slot >= kSlotCount) return translator;
  CTalkTranslatorBase* old = slots_[slot];
  slots_[slot] = translator;
  return old;
}

// An opcode such as 200 or -1 becomes a comment, but one inside the range whose slot is empty
// gives null, which the caller must expect. The manager is set again on every call because the
// object is shared: it keeps the manager of whichever factory asked last, so a translator should
// be run before another manager's factory asks for the same opcode.
IScriptTranslator* CTalkTranslatorFactory::Create(int opcode) {
  if (opcode < 0 || opcode >= CTalkTranslatorCreator::kSlotCount) opcode = advscript::kOpComment;
  CTalkTranslatorBase* translator = CTalkTranslatorCreator::GetInstance()->Get(opcode);
  if (translator != nullptr) translator->SetMediator(GetMediator());
  return translator;
}

}  // namespace LumoGameSDK4th::GameLibrary
