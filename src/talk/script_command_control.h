// The commands of one compiled ADV script and the cursor that runs them frame by frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include "talk/script_command.h"
#include "talk/script_translator.h"

namespace LumoGameSDK4th::GameLibrary {

class CScriptCommandControl {
 public:
  // Commands run by one Execute at the most: a cycle of commands that go on in the same frame
  // ends the frame there instead of holding the thread for ever.
  static constexpr int kMaxCommandsPerExecute = 100000;
  // A cycle also ends the frame once the frame has run this long, so that frames stay short
  // and a close is answered. Looked at when the frame comes back to a command it has run
  // already, and, once a frame has so ended, at every command of the next frames until one
  // reaches a wait (a long cycle comes back only after a whole lap). A frame of a script that
  // reaches its waits never comes round, so none is cut short.
  static constexpr uint32_t kTimeLimitMs = 16;  // a frame at 60 frames a second
  // A run of frames ended by the time limit is told on its first frame and on every this many.
  static constexpr uint32_t kTimeLimitLineInterval = 100;

  explicit CScriptCommandControl(IScriptTranslatorFactory* factory);
  virtual ~CScriptCommandControl();
  CScriptCommandControl(const CScriptCommandControl&) = delete;
  CScriptCommandControl& operator=(const CScriptCommandControl&) = delete;

  // Replaces the commands by those of a compiled script read through the file layer and puts
  // the cursor on the command with id 1. False when the file cannot be opened or has no magic.
  bool Load(const char* file_name);
  // The same from bytes in memory; the name becomes the script name.
  bool LoadBuffer(const char* file_name, const uint8_t* data, size_t size);
  void Clear();
  // Runs commands from the cursor until one ends the frame. False when there was nothing to
  // run (no factory, no commands, or the cursor at the end); last_id is then left as it was.
  bool Execute(uint32_t& last_id);
  // Cursor to the first command with that id (to the end for 0 or an unknown id); the command
  // now at the cursor, or null at the end.
  SCRIPT_COMMAND* Jump(uint32_t id);
  // The first command in list order with that id; null for 0 or when there is none.
  SCRIPT_COMMAND* FindById(uint32_t id);
  // The id of the command at the cursor (a command with id 0 gets a fresh one first); 0 at
  // the end.
  uint32_t GetCurrentId();
  std::string GetScriptName() const { return script_name_; }

  size_t GetCommandCount() const { return commands_.size(); }
  const SCRIPT_COMMAND* GetCommandAt(size_t index) const {
    return index < commands_.size() ? &commands_[index] : nullptr;
  }
  // The command at the cursor, null at the end.
  SCRIPT_COMMAND* GetCurrentCommand() { return cursor_ < commands_.size() ? &commands_[cursor_] : nullptr; }

 private:
  // Gives the command just appended a fresh id when it has 0.
  void Appended(size_t index);
  uint32_t FreshId();
  void GiveFreshId(size_t index);
  // Positions in by_id_ of the commands with an id, first in list order first.
  std::pair<size_t, size_t> EqualRange(uint32_t id) const;

  IScriptTranslatorFactory* factory_;
  // Reserved for as many commands as the file's bytes can hold before any is added, so that
  // a command stays where it is (and pointers to it valid) until the next Load or Clear.
  std::vector<SCRIPT_COMMAND> commands_;
  size_t cursor_ = 0;
  std::string script_name_;
  // (id, index) of every command, sorted: the first of equal ids is the first in list order.
  std::vector<std::pair<uint32_t, uint32_t>> by_id_;
  uint32_t greatest_id_ = 0;
  // Only once the greatest id is taken: the ids in use, and where the search for a free one
  // goes on (free ids only ever get fewer).
  std::unique_ptr<std::set<uint32_t>> used_ids_;
  uint32_t free_search_ = 0;
  // Per command, the last Execute that ran it (executes_ counts them): how a frame knows it has
  // come round.
  std::vector<uint32_t> run_in_execute_;
  uint32_t executes_ = 0;
  // Frames in a row that the time limit has ended.
  uint32_t time_limited_frames_ = 0;
};

}  // namespace LumoGameSDK4th::GameLibrary
