// The predicate package: evenp, oddp, get-type and the type tests, their catalogue entries, and
// the parametrised type-test class (its comment, its ValueTypes property, copying and streaming).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "TestFunction.h"
#include "engine/packages/PredicatePackage.h"
#include "language/LanguageFixture.h"
#include "packages/PackageTestSupport.h"
#include "platform/Streaming.h"
#include "platform/TypeInfo.h"

namespace norvale {
namespace {

using test::ReadInto;
using test::Written;

// Restores the shared comment pattern however a test ends.
class TCommentFormatGuard {
 public:
  // Saves the pattern in force before replacing it, so the destructor can put it back even when an
  // ASSERT returns early or an exception leaves the test.
  explicit TCommentFormatGuard(std::string Pattern) : FSaved(CommentFormat) {
    CommentFormat = std::move(Pattern);
  }
  // CommentFormat is shared by every comment the type tests build, so leaving "%s (%s)" in place
  // would change the expected texts of tests that run later.
  ~TCommentFormatGuard() { CommentFormat = FSaved; }

 private:
  // A copy of the pattern that was in force when the guard was made.
  std::string FSaved;
};

// The expected lexemep comment, used both for the catalogue check and to find lexemep's block in
// the streamed package text; Atom comes before String, in enumeration order.
const char* const LexemepComment =
    "Returns TRUE if the argument is of the following type(s): Atom, String.  If the argument is "
    "any other type, FALSE is returned";

// Each test gets a fresh engine with the predicate package and the value-of helper registered.
class PredicatePackageTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    // The base SetUp runs first so Engine exists before value-of is added to it.
    EngineFixture::SetUp();
    // (value-of kind): a value of a type the language has no literal for.
    NewRef<test::TLambdaFunction>("value-of",
                                  [this](const std::vector<IIEValue>& A, TIEContext*) -> IIEValue {
                                    // The kind is written as a bare atom, such as list, and read
                                    // back as its text.
                                    const std::string Kind = A.at(0)->AsString();
                                    if (Kind == "list") return NewList();
                                    if (Kind == "fuzzy")
                                      return NewRef<TIEValue>(NewEngineFuzzySet());
                                    // A pointer to the fixture itself; only the type of the
                                    // resulting value matters to the tests.
                                    if (Kind == "address")
                                      return NewRef<TIEValue>(static_cast<void*>(this));
                                    if (Kind == "object")
                                      return NewRef<TIEValue>(static_cast<TObject*>(Engine), false);
                                    if (Kind == "fact-id") return NewFactId(1);
                                    // An unknown kind throws, so a mistyped row fails loudly
                                    // instead of testing the wrong type.
                                    throw EIEException("no such kind: " + Kind);
                                  })
        ->AddReasoner(Engine);
  }
};

// Each row pairs a call with its printed result or, for a call that fails, its error message.
TEST_F(PredicatePackageTest, EvenOddAndGetType) {
  struct {
    const char* Call;
    const char* Result;
  } Cases[] = {
      {"(evenp 0)", "TRUE"},
      {"(evenp 7)", "FALSE"},
      {"(evenp -4)", "TRUE"},
      {"(oddp -3)", "TRUE"},
      {"(oddp 0)", "FALSE"},
      {"(oddp 2147483647)", "TRUE"},
      {"(evenp -2147483648)", "TRUE"},
      // The argument is read as an integer: a float is truncated, a text parsed.
      {"(evenp 2.9)", "TRUE"},
      {"(oddp 2.9)", "FALSE"},
      {"(oddp -3.5)", "TRUE"},
      {"(evenp \"12\")", "TRUE"},
      {"(oddp x13)", "Not a integer type.  Value (x13) is a dtAtom type"},
      // get-type answers with the symbol of the full enumeration name.
      {"(get-type \"a\")", "dtString"},
      {"(get-type 1.5)", "dtFloat"},
      {"(get-type 1)", "dtInteger"},
      {"(get-type abc)", "dtAtom"},
      {"(get-type (value-of list))", "dtList"},
      {"(get-type (value-of fact-id))", "dtFactId"},
      {"(symbolp (get-type 1))", "TRUE"},
      {"(evenp)", "Too few arguments for evenp"},
      {"(oddp 1 2)", "Too many arguments for oddp"},
      {"(get-type 1 2)", "Too many arguments for get-type"},
  };
  for (const auto& C : Cases) {
    std::string Got;
    // A failing call's exception message replaces the result, so one table covers both outcomes:
    // 2.9 becomes 2, so evenp gives TRUE, and -3.5 becomes -3, so oddp gives TRUE.
    try {
      Got = Eval(C.Call);
    } catch (const Exception& E) {
      Got = E.Message();
    }
    EXPECT_EQ(Got, C.Result) << C.Call;
  }
}

