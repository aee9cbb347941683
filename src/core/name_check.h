// Names taken from data (saves, settings) that are joined to a folder.
#pragma once

#include <string>

namespace LumoGameSDK4th::Base::Auxiliary {

// Whether the name stays inside the folder it is joined to: not absolute, no drive letter, no
// ".." part. Either slash counts.
bool IsNameInsideFolder(const std::string& name);

// Whether a "UserDataDirectory" value stays inside the application-data folder: as above, but
// leading separators are allowed, since after the separator of the join they name no other place.
bool IsUserDataDirectoryInside(const std::string& name);

}  // namespace LumoGameSDK4th::Base::Auxiliary
