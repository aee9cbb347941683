// Play-state snapshots: talk state into and out of the play-state records, the restores that
// restart the story from them, the save thumbnail and the way back from a scene replay.
#include <string>

#include "core/debug_print.h"
#include "core/utility.h"
#include "game/app.h"
#include "game/game_main_scene.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/d3d_surface.h"
#include "gfx3d/frame_capture.h"
#include "game/unit_seed.h"

std::string CGameMainScene::GetWorkingFilePath(const char* name) {
  return GameSdk::Aux::GetUserDataPath(std::string("save\\") + name);
}

// Index 12 raises global 112. The sum is made in long long so that an index near the int maximum
// fails the range test instead of overflowing; a rejected index is reported and the restore
// carries on.
void CGameMainScene::RaiseRestoreFlag(int index) {
  // The index comes from a stored record: only a global of the block is raised.
  const long long global = 100LL + index;
  if (global < 0 || global >= GameSdk::Talk::CConfigData::kGlobalDataCount) {
    GameSdk::Aux::DebugPrint("CGameMainScene: restore flag index %d is outside the globals", index);
    return;
  }
  GetMediator()->m_ConfigData.SetGlobalData(static_cast<int>(global), 1);
}

// Copies the live data of the main talk system, even in a scene replay, into the play state, whose
// talk part may be older until then.
void CGameMainScene::StoreTalkState() {
  GameSdk::Talk::CTalkManager* talk = MainTalk();
  if (talk == nullptr) return;
  *Data().talk = talk->GetData();
}

void CGameMainScene::TakeChoiceSnapshot() {
  CApp* app = GetMediator();
  app->m_SelectionGameData.Assign(app->m_GameData);
  // Taken from the running talk system rather than from m_GameData, whose talk part may lag
  // behind. The two marks below follow the Assign so that the copy cannot overwrite them.
  if (app->m_TalkManager) *app->m_SelectionGameData.talk = app->m_TalkManager->GetData();
  app->m_SelectionGameData.saved = true;
  app->m_SelectionGameData.SetSystemInt(kSystemSelectionValid, 1);
}

// Expects m_GameData to be filled already. The talk data goes in before the task is started, so
// that the task finds it in place; system 100 names the task, for example 3 for the choice.
void CGameMainScene::RestoreGame() {
  CApp* app = GetMediator();
  RaiseRestoreFlag(app->m_GameData.GetSystemInt(kSystemRestoreFlagIndex));
  if (app->m_TalkManager) app->m_TalkManager->SetData(*app->m_GameData.talk);
  const int task = app->m_GameData.GetSystemInt(kSystemTaskId);
  inner_->ChangeScene(task);
  inner_->StartTransition(0, 0);
}

void CGameMainScene::RestoreSelection() {
  CApp* app = GetMediator();
  GameSdk::Talk::CGameData& selection = app->m_SelectionGameData;
  app->m_GameData.Assign(selection);
  const int flag_index = selection.GetSystemInt(kSystemRestoreFlagIndex);
  app->m_GameData.SetSystemInt(kSystemRestoreFlagIndex, flag_index);
  RaiseRestoreFlag(flag_index);
  if (app->m_TalkManager) app->m_TalkManager->SetData(*selection.talk);
  const int task = selection.GetSystemInt(kSystemTaskId);
  app->m_GameData.SetSystemInt(kSystemTaskId, task);
  inner_->ChangeScene(task);
  inner_->StartTransition(0, 0);
  // Starting the task may have written to the play state, so the snapshot is copied over it once
  // more. The snapshot's marks are cleared only after this last copy.
  app->m_GameData.Assign(selection);
  selection.saved = false;
  selection.SetSystemInt(kSystemSelectionValid, 0);
}

void CGameMainScene::ReturnFromPlayView() {
  CApp* app = GetMediator();
  app->m_ConfigData.SetSetting(25, 1);
  // The Init of a replay clears both records, so they come back from the working files, which have
  // to be written before the replay begins.
  app->m_GameData.Load(GetWorkingFilePath("play_view.sav").c_str());
  app->m_SelectionGameData.Load(GetWorkingFilePath("play_view2.sav").c_str());
  if (app->m_TalkManager) app->m_TalkManager->SetData(*app->m_GameData.talk);
  if (app->m_PlayViewTalkManager) app->m_PlayViewTalkManager->Reset();
  // Takes off an offset of 100, so 103 becomes 3; a second call for the same replay would take off
  // another 100.
  app->m_ConfigData.SetSetting(36, app->m_ConfigData.GetSetting(36) - 100);
  if (app->m_SceneControl != nullptr) {
    app->m_SceneControl->ReturnScene();
    app->m_SceneControl->StartTransition(1, 30);
  }
}

bool CGameMainScene::WriteThumbnail(const char* path) {
  namespace G3 = GameSdk::G3;
  constexpr int kThumbWidth = 154;
  constexpr int kThumbHeight = 87;
  CApp* app = GetMediator();
  G3::CD3DDevice* device = app->m_DrawFrame.GetD3DDevice();
  if (device == nullptr || device->IsLost()) {
    GameSdk::Aux::DebugPrint("CGameMainScene::WriteThumbnail() no device to draw %s with", path);
    return false;
  }
  const int rows = device->GetBackBufferSize().cy;
  float source_height = 0;
  switch (app->m_ConfigData.GetSetting(52)) {
    case 0: source_height = static_cast<float>(rows); break;
    // 768 rows give 576; a fraction is cut, so 1050 rows give 787.
    case 1: source_height = static_cast<float>(static_cast<int>(rows * 0.75)); break;
    default: return false;  // no thumbnail
  }
  // The capture draw of the in-game task.
  G3::CD3DSurface thumbnail;
  bool written = false;
  if (G3::CaptureScaledFrame(app->m_DrawFrame, [this] { inner_->DrawCapture(); }, kThumbWidth, kThumbHeight,
                             source_height, thumbnail)) {
    // The folder is made only once a frame has been captured, so a failed capture creates none.
    GameSdk::Aux::CreateDirectoryTree(GameSdk::Aux::GetDirectoryPart(path));
    written = thumbnail.SaveBitmap(path);
  }
  if (!written) GameSdk::Aux::DebugPrint("CGameMainScene::WriteThumbnail() %s was not written", path);
  return written;
}
