// Grammar corners a scene-script author meets: how `in` and `instanceof` group with `&&`, and
// which literals a constant or an enumeration member may hold.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "script_runner.h"

namespace {

struct GrammarCase {
  const char* name;
  const char* source;
  const char* printed;
};

// `in` and `instanceof` share the level of `&&`, and the right side of `&&` takes a whole
// expression of that level: `a && b instanceof C` is `a && (b instanceof C)`.
const GrammarCase kGrammarCases[] = {
    {"InstanceofRightOfAnd",
     "class Err {}\nclass Other {}\n"
     "foreach (e in [Err(), Other(), \"text\", null]) print((typeof e == \"instance\" && e instanceof Err) + \" \")",
     "true false false false "},
    {"InstanceofLeftOfAnd", "class Err {}\nlocal e = Err()\nprint(e instanceof Err && 5)", "5"},
    {"InRightOfAnd", "print(0 && 0 in [5])", "0"},
    {"InOnBothSidesOfAnd", "local t = { a = 1 }\nprint((\"a\" in t && \"b\" in t) + \" \" + (\"a\" in t && 7))",
     "false 7"},
    {"AndChainWithInstanceof",
     "class C {}\nlocal c = C()\nprint(1 && c instanceof C && \"x\" in { x = 0 } && \"end\")", "end"},
    {"OrAboveAnd", "class C {}\nprint(0 && 1 instanceof C || \"alt\")", "alt"},
    // Comparisons bind tighter: this is 1 in (array == true).
    {"ComparisonAboveIn", "print(1 in [0, 0] == true)", "false"},
    // Constants and enumeration members: integer, float and string literals, numbers with a sign.
    {"NegativeConst", "const LOW = -7;\nprint(LOW + \" \" + LOW * 2)", "-7 -14"},
    {"NegativeFloatConst", "const F = -1.5\nprint(F)", "-1.5"},
    {"NegativeHexAndSpacedConst", "const H = -0x10\nconst S = - 3\nprint(H + S)", "-19"},
    {"MostNegativeConst", "const M = -2147483648\nprint(M + \" \" + (M - 1))", "-2147483648 2147483647"},
    {"NegativeEnumMembers", "enum E { A = -1, B, C = -2.5, D }\nprint(E.A + \" \" + E.B + \" \" + E.C + \" \" + E.D)",
     "-1 0 -2.5 1"},
    {"NegatedStringConstIsRefused", "try { compilestring(\"const S = -\\\"x\\\"\") } catch (e) { print(e) }",
     "scalar expected : integer,float"},
    {"OtherConstFormsAreRefused",
     "foreach (s in [\"const C = true\", \"const C = 1 + 1\", \"const C = -(1)\", \"const C = --1\", "
     "\"enum E { A = -B }\"]) try { compilestring(s) } catch (e) { print(e + \"|\") }",
     "scalar expected : integer,float or string|end of statement expected (; or lf)|"
     "scalar expected : integer,float|scalar expected : integer,float or string|scalar expected : integer,float|"},
};

class Grammar : public ::testing::TestWithParam<GrammarCase> {};

void PrintTo(const GrammarCase& c, std::ostream* os) { *os << c.source; }

TEST_P(Grammar, PrintsWhatTheLanguageSays) {
  EXPECT_EQ(RunScriptText(GetParam().source, "grammar.nut"), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(Cases, Grammar, ::testing::ValuesIn(kGrammarCases),
                         [](const ::testing::TestParamInfo<GrammarCase>& i) { return std::string(i.param.name); });

}  // namespace
