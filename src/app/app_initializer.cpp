/*
 * Holds the program's start-up state: the constructor reads the settings, splits the command line,
 * publishes itself through a global pointer and runs the registered callbacks, and the destructor
 * stops the threads and undoes this. The free getters read through that pointer, then through a
 * test store, and give empty or zero values when neither is set. The order in the constructor
 * matters, because the settings path is relative and the current directory changes at the end. A
 * separate class detects a second running copy through a named mutex.
 */
#include "app/app_initializer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/debug_window.h"
#include "core/initializer_callback_registry.h"
#include "core/thread_manager.h"
#include "core/utility.h"
#include "files/script_reader.h"
#include "platform/kernel/files.h"
#include "platform/kernel/process.h"
#include "platform/kernel/threads.h"
#include "platform/window/window.h"

namespace LumoGameSDK4th::Base::AppFrame {

namespace {
CAppInitializer* g_initializer = nullptr;
// Not owned: whoever sets it must keep the store alive until it is replaced or cleared.
const CInitializerScript* g_test_script = nullptr;

// The first byte of a two-byte Shift-JIS character. The second byte can equal a backslash or an
// ASCII letter, as in 0x83 0x5C, so it must not be examined on its own.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
}  // namespace

// ---------------------------------------------------------------------------------------
// Settings

bool CInitializerScript::Load(const char* file_name) {
  pairs_.clear();
  File::CScriptReader reader;
  if (!reader.Load(file_name)) return false;
  std::string tokens[2];
  while (reader.ReadTokens(tokens, 2)) {
    if (tokens[0].empty() && tokens[1].empty()) continue;
    pairs_.emplace_back(tokens[0], tokens[1]);
    // Cleared so that a round filling fewer than two tokens cannot keep a value from the round
    // before.
    tokens[0].clear();
    tokens[1].clear();
  }
  return true;
}

// A key stored with an empty value gives the same result as a missing key.
std::string CInitializerScript::GetString(const char* key) const {
  if (key == nullptr) return std::string();
  for (const auto& [k, v] : pairs_)
    if (k == key) return v;
  return std::string();
}

int CInitializerScript::GetInt(const char* key) const {
  return Auxiliary::StringToInt(GetString(key).c_str());
}

// ---------------------------------------------------------------------------------------
// Command line

std::vector<std::string> SplitCommandLine(const char* text) {
  std::vector<std::string> args;
  if (text == nullptr || *text == '\0') return args;
  const char* p = text;
  while (*p != '\0') {
    if (*p != '"') {
      const char* start = p;
      while (*p != '\0' && *p != ' ') ++p;
      args.emplace_back(start, p);
      // Only one space is skipped, so two spaces between a and b give three arguments: a, an empty
      // one and b.
      if (*p == ' ') ++p;
      continue;
    }
    const char* open = p;
    ++p;  // skip the quote
    const char* start = p;
    const char* end = nullptr;
    bool complete = false;
    while (*p != '\0') {
      // A quote closes the argument only before a space or the end of the text. In "a"b c" the
      // middle quote is followed by b, so it stays inside and the argument is a"b c.
      if (*p == '"') {
        end = p;
        ++p;
        if (*p == '\0') {
          complete = true;
          break;
        }
        if (*p == ' ') {
          ++p;
          complete = true;
          break;
        }
        ++p;  // the character after the quote is passed over
        continue;
      }
      ++p;
    }
    if (complete) {
      args.emplace_back(start, end);
    } else {
      // Unterminated: the token keeps its opening quote and runs to the end.
      args.emplace_back(open, p);
    }
  }
  return args;
}

// ---------------------------------------------------------------------------------------
// The initialiser

CAppInitializer::CAppInitializer(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command)
    : instance_(instance), previous_(previous), command_line_(command_line), show_command_(show_command) {
  // The path is relative to the folder the program was started from, so this must come before
  // SetCurrentDirectoryA below.
  script_loaded_ = script_.Load("cfg\\init.ini");
  char folder[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
  // The call returns 0 on failure and the needed size when the buffer is too small; in both cases
  // the folder stays empty.
  if (length > 0 && length < MAX_PATH) start_folder_.assign(folder, length);
  // Taken from the process rather than from the command_line parameter, so the program name comes
  // first, as argument 0.
  arguments_ = SplitCommandLine(GetCommandLineA());
  // Set once the settings and arguments are filled, and before the callbacks, which can then use
  // the free getters.
  g_initializer = this;
  // The per-user folder (log, info, saves) is named by this store from now on.
  Auxiliary::SetUserDataDirectorySetting([] { return GetInitializerString("UserDataDirectory"); });
  InitCommonControls();
  InitializerCallbackRegistry::GetInstance()->InvokeInitializeCallbacks();
  Auxiliary::ClearDebugWindow();
  SetCurrentDirectoryA(Auxiliary::GetModuleDirectory().c_str());
}

CAppInitializer::~CAppInitializer() {
  // Threads end before the finalise callbacks run, and the global pointer is cleared only after
  // them, so both can still read the settings.
  Thread::CThreadManager::GetInstance()->StopAll();
  InitializerCallbackRegistry::GetInstance()->InvokeFinalizeCallbacks();
  g_initializer = nullptr;
  Auxiliary::SetUserDataDirectorySetting(nullptr);
}

CAppInitializer* GetAppInitializer() { return g_initializer; }

HINSTANCE GetProgramInstance() { return g_initializer != nullptr ? g_initializer->GetInstance() : nullptr; }

std::string GetCommandLineArgument(unsigned index) {
  if (g_initializer == nullptr || index >= g_initializer->GetArguments().size()) return std::string();
  return g_initializer->GetArguments()[index];
}

namespace {
// A living initialiser takes precedence over the test store.
const CInitializerScript* CurrentScript() {
  if (g_initializer != nullptr) return &g_initializer->GetScript();
  return g_test_script;
}
}  // namespace

std::string GetInitializerString(const char* key) {
  const CInitializerScript* script = CurrentScript();
  return script != nullptr ? script->GetString(key) : std::string();
}

int GetInitializerInt(const char* key) {
  const CInitializerScript* script = CurrentScript();
  return script != nullptr ? script->GetInt(key) : 0;
}

int GetInitializerPixels(const char* key) {
  // A window's size travels in 16-bit message words.
  constexpr int kLargest = 0xFFFF;
  // For example 70000 becomes 65535 and -70000 becomes -65535.
  return std::clamp(GetInitializerInt(key), -kLargest, kLargest);
}

void SetInitializerScriptForTest(const CInitializerScript* script) { g_test_script = script; }

// ---------------------------------------------------------------------------------------
// Single instance

CSingleApp::~CSingleApp() { Close(); }

void CSingleApp::Close() {
  if (mutex_ != nullptr) CloseHandle(mutex_);
  mutex_ = nullptr;
}

// A backslash has a special meaning in the names of kernel objects, so it cannot stay. Upper case
// makes spellings of one path that differ only in ASCII case agree: c:\ab\x.exe gives C:/AB/X.EXE.
// A null path gives an empty name.
std::string CSingleApp::MutexNameForPath(const char* path) {
  std::string name = path != nullptr ? path : "";
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (IsLeadByte(c) && i + 1 < name.size()) {
      ++i;  // the pair stays as it is
      continue;
    }
    if (c == '\\') name[i] = '/';
    if (c >= 'a' && c <= 'z') name[i] = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

void CSingleApp::Create() {
  // Without this a second call would find the mutex of the first and report another instance.
  Close();
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string name = MutexNameForPath(path);
  mutex_ = CreateMutexA(nullptr, TRUE, name.c_str());
  // An existing mutex still yields a valid handle, and only the last error tells the cases apart,
  // so it must be read before another system call. The handle stays open either way; the name
  // lasts as long as some process holds one.
  first_ = mutex_ != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
}

}  // namespace LumoGameSDK4th::Base::AppFrame
