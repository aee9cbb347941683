// Single-pass compiler from source text to register bytecode.
#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

#include "squirrel/sq_lexer.h"
#include "squirrel/sq_vm.h"

namespace sq {

namespace {

// Syntax errors unwind the recursive descent to Compile(); nothing escapes it.
struct CompileError {
  std::string msg;
};

enum ExpKind { E_VOID, E_NULL, E_BOOL, E_INT, E_FLOAT, E_K, E_LOCAL, E_TEMP, E_OUTER, E_FIELD, E_FIELDK, E_ENV, E_BASE };

struct Exp {
  ExpKind k = E_VOID;
  int info = 0;  // register, constant, outer index, object register
  int aux = 0;   // key register or constant
  SQInteger i = 0;
  SQFloat f = 0;
  bool base = false;  // a member of the base class: called with the current this
};

struct LocalVar {
  String* name;  // kept alive by the proto's local list
  int reg;
};

struct Loop {
  std::vector<int> breaks;
  std::vector<int> continues;
  int traps;
  bool isSwitch;
};

struct FuncState {
  FuncState* parent = nullptr;
  Value protoV;
  FuncProto* p = nullptr;
  std::vector<LocalVar> locals;
  std::vector<std::pair<String*, int>> outerNames;
  std::vector<Loop> loops;
  int freereg = 0;
  int traps = 0;
  int varargReg = -1;
  int lastTarget = -1;  // highest pc that a jump lands on
  int lastLine = -1;
  std::map<std::pair<int, int64_t>, int> kmap;
};

class Compiler {
 public:
  Compiler(SharedState* ss, const char* src, SQInteger size, const char* source)
      : ss_(ss), lex_(src, size), source_(Str(ss, source ? source : "")) {}

  Value Run() {
    FuncState fs;
    Open(fs, Str(ss_, "main"));
    fs.p->varargs = true;  // the main function takes any arguments
    fs.varargReg = NewLocal(Intern("vargv"));
    Next();
    while (lex_.token != TK_EOF) {
      if (lex_.token == '}') Error("unexpected '}'");
      Statement();
      EndStatement();
    }
    Emit(OP_RETURN, 0, 0, 0, 0);
    Close(fs);
    Value clo(NewObj<Closure>(ss_));
    clo.clo()->proto = fs.protoV;
    return clo;
  }

  int line() const { return lex_.tokenLine; }
  int column() const { return lex_.tokenColumn; }

 private:
  [[noreturn]] void Error(const std::string& m) { throw CompileError{m}; }

  void Next() {
    if (!lex_.Next()) Error(lex_.error());
  }
  void Expect(int t, const char* what) {
    if (lex_.token != t) Error(std::string("expected '") + what + "'");
    Next();
  }
  String* ExpectId() {
    if (lex_.token != TK_IDENTIFIER) Error("expected 'IDENTIFIER'");
    String* s = Intern(lex_.text);
    Next();
    return s;
  }
  // Interned names must outlive the compilation step that made them.
  String* Intern(const std::string& text) {
    Value v = Str(ss_, text);
    kept_.push_back(v);
    return v.str();
  }

  bool IsEndOfStatement() {
    return lex_.newlineBefore || lex_.token == TK_EOF || lex_.token == '}' || lex_.token == ';';
  }
  // After a statement in a list: a ';' or a line end must follow unless it ended with '}' or ';'.
  void EndStatement() {
    if (lex_.prevToken != '}' && lex_.prevToken != ';') OptionalSemicolon();
  }
  void OptionalSemicolon() {
    if (lex_.token == ';') {
      Next();
      return;
    }
    if (!IsEndOfStatement()) Error("end of statement expected (; or lf)");
  }

  // ---- function state ----
  void Open(FuncState& fs, const Value& name) {
    fs.parent = fs_;
    fs.protoV = Value(NewObj<FuncProto>(ss_));
    fs.p = fs.protoV.proto();
    fs.p->name = name;
    fs.p->source = source_;
    fs_ = &fs;
    NewLocal(Intern("this"));
  }
  void Close(FuncState& fs) {
    for (LocalVar& l : fs.locals) CloseLocal(l);
    fs_ = fs.parent;
  }
  void CloseLocal(const LocalVar& l) {
    for (auto it = fs_->p->locals.rbegin(); it != fs_->p->locals.rend(); ++it) {
      if (it->reg == l.reg && it->endPc < 0) {
        it->endPc = (int)fs_->p->code.size();
        break;
      }
    }
  }
  int NewLocal(String* name) {
    int reg = (int)fs_->locals.size();
    if (reg != fs_->freereg) Error("internal: register mismatch");
    fs_->locals.push_back({name, reg});
    fs_->p->locals.push_back({Value(name), reg, (int)fs_->p->code.size(), -1});
    Reserve(1);
    return reg;
  }
  void Reserve(int n) {
    fs_->freereg += n;
    if (fs_->freereg > 60000) Error("too many locals or temporaries");
    if (fs_->freereg > fs_->p->stackSize) fs_->p->stackSize = fs_->freereg;
  }
  void FreeReg(int r) {
    if (r >= (int)fs_->locals.size() && r == fs_->freereg - 1) --fs_->freereg;
  }
  void FreeExp(const Exp& e) {
    if (e.k == E_TEMP) FreeReg(e.info);
    else if (e.k == E_FIELD) {
      FreeReg(std::max(e.info, e.aux));
      FreeReg(std::min(e.info, e.aux));
    } else if (e.k == E_FIELDK) FreeReg(e.info);
  }

  int Emit(int op, int a, int b, int c, int flag = 0) {
    // An instruction belongs to the line of the last token read for it.
    int line = lex_.prevTokenLine;
    if (fs_->lastLine != line) {
      fs_->p->lines.push_back({(int)fs_->p->code.size(), line});
      fs_->lastLine = line;
    }
    if (a < 0 || a > 65535) Error("internal: register out of range");
    fs_->p->code.push_back(Instr{(uint8_t)op, (uint8_t)flag, (uint16_t)a, b, c});
    return (int)fs_->p->code.size() - 1;
  }
  int Pc() const { return (int)fs_->p->code.size(); }
  int Here() {
    fs_->lastTarget = Pc();
    return Pc();
  }
  void PatchB(int at, int target) {
    fs_->p->code[at].b = target;
    if (target > fs_->lastTarget) fs_->lastTarget = target;
  }
  void PatchHere(int at) { PatchB(at, Here()); }

