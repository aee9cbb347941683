// The scripting language's C interface: the part of it the player uses, plus a few calls the
// tests and tools need. Values live on a per-machine stack addressed by slot numbers: positive
// from the current base (1 is the first), negative from the top (-1 is the top).
#pragma once

#include <cstdarg>

// Lets C++ create a script machine, compile source to a closure on its stack and run it there. A
// usual run opens the machine, installs the print and error handlers, compiles a buffer, pushes
// the root table as `this`, calls the closure and closes the machine. Arguments and results pass
// through the stack, so callers must keep its height balanced. Calls returning SQRESULT can fail:
// test with SQ_FAILED before using an output.
typedef int SQInteger;
typedef unsigned int SQUnsignedInteger;
typedef float SQFloat;
typedef char SQChar;
typedef unsigned int SQBool;
typedef int SQRESULT;
typedef void* SQUserPointer;
typedef unsigned int SQHash;

#define SQTrue 1
#define SQFalse 0
#define SQ_OK 0
#define SQ_ERROR (-1)
// Negative too, so SQ_FAILED is true for it: code that must tell a suspended script from an error
// compares with the flag itself.
#define SQ_SUSPEND_FLAG (-666)
#define SQ_FAILED(res) ((res) < 0)
#define SQ_SUCCEEDED(res) ((res) >= 0)

#define SQ_VMSTATE_IDLE 0
#define SQ_VMSTATE_RUNNING 1
#define SQ_VMSTATE_SUSPENDED 2

// These bits lie above the one-bit type tags, so one AND tests a whole group: OT_INTEGER is
// 0x05000002, both numeric and able to be false.
#define SQOBJECT_REF_COUNTED 0x08000000
#define SQOBJECT_NUMERIC 0x04000000
#define SQOBJECT_DELEGABLE 0x02000000
#define SQOBJECT_CANBEFALSE 0x01000000

enum SQObjectType : unsigned int {
  OT_NULL = 0x00000001 | SQOBJECT_CANBEFALSE,
  OT_INTEGER = 0x00000002 | SQOBJECT_NUMERIC | SQOBJECT_CANBEFALSE,
  OT_FLOAT = 0x00000004 | SQOBJECT_NUMERIC | SQOBJECT_CANBEFALSE,
  OT_BOOL = 0x00000008 | SQOBJECT_CANBEFALSE,
  OT_STRING = 0x00000010 | SQOBJECT_REF_COUNTED,
  OT_TABLE = 0x00000020 | SQOBJECT_REF_COUNTED | SQOBJECT_DELEGABLE,
  OT_ARRAY = 0x00000040 | SQOBJECT_REF_COUNTED,
  OT_USERDATA = 0x00000080 | SQOBJECT_REF_COUNTED | SQOBJECT_DELEGABLE,
  OT_CLOSURE = 0x00000100 | SQOBJECT_REF_COUNTED,
  OT_NATIVECLOSURE = 0x00000200 | SQOBJECT_REF_COUNTED,
  OT_GENERATOR = 0x00000400 | SQOBJECT_REF_COUNTED,
  // No reference-count bit: the machine holds a bare address, so the C++ side must keep the object
  // alive while scripts can reach it.
  OT_USERPOINTER = 0x00000800,
  OT_THREAD = 0x00001000 | SQOBJECT_REF_COUNTED,
  OT_FUNCPROTO = 0x00002000 | SQOBJECT_REF_COUNTED,
  OT_CLASS = 0x00004000 | SQOBJECT_REF_COUNTED,
  OT_INSTANCE = 0x00008000 | SQOBJECT_REF_COUNTED | SQOBJECT_DELEGABLE,
  OT_WEAKREF = 0x00010000 | SQOBJECT_REF_COUNTED,
};

struct SQVM;
typedef SQVM* HSQUIRRELVM;

// Slot 1 holds `this` and arguments start at slot 2. Return 1 when the top value is the result, 0
// for none, and a negative value for an error.
typedef SQInteger (*SQFUNCTION)(HSQUIRRELVM);
typedef void (*SQPRINTFUNCTION)(HSQUIRRELVM, const SQChar*, ...);
typedef void (*SQCOMPILERERROR)(HSQUIRRELVM, const SQChar* desc, const SQChar* source, SQInteger line,
                                SQInteger column);

// Machine.
HSQUIRRELVM sq_open(SQInteger initialstacksize);
void sq_close(HSQUIRRELVM v);
void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc);
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v);
SQInteger sq_getvmstate(HSQUIRRELVM v);
SQRESULT sq_suspendvm(HSQUIRRELVM v);
SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool wakeupret, SQBool retval, SQBool raiseerror);
void sq_seterrorhandler(HSQUIRRELVM v);
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f);
// Our addition: after n more loop jumps and calls the running script gets an error (n < 0: no
// limit). Lets untrusted input (fuzzing) run without endless loops.
void sq_setinstructionbudget(HSQUIRRELVM v, long long n);

// Compiling and calling.
SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename,
                          SQBool raiseerror);
// `params` counts `this`: the root table plus two arguments makes 3. The arguments are popped but
// the closure stays, so the caller pops it.
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror);
// Returns SQ_ERROR, so a native function can return this call's result directly.
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err);
void sq_getlasterror(HSQUIRRELVM v);
void sq_reseterror(HSQUIRRELVM v);

// Stack.
SQInteger sq_gettop(HSQUIRRELVM v);
void sq_settop(HSQUIRRELVM v, SQInteger newtop);
void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop);
void sq_poptop(HSQUIRRELVM v);
void sq_remove(HSQUIRRELVM v, SQInteger idx);
void sq_push(HSQUIRRELVM v, SQInteger idx);
void sq_pushroottable(HSQUIRRELVM v);
void sq_pushnull(HSQUIRRELVM v);
void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len);
void sq_pushinteger(HSQUIRRELVM v, SQInteger n);
void sq_pushfloat(HSQUIRRELVM v, SQFloat f);
void sq_pushbool(HSQUIRRELVM v, SQBool b);
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p);
void sq_newtable(HSQUIRRELVM v);
void sq_newarray(HSQUIRRELVM v, SQInteger size);
void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars);
SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar* name);

SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx);
SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx);
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i);
SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f);
SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b);
// The characters belong to the machine: copy them before the string can be released.
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c);
SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p);
SQRESULT sq_tostring(HSQUIRRELVM v, SQInteger idx);

// Objects.
SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic);
// Pops the key; the value is pushed only on success, so a failed lookup leaves one slot less.
SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx);
SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx);
SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx);
SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx);
