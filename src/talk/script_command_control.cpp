#include "talk/script_command_control.h"

#include <algorithm>

#include "core/debug_print.h"
#include "files/file.h"

namespace LumoGameSDK4th::GameLibrary {

using Base::Auxiliary::DebugPrint;

CScriptCommandControl::CScriptCommandControl(IScriptTranslatorFactory* factory) : factory_(factory) {}

CScriptCommandControl::~CScriptCommandControl() = default;

void CScriptCommandControl::Clear() {
  commands_.clear();
  first_by_id_.clear();
  greatest_id_ = 0;
  cursor_ = 0;
  script_name_.clear();
}

bool CScriptCommandControl::Load(const char* file_name) {
  Clear();
  Base::File::CFile file;
  if (file_name == nullptr || !file.Load(file_name)) return false;
  std::vector<uint8_t> data(file.GetSize());
  data.resize(file.Read(data.data(), 1, static_cast<uint32_t>(data.size())));
  file.Close();
  return LoadBuffer(file_name, data.data(), data.size());
}

bool CScriptCommandControl::LoadBuffer(const char* file_name, const uint8_t* data, size_t size) {
  Clear();
  if (data == nullptr || !advscript::HasMagic(data, size)) return false;

  uint32_t count = size >= advscript::kHeaderSize ? advscript::ReadU32(data + advscript::kMagicSize) : 0;
  const uint8_t* p = data + std::min(size, advscript::kHeaderSize);
  const uint8_t* end = data + size;
  // The count comes from the file: reserve no more than the bytes can hold.
  size_t fits = static_cast<size_t>(end - p) / advscript::kMinEntrySize;
  commands_.reserve(std::min<size_t>(count, fits));
  first_by_id_.reserve(std::min<size_t>(count, fits));
  std::vector<uint32_t> known;
  known.reserve(std::min<size_t>(count, fits));

  advscript::StoredCommand stored;
  for (uint32_t i = 0; i < count; ++i) {
    if (!advscript::ReadStoredCommand(p, end, &stored)) {
      DebugPrint("CScriptCommandControl::Load() ファイルが途中で切れています : %s (%u / %u)", file_name, i, count);
      break;
    }
    auto command = std::make_unique<SCRIPT_COMMAND>();
    command->id = stored.id;
    command->reservedA = stored.reservedA;
    command->reservedB = stored.reservedB;
    command->opcode = stored.opcode;
    std::copy(std::begin(stored.params), std::end(stored.params), command->params);
    command->nextId = stored.nextId;
    std::copy(std::begin(stored.jumpIds), std::end(stored.jumpIds), command->jumpIds);
    command->text = advscript::StoredValue(stored.text);
    for (int s = 0; s < advscript::kStringCount; ++s) command->strings[s] = advscript::StoredValue(stored.strings[s]);
    known.push_back(stored.id);  // as stored: fresh ids are not known to the file
    Append(std::move(command));
  }

  // References to ids that no stored command carries point nowhere.
  std::sort(known.begin(), known.end());
  auto is_known = [&known](uint32_t id) { return std::binary_search(known.begin(), known.end(), id); };
  for (auto& command : commands_) {
    if (!is_known(command->nextId)) command->nextId = 0;
    for (uint32_t& j : command->jumpIds)
      if (!is_known(j)) j = 0;
  }

  Jump(advscript::kHeaderId);
  script_name_ = file_name != nullptr ? file_name : "";
  return true;
}

uint32_t CScriptCommandControl::FreshId() const {
  if (greatest_id_ != UINT32_MAX) return std::max(greatest_id_, advscript::kFirstFreshId - 1) + 1;
  // Every id up to the top is taken by its greatest: the smallest free one instead.
  uint32_t id = advscript::kFirstFreshId;
  while (first_by_id_.count(id) != 0) ++id;
  return id;
}

void CScriptCommandControl::GiveFreshId(size_t index) {
  uint32_t id = FreshId();
  commands_[index]->id = id;
  first_by_id_.emplace(id, index);
  greatest_id_ = std::max(greatest_id_, id);
}

void CScriptCommandControl::Append(std::unique_ptr<SCRIPT_COMMAND> command) {
  commands_.push_back(std::move(command));
  size_t index = commands_.size() - 1;
  uint32_t id = commands_[index]->id;
  if (id == 0) {
    GiveFreshId(index);
    return;
  }
  first_by_id_.emplace(id, index);  // keeps the first of duplicates
  greatest_id_ = std::max(greatest_id_, id);
}

SCRIPT_COMMAND* CScriptCommandControl::FindById(uint32_t id) {
  if (id == 0) return nullptr;
  auto it = first_by_id_.find(id);
  return it == first_by_id_.end() ? nullptr : commands_[it->second].get();
}

SCRIPT_COMMAND* CScriptCommandControl::Jump(uint32_t id) {
  auto it = id == 0 ? first_by_id_.end() : first_by_id_.find(id);
  cursor_ = it == first_by_id_.end() ? commands_.size() : it->second;
  return GetCurrentCommand();
}

uint32_t CScriptCommandControl::GetCurrentId() {
  if (cursor_ >= commands_.size()) return 0;
  if (commands_[cursor_]->id == 0) GiveFreshId(cursor_);
  return commands_[cursor_]->id;
}

bool CScriptCommandControl::Execute(uint32_t& last_id) {
  if (factory_ == nullptr || commands_.empty() || cursor_ >= commands_.size()) return false;
  for (int pass = 0;; ++pass) {
    if (cursor_ >= commands_.size()) return true;
    // Taken before translating: a translator may replace the whole list.
    uint32_t id = GetCurrentId();
    if (pass == kMaxCommandsPerExecute) {
      DebugPrint("CScriptCommandControl::Execute() 1フレームのコマンド数が上限を超えました : id %u", id);
      return true;
    }
    SCRIPT_COMMAND* command = commands_[cursor_].get();
    int status = kTranslateDoneGoOn;
    if (id != advscript::kHeaderId) {
      IScriptTranslator* translator = factory_->Create(static_cast<int32_t>(command->opcode));
      if (translator != nullptr) {
        status = translator->Translate(*command);
        factory_->Release(translator);
      } else {
        DebugPrint("CScriptCommandControl::Execute() IScriptTranslatorFactory::Create()に失敗");
      }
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
    return true;
  }
}

}  // namespace LumoGameSDK4th::GameLibrary