  int Const(const Value& v) {
    std::pair<int, int64_t> key{(int)v.type, v.u.raw};
    auto it = fs_->kmap.find(key);
    if (it != fs_->kmap.end()) return it->second;
    int idx = (int)fs_->p->constants.size();
    fs_->p->constants.push_back(v);
    fs_->kmap[key] = idx;
    return idx;
  }
  int StrConst(String* s) { return Const(Value(s)); }

  // ---- expressions to registers ----
  void ToReg(Exp& e, int reg) {
    switch (e.k) {
      case E_VOID: Error("expression expected");
      case E_NULL: Emit(OP_LOADNULL, reg, 1, 0); break;
      case E_BOOL: Emit(OP_LOADBOOL, reg, (int)e.i, 0); break;
      case E_INT: Emit(OP_LOADINT, reg, e.i, 0); break;
      case E_FLOAT: {
        int32_t bits;
        memcpy(&bits, &e.f, 4);
        Emit(OP_LOADFLOAT, reg, bits, 0);
        break;
      }
      case E_K: Emit(OP_LOADK, reg, e.info, 0); break;
      case E_LOCAL:
      case E_TEMP:
        if (e.info != reg) Emit(OP_MOVE, reg, e.info, 0);
        break;
      case E_OUTER: Emit(OP_GETOUTER, reg, e.info, 0); break;
      case E_FIELD: Emit(OP_GET, reg, e.info, e.aux); break;
      case E_FIELDK: Emit(OP_GETK, reg, e.info, e.aux); break;
      case E_ENV: Emit(OP_GETENV, reg, e.info, 0); break;
      case E_BASE: Emit(OP_GETBASE, reg, 0, 0); break;
    }
  }
  int ToNextReg(Exp& e) {
    FreeExp(e);
    int r = fs_->freereg;
    Reserve(1);
    ToReg(e, r);
    e.k = E_TEMP;
    e.info = r;
    return r;
  }
  // Puts the value in some register (a local stays where it is).
  int ToAnyReg(Exp& e) {
    if (e.k == E_LOCAL || e.k == E_TEMP) return e.info;
    return ToNextReg(e);
  }

  // ---- statements ----
  int depth_ = 0;
  struct DepthGuard {
    Compiler* c;
    explicit DepthGuard(Compiler* c) : c(c) {
      if (++c->depth_ > 200) c->Error("script too deeply nested");
    }
    ~DepthGuard() { --c->depth_; }
  };

  void Statement() {
    DepthGuard g(this);
    int base = fs_->freereg;
    switch (lex_.token) {
      case ';': Next(); break;
      case TK_IF: IfStatement(); break;
      case TK_WHILE: WhileStatement(); break;
      case TK_DO: DoWhileStatement(); break;
      case TK_FOR: ForStatement(); break;
      case TK_FOREACH: ForeachStatement(); break;
      case TK_SWITCH: SwitchStatement(); break;
      case TK_LOCAL: LocalStatement(); break;
      case TK_RETURN:
      case TK_YIELD: {
        bool isYield = lex_.token == TK_YIELD;
        Next();
        if (isYield) fs_->p->generator = true;
        if (!IsEndOfStatement()) {
          Exp e = Expression();
          int r = ToAnyReg(e);
          Emit(isYield ? OP_YIELD : OP_RETURN, r, 0, 0, 1);
        } else {
          Emit(isYield ? OP_YIELD : OP_RETURN, 0, 0, 0, 0);
        }
        break;
      }
      case TK_BREAK: {
        if (fs_->loops.empty()) Error("'break' has to be in a loop block");
        Loop& l = fs_->loops.back();
        if (fs_->traps > l.traps) Emit(OP_POPTRAP, 0, fs_->traps - l.traps, 0);
        l.breaks.push_back(Emit(OP_JMP, 0, 0, 0));
        Next();
        break;
      }
      case TK_CONTINUE: {
        int i = (int)fs_->loops.size() - 1;
        while (i >= 0 && fs_->loops[i].isSwitch) --i;
        if (i < 0) Error("'continue' has to be in a loop block");
        Loop& l = fs_->loops[i];
        if (fs_->traps > l.traps) Emit(OP_POPTRAP, 0, fs_->traps - l.traps, 0);
        l.continues.push_back(Emit(OP_JMP, 0, 0, 0));
        Next();
        break;
      }
      case TK_FUNCTION: FunctionStatement(); break;
      case TK_CLASS: ClassStatement(); break;
      case TK_ENUM: EnumStatement(); break;
      case TK_CONST: ConstStatement(); break;
      case '{': {
        Next();
        Block();
        Expect('}', "}");
        break;
      }
      case TK_TRY: TryStatement(); break;
      case TK_THROW: {
        Next();
        Exp e = Expression();
        Emit(OP_THROW, ToAnyReg(e), 0, 0);
        break;
      }
      default: {
        Exp e = CommaExpression();
        // a lone lookup is still evaluated: a missing slot is an error
        if (e.k == E_FIELD || e.k == E_FIELDK || e.k == E_ENV || e.k == E_OUTER) ToNextReg(e);
        FreeExp(e);
        break;
      }
    }
    (void)base;
    fs_->freereg = (int)fs_->locals.size();
  }

  // Statements up to '}' in a new scope.
  void Block() {
    size_t nlocals = fs_->locals.size();
    while (lex_.token != '}' && lex_.token != TK_EOF) {
      Statement();
      EndStatement();
    }
    EndScope(nlocals);
  }
  void EndScope(size_t nlocals) {
    while (fs_->locals.size() > nlocals) {
      CloseLocal(fs_->locals.back());
      fs_->locals.pop_back();
    }
    fs_->freereg = (int)fs_->locals.size();
  }
  // A statement as the body of a control structure, in its own scope.
  void ScopedStatement() {
    size_t nlocals = fs_->locals.size();
    Statement();
    EndScope(nlocals);
  }
  void BodyStatement() {
    ScopedStatement();
    if (lex_.token == ';') Next();
  }

  // Compiles a condition; returns the jump taken when it is false.
  int CondJump() {
    int before = Pc();
    Exp e = Expression();
    // A comparison that ends the condition jumps by itself.
    if (e.k == E_TEMP && Pc() > before && fs_->lastTarget < Pc()) {
      Instr& last = fs_->p->code.back();
      int flag = -1;
      switch (last.op) {
        case OP_LT: flag = 0; break;
        case OP_LE: flag = 1; break;
        case OP_GT: flag = 2; break;
        case OP_GE: flag = 3; break;
        case OP_EQ: flag = 4; break;
        case OP_NE: flag = 5; break;
      }
      if (flag >= 0 && last.a == e.info) {
        int lhs = last.b, rhs = last.c;
        last = Instr{OP_JCMP, (uint8_t)flag, (uint16_t)lhs, 0, rhs};
        FreeExp(e);
        return Pc() - 1;
      }
    }
    int r = ToAnyReg(e);
    FreeExp(e);
    return Emit(OP_JZ, r, 0, 0);
  }
  void PatchJump(int at, int target) {
    if (fs_->p->code[at].op == OP_JCMP) {
      fs_->p->code[at].b = target;
      if (target > fs_->lastTarget) fs_->lastTarget = target;
    } else {
      PatchB(at, target);
    }
  }

