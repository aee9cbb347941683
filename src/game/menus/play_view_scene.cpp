/*
 * Fills in the hooks of a gallery screen so that it lists scene replays and starts them. The read
 * record decides which slots open, and a press first saves the running game to two files, then
 * sets the globals for the replay and asks for the scene change. The config slot setting carries
 * the pressed slot across the replay, so its thumbnail can be released afterwards.
 */
#include "game/menus/play_view_scene.h"

#include "core/debug_print.h"
#include "core/utility.h"
#include "game/app.h"
#include "game/menus/menu_drawing.h"
#include "game/unit_seed.h"
#include "talk/script_read_checker.h"

namespace {

constexpr int kPlayViewConfigSlot = 36;
constexpr int kPlayViewConfigBgm = 8;
constexpr int kPlayViewGlobalRequested = 201;
constexpr int kPlayViewGlobalStep = 202;
// The read record marks command -2 when a script has run to its end.
constexpr uint32_t kPlayViewScriptEnded = 0xFFFFFFFEu;

std::string PlayViewWorkingFile(const char* name) {
  return GameSdk::Aux::GetUserDataPath(std::string("save\\") + name);
}

}  // namespace

CPlayViewScene::~CPlayViewScene() {
  if (GetMediator() != nullptr) GetMediator()->m_ConfigData.SetGlobalData(kPlayViewGlobalRequested, 0);
}

void CPlayViewScene::_InitList() {
  CApp* app = GetMediator();
  music_was_playing_ = app->m_BgmSound.IsPlaying();
  // Done before any slot is filled or pressed, so a replay begins from a reset talk manager.
  app->ResetReplayTalkManager();
  list_.Load((app->m_ConfigData.GetGlobalData(GameSdk::Talk::CConfigData::kGlobalContentOverride) & 1) != 0);
}

// A locked entry still returns true: the slot exists but gets no thumbnail picture. False means
// only that the group has no entry e.
bool CPlayViewScene::_FillSlot(int k, int e) {
  const PlayViewListEntry* entry = list_.GetEntry(GetGroup(), e);
  if (entry == nullptr) return false;
  const GameSdk::Talk::CScriptReadChecker& read = GetMediator()->m_ConfigData.GetReadChecker();
  bool open = false;
  for (const std::string& script : entry->scripts) {
    if (!script.empty() && read.IsRead(kPlayViewScriptEnded, script)) open = true;
  }
  unlocked_[k] = open ? 1 : 0;
  if (open) LoadMenuPicture(thumb_pictures_[k], entry->thumbnail, "CPlayViewScene");
  return true;
}

void CPlayViewScene::_FrameStart() {
  // The returned replay: its thumbnail is released.
  GameSdk::Talk::CConfigData& config = GetMediator()->m_ConfigData;
  // A press stores 100 + k, which is ignored here; only 0-99 counts as a return. So 103 waits,
  // while 3 unselects slot 3 and is then cleared to -1, to be handled once.
  const int slot = config.GetSetting(kPlayViewConfigSlot);
  if (slot < 0 || slot >= 100) return;
  if (slot < kSlots) thumbnails_[slot].Unselect();
  config.SetSetting(kPlayViewConfigSlot, -1);
}

void CPlayViewScene::_BeforeActions() {
  CApp* app = GetMediator();
  // A list opened in silence stays silent.
  if (!music_was_playing_ || app->m_BgmSound.IsPlaying()) return;
  // The replay's own music has ended: the menu music comes back.
  app->m_BgmSound.Open("bgm\\bgm09.ogg");
  app->m_BgmLevelScale = 500;
  // Multiplied before dividing to keep precision in integers: a setting of 75 gives 375 of 500.
  app->m_BgmSound.SetVolumeLevel(app->m_ConfigData.GetSetting(kPlayViewConfigBgm) * 500 / 100);
  app->m_BgmSound.PlayFadeIn(0, 500, 0);
}

void CPlayViewScene::_OnThumbnailPressed(int k) {
  CApp* app = GetMediator();
  const PlayViewListEntry* entry = list_.GetEntry(GetGroup(), kSlots * GetPage() + k);
  if (entry == nullptr) return;
  // The manager's talk state is copied into the game data first, since the save below is made from
  // that data and would otherwise hold an older state.
  if (app->m_TalkManager != nullptr && app->m_GameData.talk != nullptr) {
    *app->m_GameData.talk = app->m_TalkManager->GetData();
  }
  game_data_.Assign(app->m_GameData);
  game_data_.Save(PlayViewWorkingFile("play_view.sav").c_str(), true);
  app->m_SelectionGameData.Save(PlayViewWorkingFile("play_view2.sav").c_str(), true);
  app->m_ConfigData.SetGlobalData(kPlayViewGlobalRequested, 1);
  app->m_ConfigData.SetGlobalData(kPlayViewGlobalStep, entry->step);
  app->CallScene(SceneId_JumpToGameMainPlayView, 30);
  app->m_ConfigData.SetSetting(kPlayViewConfigSlot, 100 + k);
}
