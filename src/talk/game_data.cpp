/*
 * Holds one save slot's play state in memory and moves it to and from a file. Serialize walks the
 * members in one fixed order and serves both directions: Save runs it on a writing archive, Load
 * on a reading one and then on a second writing one that measures what came in. Load leaves either
 * a record that passed its checks or a cleared one. The string and int blocks get their sizes in
 * the constructor, and the code here relies on those sizes staying as they are.
 */
#include "talk/game_data.h"

#include <algorithm>

#include "core/debug_print.h"
#include "core/name_check.h"
#include "core/utility.h"
#include "platform/kernel/files.h"
#include "talk/talk_file_trace.h"

namespace LumoGameSDK4th::GameLibrary {

namespace {
// A scene entry is stored in 12 bytes at the least: its kind and two empty strings.
constexpr uint32_t kMinSceneEntrySize = 12;
}  // namespace

// The block sizes are set once here. Clear then empties the values in place, because Serialize
// stores no count for these four blocks and expects them at full length.
CGameData::CGameData()
    : scenarioStrings(kScenarioStringCount),
      systemStrings(kSystemStringCount),
      scenarioInts(kScenarioIntCount),
      systemInts(kSystemIntCount),
      talk(std::make_unique<TalkManagerData>()) {
  Clear();
}

CGameData::~CGameData() = default;

void CGameData::Clear() {
  saved = false;
  caption.clear();
  for (std::string& s : scenarioStrings) s.clear();
  for (std::string& s : systemStrings) s.clear();
  std::fill(scenarioInts.begin(), scenarioInts.end(), 0);
  std::fill(systemInts.begin(), systemInts.end(), 0);
  talk->Clear();
  scenes.clear();
}

bool CGameData::Save(const char* file_name, bool stamp) {
  if (file_name == nullptr || *file_name == '\0') return false;
  std::string folder, name;
  Base::Auxiliary::SplitDirectoryAndFileName(file_name, &folder, &name);
  if (!folder.empty()) Base::Auxiliary::CreateDirectoryTree(folder);
  // Set before Serialize so that the mark and the stamp go into the file; both stay set in memory
  // even when the write then fails.
  saved = true;
  if (stamp) {
    Base::Auxiliary::GetLocalDateTime(&systemInts[0], &systemInts[1], &systemInts[2], &systemInts[3], &systemInts[4],
                                      &systemInts[5]);
  }
  Base::File::CArchive archive(true);
  Serialize(archive);
  // The same limit as in Load, so a record too big to be read back does not replace the file
  // already there: the return comes before that file is touched.
  if (archive.GetBuffer().size() > kMaxFileSize) {
    Base::Auxiliary::DebugPrint("CGameData::Save() 大きすぎて書けません : %s", file_name);
    return false;
  }
  return archive.Save(file_name);
}

// Reads straight into this record, so its old contents are lost even when loading fails. A caller
// that must keep them can load into a second CGameData and copy it over with Assign.
bool CGameData::Load(const char* file_name) {
  using Base::File::ArchiveLoadResult;
  Base::File::CArchive archive(false);
  const ArchiveLoadResult result = archive.LoadChecked(file_name, kMaxFileSize);
  if (result != ArchiveLoadResult::kLoaded) {
    // A slot that was never saved is routine; a file that is there but does not unpack is not.
    if (file_name != nullptr && result == ArchiveLoadResult::kMissing) {
      TalkFileTrace("CGameData::Load() ファイルがありません : %s", file_name);
    } else if (result == ArchiveLoadResult::kDamaged) {
      Base::Auxiliary::DebugPrint("CGameData::Load() ファイルが壊れています : %s", file_name);
    } else if (file_name != nullptr) {
      Base::Auxiliary::DebugPrint("CGameData::Load() ファイルが読めません (%s) : %s",
                                  Base::File::DescribeArchiveLoad(result), file_name);
    }
    Clear();
    return false;
  }
  Serialize(archive);
  // Values past the end read as zeros: a record that would store longer than the bytes there
  // were was cut short, and half a record is no save: it is unreadable, like a broken file.
  Base::File::CArchive measure(true);
  Serialize(measure);
  // Only a longer measure is refused: 500,000 unpacked bytes whose record measures 499,990 have
  // ten bytes left over and pass.
  if (measure.GetBuffer().size() > archive.GetBuffer().size()) {
    Base::Auxiliary::DebugPrint("CGameData::Load() ファイルが途中で切れています : %s", file_name);
    Clear();
    return false;
  }
  // Every file a save names is opened when it is restored (scripts, pictures, sounds, voices):
  // a save naming one outside the game folder is refused whole, like a broken one.
  if (const std::string* outside = FindNameOutsideFolder()) {
    // Printed before Clear, because outside points at a string inside the record that Clear is
    // about to wipe.
    Base::Auxiliary::DebugPrint("CGameData::Load() ゲームの外のファイルを指しています : %s : %s", file_name,
                                outside->c_str());
    Clear();
    return false;
  }
  return true;
}

// The returned pointer refers into the record and holds only until the record changes. A new
// member that names a file needs its own check here, or Load would accept it unchecked.
const std::string* CGameData::FindNameOutsideFolder() const {
  const std::string* outside = nullptr;
  auto check = [&outside](const std::string& name) {
    if (outside == nullptr && !Base::Auxiliary::IsNameInsideFolder(name)) outside = &name;
  };
  check(talk->scriptName);
  for (const SceneEntry& entry : scenes) check(entry.scriptFile);
  for (const TalkCgImageManagerData::GraphicsData& layer : talk->pictures.layers) {
    check(layer.fileName);
    for (const std::string& name : layer.particleInfo.pictureNames) check(name);
  }
  for (const TalkSoundManagerData::SOUND_DATA& sound : talk->sounds.sounds) check(sound.file);
  check(talk->messages.current.voiceFile);
  for (const MSG_INFO& message : talk->messages.log) check(message.voiceFile);
  for (const std::string& name : talk->choices.files) check(name);
  return outside;
}

// Copies into the existing talk object instead of replacing it, so the two records share nothing
// and pointers to this talk object stay valid.
void CGameData::Assign(const CGameData& other) {
  scenarioStrings = other.scenarioStrings;
  systemStrings = other.systemStrings;
  systemInts = other.systemInts;
  scenarioInts = other.scenarioInts;
  saved = other.saved;
  caption = other.caption;
  talk->Assign(*other.talk);
  if (&other != this) scenes = other.scenes;
}

// The order of these calls is the file format. Moving one, or changing a block's count constant,
// makes existing files read into the wrong members.
void CGameData::Serialize(IArchive& archive) {
  archive.Transfer(saved);
  archive.Transfer(caption);
  for (std::string& s : scenarioStrings) archive.Transfer(s);
  for (std::string& s : systemStrings) archive.Transfer(s);
  // The system ints are stored before the scenario ints.
  for (int32_t& v : systemInts) archive.Transfer(v);
  for (int32_t& v : scenarioInts) archive.Transfer(v);
  archive.Transfer(*talk);
  // The stack's length varies, so it goes through TransferList instead of a plain loop. A field
  // added to this lambda also raises kMinSceneEntrySize.
  TransferList(archive, scenes, kMinSceneEntrySize, CountForm::kUnsigned, [&archive](SceneEntry& entry) {
    archive.Transfer(entry.kind);
    archive.Transfer(entry.scriptFile);
    archive.Transfer(entry.function);
  });
}

// The strings must not refer to entries of the stack itself, since those are destroyed before the
// new entry is built.
void CGameData::ResetSceneStack(int32_t kind, const std::string& script_file, const std::string& function) {
  scenes.clear();
  PushScene(kind, script_file, function);
}

// Pushing may move the entries in memory, so a pointer from GetTopScene must be fetched again
// afterwards.
void CGameData::PushScene(int32_t kind, const std::string& script_file, const std::string& function) {
  scenes.push_back(SceneEntry{kind, script_file, function});
}

void CGameData::PopScene() {
  if (!scenes.empty()) scenes.pop_back();
}

std::string CGameData::GetScenarioString(int index) const { return ReadBlock(scenarioStrings, index); }
bool CGameData::SetScenarioString(int index, const std::string& value) {
  return WriteBlock(scenarioStrings, index, value);
}
std::string CGameData::GetSystemString(int index) const { return ReadBlock(systemStrings, index); }
bool CGameData::SetSystemString(int index, const std::string& value) { return WriteBlock(systemStrings, index, value); }
int32_t CGameData::GetScenarioInt(int index) const { return ReadBlock(scenarioInts, index); }
bool CGameData::SetScenarioInt(int index, int32_t value) { return WriteBlock(scenarioInts, index, value); }
int32_t CGameData::GetSystemInt(int index) const { return ReadBlock(systemInts, index); }
bool CGameData::SetSystemInt(int index, int32_t value) { return WriteBlock(systemInts, index, value); }

}  // namespace LumoGameSDK4th::GameLibrary
