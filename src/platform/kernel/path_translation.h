// Translation of the program's Windows-form Shift-JIS paths into host paths and back.
//
// "C:\..." is absolute on a virtual drive whose root is the host's "/"; "\x" is relative to
// that root; "C:x" and plain relative paths are relative to the current folder. "\" and "/"
// both separate (a Shift-JIS trail byte 0x5C does not); "." and ".." are resolved first.
// Each component is looked up by its exact UTF-8 name, then ignoring ASCII letter case.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The host path of a program path, or false (other drives, network names, names without a
// UTF-8 form, an empty path).
bool TranslatePath(std::string_view windows_path, std::string* host_path);

// The program's form of a host path: "C:" + the path with "\" separators, in Shift-JIS; false
// when a name has no Shift-JIS form.
bool HostPathToWindows(std::string_view host_path, std::string* windows_path);

// The absolute Windows form of a program path against the current folder, "." and ".."
// removed, no host lookup. False for paths the translation refuses.
bool FullWindowsPath(std::string_view windows_path, std::string* full_path);

}  // namespace platform