  void IfStatement() {
    Next();
    Expect('(', "(");
    int jf = CondJump();
    Expect(')', ")");
    BodyStatement();
    if (lex_.token == TK_ELSE) {
      int jend = Emit(OP_JMP, 0, 0, 0);
      PatchJump(jf, Here());
      Next();
      BodyStatement();
      PatchHere(jend);
    } else {
      PatchJump(jf, Here());
    }
  }

  void BeginLoop(bool isSwitch = false) { fs_->loops.push_back(Loop{{}, {}, fs_->traps, isSwitch}); }
  void EndLoop(int continueTarget, int breakTarget) {
    Loop l = fs_->loops.back();
    fs_->loops.pop_back();
    for (int j : l.continues) PatchB(j, continueTarget);
    for (int j : l.breaks) PatchB(j, breakTarget);
  }

  void WhileStatement() {
    Next();
    Expect('(', "(");
    int start = Here();
    int jf = CondJump();
    Expect(')', ")");
    BeginLoop();
    BodyStatement();
    Emit(OP_JMP, 0, start, 0);
    int end = Here();
    PatchJump(jf, end);
    EndLoop(start, end);
  }

  void DoWhileStatement() {
    Next();
    int start = Here();
    BeginLoop();
    BodyStatement();
    Expect(TK_WHILE, "while");
    int cont = Here();
    Expect('(', "(");
    int jf = CondJump();
    Expect(')', ")");
    Emit(OP_JMP, 0, start, 0);
    int end = Here();
    PatchJump(jf, end);
    EndLoop(cont, end);
  }

  void ForStatement() {
    Next();
    size_t nlocals = fs_->locals.size();
    Expect('(', "(");
    if (lex_.token == TK_LOCAL) {
      LocalStatement();
    } else if (lex_.token != ';') {
      Exp e = CommaExpression();
      FreeExp(e);
      fs_->freereg = (int)fs_->locals.size();
    }
    Expect(';', ";");
    int start = Here();
    int jf = -1;
    if (lex_.token != ';') jf = CondJump();
    Expect(';', ";");
    // The step is compiled after the body: keep its tokens' code apart and move it.
    int stepStart = Pc();
    if (lex_.token != ')') {
      Exp e = CommaExpression();
      FreeExp(e);
      fs_->freereg = (int)fs_->locals.size();
    }
    Expect(')', ")");
    std::vector<Instr> step(fs_->p->code.begin() + stepStart, fs_->p->code.end());
    std::vector<LineInfo> stepLines;
    while (!fs_->p->lines.empty() && fs_->p->lines.back().pc >= stepStart) {
      stepLines.insert(stepLines.begin(), fs_->p->lines.back());
      fs_->p->lines.pop_back();
    }
    fs_->p->code.resize(stepStart);
    fs_->lastLine = -1;
    BeginLoop();
    BodyStatement();
    int cont = Here();
    int shift = cont - stepStart;
    for (LineInfo li : stepLines) fs_->p->lines.push_back({li.pc + shift, li.line});
    for (Instr in : step) {
      // Jumps inside the step expression (&&, ||, ?:) move with it.
      if ((in.op == OP_JMP || in.op == OP_JZ || in.op == OP_JNZ) && in.b >= stepStart) in.b += shift;
      if (in.op == OP_JCMP && in.b >= stepStart) in.b += shift;
      fs_->p->code.push_back(in);
    }
    fs_->lastLine = -1;
    Emit(OP_JMP, 0, start, 0);
    int end = Here();
    if (jf >= 0) PatchJump(jf, end);
    EndLoop(cont, end);
    EndScope(nlocals);
  }

  void ForeachStatement() {
    Next();
    size_t nlocals = fs_->locals.size();
    Expect('(', "(");
    String* first = ExpectId();
    String* keyName = nullptr;
    String* valName = first;
    if (lex_.token == ',') {
      Next();
      keyName = first;
      valName = ExpectId();
    }
    Expect(TK_IN, "in");
    Exp c = Expression();
    Expect(')', ")");
    FreeExp(c);
    int creg = fs_->freereg;
    ToReg(c, creg);
    NewLocal(Intern("@container"));
    int kreg = NewLocal(keyName ? keyName : Intern("@key"));
    NewLocal(valName);
    int ireg = NewLocal(Intern("@iterator"));
    Emit(OP_LOADNULL, ireg, 1, 0);
    int start = Here();
    int jf = Emit(OP_FOREACH, creg, kreg, 0);
    BeginLoop();
    BodyStatement();
    Emit(OP_JMP, 0, start, 0);
    int end = Here();
    fs_->p->code[jf].c = end;
    EndLoop(start, end);
    EndScope(nlocals);
  }

  void SwitchStatement() {
    Next();
    Expect('(', "(");
    Exp e = Expression();
    Expect(')', ")");
    int vreg = ToNextReg(e);
    Expect('{', "{");
    BeginLoop(true);
    int failJump = -1;
    int fallJump = -1;
    int nlocals = (int)fs_->locals.size();
    bool sawDefault = false;
    while (lex_.token == TK_CASE) {
      Next();
      if (fallJump < 0 && failJump >= 0) fallJump = -1;
      int fj = -1;
      if (failJump >= 0) fj = Emit(OP_JMP, 0, 0, 0);  // the previous body falls through
      if (failJump >= 0) PatchJump(failJump, Here());
      Exp c = Expression();
      int creg = ToAnyReg(c);
      int t = fs_->freereg;
      Reserve(1);
      Emit(OP_EQ, t, vreg, creg);
      failJump = Emit(OP_JZ, t, 0, 0);
      FreeReg(t);
      FreeExp(c);
      Expect(':', ":");
      if (fj >= 0) PatchHere(fj);
      while (lex_.token != TK_CASE && lex_.token != TK_DEFAULT && lex_.token != '}' && lex_.token != TK_EOF) {
        Statement();
        if (lex_.token != TK_CASE && lex_.token != TK_DEFAULT) EndStatement();
      }
      EndScope(nlocals);
      fs_->freereg = vreg + 1;
    }
    if (lex_.token == TK_DEFAULT) {
      sawDefault = true;
      Next();
      Expect(':', ":");
      int fj = -1;
      if (failJump >= 0) fj = Emit(OP_JMP, 0, 0, 0);
      if (failJump >= 0) PatchJump(failJump, Here());
      failJump = -1;
      if (fj >= 0) PatchHere(fj);
      while (lex_.token != '}' && lex_.token != TK_EOF) {
        Statement();
        EndStatement();
      }
      EndScope(nlocals);
    }
    (void)sawDefault;
    Expect('}', "}");
    int end = Here();
    if (failJump >= 0) PatchJump(failJump, end);
    EndLoop(end, end);
    fs_->freereg = vreg;
  }

