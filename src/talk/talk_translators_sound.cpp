// Sound commands.
#include "talk/talk_translator_shell.h"
#include "talk/talk_translators.h"

namespace LumoGameSDK4th::GameLibrary {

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

}  // namespace LumoGameSDK4th::GameLibrary
