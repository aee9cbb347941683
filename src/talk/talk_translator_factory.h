// The translators of the talk scene: their common base, the process-wide table of one shared
// translator per opcode, and the factory through which a talk manager's command control gets
// them.
#pragma once

#include "app/game_window.h"
#include "talk/adv_script_format.h"
#include "talk/script_translator.h"

namespace LumoGameSDK4th::GameLibrary {

class CTalkManager;
using Base::AppFrame::mediator;

// A translator keeps nothing between calls but its talk manager, which the factory points at
// the manager asking, so one object serves every command and every manager.
class CTalkTranslatorBase : public IScriptTranslator, public mediator<CTalkManager> {
 public:
  // Look-ahead preloads run only on devices with more texture memory than this.
  static constexpr DWORD kLookAheadTextureMemory = 0x5000000u;

  CTalkTranslatorBase() : mediator<CTalkManager>(nullptr) {}
  // Makes the next look-ahead read the debug-mode setting again.
  static void ResetDebugModeForTest();

 protected:
  // The step every Translate runs first: reports and marks the command and looks ahead.
  static void PreTranslate(const SCRIPT_COMMAND* command, CTalkManager* manager);
};

class CTalkTranslatorCreator {
 public:
  static constexpr int kSlotCount = advscript::kOpcodeSlots;

  // Built on first use, once, whichever thread asks first; lives until the program ends.
  static CTalkTranslatorCreator* GetInstance();
  virtual ~CTalkTranslatorCreator();
  CTalkTranslatorCreator(const CTalkTranslatorCreator&) = delete;
  CTalkTranslatorCreator& operator=(const CTalkTranslatorCreator&) = delete;

  // The translator of a slot; null for an empty slot or one outside 0..199.
  CTalkTranslatorBase* Get(int slot) const;
  // Puts a translator in a slot (the table then owns it) and hands the one it held to the
  // caller: tests install recording translators this way and put the old ones back.
  CTalkTranslatorBase* Exchange(int slot, CTalkTranslatorBase* translator);

 private:
  CTalkTranslatorCreator();

  CTalkTranslatorBase* slots_[kSlotCount] = {};
};

class CTalkTranslatorFactory : public IScriptTranslatorFactory, public mediator<CTalkManager> {
 public:
  explicit CTalkTranslatorFactory(CTalkManager* manager) : mediator<CTalkManager>(manager) {}
  // Opcodes outside 0..199 get the translator of slot 0.
  IScriptTranslator* Create(int opcode) override;
  // Translators are shared: nothing to give back.
  void Release(IScriptTranslator* translator) override {}
};

}  // namespace LumoGameSDK4th::GameLibrary
