// The link to the external script-editing tool: a 544-byte shared block guarded by a named
// mutex, through which the tool asks for a script and watches the game run it.
#pragma once

#include <cstdint>
#include <string>

#include "core/critical_section.h"
#include "core/mutex.h"
#include "files/file_mapping.h"

namespace LumoGameSDK4th::GameLibrary {

// Offsets of the shared block.
struct ScriptToolBlock {
  // The size in bytes passed to CreateFileMappingA; the offsets below must stay under it.
  static constexpr std::uint32_t kSize = 544;
  static constexpr std::uint32_t kGameAlive = 1;
  static constexpr std::uint32_t kScriptName = 4;
  // The terminator is included, so a name has at most 259 bytes. The field covers offsets 4 to 263
  // and the command id follows directly at 264.
  static constexpr std::uint32_t kScriptNameSize = 260;
  static constexpr std::uint32_t kCommandId = 264;
  // A one-byte flag just past the four bytes of the command id, 264 to 267.
  static constexpr std::uint32_t kToolModeAccepted = 268;
  static constexpr std::uint32_t kGameEnded = 269;
  static constexpr std::uint32_t kGameEnded2 = 542;
};

class CScriptToolInterface {
 public:
  // The mutex name is built from this text plus a suffix, so changing it renames both objects.
  static constexpr const char* kMappingName = "ScriptToolInterfaceShareMapping";
  CScriptToolInterface() = default;
  virtual ~CScriptToolInterface();
  bool Create();
  void CloseMapping();
  bool HasMapping() const { return mapping_.GetMapping() != nullptr; }

 protected:
  Base::File::CFileMapping mapping_;
  Base::Thread::CMutexSection lock_;
};

class CScriptToolInterfaceClient : public CScriptToolInterface {
 public:
  CScriptToolInterfaceClient() = default;
  ~CScriptToolInterfaceClient() override;
  bool Lock();
  void Unlock();
  // Null outside a successful Lock; the pointer must not be kept past Unlock, which unmaps it.
  std::uint8_t* GetView() const { return view_; }

 private:
  std::uint8_t* view_ = nullptr;
  // Remembers the result of Enter, so Unlock leaves the mutex only if it was entered.
  bool mutex_held_ = false;
};

class CScriptToolHelper {
 public:
  CScriptToolHelper();
  virtual ~CScriptToolHelper();
  static CScriptToolHelper* GetInstance();

  void Initialize();
  bool IsToolMode() const { return tool_mode_; }
  std::string GetRequestScript();
  void NotifyScriptToolScript(const char* name);
  void NotifyScriptToolCommand(std::int32_t id);

 private:
  CScriptToolInterfaceClient client_;
  // Set only by Initialize, after the accepted flag has been written to the block.
  bool tool_mode_ = false;
};

CScriptToolHelper* GetScriptToolHelper();
bool HasScriptToolFileArguments();
std::string GetScriptToolFileArgument(unsigned index);

}  // namespace LumoGameSDK4th::GameLibrary
