/*
 * Holds the settings, script globals and gallery marks in fixed blocks, beside lists read from ini
 * files by the constructor. Load fills the blocks through Serialize, then brings settings into
 * range, or resets everything when the file cannot be used whole. It also records whether a file
 * must be kept and which trailing bytes were not understood; Save relies on both, so Load should
 * come first. Serialize serves both directions and thereby defines the file layout. Changing a
 * value does not tell the listeners: that takes a separate NotifyUpdate.
 */
#include "talk/config_data.h"

#include <algorithm>

#include "app/app_initializer.h"
#include "core/debug_print.h"
#include "core/utility.h"
#include "files/script_reader.h"
#include "platform/kernel/files.h"

namespace LumoGameSDK4th::GameLibrary {

namespace Aux = Base::Auxiliary;
using Base::File::CScriptReader;

namespace {

// The kind must match as well as the name: a plain file where a folder is wanted counts as absent.
bool Exists(const std::string& path, bool folder) {
  DWORD a = GetFileAttributesA(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  return ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

struct SizeMode {
  int32_t mode, width, height;
};
// Settings whose valid values have gaps. The counts 4, 7 and 6 in kSettingRanges must equal these
// array lengths, since the search trusts them.
constexpr int32_t kDisplayModes[] = {0, 16, 24, 32};
constexpr int32_t kWindowSizeModes[] = {-1, 0, 1, 2, 10, 11, 12};
constexpr int32_t kChosenSizeModes[] = {0, 1, 2, 10, 11, 12};

// A row covers the indexes first to last, both included, and the first matching row wins. With a
// value list the list alone decides and low and high are not consulted. An index in no row is left
// unrestricted.
constexpr ConfigSettingRange kSettingRanges[] = {
    {kConfigDisplayMode, kConfigDisplayMode, 0, 32, kDisplayModes, 4},
    {kConfigScreenEffects, kConfigScriptWaits, 0, 1},
    {kConfigTextSpeed, kConfigWindowOpacity, 0, 100},
    {kConfigReadOnlySkip, kConfigReadOnlySkip, 0, 1},
    {kConfigMusicVolume, kConfigVoiceVolume, 0, 100},
    {kConfigRightButton, kConfigRightButton, 0, 4},
    {kConfigEffectSpeed, kConfigEffectSpeed, 0, 200},
    {kConfigButtonEffects, kConfigConfirmations, 0, 1},
    {20, 21, 0, 1},  // key assignment, voices on
    {kConfigVoiceCut, kConfigVoiceCut2, 0, 1},
    {30, 30, 0, 1},  // start-up screen
    {35, 35, 0, 4},  // title sub-menu mark
    {kConfigWindowSize, kConfigWindowSize, -1, 12, kWindowSizeModes, 7},
    {kConfigWindowSizeChosen, kConfigWindowSizeChosen, 0, 12, kChosenSizeModes, 6},
    {kConfigWindowAspect, kConfigWindowAspect, 0, 1},
    {kConfigWindowWidthClass, kConfigWindowWidthClass, 0, 2},
    {60, 60, 0, 100},  // music-room volume
    {kConfigVoiceTypeVolume, kConfigSecondVoiceVolume, 0, 100},
    {200, 200, 0, 3},  // voice preset
};

struct SettingDefault {
  int index;
  int32_t value;
};
// Settings not listed here default to 0, apart from the voice-type volumes, which DefaultSetting
// answers before it searches this table.
constexpr SettingDefault kSettingDefaults[] = {
    {1, 1},  {2, 1},  {3, 0},   {4, 50},  {5, 50},  {6, 100}, {7, 0},  {8, 60},  {9, 60},  {10, 80},
    {11, 0}, {12, 100}, {13, 1}, {14, 1}, {15, 2},  {20, 0},  {21, 1}, {24, 1},  {25, 0},  {30, 1},
    {35, 0}, {36, 0},  {50, -1}, {51, 0}, {52, 0},  {53, 0},  {60, 60}, {kConfigSecondVoiceVolume, 80}};

int32_t DefaultSetting(int index) {
  // The end is excluded: the second voice volume has its own default of 80 in the table, while the
  // volumes before it get 100.
  if (index >= kConfigVoiceTypeVolume && index < kConfigSecondVoiceVolume) return 100;
  for (const SettingDefault& d : kSettingDefaults) {
    if (d.index == index) return d.value;
  }
  return 0;
}

// The permitted window size -1 has no row here, so UpdateScreenSize then leaves the width and
// height as they were.
constexpr SizeMode kSizeModes[] = {{0, 1280, 720},  {1, 1024, 576},  {2, 800, 450},
                                   {10, 1280, 960}, {11, 1024, 768}, {12, 800, 600}};

}  // namespace

// The blocks get their full size here and start as zeros or empty strings. The default settings
// are not applied yet: that happens in SetDefault, or in Load when it has to reset.
CConfigData::CConfigData()
    : settings_(kSettingCount),
      global_data_(kGlobalDataCount),
      global_strings_(kGlobalStringCount),
      cg_seen_(kCgSeenCount),
      play_view_marks_(kPlayViewMarkCount),
      sound_heard_(kSoundHeardCount) {
  // Must come before ReadCgList, which picks its list file by the flag set here.
  UpdateContentOverride();
  ReadCgList();
  ReadPlayViewList();
  ReadSoundList();
  ReadVoiceTypes();
  _ReadFrameRate();
}

void CConfigData::_ReadFrameRate() {
  const int32_t fps = Base::AppFrame::GetInitializerInt("FPS");
  // A negative rate becomes 0 and one above the limit becomes the limit; the message appears only
  // when the value had to change.
  frame_rate_ = std::clamp<int32_t>(fps, 0, kMaxFrameRate);
  if (frame_rate_ != fps) Aux::DebugPrint("CConfigData FPS が範囲外です : %d -> %d", fps, frame_rate_);
}

const ConfigSettingRange* CConfigData::FindSettingRange(int index) {
  for (const ConfigSettingRange& r : kSettingRanges) {
    if (r.first <= index && index <= r.last) return &r;
  }
  return nullptr;
}

// A value outside a plain range moves to the nearest end: a music volume of 150 becomes 100. Where
// a list applies there is no nearest value, so an unlisted one, such as display mode 8, gives the
// setting's default.
int32_t CConfigData::BringIntoRange(int index, int32_t value) {
  const ConfigSettingRange* r = FindSettingRange(index);
  if (r == nullptr) return value;
  if (r->values == nullptr) return std::clamp(value, r->low, r->high);
  if (std::find(r->values, r->values + r->count, value) != r->values + r->count) return value;
  return DefaultSetting(index);
}

// Every setting read from a file is brought into its range: the talk system and the screens
// count on it (a text speed of 2^31 would run the text that many times a frame).
void CConfigData::_CheckSettings() {
  for (int i = 0; i < kSettingCount; ++i) {
    const int32_t value = settings_[static_cast<size_t>(i)];
    const int32_t fixed = BringIntoRange(i, value);
    if (fixed == value) continue;
    Aux::DebugPrint("CConfigData::Load() 設定値が範囲外です : %d = %d -> %d", i, value, fixed);
    settings_[static_cast<size_t>(i)] = fixed;
  }
}

CConfigData::~CConfigData() = default;

std::string CConfigData::GetConfigFilePath() {
  return Aux::GetUserDataPath("save\\cfg.sav");
}

std::string CConfigData::GetReadFilePath() {
  return Aux::GetUserDataPath("save\\read.sav");
}

void CConfigData::UpdateContentOverride() {
  // Looked up beside the program, not in whatever folder it was started from.
  std::string folder = Aux::GetModuleDirectory();
  bool found = Exists(folder + "\\sys_1.pak", false) || Exists(folder + "\\sys_1", true);
  // The whole slot is replaced, so a value loaded from the file or written by a script does not
  // survive this call.
  global_data_[kGlobalContentOverride] = found ? 1 : 0;
}

// True only when the config file was read whole. On false the blocks hold defaults, though the
// read marks may still have loaded, as their outcome does not affect the result.
bool CConfigData::Load() {
  using Base::File::ArchiveLoadResult;
  const std::string config_path = GetConfigFilePath();
  Base::File::CArchive archive(false);
  const ArchiveLoadResult config = archive.LoadChecked(config_path.c_str(), kMaxFileSize);
  // A file too large to read may be a newer version's whole record: kept, as an unreadable one.
  keep_config_file_ = config == ArchiveLoadResult::kUnreadable || config == ArchiveLoadResult::kTooLarge;
  bool loaded = config == ArchiveLoadResult::kLoaded;
  // Cleared first, so that a second Load cannot leave the tail of an earlier file for Save to
  // append.
  newer_tail_.clear();
  if (loaded) {
    Serialize(archive);
    // A file cut short reads zeros past its end; it is corrupt, and the game starts afresh.
    Base::File::CArchive measure(true);
    // Storing the values just read shows how many bytes this layout needs. If that is 5000 and the
    // file held 4800, the last 200 were never there and the record is refused.
    Serialize(measure);
    if (measure.GetBuffer().size() > archive.GetBuffer().size()) {
      Aux::DebugPrint("CConfigData::Load() ファイルが途中で切れています : %s", config_path.c_str());
      loaded = false;
    } else {
      const std::vector<uint8_t>& bytes = archive.GetBuffer();
      // Bytes past the known layout are kept, and Save puts them back behind the record, so this
      // program does not strip what a longer layout added.
      newer_tail_.assign(bytes.begin() + archive.GetCursor(), bytes.end());
    }
  } else if (config == ArchiveLoadResult::kUnreadable) {
    Aux::DebugPrint("CConfigData::Load() ファイルを読めません (上書きしません) : %s", config_path.c_str());
  } else if (config == ArchiveLoadResult::kTooLarge) {
    Aux::DebugPrint("CConfigData::Load() ファイルが大きすぎます (上書きしません) : %s", config_path.c_str());
  } else if (config == ArchiveLoadResult::kDamaged) {
    // No file is a first start; a file that is there but does not unpack is corrupt.
    Aux::DebugPrint("CConfigData::Load() ファイルが壊れています : %s", config_path.c_str());
  }
  if (loaded) {
    // Only needed for values from a file: the defaults set by Reset need no check.
    _CheckSettings();
  } else {
    // Also wipes whatever Serialize took from a file that turned out too short.
    Reset();
  }
  // The read marks do not depend on the settings: a lost cfg.sav must not cost them too.
  const std::string read_path = GetReadFilePath();
  const ArchiveLoadResult read = read_checker_.LoadChecked(read_path);
  // A damaged file is not kept, so the next Save may replace it; one that could not be opened or
  // was too large stays untouched.
  keep_read_file_ = read == ArchiveLoadResult::kUnreadable || read == ArchiveLoadResult::kTooLarge;
  if (read != ArchiveLoadResult::kLoaded && read != ArchiveLoadResult::kMissing) {
    Aux::DebugPrint("CConfigData::Load() 既読情報が読めません (%s) : %s", Base::File::DescribeArchiveLoad(read),
                    read_path.c_str());
  }
  // Serialize has just overwritten this slot with the stored value, so the folder is looked at
  // again.
  UpdateContentOverride();
  return loaded;
}

// The result speaks for the config file alone. The read marks are written first and separately, so
// they are saved even when the config file must be kept.
bool CConfigData::Save() {
  Aux::CreateDirectoryTree(Aux::GetUserDataPath("save"));
  Base::File::CArchive archive(true);
  Serialize(archive);
  archive.GetBuffer().insert(archive.GetBuffer().end(), newer_tail_.begin(), newer_tail_.end());
  if (keep_read_file_) {
    Aux::DebugPrint("CConfigData::Save() 読めなかったファイルは上書きしません : %s", GetReadFilePath().c_str());
  } else {
    read_checker_.Save(GetReadFilePath());
  }
  if (keep_config_file_) {
    Aux::DebugPrint("CConfigData::Save() 読めなかったファイルは上書きしません : %s", GetConfigFilePath().c_str());
    return false;
  }
  // The same limit as in Load: a larger file would be refused there, and from then on Save would
  // no longer overwrite it.
  if (archive.GetBuffer().size() > kMaxFileSize) {
    Aux::DebugPrint("CConfigData::Save() 大きすぎて書けません : %s", GetConfigFilePath().c_str());
    return false;
  }
  return archive.Save(GetConfigFilePath().c_str());
}

void CConfigData::SetDefault() {
  for (int i = 0; i < kSettingCount; ++i) settings_[static_cast<size_t>(i)] = DefaultSetting(i);
}

// Clears the blocks that Serialize stores, but not the read marks, the lists from the ini files or
// the listeners.
void CConfigData::Reset() {
  SetDefault();
  std::fill(global_data_.begin(), global_data_.end(), 0);
  for (std::string& s : global_strings_) s.clear();
  std::fill(cg_seen_.begin(), cg_seen_.end(), 0);
  std::fill(play_view_marks_.begin(), play_view_marks_.end(), 0);
  std::fill(sound_heard_.begin(), sound_heard_.end(), 0);
  // Both this and the reset mark live in the global data, so they must be set after the fill
  // above.
  UpdateContentOverride();
  global_data_[kGlobalResetMark] = 1;
}

// Copies just the blocks that are stored in the file. Listeners, read marks, keep flags and the
// kept tail stay with each object, and nobody is notified.
void CConfigData::Assign(const CConfigData& other) {
  settings_ = other.settings_;
  global_data_ = other.global_data_;
  global_strings_ = other.global_strings_;
  cg_seen_ = other.cg_seen_;
  play_view_marks_ = other.play_view_marks_;
  sound_heard_ = other.sound_heard_;
}

// Block order and block sizes are the file format, as no names or block counts are written.
// Resizing a block shifts everything behind it, and since Load refuses a record shorter than this
// one, adding values makes existing files unreadable.
void CConfigData::Serialize(IArchive& archive) {
  for (int32_t& v : settings_) archive.Transfer(v);
  for (int32_t& v : global_data_) archive.Transfer(v);
  for (std::string& s : global_strings_) archive.Transfer(s);
  for (int32_t& v : cg_seen_) archive.Transfer(v);
  for (int32_t& v : play_view_marks_) archive.Transfer(v);
  for (int32_t& v : sound_heard_) archive.Transfer(v);
}

// Must be called after the window size setting changes; the width and height do not follow by
// themselves. A mode without a row keeps the previous size.
void CConfigData::UpdateScreenSize() {
  for (const SizeMode& m : kSizeModes) {
    if (m.mode == settings_[kConfigWindowSize]) {
      screen_width_ = m.width;
      screen_height_ = m.height;
    }
  }
  _ReadFrameRate();
}

// Null and repeated listeners are ignored, so one object is called once per walk. The pointer is
// not owned: a listener must be removed before it is destroyed.
void CConfigData::AddListener(INotifyUpdateConfig* listener) {
  if (listener == nullptr || std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
  listeners_.push_back(listener);
}

void CConfigData::RemoveListener(INotifyUpdateConfig* listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  // The null test matters during a walk, when the list can hold emptied slots that a search for
  // null would find.
  if (it == listeners_.end() || listener == nullptr) return;
  if (notifying_ > 0) {
    *it = nullptr;  // the walk goes on over the same positions
  } else {
    listeners_.erase(it);
  }
}

// Listeners may add, remove or notify from inside the callback. The walk uses indexes because an
// addition can move the vector's storage; a listener added during the walk is still reached by it.
void CConfigData::NotifyUpdate() {
  ++notifying_;
  for (size_t i = 0; i < listeners_.size(); ++i)
    if (listeners_[i] != nullptr) listeners_[i]->OnUpdateConfig(*this);
  // Only the outermost walk removes the emptied slots: doing so in a nested one would shift the
  // positions an outer walk still has to visit.
  if (--notifying_ == 0) listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), nullptr), listeners_.end());
}

// List files: a missing file gives an empty list; numbers that do not read give 0.

void CConfigData::ReadCgList() {
  bool override = (global_data_[kGlobalContentOverride] & 1) != 0;
  CScriptReader reader;
  if (!reader.Load(override ? "sys_1\\cfg\\cg_view.ini" : "cfg\\cg_view.ini")) return;
  std::string t[10];
  bool have_group = false;
  int32_t group = 0;
  int32_t number = 0;
  while (reader.ReadTokens(t, 10)) {
    if (t[0] != "#p") continue;
    CgSet set;
    set.group = Aux::StringToInt(t[1]);
    for (int i = 0; i < 4; ++i) set.texts[i] = t[2 + i];
    if (set.group < 0 || set.group > kMaxCgGroup) {
      // The galleries walk every group up to the greatest, and a key must stay an int.
      Aux::DebugPrint("CConfigData cg_view.ini : グループが範囲外です : %d", set.group);
      // The rejected set's picture lines are consumed too, so reading resumes after its "##".
      std::string skipped[4];
      while (reader.ReadTokens(skipped, 4) && skipped[0] != "##") {
      }
      continue;
    }
    // Numbering runs on through neighbouring sets of one group: in group 2, sets of three and two
    // pictures get keys 2000 to 2002, then 2003 and 2004. A change of group starts again at 0.
    if (!have_group || set.group != group) number = 0;
    have_group = true;
    group = set.group;
    std::string p[4];
    while (reader.ReadTokens(p, 4) && p[0] != "##") {
      // Computed wide: a key outside the mark block simply has no mark.
      int64_t key = static_cast<int64_t>(group) * 1000 + number++;
      set.pictures.push_back(CgPicture{static_cast<int32_t>(std::clamp<int64_t>(key, INT32_MIN, INT32_MAX)), p[2], p[3]});
    }
    // A set without pictures is dropped, so the group counts and GetCgEntry do not see it.
    if (!set.pictures.empty()) cg_sets_.push_back(std::move(set));
  }
}

void CConfigData::ReadPlayViewList() {
  CScriptReader reader;
  if (!reader.Load("cfg\\play_view_room.ini")) return;
  std::string t[10];
  int32_t number = 0;
  while (reader.ReadTokens(t, 10)) {
    if (t[0] != "#p") continue;
    play_view_entries_.push_back(PlayViewEntry{number++, Aux::StringToInt(t[1]), {t[2], t[3]}});
  }
}

// A row has no opening tag: whatever is read becomes an entry. Its position is also the index of
// its heard mark, so inserting or reordering rows attaches saved marks to other sounds.
void CConfigData::ReadSoundList() {
  CScriptReader reader;
  if (!reader.Load("cfg\\sound_view.ini")) return;
  std::string t[15];
  while (reader.ReadTokens(t, 15)) {
    SoundEntry e;
    e.fileName = t[0];
    e.buttonPicture = t[1];
    e.caption = t[2];
    for (int i = 0; i < 2; ++i) e.grid[i] = Aux::StringToInt(t[3 + i]);
    for (int i = 0; i < 10; ++i) e.cells[i] = Aux::StringToInt(t[5 + i]);
    sound_entries_.push_back(std::move(e));
  }
}

void CConfigData::ReadVoiceTypes() {
  CScriptReader reader;
  if (!reader.Load("cfg\\voice_type.ini")) return;
  std::string t[2];
  while (reader.ReadTokens(t, 2)) {
    if (t[0] != "#type") continue;
    VoiceTypeEntry e;
    e.type = Aux::StringToInt(t[1]);
    // A type whose volume setting would lie outside the settings block counts as type 0.
    if (e.type < -kConfigVoiceTypeVolume || e.type >= kSettingCount - kConfigVoiceTypeVolume) e.type = 0;
    std::string p[1];
    while (reader.ReadTokens(p, 1) && p[0] != "##") e.prefixes.push_back(p[0]);
    voice_types_.push_back(std::move(e));
  }
}

// One more than the greatest group number, not the number of groups in use: groups 0 and 5 give 6,
// and an empty list gives 1.
int CConfigData::GetCgGroupNum() const {
  int32_t greatest = 0;
  for (const CgSet& s : cg_sets_) greatest = std::max(greatest, s.group);
  return greatest + 1;
}

int CConfigData::GetCgCountInGroup(int group) const {
  return static_cast<int>(std::count_if(cg_sets_.begin(), cg_sets_.end(), [group](const CgSet& s) { return s.group == group; }));
}

// `i` counts down over the sets of this group only, so 0 is its first set in file order. A
// negative or too large `i` gives null.
const CConfigData::CgSet* CConfigData::GetCgEntry(int group, int i) const {
  for (const CgSet& s : cg_sets_) {
    if (s.group != group) continue;
    if (i-- == 0) return &s;
  }
  return nullptr;
}

// The second file name identifies a picture when there is one, otherwise the first. The search
// does not stop at a match, so a file shown in several sets is marked in all of them.
void CConfigData::SetCgSeen(const std::string& file) {
  for (const CgSet& s : cg_sets_) {
    for (const CgPicture& p : s.pictures) {
      const std::string& name = p.file2.empty() ? p.file1 : p.file2;
      if (name == file) SetCgSeenMark(p.key, 1);
    }
  }
}

int CConfigData::GetPlayViewCountInPage(int page) const {
  return static_cast<int>(std::count_if(play_view_entries_.begin(), play_view_entries_.end(),
                                        [page](const PlayViewEntry& e) { return e.page == page; }));
}

std::string CConfigData::GetSoundFileName(int n) const {
  return n >= 0 && static_cast<size_t>(n) < sound_entries_.size() ? sound_entries_[n].fileName : std::string();
}

std::string CConfigData::GetSoundCaption(int n) const {
  return n >= 0 && static_cast<size_t>(n) < sound_entries_.size() ? sound_entries_[n].caption : std::string();
}

void CConfigData::SetSoundHeard(const std::string& file) {
  for (size_t i = 0; i < sound_entries_.size(); ++i)
    if (sound_entries_[i].fileName == file) SetSoundHeardMark(static_cast<int>(i), 1);
}

// Looks only at marks that have a sound in the list; marks beyond it are ignored. With an empty
// list the answer is true.
bool CConfigData::IsNoSoundHeard() const {
  size_t n = std::min(sound_entries_.size(), sound_heard_.size());
  return std::all_of(sound_heard_.begin(), sound_heard_.begin() + static_cast<ptrdiff_t>(n),
                     [](int32_t mark) { return mark == 0; });
}

// The longest matching prefix decides, whatever the file order: with "A" as type 1 and "AB" as
// type 2, "AB01" gives 2. Equal lengths keep the first found, and no match gives 0. The comparison
// is case-sensitive and ignores the folder.
int CConfigData::GetVoiceType(const std::string& path) const {
  std::string folder, name;
  Aux::SplitDirectoryAndFileName(path, &folder, &name);
  const std::string* best = nullptr;
  int type = 0;
  for (const VoiceTypeEntry& e : voice_types_) {
    for (const std::string& prefix : e.prefixes) {
      if (name.size() < prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
      if (best == nullptr || prefix.size() > best->size()) {
        best = &prefix;
        type = e.type;
      }
    }
  }
  return type;
}

int32_t CConfigData::GetVoiceTypeVolume(int type) const {
  // Added in 64 bits so that a huge type cannot overflow the int; an index outside the block falls
  // back to the volume of type 0.
  int64_t index = static_cast<int64_t>(kConfigVoiceTypeVolume) + type;
  if (index < 0 || index >= kSettingCount) index = kConfigVoiceTypeVolume;
  return settings_[static_cast<size_t>(index)];
}

int32_t CConfigData::GetSetting(int index) const { return ReadBlock(settings_, index); }
// Stores the value as it is: neither BringIntoRange nor NotifyUpdate runs here, so a caller that
// needs them must call them. False means the index lies outside the block.
bool CConfigData::SetSetting(int index, int32_t value) { return WriteBlock(settings_, index, value); }
int32_t CConfigData::GetGlobalData(int index) const { return ReadBlock(global_data_, index); }
bool CConfigData::SetGlobalData(int index, int32_t value) { return WriteBlock(global_data_, index, value); }
std::string CConfigData::GetGlobalString(int index) const { return ReadBlock(global_strings_, index); }
bool CConfigData::SetGlobalString(int index, const std::string& value) {
  return WriteBlock(global_strings_, index, value);
}
int32_t CConfigData::GetCgSeenMark(int key) const { return ReadBlock(cg_seen_, key); }
// Keys can exceed the block, as they are built from group times 1000; such a picture stays
// unmarked and false is returned.
bool CConfigData::SetCgSeenMark(int key, int32_t value) { return WriteBlock(cg_seen_, key, value); }
int32_t CConfigData::GetPlayViewMark(int index) const { return ReadBlock(play_view_marks_, index); }
bool CConfigData::SetPlayViewMark(int index, int32_t value) { return WriteBlock(play_view_marks_, index, value); }
int32_t CConfigData::GetSoundHeardMark(int index) const { return ReadBlock(sound_heard_, index); }
bool CConfigData::SetSoundHeardMark(int index, int32_t value) { return WriteBlock(sound_heard_, index, value); }

}  // namespace LumoGameSDK4th::GameLibrary
