/*
 * Keeps a compiled script as a list of commands and runs it a frame at a time. LoadBuffer fills
 * commands_, gives ids to commands stored without one, builds by_id_ as sorted pairs of id and
 * list index, and puts the cursor on the header command. Execute goes on from the cursor, handing
 * commands to translators and following nextId until one waits, the script ends or a limit is met.
 * Id 0 means no command, and a cursor equal to the list's size means there is no current one.
 */
#include "talk/script_command_control.h"

#include <algorithm>

#include "core/debug_print.h"
#include "files/file.h"
#include "platform/kernel/kernel.h"

namespace LumoGameSDK4th::GameLibrary {

using Base::Auxiliary::DebugPrint;

CScriptCommandControl::CScriptCommandControl(IScriptTranslatorFactory* factory) : factory_(factory) {}

CScriptCommandControl::~CScriptCommandControl() = default;

void CScriptCommandControl::Clear() {
  commands_.clear();
  by_id_.clear();
  greatest_id_ = 0;
  used_ids_.reset();
  free_search_ = 0;
  cursor_ = 0;
  script_name_.clear();
  run_in_execute_.clear();
  time_limited_frames_ = 0;
}

bool CScriptCommandControl::Load(const char* file_name) {
  Clear();
  Base::File::CFile file;
  if (file_name == nullptr || !file.Load(file_name)) return false;
  std::vector<uint8_t> data(file.GetSize());
  // A short read shrinks the buffer, so LoadBuffer sees just the bytes that arrived.
  data.resize(file.Read(data.data(), 1, static_cast<uint32_t>(data.size())));
  file.Close();
  return LoadBuffer(file_name, data.data(), data.size());
}

bool CScriptCommandControl::LoadBuffer(const char* file_name, const uint8_t* data, size_t size) {
  Clear();
  if (data == nullptr || !advscript::HasMagic(data, size)) return false;

  uint32_t count = size >= advscript::kHeaderSize ? advscript::ReadU32(data + advscript::kMagicSize) : 0;
  if (size < advscript::kHeaderSize)
    DebugPrint("CScriptCommandControl::Load() ファイルが途中で切れています : %s (%zu バイト)", file_name, size);
  const uint8_t* p = data + std::min(size, advscript::kHeaderSize);
  const uint8_t* end = data + size;
  // The count comes from the file: no more commands than the bytes can hold.
  commands_.reserve(std::min<size_t>(count, static_cast<size_t>(end - p) / advscript::kMinEntrySize));
  // The ids as the file has them, by list index, since Appended replaces a stored 0.
  std::vector<uint32_t> stored_ids;
  stored_ids.reserve(commands_.capacity());

  advscript::StoredCommand stored;
  for (uint32_t i = 0; i < count; ++i) {
    if (!advscript::ReadStoredCommand(p, end, &stored)) {
      DebugPrint("CScriptCommandControl::Load() ファイルが途中で切れています : %s (%u / %u)", file_name, i, count);
      // A file cut short still loads: the commands read in full are kept and the result is true.
      break;
    }
    SCRIPT_COMMAND& command = commands_.emplace_back();
    command.id = stored.id;
    command.reservedA = stored.reservedA;
    command.reservedB = stored.reservedB;
    command.opcode = stored.opcode;
    std::copy(std::begin(stored.params), std::end(stored.params), command.params);
    command.nextId = stored.nextId;
    std::copy(std::begin(stored.jumpIds), std::end(stored.jumpIds), command.jumpIds);
    command.text = advscript::StoredValue(stored.text);
    for (int s = 0; s < advscript::kStringCount; ++s) command.strings[s] = advscript::StoredValue(stored.strings[s]);
    stored_ids.push_back(stored.id);
    Appended(commands_.size() - 1);
  }

  by_id_.reserve(commands_.size());
  // Equal ids sort by index, so FindById returns the earliest command with a shared id.
  for (size_t i = 0; i < commands_.size(); ++i) by_id_.emplace_back(commands_[i].id, static_cast<uint32_t>(i));
  std::sort(by_id_.begin(), by_id_.end());

  // References to ids that no command carries as stored point nowhere: an id given to a
  // command stored with 0 is not known to the file.
  auto is_known = [&](uint32_t id) {
    if (id == 0) return true;
    // An id can have two holders: stored ids 5, 0, 6 give the second command 6 as well. The loop
    // therefore looks for a holder that had the id in the file.
    auto [first, last] = EqualRange(id);
    for (size_t k = first; k < last; ++k)
      if (stored_ids[by_id_[k].second] == id) return true;
    return false;
  };
  for (SCRIPT_COMMAND& command : commands_) {
    if (!is_known(command.nextId)) command.nextId = 0;
    for (uint32_t& j : command.jumpIds)
      if (!is_known(j)) j = 0;
  }

  run_in_execute_.assign(commands_.size(), 0);
  // Needs the finished by_id_. Without a header command the cursor lands at the end and Execute
  // returns false.
  Jump(advscript::kHeaderId);
  script_name_ = file_name != nullptr ? file_name : "";
  return true;
}

uint32_t CScriptCommandControl::FreshId() {
  // One past the greatest id, but at least kFirstFreshId. At UINT32_MAX the sum would wrap to 0,
  // which means no command.
  if (greatest_id_ != UINT32_MAX) return std::max(greatest_id_, advscript::kFirstFreshId - 1) + 1;
  // Every id up to the top is taken by its greatest: the smallest free one from 3 instead.
  if (used_ids_ == nullptr) {
    used_ids_ = std::make_unique<std::set<uint32_t>>();
    for (const SCRIPT_COMMAND& c : commands_) used_ids_->insert(c.id);
    free_search_ = advscript::kFirstFreshId;
  }
  while (used_ids_->count(free_search_) != 0) ++free_search_;
  return free_search_;
}

void CScriptCommandControl::GiveFreshId(size_t index) {
  uint32_t id = FreshId();
  commands_[index].id = id;
  greatest_id_ = std::max(greatest_id_, id);
  // Once the set exists it must take each new id, or the next search would hand out the same one.
  if (used_ids_ != nullptr) used_ids_->insert(id);
}

void CScriptCommandControl::Appended(size_t index) {
  uint32_t id = commands_[index].id;
  if (id == 0) {
    GiveFreshId(index);
    return;
  }
  greatest_id_ = std::max(greatest_id_, id);
  if (used_ids_ != nullptr) used_ids_->insert(id);
}

std::pair<size_t, size_t> CScriptCommandControl::EqualRange(uint32_t id) const {
  // Index 0 makes the smallest pair with this id, so the bound is its first entry. The results are
  // positions in by_id_, not in commands_.
  auto first = std::lower_bound(by_id_.begin(), by_id_.end(), std::make_pair(id, uint32_t{0}));
  auto last = first;
  while (last != by_id_.end() && last->first == id) ++last;
  return {static_cast<size_t>(first - by_id_.begin()), static_cast<size_t>(last - by_id_.begin())};
}

SCRIPT_COMMAND* CScriptCommandControl::FindById(uint32_t id) {
  if (id == 0) return nullptr;
  auto it = std::lower_bound(by_id_.begin(), by_id_.end(), std::make_pair(id, uint32_t{0}));
  return it != by_id_.end() && it->first == id ? &commands_[it->second] : nullptr;
}

SCRIPT_COMMAND* CScriptCommandControl::Jump(uint32_t id) {
  SCRIPT_COMMAND* found = FindById(id);
  // An unknown id parks the cursor at the end, which stops the script.
  cursor_ = found != nullptr ? static_cast<size_t>(found - commands_.data()) : commands_.size();
  return found;
}

uint32_t CScriptCommandControl::GetCurrentId() {
  if (cursor_ >= commands_.size()) return 0;
  if (commands_[cursor_].id == 0) {
    // Not reached after a load, which gives every command an id; kept for a list changed since.
    GiveFreshId(cursor_);
    auto entry = std::make_pair(commands_[cursor_].id, static_cast<uint32_t>(cursor_));
    by_id_.insert(std::upper_bound(by_id_.begin(), by_id_.end(), entry), entry);
  }
  return commands_[cursor_].id;
}

bool CScriptCommandControl::Execute(uint32_t& last_id) {
  if (factory_ == nullptr || commands_.empty() || cursor_ >= commands_.size()) return false;
  // Not timeGetTime: a fixed-step clock stands still within a frame.
  const DWORD start = platform::ReadWorkClock();
  const uint32_t time_limited_before = std::exchange(time_limited_frames_, 0);
  // Commands run in this call are stamped with this number, so the stamps need no clearing per
  // frame. A 0 marks a command not run since the load, so on wrap-around the stamps are cleared
  // and 0 is skipped.
  if (++executes_ == 0) {
    std::fill(run_in_execute_.begin(), run_in_execute_.end(), 0);
    executes_ = 1;
  }
  for (int pass = 0;; ++pass) {
    if (cursor_ >= commands_.size()) return true;
    // Taken before translating: a translator may replace the whole list.
    uint32_t id = GetCurrentId();
    if (pass == kMaxCommandsPerExecute) {
      DebugPrint("CScriptCommandControl::Execute() 1フレームのコマンド数が上限を超えました : id %u", id);
      return true;
    }
    // After a frame the limit ended, any command may end the next, until one reaches a wait.
    const bool came_round = std::exchange(run_in_execute_[cursor_], executes_) == executes_;
    // The clock counts once a command comes round again, or from the start if the last call was
    // cut off by it. The unsigned difference stays right when the clock wraps.
    if ((came_round || time_limited_before != 0) && platform::ReadWorkClock() - start >= kTimeLimitMs) {
      // The cursor stays, so the next call goes on with this command.
      time_limited_frames_ = time_limited_before + 1;
      if (time_limited_before % kTimeLimitLineInterval == 0)
        DebugPrint("CScriptCommandControl::Execute() 1フレームの実行時間が上限を超えました : id %u (%d コマンド, %u フレーム連続)",
                   id, pass, time_limited_frames_);
      return true;
    }
    SCRIPT_COMMAND* command = &commands_[cursor_];
    // The header and an opcode without a translator keep this status, so they are passed over by
    // way of nextId.
    int status = kTranslateDoneGoOn;
    if (id != advscript::kHeaderId) {
      IScriptTranslator* translator = factory_->Create(static_cast<int32_t>(command->opcode));
      if (translator != nullptr) {
        status = translator->Translate(*command);
        factory_->Release(translator);
      } else {
        DebugPrint("CScriptCommandControl::Execute() IScriptTranslatorFactory::Create()に失敗");
      }
      // Read after Translate, so after a jump this is the target's id, or 0 at the end of the
      // list.
      last_id = GetCurrentId();
    }
    if (status == kTranslateDoneWait || status == kTranslateDoneGoOn) {
      // The advance is taken from the translated command, wherever the cursor went.
      const SCRIPT_COMMAND* from = FindById(id);
      if (Jump(from != nullptr ? from->nextId : 0) == nullptr) return true;
      if (status == kTranslateDoneGoOn) continue;
      return true;
    }
    if (status == kTranslateJumped) continue;
    // Any other status leaves the cursor where it is; if the translator did not move it, the same
    // command is translated again in the next call.
    return true;
  }
}

}  // namespace LumoGameSDK4th::GameLibrary