// Every type test against a value of every kind; each row lists the kinds it accepts.
TEST_F(PredicatePackageTest, TypeTestsAcceptExactlyTheirTypes) {
  // Each kind maps to source text that yields a value of it; kinds with no literal go through
  // value-of.
  const std::vector<std::pair<std::string, std::string>> Values = {
      {"atom", "abc"},
      {"string", "\"abc\""},
      {"integer", "3"},
      {"float", "3.5"},
      {"list", "(value-of list)"},
      {"fuzzy", "(value-of fuzzy)"},
      {"address", "(value-of address)"},
      {"object", "(value-of object)"},
      {"fact-id", "(value-of fact-id)"},
  };
  // Each type test lists the kinds it accepts; every kind left out must give FALSE.
  struct {
    const char* Test;
    std::vector<std::string> Accepts;
  } Cases[] = {
      {"lexemep", {"atom", "string"}},
      {"numberp", {"integer", "float"}},
      {"floatp", {"float"}},
      {"fuzzyp", {"fuzzy"}},
      {"integerp", {"integer"}},
      {"stringp", {"string"}},
      {"symbolp", {"atom"}},
      {"multifieldp", {"list"}},
      {"external-addressp", {"address"}},
      {"objectp", {"object"}},
  };
  // Ten tests against nine kinds gives ninety calls, covering both acceptance and rejection.
  for (const auto& C : Cases)
    for (const auto& [Kind, Text] : Values) {
      // For numberp and "float" the search finds the kind, so TRUE is expected; for numberp and
      // "atom" it does not, so FALSE is expected.
      const bool Accepted = std::find(C.Accepts.begin(), C.Accepts.end(), Kind) != C.Accepts.end();
      // Builds calls such as "(numberp 3.5)" from the test name and the kind's text.
      EXPECT_EQ(Eval(std::string("(") + C.Test + " " + Text + ")"), Accepted ? "TRUE" : "FALSE")
          << C.Test << " of " << Kind;
    }
  // The argument is evaluated: a call's value is tested, not the call.
  EXPECT_EQ(Eval("(stringp (get-type 1))"), "FALSE");
  // EvalError gives the message of the error the call raises.
  EXPECT_EQ(EvalError("(numberp)"), "Too few arguments for numberp");
  EXPECT_EQ(EvalError("(lexemep a b)"), "Too many arguments for lexemep");
}

