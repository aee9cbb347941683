// The title's sub-menu mark (config 35): the title writes 1 (it called the load or configuration
// screen) or 2 (a gallery, the replay list or the music room) before it calls a screen; a screen
// that returns to it with CApp::ReturnScene calls MarkTitleSubMenuReturn, which turns 1 into 3
// and 2 into 4, so the resumed title knows which of its buttons to release. The title sets 0
// once it is shown again.
#pragma once

class CApp;

constexpr int kConfigTitleSubMenuMark = 35;

// Other values (and a null application) are left alone.
void MarkTitleSubMenuReturn(CApp* app);
