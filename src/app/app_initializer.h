// The start-up object, the settings store and the single-instance test.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/win_types.h"

namespace LumoGameSDK4th::Base::AppFrame {

// The keys and values of "cfg\init.ini", in file order; lookups take the first match.
class CInitializerScript {
 public:
  CInitializerScript() = default;
  virtual ~CInitializerScript() = default;
  // Empties the list and reads the file; false when it cannot be opened.
  bool Load(const char* file_name);
  // Empty when the key is missing (byte comparison, case-sensitive).
  std::string GetString(const char* key) const;
  // The value read as a decimal "%d"; 0 when empty or not a number.
  int GetInt(const char* key) const;
  std::size_t GetCount() const { return pairs_.size(); }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// Ten counter handles, all -1; nothing opens or reads them.
struct CPerformanceCounter {
  LONG_PTR handles[10];
  CPerformanceCounter() {
    for (LONG_PTR& h : handles) h = -1;
  }
};

// Splits a command line: space the only separator, its own quote rule.
std::vector<std::string> SplitCommandLine(const char* text);

class CAppInitializer {
 public:
  CAppInitializer(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command);
  virtual ~CAppInitializer();
  CAppInitializer(const CAppInitializer&) = delete;
  CAppInitializer& operator=(const CAppInitializer&) = delete;

  HINSTANCE GetInstance() const { return instance_; }
  HINSTANCE GetPreviousInstance() const { return previous_; }
  LPSTR GetCommandLineText() const { return command_line_; }
  int GetShowCommand() const { return show_command_; }
  CInitializerScript& GetScript() { return script_; }
  const std::vector<std::string>& GetArguments() const { return arguments_; }
  // Whether "cfg\init.ini" was read, and the folder it was looked for in (the one the program
  // was started from, not its own): the start-up reports a missing file once the log is open.
  bool IsScriptLoaded() const { return script_loaded_; }
  const std::string& GetStartFolder() const { return start_folder_; }

 private:
  HINSTANCE instance_;
  HINSTANCE previous_;
  LPSTR command_line_;
  int show_command_;
  CInitializerScript script_;
  bool script_loaded_ = false;
  std::string start_folder_;
  CPerformanceCounter counters_;
  std::vector<std::string> arguments_;
};

// The one initialiser while it lives, else null.
CAppInitializer* GetAppInitializer();
// The program instance kept by the initialiser (null without one).
HINSTANCE GetProgramInstance();
// Argument `index` of the command line, or empty beyond the end.
std::string GetCommandLineArgument(unsigned index);
// The settings store of the one initialiser (empty values without one).
std::string GetInitializerString(const char* key);
int GetInitializerInt(const char* key);
// A pixel value of the store (a window size, a position, a spacing), held within the largest
// size a window can take: past it a value can only mean off the screen, and held there the sums
// the layouts make of such values cannot overflow.
int GetInitializerPixels(const char* key);
// For tests: the store the two readers above use while no initialiser lives (null: none).
void SetInitializerScriptForTest(const CInitializerScript* script);

// The single-instance test through a mutex named after the program's path.
class CSingleApp {
 public:
  CSingleApp() = default;
  virtual ~CSingleApp();
  CSingleApp(const CSingleApp&) = delete;
  CSingleApp& operator=(const CSingleApp&) = delete;
  void Create();
  bool IsFirstInstance() const { return first_; }
  void Close();
  // The mutex name for a program path: "\" to "/", ASCII letters upper-cased, Shift-JIS pairs kept.
  static std::string MutexNameForPath(const char* path);

 private:
  HANDLE mutex_ = nullptr;
  bool first_ = false;
};

}  // namespace LumoGameSDK4th::Base::AppFrame
