// Reads the input as the script frame's keys of "cfg\init.ini".
#include <cstddef>
#include <cstdint>

#include "scriptscenes/game_frame_with_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LumoGameSDK4th::Base::File::CScriptReader reader;
  reader.SetBuffer(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  LumoGameSDK4th::GameFrameWithScript::GameFrameInitSettings settings;
  settings.Read(reader);
  // Every name the frame can ask for stays inside the list.
  if (settings.phaseWindows.size() != static_cast<size_t>(settings.kPhaseWindowCount)) __builtin_trap();
  return 0;
}
