// Compiled into every program of a sanitizer build (the build adds it to each executable).
//
// The address sanitizer of this compiler generation records a thread's dynamic TLS blocks for
// the leak checker by guessing their bounds from the words before each block, a layout the C
// library dropped long ago; a block that lands at offset 16 of a page (about one in 256) gets a
// garbage range, and the leak checker at the program's exit then crashes scanning it ("Tracer
// caught signal 11"). Programs that open a real window load the GL driver, whose threads use
// such blocks. Without that recording dynamic TLS is not scanned for pointers, which none of
// our objects are kept in. ASAN_OPTIONS given at run time still take precedence.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
