/*
 * Supplies the default inner_bind, which rebinds nothing and only prints a message.
 */
#include "core/function_callback.h"

#include "core/debug_print.h"

namespace LumoGameSDK4th::Base::Template {

void function_callback::inner_bind(void*) {
  Auxiliary::DebugPrint("function_callback::inner_bind() グローバルな関数に対してbindは行えない");
}

}  // namespace LumoGameSDK4th::Base::Template
