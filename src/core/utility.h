// Shift-JIS aware text and path functions and a few system queries. Every text operation
// keeps a Shift-JIS lead byte and the byte after it together and unchanged.
#pragma once

#include <string>

#include "platform/kernel/kernel.h"

namespace LumoGameSDK4th::Base::Auxiliary {

bool IsShiftJISLeadByte(unsigned char c);
int StringToInt(const std::string& text);
float StringToFloat(const std::string& text);
std::string IntToString(int value);
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string ToLowerString(const std::string& text);
std::string ToUpperString(const std::string& text);
std::string RemoveCarriageReturn(const std::string& text);

std::string SlashToBackslash(const std::string& path);
std::string BackslashToSlash(const std::string& path);
// Runs of "\" shrink to one; a leading "\\" pair stays.
std::string RemoveDoubleBackslash(const std::string& path);
bool IsAbsolutePath(const std::string& path);
std::string GetFullPath(const std::string& path);
std::string GetDirectoryPart(const std::string& path);
void SplitFileNameAndExtension(const std::string& path, std::string* name, std::string* extension);
void SplitDirectoryAndFileName(const std::string& path, std::string* folder, std::string* name);
std::string GetModulePath();
std::string GetModuleDirectory();
std::string GetAppDataDirectory();
// The application-data folder + "\" + the setting "UserDataDirectory" (or "Tamsel"); empty when
// there is no application-data folder.
std::string GetUserDataDirectory();
// A path below the per-user folder ("save\cfg.sav"); empty when there is no per-user folder.
std::string GetUserDataPath(const std::string& below);
// Makes the per-user folder. When the one the setting names cannot be made, or leaves too little
// room for the game's names below it, "Tamsel" serves from then on. False when none was made.
bool MakeUserDataDirectory();
// True once the folder the setting names could not be made (MakeUserDataDirectory).
bool IsUserDataDirectorySettingUnmade();
// The settings store names the reader of "UserDataDirectory" once it exists.
void SetUserDataDirectorySetting(std::string (*reader)());
// True when a folder stands at `path` afterwards (a file of its name is none).
bool CreateDirectoryTree(const std::string& path);
bool CreateDirectoryOne(const std::string& path);

bool GetLocalDateTime(int* year, int* month, int* day, int* hour, int* minute, int* second);
// The version code: 0 unknown, 1 Win32s ... 12 Windows 7, 13 any later.
int GetWindowsVersion();
int GetWindowsVersionEx(int* service_pack);
bool IsPointInRect(const RECT& rect, const POINT& point);
// True when the desktop started something for the verb and file (the game's web page).
bool ShellExecuteFile(const char* verb, const char* file);

}  // namespace LumoGameSDK4th::Base::Auxiliary
