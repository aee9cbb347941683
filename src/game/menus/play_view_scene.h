// The scene replay list: the gallery's screen over the entries of "cfg\play_view2.ini". An entry
// opens once one of its scripts has been played to its end; clicking it parks the running game
// in "play_view.sav" / "play_view2.sav" and replays the story from the entry's step on the
// replay talk system, coming back here when the replay ends.
#pragma once

#include "game/menus/cg_view_scene.h"
#include "game/menus/play_view_list.h"
#include "talk/game_data.h"

class CPlayViewScene : public CCgViewScene {
 public:
  CPlayViewScene() = default;
  ~CPlayViewScene() override;

  const CPlayViewList& GetList() const { return list_; }

 protected:
  void _InitList() override;
  int _MenuBarButton() const override { return CMenuBar::kPlayView; }
  int _EmblemCell() const override { return 3; }
  bool _ShowsCounts() const override { return false; }
  int _EntryCount() const override { return list_.GetCount(GetGroup()); }
  bool _FillSlot(int k, int e) override;
  void _FrameStart() override;
  void _BeforeActions() override;
  bool _MenuBarBeforeWave() const override { return true; }
  void _OnThumbnailPressed(int k) override;

 private:
  bool music_was_playing_ = false;
  GameSdk::Talk::CGameData game_data_;
  CPlayViewList list_;
};
