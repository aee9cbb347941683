// Switches tests use to reach states of the talk system that the game's own input cannot make.
#pragma once

namespace LumoGameSDK4th::GameLibrary {

// While on, one click reaches every message-window button under the pointer, not only the first
// that takes it: buttons declared at one place are all pressed in the same frame, so a test can
// see which of them the window's owner acts on. Off by default; the game never switches it.
void SetMsgButtonsShareClicksForTest(bool on);

}  // namespace LumoGameSDK4th::GameLibrary