// Checks the order and metadata of all thirteen functions, then samples their comments.
TEST_F(PredicatePackageTest, CatalogueInOrder) {
  TPredicatePackage* P = test::PackageOf<TPredicatePackage>(Engine);
  ASSERT_TRUE(P);
  // The rows leave Comment unset, so ExpectCatalogue skips comments; the checks after it cover a
  // sample.
  test::ExpectCatalogue(*P,
                        {
                            {"TEvenPFunction", "evenp", " <numeric-expression>", 1, 1},
                            {"TOddPFunction", "oddp", " <numeric-expression>", 1, 1},
                            {"TGetValueTypeFunction", "get-type", " <expression> ", 1, 1},
                            {"TVerifyTypePFunction", "lexemep", " <expression>", 1, 1},
                            {"TVerifyTypePFunction", "numberp", " <expression>", 1, 1},
                            {"TVerifyTypePFunction", "floatp", " <expression>", 1, 1},
                            {"TVerifyTypePFunction", "fuzzyp", " <expression>", 1, 1},
                            {"TVerifyTypePFunction", "integerp", " <expression>", 1, 1},
                            {"TVerifyTypePFunction", "stringp", " <expression>", 1, 1},
                            {"TVerifyTypePFunction", "symbolp", " <expression>", 1, 1},
                            {"TVerifyTypePFunction", "multifieldp", " <expression>", 1, 1},
                            {"TVerifyTypePFunction", "external-addressp", " <expression>", 1, 1},
                            {"TVerifyTypePFunction", "objectp", " <expression>", 1, 1},
                        });
  // Indices follow the row order above: 0 is evenp, 1 oddp, 2 get-type, 3 lexemep.
  EXPECT_EQ(P->Functions()[0]->Comment(),
            "Returns TRUE if the argument is an even integer, FALSE otherwise");
  EXPECT_EQ(P->Functions()[1]->Comment(),
            "Returns TRUE if the argument is an odd integer, FALSE otherwise");
  EXPECT_EQ(P->Functions()[2]->Comment(), "Returns the type of the argument");
  EXPECT_EQ(P->Functions()[3]->Comment(), LexemepComment);
  // Index 12 is objectp, the last row.
  EXPECT_EQ(P->Functions()[12]->Comment(),
            "Returns TRUE if the argument is of the following type(s): Object.  If the argument "
            "is any other type, FALSE is returned");
}

// The comment lists the set in enumeration order whatever order it was given in, is rebuilt
// from the set held when the name is set, and goes through the shared comment pattern.
TEST_F(PredicatePackageTest, TheTypeTestCommentFollowsTheNameAndTheSet) {
  // Builds the expected comment from a comma-separated list of type names.
  auto Comment = [](const std::string& Types) {
    return "Returns TRUE if the argument is of the following type(s): " + Types +
           ".  If the argument is any other type, FALSE is returned";
  };
  // Given as Float then Integer, the set is listed as "Integer, Float", in enumeration order.
  auto F = NewRef<TVerifyTypePFunction>("numeric", TIETypes{dtFloat, dtInteger});
  EXPECT_EQ(F->Comment(), Comment("Integer, Float"));
  // An empty set is written "NONE", unlike the dtNone member, which is written "None".
  EXPECT_EQ(NewRef<TVerifyTypePFunction>("nonep", TIETypes{})->Comment(), Comment("NONE"));
  EXPECT_EQ(NewRef<TVerifyTypePFunction>("anyp", TIETypes{dtNone, dtMultiSlot})->Comment(),
            Comment("None, MultiSlot"));

  // A new set shows in the comment only once the name is set again, to the same name or another.
  F->SetValueTypes(TIETypes{dtExternalAddress, dtAtom});
  // Changing the set alone leaves the old comment in place.
  EXPECT_EQ(F->Comment(), Comment("Integer, Float"));
  // Setting the same name again is enough to rebuild the comment from the current set.
  F->SetFunctionName("numeric");
  EXPECT_EQ(F->Comment(), Comment("Atom, ExternalAddress"));

  // Renamed while registered, it answers under the new name with its set.
  F->AddReasoner(Engine);
  // TRUE because the set now holds Atom.
  EXPECT_EQ(Eval("(numeric abc)"), "TRUE");
  // Renaming while registered moves the function to the new name.
  F->SetFunctionName("atomp");
  EXPECT_EQ(Eval("(atomp 1)"), "FALSE");
  EXPECT_EQ(Eval("(atomp abc)"), "TRUE");
  // The old name no longer resolves once the function is renamed.
  EXPECT_EQ(EvalError("(numeric abc)"), "Function is unimplemented or unassigned: numeric");

  // In the new pattern the first %s takes the comment and the second the function name; the guard
  // restores the old pattern at scope end.
  TCommentFormatGuard Guard("%s (%s)");
  // Changing the pattern does not rebuild an existing comment; setting the name again does.
  F->SetFunctionName("atomp");
  EXPECT_EQ(F->Comment(), Comment("Atom, ExternalAddress") + " (atomp)");
  // A newly made function builds its comment with the pattern in force at that moment.
  EXPECT_EQ(NewRef<TVerifyTypePFunction>("floatp", TIETypes{dtFloat})->Comment(),
            Comment("Float") + " (floatp)");
}

