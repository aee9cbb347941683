#include "game/slot_files.h"

#include <cstring>

#include "core/debug_print.h"
#include "core/name_check.h"
#include "core/utility.h"
#include "files/file.h"
#include "platform/kernel/files.h"

namespace {

namespace SlotAux = LumoGameSDK4th::Base::Auxiliary;

void (*g_slot_step_hook)(int) = nullptr;

void SlotStep(int step) {
  if (g_slot_step_hook != nullptr) g_slot_step_hook(step);
}

bool SlotNameEndsWith(const std::string& text, const char* end) {
  const size_t n = std::strlen(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

std::string FileNamePart(const std::string& path) {
  std::string folder, name;
  SlotAux::SplitDirectoryAndFileName(path, &folder, &name);
  return name;
}

// Writes the bytes to disk before anything that counts on them is renamed.
bool SyncSlotFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = FlushFileBuffers(h) != FALSE;
  CloseHandle(h);
  return ok;
}

// Written whole under a temporary name and renamed: a marker that is there is complete.
bool WriteSlotMarker(const std::string& marker, const std::string& text) {
  const std::string temp = SlotTempName(marker);
  HANDLE h = CreateFileA(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) && done == text.size();
  ok = ok && FlushFileBuffers(h);
  CloseHandle(h);
  ok = ok && MoveFileExA(temp.c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}

std::vector<std::string> SlotFolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

// The renames a marker names; false when one fails (the marker then stays for another try).
bool FinishSlotCommit(const std::string& folder, const std::string& marker) {
  LumoGameSDK4th::Base::File::CNormalFile file;
  std::string text;
  if (file.Load(marker.c_str())) {
    const uint32_t size = file.GetSize();
    // A marker names three files; anything much larger is not one of ours.
    if (size != 0xFFFFFFFFu && size <= 4096) {
      text.resize(size);
      if (file.Read(text.data(), 1, size) != size) text.clear();
    }
    file.Close();
  }
  bool ok = true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string name = text.substr(start, end - start);
    start = end + 1;
    // Only a plain file name of this folder is taken.
    if (name.empty() || name.find_first_of("\\/") != std::string::npos || !SlotAux::IsNameInsideFolder(name)) continue;
    const std::string target = folder + "\\" + name;
    const std::string temp = SlotTempName(target);
    if (GetFileAttributesA(temp.c_str()) == INVALID_FILE_ATTRIBUTES) continue;  // renamed before
    if (!MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      SlotAux::DebugPrint("RecoverSlotFiles() 書き込めません : %s", target.c_str());
      ok = false;
    }
  }
  return ok && DeleteFileA(marker.c_str());
}

}  // namespace

std::string SlotTempName(const std::string& path) { return path + ".tmp"; }

bool CommitSlotFiles(const std::string& folder, const std::string& marker_name, const std::vector<std::string>& files) {
  if (folder.empty()) return false;  // no per-user folder
  bool ok = true;
  std::string text;
  for (const std::string& path : files) {
    ok = ok && SyncSlotFile(SlotTempName(path));
    text += FileNamePart(path) + "\n";
  }
  SlotStep(0);
  const std::string marker = folder + "\\" + marker_name;
  if (!ok || !WriteSlotMarker(marker, text)) {
    for (const std::string& path : files) DeleteFileA(SlotTempName(path).c_str());
    return false;
  }
  SlotStep(1);
  int step = 2;
  for (const std::string& path : files) {
    if (!MoveFileExA(SlotTempName(path).c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      // The marker stays: the next start finishes what is left.
      return false;
    }
    SlotStep(step++);
  }
  DeleteFileA(marker.c_str());
  SlotStep(step);
  return true;
}

void RecoverSlotFiles(const std::string& folder) {
  if (folder.empty()) return;  // no per-user folder: "\\*" would be the drive's root
  bool unfinished = false;
  for (const std::string& name : SlotFolderEntries(folder)) {
    if (SlotNameEndsWith(name, ".commit")) unfinished = !FinishSlotCommit(folder, folder + "\\" + name) || unfinished;
  }
  // A commit that could not be finished still needs its temporaries: they wait for the next start.
  if (unfinished) return;
  for (const std::string& name : SlotFolderEntries(folder)) {
    if (SlotNameEndsWith(name, ".tmp")) DeleteFileA((folder + "\\" + name).c_str());
  }
}

void SetSlotCommitStepHookForTest(void (*hook)(int step)) { g_slot_step_hook = hook; }
