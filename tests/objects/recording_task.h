// Tasks and a task factory that write every call they get into a log, for the task controls'
// tests: "name:Call" per entry point, with an action that may hang on some of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "objects/task.h"

namespace objectstest {

using Log = std::vector<std::string>;

class RecordingTask : public LumoGameSDK4th::GameBase::ITask {
 public:
  RecordingTask(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
  ~RecordingTask() override { log_->push_back(name_ + ":~"); }

  void Init() override { Call("Init", on_init); }
  void Update() override { Call("Update", on_update); }
  void Draw() override { Call("Draw", on_draw); }
  void Restore() override { Call("Restore", nullptr); }
  void Suspend() override { Call("Suspend", nullptr); }
  void Resume() override { Call("Resume", nullptr); }
  void Terminate() override { Call("Terminate", on_terminate); }

  const std::string& name() const { return name_; }

  std::function<void()> on_init, on_update, on_draw, on_terminate;

 private:
  void Call(const char* what, const std::function<void()>& action) {
    log_->push_back(name_ + ":" + what);
    if (action) action();
  }
  Log* log_;
  std::string name_;
};

// Makes recording tasks named "k<kind>"; kind 0 makes nothing. on_create sees each new task.
class RecordingFactory : public LumoGameSDK4th::GameBase::ITaskFactory {
 public:
  explicit RecordingFactory(Log* log) : log_(log) {}
  LumoGameSDK4th::GameBase::ITask* CreateTask(int kind) override {
    if (kind == 0) return nullptr;
    // Built piece by piece: g++ 12 at -O3 takes "k" + string for an overlapping copy.
    std::string name = "k";
    name += std::to_string(kind);
    auto* task = new RecordingTask(log_, name);
    if (on_create) on_create(kind, task);
    return task;
  }
  void DestroyTask(LumoGameSDK4th::GameBase::ITask* task) override {
    log_->push_back("factory:destroy");
    delete task;
  }

  std::function<void(int, RecordingTask*)> on_create;

 private:
  Log* log_;
};

// Keeps only the lines of one kind of call, in order, without the call.
inline Log Only(const Log& log, const std::string& call) {
  Log out;
  for (const std::string& line : log)
    if (line.size() > call.size() && line.compare(line.size() - call.size(), call.size(), call) == 0 &&
        line[line.size() - call.size() - 1] == ':')
      out.push_back(line.substr(0, line.size() - call.size() - 1));
  return out;
}

}  // namespace objectstest
