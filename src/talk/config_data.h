// What the player's installation keeps across save slots: the user settings, the game-wide
// script values, the gallery, replay and music marks and the read-line record; and the
// read-only lists of the galleries and of the voice types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "talk/archive_list.h"
#include "talk/script_read_checker.h"

namespace LumoGameSDK4th::GameLibrary {

class CConfigData;

class INotifyUpdateConfig {
 public:
  virtual void OnUpdateConfig(CConfigData& config) = 0;
  virtual ~INotifyUpdateConfig() = default;
};

// Settings block indices the SDK and the game read.
enum ConfigIndex : int {
  kConfigDisplayMode = 0,
  kConfigScreenEffects = 1,
  kConfigScriptWaits = 2,
  kConfigTextSpeed = 4,
  kConfigAutoSpeed = 5,
  kConfigWindowOpacity = 6,
  kConfigReadOnlySkip = 7,
  kConfigMusicVolume = 8,
  kConfigEffectVolume = 9,
  kConfigVoiceVolume = 10,
  kConfigRightButton = 11,
  kConfigEffectSpeed = 12,
  kConfigButtonEffects = 13,
  kConfigConfirmations = 14,
  kConfigVoiceCut = 24,
  kConfigVoiceCut2 = 25,
  kConfigWindowSize = 50,
  kConfigWindowSizeChosen = 51,
  kConfigWindowAspect = 52,
  kConfigWindowWidthClass = 53,
  kConfigVoiceTypeVolume = 100,  // + voice type
  kConfigSecondVoiceVolume = 199,
};

// The values a setting allows: low..high, or, when `values` is not null, only the `count` values
// listed. A value read from cfg.sav outside them is brought back (clamped to the range, or the
// default for a list); settings without an entry take any value. The configuration screens use
// the same table for their sliders and switches.
struct ConfigSettingRange {
  int first;  // first and last index the entry covers
  int last;
  int32_t low;
  int32_t high;
  const int32_t* values = nullptr;
  int count = 0;
};

class CConfigData : public ISerialize {
 public:
  static constexpr int kSettingCount = 1000;
  static constexpr int kGlobalDataCount = 10000;
  static constexpr int kGlobalStringCount = 1000;
  static constexpr int kCgSeenCount = 10000;
  static constexpr int kPlayViewMarkCount = 1000;
  static constexpr int kSoundHeardCount = 1000;
  // Global data with fixed uses.
  static constexpr int kGlobalResetMark = 3;
  static constexpr int kGlobalContentOverride = 6;
  // Picture list groups the reader takes; a set of another group is left out with a line.
  static constexpr int kMaxCgGroup = 999;
  // The largest cfg.sav unpacks to (61,000 integers and 1,000 texts); a larger one is refused
  // before it is unpacked.
  static constexpr uint32_t kMaxFileSize = 16u << 20;

  struct CgPicture {
    int32_t key = 0;  // group x 1000 + running number within the group
    std::string file1;
    std::string file2;  // may be empty
  };
  struct CgSet {
    int32_t group = 0;
    std::string texts[4];  // tokens 2-5 of the "#p" line
    std::vector<CgPicture> pictures;
  };
  struct PlayViewEntry {
    int32_t number = 0;  // running number in the file
    int32_t page = 0;
    std::string texts[2];
  };
  struct SoundEntry {
    std::string fileName;
    std::string buttonPicture;
    std::string caption;
    int32_t grid[2] = {};    // columns, rows
    int32_t cells[10] = {};  // five column, row pairs
  };
  struct VoiceTypeEntry {
    int32_t type = 0;
    std::vector<std::string> prefixes;
  };

  // Reads the four list files and the frame rate; the blocks get their values from Load
  // (or, for an editing copy, from Assign).
  CConfigData();
  ~CConfigData() override;
  CConfigData(const CConfigData&) = delete;
  CConfigData& operator=(const CConfigData&) = delete;

  // "\save\cfg.sav" and "\save\read.sav" of the per-user data folder. False when cfg.sav is
  // missing, unreadable or damaged; every block is then reset, and read.sav is read all the same.
  bool Load();
  // Writes read.sav, then cfg.sav; the result of writing cfg.sav. A file that was there but
  // could not be read at the last Load is never written over (false for cfg.sav).
  bool Save();
  void SetDefault();
  void Reset();
  // Copies the six stored blocks; lists, listeners, sizes, frame rate and the read record stay.
  void Assign(const CConfigData& other);
  void Serialize(IArchive& archive) override;
  void UpdateScreenSize();