  void LocalStatement() {
    Next();
    if (lex_.token == TK_FUNCTION) {
      Next();
      String* name = ExpectId();
      int reg = NewLocal(name);
      Exp f = FunctionBody(Value(name), false);
      ToReg(f, reg);
      FreeExp(f);
      fs_->freereg = (int)fs_->locals.size();
      return;
    }
    for (;;) {
      String* name = ExpectId();
      int reg = fs_->freereg;
      if (lex_.token == '=') {
        Next();
        Exp e = Expression();
        ToReg(e, reg);
        FreeExp(e);
        fs_->freereg = reg;
      } else {
        Emit(OP_LOADNULL, reg, 1, 0);
      }
      NewLocal(name);
      if (lex_.token != ',') break;
      Next();
    }
  }

  // 'function a.b.c()' and 'class a.b {}' target: object register and key register.
  String* DottedTarget(String* first, int& objReg, int& keyReg) {
    String* name = first;
    if (lex_.token != '.' && lex_.token != TK_DOUBLE_COLON) {
      objReg = 0;  // this
    } else {
      Exp cur = Identifier(first);
      while (lex_.token == '.' || lex_.token == TK_DOUBLE_COLON) {
        Next();
        name = ExpectId();
        if (lex_.token == '.' || lex_.token == TK_DOUBLE_COLON) {
          int o = ToAnyReg(cur);
          cur.k = E_FIELDK;
          cur.info = o;
          cur.aux = StrConst(name);
        }
      }
      objReg = ToAnyReg(cur);
    }
    Exp k;
    k.k = E_K;
    k.info = StrConst(name);
    keyReg = ToNextReg(k);
    return name;
  }

  void FunctionStatement() {
    Next();
    String* first = ExpectId();
    int objReg, keyReg;
    String* fname = DottedTarget(first, objReg, keyReg);
    Exp f = FunctionBody(Value(fname), false);
    int freg = ToAnyReg(f);
    Emit(OP_NEWSLOT, objReg, keyReg, freg, 0);
  }

  void ClassStatement() {
    Next();
    String* first = ExpectId();
    int objReg, keyReg;
    DottedTarget(first, objReg, keyReg);
    Exp c = ClassBody();
    int creg = ToAnyReg(c);
    Emit(OP_NEWSLOT, objReg, keyReg, creg, 0);
  }

  Value ConstValue() {
    bool neg = false;
    if (lex_.token == '-') {
      neg = true;
      Next();
    }
    Value v;
    switch (lex_.token) {
      case TK_INTEGER: v = Value::Int(neg ? (SQInteger)(0u - (uint32_t)lex_.ivalue) : lex_.ivalue); break;
      case TK_FLOAT: v = Value::Float(neg ? -lex_.fvalue : lex_.fvalue); break;
      case TK_STRING:
        if (neg) Error("scalar expected : integer, float or string");
        v = Str(ss_, lex_.text);
        break;
      case TK_TRUE: case TK_FALSE:
        if (neg) Error("scalar expected : integer, float or string");
        v = Value::Bool(lex_.token == TK_TRUE);
        break;
      default: Error("scalar expected : integer, float or string");
    }
    Next();
    return v;
  }

  void ConstStatement() {
    Next();
    String* name = ExpectId();
    Expect('=', "=");
    Value v = ConstValue();
    ss_->consts.tab()->Set(Value(name), v);
    OptionalSemicolon();
  }

  void EnumStatement() {
    Next();
    String* name = ExpectId();
    Value table = NewTableV(ss_);
    Expect('{', "{");
    SQInteger next = 0;
    while (lex_.token != '}') {
      String* key = ExpectId();
      Value v;
      if (lex_.token == '=') {
        Next();
        v = ConstValue();
      } else {
        v = Value::Int(next);
      }
      if (v.type == OT_INTEGER) next = (SQInteger)((uint32_t)v.u.i + 1u);
      table.tab()->Set(Value(key), v);
      if (lex_.token == ',') Next();
    }
    Next();
    ss_->consts.tab()->Set(Value(name), table);
  }

  void TryStatement() {
    Next();
    int trap = Emit(OP_PUSHTRAP, fs_->freereg, 0, 0);
    fs_->traps++;
    Statement();
    fs_->traps--;
    Emit(OP_POPTRAP, 0, 1, 0);
    int jend = Emit(OP_JMP, 0, 0, 0);
    Expect(TK_CATCH, "catch");
    Expect('(', "(");
    size_t nlocals = fs_->locals.size();
    String* name = ExpectId();
    PatchHere(trap);
    int reg = NewLocal(name);
    fs_->p->code[trap].a = (uint16_t)reg;
    Expect(')', ")");
    Statement();
    EndScope(nlocals);
    PatchHere(jend);
  }

  // ---- expressions ----
  Exp CommaExpression() {
    Exp e = Expression();
    while (lex_.token == ',') {
      Next();
      FreeExp(e);
      fs_->freereg = std::max(fs_->freereg, (int)fs_->locals.size());
      e = Expression();
    }
    return e;
  }

  Exp Expression() {
    DepthGuard g(this);
    Exp e = Ternary();
    int t = lex_.token;
    switch (t) {
      case '=':
      case TK_NEWSLOT:
      case TK_PLUSEQ:
      case TK_MINUSEQ:
      case TK_MULEQ:
      case TK_DIVEQ:
      case TK_MODEQ: {
        Next();
        return Assign(e, t);
      }
      default:
        break;
    }
    return e;
  }

  static int ArithOpFor(int t) {
    switch (t) {
      case TK_PLUSEQ: return OP_ADD;
      case TK_MINUSEQ: return OP_SUB;
      case TK_MULEQ: return OP_MUL;
      case TK_DIVEQ: return OP_DIV;
      case TK_MODEQ: return OP_MOD;
    }
    return OP_ADD;
  }

