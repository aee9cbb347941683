/*
 * Reads the play-view list into one vector of entries per group and hands entries out by group and
 * index. Load takes the text from a file and Parse from memory; both empty the groups first and
 * then share ReadPlayViewLines. That function files each line under its group, using
 * ParsePlayViewDecimal to reject bad numbers.
 */
#include "game/menus/play_view_list.h"

#include <cerrno>
#include <cstdlib>

#include "core/debug_print.h"
#include "files/script_reader.h"
#include "game/game_common.h"

namespace {

void ReadPlayViewLines(LumoGameSDK4th::Base::File::CScriptReader& reader, std::vector<PlayViewListEntry>* groups);

}  // namespace

// Accepts an optional sign and digits only, since strtoll alone would read "12x" as 12. On failure
// *value is left as it was.
bool ParsePlayViewDecimal(const std::string& token, int32_t* value) {
  if (token.empty()) return false;
  size_t i = (token[0] == '-' || token[0] == '+') ? 1 : 0;
  if (i == token.size()) return false;
  for (size_t k = i; k < token.size(); ++k) {
    if (token[k] < '0' || token[k] > '9') return false;
  }
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(token.c_str(), &end, 10);
  // 3000000000 fits long long but not int32_t, so the range is tested as well as errno.
  if (errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

void CPlayViewList::Clear() {
  for (auto& g : groups_) g.clear();
}

bool CPlayViewList::Load(bool content_override) {
  Clear();
  const char* path = content_override ? "sys_1\\cfg\\play_view2.ini" : "cfg\\play_view2.ini";
  LumoGameSDK4th::Base::File::CScriptReader reader;
  if (!reader.Load(path)) {
    GameSdk::Aux::DebugPrint("CPlayViewScene : 一覧を読み込めません : %s", path);
    return false;
  }
  ReadPlayViewLines(reader, groups_);
  int total = 0;
  for (const auto& g : groups_) total += static_cast<int>(g.size());
  // An empty list is only reported; Load still returns true.
  if (total == 0) GameSdk::Aux::DebugPrint("CPlayViewScene : 一覧が空です : %s", path);
  return true;
}

void CPlayViewList::Parse(const char* text, uint32_t length) {
  Clear();
  LumoGameSDK4th::Base::File::CScriptReader reader;
  reader.SetBuffer(text, length);
  ReadPlayViewLines(reader, groups_);
}

int CPlayViewList::GetCount(int group) const {
  return group >= 0 && group < kGroups ? static_cast<int>(groups_[group].size()) : 0;
}

// GetCount gives 0 for a group out of range, so one test covers both arguments. The pointer holds
// until the next Clear, Load or Parse.
const PlayViewListEntry* CPlayViewList::GetEntry(int group, int index) const {
  if (index < 0 || index >= GetCount(group)) return nullptr;
  return &groups_[group][static_cast<size_t>(index)];
}

namespace {

void ReadPlayViewLines(LumoGameSDK4th::Base::File::CScriptReader& reader, std::vector<PlayViewListEntry>* groups) {
  std::string t[10];
  while (reader.ReadTokens(t, 10)) {
    if (t[0].empty()) continue;
    int32_t group = 0;
    PlayViewListEntry entry;
    // A group outside the list, or a group or step that is not a number, would file the entry
    // under a wrong tab or replay a wrong step: such a line is left out.
    if (!ParsePlayViewDecimal(t[0], &group) || (!t[3].empty() && !ParsePlayViewDecimal(t[3], &entry.step))) {
      GameSdk::Aux::DebugPrint("CPlayViewScene : 数値でない行を飛ばします : %s %s", t[0].c_str(), t[3].c_str());
      continue;
    }
    if (group < 0 || group >= CPlayViewList::kGroups) {
      GameSdk::Aux::DebugPrint("CPlayViewScene : グループが範囲外です : %d", group);
      continue;
    }
    entry.thumbnail = t[1];
    entry.text = t[2];
    // Fields 4 to 6 are the scripts; fields 7 to 9 are read but not used.
    for (int i = 0; i < 3; ++i) entry.scripts[static_cast<size_t>(i)] = t[4 + i];
    groups[group].push_back(std::move(entry));
  }
}

}  // namespace
