// Message, wait and flow commands.
#include "talk/talk_translator_shell.h"
#include "talk/talk_translators.h"

namespace LumoGameSDK4th::GameLibrary {

TAMSEL_TRANSLATOR_SHELL(CTransComment, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransWait, kTranslateDoneWait)
TAMSEL_TRANSLATOR_SHELL(CTransShowMsgWindow, kTranslateDoneWait)
TAMSEL_TRANSLATOR_SHELL(CTransHideMsgWindow, kTranslateDoneWait)
TAMSEL_TRANSLATOR_SHELL(CTransShowMsg, kTranslateDoneWait)
TAMSEL_TRANSLATOR_SHELL(CTransShowBalloon, kTranslateDoneWait)
TAMSEL_TRANSLATOR_SHELL(CTransFlushCmd, kTranslateDoneWait)
TAMSEL_TRANSLATOR_SHELL(CTransIsPlayView, kTranslateDoneGoOn)
TAMSEL_TRANSLATOR_SHELL(CTransIsZangekiWait, kTranslateDoneWait)
TAMSEL_TRANSLATOR_SHELL(CTransPushMessageLog, kTranslateDoneGoOn)

}  // namespace LumoGameSDK4th::GameLibrary
