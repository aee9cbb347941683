/*
 * Gives translators a Translate that runs the common step and returns a fixed status. The macro
 * writes one such method per line of the list, so the entries differ only in class name and
 * status. The factory sets the mediator when it hands a translator out, and Translate passes it to
 * PreTranslate together with the command. That call reports the command, marks it as read and, for
 * wait and message commands, preloads what comes next. The command's own parameters are not acted
 * on here; they matter only to the look-ahead, which reads them from the commands ahead.
 */
#include "talk/talk_translators.h"

namespace LumoGameSDK4th::GameLibrary {

// Until a command's own work is written, its translator runs the common step and returns the
// status its command always or usually returns.
#define TAMSEL_TRANSLATOR_SHELL(name, status)              \
  int name::Translate(const SCRIPT_COMMAND& command) {     \
    PreTranslate(&command, GetMediator());                 \
    return status;                                         \
  }

// Each line defines a member function, so a class may stand here once, and its line has to go when
// its Translate is written out elsewhere; two definitions would not build. The class must already
// declare Translate in talk_translators.h. kTranslateDoneWait is given to the wait, message,
// message window, balloon, picture update, flush and kOpIsZangekiWait commands, and
// kTranslateDoneGoOn to the rest. PreTranslate has to stay first in any replacement, or the
// command is neither reported nor marked as read. With a null mediator it returns at once and the
// status is still given.
TAMSEL_TRANSLATOR_SHELL(CTransComment, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransWait, kTranslateDoneWait)
TAMSEL_TRANSLATOR_SHELL(CTransShowMsgWindow, kTranslateDoneWait)
TAMSEL_TRANSLATOR_SHELL(CTransHideMsgWindow, kTranslateDoneWait)
TAMSEL_TRANSLATOR_SHELL(CTransShowMsg, kTranslateDoneWait)
TAMSEL_TRANSLATOR_SHELL(CTransShowBalloon, kTranslateDoneWait)
TAMSEL_TRANSLATOR_SHELL(CTransUpdateCg, kTranslateDoneWait)
TAMSEL_TRANSLATOR_SHELL(CTransLoadBg, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransLoadCg, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransDeleteBg, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransLoadSc, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransDeleteSc, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransLoadSprite, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransLoadSpriteAnime, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransDeleteSprite, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransChangeSpriteInfo, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginChangeSpriteInfoAnime, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndChangeSpriteInfoAnime, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransDeleteScAll, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransDeleteCgAll, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransPlayBGM, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransStopBGM, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransStopAllBGM, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransSetBGMVolume, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransSetBGMPan, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransPlaySE, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransStopSE, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransStopAllSE, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransSetSEVolume, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransSetSEPan, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransStopAllSound, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransPlayVoice, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransStopVoice, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransStopAllVoice, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransSetVoiceVolume, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransSetVoicePan, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransMultiPlayVoice, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransFlushCmd, kTranslateDoneWait)
TAMSEL_TRANSLATOR_SHELL(CTransBeginNoise, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndNoise, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginShake, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndShake, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransIsPlayView, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransZangeki, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransDelZangeki, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransIsZangekiWait, kTranslateDoneWait)
TAMSEL_TRANSLATOR_SHELL(CTransBeginMotionBlur, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndMotionBlur, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndFog, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginSand, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndSand, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginRain, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndRain, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginRainEx, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndRainEx, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransLoadSpriteAura, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransPushMessageLog, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransLoadScrollX, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransLoadScrollY, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransLoadSprite2, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransLoadText, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginNoise2, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginParticle1, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndParticle1, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransLoadAnime2, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginWave, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndWave, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginMovie, kTranslateDoneGoOn)

#undef TAMSEL_TRANSLATOR_SHELL

}  // namespace LumoGameSDK4th::GameLibrary
