// A cfg.sav of a player that has started before, written by our record code: the tests that
// give the real player a configuration of their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "game/game_common.h"
#include "talk/config_data.h"

namespace gametest {

// Runs `work` with this process's user folder moved to `folder`.
inline void WithUserDataHome(const std::string& folder, const std::function<void()>& work) {
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string kept = old != nullptr ? old : "";
  setenv("XDG_DATA_HOME", folder.c_str(), 1);
  work();
  if (old != nullptr) {
    setenv("XDG_DATA_HOME", kept.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

// Writes a cfg.sav (the first start done, then `fill`) in a user folder under `root`/seed and
// puts it in the player's user folder under `root`/data.
inline void SeedConfig(const std::string& root, const std::function<void(GameSdk::Talk::CConfigData&)>& fill) {
  WithUserDataHome(root + "/seed", [&] {
    GameSdk::Talk::CConfigData config;
    config.Reset();
    config.SetGlobalData(4, 1);
    fill(config);
    EXPECT_TRUE(config.Save());
  });
  const std::string command = "mkdir -p '" + root + "/data/TamselSample/save' && cp \"$(find '" + root +
                              "/seed' -name cfg.sav | head -1)\" '" + root + "/data/TamselSample/save/cfg.sav'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace gametest