// Checks that ValueTypes can be reached by name through the class registry's property info.
TEST_F(PredicatePackageTest, ValueTypesIsAPublishedProperty) {
  const TClassInfo* Info = TClassRegistry::Instance().Find("TVerifyTypePFunction");
  ASSERT_TRUE(Info);
  const TPropInfo* Prop = Info->FindProperty("ValueTypes");
  ASSERT_TRUE(Prop);
  EXPECT_EQ(Prop->Kind, tkSet);
  EXPECT_EQ(Prop->TypeName, "set of TIEType");
  // The inherited properties are there too.
  EXPECT_TRUE(Info->FindProperty("FunctionName"));

  auto F = NewRef<TVerifyTypePFunction>("numberp", TIETypes{dtInteger, dtFloat});
  // The set is read through the property as an int64 holding the set's bits.
  EXPECT_EQ(std::get<int64_t>(GetPropValue(F.Get(), "ValueTypes")),
            static_cast<int64_t>(TIETypes{dtInteger, dtFloat}.Bits()));
  // Writing the property replaces the set; from then on numberp accepts strings only, so the set,
  // not the name, decides the answer.
  SetPropValue(F.Get(), "ValueTypes", static_cast<int64_t>(TIETypes{dtString}.Bits()));
  EXPECT_EQ(F->ValueTypes(), TIETypes{dtString});
  F->AddReasoner(Engine);
  EXPECT_EQ(Eval("(numberp 1)"), "FALSE");
  EXPECT_EQ(Eval("(numberp \"1\")"), "TRUE");
}

TEST_F(PredicatePackageTest, AssignCopiesTheSetAndTheMetadata) {
  auto From = NewRef<TVerifyTypePFunction>("numberp", TIETypes{dtInteger, dtFloat});
  // A non-default maximum shows that Assign copies argument limits as well as the name.
  From->SetMaxArgumentCount(3);
  // Made by class name, as streaming does, then registered before Assign; afterwards it answers to
  // numberp, so the registered name follows the assigned one.
  auto To = IUserFunction::Adopt(
      dynamic_cast<TIEUserFunction*>(TClassRegistry::Instance().Create("TVerifyTypePFunction")));
  ASSERT_TRUE(To);
  To->AddReasoner(Engine);
  To->Assign(From.Get());
  auto* T = dynamic_cast<TVerifyTypePFunction*>(To.Get());
  ASSERT_TRUE(T);
  EXPECT_EQ(T->ValueTypes(), From->ValueTypes());
  EXPECT_EQ(T->FunctionName(), "numberp");
  EXPECT_EQ(T->Comment(), From->Comment());
  EXPECT_EQ(T->MaxArgumentCount(), 3);
  EXPECT_EQ(Eval("(numberp 1.5)"), "TRUE");
  EXPECT_EQ(Eval("(numberp a)"), "FALSE");

  // From a function of another class only the inherited part is copied.
  auto Even = NewRef<TEvenPFunction>();
  // TEvenPFunction has no set, so T keeps its own set but takes the name evenp.
  T->Assign(Even.Get());
  EXPECT_EQ(T->ValueTypes(), (TIETypes{dtInteger, dtFloat}));
  EXPECT_EQ(T->FunctionName(), "evenp");
}

