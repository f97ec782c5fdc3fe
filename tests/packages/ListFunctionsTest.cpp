// The multifield functions of the standard package: building lists, reading them, changed copies,
// the range and index checks, and that no argument list is ever changed or copied for reading.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/ValueVector.h"
#include "language/LanguageFixture.h"

namespace norvale {
namespace {

constexpr int Any = TIEUserFunction::NoArgumentLimit;
constexpr int32_t MinInt = std::numeric_limits<int32_t>::min();

// A value with its structure shown: a list in brackets with its items (nested lists too), a
// string in quotes, nil by name, an empty position as <empty>, anything else printed.
std::string Shape(const IIEValue& V) {
  if (!V) return "<empty>";
  if (V->Equals(FCNil)) return "nil";
  if (const TValueVector* L = V->ListPtr()) {
    std::string S = "(";
    for (int I = 0; I < L->Count(); ++I) S += (I ? " " : "") + Shape(L->Get(I));
    return S + ")";
  }
  return V->GetToString();
}

// The message a list raises for Index: what these functions report for a position outside it.
std::string ListIndexError(int Index) {
  try {
    TValueVector().Get(Index);
  } catch (const EListError& E) {
    return E.Message();
  }
  return "<no exception>";
}

class ListFunctionsTest : public test::EngineFixture {
 protected:
  // The result of one call, with its structure shown.
  std::string Run(const std::string& Text) { return Shape(Engine->ParseNExecuteFunCall(Text)); }
  std::string Variable(const std::string& Name) {
    return Shape(Engine->GlobalContext()->GetVariable(Name));
  }
  // The result of Text, bound to ?Name from the host.
  IIEValue Bind(const std::string& Name, const std::string& Text) {
    IIEValue V = Engine->ParseNExecuteFunCall(Text);
    Engine->GlobalContext()->SetVariable(Name, V);
    return V;
  }
};

TEST_F(ListFunctionsTest, Results) {
  struct {
    const char* Call;
    const char* Result;
  } Cases[] = {
      // create$ takes each argument as one item: a list nests, it is never flattened.
      {"(create$)", "()"},
      {"(create$ a \"b c\" 1 1.5)", "(a \"b c\" 1 1.5000)"},
      {"(create$ a (create$ b c))", "(a (b c))"},
      {"(create$ (create$))", "(())"},
      {"(length$ (create$ a (create$ b c)))", "2"},
      {"(length$ (create$))", "0"},
      // first$ and nth$ give the item itself, a nested list too.
      {"(first$ (create$ (create$ a b) c))", "(a b)"},
      {"(first$ (create$))", "nil"},
      {"(nth$ 0 (create$ x y))", "x"},
      {"(nth$ 1 (create$ x (create$ y)))", "(y)"},
      {"(member$ c (create$ a b c c))", "2"},
      {"(member$ z (create$ a b))", "FALSE"},
      {"(member$ 1 (create$ 1.0 \"1\" 1))", "2"},
      {"(member$ (create$ b) (create$ a (create$ b)))", "1"},
      {"(member$ b (create$ a (create$ b)))", "FALSE"},
      // implode$ takes each item as text: strings without quotes, floats with four decimals.
      {"(implode$ (create$ a \"b c\" 3 1.5))", "\"a b c 3 1.5000\""},
      {"(implode$ (create$))", "\"\""},
      {"(implode$ (create$ \"\" \"\"))", "\" \""},
      // explode$ cuts at blanks only; every piece is an atom, numbers too.
      {"(explode$ \"  a  b \")", "(a b)"},
      {"(explode$ \"1 2.5 x\")", "(1 2.5 x)"},
      {"(explode$ \"\")", "()"},
      {"(explode$ \" \t \")", "()"},
      {"(explode$ \"\ta \t b\n\")", "(a b)"},
      {"(explode$ 12)", "(12)"},
      // delete$: indexes outside the list delete nothing there.
      {"(delete$ (create$ a b c d) 1 2)", "(a d)"},
      {"(delete$ (create$ a b c d) 0 0)", "(b c d)"},
      {"(delete$ (create$ a b) 5 9)", "(a b)"},
      {"(delete$ (create$ a b c) -3 0)", "(b c)"},
      {"(delete$ (create$ a b c) -2147483648 2147483647)", "()"},
      {"(delete$ (create$ a (create$ b) c) 2 2)", "(a (b))"},
      // replace$ and insert$ put several values in reverse order, each at the same index.
      {"(replace$ (create$ a b c d) 1 2 x y)", "(a y x d)"},
      {"(replace$ (create$ a b c d) 1 1 x)", "(a x c d)"},
      {"(replace$ (create$ a b c d) 1 2)", "(a d)"},
      {"(replace$ (create$ a b) 2 5 x)", "(a b x)"},
      {"(replace$ (create$ a b) 0 0 (create$ x y))", "((x y) b)"},
      {"(insert$ (create$ a b) 1 x y)", "(a y x b)"},
      {"(insert$ (create$ a b) 0 x)", "(x a b)"},
      {"(insert$ (create$ a b) 2 x)", "(a b x)"},
      {"(insert$ (create$) 0 x)", "(x)"},
      {"(insert$ (create$ a b) 1)", "(a b)"},
      {"(insert$ (create$ a) 0 (create$ x y))", "((x y) a)"},
      {"(subseq$ (create$ a b c d) 1 2)", "(b c)"},
      {"(subseq$ (create$ a b c d) 3 3)", "(d)"},
      {"(subseq$ (create$ a (create$ b c)) 0 1)", "(a (b c))"},
      {"(rest$ (create$ a))", "()"},
      {"(rest$ (create$ a b (create$ c)))", "(b (c))"},
      // subsetp looks for a contiguous run, in order.
      {"(subsetp b (create$ a b))", "TRUE"},
      {"(subsetp (create$ b c) (create$ a b c d))", "TRUE"},
      {"(subsetp (create$ c b) (create$ a b c d))", "FALSE"},
      {"(subsetp (create$ a c) (create$ a b c))", "FALSE"},
      {"(subsetp (create$ b c) (create$ a b))", "FALSE"},
      {"(subsetp (create$ a a b) (create$ a a a b))", "TRUE"},
      {"(subsetp (create$ a b c) (create$ a b))", "FALSE"},
      {"(subsetp a (create$))", "FALSE"},
      {"(subsetp 1 (create$ 1.0))", "FALSE"},
      {"(subsetp (create$ (create$ a)) (create$ x (create$ a)))", "TRUE"},
      // An empty run is never found, whatever the second list holds.
      {"(subsetp (create$) (create$ a))", "FALSE"},
      {"(subsetp (create$) (create$))", "FALSE"},
  };
  for (const auto& C : Cases) {
    std::string Got;
    try {
      Got = Run(C.Call);
    } catch (const Exception& E) {
      Got = "raised " + E.Message();
    }
    EXPECT_EQ(Got, C.Result) << C.Call;
  }
}

TEST_F(ListFunctionsTest, ExplodeGivesAtomsAndKeepsControlCharactersInsidePieces) {
  IIEValue V = Engine->ParseNExecuteFunCall("(explode$ \"1 2.5 \\\"q\\\" a\tb c\t d\")");
  ASSERT_TRUE(V->ListPtr());
  const TValueVector& L = *V->ListPtr();
  const char* Texts[] = {"1", "2.5", "\"q\"", "a\tb", "c\t", "d"};
  ASSERT_EQ(L.Count(), 6);
  for (int I = 0; I < L.Count(); ++I) {
    EXPECT_EQ(L[I]->DType(), dtAtom) << I;
    EXPECT_EQ(L[I]->AsString(), Texts[I]) << I;
  }
}

TEST_F(ListFunctionsTest, Failures) {
  const std::string Range21 = "Invalid multifield begin and end parameters: 2, 1";
  struct {
    const char* Call;
    std::string Message;
  } Cases[] = {
      {"(delete$ (create$ a b) 2 1)", Range21},
      {"(replace$ (create$ a b) 2 1 x)", Range21},
      {"(subseq$ (create$ a b) 2 1)", Range21},
      {"(delete$ (create$ a) 0 -2147483648)",
       "Invalid multifield begin and end parameters: 0, "
       "-2147483648"},
      {"(nth$ 2 (create$ x y))", ListIndexError(2)},
      {"(nth$ -1 (create$ x y))", ListIndexError(-1)},
      {"(nth$ 0 (create$))", ListIndexError(0)},
      {"(nth$ 2147483647 (create$ x))", ListIndexError(2147483647)},
      {"(nth$ -2147483648 (create$ x))", ListIndexError(MinInt)},
      {"(subseq$ (create$ a b) 1 2)", ListIndexError(2)},
      {"(subseq$ (create$ a b) -1 0)", ListIndexError(-1)},
      {"(subseq$ (create$ a b) 5 9)", ListIndexError(5)},
      {"(subseq$ (create$) 0 0)", ListIndexError(0)},
      {"(subseq$ (create$ a) -2147483648 2147483647)", ListIndexError(MinInt)},
      {"(insert$ (create$ a b) 3 x)", ListIndexError(3)},
      {"(insert$ (create$ a b) -1 x)", ListIndexError(-1)},
      {"(insert$ (create$ a b) 2147483647 x)", ListIndexError(2147483647)},
      {"(insert$ (create$ a b) 3)", ListIndexError(3)},
      {"(rest$ (create$))", ListIndexError(0)},
      // The values go in where the deleted range began; past the remaining items is outside.
      {"(replace$ (create$ a b) 5 9 x)", ListIndexError(5)},
      {"(replace$ (create$ a b) -1 0 x)", ListIndexError(-1)},
      {"(length$ a)", "Not a list type.  Value (a) is a dtAtom type"},
      {"(first$ \"a b\")", "Not a list type.  Value (\"a b\") is a dtString type"},
      {"(rest$ 1)", "Not a list type.  Value (1) is a dtInteger type"},
      {"(member$ a b)", "Not a list type.  Value (b) is a dtAtom type"},
      {"(implode$ x)", "Not a list type.  Value (x) is a dtAtom type"},
      {"(insert$ x 0 y)", "Not a list type.  Value (x) is a dtAtom type"},
      {"(subsetp a b)", "Not a list type.  Value (b) is a dtAtom type"},
      {"(delete$ x 0 0)", "Not a list type.  Value (x) is a dtAtom type"},
      {"(nth$ a (create$ x))", "Not a integer type.  Value (a) is a dtAtom type"},
      {"(delete$ (create$ x) a 1)", "Not a integer type.  Value (a) is a dtAtom type"},
      {"(implode$ (create$ a (create$ b)))", "Not a string type.  Value (b ) is a dtList type"},
      {"(length$)", "Too few arguments for length$"},
      {"(nth$ 0 (create$ a) (create$ b))", "Too many arguments for nth$"},
      {"(insert$ (create$ a))", "Too few arguments for insert$"},
      {"(replace$ (create$ a) 0)", "Too few arguments for replace$"},
      {"(subseq$ (create$ a) 0 0 0)", "Too many arguments for subseq$"},
  };
  for (const auto& C : Cases) EXPECT_EQ(EvalError(C.Call), C.Message) << C.Call;
}

// The range is checked before the list argument is evaluated; an index is checked before the
// values to insert are.
TEST_F(ListFunctionsTest, BadPositionsFailBeforeTheRestIsEvaluated) {
  for (const char* Call :
       {"(delete$ (store k (create$ a)) 2 1)", "(replace$ (store k (create$ a)) 2 1 x)",
        "(subseq$ (store k (create$ a)) 2 1)", "(insert$ (create$ a) 2 (store k x))"}) {
    Eval("(clear-storage)");
    EXPECT_NE(EvalError(Call), "<no exception>") << Call;
    EXPECT_EQ(Run("(fetch k)"), "nil") << Call;
  }
  // With good positions the same arguments are evaluated.
  Run("(delete$ (store k (create$ a)) 1 1)");
  EXPECT_EQ(Run("(fetch k)"), "(a)");
}

TEST_F(ListFunctionsTest, ArgumentListsAreNeverChanged) {
  IIEValue L = Bind("l", "(create$ a (create$ b c) d)");
  const TValueVector* Items = L->ListPtr();
  const TIEValue* Nested = Items->Get(1).Get();
  for (const char* Call :
       {"(delete$ ?l 0 0)", "(delete$ ?l 0 9)", "(insert$ ?l 0 x)", "(insert$ ?l 3 x y)",
        "(rest$ ?l)", "(replace$ ?l 0 1 x)", "(replace$ ?l 1 1)", "(subseq$ ?l 0 2)",
        "(create$ ?l)", "(implode$ (delete$ ?l 1 1))", "(length$ ?l)", "(nth$ 1 ?l)", "(first$ ?l)",
        "(member$ d ?l)", "(subsetp ?l ?l)"}) {
    Run(Call);
    EXPECT_EQ(L->ListPtr(), Items) << Call;
    EXPECT_EQ(Shape(L), "(a (b c) d)") << Call;
    EXPECT_EQ(Items->Get(1).Get(), Nested) << Call;
  }
  EXPECT_EQ(Variable("l"), "(a (b c) d)");
}

// A new list shares nothing changeable with its arguments, nested lists included: changing the
// result (as a host may) leaves the argument as it was.
TEST_F(ListFunctionsTest, NewListsAreCopies) {
  IIEValue L = Bind("l", "(create$ a (create$ b c))");
  for (const char* Call : {"(create$ ?l)", "(insert$ ?l 0 ?l)", "(rest$ (create$ x ?l))",
                           "(delete$ (create$ ?l x) 1 1)", "(replace$ (create$ x y) 0 0 ?l)",
                           "(subseq$ (create$ ?l) 0 0)"}) {
    IIEValue R = Engine->ParseNExecuteFunCall(Call);
    TValueVector* Copy = R->ListPtr()->Get(0)->ListPtr();
    ASSERT_TRUE(Copy) << Call;
    EXPECT_EQ(Shape(R->ListPtr()->Get(0)), "(a (b c))") << Call;
    Copy->Get(0)->SetAsAtom("changed");
    Copy->Get(1)->ListPtr()->Put(0, NewAtom("changed"));
    Copy->Add(NewAtom("more"));
    EXPECT_EQ(Shape(L), "(a (b c))") << Call;
  }
  // A single value is copied too.
  IIEValue X = NewAtom("x");
  Engine->GlobalContext()->SetVariable("x", X);
  IIEValue R = Engine->ParseNExecuteFunCall("(create$ ?x)");
  R->ListPtr()->Get(0)->SetAsAtom("changed");
  EXPECT_EQ(X->AsString(), "x");
}

// The readers give the list's own items, not copies.
TEST_F(ListFunctionsTest, ReadersGiveTheItemsThemselves) {
  IIEValue L = Bind("l", "(create$ a (create$ b c) d)");
  const TValueVector& Items = *L->ListPtr();
  EXPECT_EQ(Engine->ParseNExecuteFunCall("(first$ ?l)").Get(), Items[0].Get());
  EXPECT_EQ(Engine->ParseNExecuteFunCall("(nth$ 1 ?l)").Get(), Items[1].Get());
  EXPECT_EQ(Engine->ParseNExecuteFunCall("(nth$ 2 ?l)").Get(), Items[2].Get());
}

// Lists a host built with an empty position or without a vector do not bring the functions down.
TEST_F(ListFunctionsTest, HostListsWithEmptyPositions) {
  IValueVector Holes = NewRef<TValueVector>();
  Holes->Add(NewAtom("a"));
  Holes->Add(IIEValue());
  Holes->Add(NewAtom("b"));
  Engine->GlobalContext()->SetVariable("h", NewList(Holes));
  Engine->GlobalContext()->SetVariable("n", NewList(IValueVector()));
  EXPECT_EQ(Run("(length$ ?h)"), "3");
  EXPECT_EQ(Run("(nth$ 1 ?h)"), "nil");
  EXPECT_EQ(Run("(member$ nil ?h)"), "1");
  EXPECT_EQ(Run("(implode$ ?h)"), "\"a  b\"");
  EXPECT_EQ(Run("(subseq$ ?h 1 2)"), "(nil b)");
  EXPECT_EQ(Run("(rest$ ?h)"), "(<empty> b)");
  EXPECT_EQ(Run("(subsetp (create$ a nil) ?h)"), "TRUE");
  EXPECT_EQ(Run("(length$ ?n)"), "0");
  EXPECT_EQ(Run("(first$ ?n)"), "nil");
  EXPECT_EQ(Run("(insert$ ?n 0 x)"), "(x)");
  EXPECT_EQ(Run("(subsetp ?n (create$ a))"), "FALSE");
  EXPECT_EQ(EvalError("(rest$ ?n)"), ListIndexError(0));
}

// The list functions in a rule: the values matched from facts are lists like any other.
TEST_F(ListFunctionsTest, InRulesAndLoops) {
  Engine->Parse(
      "(deftemplate bag (multislot items))"
      "(defrule pick (bag (items $?i)) (test (subsetp (create$ b c) $?i)) =>"
      "  (store picked (implode$ (replace$ $?i 0 0 (length$ $?i)))))"
      "(assert (bag (items a b c)))"
      "(assert (bag (items c b)))",
      true);
  EXPECT_EQ(Eval("(run)"), "1");
  EXPECT_EQ(Eval("(fetch picked)"), "\"3 b c\"");
  Eval("(bind ?out (create$))");
  Eval("(foreach x (create$ 1 2 3) (bind ?out (insert$ ?out 0 ?x)))");
  EXPECT_EQ(Variable("out"), "(3 2 1)");
}

TEST_F(ListFunctionsTest, Metadata) {
  struct {
    const char* Name;
    const char* Synopsis;
    int Min;
    int Max;
  } Cases[] = {
      {"create$", " <expression>*", 0, Any},
      {"delete$", " <multifield-expression> <start-integer-expression> <end-integer-expression>", 3,
       3},
      {"explode$", " <string-expression> ", 1, 1},
      {"first$", " <multifield-expression> ", 1, 1},
      {"implode$", " <multifield-expression> ", 1, 1},
      {"insert$", " <multifield-expression> <integer-expression> <expression>*", 2, Any},
      {"length$", " <multifield-expression> ", 1, 1},
      {"member$", " <expression> <multifield-expression>", 2, 2},
      {"nth$", " <integer-expression> <multifield-expression>", 2, 2},
      {"replace$",
       " <multifield-expression> <start-integer-expression> <end-integer-expression> "
       "<expression>*",
       3, Any},
      {"rest$", " <multifield-expression>", 1, 1},
      {"subseq$", " <multifield-expression> <start-integer-expression> <end-integer-expression>", 3,
       3},
      {"subsetp", " <expression> <multifield-expression>", 2, 2},
  };
  for (const auto& C : Cases) {
    IUserFunction F = Engine->GetUserFunction(C.Name);
    ASSERT_TRUE(F) << C.Name;
    EXPECT_EQ(F->ArgumentString(), C.Synopsis) << C.Name;
    EXPECT_EQ(F->MinArgumentCount(), C.Min) << C.Name;
    EXPECT_EQ(F->MaxArgumentCount(), C.Max) << C.Name;
  }
  EXPECT_EQ(Engine->GetUserFunction("explode$")->Comment(),
            "Creates a multifield value (list) where every item in the list is a seperate symbol "
            "from the <string-expression>");
}

}  // namespace
}  // namespace norvale
