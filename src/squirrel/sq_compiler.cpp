// Single-pass compiler from source text to register bytecode.
#include <algorithm>
#include <cstring>
#include <map>

#include "squirrel/sq_lexer.h"
#include "squirrel/sq_vm.h"

namespace sq {

namespace {

// Syntax errors unwind the recursive descent to Compile(); nothing escapes it.
struct CompileError {
  std::string msg;
};

// E_FIELD: object register info, key register aux. E_FIELDK: key constant aux. E_PARENT: the
// parent slot of the object in register info.
enum ExpKind { E_VOID, E_NULL, E_BOOL, E_INT, E_FLOAT, E_K, E_LOCAL, E_TEMP, E_OUTER, E_FIELD, E_FIELDK, E_PARENT };

// Describes a value whose code is not finished. A literal, a local or a lookup is just noted here,
// and ToReg() emits the load once a destination register is known. The delay lets Assign() turn
// a.b into a store, Call() into a method call and delete into a removal, with no read emitted
// first.
struct Exp {
  ExpKind k = E_VOID;
  int info = 0;  // register, constant, outer index, object register
  int aux = 0;   // key register or constant
  // Holds the literal for E_INT, and 0 or 1 for E_BOOL.
  SQInteger i = 0;
  SQFloat f = 0;
  bool isConst = false;  // a const or enum value: not assignable
};

// The register equals the entry's index in FuncState::locals, because NewLocal() takes the list
// size as the register number. Names are compared by pointer, so equal text has to lead to the
// same String.
struct LocalVar {
  String* name;  // kept alive by the proto's local list
  int reg;
};

// A loop or switch that is still open. Its break and continue jumps are emitted with target 0 and
// collected here until EndLoop() knows where they go.
struct Loop {
  std::vector<int> breaks;
  std::vector<int> continues;
  // The number of open try blocks when the loop began. A jump out of the loop body pops the
  // difference between the current count and this one.
  int traps;
  bool isSwitch;
};

// State of one function being compiled. Functions nest through parent, and each has its own
// registers, constants, loops and trap count, so a break inside a nested function cannot reach a
// loop of the function around it. Registers below locals.size() belong to locals; those from there
// up to freereg hold temporaries.
struct FuncState {
  FuncState* parent = nullptr;
  // Owns the prototype; p is a plain pointer to the same object, kept for short access.
  Value protoV;
  FuncProto* p = nullptr;
  std::vector<LocalVar> locals;
  std::vector<String*> outerNames;  // the free variable list, in order
  std::vector<Loop> loops;
  int freereg = 0;
  int traps = 0;
  // A barrier for the rewriting of finished instructions. Once a jump can land somewhere, the
  // instructions on both sides of that point may run separately, so TailIsPlain() refuses to merge
  // across it.
  int lastTarget = -1;  // highest pc that a jump lands on
  // Line of the newest entry in the line table, or -1 to make the next Emit() write an entry even
  // if the line is unchanged.
  int lastLine = -1;
  // Maps a value's type and raw bits to its index in the constant list, so a repeated constant is
  // stored once per function.
  std::map<std::pair<int, int64_t>, int> kmap;
};

// Instructions cut out of the code to be placed later (a loop's condition and step).
struct CodePiece {
  int start = 0;
  std::vector<Instr> code;
  std::vector<LineInfo> lines;
};

constexpr int kMaxSlots = 255;

// Names the instructions that carry their target in b and that Close() makes relative. OP_FOREACH
// keeps its target in c and is handled apart. OP_PUSHTRAP is not listed, so the handler position
// in its b stays an absolute instruction index.
bool IsJump(const Instr& in) {
  return in.op == OP_JMP || in.op == OP_JZ || in.op == OP_JNZ || in.op == OP_JCMP || in.op == OP_JCMPI ||
         in.op == OP_FORSTEP || in.op == OP_FORSTEPI || in.op == OP_FORLTI;
}

// Recursive descent over a single token of lookahead in lex_. Each parsing method starts with its
// first token, or the one after its keyword, as the current token and leaves the first token it
// did not use. Code goes to the function in fs_ as it is parsed; jump targets are absolute indexes
// until Close() runs.
class Compiler {
 public:
  Compiler(SharedState* ss, const char* src, SQInteger size, const char* source)
      : ss_(ss), lex_(src, size), source_(Str(ss, source ? source : "")) {}

  // Compiles the source as the body of a function called "main" and wraps its prototype in a
  // closure. Open() has to come first, since parsing emits into fs_. The closing OP_RETURN with
  // flag 0 ends a script that runs off its last statement.
  Value Run() {
    FuncState fs;
    Open(fs, Str(ss_, "main"));
    Next();
    while (lex_.token != TK_EOF) {
      Statement();
      EndStatement();
    }
    Emit(OP_RETURN, 0, 0, 0, 0);
    Close(fs);
    Value clo(NewObj<Closure>(ss_));
    clo.clo()->proto = fs.protoV;
    return clo;
  }

  // Both positions come from the lexer alone, so Compile() can still ask for them after an
  // exception has unwound the function states.
  int line() const { return lex_.tokenLine; }
  int column() const { return lex_.tokenColumn; }

 private:
  [[noreturn]] void Error(const std::string& m) { throw CompileError{m}; }

  void Next() {
    if (!lex_.Next()) Error(lex_.error());
  }
  static std::string TokenText(int t) {
    switch (t) {
      case TK_IDENTIFIER: return "IDENTIFIER";
      case TK_STRING: return "STRING_LITERAL";
      case TK_INTEGER: return "INTEGER";
      case TK_FLOAT: return "FLOAT";
      case TK_WHILE: return "while";
      case TK_CATCH: return "catch";
      case TK_IN: return "in";
      case TK_ATTR_CLOSE: return "/>";
      // Treats the token as a character code. A token of several characters that is passed to
      // Expect() needs its own case above to be readable in the message.
      default: return std::string(1, (char)t);
    }
  }
  void Expect(int t) {
    if (lex_.token != t) Error("expected '" + TokenText(t) + "'");
    Next();
  }
  // Takes the text before Next() moves the lexer to another token.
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

  // A '}' or the end of the source ends a statement without being consumed, which leaves it for
  // the enclosing block to check.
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
  // Ends a function: jump targets become offsets from the jumping instruction.
  void Close(FuncState& fs) {
    for (LocalVar& l : fs.locals) CloseLocal(l);
    std::vector<Instr>& code = fs.p->code;
    for (size_t i = 0; i < code.size(); ++i) {
      if (IsJump(code[i])) code[i].b -= (int32_t)i;
      else if (code[i].op == OP_FOREACH) code[i].c -= (int32_t)i;
    }
    fs_ = fs.parent;
  }
  // Searches from the newest entry back, because scopes that ended earlier may have used the same
  // register. An endPc below 0 marks an entry that is still open.
  void CloseLocal(const LocalVar& l) {
    for (auto it = fs_->p->locals.rbegin(); it != fs_->p->locals.rend(); ++it) {
      if (it->reg == l.reg && it->endPc < 0) {
        it->endPc = (int)fs_->p->code.size();
        break;
      }
    }
  }
  // Requires that no temporaries are live: the new register must be both the next local and the
  // next free one. Callers that have just computed the initial value in that register therefore
  // lower freereg to it first. The recorded start is the current end of the code, after the
  // initialiser.
  int NewLocal(String* name) {
    int reg = (int)fs_->locals.size();
    if (reg != fs_->freereg) Error("internal compiler error: register mismatch");
    fs_->locals.push_back({name, reg});
    fs_->p->locals.push_back({Value(name), reg, (int)fs_->p->code.size(), -1});
    Reserve(1);
    return reg;
  }
  // Claims n registers from freereg up and keeps stackSize at the highest mark reached. Going
  // above 255 live registers is a compile error.
  void Reserve(int n) {
    fs_->freereg += n;
    if (fs_->freereg > kMaxSlots) Error("internal compiler error: too many locals");
    if (fs_->freereg > fs_->p->stackSize) fs_->p->stackSize = fs_->freereg;
  }
  int NLocals() const { return (int)fs_->locals.size(); }
  // Registers are released like a stack: the call has an effect just for the topmost temporary.
  // For a local, or a register with something above it, it does nothing, so callers may pass any
  // operand's register.
  void FreeReg(int r) {
    if (r >= NLocals() && r == fs_->freereg - 1) --fs_->freereg;
  }
  void FreeExp(const Exp& e) {
    if (e.k == E_TEMP || e.k == E_PARENT) {
      FreeReg(e.info);
    } else if (e.k == E_FIELD) {
      // The higher register goes first. With object 4, key 5 and freereg 6, freeing 5 and then 4
      // brings freereg to 4; in the other order 4 would not be on top and would stay claimed.
      FreeReg(std::max(e.info, e.aux));
      FreeReg(std::min(e.info, e.aux));
    } else if (e.k == E_FIELDK) {
      FreeReg(e.info);
    }
  }

