// A save slot's files (record, choice snapshot, thumbnail) replaced together: the new files are
// written beside the old ones as temporaries (name + ".tmp"), then a small commit marker names
// them, then they are renamed over the old ones and the marker goes. A start that finds a marker
// finishes its renames; temporaries without one are the remains of an unfinished save and go.
#pragma once

#include <string>
#include <vector>

// The temporary a slot file is written to before it is committed.
std::string SlotTempName(const std::string& path);

// Commits the temporaries of `files` (full paths, all in `folder`) under the marker
// `folder\marker_name`; false, with the old files kept and the temporaries removed, when a
// temporary is missing or the marker cannot be written. A rename that fails after the marker
// is written leaves the marker for the next start to finish.
bool CommitSlotFiles(const std::string& folder, const std::string& marker_name, const std::vector<std::string>& files);

// At start: finishes every commit whose marker is in `folder`, then removes leftover
// temporaries.
void RecoverSlotFiles(const std::string& folder);

// For tests: called with each step of a commit (0: temporaries synced, 1: marker written,
// 2 .. 1 + n: after each rename, 2 + n: marker removed); null for none.
void SetSlotCommitStepHookForTest(void (*hook)(int step));