  Exp Assign(Exp lhs, int t) {
    if (t == TK_NEWSLOT) {
      if (lhs.k != E_FIELD && lhs.k != E_FIELDK && lhs.k != E_ENV) Error("can't 'create' a local slot");
      int obj, key;
      ObjKey(lhs, obj, key);
      Exp rhs = Expression();
      int r = ToAnyReg(rhs);
      Emit(OP_NEWSLOT, obj, key, r, 0);
      return rhs;
    }
    switch (lhs.k) {
      case E_LOCAL: {
        Exp rhs = Expression();
        if (t == '=') {
          ToReg(rhs, lhs.info);
          FreeExp(rhs);
        } else {
          int r = ToAnyReg(rhs);
          Emit(ArithOpFor(t), lhs.info, lhs.info, r);
          FreeExp(rhs);
        }
        return lhs;
      }
      case E_OUTER: {
        Exp rhs = Expression();
        int r;
        if (t == '=') {
          r = ToAnyReg(rhs);
        } else {
          int rr = ToAnyReg(rhs);
          r = fs_->freereg;
          Reserve(1);
          Emit(OP_GETOUTER, r, lhs.info, 0);
          Emit(ArithOpFor(t), r, r, rr);
          rhs.k = E_TEMP;
          rhs.info = r;
        }
        Emit(OP_SETOUTER, lhs.info, r, 0);
        return rhs;
      }
      case E_FIELD:
      case E_FIELDK:
      case E_ENV: {
        Exp rhs = Expression();
        int r = ToAnyReg(rhs);
        if (t != '=') {
          int cur = fs_->freereg;
          Reserve(1);
          Exp l2 = lhs;
          ToReg(l2, cur);
          Emit(ArithOpFor(t), cur, cur, r);
          FreeExp(rhs);
          rhs.k = E_TEMP;
          rhs.info = cur;
          r = cur;
        }
        if (lhs.k == E_FIELD) Emit(OP_SET, lhs.info, lhs.aux, r);
        else if (lhs.k == E_FIELDK) Emit(OP_SETK, lhs.info, lhs.aux, r);
        else Emit(OP_SETENV, r, lhs.info, 0);
        return rhs;
      }
      default:
        Error("can't assign expression");
    }
  }

  // Object and key registers of a field expression (ENV: this and a loaded key).
  void ObjKey(Exp& e, int& obj, int& key) {
    if (e.k == E_FIELD) {
      obj = e.info;
      key = e.aux;
    } else if (e.k == E_FIELDK) {
      obj = e.info;
      key = fs_->freereg;
      Reserve(1);
      Emit(OP_LOADK, key, e.aux, 0);
    } else {
      obj = 0;
      key = fs_->freereg;
      Reserve(1);
      Emit(OP_LOADK, key, e.info, 0);
    }
  }

  Exp Ternary() {
    Exp e = LogicalOr();
    if (lex_.token != '?') return e;
    Next();
    int c = ToAnyReg(e);
    FreeExp(e);
    int jf = Emit(OP_JZ, c, 0, 0);
    int r = fs_->freereg;
    Reserve(1);
    Exp a = Expression();
    ToReg(a, r);
    FreeExp(a);
    fs_->freereg = r + 1;
    int jend = Emit(OP_JMP, 0, 0, 0);
    Expect(':', ":");
    PatchHere(jf);
    Exp b = Expression();
    ToReg(b, r);
    FreeExp(b);
    fs_->freereg = r + 1;
    PatchHere(jend);
    Exp out;
    out.k = E_TEMP;
    out.info = r;
    return out;
  }

  Exp LogicalOr() {
    Exp e = LogicalAnd();
    while (lex_.token == TK_OR) {
      Next();
      int r = ToNextReg(e);
      int j = Emit(OP_JNZ, r, 0, 0);
      Exp b = LogicalAnd();
      ToReg(b, r);
      FreeExp(b);
      fs_->freereg = r + 1;
      PatchHere(j);
    }
    return e;
  }

  Exp LogicalAnd() {
    Exp e = BitOr();
    while (lex_.token == TK_AND) {
      Next();
      int r = ToNextReg(e);
      int j = Emit(OP_JZ, r, 0, 0);
      Exp b = BitOr();
      ToReg(b, r);
      FreeExp(b);
      fs_->freereg = r + 1;
      PatchHere(j);
    }
    return e;
  }

  Exp Binary(Exp a, int op, Exp (Compiler::*next)()) {
    int ra = ToAnyReg(a);
    Exp b = (this->*next)();
    int rb = ToAnyReg(b);
    FreeExp(b);
    FreeExp(a);
    int r = fs_->freereg;
    Reserve(1);
    Emit(op, r, ra, rb);
    Exp out;
    out.k = E_TEMP;
    out.info = r;
    return out;
  }

