// The debug window (a list box on its own application thread, shown only with "DebugMode")
// and the log file "log.txt" of the last ten runs in the per-user data folder.
#pragma once

#include <string>
#include <vector>

#include "app/app_base.h"
#include "core/critical_section.h"
#include "files/file.h"

namespace LumoGameSDK4th::Base::Auxiliary {

class CDebugWindow : public AppFrame::CAppBase {
 public:
  CDebugWindow();
  ~CDebugWindow() override;
  static CDebugWindow* GetInstance();

  void GetWindowInfo(AppFrame::CWindowInfo& info) override;
  // Lists the lines that came while the window was being made, then runs as any application.
  void RunLoop() override;

  // The common sink of every debug line.
  void Output(const char* text);
  void Enable();
  void Clear();
  bool IsEnabled() const { return window_enabled_; }
  void SetLogEnabled(bool enabled) { log_enabled_ = enabled; }
  bool IsLogEnabled() const { return log_enabled_; }
  void OpenLogFile();
  void WriteLogLine(const char* text);
  void CloseLogFile();
  void Shutdown();
  const std::string& GetLogPath() const { return log_path_; }

  static constexpr int kKeptRuns = 10;

 private:
  void TrimLog();
  void ReopenForAppend();
  bool EnsureWindow();
  // Adds the waiting lines to the list; under the output lock, with a window handle.
  void AddWaitingLines();

  Thread::CCriticalSection output_section_;
  File::CFile log_file_;
  bool window_enabled_ = false;
  bool log_enabled_ = false;
  std::string log_path_;
  std::string user_directory_;
  // Lines that came before the window existed (a slow start lets the program go on without
  // it); listed, in order, as soon as it exists.
  std::vector<std::string> waiting_lines_;
  bool window_made_ = false;
};

void EnableDebugWindow();
void ClearDebugWindow();

}  // namespace LumoGameSDK4th::Base::Auxiliary
