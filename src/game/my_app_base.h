// The game's application base: the application thread's body builds the CApp and runs its
// loop; the window is made from the saved window-size settings; closing asks first.
#pragma once

#include "app/app_base.h"
#include "game/game_common.h"

class CMyAppBase : public GameSdk::AppFrame::CGameAppBase {
 public:
  CMyAppBase() = default;
  ~CMyAppBase() override;
  // The application thread's body once the window exists.
  void RunLoop() override { GameMain(); }
  void GetWindowInfo(GameSdk::AppFrame::CWindowInfo& info) override { GetWindowParameters(info); }
  bool CanClose() override { return ConfirmQuit(); }

  void GameMain();
  void GetWindowParameters(GameSdk::AppFrame::CWindowInfo& info);
  bool ConfirmQuit();
};

// The program entry after the process was prepared; 0 on every path the game knows, 1 when no
// window could be made (so that scripts can tell).
int GameWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command);
