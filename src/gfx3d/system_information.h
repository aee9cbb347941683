// The system-information report "info.txt" in the per-user data folder: system, processor,
// memory, display adapter, current mode, every device capability and the display modes.
#pragma once

#include <string>

#include "files/file.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {
class CD3DDeviceCaps;
}

namespace LumoGameSDK4th::Base::Auxiliary {

// Written when the device capabilities have been read; nothing when the file cannot be made.
void WriteSystemInformation(Graphics::Graphics3D::CD3DDeviceCaps* caps);
// Creates the per-user folder and "info.txt" in it, truncated.
bool OpenSystemInformationFile(File::CFile* file);
// The text and CR LF; the text alone.
void WriteLine(File::IFile* file, const std::string& text);
void WriteText(File::IFile* file, const std::string& text);

}  // namespace LumoGameSDK4th::Base::Auxiliary
