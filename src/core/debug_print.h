// The debug print: every failure of the SDK is reported as one line through here.
#pragma once

namespace LumoGameSDK4th::Base::Auxiliary {

// printf-style; at most 1,024 characters; one trailing line feed removed.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, but only while the debug window is enabled.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The common sink of finished lines.
void DebugWindowOutput(const char* text);
bool IsDebugWindowEnabled();

}  // namespace LumoGameSDK4th::Base::Auxiliary
