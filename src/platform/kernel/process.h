// The process entry's command line, rebuilt from the host's arguments.
#pragma once

#include "platform/kernel/win_types.h"

// The raw command line: the program path first (quoted when it holds a space), then every
// argument in Shift-JIS, quoted when it holds a space or a tab, joined by single spaces.
LPSTR GetCommandLineA();

// The pseudo-handle of the calling process.
HANDLE GetCurrentProcess();

namespace platform {
// Builds the command line from main's arguments (argv[0] is replaced by the program path).
void SetCommandLineFromArgs(int argc, char** argv);
// Sets the raw text (tests).
void SetCommandLineForTest(const char* text);
// Opens /dev/null on each of the standard input, output and error output that is closed, so
// that no file, socket or connection the process opens later takes its number: every line
// written to the error output would otherwise land in it.
void OpenClosedStandardDescriptors();
}  // namespace platform
