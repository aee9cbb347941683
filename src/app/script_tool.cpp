/*
 * Reports the game's state to an external script tool through a named shared memory block and
 * reads the requested script name from it. The helper is built on the first GetInstance call,
 * which creates the block and marks the game alive. Initialize then turns tool mode on if the
 * command line asks for it; until then the request and notify methods do nothing. Access to the
 * block runs as Lock, a read or write through the view, then Unlock.
 */
#include "app/script_tool.h"

#include <cstring>

#include "app/app_initializer.h"
#include "app/unit_critical_section.h"

namespace LumoGameSDK4th::GameLibrary {

using Base::Thread::CCriticalLock;
using Base::Thread::CCriticalSection;

CScriptToolInterface::~CScriptToolInterface() { CloseMapping(); }

bool CScriptToolInterface::Create() {
  CloseMapping();
  // INVALID_HANDLE_VALUE backs the block with the paging file, not a disk file. If the name
  // already exists, Windows returns a handle to the existing block, so either side may start
  // first.
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, ScriptToolBlock::kSize, kMappingName);
  if (h == nullptr) return false;
  mapping_.SetMapping(kMappingName, h);
  return true;
}

void CScriptToolInterface::CloseMapping() { mapping_.Close(); }

CScriptToolInterfaceClient::~CScriptToolInterfaceClient() {
  if (Lock()) view_[ScriptToolBlock::kGameAlive] = 0;
  Unlock();
  CloseMapping();
}

// A false result can still leave the mutex held, when mapping the view fails after Enter. That is
// why callers run Unlock on their failure paths too.
bool CScriptToolInterfaceClient::Lock() {
  Unlock();
  if (!HasMapping()) return false;
  std::string mutex_name = std::string(mapping_.GetName()) + "MutexName";
  mutex_held_ = lock_.Enter(mutex_name.c_str());
  void* view = MapViewOfFile(mapping_.GetMapping(), FILE_MAP_ALL_ACCESS, 0, 0, 0);
  mapping_.SetView(view);
  view_ = static_cast<std::uint8_t*>(view);
  return view_ != nullptr;
}

void CScriptToolInterfaceClient::Unlock() {
  // The view goes before the mutex, so the block is not reachable here once another process may
  // enter.
  mapping_.Unmap();
  if (mutex_held_) lock_.Leave();
  mutex_held_ = false;
  view_ = nullptr;
}

CScriptToolHelper::CScriptToolHelper() {
  client_.Create();
  if (client_.Lock()) client_.GetView()[ScriptToolBlock::kGameAlive] = 1;
  client_.Unlock();
}

// The body runs before client_ is destroyed, so the ended flags are written while the mapping
// still exists; the client's destructor clears the alive flag afterwards.
CScriptToolHelper::~CScriptToolHelper() {
  if (tool_mode_ && client_.Lock()) {
    client_.GetView()[ScriptToolBlock::kGameEnded] = 1;
    client_.GetView()[ScriptToolBlock::kGameEnded2] = 1;
  }
  client_.Unlock();
}

CScriptToolHelper* CScriptToolHelper::GetInstance() {
  // The unit lock guards only the creation of own_lock, which then guards the creation of the
  // helper.
  static CCriticalSection* own_lock = [] {
    CCriticalLock outer(GetUnitCriticalSection());
    static CCriticalSection lock;
    return &lock;
  }();
  CCriticalLock lock(own_lock);
  static CScriptToolHelper helper;
  return &helper;
}

CScriptToolHelper* GetScriptToolHelper() { return CScriptToolHelper::GetInstance(); }

void CScriptToolHelper::Initialize() {
  if (Base::AppFrame::GetCommandLineArgument(1) == "SCRIPT_TOOL_EXECUTE" && client_.Lock()) {
    client_.GetView()[ScriptToolBlock::kToolModeAccepted] = 1;
    client_.Unlock();
    tool_mode_ = true;
    return;
  }
  client_.Unlock();
}

std::string CScriptToolHelper::GetRequestScript() {
  if (!tool_mode_ || !client_.Lock()) {
    client_.Unlock();
    return std::string();
  }
  const char* name = reinterpret_cast<const char*>(client_.GetView() + ScriptToolBlock::kScriptName);
  // The limit of 259 keeps the read inside the field even when no terminator was written.
  std::string result(name, strnlen(name, ScriptToolBlock::kScriptNameSize - 1));
  client_.Unlock();
  return result;
}

void CScriptToolHelper::NotifyScriptToolScript(const char* name) {
  if (!tool_mode_ || name == nullptr || !client_.Lock()) {
    client_.Unlock();
    return;
  }
  // At most 259 bytes and the terminator; a longer name is cut.
  char* field = reinterpret_cast<char*>(client_.GetView() + ScriptToolBlock::kScriptName);
  std::size_t n = strnlen(name, ScriptToolBlock::kScriptNameSize - 1);
  std::memset(field, 0, ScriptToolBlock::kScriptNameSize);
  std::memcpy(field, name, n);
  client_.Unlock();
}

void CScriptToolHelper::NotifyScriptToolCommand(std::int32_t id) {
  if (!tool_mode_ || !client_.Lock()) {
    client_.Unlock();
    return;
  }
  std::uint32_t v = static_cast<std::uint32_t>(id);
  std::uint8_t* p = client_.GetView() + ScriptToolBlock::kCommandId;
  // Stores the low byte first: id 258 becomes 2, 1, 0, 0 at offsets 264 to 267.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  client_.Unlock();
}

bool HasScriptToolFileArguments() {
  Base::AppFrame::CAppInitializer* init = Base::AppFrame::GetAppInitializer();
  return init != nullptr && init->GetArguments().size() > 2;
}

std::string GetScriptToolFileArgument(unsigned index) {
  // Index 0 is command line argument 2, because argument 1 is the mode word Initialize compares.
  return Base::AppFrame::GetCommandLineArgument(index + 2);
}

}  // namespace LumoGameSDK4th::GameLibrary
