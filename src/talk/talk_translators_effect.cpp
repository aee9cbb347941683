// Effect commands.
#include "talk/talk_translator_shell.h"
#include "talk/talk_translators.h"

namespace LumoGameSDK4th::GameLibrary {

TAMSEL_TRANSLATOR_SHELL(CTransBeginNoise, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndNoise, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginShake, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndShake, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransZangeki, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransDelZangeki, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginMotionBlur, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndMotionBlur, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndFog, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginSand, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndSand, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginRain, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndRain, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginRainEx, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndRainEx, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginNoise2, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransBeginWave, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransEndWave, kTranslateDoneGoOn)

}  // namespace LumoGameSDK4th::GameLibrary
