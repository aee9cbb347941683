// The commands of one compiled ADV script and the cursor that runs them frame by frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "talk/script_command.h"
#include "talk/script_translator.h"

namespace LumoGameSDK4th::GameLibrary {

class CScriptCommandControl {
 public:
  // Commands run by one Execute at the most: a cycle of commands that go on in the same frame
  // ends the frame there instead of holding the thread for ever.
  static constexpr int kMaxCommandsPerExecute = 100000;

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
    return index < commands_.size() ? commands_[index].get() : nullptr;
  }
  // The command at the cursor, null at the end.
  SCRIPT_COMMAND* GetCurrentCommand() { return cursor_ < commands_.size() ? commands_[cursor_].get() : nullptr; }

 private:
  void Append(std::unique_ptr<SCRIPT_COMMAND> command);
  uint32_t FreshId() const;
  void GiveFreshId(size_t index);

  IScriptTranslatorFactory* factory_;
  std::vector<std::unique_ptr<SCRIPT_COMMAND>> commands_;
  size_t cursor_ = 0;
  std::string script_name_;
  // Index of the first command with each id, and the greatest id in use.
  std::unordered_map<uint32_t, size_t> first_by_id_;
  uint32_t greatest_id_ = 0;
};

}  // namespace LumoGameSDK4th::GameLibrary
