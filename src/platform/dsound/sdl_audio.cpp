/*
 * Opens the default SDL audio device and lets SDL's audio thread pull sound through Callback,
 * which mixes under the mixer's mutex.
 */
#include "platform/dsound/sdl_audio.h"

#include <SDL.h>

#include <string>

#include "platform/dsound/mixer.h"
#include "platform/kernel/kernel.h"

namespace platform::dsound {
namespace {

SDL_AudioDeviceID g_device = 0;

// A stereo 16-bit frame takes 4 bytes, so a length of 2048 asks for 512 frames.
void Callback(void*, Uint8* stream, int length) {
  Mixer& mixer = Mixer::Get();
  std::lock_guard<std::mutex> guard(mixer.mutex);
  mixer.MixLocked(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(length) / 4);
}

}  // namespace

bool OpenSdlOutput() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::string line = std::string("sound output: SDL audio unavailable: ") + SDL_GetError() + "\n";
    OutputDebugStringA(line.c_str());
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kOutputRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;  // about 12 ms: within the write cursor's lead
  want.callback = Callback;
  SDL_AudioSpec have{};
  // Allowing no changes makes SDL convert for the hardware, so Callback can rely on the requested
  // format.
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (g_device == 0) {
    std::string line = std::string("sound output: cannot open the audio device: ") + SDL_GetError() + "\n";
    OutputDebugStringA(line.c_str());
    // Balances the successful init above, as CloseSdlOutput does nothing when g_device is 0.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // SDL opens devices paused; callbacks begin only after this.
  SDL_PauseAudioDevice(g_device, 0);
  return true;
}

void CloseSdlOutput() {
  if (g_device == 0) return;
  SDL_CloseAudioDevice(g_device);
  g_device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform::dsound
