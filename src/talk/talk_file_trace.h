// Lines for files the talk system cannot open. Written while the debug window is on or the
// game runs with "DebugMode" (so an author who turns debug mode on sees every missing file,
// also where no debug window could be opened); quiet for players.
#pragma once

namespace LumoGameSDK4th::GameLibrary {

// True while such lines are written.
bool IsTalkFileTraceOn();
// printf-style, as the debug print; nothing while IsTalkFileTraceOn is false.
void TalkFileTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace LumoGameSDK4th::GameLibrary
