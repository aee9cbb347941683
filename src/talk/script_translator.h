// The objects that carry out script commands, and where the command control gets them.
#pragma once

#include "talk/script_command.h"

namespace LumoGameSDK4th::GameLibrary {

// What Translate returns.
enum TranslateStatus : int {
  // Done: advance to the next command and end the frame.
  kTranslateDoneWait = 1,
  // Done: advance to the next command and run it in the same frame.
  kTranslateDoneGoOn = 2,
  // The translator moved the cursor itself: run the command now at the cursor.
  kTranslateJumped = 4,
  // Any other value: not done, translated again next frame.
};

class IScriptTranslator {
 public:
  virtual int Translate(const SCRIPT_COMMAND& command) = 0;
  virtual ~IScriptTranslator() = default;
};

class IScriptTranslatorFactory {
 public:
  // The translator of an opcode, or null when there is none.
  virtual IScriptTranslator* Create(int opcode) = 0;
  // Hands back what Create gave.
  virtual void Release(IScriptTranslator* translator) = 0;
  virtual ~IScriptTranslatorFactory() = default;
};

}  // namespace LumoGameSDK4th::GameLibrary
