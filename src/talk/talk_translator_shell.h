// Until a command's own work is written, its translator runs the common step and returns the
// status its command always or usually returns.
#pragma once

#include "talk/talk_translators.h"

#define TAMSEL_TRANSLATOR_SHELL(name, status)          \
  int name::Translate(const SCRIPT_COMMAND& command) { \
    PreTranslate(&command, GetMediator());             \
    return status;                                     \
  }
