// The scene replay list's entries, read from "cfg\play_view2.ini" (or its "sys_1" variant):
// every line with a first token is an entry "group thumbnail text step script script script".
// Entries keep file order within their group; groups 6-11 are read but have no tab.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PlayViewListEntry {
  std::string thumbnail;
  std::string text;
  int32_t step = 0;
  std::array<std::string, 3> scripts;
};

class CPlayViewList {
 public:
  static constexpr int kGroups = 12;

  // The file for the content-override flag (CConfigData global 6 bit 0). A missing or empty
  // file leaves every group empty, with a debug line.
  bool Load(bool content_override);
  // The same from text in memory (the fuzz target's and the tests' entry).
  void Parse(const char* text, uint32_t length);
  void Clear();

  int GetCount(int group) const;
  // Null outside the group's entries.
  const PlayViewListEntry* GetEntry(int group, int index) const;

 private:
  std::vector<PlayViewListEntry> groups_[kGroups];
};

// A whole token as a decimal int ("%d" with nothing after it); false for anything else,
// including a number outside int's range.
bool ParsePlayViewDecimal(const std::string& token, int32_t* value);
