// Where the voice of a message or a voice command is found: the voice folder, the bare name,
// then the four speaker folders.
#pragma once

#include <string>

namespace LumoGameSDK4th::GameLibrary {

// The file opens through the file layer (loose or packed).
bool CanOpenTalkFile(const std::string& path);
// The file name of `path` in the first speaker folder that holds it; false (and a debug line)
// when none does.
bool FindVoiceInFolders(const std::string& path, std::string* found);
// The voice path of a message: empty for the empty voice, else the first that opens of
// voice\N.ogg, N.ogg and the speaker folders, or voice\N.ogg when none does.
std::string ResolveMessageVoice(const std::string& given);

}  // namespace LumoGameSDK4th::GameLibrary
