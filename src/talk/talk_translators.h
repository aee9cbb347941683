// One translator class per script command. Classes that share their owner's Translate derive
// from it and add nothing.
#pragma once

#include "talk/talk_translator_factory.h"

namespace LumoGameSDK4th::GameLibrary {

// Each class here turns one script command into calls on the talk manager: its Translate takes the
// SCRIPT_COMMAND and returns a result code that tells the caller how to continue. The classes add
// no data members, so the state a command changes lives in the managers it reaches. The picture,
// effect and message commands get the talk manager from GetMediator, call PreTranslate, and read
// their arguments by position from the command's params and strings. Commands with the same
// behaviour derive from one owner and inherit its body, so a change to that owner's Translate
// changes every class derived from it.
class CTransComment : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
// Arms a timed wait: param 0 is the time in milliseconds and params 1 to 4 are on/off flags, where
// any nonzero value counts as on.
class CTransWait : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransShowMsgWindow : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
// Closes the message log as well, and picks between an immediate and a gradual hide from the skip
// state and the screen effects setting.
class CTransHideMsgWindow : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
// Reads the name, text and voice from strings 0 to 2 and the voice volume and pan from params 0
// and 1. The message goes to the window and into the log.
class CTransShowMsg : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransShowBalloon : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
// Has no body of its own: CTransComment's Translate runs, which returns the go-on result. An
// effect for this command needs an override here, since a change in CTransComment would reach its
// other derived classes too.
class CTransHideBalloon : public CTransComment {};
class CTransHideAllBalloon : public CTransComment {};
// Shows the staged picture changes with a transition. It returns the wait result normally, but the
// go-on result while skipping, because the change is then made without a transition time.
class CTransUpdateCg : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransLoadBg : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
// Puts the picture on the event layer and removes the background layer, so the two are not shown
// together after this command.
class CTransLoadCg : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
// Replaces the background with a plain colour taken from params 0 to 2 instead of leaving its
// layer empty.
class CTransDeleteBg : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
// Takes a place number from 0 to 5 in param 0, not a layer number; any other place is ignored.
class CTransLoadSc : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransDeleteSc : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
// Shares its argument layout with the anime, aura and text loaders: params 0 to 2 give the
// placement, 3 the layer, 4 the way it is shown, 5 and 6 the show motion.
class CTransLoadSprite : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransLoadSpriteAnime : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransDeleteSprite : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
// Changes a layer that is already loaded. Separate flag parameters choose which of position,
// scale, rotation, brightness and blur are touched, so the values of an unflagged group are
// ignored.
class CTransChangeSpriteInfo : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransBeginChangeSpriteInfoAnime : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransEndChangeSpriteInfoAnime : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransDeleteScAll : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransDeleteCgAll : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransPlayBGM : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransStopBGM : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransStopAllBGM : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransSetBGMVolume : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransSetBGMPan : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransPlaySE : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransStopSE : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransStopAllSE : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransSetSEVolume : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransSetSEPan : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransStopAllSound : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransPlayVoice : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransStopVoice : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransStopAllVoice : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransSetVoiceVolume : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransSetVoicePan : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransMultiPlayBGM : public CTransComment {};
class CTransMultiPlaySE : public CTransComment {};
class CTransMultiPlayVoice : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransFlushCmd : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransBeginNoise : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransEndNoise : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransBeginShake : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransEndShake : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
// Branches the script: in replay mode it jumps to jumpIds[0] and returns the jumped result,
// otherwise the script goes on with the next command.
class CTransIsPlayView : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransZangeki : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransDelZangeki : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransIsZangekiWait : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransBeginMotionBlur : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransEndMotionBlur : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransBeginFog : public CTransComment {};
class CTransEndFog : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransBeginSand : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransEndSand : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransBeginRain : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransEndRain : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransBeginRainEx : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransEndRainEx : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransLoadSpriteAura : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
// Adds a message to the log without showing it. The voice name is stored as given, without the
// file search that CTransShowMsg makes.
class CTransPushMessageLog : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransLoadScrollX : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransLoadScrollY : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransLoadSprite2 : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransLoadText : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
// Uses the same layer as CTransBeginNoise, so CTransEndNoise ends either kind.
class CTransBeginNoise2 : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
// Takes its layer from param 0, as CTransEndParticle1 does, so a begin and its end must carry the
// same number there.
class CTransBeginParticle1 : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransEndParticle1 : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransLoadAnime2 : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransBeginWave : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransEndWave : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
class CTransBeginMovie : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override;
};
// Ending a movie is the removal of a layer, so the particle body fits unchanged. It reads the
// layer from param 0, whereas CTransBeginMovie reads it from param 3.
class CTransEndMovie : public CTransEndParticle1 {};

}  // namespace LumoGameSDK4th::GameLibrary