// Streamed out and read back into a package of an engine without predicates, the type tests
// keep their sets.
TEST_F(PredicatePackageTest, ThePackageStreamsOutAndIn) {
  TPredicatePackage* P = test::PackageOf<TPredicatePackage>(Engine);
  ASSERT_TRUE(P);
  // In the package text, each function's class, name and comment are quoted lines, followed by the
  // minimum, maximum and set, each indented four spaces.
  const std::string Text = Written(P);
  // lexemep: its inherited data, then its set as one integer.
  EXPECT_NE(Text.find("    \"TVerifyTypePFunction\"\n"
                      "    \"lexemep\"\n"
                      "    \"" +
                      std::string(LexemepComment) +
                      "\"\n"
                      "    1\n"
                      "    1\n"
                      "    6\n"),
            std::string::npos)
      << Text;

  // Also checks that counts, classes, names and comments match and that writing the copy
  // reproduces Text; ownership of the engine passes to this test.
  TInferenceEngine* Bare = test::StreamedIntoBareEngine(P);
  auto Run = [&](const std::string& Call) {
    IIEValue V = Bare->ParseNExecuteFunCall(Call);
    return V ? V->GetToString() : "<none>";
  };
  // lexemep accepting both a string and an atom shows that its set survived the round trip.
  EXPECT_EQ(Run("(lexemep \"x\")"), "TRUE");
  EXPECT_EQ(Run("(lexemep x)"), "TRUE");
  EXPECT_EQ(Run("(numberp abc)"), "FALSE");
  EXPECT_EQ(Run("(numberp 1.5)"), "TRUE");
  EXPECT_EQ(Run("(floatp 1)"), "FALSE");
  // Functions other than the type tests come back too.
  EXPECT_EQ(Run("(oddp -3)"), "TRUE");
  EXPECT_EQ(Run("(get-type 1)"), "dtInteger");
  // Frees the bare engine this test now owns.
  Free(Bare);
}

// Covers one function's own data format, which unlike the package text has no class name and no
// indentation.
TEST_F(PredicatePackageTest, TheTypeTestAloneStreamsOutAndIn) {
  auto F = NewRef<TVerifyTypePFunction>("texty", TIETypes{dtString, dtFuzzy});
  F->SetComment("my own comment");
  std::ostringstream Out;
  // Writes the name, comment, minimum, maximum and set, each on its own line.
  F->WriteData(Out);
  // The expected set value comes from TIETypes rather than a literal, so the test does not depend
  // on the bit layout.
  const int32_t Bits = static_cast<int32_t>(TIETypes{dtString, dtFuzzy}.Bits());
  EXPECT_EQ(Out.str(), "\"texty\"\n\"my own comment\"\n1\n1\n" + std::to_string(Bits) + "\n");

  auto G = NewRef<TVerifyTypePFunction>();
  // A following record is appended to show that ReadData consumes only its own lines.
  std::istringstream In(Out.str() + "\"TNextFunction\"\n");
  G->ReadData(In);
  EXPECT_EQ(G->ValueTypes(), F->ValueTypes());
  EXPECT_EQ(G->FunctionName(), "texty");
  // The comment read is kept, not rebuilt.
  EXPECT_EQ(G->Comment(), "my own comment");
  // The default argument counts survive reading as well.
  EXPECT_EQ(G->MinArgumentCount(), 1);
  // Reading stops after its own data.
  std::string Rest;
  // The line left after ReadData must be the appended record, untouched.
  std::getline(In, Rest);
  EXPECT_EQ(Rest, "\"TNextFunction\"");
  G->AddReasoner(Engine);
  EXPECT_EQ(Eval("(texty \"s\")"), "TRUE");
  EXPECT_EQ(Eval("(texty s)"), "FALSE");

  // The cases are a missing set line, a blank one, a non-number, and 4294967296, which is out of
  // range for the 32-bit set.
  struct {
    std::string Data;
    const char* Message;
  } Bad[] = {
      {"\"texty\"\n\"c\"\n1\n1\n", "Unexpected end of stream reading function data"},
      {"\"texty\"\n\"c\"\n1\n1\n  \n", "Unexpected end of stream reading function data"},
      {"\"texty\"\n\"c\"\n1\n1\nsix\n", "Invalid integer in function data: six"},
      {"\"texty\"\n\"c\"\n1\n1\n4294967296\n", "Invalid integer in function data: 4294967296"},
  };
  // Each case uses a fresh function, so no partial read carries over into the next.
  for (const auto& B : Bad) {
    auto H = NewRef<TVerifyTypePFunction>();
    std::istringstream Data(B.Data);
    // The placeholder makes a read that does not throw fail the comparison.
    std::string Message = "<no exception>";
    try {
      H->ReadData(Data);
    } catch (const Exception& E) {
      Message = E.Message();
    }
    EXPECT_EQ(Message, B.Message) << B.Data;
  }
}

}  // namespace
}  // namespace norvale
