// Effect commands. Every effect layer is put and removed at once, outside any transition.
#include "talk/talk_manager.h"
#include "talk/talk_translator_params.h"
#include "talk/talk_translators.h"

namespace LumoGameSDK4th::GameLibrary {

namespace {

// Starts and ends the noise, weather, shake, slash, motion blur and wave effects. Each Translate
// gets the talk manager, calls PreTranslate, acts through the picture manager or the talk manager,
// and returns the go-on result, so no command here makes the script wait. Noise and weather sit on
// fixed layers: a begin and its end meet through the constants below and not through a parameter,
// so both must use the same constant. The wave commands instead name an existing layer in
// parameter 0.
constexpr int kNoiseLayer = 10000;
constexpr int kFogLayer = 9999;
constexpr int kSandLayer = 9998;
constexpr int kRainLayer = 9997;
constexpr int kRainExLayer = 9996;
// Each weather also owns a picture layer of its own, removed with it.
constexpr int kFogPictureLayer = 111;
// The picture layers 111 to 114 lie above the range 100 to 103 that CTransLoadBg clears, so a
// change of background leaves them in place.
constexpr int kSandPictureLayer = 112;
constexpr int kRainPictureLayer = 113;
constexpr int kRainExPictureLayer = 114;
// The slash effect's short flash, before the effect-speed scaling.
constexpr int kZangekiTransition = 1;
constexpr int kZangekiFrames = 20;

using translator_params::P;
using translator_params::Pictures;

// A weather goes with the picture layer of its own.
void DeleteWeather(CTalkManager* m, int layer, int pictureLayer) {
  m->DeleteLayer(layer, true);
  m->DeleteLayer(pictureLayer, true);
}

// Shake kinds that swing or jitter down to their own end are left out while skipping.
bool EndsByItself(int kind) { return kind == 4 || kind == 5 || kind == 6; }

}  // namespace

int CTransBeginNoise::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  // The noise is sized from the actual screen, not from the 1280 x 720 layout that the picture
  // commands use.
  Pictures(m)->BeginNoise(kNoiseLayer, true, m->GetScreenWidth(), m->GetScreenHeight());
  return kTranslateDoneGoOn;
}

int CTransBeginNoise2::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  // Same layer as the plain noise, with string 0 handed on as an extra argument.
  Pictures(m)->BeginNoiseEx(kNoiseLayer, true, command.strings[0].c_str(), m->GetScreenWidth(),
                            m->GetScreenHeight());
  return kTranslateDoneGoOn;
}

int CTransEndNoise::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  m->DeleteLayer(kNoiseLayer, true);
  return kTranslateDoneGoOn;
}

int CTransBeginShake::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  CTalkCgImageManager* pictures = Pictures(m);
  pictures->StopShake(false);
  pictures->StopShake(false);
  const int kind = P(command, 0);
  // While skipping, kind 5 stops the earlier shake and starts nothing, but kind 1 is still
  // started: it has no end of its own and has to run until CTransEndShake.
  if (!(EndsByItself(kind) && m->IsSkipping())) pictures->StartShake(kind, P(command, 1));
  return kTranslateDoneGoOn;
}

int CTransEndShake::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  Pictures(m)->StopShake(true);
  return kTranslateDoneGoOn;
}

int CTransZangeki::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  // Parameters 2 and 3 of the command are not read here; the third argument comes from parameter
  // 4.
  Pictures(m)->LoadZangeki(P(command, 0), P(command, 1), P(command, 4));
  // The talk manager scales the frames by the effect speed.
  m->StartTransition(kZangekiTransition, kZangekiFrames);
  return kTranslateDoneGoOn;
}

int CTransDelZangeki::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  // LoadZangeki is given no layer number, so the removal has to use the picture manager's own
  // constant for it.
  m->DeleteLayer(CTalkCgImageManager::kZangekiLayer, true);
  return kTranslateDoneGoOn;
}

int CTransBeginMotionBlur::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  Pictures(m)->StartMotionBlur(P(command, 0));
  return kTranslateDoneGoOn;
}

int CTransEndMotionBlur::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  // The blur is faded out rather than cut. Parameter 0 is passed on as it stands, without
  // MsToFrames, so it must already be in the unit FadeMotionBlur takes.
  Pictures(m)->FadeMotionBlur(P(command, 0));
  return kTranslateDoneGoOn;
}

int CTransEndFog::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  DeleteWeather(m, kFogLayer, kFogPictureLayer);
  return kTranslateDoneGoOn;
}

int CTransBeginSand::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  // The first two parameters change places: a command with 3, 7, 1 calls BeginSand with 7, 3, 1.
  // Keep this order when editing, as both are plain ints and the compiler would not notice a swap.
  Pictures(m)->BeginSand(kSandLayer, true, P(command, 1), P(command, 0), P(command, 2));
  return kTranslateDoneGoOn;
}

int CTransEndSand::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  DeleteWeather(m, kSandLayer, kSandPictureLayer);
  return kTranslateDoneGoOn;
}

int CTransBeginRain::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  // Parameters 0 and 1 change places here as they do for sand.
  Pictures(m)->BeginRain(kRainLayer, true, P(command, 1), P(command, 0), P(command, 2));
  return kTranslateDoneGoOn;
}

int CTransEndRain::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  DeleteWeather(m, kRainLayer, kRainPictureLayer);
  return kTranslateDoneGoOn;
}

int CTransBeginRainEx::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  // The first three parameters are ordered as for the plain rain; 3 and 4 follow in script order.
  // The separate layer lets both rains exist side by side and end independently.
  Pictures(m)->BeginRainEx(kRainExLayer, true, P(command, 1), P(command, 0), P(command, 2), P(command, 3),
                           P(command, 4));
  return kTranslateDoneGoOn;
}

int CTransEndRainEx::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  DeleteWeather(m, kRainExLayer, kRainExPictureLayer);
  return kTranslateDoneGoOn;
}

int CTransBeginWave::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  const int layer = P(command, 0);
  CTalkCgImageManager* pictures = Pictures(m);
  // Speed, pitch and amplitude are set before the wave is switched on, so it does not start with
  // values left from an earlier wave on the same layer.
  pictures->SetWaveSpeed(layer, P(command, 1));
  pictures->SetWavePitch(layer, P(command, 2));
  pictures->SetWaveAmplitude(layer, P(command, 3));
  pictures->SetWave(layer, true);
  return kTranslateDoneGoOn;
}

int CTransEndWave::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  // Just the switch is turned off; the three wave settings are not reset here, which is harmless
  // because CTransBeginWave sets them anew each time.
  Pictures(m)->SetWave(P(command, 0), false);
  return kTranslateDoneGoOn;
}

}  // namespace LumoGameSDK4th::GameLibrary
