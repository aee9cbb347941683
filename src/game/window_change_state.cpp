/*
 * Carries the play and selection records across a window change in two working files: one function
 * writes them, the other reads them back, deletes them and restores the running game scene.
 */
#include "game/window_change_state.h"

#include <cstdio>

#include "core/debug_print.h"
#include "game/app.h"
#include "game/game_main_scene.h"
#include "talk/game_data.h"

namespace {

// Host path of a working file (the folder layer's own names use backslashes).
void RemoveWorkingFile(const std::string& path) { DeleteFileA(path.c_str()); }

}  // namespace

bool SaveWindowChangeState(CApp* app) {
  if (app == nullptr) return false;
  const std::string play = CGameMainScene::GetWorkingFilePath("save00.sav");
  const std::string choice = CGameMainScene::GetWorkingFilePath("save00s.sav");
  bool ok = true;
  if (app->m_CurrentGameMainScene != nullptr) {
    app->m_CurrentGameMainScene->StoreTalkState();
    app->m_GameData.caption.clear();
    ok = app->m_GameData.Save(play.c_str(), true) && ok;
  }
  // Save stands left of the &&, so this record is written even when the first one failed.
  ok = app->m_SelectionGameData.Save(choice.c_str(), true) && ok;
  if (!ok) GameSdk::Aux::DebugPrint("SaveWindowChangeState() a working file could not be written: the records stay in memory");
  return ok;
}

void LoadWindowChangeState(CApp* app, bool saved) {
  if (app == nullptr) return;
  const std::string play = CGameMainScene::GetWorkingFilePath("save00.sav");
  const std::string choice = CGameMainScene::GetWorkingFilePath("save00s.sav");
  if (saved) {
    // Loading into scratch records keeps a failed read from half overwriting the application's
    // data.
    GameSdk::Talk::CGameData first, second;
    first.Clear();
    second.Clear();
    // A record that does not read back leaves the application's own in place.
    if (first.Load(play.c_str())) app->m_GameData.Assign(first);
    if (second.Load(choice.c_str())) app->m_SelectionGameData.Assign(second);
  }
  // Deleted even when saved is false, so a later change cannot pick up old files.
  RemoveWorkingFile(play);
  RemoveWorkingFile(choice);
  if (app->m_CurrentGameMainScene != nullptr) app->m_CurrentGameMainScene->RestoreGame();
}
