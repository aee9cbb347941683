// The author's reference of the script language, made from the compiler's own command table
// and the player's own tables (transitions, motions, effect pictures), so that it cannot drift
// from what the compiler takes and the player does. The build writes it out with
// tamsel_advscript_reference.
#pragma once

#include <string>

namespace advtext {

// The whole page, in Markdown.
std::string ScriptReference();

}  // namespace advtext
