// The compiled-script loader on arbitrary bytes, then one frame of commands. Seed it with
// files made by tamsel_advscript for deeper paths.
#include <cstdint>

#include "platform/kernel/kernel.h"
#include "talk/adv_script_format.h"
#include "talk/script_command_control.h"

using namespace LumoGameSDK4th::GameLibrary;

namespace {
// Returns p0 and first jumps to p1 when that is not 0, as a translator may.
class Factory : public IScriptTranslatorFactory, public IScriptTranslator {
 public:
  IScriptTranslator* Create(int opcode) override { return opcode % 7 == 3 ? nullptr : this; }
  void Release(IScriptTranslator*) override {}
  int Translate(const SCRIPT_COMMAND& command) override {
    if (command.params[1] != 0) control->Jump(static_cast<uint32_t>(command.params[1]));
    return command.params[0];
  }
  CScriptCommandControl* control = nullptr;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A damaged file is reported through the debug print, which keeps its lines for tests:
  // dropped after each input, so that an input leaves no allocation behind.
  static bool quiet = (platform::SetDebugOutputEcho(false), true);
  (void)quiet;
  struct DropLines {
    ~DropLines() { platform::ClearDebugOutputLines(); }
  } drop_lines;
  Factory factory;
  CScriptCommandControl control(&factory);
  factory.control = &control;
  if (!control.LoadBuffer("fuzz", data, size)) return 0;
  // Whole entries only: never more than the bytes can hold.
  if (control.GetCommandCount() > (size - advscript::kHeaderSize) / advscript::kMinEntrySize) __builtin_trap();
  for (size_t i = 0; i < control.GetCommandCount(); ++i) {
    const SCRIPT_COMMAND* c = control.GetCommandAt(i);
    // Every reference left after loading names a command.
    if (c->nextId != 0 && control.FindById(c->nextId) == nullptr) __builtin_trap();
    for (uint32_t j : c->jumpIds)
      if (j != 0 && control.FindById(j) == nullptr) __builtin_trap();
    if (c->id == 0) __builtin_trap();
  }
  // Cycles run to the per-frame cap, which is slow: one frame only for inputs whose last byte
  // is odd.
  uint32_t last = 0;
  if ((data[size - 1] & 1) != 0) control.Execute(last);
  return 0;
}
