// Helpers shared by the movie stand-in's files.
#pragma once

#include <string>

#include "platform/dshow/dshow.h"

namespace platform::dshow {

// The id every object answers with its main interface.
inline constexpr GUID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline const GUID& IidUnknown() { return kIidUnknown; }

// UTF-16 (null-terminated) to UTF-8; unpaired surrogates become U+FFFD.
std::string WideToUtf8(LPCWSTR text);

// The class behind CoCreateInstance(CLSID_FilterGraph); registered once by
// EnsureFilterGraphClass, which every file that a movie program links calls at start.
HRESULT CreateFilterGraph(REFIID iid, void** object);
bool EnsureFilterGraphClass();

// One line on the debug output: "movie: " + text + "\n".
void MovieDebugLine(const std::string& text);

}  // namespace platform::dshow
