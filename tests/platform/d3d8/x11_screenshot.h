// Reads back what the X server shows in the real SDL window (kept apart from the test: the X
// headers define names that clash with the test framework's and the platform's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace d3d8test {

// The contents of the SDL window titled `title` (UTF-8), width x height from its top-left
// corner, as 0x00RRGGBB top row first. False with a reason when it cannot be read.
bool ScreenshotSdlWindow(const std::string& title, int width, int height, std::vector<std::uint32_t>* pixels,
                         std::string* error);

}  // namespace d3d8test
