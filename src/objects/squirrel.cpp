/*
 * Wraps a Squirrel virtual machine: it loads scripts, passes values over the machine's stack and
 * lets scripts call native objects. LoadScript first flattens a script and its includes into one
 * buffer, without comments, then compiles and runs it. A bound name is a closure that carries a
 * raw pointer to its object, which the dispatcher takes from the stack top before it invokes the
 * object. Script prints go to the debug window, or, when that is off, are searched for error
 * reports to log.
 */
#include "objects/squirrel.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "core/debug_print.h"
#include "files/file.h"
#include "files/path_parts.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/path_translation.h"
#include "squirrel/sqstdaux.h"

namespace LumoGameSDK4th::GameBase {

namespace {

namespace path = LumoGameSDK4th::Base::File::detail;

bool IsLead(unsigned char c) { return path::IsLeadByte(c); }

// A UNC path or one that holds a drive colon.
bool IsAbsoluteName(const std::string& name) {
  return (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') || name.find(':') != std::string::npos;
}

// The absolute form with "." and ".." resolved, so one file always has one name.
std::string FullPath(const char* name) {
  std::string full;
  if (platform::FullWindowsPath(name, &full)) return full;
  return path::GetFullPath(name);
}

// Includes nest at most this deep: names that keep changing cannot recurse for ever.
constexpr size_t kMaxIncludeDepth = 64;

// Only a failed Load counts as failure. An empty file gives no bytes and true, and a short read
// shrinks the buffer to what came.
bool ReadWholeFile(const char* fileName, std::vector<char>& bytes) {
  LumoGameSDK4th::Base::File::CFile file;
  if (!file.Load(fileName)) return false;
  uint32_t size = file.GetSize();
  bytes.resize(size);
  uint32_t got = size ? file.Read(bytes.data(), 1, size) : 0;
  bytes.resize(got);
  file.Close();
  return true;
}

}  // namespace

CSquirrel::~CSquirrel() { Close(); }

void CSquirrel::Open(SQInteger stackSize) {
  Close();
  vm_ = sq_open(stackSize);
  sqstd_seterrorhandlers(vm_);
  sq_setprintfunc(vm_, SquirrelPrintHandler);
}

// The machine passed in is from then on closed by Close, like one made by Open.
void CSquirrel::Attach(HSQUIRRELVM vm) {
  Close();
  vm_ = vm;
}

void CSquirrel::Close() {
  if (vm_) {
    // The machine goes before the bindings are cleared, because its closures hold raw pointers to
    // bound objects.
    sq_close(vm_);
    vm_ = nullptr;
  }
  bindings_.clear();
}

bool CSquirrel::IsSuspended() const { return vm_ && sq_getvmstate(vm_) == SQ_VMSTATE_SUSPENDED; }

// True means that the script compiled and was started; an error raised while it runs goes to the
// error handler and does not change the result. Compile errors count lines in the flattened text,
// not in the files.
bool CSquirrel::LoadScript(const char* fileName) {
  if (!vm_ || !fileName) return false;
  // A new list for each load, so a file included by an earlier script is included again here.
  std::vector<std::string> included;
  std::vector<char> bytes;
  if (!PreprocessFile(included, fileName, bytes)) return false;
  SQInteger top = sq_gettop(vm_);
  if (SQ_FAILED(sq_compilebuffer(vm_, bytes.data(), (SQInteger)bytes.size(), fileName, SQTrue))) return false;
  sq_pushroottable(vm_);
  // The one argument counted is the root table pushed above, which the top level gets as its this.
  sq_call(vm_, 1, SQFalse, SQTrue);
  // The compiled top level is dropped, unless it suspended and still runs.
  if (!IsSuspended()) sq_settop(vm_, top);
  return true;
}

// Appends one file's flattened text to output, at most once per load. The name is listed before
// the file is read, so when A includes B and B includes A, the second A adds nothing and succeeds.
// A failure at any level fails the whole load.
bool CSquirrel::PreprocessFile(std::vector<std::string>& included, const char* fileName, std::vector<char>& output) {
  std::string full = FullPath(fileName ? fileName : "");
  if (std::find(included.begin(), included.end(), full) != included.end()) return true;
  // At most 1024 different files in one load.
  if (included.size() >= kMaxIncludeDepth * 16) return false;
  included.push_back(full);
  // The first script is level 1, so level 64 is still read and level 65 fails. Both ways out lower
  // depth_ again for the next load.
  if (++depth_ > kMaxIncludeDepth) {
    --depth_;
    return false;
  }
  bool ok = PreprocessBytes(included, full, fileName, output);
  --depth_;
  return ok;
}

bool CSquirrel::PreprocessBytes(std::vector<std::string>& included, const std::string& full, const char* fileName,
                                std::vector<char>& output) {
  std::vector<char> in;
  if (full.empty() || !ReadWholeFile(fileName, in)) return false;
  const size_t n = in.size();
  auto at = [&](size_t i) { return (unsigned char)in[i]; };
  size_t i = 0;
  while (i < n) {
    unsigned char c = at(i);
    // Two-byte characters are copied whole, so a second byte is never taken for syntax. A lead
    // byte that ends the file gets a zero as its partner.
    if (IsLead(c)) {
      output.push_back((char)c);
      output.push_back(i + 1 < n ? in[i + 1] : '\0');
      i += 2;
      continue;
    }
    if (c == '/' && i + 1 < n && at(i + 1) == '/') {
      // the comment goes with its line feed
      while (i < n && at(i) != '\n') ++i;
      if (i < n) ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && at(i + 1) == '*') {
      // the search for the closer starts at the opener's slash; an open comment ends the file
      size_t j = i;
      size_t end = n;
      while (j + 1 < n) {
        if (IsLead(at(j))) {
          j += 2;
          continue;
        }
        if (at(j) == '*' && at(j + 1) == '/') {
          end = j + 2;
          break;
        }
        ++j;
      }
      i = end;
      continue;
    }
    if (c == '#') {
      // The word fills i + 1 to i + 7, and i + 8 must exist for the name search to start there.
      if (i + 8 < n && std::equal(in.begin() + (long)i + 1, in.begin() + (long)i + 8, "include")) {
        size_t k = i + 8;
        while (k < n && at(k) != '"' && at(k) != '<') ++k;
        if (k >= n) return false;  // no name: names the folder itself, which cannot be opened
        std::string name;
        size_t m = k + 1;
        while (m < n && at(m) != '"' && at(m) != '>') {
          if (IsLead(at(m)) && m + 1 < n) {
            name.push_back(in[m]);
            name.push_back(in[m + 1]);
            m += 2;
            continue;
          }
          name.push_back(in[m]);
          ++m;
        }
        if (m >= n) return false;  // the name never closes
        std::string target;
        if (IsAbsoluteName(name)) {
          target = name;
        } else {
          // A relative name is taken from the folder of the including file, not the working
          // directory: C:\a\b.nut including c.nut reads C:\a\c.nut.
          std::string folder, file;
          path::SplitDirectoryAndFileName(full, &folder, &file);
          target = path::RemoveDoubleBackslash(folder + "\\" + name);
        }
        // The included text lands in output where the directive stood, ahead of the rest of this
        // file.
        if (!PreprocessFile(included, target.c_str(), output)) return false;
        // The cap matters when the closing quote is the last byte: with n = 20 and m = 19, m + 2
        // would be 21.
        i = std::min(n, m + 2);  // the byte after the closing quote goes too
        continue;
      }
      ++i;  // a '#' that starts no include is dropped
      continue;
    }
    output.push_back((char)c);
    ++i;
  }
  return true;
}

// Reads argument n, counted from 0, of a native call. Stack index 1 holds this, so argument 0 sits
// at index 2. As in the other getters, a missing value or one of another type gives the zero
// value.
bool CSquirrel::GetBool(int n) const {
  SQBool b = SQFalse;
  if (!vm_ || sq_gettype(vm_, n + 2) != OT_BOOL || SQ_FAILED(sq_getbool(vm_, n + 2, &b))) return false;
  return b != SQFalse;
}

int CSquirrel::GetInt(int n) const {
  SQInteger i = 0;
  if (!vm_ || sq_gettype(vm_, n + 2) != OT_INTEGER || SQ_FAILED(sq_getinteger(vm_, n + 2, &i))) return 0;
  return i;
}

float CSquirrel::GetFloat(int n) const {
  // No conversion from integer: a script that passes 1 gets 0 here, and 1.0 gets 1.
  SQFloat f = 0;
  if (!vm_ || sq_gettype(vm_, n + 2) != OT_FLOAT || SQ_FAILED(sq_getfloat(vm_, n + 2, &f))) return 0;
  return f;
}

std::string CSquirrel::GetString(int n) const {
  const SQChar* s = nullptr;
  if (!vm_ || sq_gettype(vm_, n + 2) != OT_STRING || SQ_FAILED(sq_getstring(vm_, n + 2, &s)) || !s) return std::string();
  // Returned as a copy, since the characters belong to the machine.
  return s;
}

void CSquirrel::PushBool(bool b) {
  if (vm_) sq_pushbool(vm_, b ? SQTrue : SQFalse);
}
void CSquirrel::PushInt(int i) {
  if (vm_) sq_pushinteger(vm_, i);
}
void CSquirrel::PushFloat(float f) {
  if (vm_) sq_pushfloat(vm_, f);
}
void CSquirrel::PushString(const char* s) {
  // The length -1 lets the machine measure the text up to its terminator.
  if (vm_) sq_pushstring(vm_, s ? s : "", -1);
}

// Needs a machine in vm_, and the binding must live as long as the closure can be called.
void CSquirrel::BindName(const char* name, ISqFuncObj* binding) {
  sq_pushroottable(vm_);
  sq_pushstring(vm_, name, -1);
  sq_pushuserpointer(vm_, binding);
  // Takes the pointer off the stack as the closure's one free variable. That leaves root table,
  // name and closure, so the table is at -3 for the new slot.
  sq_newclosure(vm_, SquirrelNativeDispatch, 1);
  sq_newslot(vm_, -3, SQFalse);
  sq_pop(vm_, 1);
}

namespace {

// The standard error handler's report comes in two prints: the error, then the call stack.
// Without the debug window a script's prints are dropped, but its errors are not: they are
// folded into one line (the error and the innermost function), which the log always gets.
constexpr char kSquirrelErrorHead[] = "\nAN ERROR HAS OCCURED [";
constexpr char kSquirrelCallStackHead[] = "\nCALLSTACK\n";
// The print handler is a plain function without an object, so the half-read report is kept here,
// one per thread.
thread_local std::string t_squirrel_error;
thread_local bool t_squirrel_error_pending = false;

void FoldSquirrelErrorReport(const char* text) {
  const std::size_t head = sizeof(kSquirrelErrorHead) - 1;
  if (std::strncmp(text, kSquirrelErrorHead, head) == 0) {
    std::string error(text + head);
    // The last bracket is the closing one, so a message with brackets of its own stays whole: a[0]
    // bad] becomes a[0] bad.
    const std::size_t end = error.rfind(']');
    if (end != std::string::npos) error.resize(end);
    t_squirrel_error = error;
    t_squirrel_error_pending = true;
    return;
  }
  const std::size_t stack = sizeof(kSquirrelCallStackHead) - 1;
  // A call stack print with no error before it is dropped, as is other text.
  if (!t_squirrel_error_pending || std::strncmp(text, kSquirrelCallStackHead, stack) != 0) return;
  // Only the first line after the heading is kept.
  std::string where(text + stack);
  where.resize(std::min(where.find('\n'), where.size()));
  LumoGameSDK4th::Base::Auxiliary::DebugPrint("CSquirrel: スクリプトエラー [%s] %s", t_squirrel_error.c_str(),
                                              where.c_str());
  t_squirrel_error_pending = false;
}

}  // namespace

void CSquirrel::SquirrelPrintHandler(HSQUIRRELVM, const SQChar* format, ...) {
  char text[2048];
  va_list ap;
  va_start(ap, format);
  wvsprintfA(text, format, ap);
  va_end(ap);
  if (!LumoGameSDK4th::Base::Auxiliary::IsDebugWindowEnabled()) {
    FoldSquirrelErrorReport(text);
    return;
  }
  size_t len = strlen(text);
  // One trailing line feed is cut; those inside the text stay.
  if (len > 0 && text[len - 1] == '\n') text[len - 1] = '\0';
  LumoGameSDK4th::Base::Auxiliary::DebugWindowOutput(text);
}

SQInteger CSquirrel::SquirrelNativeDispatch(HSQUIRRELVM vm) {
  // Squirrel pushes free variables after the arguments, so the pointer from BindName is on top.
  // With two arguments, this is at 1, they are at 2 and 3, and the pointer is at 4, which leaves
  // the getters' indexes unchanged.
  SQInteger top = sq_gettop(vm);
  if (sq_gettype(vm, top) != OT_USERPOINTER) return sq_throwerror(vm, "invalid this pointer");
  SQUserPointer p = nullptr;
  if (SQ_FAILED(sq_getuserpointer(vm, top, &p)) || !p) return sq_throwerror(vm, "invalid get this pointer");
  return static_cast<ISqFuncObj*>(p)->Invoke();
}

}  // namespace LumoGameSDK4th::GameBase
