// The author's reference of the script language, made from the compiler's own command table
// and the player's own tables (transitions, motions, effect pictures), so that it cannot drift
// from what the compiler takes and the player does. The build writes it out with
// tamsel_advscript_reference.
#pragma once

#include <string>

#include "adv_script_text.h"

namespace advtext {

// The whole page, in Markdown; `window` is the message window the page gives the limits of.
std::string ScriptReference(const MessageWindow& window);

}  // namespace advtext