  void AddListener(INotifyUpdateConfig* listener);
  void RemoveListener(INotifyUpdateConfig* listener);
  // Tells every listener in order; one added meanwhile is told in the same walk, one removed
  // meanwhile is not told any more.
  void NotifyUpdate();

  int GetCgGroupNum() const;
  int GetCgCountInGroup(int group) const;
  const CgSet* GetCgEntry(int group, int i) const;
  void SetCgSeen(const std::string& file);
  int GetPlayViewCountInPage(int page) const;
  std::string GetSoundFileName(int n) const;
  std::string GetSoundCaption(int n) const;
  void SetSoundHeard(const std::string& file);
  bool IsNoSoundHeard() const;
  int GetVoiceType(const std::string& path) const;
  // The volume setting of a voice type; a type whose setting lies outside the block counts as
  // type 0.
  int32_t GetVoiceTypeVolume(int type) const;

  // Block access by index, as the script natives ask: outside the block a read gives 0 or
  // empty and a write does nothing (false).
  int32_t GetSetting(int index) const;
  bool SetSetting(int index, int32_t value);
  int32_t GetGlobalData(int index) const;
  bool SetGlobalData(int index, int32_t value);
  std::string GetGlobalString(int index) const;
  bool SetGlobalString(int index, const std::string& value);
  int32_t GetCgSeenMark(int key) const;
  bool SetCgSeenMark(int key, int32_t value);
  int32_t GetPlayViewMark(int index) const;
  bool SetPlayViewMark(int index, int32_t value);
  int32_t GetSoundHeardMark(int index) const;
  bool SetSoundHeardMark(int index, int32_t value);

  int32_t GetScreenWidth() const { return screen_width_; }
  int32_t GetScreenHeight() const { return screen_height_; }
  void SetScreenSize(int32_t width, int32_t height) {
    screen_width_ = width;
    screen_height_ = height;
  }
  int32_t GetFrameRate() const { return frame_rate_; }

  const std::vector<CgSet>& GetCgSets() const { return cg_sets_; }
  const std::vector<PlayViewEntry>& GetPlayViewEntries() const { return play_view_entries_; }
  const std::vector<SoundEntry>& GetSoundEntries() const { return sound_entries_; }
  const std::vector<VoiceTypeEntry>& GetVoiceTypes() const { return voice_types_; }
  CScriptReadChecker& GetReadChecker() { return read_checker_; }

  // The entry of the settings table that covers this index, or null.
  static const ConfigSettingRange* FindSettingRange(int index);
  // The value brought into the setting's range (the default for a value a list does not hold).
  static int32_t BringIntoRange(int index, int32_t value);
  // The frame rate a game may set in "FPS"; outside it the nearer end counts.
  static constexpr int32_t kMaxFrameRate = 1000;

  static std::string GetConfigFilePath();
  static std::string GetReadFilePath();

 private:
  void UpdateContentOverride();
  void _CheckSettings();
  void _ReadFrameRate();
  void ReadCgList();
  void ReadPlayViewList();
  void ReadSoundList();
  void ReadVoiceTypes();

  std::vector<int32_t> settings_;
  std::vector<int32_t> global_data_;
  std::vector<std::string> global_strings_;
  int32_t screen_width_ = 0;
  int32_t screen_height_ = 0;
  int32_t frame_rate_ = 0;
  std::vector<int32_t> cg_seen_;
  std::vector<int32_t> play_view_marks_;
  std::vector<int32_t> sound_heard_;
  std::vector<INotifyUpdateConfig*> listeners_;
  int notifying_ = 0;  // depth of NotifyUpdate walks; removals meanwhile leave a null
  // Files there at the last Load that could not be read: kept as they are.
  bool keep_config_file_ = false;
  bool keep_read_file_ = false;
  // What a newer version stored in cfg.sav past this version's record, as the last Load read
  // it: written back unchanged, so a return to the newer version finds it.
  std::vector<uint8_t> newer_tail_;
  CScriptReadChecker read_checker_;
  std::vector<CgSet> cg_sets_;
  std::vector<PlayViewEntry> play_view_entries_;
  std::vector<SoundEntry> sound_entries_;
  std::vector<VoiceTypeEntry> voice_types_;
};

}  // namespace LumoGameSDK4th::GameLibrary