  Exp BitOr() {
    Exp e = BitXor();
    while (lex_.token == '|') {
      Next();
      e = Binary(e, OP_BOR, &Compiler::BitXor);
    }
    return e;
  }
  Exp BitXor() {
    Exp e = BitAnd();
    while (lex_.token == '^') {
      Next();
      e = Binary(e, OP_BXOR, &Compiler::BitAnd);
    }
    return e;
  }
  Exp BitAnd() {
    Exp e = Equality();
    while (lex_.token == '&') {
      Next();
      e = Binary(e, OP_BAND, &Compiler::Equality);
    }
    return e;
  }
  Exp Equality() {
    Exp e = Comparison();
    for (;;) {
      int t = lex_.token;
      if (t == TK_EQ) { Next(); e = Binary(e, OP_EQ, &Compiler::Comparison); }
      else if (t == TK_NE) { Next(); e = Binary(e, OP_NE, &Compiler::Comparison); }
      else if (t == TK_3WAYSCMP) { Next(); e = Binary(e, OP_CMP3, &Compiler::Comparison); }
      else return e;
    }
  }
  Exp Comparison() {
    Exp e = Shift();
    for (;;) {
      int t = lex_.token;
      if (t == '<') { Next(); e = Binary(e, OP_LT, &Compiler::Shift); }
      else if (t == '>') { Next(); e = Binary(e, OP_GT, &Compiler::Shift); }
      else if (t == TK_LE) { Next(); e = Binary(e, OP_LE, &Compiler::Shift); }
      else if (t == TK_GE) { Next(); e = Binary(e, OP_GE, &Compiler::Shift); }
      else if (t == TK_IN) { Next(); e = Binary(e, OP_IN, &Compiler::Shift); }
      else if (t == TK_INSTANCEOF) { Next(); e = Binary(e, OP_INSTANCEOF, &Compiler::Shift); }
      else return e;
    }
  }
  Exp Shift() {
    Exp e = Additive();
    for (;;) {
      int t = lex_.token;
      if (t == TK_SHL) { Next(); e = Binary(e, OP_SHL, &Compiler::Additive); }
      else if (t == TK_SHR) { Next(); e = Binary(e, OP_SHR, &Compiler::Additive); }
      else if (t == TK_USHR) { Next(); e = Binary(e, OP_USHR, &Compiler::Additive); }
      else return e;
    }
  }
  Exp Additive() {
    Exp e = Multiplicative();
    for (;;) {
      int t = lex_.token;
      if (t == '+') {
        Next();
        e = Binary(e, OP_ADD, &Compiler::Multiplicative);
        Instr& in = fs_->p->code.back();
        // x + constant integer: one instruction with the immediate
        if (in.op == OP_ADD && Pc() >= 2) {
          Instr& prev = fs_->p->code[Pc() - 2];
          if (prev.op == OP_LOADINT && prev.a == in.c && fs_->lastTarget < Pc() - 1 &&
              in.c >= (int)fs_->locals.size()) {
            Instr n{OP_ADDI, 0, in.a, in.b, prev.b};
            fs_->p->code.pop_back();
            fs_->p->code.back() = n;
          }
        }
      } else if (t == '-') {
        Next();
        e = Binary(e, OP_SUB, &Compiler::Multiplicative);
        Instr& in = fs_->p->code.back();
        // x - constant integer: add the negated immediate
        if (in.op == OP_SUB && Pc() >= 2) {
          Instr& prev = fs_->p->code[Pc() - 2];
          if (prev.op == OP_LOADINT && prev.a == in.c && fs_->lastTarget < Pc() - 1 &&
              in.c >= (int)fs_->locals.size() && prev.b != (int32_t)0x80000000) {
            Instr n{OP_ADDI, 0, in.a, in.b, -prev.b};
            fs_->p->code.pop_back();
            fs_->p->code.back() = n;
          }
        }
      } else {
        return e;
      }
    }
  }
  Exp Multiplicative() {
    Exp e = Unary();
    for (;;) {
      int t = lex_.token;
      if (t == '*') { Next(); e = Binary(e, OP_MUL, &Compiler::Unary); }
      else if (t == '/') { Next(); e = Binary(e, OP_DIV, &Compiler::Unary); }
      else if (t == '%') { Next(); e = Binary(e, OP_MOD, &Compiler::Unary); }
      else return e;
    }
  }

  Exp UnaryOp(int op) {
    Exp a = Unary();
    int ra = ToAnyReg(a);
    FreeExp(a);
    int r = fs_->freereg;
    Reserve(1);
    Emit(op, r, ra, 0);
    Exp out;
    out.k = E_TEMP;
    out.info = r;
    return out;
  }

  Exp Unary() {
    DepthGuard g(this);
    switch (lex_.token) {
      case '-': {
        Next();
        if (lex_.token == TK_INTEGER) {
          Exp e;
          e.k = E_INT;
          e.i = (SQInteger)(0u - (uint32_t)lex_.ivalue);
          Next();
          return Postfix(e);
        }
        if (lex_.token == TK_FLOAT) {
          Exp e;
          e.k = E_FLOAT;
          e.f = -lex_.fvalue;
          Next();
          return Postfix(e);
        }
        return UnaryOp(OP_UNM);
      }
      case '!': Next(); return UnaryOp(OP_NOT);
      case '~': Next(); return UnaryOp(OP_BNOT);
      case TK_TYPEOF: Next(); return UnaryOp(OP_TYPEOF);
      case TK_RESUME: Next(); return UnaryOp(OP_RESUME);
      case TK_CLONE: Next(); return UnaryOp(OP_CLONE);
      case TK_DELETE: {
        Next();
        Exp e = Unary();
        if (e.k != E_FIELD && e.k != E_FIELDK && e.k != E_ENV) Error("can't delete an expression");
        int obj, key;
        ObjKey(e, obj, key);
        FreeExp(e);
        FreeReg(key);
        int r = fs_->freereg;
        Reserve(1);
        Emit(OP_DELETE, r, obj, key);
        Exp out;
        out.k = E_TEMP;
        out.info = r;
        return out;
      }
      case TK_PLUSPLUS:
      case TK_MINUSMINUS: {
        int inc = lex_.token == TK_PLUSPLUS ? 1 : -1;
        Next();
        Exp e = Unary();
        return IncDec(e, inc, false);
      }
      default:
        return Postfix(Primary());
    }
  }

  Exp IncDec(Exp e, int inc, bool postfix) {
    switch (e.k) {
      case E_LOCAL: {
        if (postfix) {
          int r = fs_->freereg;
          Reserve(1);
          Emit(OP_MOVE, r, e.info, 0);
          Emit(OP_ADDI, e.info, e.info, inc);
          Exp out;
          out.k = E_TEMP;
          out.info = r;
          return out;
        }
        Emit(OP_ADDI, e.info, e.info, inc);
        return e;
      }
      case E_OUTER:
      case E_FIELD:
      case E_FIELDK:
      case E_ENV: {
        int old = fs_->freereg;
        Reserve(1);
        Exp l2 = e;
        ToReg(l2, old);
        int nv = fs_->freereg;
        Reserve(1);
        Emit(OP_ADDI, nv, old, inc);
        if (e.k == E_OUTER) Emit(OP_SETOUTER, e.info, nv, 0);
        else if (e.k == E_FIELD) Emit(OP_SET, e.info, e.aux, nv);
        else if (e.k == E_FIELDK) Emit(OP_SETK, e.info, e.aux, nv);
        else Emit(OP_SETENV, nv, e.info, 0);
        Exp out;
        out.k = E_TEMP;
        if (postfix) {
          out.info = old;
          FreeReg(nv);
        } else {
          Emit(OP_MOVE, old, nv, 0);
          FreeReg(nv);
          out.info = old;
        }
        return out;
      }
      default:
        Error("can't '++' or '--' an expression");
    }
  }

  // Resolves a name: local, free variable, constant, else this/root lookup.
  Exp Identifier(String* name) {
    Exp e;
    for (int i = (int)fs_->locals.size() - 1; i >= 0; --i) {
      if (fs_->locals[i].name == name) {
        e.k = E_LOCAL;
        e.info = fs_->locals[i].reg;
        return e;
      }
    }
    int o = FindOuter(fs_, name);
    if (o >= 0) {
      e.k = E_OUTER;
      e.info = o;
      return e;
    }
    if (Value* c = ss_->consts.tab()->Get(Value(name))) {
      return ConstExp(*c);
    }
    e.k = E_ENV;
    e.info = StrConst(name);
    return e;
  }
  Exp ConstExp(const Value& c) {
    Exp e;
    switch (c.type) {
      case OT_INTEGER: e.k = E_INT; e.i = c.u.i; break;
      case OT_FLOAT: e.k = E_FLOAT; e.f = c.u.f; break;
      case OT_BOOL: e.k = E_BOOL; e.i = c.u.i; break;
      case OT_NULL: e.k = E_NULL; break;
      default: e.k = E_K; e.info = Const(c); break;
    }
    return e;
  }