  // Appends an instruction and returns its index, which callers keep for later patching. The line
  // table gets an entry just when the line changes, so one entry covers the run of instructions
  // after it.
  int Emit(int op, int a, int b, int c, int flag = 0) {
    // An instruction belongs to the line of the last token read for it.
    int line = lex_.prevTokenLine;
    if (fs_->lastLine != line) {
      fs_->p->lines.push_back({Pc(), line});
      fs_->lastLine = line;
    }
    fs_->p->code.push_back(Instr{(uint8_t)op, (uint8_t)flag, (uint16_t)a, b, c});
    return Pc() - 1;
  }
  int Pc() const { return (int)fs_->p->code.size(); }
  std::vector<Instr>& Code() { return fs_->p->code; }
  // Declares the current end of the code a jump target, even before any jump to it exists. Loop
  // heads use this so that code emitted next is not merged with what stands before.
  int Here() {
    fs_->lastTarget = Pc();
    return Pc();
  }
  void PatchB(int at, int target) {
    Code()[at].b = target;
    if (target > fs_->lastTarget) fs_->lastTarget = target;
  }
  void PatchHere(int at) { PatchB(at, Here()); }
  // True when the last n instructions may be rewritten: no jump lands between them.
  bool TailIsPlain(int n) const { return (int)fs_->p->code.size() >= n && fs_->lastTarget <= (int)fs_->p->code.size() - n; }

  // Moves code from start to the end out of the function, to be put back later.
  CodePiece Cut(int start) {
    CodePiece piece;
    piece.start = start;
    piece.code.assign(Code().begin() + start, Code().end());
    auto& lines = fs_->p->lines;
    while (!lines.empty() && lines.back().pc >= start) {
      piece.lines.insert(piece.lines.begin(), lines.back());
      lines.pop_back();
    }
    Code().resize((size_t)start);
    fs_->lastLine = -1;
    if (fs_->lastTarget > start) fs_->lastTarget = start;
    return piece;
  }
  // Puts cut code back at the end; jumps inside it move with it.
  int Paste(const CodePiece& piece) {
    int at = Pc();
    int shift = at - piece.start;
    int end = piece.start + (int)piece.code.size();
    for (LineInfo li : piece.lines) fs_->p->lines.push_back({li.pc + shift, li.line});
    for (Instr in : piece.code) {
      // The position just past the piece is included, since a conditional expression used as a
      // loop's step can end in a jump to there. Code cut at 5 and pasted at 9 has a target of 6
      // turned into 10.
      if (IsJump(in) && in.b >= piece.start && in.b <= end) {
        in.b += shift;
        if (in.b > fs_->lastTarget) fs_->lastTarget = in.b;
      }
      Code().push_back(in);
    }
    fs_->lastLine = -1;
    return at;
  }
  // Removes the last instruction (nothing jumps to it).
  void PopInstr() {
    Code().pop_back();
    auto& lines = fs_->p->lines;
    while (!lines.empty() && lines.back().pc >= Pc()) lines.pop_back();
    fs_->lastLine = -1;
  }
  // Removes one instruction near the end (nothing may jump past it).
  void DropInstr(int at) {
    Code().erase(Code().begin() + at);
    for (LineInfo& li : fs_->p->lines)
      if (li.pc > at) --li.pc;
    fs_->lastLine = -1;
  }

  // The type is part of the key because an integer and a float can have the same raw bits. Strings
  // are matched by pointer.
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
        // The float's bit pattern travels in an integer operand; memcpy copies the bits without a
        // numeric conversion.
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
      case E_FIELD: Emit(OP_GET, reg, e.info, e.aux, e.info == 0 ? kFetchRoot : 0); break;
      case E_FIELDK:
        if (e.info == 0) Emit(OP_GETENV, reg, e.aux, -1);
        else Emit(OP_GETK, reg, e.info, e.aux);
        break;
      case E_PARENT: Emit(OP_GETPARENT, reg, e.info, 0); break;
    }
  }
  // Frees the operand before claiming the result register, so a chain reuses one register: with a
  // in register 3 as the top temporary, a.b is read from 3 back into 3. Afterwards e describes
  // that temporary.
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
  static Exp Temp(int r) {
    Exp e;
    e.k = E_TEMP;
    e.info = r;
    return e;
  }

  // ---- statements ----
  int depth_ = 0;
  // Counts recursion through Statement(), Expression() and Unary() together to bound the native
  // stack. Each parenthesis level costs two: an expression statement with 98 nested parentheses
  // reaches 1 + 2 * 99 = 199 and compiles, while 99 would reach 201 and is refused.
  struct DepthGuard {
    Compiler* c;
    explicit DepthGuard(Compiler* c) : c(c) {
      if (++c->depth_ > 200) c->Error("script too deeply nested");
    }
    ~DepthGuard() { --c->depth_; }
  };

