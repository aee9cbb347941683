#include "talk/talk_translator_factory.h"

#include "talk/talk_translators.h"

namespace LumoGameSDK4th::GameLibrary {

void CTalkTranslatorBase::PreTranslate(const SCRIPT_COMMAND* command, CTalkManager* manager) {
  // The look-ahead step comes with the talk manager; until then there is nothing to report.
}

CTalkTranslatorCreator* CTalkTranslatorCreator::GetInstance() {
  // A function-local static is built exactly once under the compiler's own lock.
  static CTalkTranslatorCreator instance;
  return &instance;
}

CTalkTranslatorCreator::CTalkTranslatorCreator() {
  // Slots 23-29, 49, 55-59, 61-70, 76-79 and 102-199 stay empty.
  slots_[advscript::kOpComment] = new CTransComment;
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

CTalkTranslatorCreator::~CTalkTranslatorCreator() {
  for (CTalkTranslatorBase*& t : slots_) {
    delete t;
    t = nullptr;
  }
}

CTalkTranslatorBase* CTalkTranslatorCreator::Get(int slot) const {
  return slot >= 0 && slot < kSlotCount ? slots_[slot] : nullptr;
}

CTalkTranslatorBase* CTalkTranslatorCreator::Exchange(int slot, CTalkTranslatorBase* translator) {
  if (slot < 0 || slot >= kSlotCount) return translator;
  CTalkTranslatorBase* old = slots_[slot];
  slots_[slot] = translator;
  return old;
}

IScriptTranslator* CTalkTranslatorFactory::Create(int opcode) {
  if (opcode < 0 || opcode >= CTalkTranslatorCreator::kSlotCount) opcode = advscript::kOpComment;
  CTalkTranslatorBase* translator = CTalkTranslatorCreator::GetInstance()->Get(opcode);
  if (translator != nullptr) translator->SetMediator(GetMediator());
  return translator;
}

}  // namespace LumoGameSDK4th::GameLibrary
