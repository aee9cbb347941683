/*
 * Adds 2 to a pending mark; a second call finds 3 or 4 and changes nothing.
 */
#include "game/title_sub_menu_mark.h"

#include "game/app.h"

void MarkTitleSubMenuReturn(CApp* app) {
  if (app == nullptr) return;
  const int mark = app->m_ConfigData.GetSetting(kConfigTitleSubMenuMark);
  if (mark == 1 || mark == 2) app->m_ConfigData.SetSetting(kConfigTitleSubMenuMark, mark + 2);
}