  // Compiles one statement and then drops every temporary, leaving freereg at the number of
  // locals. Statements that follow, and NewLocal() above all, depend on that. The statement's
  // terminator is left to EndStatement().
  void Statement() {
    DepthGuard g(this);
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
        // One yield anywhere in a function marks its whole prototype as a generator. The mark goes
        // on the innermost function.
        if (isYield) fs_->p->generator = true;
        if (!IsEndOfStatement()) {
          Exp e = CommaExpression();
          int r = ToAnyReg(e);
          // Flag 1 says that register a carries a value; the bare forms below use flag 0.
          Emit(isYield ? OP_YIELD : OP_RETURN, r, 0, 0, 1);
        } else {
          Emit(isYield ? OP_YIELD : OP_RETURN, 0, 0, 0, 0);
        }
        break;
      }
      case TK_BREAK: {
        if (fs_->loops.empty()) Error("'break' has to be in a loop block");
        Loop& l = fs_->loops.back();
        // Trap handlers opened since the loop began must be removed before leaving it. A break
        // inside one try inside the loop gives 1 - 0 = 1 handler to pop. A jump that crosses no
        // try emits nothing extra.
        if (fs_->traps > l.traps) Emit(OP_POPTRAP, 0, fs_->traps - l.traps, 0);
        l.breaks.push_back(Emit(OP_JMP, 0, 0, 0));
        Next();
        break;
      }
      case TK_CONTINUE: {
        int i = (int)fs_->loops.size() - 1;
        while (i >= 0 && fs_->loops[(size_t)i].isSwitch) --i;
        if (i < 0) Error("'continue' has to be in a loop block");
        Loop& l = fs_->loops[(size_t)i];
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
        Expect('}');
        break;
      }
      case TK_TRY: TryStatement(); break;
      case TK_THROW: {
        Next();
        Exp e = CommaExpression();
        Emit(OP_THROW, ToAnyReg(e), 0, 0);
        break;
      }
      default: {
        Exp e = CommaExpression();
        DiscardValue(e);
        break;
      }
    }
    // Releases the temporaries but not the locals that the statement declared.
    fs_->freereg = NLocals();
  }

  // An expression whose value is not used: a lone lookup still runs (a missing slot is an
  // error), and a postfix ++ on a local needs no copy of the old value.
  void DiscardValue(Exp& e) {
    if (e.k == E_FIELD || e.k == E_FIELDK || e.k == E_OUTER || e.k == E_PARENT) ToNextReg(e);
    FreeExp(e);
    int n = Pc();
    if (TailIsPlain(2) && e.k == E_TEMP) {
      const Instr& mv = Code()[(size_t)n - 2];
      const Instr& inc = Code()[(size_t)n - 1];
      if (mv.op == OP_MOVE && inc.op == OP_ADDI && mv.a == e.info && mv.b == inc.a && inc.a == inc.b &&
          inc.a < NLocals())
        DropInstr(n - 2);
    }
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
  // Closes the locals declared since the list had nlocals entries. Their registers become free for
  // the next scope.
  void EndScope(size_t nlocals) {
    while (fs_->locals.size() > nlocals) {
      CloseLocal(fs_->locals.back());
      fs_->locals.pop_back();
    }
    fs_->freereg = NLocals();
  }
  // A statement as the body of a control structure, in its own scope.
  void BodyStatement() {
    size_t nlocals = fs_->locals.size();
    Statement();
    EndScope(nlocals);
    // Consumes the ';' here so that IfStatement() finds else as the current token in "if (a) b();
    // else c();", and do finds its while.
    if (lex_.token == ';') Next();
  }

  // Compiles a condition; returns the jump taken when it is false (its target is patched later).
  int CondJump() {
    int before = Pc();
    Exp e = CommaExpression();
    // A comparison that ends the condition jumps by itself.
    if (e.k == E_TEMP && Pc() > before && TailIsPlain(1)) {
      Instr& last = Code().back();
      int kind = -1;
      switch (last.op) {
        case OP_LT: kind = CMP_LT; break;
        case OP_LE: kind = CMP_LE; break;
        case OP_GT: kind = CMP_GT; break;
        case OP_GE: kind = CMP_GE; break;
        case OP_EQ: kind = CMP_EQ; break;
        case OP_NE: kind = CMP_NE; break;
      }
      if (kind >= 0 && last.a == e.info) {
        int lhs = last.b, rhs = last.c;
        uint8_t op = OP_JCMP;
        // A constant integer on the right is carried in the instruction.
        if (Pc() - 1 > before && TailIsPlain(2)) {
          const Instr& prev = Code()[(size_t)Pc() - 2];
          // The load may vanish just when its register is a temporary used solely as the right
          // operand. If the left operand were the same register, or the register held a local, its
          // value would still be needed.
          if (prev.op == OP_LOADINT && prev.a == rhs && rhs != lhs && rhs >= NLocals()) {
            rhs = prev.b;
            op = OP_JCMPI;
            PopInstr();
          }
        }
        // After PopInstr() the last instruction is the constant load, otherwise the comparison
        // itself; either one is overwritten.
        Code().back() = Instr{op, (uint8_t)kind, (uint16_t)lhs, 0, rhs};
        FreeExp(e);
        return Pc() - 1;
      }
    }
    int r = ToAnyReg(e);
    FreeExp(e);
    return Emit(OP_JZ, r, 0, 0);
  }
  // Turns the jump taken on false into the jump taken on true.
  void InvertJump(int at) {
    Instr& in = Code()[(size_t)at];
    if (in.op == OP_JCMP || in.op == OP_JCMPI) in.flag ^= kJumpIfTrue;
    else in.op = in.op == OP_JZ ? OP_JNZ : OP_JZ;
  }

  void IfStatement() {
    // An else-if chain is compiled as a loop: a long chain is not deep nesting.
    std::vector<int> ends;
    for (;;) {
      Next();  // if
      Expect('(');
      int jf = CondJump();
      Expect(')');
      BodyStatement();
      if (lex_.token != TK_ELSE) {
        PatchHere(jf);
        break;
      }
      // The taken branch jumps over the rest of the chain. This must be emitted before jf is
      // patched, so that a false condition lands behind the jump and not on it.
      ends.push_back(Emit(OP_JMP, 0, 0, 0));
      PatchHere(jf);
      Next();  // else
      if (lex_.token == TK_IF) continue;
      BodyStatement();
      break;
    }
    for (int j : ends) PatchHere(j);
  }

  void BeginLoop(bool isSwitch = false) { fs_->loops.push_back(Loop{{}, {}, fs_->traps, isSwitch}); }
  // The loop is popped and its collected jumps get their targets. A continue goes to the test or
  // step, a break to the first instruction after the loop.
  void EndLoop(int continueTarget, int breakTarget) {
    Loop l = fs_->loops.back();
    fs_->loops.pop_back();
    for (int j : l.continues) PatchB(j, continueTarget);
    for (int j : l.breaks) PatchB(j, breakTarget);
  }

  // Loops test their condition at the bottom: the entry jumps to the test once, and each pass
  // ends in one conditional jump back to the body.
  void WhileStatement() {
    Next();
    Expect('(');
    int condStart = Pc();
    int jf = CondJump();
    Expect(')');
    CodePiece cond = Cut(condStart);
    int entry = Emit(OP_JMP, 0, 0, 0);
    BeginLoop();
    int body = Here();
    BodyStatement();
    int test = Here();
    int at = Paste(cond);
    // Locates the condition's final jump at its new place: same distance from the start of the
    // pasted code as before the cut.
    int back = at + (jf - condStart);
    InvertJump(back);
    PatchB(back, body);
    PatchB(entry, test);
    EndLoop(test, Here());
  }

  void DoWhileStatement() {
    Next();
    BeginLoop();
    int body = Here();
    // The body's scope ends before the condition is read, so locals declared in the body are not
    // visible in it.
    BodyStatement();
    Expect(TK_WHILE);
    int test = Here();
    Expect('(');
    int back = CondJump();
    Expect(')');
    InvertJump(back);
    PatchB(back, body);
    EndLoop(test, Here());
  }

  // The source order is init, condition, step, body, while the code order is init, entry jump,
  // body, step, test. The condition and the step are therefore cut out separately and pasted after
  // the body. A continue goes to the step, so that it still runs. Variables of the init part live
  // until the loop ends.
  void ForStatement() {
    Next();
    size_t nlocals = fs_->locals.size();
    Expect('(');
    if (lex_.token == TK_LOCAL) {
      LocalStatement();
    } else if (lex_.token != ';') {
      Exp e = CommaExpression();
      DiscardValue(e);
      fs_->freereg = NLocals();
    }
    Expect(';');
    int condStart = Pc();
    int jf = -1;
    if (lex_.token != ';') jf = CondJump();
    Expect(';');
    CodePiece cond = Cut(condStart);
    int stepStart = Pc();
    if (lex_.token != ')') {
      Exp e = CommaExpression();
      DiscardValue(e);
      fs_->freereg = NLocals();
    }
    Expect(')');
    CodePiece step = Cut(stepStart);
    int entry = Emit(OP_JMP, 0, 0, 0);
    BeginLoop();
    int body = Here();
    BodyStatement();
    int cont = Here();
    Paste(step);
    int test = Here();
    // Without a condition the test is a plain jump back to the body, and break is the loop's own
    // way out.
    if (jf < 0) {
      Emit(OP_JMP, 0, body, 0);
      PatchB(entry, test);
      EndLoop(cont, Here());
      EndScope(nlocals);
      return;
    }
    int at = Paste(cond);
    int back = at + (jf - condStart);
    InvertJump(back);
    PatchB(back, body);
    PatchB(entry, test);
    // 'i++' followed by 'i < n' becomes one instruction; the entry tests the condition itself.
    if (step.code.size() == 1 && cond.code.size() == 1) {
      Instr inc = Code()[(size_t)cont];
      Instr cmp = Code()[(size_t)test];
      if (inc.op == OP_ADDI && inc.a == inc.b && (inc.c == 1 || inc.c == -1) && inc.a < NLocals() &&
          (cmp.op == OP_JCMP || cmp.op == OP_JCMPI) && cmp.a == inc.a && (cmp.flag & kJumpIfTrue)) {
        // Combines the comparison kind with the direction and the written form of the step: i--
        // sets just the down bit, while i -= 1 sets the subtraction bit as well. An upward "less
        // than" against a constant has none of these bits, which is what selects OP_FORLTI.
        uint8_t flag = (uint8_t)((cmp.flag & ~kJumpIfTrue) | (inc.c < 0 ? kStepDown : 0) |
                                 (inc.flag ? kStepSub : 0));
        uint8_t op = cmp.op == OP_JCMPI ? OP_FORSTEPI : OP_FORSTEP;
        if (op == OP_FORSTEPI && flag == CMP_LT) op = OP_FORLTI;
        Code()[(size_t)cont] = Instr{op, flag, cmp.a, body, cmp.c};
        DropInstr(test);
        Code()[(size_t)entry] = Instr{cmp.op, (uint8_t)(cmp.flag & ~kJumpIfTrue), cmp.a, Pc(), cmp.c};
        // The removed test was the highest target, so the barrier is moved to the new end of the
        // code.
        fs_->lastTarget = Pc();
        EndLoop(cont, Pc());
        EndScope(nlocals);
        return;
      }
    }
    EndLoop(cont, Here());
    EndScope(nlocals);
  }

  void ForeachStatement() {
    Next();
    size_t nlocals = fs_->locals.size();
    Expect('(');
    String* first = ExpectId();
    String* keyName = nullptr;
    // With a single name it is the value that gets it; the key then receives a hidden name.
    String* valName = first;
    if (lex_.token == ',') {
      Next();
      keyName = first;
      valName = ExpectId();
    }
    Expect(TK_IN);
    Exp c = Expression();
    Expect(')');
    // The container, key, value and iterator take four neighbouring local registers: with three
    // locals before them, 3, 4, 5 and 6. As locals they survive the body's statements. The
    // instruction names just the container and key registers.
    int creg = NLocals();
    ToReg(c, creg);
    fs_->freereg = creg;
    NewLocal(Intern("@container"));
    int kreg = NewLocal(keyName ? keyName : Intern("@key"));
    NewLocal(valName);
    int ireg = NewLocal(Intern("@iterator"));
    // The iterator starts as null, before the loop head, so a pass that returns to start does not
    // reset it.
    Emit(OP_LOADNULL, ireg, 1, 0);
    int start = Here();
    int jf = Emit(OP_FOREACH, creg, kreg, 0);
    BeginLoop();
    BodyStatement();
    Emit(OP_JMP, 0, start, 0);
    int end = Here();
    // Written directly because this instruction keeps its exit in c, whereas PatchB() sets b.
    Code()[(size_t)jf].c = end;
    EndLoop(start, end);
    EndScope(nlocals);
  }

  void SwitchStatement() {
    Next();
    Expect('(');
    size_t outer = fs_->locals.size();
    Exp e = CommaExpression();
    Expect(')');
    int vreg = NLocals();
    ToReg(e, vreg);
    fs_->freereg = vreg;
    NewLocal(Intern("@switch"));  // the value stays put while case bodies run
    Expect('{');
    BeginLoop(true);
    // The jump of the latest case test that failed, still without a target; -1 before the first
    // case and after default.
    int failJump = -1;
    int nlocals = NLocals();
    while (lex_.token == TK_CASE) {
      Next();
      int fj = -1;
      // Falling through must skip the next case's comparison. This jump goes from the end of one
      // body to the start of the next, while failJump is patched behind it, onto the comparison.
      // The first case has no body before it and needs neither.
      if (failJump >= 0) fj = Emit(OP_JMP, 0, 0, 0);  // the previous body falls through
      if (failJump >= 0) PatchHere(failJump);
      Exp c = Expression();
      int creg = ToAnyReg(c);
      int t = fs_->freereg;
      Reserve(1);
      Emit(OP_EQ, t, vreg, creg);
      failJump = Emit(OP_JZ, t, 0, 0);
      FreeReg(t);
      FreeExp(c);
      Expect(':');
      if (fj >= 0) PatchHere(fj);
      while (lex_.token != TK_CASE && lex_.token != TK_DEFAULT && lex_.token != '}' && lex_.token != TK_EOF) {
        Statement();
        if (lex_.token != TK_CASE && lex_.token != TK_DEFAULT) EndStatement();
      }
      EndScope((size_t)nlocals);
    }
    // Default is accepted once and after the cases, since a closing brace is required right after
    // its body.
    if (lex_.token == TK_DEFAULT) {
      Next();
      Expect(':');
      int fj = -1;
      if (failJump >= 0) fj = Emit(OP_JMP, 0, 0, 0);
      if (failJump >= 0) PatchHere(failJump);
      failJump = -1;
      if (fj >= 0) PatchHere(fj);
      while (lex_.token != '}' && lex_.token != TK_EOF) {
        Statement();
        EndStatement();
      }
      EndScope((size_t)nlocals);
    }
    Expect('}');
    int end = Here();
    // With no default, a value that matched no case leaves the switch here.
    if (failJump >= 0) PatchB(failJump, end);
    EndLoop(end, end);
    EndScope(outer);
  }

  // The name is registered after its initialiser is compiled, so in "local x = x" the right side
  // refers to an earlier x. Temporaries start at the same register the local will get, so "local s
  // = a + b" computes straight into it and needs no move.
  void LocalStatement() {
    Next();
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
        // Writes null explicitly, since the register may still hold an old temporary.
        Emit(OP_LOADNULL, reg, 1, 0);
      }
      NewLocal(name);
      if (lex_.token != ',') break;
      Next();
    }
  }

  // The target of 'function a::b::c()' or 'class a.b {}': object and key registers. The
  // object is this, or the root after a leading '::'.
  void DeclTarget(int separator, int& objReg, int& keyReg, String*& name) {
    int obj = 0;
    if (lex_.token == TK_DOUBLE_COLON) {
      Next();
      obj = fs_->freereg;
      Reserve(1);
      Emit(OP_LOADROOT, obj, 0, 0);
    }
    name = ExpectId();
    while (lex_.token == separator) {
      Next();
      Exp cur;
      cur.k = E_FIELDK;
      cur.info = obj;
      cur.aux = StrConst(name);
      obj = ToNextReg(cur);
      name = ExpectId();
    }
    objReg = obj;
    keyReg = NameReg(name);
  }

  void FunctionStatement() {
    Next();
    int objReg, keyReg;
    String* fname;
    DeclTarget(TK_DOUBLE_COLON, objReg, keyReg, fname);
    // The function carries the last part of the path as its name.
    Exp f = FunctionBody(Value(fname));
    int freg = ToAnyReg(f);
    Emit(OP_NEWSLOT, objReg, keyReg, freg, 0);
  }

  void ClassStatement() {
    Next();
    int objReg, keyReg;
    String* cname;
    DeclTarget('.', objReg, keyReg, cname);
    Exp c = ClassBody();
    int creg = ToAnyReg(c);
    Emit(OP_NEWSLOT, objReg, keyReg, creg, 0);
  }

  // const and enum values: integer, float or string literals; a number may have a minus sign.
  Value ConstValue() {
    Value v;
    switch (lex_.token) {
      case TK_INTEGER: v = Value::Int(lex_.ivalue); break;
      case TK_FLOAT: v = Value::Float(lex_.fvalue); break;
      case TK_STRING: v = Str(ss_, lex_.text); break;
      case '-':
        Next();
        // The negation is done on unsigned values, where wrapping is defined, so the smallest
        // integer maps to itself without signed overflow.
        if (lex_.token == TK_INTEGER) v = Value::Int((SQInteger)(0u - (uint32_t)lex_.ivalue));
        else if (lex_.token == TK_FLOAT) v = Value::Float(-lex_.fvalue);
        else Error("scalar expected : integer,float");
        break;
      default: Error("scalar expected : integer,float or string");
    }
    Next();
    return v;
  }

  // Emits no code: the value goes into the shared constant table while compiling. Identifier()
  // finds it there from this point on, and the end of a block does not remove it. Setting a name
  // again replaces its value for later uses.
  void ConstStatement() {
    Next();
    String* name = ExpectId();
    Expect('=');
    Value v = ConstValue();
    ss_->consts.tab()->Set(Value(name), v);
    OptionalSemicolon();
  }

  void EnumStatement() {
    Next();
    String* name = ExpectId();
    Value table = NewTableV(ss_);
    Expect('{');
    // For { A, B = 10, C } the members become 0, 10 and 1.
    SQInteger counter = 0;  // advanced only by members without a value
    while (lex_.token != '}') {
      String* key = ExpectId();
      Value v;
      if (lex_.token == '=') {
        Next();
        v = ConstValue();
      } else {
        v = Value::Int(counter);
        counter = (SQInteger)((uint32_t)counter + 1u);
      }
      table.tab()->Set(Value(key), v);
      if (lex_.token == ',') Next();
    }
    Next();
    ss_->consts.tab()->Set(Value(name), table);
  }

  void TryStatement() {
    Next();
    // The target and the register for the thrown value are unknown yet; both are filled in when
    // the catch clause is reached.
    int trap = Emit(OP_PUSHTRAP, 0, 0, 0);
    // Counted just while the protected body is compiled, so a break there pops this handler. By
    // the time the catch body is compiled the count is lowered again.
    fs_->traps++;
    BodyStatement();
    fs_->traps--;
    // Normal completion removes the handler and jumps over the catch code.
    Emit(OP_POPTRAP, 0, 1, 0);
    int jend = Emit(OP_JMP, 0, 0, 0);
    Expect(TK_CATCH);
    Expect('(');
    size_t nlocals = fs_->locals.size();
    String* name = ExpectId();
    PatchHere(trap);
    int reg = NewLocal(name);
    // The catch variable is an ordinary local, and the trap instruction names its register as the
    // place for the exception.
    Code()[(size_t)trap].a = (uint16_t)reg;
    Expect(')');
    Statement();
    EndScope(nlocals);
    PatchHere(jend);
  }

  // ---- expressions ----
  Exp CommaExpression() {
    Exp e = Expression();
    while (lex_.token == ',') {
      Next();
      DiscardValue(e);
      fs_->freereg = std::max(fs_->freereg, NLocals());
      e = Expression();
    }
    return e;
  }

  // Reads a conditional expression and then an optional assignment. The right side of an
  // assignment calls this method again, so a = b = c groups from the right.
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
      case TK_MODEQ:
        Next();
        return Assign(e, t);
      default:
        return e;
    }
  }

  // A value just computed into a temporary by an instruction that only writes its result is
  // computed into reg instead, saving the copy.
  bool RetargetTail(const Exp& e, int reg) {
    if (e.k != E_TEMP || e.info < NLocals() || !TailIsPlain(1)) return false;
    Instr& last = Code().back();
    if (last.a != e.info) return false;
    switch (last.op) {
      case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_MOD: case OP_ADDI: case OP_MULI:
      case OP_MODI: case OP_BAND: case OP_BOR: case OP_BXOR: case OP_SHL: case OP_SHR: case OP_USHR:
      case OP_UNM: case OP_NOT: case OP_BNOT: case OP_EQ: case OP_NE: case OP_LT: case OP_LE:
      case OP_GT: case OP_GE: case OP_INSTANCEOF: case OP_IN:
        last.a = (uint16_t)reg;
        return true;
      default:
        return false;
    }
  }

  static int ArithOpFor(int t) {
    switch (t) {
      case TK_MINUSEQ: return OP_SUB;
      case TK_MULEQ: return OP_MUL;
      case TK_DIVEQ: return OP_DIV;
      case TK_MODEQ: return OP_MOD;
      default: return OP_ADD;
    }
  }

  void CheckAssignable(const Exp& e) {
    if (e.isConst || e.k == E_OUTER) Error("free variables cannot be modified");
    if (e.k == E_PARENT) Error("parent cannot be set");
  }

  // Writes register r into a field expression.
  void StoreField(const Exp& lhs, int r, bool compound) {
    uint8_t flag = compound ? kCompound : 0;
    if (lhs.k == E_FIELD) Emit(OP_SET, lhs.info, lhs.aux, r, flag | (lhs.info == 0 ? kFetchRoot : 0));
    else if (lhs.info == 0) Emit(OP_SETENV, r, lhs.aux, 0, flag);
    else Emit(OP_SETK, lhs.info, lhs.aux, r, flag);
  }

  // Returns the value of the assignment, not a pending lookup, except that a local is returned as
  // itself. Constants, free variables and parent are rejected before any store is emitted.
  Exp Assign(Exp lhs, int t) {
    if (t == TK_NEWSLOT) {
      if (lhs.isConst || lhs.k == E_OUTER) Error("free variables cannot be modified");
      if (lhs.k == E_PARENT) Error("parent cannot be set");
      if (lhs.k != E_FIELD && lhs.k != E_FIELDK) Error("can't 'create' a local slot");
      int obj, key;
      // Slot creation takes its key from a register, so a constant name is loaded into one before
      // the right side is evaluated.
      ObjKey(lhs, obj, key);
      Exp rhs = Expression();
      int r = ToAnyReg(rhs);
      Emit(OP_NEWSLOT, obj, key, r, 0);
      return rhs;
    }
    if (lhs.k == E_OUTER && t != '=' && !lhs.isConst) {
      // A compound assignment to a free variable computes its value but keeps no change.
      Exp rhs = Expression();
      int rr = ToAnyReg(rhs);
      int r = fs_->freereg;
      Reserve(1);
      Emit(OP_GETOUTER, r, lhs.info, 0);
      Emit(ArithOpFor(t), r, r, rr);
      return Temp(r);
    }
    CheckAssignable(lhs);
    switch (lhs.k) {
      case E_LOCAL: {
        Exp rhs = Expression();
        // x -= 3 becomes ADDI x,x,-3 with flag 1 to remember the subtraction. The smallest integer
        // is left out for subtraction, because it has no positive counterpart to store.
        if ((t == TK_PLUSEQ || t == TK_MINUSEQ) && rhs.k == E_INT &&
            !(t == TK_MINUSEQ && rhs.i == (SQInteger)0x80000000)) {
          bool sub = t == TK_MINUSEQ;
          Emit(OP_ADDI, lhs.info, lhs.info, sub ? -rhs.i : rhs.i, sub ? 1 : 0);
          return lhs;
        }
        if (t == '=') {
          if (!RetargetTail(rhs, lhs.info)) ToReg(rhs, lhs.info);
          FreeExp(rhs);
        } else {
          int r = ToAnyReg(rhs);
          Emit(ArithOpFor(t), lhs.info, lhs.info, r);
          FreeExp(rhs);
        }
        return lhs;
      }
      case E_FIELD:
      case E_FIELDK: {
        Exp rhs = Expression();
        if ((t == TK_PLUSEQ || t == TK_MINUSEQ) && rhs.k == E_INT &&
            !(t == TK_MINUSEQ && rhs.i == (SQInteger)0x80000000)) {
          bool sub = t == TK_MINUSEQ;
          // The old value is read into a fresh register above object and key, which have to stay
          // intact for the store that follows.
          int cur = fs_->freereg;
          Reserve(1);
          Exp l2 = lhs;
          ToReg(l2, cur);
          Emit(OP_ADDI, cur, cur, sub ? -rhs.i : rhs.i, sub ? 1 : 0);
          StoreField(lhs, cur, true);
          return Temp(cur);
        }
        int r = ToAnyReg(rhs);
        if (t != '=') {
          int cur = fs_->freereg;
          Reserve(1);
          Exp l2 = lhs;
          ToReg(l2, cur);
          Emit(ArithOpFor(t), cur, cur, r);
          rhs = Temp(cur);
          r = cur;
        }
        StoreField(lhs, r, t != '=');
        return rhs;
      }
      default:
        Error("can't assign expression");
    }
  }

  // Object and key registers of a field expression.
  void ObjKey(Exp& e, int& obj, int& key) {
    obj = e.info;
    if (e.k == E_FIELD) {
      key = e.aux;
    } else {
      key = fs_->freereg;
      Reserve(1);
      Emit(OP_LOADK, key, e.aux, 0);
    }
  }

  Exp Ternary() {
    Exp e = LogicalOr();
    if (lex_.token != '?') return e;
    Next();
    int c = ToAnyReg(e);
    FreeExp(e);
    int jf = Emit(OP_JZ, c, 0, 0);
    // Reserves one result register before either branch is compiled, so both leave their value in
    // the same place. It may be the condition's own register, which the jump has already read by
    // then.
    int r = fs_->freereg;
    Reserve(1);
    Exp a = Expression();
    ToReg(a, r);
    fs_->freereg = r + 1;
    int jend = Emit(OP_JMP, 0, 0, 0);
    Expect(':');
    PatchHere(jf);
    Exp b = Expression();
    ToReg(b, r);
    fs_->freereg = r + 1;
    // Also marks the end as a jump target, which stops later code from rewriting the second
    // branch's last instruction as if it were the sole source of the value.
    PatchHere(jend);
    return Temp(r);
  }

  // a || b and a && b yield one of their operands.
  Exp ShortCircuit(Exp e, int jumpOp, Exp (Compiler::*next)()) {
    int r = ToNextReg(e);
    int j = Emit(jumpOp, r, 0, 0);
    Exp b = (this->*next)();
    ToReg(b, r);
    fs_->freereg = r + 1;
    PatchHere(j);
    return Temp(r);
  }

  Exp LogicalOr() {
    Exp e = LogicalAnd();
    while (lex_.token == TK_OR) {
      Next();
      e = ShortCircuit(e, OP_JNZ, &Compiler::LogicalAnd);
    }
    return e;
  }

  // &&, in and instanceof share one level of precedence, and the right side of && takes the
  // in and instanceof that follow it: a && b instanceof C is a && (b instanceof C). A chain of
  // && yields the same value grouped either way, so it is read as a loop.
  Exp LogicalAnd() {
    Exp e = InstanceOfOrIn(BitOr());
    while (lex_.token == TK_AND) {
      Next();
      e = ShortCircuit(e, OP_JZ, &Compiler::AndOperand);
    }
    return e;
  }
  Exp AndOperand() { return InstanceOfOrIn(BitOr()); }
  Exp InstanceOfOrIn(Exp e) {
    for (;;) {
      if (lex_.token == TK_IN) {
        Next();
        e = Binary(e, OP_IN, &Compiler::BitOr);
      } else if (lex_.token == TK_INSTANCEOF) {
        Next();
        e = Binary(e, OP_INSTANCEOF, &Compiler::BitOr);
      } else {
        return e;
      }
    }
  }

  // The function passed as next parses the next tighter level, and callers repeat in a loop, so a
  // - b - c groups from the left. The right operand is freed first because it lies on top. The
  // result can then reuse an operand's register.
  Exp Binary(Exp a, int op, Exp (Compiler::*next)()) {
    int ra = ToAnyReg(a);
    Exp b = (this->*next)();
    int rb = ToAnyReg(b);
    FreeExp(b);
    FreeExp(a);
    int r = fs_->freereg;
    Reserve(1);
    Emit(op, r, ra, rb);
    return Temp(r);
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
    Exp e = Comparison();
    while (lex_.token == '&') {
      Next();
      e = Binary(e, OP_BAND, &Compiler::Comparison);
    }
    return e;
  }
  // Equality and order share one level of precedence.
  Exp Comparison() {
    Exp e = Shift();
    for (;;) {
      int op;
      switch (lex_.token) {
        case TK_EQ: op = OP_EQ; break;
        case TK_NE: op = OP_NE; break;
        case '<': op = OP_LT; break;
        case TK_LE: op = OP_LE; break;
        case '>': op = OP_GT; break;
        case TK_GE: op = OP_GE; break;
        default: return e;
      }
      Next();
      e = Binary(e, op, &Compiler::Shift);
    }
  }
  Exp Shift() {
    Exp e = Additive();
    for (;;) {
      int op;
      switch (lex_.token) {
        case TK_SHL: op = OP_SHL; break;
        case TK_SHR: op = OP_SHR; break;
        case TK_USHR: op = OP_USHR; break;
        default: return e;
      }
      Next();
      e = Binary(e, op, &Compiler::Additive);
    }
  }
  Exp Additive() {
    Exp e = Multiplicative();
    for (;;) {
      int t = lex_.token;
      if (t != '+' && t != '-') return e;
      Next();
      e = Binary(e, t == '+' ? OP_ADD : OP_SUB, &Compiler::Multiplicative);
      // x + constant integer: one instruction with the immediate (flag 1: it was x - k)
      const Instr in = Code().back();
      if (TailIsPlain(2)) {
        const Instr& prev = Code()[(size_t)Pc() - 2];
        // With x in register 1, x - 5 is LOADINT 2,5 and SUB 2,1,2, and becomes ADDI 2,1,-5 with
        // flag 1. The load is dropped just if its register is a temporary that is not the left
        // operand too.
        if (prev.op == OP_LOADINT && prev.a == in.c && in.c != in.b && in.c >= NLocals() &&
            !(in.op == OP_SUB && prev.b == (int32_t)0x80000000)) {
          Instr n{OP_ADDI, (uint8_t)(in.op == OP_SUB ? 1 : 0), in.a, in.b,
                  in.op == OP_SUB ? -prev.b : prev.b};
          PopInstr();
          Code().back() = n;
        }
      }
    }
  }
  Exp Multiplicative() {
    Exp e = Unary();
    for (;;) {
      int op;
      switch (lex_.token) {
        case '*': op = OP_MUL; break;
        case '/': op = OP_DIV; break;
        case '%': op = OP_MOD; break;
        default: return e;
      }
      Next();
      e = Binary(e, op, &Compiler::Unary);
      // x * constant and x % constant integer: one instruction with the immediate
      const Instr in = Code().back();
      if (op != OP_DIV && TailIsPlain(2)) {
        const Instr& prev = Code()[(size_t)Pc() - 2];
        if (prev.op == OP_LOADINT && prev.a == in.c && in.c != in.b && in.c >= NLocals()) {
          Instr n{(uint8_t)(op == OP_MUL ? OP_MULI : OP_MODI), 0, in.a, in.b, prev.b};
          PopInstr();
          Code().back() = n;
        }
      }
    }
  }

  Exp UnaryOp(int op) {
    Exp a = Unary();
    int ra = ToAnyReg(a);
    FreeExp(a);
    int r = fs_->freereg;
    Reserve(1);
    Emit(op, r, ra, 0);
    return Temp(r);
  }

  Exp Unary() {
    DepthGuard g(this);
    switch (lex_.token) {
      case '-': {
        Next();
        // A minus before a number is folded into the literal before any postfix is read, so -5.f()
        // calls f on -5. Before anything else it becomes an instruction applied after the postfix
        // part.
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
        if (e.k == E_LOCAL) Error("cannot delete a local");
        if (e.k == E_OUTER) Error("cannot delete an outer local");
        if (e.k != E_FIELD && e.k != E_FIELDK) Error("can't delete an expression");
        int obj, key;
        ObjKey(e, obj, key);
        // The key is normally on top of the object, so it is freed first; the result may then take
        // the object's register.
        FreeReg(key);
        FreeExp(e);
        int r = fs_->freereg;
        Reserve(1);
        Emit(OP_DELETE, r, obj, key);
        return Temp(r);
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

  // Writes the changed value back and yields the old one for the postfix form, the new one for the
  // prefix form. A field holding 4 stores 5 either way; o.n++ gives 4 and ++o.n gives 5.
  Exp IncDec(Exp e, int inc, bool postfix) {
    if (e.k == E_OUTER && !e.isConst) {
      // ++ on a free variable yields a value but keeps no change
      int r = fs_->freereg;
      Reserve(1);
      Emit(OP_GETOUTER, r, e.info, 0);
      if (!postfix) Emit(OP_ADDI, r, r, inc);
      return Temp(r);
    }
    CheckAssignable(e);
    switch (e.k) {
      case E_LOCAL: {
        if (postfix) {
          int r = fs_->freereg;
          Reserve(1);
          Emit(OP_MOVE, r, e.info, 0);
          Emit(OP_ADDI, e.info, e.info, inc);
          return Temp(r);
        }
        Emit(OP_ADDI, e.info, e.info, inc);
        return e;
      }
      case E_FIELD:
      case E_FIELDK: {
        int old = fs_->freereg;
        Reserve(1);
        Exp l2 = e;
        ToReg(l2, old);
        int nv = fs_->freereg;
        Reserve(1);
        Emit(OP_ADDI, nv, old, inc);
        StoreField(e, nv, true);
        if (!postfix) Emit(OP_MOVE, old, nv, 0);
        FreeReg(nv);
        return Temp(old);
      }
      default:
        Error("can't '++' or '--' an expression");
    }
  }

  // Resolves a name: local, listed free variable, constant, else a read through this.
  Exp Identifier(String* name) {
    Exp e;
    for (int i = NLocals() - 1; i >= 0; --i) {
      if (fs_->locals[(size_t)i].name == name) {
        e.k = E_LOCAL;
        e.info = fs_->locals[(size_t)i].reg;
        return e;
      }
    }
    for (size_t i = 0; i < fs_->outerNames.size(); ++i) {
      if (fs_->outerNames[i] == name) {
        e.k = E_OUTER;
        e.info = (int)i;
        return e;
      }
    }
    if (Value* c = ss_->consts.tab()->Get(Value(name))) {
      Value cv = *c;
      if (cv.type == OT_TABLE) {  // an enumeration: only its members are values
        Expect('.');
        if (lex_.token != TK_IDENTIFIER) Error("expected 'IDENTIFIER'");
        std::string member = lex_.text;
        Value* m = cv.tab()->Get(Str(ss_, member));
        if (!m) Error("invalid constant [" + std::string(name->data, (size_t)name->len) + "." + member + "]");
        Value mv = *m;
        Next();
        return ConstExp(mv);
      }
      return ConstExp(cv);
    }
    e.k = E_FIELDK;
    e.info = 0;
    e.aux = StrConst(name);
    return e;
  }
  Exp ConstExp(const Value& c) {
    Exp e;
    switch (c.type) {
      case OT_INTEGER: e.k = E_INT; e.i = c.u.i; break;
      case OT_FLOAT: e.k = E_FLOAT; e.f = c.u.f; break;
      case OT_BOOL: e.k = E_BOOL; e.i = c.u.i; break;
      case OT_NULL: e.k = E_NULL; break;
      // Other types, strings among them, are placed in this function's constant list.
      default: e.k = E_K; e.info = Const(c); break;
    }
    e.isConst = true;
    return e;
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
      case TK_IDENTIFIER: {
        String* name = ExpectId();
        return Identifier(name);
      }
      case TK_CONSTRUCTOR:
        Next();
        e.k = E_FIELDK;
        e.info = 0;
        e.aux = Const(ss_->ctorName);
        return e;
      case TK_PARENT:
        Next();
        e.k = E_PARENT;
        e.info = 0;
        return e;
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
        int r = fs_->freereg;
        Reserve(1);
        Emit(OP_VARGC, r, 0, 0);
        return Temp(r);
      }
      case TK_VARGV: {
        Next();
        Expect('[');
        Exp idx = Expression();
        Expect(']');
        int ri = ToAnyReg(idx);
        FreeExp(idx);
        int r = fs_->freereg;
        Reserve(1);
        Emit(OP_VARGV, r, 0, ri);
        return Temp(r);
      }
      // Parentheses pass the inner expression on unchanged, so (a.b) can still be assigned to or
      // called with a as this.
      case '(': {
        Next();
        e = Expression();
        Expect(')');
        return e;
      }
      case '[': {
        Next();
        int r = fs_->freereg;
        Reserve(1);
        int at = Emit(OP_NEWARRAY, r, 0, 0);
        int n = 0;
        while (lex_.token != ']') {
          if (lex_.token == TK_EOF) Error("expected ']'");
          Exp v = Expression();
          int rv = ToAnyReg(v);
          Emit(OP_APPEND, r, rv, 0);
          FreeExp(v);
          ++n;
          if (lex_.token == ',') Next();
        }
        Next();
        // The element count is known once the list has been read, so it is written back into the
        // creating instruction: [7, 8] stores 2.
        Code()[(size_t)at].b = n;
        return Temp(r);
      }
      case '{': {
        Next();
        int r = fs_->freereg;
        Reserve(1);
        Emit(OP_NEWTABLE, r, 0, 0);
        TableBody(r, '}');
        return Temp(r);
      }
      case TK_FUNCTION:
        Next();
        return FunctionBody(Str(ss_, "unnamed"));
      case TK_CLASS:
        Next();
        return ClassBody();
      case TK_DELEGATE: {
        Next();
        Exp d = Expression();
        int rd = ToAnyReg(d);
        Expect(':');
        Exp t = Expression();
        int rt = ToAnyReg(t);
        FreeExp(t);
        FreeExp(d);
        int r = fs_->freereg;
        Reserve(1);
        Emit(OP_DELEGATE, r, rd, rt);
        return Temp(r);
      }
      default:
        Error("expression expected");
    }
  }

  // Slots of a table literal (or an attribute table) into the table in register obj.
  // Slots are 'name = value', '[key] = value' or 'function name(...) {...}', commas optional.
  // A name as a constant in the next register.
  int NameReg(String* name) {
    Exp k;
    k.k = E_K;
    k.info = StrConst(name);
    return ToNextReg(k);
  }
  // The key of a slot in a table or class body: '[expression]' or a name.
  int SlotKey() {
    if (lex_.token != '[') return NameReg(ExpectId());
    Next();
    Exp k = CommaExpression();
    Expect(']');
    return ToNextReg(k);
  }

  // The registers used for a slot are released after it, so the length of the table does not
  // affect how many are needed. At the end of the source, SlotKey() raises the error that ends the
  // loop.
  void TableBody(int obj, int close) {
    while (lex_.token != close) {
      int base = fs_->freereg;
      if (lex_.token == TK_FUNCTION) {
        Next();
        String* name = ExpectId();
        int rk = NameReg(name);
        Exp f = FunctionBody(Value(name));
        Emit(OP_NEWSLOT, obj, rk, ToAnyReg(f), 0);
      } else {
        int rk = SlotKey();
        Expect('=');
        Exp v = Expression();
        Emit(OP_NEWSLOT, obj, rk, ToAnyReg(v), 0);
      }
      fs_->freereg = base;
      if (lex_.token == ',') Next();
    }
    Next();
  }

  // class [extends base] [</ attributes />] { members }; members are separated by optional ';'.
  Exp ClassBody() {
    // The class register is claimed first, so base class and attributes are evaluated above it and
    // can be dropped once the class exists. A register of -1 tells the instruction that the part
    // is absent.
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
      TableBody(attrReg, TK_ATTR_CLOSE);
    }
    Emit(OP_NEWCLASS, r, baseReg, attrReg);
    fs_->freereg = r + 1;
    Expect('{');
    while (lex_.token != '}') {
      int base = fs_->freereg;
      uint8_t flag = 0;
      if (lex_.token == TK_ATTR_OPEN) {  // attributes of the member: the register below its key
        Next();
        int ar = fs_->freereg;
        Reserve(1);
        Emit(OP_NEWTABLE, ar, 0, 0);
        TableBody(ar, TK_ATTR_CLOSE);
        // Bit 2 announces the attribute table and bit 1 a static member. With the class in 5, a
        // member with attributes uses 6 for them, 7 for the key and a register from 8 up for a
        // function.
        flag |= 2;
      }
      if (lex_.token == TK_STATIC) {
        flag |= 1;
        Next();
      }
      int rk, rv;
      if (lex_.token == TK_FUNCTION || lex_.token == TK_CONSTRUCTOR) {
        String* name;
        if (lex_.token == TK_FUNCTION) {
          Next();
          if (lex_.token == TK_CONSTRUCTOR) {  // 'function constructor()' names the constructor too
            name = ss_->ctorName.str();
            Next();
          } else {
            name = ExpectId();
          }
        } else {
          Next();
          name = ss_->ctorName.str();
        }
        rk = NameReg(name);
        Exp f = FunctionBody(Value(name));
        rv = ToAnyReg(f);
      } else {
        rk = SlotKey();
        Expect('=');
        Exp v = Expression();
        rv = ToAnyReg(v);
      }
      Emit(OP_NEWMEMBER, r, rk, rv, flag);
      fs_->freereg = base;
      if (lex_.token == ';') Next();
    }
    Next();
    return Temp(r);
  }

  // The parameter list and the free variable list are compiled in the enclosing function:
  // defaults and free variables are evaluated there when the closure is made, into the
  // registers from the closure's own register up.
  Exp FunctionBody(const Value& name) {
    FuncState* parent = fs_;
    // With first = 4, two defaults and one free variable, the defaults go to 4 and 5 and the free
    // variable to 6. OP_CLOSURE then names register 4, where the finished closure ends up as well.
    int first = parent->freereg;
    Expect('(');
    std::vector<String*> params;
    int ndefaults = 0;
    bool varargs = false;
    auto valueInto = [&](int slot, Exp e) {
      ToReg(e, slot);
      fs_->freereg = slot;
      Reserve(1);
    };
    while (lex_.token != ')') {
      if (lex_.token == TK_VARPARAMS) {
        if (ndefaults > 0) Error("function with default parameters cannot have variable number of parameters");
        Next();
        varargs = true;
        if (lex_.token != ')') Error("expected ')'");
        break;
      }
      params.push_back(ExpectId());
      if (lex_.token == '=') {
        Next();
        int slot = first + ndefaults;
        fs_->freereg = slot;
        valueInto(slot, Expression());
        ++ndefaults;
      } else if (ndefaults > 0) {
        // Once one parameter has a default, each later one needs it too.
        Error("expected '='");
      }
      if (lex_.token == ',') Next();
      else if (lex_.token != ')') Error("expected ')' or ','");
    }
    Next();
    std::vector<String*> outers;
    if (lex_.token == ':') {
      Next();
      Expect('(');
      while (lex_.token != ')') {
        String* n = ExpectId();
        int slot = first + ndefaults + (int)outers.size();
        fs_->freereg = slot;
        // Resolved while the enclosing function is still current, so the name may be its local,
        // its own free variable, a constant or a lookup through this.
        valueInto(slot, Identifier(n));
        outers.push_back(n);
        if (lex_.token == ',') Next();
        else if (lex_.token != ')') Error("expected ')' or ','");
      }
      Next();
    }
    FuncState fs;
    Open(fs, name);
    fs.lastLine = -1;
    // Parameters take registers 1 and up, directly after this, and so nparams counts one more than
    // the names listed.
    for (String* p : params) NewLocal(p);
    fs.p->nparams = 1 + (int)params.size();
    fs.p->ndefaults = ndefaults;
    fs.p->nouters = (int)outers.size();
    fs.p->varargs = varargs;
    fs.outerNames = outers;
    if (varargs) fs.p->varargReg = NewLocal(Intern("vargv"));
    Expect('{');
    size_t nlocals = fs.locals.size();
    while (lex_.token != '}' && lex_.token != TK_EOF) {
      Statement();
      EndStatement();
    }
    EndScope(nlocals);
    Expect('}');
    Emit(OP_RETURN, 0, 0, 0, 0);
    Close(fs);
    int idx = (int)parent->p->protos.size();
    parent->p->protos.push_back(fs.protoV);
    // Emitted after Close() has made the enclosing function current again; before that it would
    // land in the nested function's own code.
    Emit(OP_CLOSURE, first, idx, 0);
    fs_->freereg = first + 1;
    // Without defaults or free variables, register first was not reserved through Reserve(), so
    // the stack size is raised here.
    if (fs_->freereg > fs_->p->stackSize) fs_->p->stackSize = fs_->freereg;
    return Temp(first);
  }

  // Each suffix first brings what stands before it into a register and leaves its own lookup
  // pending. In a.b.c the read of b is emitted and that of c is not, so the caller can still turn
  // c into a store, a call or a delete.
  Exp Postfix(Exp e) {
    for (;;) {
      switch (lex_.token) {
        case '.': {
          Next();
          if (lex_.token == TK_PARENT) {
            Next();
            int o = ToAnyReg(e);
            e = Exp();
            e.k = E_PARENT;
            e.info = o;
            continue;
          }
          String* name;
          if (lex_.token == TK_CONSTRUCTOR) {
            name = ss_->ctorName.str();
            Next();
          } else {
            name = ExpectId();
          }
          int o = ToAnyReg(e);
          e = Exp();
          e.k = E_FIELDK;
          e.info = o;
          e.aux = StrConst(name);
          continue;
        }
        case '[': {
          if (lex_.newlineBefore) Error("cannot brake deref/or comma needed after [exp]=exp slot declaration");
          Next();
          int o = ToAnyReg(e);
          Exp k = CommaExpression();
          int rk = ToAnyReg(k);
          Expect(']');
          e = Exp();
          e.k = E_FIELD;
          e.info = o;
          e.aux = rk;
          continue;
        }
        case '(':
          e = Call(e);
          continue;
        case TK_PLUSPLUS:
        case TK_MINUSMINUS: {
          // On a new line, ++ or -- is left for the next statement, as its prefix operator.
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

  // obj.f(...) looks f up and passes obj as this (the caller's this when obj is a class);
  // any other callee gets the caller's this.
  Exp Call(Exp fn) {
    FreeExp(fn);
    int f = fs_->freereg;
    Reserve(2);
    if (fn.k == E_FIELD) {
      Emit(OP_PREPCALL, f, fn.info, fn.aux, fn.info == 0 ? kFetchRoot : 0);
    } else if (fn.k == E_FIELDK) {
      // a name read through this: b caches where it was found (the object is register 0)
      if (fn.info == 0) Emit(OP_PREPCALLK, f, -1, fn.aux, kFetchRoot);
      else Emit(OP_PREPCALLK, f, fn.info, fn.aux, 0);
    } else {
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
      fs_->freereg = slot;
      Reserve(1);
      ++nargs;
      if (lex_.token == ',') Next();
      else if (lex_.token != ')') Error("expected ')' or ','");
    }
    Next();
    Emit(OP_CALL, f, nargs, 0);
    fs_->freereg = f + 1;
    return Temp(f);
  }

  SharedState* ss_;
  Lexer lex_;
  Value source_;
  FuncState* fs_ = nullptr;
  // Holds a reference to each interned name for the life of the compiler, since locals and free
  // variable lists keep plain pointers.
  std::vector<Value> kept_;
};

}  // namespace

// Returns true and sets out on success. On a syntax error it returns false with the message and
// the position of the token being read, and leaves out as it was. A negative size is taken as an
// empty source.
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