  int FindOuter(FuncState* fs, String* name) {
    for (auto& on : fs->outerNames)
      if (on.first == name) return on.second;
    FuncState* parent = fs->parent;
    if (!parent) return -1;
    for (int i = (int)parent->locals.size() - 1; i >= 0; --i) {
      if (parent->locals[i].name == name) {
        int idx = (int)fs->p->outers.size();
        fs->p->outers.push_back({true, parent->locals[i].reg});
        fs->outerNames.push_back({name, idx});
        return idx;
      }
    }
    int po = FindOuter(parent, name);
    if (po < 0) return -1;
    int idx = (int)fs->p->outers.size();
    fs->p->outers.push_back({false, po});
    fs->outerNames.push_back({name, idx});
    return idx;
  }

  Exp Primary() {
    Exp e;
    switch (lex_.token) {
      case TK_INTEGER: e.k = E_INT; e.i = lex_.ivalue; Next(); return e;
      case TK_FLOAT: e.k = E_FLOAT; e.f = lex_.fvalue; Next(); return e;
      case TK_STRING: e.k = E_K; e.info = Const(Str(ss_, lex_.text)); Next(); return e;
      case TK_NULL: e.k = E_NULL; Next(); return e;
      case TK_TRUE: e.k = E_BOOL; e.i = 1; Next(); return e;
      case TK_FALSE: e.k = E_BOOL; e.i = 0; Next(); return e;
      case TK_THIS: e.k = E_LOCAL; e.info = 0; Next(); return e;
      case TK_BASE: e.k = E_BASE; Next(); return e;
      case TK_IDENTIFIER: {
        String* name = ExpectId();
        return Identifier(name);
      }
      case TK_CONSTRUCTOR: {
        Next();
        e.k = E_ENV;
        e.info = Const(ss_->ctorName);
        return e;
      }
      case TK_DOUBLE_COLON: {
        Next();
        int r = fs_->freereg;
        Reserve(1);
        Emit(OP_LOADROOT, r, 0, 0);
        String* name = ExpectId();
        e.k = E_FIELDK;
        e.info = r;
        e.aux = StrConst(name);
        return e;
      }
      case TK_VARGC: {
        Next();
        if (fs_->varargReg < 0) Error("vargc can only be used in a function with variable parameters");
        int r = fs_->freereg;
        Reserve(1);
        Emit(OP_LEN, r, fs_->varargReg, 0);
        e.k = E_TEMP;
        e.info = r;
        return e;
      }
      case TK_VARGV: {
        Next();
        if (fs_->varargReg < 0) Error("vargv can only be used in a function with variable parameters");
        Expect('[', "[");
        Exp idx = Expression();
        Expect(']', "]");
        int ri = ToAnyReg(idx);
        e.k = E_FIELD;
        e.info = fs_->varargReg;
        e.aux = ri;
        return e;
      }
      case '(': {
        Next();
        e = Expression();
        Expect(')', ")");
        if (e.k == E_LOCAL) {
          // a parenthesised local is a value, not a place
        }
        return e;
      }
      case '[': {
        Next();
        int r = fs_->freereg;
        Reserve(1);
        int at = Emit(OP_NEWARRAY, r, 0, 0);
        int n = 0;
        while (lex_.token != ']') {
          Exp v = Expression();
          int rv = ToAnyReg(v);
          Emit(OP_APPEND, r, rv, 0);
          FreeExp(v);
          ++n;
          if (lex_.token == ',') Next();
          else if (lex_.token != ']') Error("expected ']'");
        }
        Next();
        fs_->p->code[at].b = n;
        e.k = E_TEMP;
        e.info = r;
        return e;
      }
      case '{': {
        Next();
        int r = fs_->freereg;
        Reserve(1);
        Emit(OP_NEWTABLE, r, 0, 0);
        TableBody(r, '}', false);
        e.k = E_TEMP;
        e.info = r;
        return e;
      }
      case TK_FUNCTION: {
        Next();
        return FunctionBody(Str(ss_, "unnamed"), false);
      }
      case TK_CLASS: {
        Next();
        return ClassBody();
      }
      case TK_DELEGATE: {
        Next();
        Exp d = Expression();
        int rd = ToAnyReg(d);
        Expect(':', ":");
        Exp t = Expression();
        int rt = ToAnyReg(t);
        FreeExp(t);
        FreeExp(d);
        int r = fs_->freereg;
        Reserve(1);
        Emit(OP_DELEGATE, r, rd, rt);
        e.k = E_TEMP;
        e.info = r;
        return e;
      }
      default:
        Error("expression expected");
    }
  }

  // Slots of a table literal or class body into the object in register obj.
  void TableBody(int obj, int close, bool isClass) {
    while (lex_.token != close) {
      if (lex_.token == TK_EOF) Error(std::string("expected '") + (char)close + "'");
      bool isStatic = false;
      if (isClass && lex_.token == TK_ATTR_OPEN) {
        // member attributes are accepted and kept out of the way
        Next();
        int r = fs_->freereg;
        Reserve(1);
        Emit(OP_NEWTABLE, r, 0, 0);
        TableBody(r, TK_ATTR_CLOSE, false);
        fs_->freereg = r;
      }
      if (isClass && lex_.token == TK_STATIC) {
        isStatic = true;
        Next();
      }
      int base = fs_->freereg;
      if (lex_.token == TK_FUNCTION) {
        Next();
        String* name;
        if (lex_.token == TK_CONSTRUCTOR) {  // 'function constructor()' names the constructor too
          name = ss_->ctorName.str();
          Next();
        } else {
          name = ExpectId();
        }
        Exp k;
        k.k = E_K;
        k.info = StrConst(name);
        int rk = ToNextReg(k);
        Exp f = FunctionBody(Value(name), false);
        int rf = ToAnyReg(f);
        Emit(OP_NEWSLOT, obj, rk, rf, isStatic ? 1 : 0);
      } else if (lex_.token == TK_CONSTRUCTOR) {
        Next();
        Exp k;
        k.k = E_K;
        k.info = Const(ss_->ctorName);
        int rk = ToNextReg(k);
        Exp f = FunctionBody(ss_->ctorName, false);
        int rf = ToAnyReg(f);
        Emit(OP_NEWSLOT, obj, rk, rf, isStatic ? 1 : 0);
      } else {
        int rk;
        if (lex_.token == '[') {
          Next();
          Exp k = Expression();
          Expect(']', "]");
          rk = ToNextReg(k);
        } else {
          Exp k;
          k.k = E_K;
          if (lex_.token == TK_STRING) {
            k.info = Const(Str(ss_, lex_.text));
            Next();
          } else {
            k.info = StrConst(ExpectId());
          }
          rk = ToNextReg(k);
        }
        if (lex_.token == ':' && !isClass) Next();
        else Expect('=', "=");
        Exp v = Expression();
        int rv = ToAnyReg(v);
        Emit(OP_NEWSLOT, obj, rk, rv, isStatic ? 1 : 0);
      }
      fs_->freereg = base;
      if (lex_.token == ',' || lex_.token == ';') Next();
    }
    Next();
  }

