// The play state a save slot holds: the scenario's and the system's script variables, the
// talk scene's record and the stack of scripted scenes to return to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "talk/archive_list.h"
#include "talk/talk_manager_data.h"

namespace LumoGameSDK4th::GameLibrary {

class CGameData : public ISerialize {
 public:
  static constexpr int kScenarioStringCount = 1000;
  static constexpr int kSystemStringCount = 10000;
  static constexpr int kScenarioIntCount = 10000;
  static constexpr int kSystemIntCount = 10000;
  // The largest record file unpacks to; a larger one is refused before it is unpacked.
  static constexpr uint32_t kMaxFileSize = 16u << 20;

  struct SceneEntry {
    int32_t kind = 0;  // a scene kind of the scripted scene framework
    std::string scriptFile;
    std::string function;
  };

  CGameData();
  CGameData(const CGameData&) = delete;
  CGameData& operator=(const CGameData&) = delete;
  ~CGameData() override;

  void Clear();
  // Sets the saved mark and, with stamp, the local date and time in system ints 0-5, then
  // writes the record; false when the file cannot be written (the previous file then stays).
  bool Save(const char* file_name, bool stamp);
  // False, with the record cleared, when the file is missing, unreadable, damaged, too large,
  // or names a file outside the game folder.
  bool Load(const char* file_name);
  // The first file name the record holds (scripts, pictures, sounds, voices) that would lead
  // out of the folder it is joined to; null when there is none.
  const std::string* FindNameOutsideFolder() const;
  void Assign(const CGameData& other);
  void Serialize(IArchive& archive) override;

  void ResetSceneStack(int32_t kind, const std::string& script_file, const std::string& function);
  void PushScene(int32_t kind, const std::string& script_file, const std::string& function);
  // Removes the last entry; nothing when the stack is empty.
  void PopScene();
  void ClearSceneStack() { scenes.clear(); }
  // The last entry, null when the stack is empty.
  SceneEntry* GetTopScene() { return scenes.empty() ? nullptr : &scenes.back(); }

  // The script natives' access: an index outside its block reads 0 or empty and is not written.
  std::string GetScenarioString(int index) const;
  bool SetScenarioString(int index, const std::string& value);
  std::string GetSystemString(int index) const;
  bool SetSystemString(int index, const std::string& value);
  int32_t GetScenarioInt(int index) const;
  bool SetScenarioInt(int index, int32_t value);
  int32_t GetSystemInt(int index) const;
  bool SetSystemInt(int index, int32_t value);

  bool saved = false;
  std::string caption;
  std::vector<std::string> scenarioStrings;
  std::vector<std::string> systemStrings;
  std::vector<int32_t> scenarioInts;
  std::vector<int32_t> systemInts;  // 0-5: the save date and time when stamped
  std::unique_ptr<TalkManagerData> talk;
  std::vector<SceneEntry> scenes;  // in push order
};

}  // namespace LumoGameSDK4th::GameLibrary
