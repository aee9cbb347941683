// Translation of the program's Windows-form Shift-JIS paths into host paths and back.
//
// "C:\..." is absolute on a virtual drive whose root is the host's "/"; "\x" is relative to
// that root; "C:x" and plain relative paths are relative to the current folder. A host folder
// whose path the program cannot write (a name without a Shift-JIS form or with a character the
// program's paths cannot hold, or a path too long to leave room for the program's own names
// below it) is given a drive of its own, "D:" on, whose root is that folder ("D:x" is then
// relative to that root). "\" and "/" both separate (a Shift-JIS trail byte 0x5C does not);
// "." and ".." are resolved first, ".." stopping at the root of the drive the path or the current
// folder is on; those of a host path are resolved by name before it is given a form. Each
// component is looked up by its exact UTF-8 name, then ignoring ASCII letter case.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The host path of a program path, or false (other drives, network names, names without a
// UTF-8 form, an empty path).
bool TranslatePath(std::string_view windows_path, std::string* host_path);

// The program's form of an absolute host folder: "C:" + the path with "\" separators, in
// Shift-JIS, when it can be written so; else below a drive given to a folder above it, or on a
// drive given to it now (said once on stderr). False, with a line on stderr, when no drive is
// left.
bool HostFolderToWindows(std::string_view host_folder, std::string* windows_folder);

// The program's form of an absolute host path of a file or folder: its folder as
// HostFolderToWindows gives it, then its last name; false when that name has no form.
bool HostPathToWindows(std::string_view host_path, std::string* windows_path);

// An absolute host path as the host names it, "." and ".." resolved by name as above: no
// component is looked up.
std::string NormalHostPath(std::string_view host_path);

// The host folder a drive given by HostFolderToWindows stands for; false for "C" and letters not
// given.
bool DriveHostRoot(char letter, std::string* host_root);

// Forgets every drive given, for tests that start afresh.
void ForgetDrivesForTest();

// The absolute Windows form of a program path against the current folder, "." and ".."
// removed, no host lookup. False for paths the translation refuses.
bool FullWindowsPath(std::string_view windows_path, std::string* full_path);

}  // namespace platform