  Exp ClassBody() {
    int r = fs_->freereg;
    Reserve(1);
    int baseReg = -1, attrReg = -1;
    if (lex_.token == TK_EXTENDS) {
      Next();
      Exp b = Expression();
      baseReg = ToNextReg(b);
    }
    if (lex_.token == TK_ATTR_OPEN) {
      Next();
      attrReg = fs_->freereg;
      Reserve(1);
      Emit(OP_NEWTABLE, attrReg, 0, 0);
      TableBody(attrReg, TK_ATTR_CLOSE, false);
    }
    Emit(OP_NEWCLASS, r, baseReg, attrReg);
    fs_->freereg = r + 1;
    Expect('{', "{");
    TableBody(r, '}', true);
    Exp e;
    e.k = E_TEMP;
    e.info = r;
    return e;
  }

  Exp FunctionBody(const Value& name, bool) {
    FuncState fs;
    FuncState* parent = fs_;
    Open(fs, name);
    fs.lastLine = -1;
    Expect('(', "(");
    int nparams = 1;
    while (lex_.token != ')') {
      if (lex_.token == TK_VARPARAMS) {
        Next();
        fs.p->varargs = true;
        if (lex_.token != ')') Error("expected ')'");
        break;
      }
      String* p = ExpectId();
      NewLocal(p);
      ++nparams;
      if (lex_.token == ',') Next();
      else if (lex_.token != ')') Error("expected ')' or ','");
    }
    Next();
    fs.p->nparams = nparams;
    if (fs.p->varargs) fs.varargReg = NewLocal(Intern("vargv"));
    if (lex_.token == '{') {
      Next();
      size_t nlocals = fs.locals.size();
      while (lex_.token != '}' && lex_.token != TK_EOF) {
        Statement();
        EndStatement();
      }
      EndScope(nlocals);
      Expect('}', "}");
    } else {
      Error("expected '{'");
    }
    Emit(OP_RETURN, 0, 0, 0, 0);
    Close(fs);
    int idx = (int)parent->p->protos.size();
    parent->p->protos.push_back(fs.protoV);
    int r = fs_->freereg;
    Reserve(1);
    Emit(OP_CLOSURE, r, idx, 0);
    Exp e;
    e.k = E_TEMP;
    e.info = r;
    return e;
  }

  Exp Postfix(Exp e) {
    for (;;) {
      switch (lex_.token) {
        case '.': {
          Next();
          String* name;
          if (lex_.token == TK_CONSTRUCTOR) {
            name = ss_->ctorName.str();
            Next();
          } else {
            name = ExpectId();
          }
          bool isBase = e.k == E_BASE;
          int o = ToAnyReg(e);
          e.k = E_FIELDK;
          e.info = o;
          e.aux = StrConst(name);
          e.base = isBase;
          continue;
        }
        case '[': {
          if (lex_.newlineBefore) return e;  // a new statement that starts with an array
          Next();
          int o = ToAnyReg(e);
          Exp k = Expression();
          int rk = ToAnyReg(k);
          Expect(']', "]");
          e.k = E_FIELD;
          e.info = o;
          e.aux = rk;
          e.base = false;
          continue;
        }
        case '(': {
          e = Call(e);
          continue;
        }
        case TK_PLUSPLUS:
        case TK_MINUSMINUS: {
          if (lex_.newlineBefore) return e;
          int inc = lex_.token == TK_PLUSPLUS ? 1 : -1;
          Next();
          return IncDec(e, inc, true);
        }
        default:
          return e;
      }
    }
  }

  Exp Call(Exp fn) {
    bool baseCall = fn.base;
    int f = fs_->freereg;
    if (fn.k == E_FIELD || fn.k == E_FIELDK) {
      int obj = fn.info;
      Reserve(2);
      if (fn.k == E_FIELD) Emit(OP_GET, f, obj, fn.aux);
      else Emit(OP_GETK, f, obj, fn.aux);
      Emit(OP_MOVE, f + 1, baseCall ? 0 : obj, 0);
    } else {
      Reserve(2);
      ToReg(fn, f);
      Emit(OP_MOVE, f + 1, 0, 0);
    }
    Next();  // (
    int nargs = 1;
    while (lex_.token != ')') {
      int slot = f + 1 + nargs;  // arguments sit right above the function and this
      fs_->freereg = slot;
      Exp a = Expression();
      ToReg(a, slot);
      if (!(a.k == E_TEMP && a.info == slot)) FreeExp(a);
      fs_->freereg = slot;
      Reserve(1);
      ++nargs;
      if (lex_.token == ',') Next();
      else if (lex_.token != ')') Error("expected ')' or ','");
    }
    Next();
    Emit(OP_CALL, f, nargs, 0);
    // Free the temporaries the callee expression used below the call slot.
    fs_->freereg = f + 1;
    if (fn.k == E_FIELD || fn.k == E_FIELDK || fn.k == E_TEMP) {
      // the object register may sit below f; it stays reserved until the statement ends
    }
    Exp out;
    out.k = E_TEMP;
    out.info = f;
    return out;
  }

  SharedState* ss_;
  Lexer lex_;
  Value source_;
  FuncState* fs_ = nullptr;
  std::vector<Value> kept_;
};

}  // namespace

bool Compile(SharedState* ss, const char* src, SQInteger size, const char* sourcename, Value& out,
             std::string& err, int& line, int& column) {
  Compiler c(ss, src, size < 0 ? 0 : size, sourcename);
  try {
    out = c.Run();
    return true;
  } catch (const CompileError& e) {
    err = e.msg;
    line = c.line();
    column = c.column();
    return false;
  }
}

}  // namespace sq
