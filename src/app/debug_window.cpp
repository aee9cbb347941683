#include "app/debug_window.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/function_callback.h"
#include "core/initializer_callback_registry.h"
#include "core/singleton.h"
#include "core/utility.h"
#include "files/script_reader.h"

namespace LumoGameSDK4th::Base::Auxiliary {

using Thread::CCriticalLock;

namespace {
// Lines printed after the singleton's destruction (other statics going away) still reach
// the debugger output. 0: not built yet, 1: alive, 2: destroyed.
std::atomic<int> g_state{0};
// A line printed while a line is being output (the window failing to open) skips the window.
thread_local bool t_in_output = false;

std::string DateTimeLine(const char* format) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  GetLocalDateTime(&year, &month, &day, &hour, &minute, &second);
  char line[128];
  std::snprintf(line, sizeof(line), format, year, month, day, hour, minute, second);
  return line;
}
}  // namespace

CDebugWindow::CDebugWindow() {
  SetMainApp(false);
  AppFrame::InitializerCallbackRegistry::GetInstance()->AddFinalizeCallback(
      new Template::function_callback_vm0<CDebugWindow>(this, &CDebugWindow::Shutdown));
  g_state = 1;
}

CDebugWindow::~CDebugWindow() {
  // Its thread lists lines under this object's lock: it ends before the members it uses go
  // (at the process's exit a window opened late may still be starting).
  CThread::RequestStop();
  CThread::Stop();
  CloseLogFile();
  g_state = 2;
}

CDebugWindow* CDebugWindow::GetInstance() { return Thread::GetSingleton<CDebugWindow>(); }

void CDebugWindow::GetWindowInfo(AppFrame::CWindowInfo& info) {
  info.class_name = "LISTBOX";
  info.title = "デバッグ表示";
  info.style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VSCROLL |
               LBS_NOINTEGRALHEIGHT;
  info.x = 0;
  info.y = 0;
  info.center = false;
  info.width = 300;
  info.height = 150;
}

bool CDebugWindow::EnsureWindow() {
  if (GetWindow() == nullptr) Run();
  return GetWindowHandle() != nullptr;
}

void CDebugWindow::AddWaitingLines() {
  HWND hwnd = GetWindowHandle();
  if (hwnd == nullptr || waiting_lines_.empty()) return;
  for (const std::string& line : waiting_lines_) SendMessageA(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  waiting_lines_.clear();
  LRESULT count = SendMessageA(hwnd, LB_GETCOUNT, 0, 0);
  if (count != LB_ERR) SendMessageA(hwnd, LB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
}

void CDebugWindow::RunLoop() {
  {
    CCriticalLock lock(output_section_);
    AddWaitingLines();
    window_made_ = true;
  }
  CAppBase::RunLoop();
}

void CDebugWindow::Output(const char* text) {
  CCriticalLock lock(output_section_);
  if (window_enabled_ && !t_in_output) {
    t_in_output = true;
    // While the window is still being made (not once it has closed) the line waits for it.
    if (EnsureWindow() || (GetWindow() != nullptr && !window_made_))
      waiting_lines_.emplace_back(text != nullptr ? text : "");
    AddWaitingLines();
    t_in_output = false;
  }
  if (log_enabled_) {
    OpenLogFile();
    WriteLogLine(text);
  }
}

void CDebugWindow::Enable() {
  window_enabled_ = true;
  if (GetWindow() == nullptr) Run();
}

void CDebugWindow::Clear() {
  if (!window_enabled_) return;
  CCriticalLock lock(output_section_);
  waiting_lines_.clear();
  if (EnsureWindow()) SendMessageA(GetWindowHandle(), LB_RESETCONTENT, 0, 0);
}

void CDebugWindow::ReopenForAppend() {
  CreateDirectoryTree(user_directory_.c_str());
  if (log_file_.Create(log_path_.c_str(), false)) log_file_.Seek(0, 2);
}

void CDebugWindow::TrimLog() {
  File::CScriptReader reader;
  if (!reader.Load(log_path_.c_str())) return;
  int runs = 0;
  std::string token;
  while (reader.ReadTokens(&token, 1))
    if (token == "###") ++runs;
  if (runs <= kKeptRuns) return;
  std::string backup_path = RemoveDoubleBackslash(user_directory_ + "\\backup_log.txt");
  File::CFile backup;
  if (!backup.Create(backup_path.c_str(), true)) return;
  File::CScriptReader lines;
  if (!lines.Load(log_path_.c_str())) return;
  int counter = runs + 1;
  std::string line;
  bool ok = true;
  while (lines.ReadLine(line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 5 && line.compare(0, 4, "### ") == 0) --counter;
    if (counter <= kKeptRuns) {
      line += "\r\n";
      ok = ok && backup.Write(line.data(), 1, static_cast<uint32_t>(line.size())) == line.size();
    }
  }
  backup.Close();
  // The old runs go only once the kept ones are safely written.
  if (!ok || !DeleteFileA(log_path_.c_str())) return;
  MoveFileA(backup_path.c_str(), log_path_.c_str());
}

void CDebugWindow::OpenLogFile() {
  if (!log_enabled_ || log_file_.IsOpen()) return;
  log_enabled_ = false;
  user_directory_ = GetUserDataDirectory();
  if (user_directory_.empty()) return;  // no per-user folder: no log, rather than one elsewhere
  log_path_ = RemoveDoubleBackslash(user_directory_ + "\\log.txt");
  File::CScriptReader probe;
  if (probe.Load(log_path_.c_str())) {
    TrimLog();
    if (!log_file_.Create(log_path_.c_str(), false)) return;
    log_file_.Seek(0, 2);
  } else {
    CreateDirectoryTree(user_directory_.c_str());
    if (!log_file_.Create(log_path_.c_str(), true)) return;
  }
  log_enabled_ = true;
  WriteLogLine(DateTimeLine("### --------------%04d/%02d/%02d %02d:%02d:%02d-------------- ###").c_str());
}

void CDebugWindow::WriteLogLine(const char* text) {
  if (!log_file_.IsOpen()) return;
  std::string line = text != nullptr ? text : "";
  line += "\r\n";
  log_file_.Write(line.data(), 1, static_cast<uint32_t>(line.size()));
  // Every line reaches the disk at once.
  log_file_.Close();
  ReopenForAppend();
}

void CDebugWindow::CloseLogFile() {
  CCriticalLock lock(output_section_);
  if (!log_file_.IsOpen()) return;
  WriteLogLine(DateTimeLine(" ---------end of process %04d/%02d/%02d %02d:%02d:%02d--------- ").c_str());
  WriteLogLine("");
  log_file_.Close();
}

void CDebugWindow::Shutdown() {
  Quit();
  RequestStop();
}

void EnableDebugWindow() { CDebugWindow::GetInstance()->Enable(); }

void ClearDebugWindow() { CDebugWindow::GetInstance()->Clear(); }

// The common sink of debug lines: the debug window, the log, and always the debugger output
// (tests read failures there).
void DebugWindowOutput(const char* text) {
  const char* t = text != nullptr ? text : "";
  std::string line = std::string(t) + "\r\n";
  OutputDebugStringA(line.c_str());
  if (g_state.load() == 2) return;
  CDebugWindow::GetInstance()->Output(t);
}

bool IsDebugWindowEnabled() { return g_state.load() == 1 && CDebugWindow::GetInstance()->IsEnabled(); }

}  // namespace LumoGameSDK4th::Base::Auxiliary
