// The string package: results of every function, the positions of sub-string at the ends of the
// integer range, texts with multi-byte characters, the order arguments are evaluated in, and the
// catalogue (also streamed out and in).
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "TestFunction.h"
#include "engine/packages/StringPackage.h"
#include "language/LanguageFixture.h"
#include "packages/PackageTestSupport.h"
#include "platform/Streaming.h"
#include "platform/TypeInfo.h"

namespace norvale {
namespace {

struct TCase {
  const char* Call;
  const char* Result;  // the printed value, or the message of what the call raises
};

class StringPackageTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // (note x): x, written down in the order the notes are taken.
    NewRef<test::TLambdaFunction>("note", [this](const std::vector<IIEValue>& A, TIEContext*) {
      Notes += A.at(0)->AsString() + ";";
      return A.at(0);
    })->AddReasoner(Engine);
    // (value-of list): a value with no text form.
    NewRef<test::TLambdaFunction>("value-of", [](const std::vector<IIEValue>&, TIEContext*) {
      return NewList();
    })->AddReasoner(Engine);
  }

  std::string Run(const std::string& Call) {
    try {
      return Eval(Call);
    } catch (const Exception& E) {
      return E.Message();
    }
  }

  void Check(const std::vector<TCase>& Cases) {
    for (const TCase& C : Cases) EXPECT_EQ(Run(C.Call), C.Result) << C.Call;
  }

  std::string Notes;
};

TEST_F(StringPackageTest, CaseMappingKeepsTheType) {
  Check({
      {"(upcase abc)", "ABC"},
      {"(upcase \"abc\")", "\"ABC\""},
      {"(get-type (upcase abc))", "dtAtom"},
      {"(get-type (upcase \"abc\"))", "dtString"},
      {"(lowcase \"MiXeD 12-Z\")", "\"mixed 12-z\""},
      {"(lowcase ABC)", "abc"},
      {"(upcase \"\")", "\"\""},
      // Only the ASCII letters change; the bytes of other characters pass as they are.
      {"(upcase \"straße é\")", "\"STRAßE é\""},
      {"(lowcase \"ÄÖ ÀB\")", "\"ÄÖ Àb\""},
      // A number has no letters: it comes back as it is, of its own type.
      {"(upcase 12)", "12"},
      {"(get-type (lowcase 1.5))", "dtFloat"},
      {"(lowcase (value-of list))", "Not a string type.  Value () is a dtList type"},
      {"(upcase)", "Too few arguments for upcase"},
      {"(lowcase a b)", "Too many arguments for lowcase"},
  });
}

TEST_F(StringPackageTest, Concatenation) {
  Check({
      {"(str-cat)", "\"\""},
      {"(str-cat a \"b\" 1)", "\"ab1\""},
      // Each argument as its text: a float with four decimals.
      {"(str-cat 1.5)", "\"1.5000\""},
      {"(str-cat -2 x 0.25)", "\"-2x0.2500\""},
      {"(str-cat \"é\" \"\" \"ü\")", "\"éü\""},
      {"(get-type (str-cat abc))", "dtString"},
      {"(sym-cat a 1 \"b\")", "a1b"},
      {"(get-type (sym-cat a 1 \"b\"))", "dtAtom"},
      {"(symbolp (sym-cat))", "TRUE"},
      {"(str-length (sym-cat))", "0"},
      {"(sym-cat 2.5)", "2.5000"},
      {"(str-cat a (value-of list))", "Not a string type.  Value () is a dtList type"},
  });
}

TEST_F(StringPackageTest, ComparingIndexingAndLength) {
  Check({
      {"(str-compare \"a\" \"b\")", "-1"},
      {"(str-compare \"abc\" \"ab\")", "1"},
      {"(str-compare \"ab\" \"abcd\")", "-2"},
      {"(str-compare \"A\" \"a\")", "-32"},
      {"(str-compare abc \"abc\")", "0"},
      {"(str-compare \"\" \"\")", "0"},
      {"(str-compare 10 9)", "-8"},
      // Bytes compare as unsigned codes: the lead byte of é (0xC3) is above z (0x7A).
      {"(str-compare \"é\" \"z\")", "73"},
      {"(str-compare \"z\" \"é\")", "-73"},
      {"(str-index \"c\" \"abcabc\")", "3"},
      {"(str-index \"z\" \"abc\")", "FALSE"},
      {"(str-index \"\" \"abc\")", "FALSE"},
      {"(str-index \"\" \"\")", "FALSE"},
      {"(str-index \"abc\" \"abc\")", "1"},
      {"(str-index \"bcd\" \"abc\")", "FALSE"},
      {"(str-index \"abcd\" \"abc\")", "FALSE"},
      {"(str-index ca abcabc)", "3"},
      {"(str-index 2 \"x12\")", "3"},
      // Positions count bytes.
      {"(str-index \"b\" \"éb\")", "3"},
      {"(str-length \"\")", "0"},
      {"(str-length \"abc\")", "3"},
      {"(str-length abcd)", "4"},
      {"(str-length \"é\")", "2"},
      {"(str-length 1.5)", "6"},
      {"(str-compare \"a\")", "Too few arguments for str-compare"},
      {"(str-index a b c)", "Too many arguments for str-index"},
      {"(str-length)", "Too few arguments for str-length"},
  });
}

TEST_F(StringPackageTest, SubString) {
  Check({
      {"(sub-string 2 3 \"abcd\")", "\"bc\""},
      {"(sub-string 2 10 \"abcd\")", "\"bcd\""},
      {"(sub-string 3 2 \"abcd\")", "\"\""},
      {"(sub-string 1 4 \"abcd\")", "\"abcd\""},
      {"(sub-string 4 4 \"abcd\")", "\"d\""},
      {"(sub-string 1 0 \"abcd\")", "\"\""},
      {"(sub-string 1 2 abc)", "\"ab\""},
      {"(get-type (sub-string 1 2 abc))", "dtString"},
      // Positions are read as integers.
      {"(sub-string 1.9 2.9 \"abc\")", "\"ab\""},
      {"(sub-string \"2\" \"3\" \"abcd\")", "\"bc\""},
      // Positions are bytes.
      {"(sub-string 2 3 \"aéb\")", "\"é\""},
      {"(str-length (sub-string 2 2 \"aéb\"))", "1"},
      {"(sub-string 0 1 \"abc\")", "Invalid substring parameters: 0, 1"},
      {"(sub-string 5 6 \"abcd\")", "Invalid substring parameters: 5, 6"},
      {"(sub-string -1 2 \"abcd\")", "Invalid substring parameters: -1, 2"},
      {"(sub-string 3 1 \"abcd\")", "Invalid substring parameters: 3, 1"},
      // An empty text has no valid start.
      {"(sub-string 1 1 \"\")", "Invalid substring parameters: 1, 1"},
      {"(sub-string 1 0 \"\")", "Invalid substring parameters: 1, 0"},
      {"(sub-string 1 2)", "Too few arguments for sub-string"},
  });
}

// end - start + 1 does not fit in 32 bits at the ends of the integer range.
TEST_F(StringPackageTest, SubStringPositionsAtTheEndsOfTheIntegerRange) {
  Check({
      {"(sub-string -2147483648 2147483647 \"abc\")",
       "Invalid substring parameters: -2147483648, 2147483647"},
      {"(sub-string 1 -2147483648 \"abc\")", "Invalid substring parameters: 1, -2147483648"},
      {"(sub-string 2 -2147483647 \"abc\")", "Invalid substring parameters: 2, -2147483647"},
      // Wrapped around in 32 bits these would come out as large positive counts.
      {"(sub-string 2 -2147483648 \"abc\")", "Invalid substring parameters: 2, -2147483648"},
      {"(sub-string 3 -2147483647 \"abc\")", "Invalid substring parameters: 3, -2147483647"},
      {"(sub-string 1 2147483647 \"abc\")", "\"abc\""},
      {"(sub-string 3 2147483647 \"abc\")", "\"c\""},
      {"(sub-string 2147483647 2147483647 \"abc\")",
       "Invalid substring parameters: 2147483647, 2147483647"},
      {"(sub-string 2147483647 -2147483648 \"abc\")",
       "Invalid substring parameters: 2147483647, -2147483648"},
      {"(sub-string -2147483648 -2147483648 \"\")",
       "Invalid substring parameters: -2147483648, -2147483648"},
  });
}

TEST_F(StringPackageTest, ArgumentsAreEvaluatedInTheirOrder) {
  struct {
    const char* Call;
    const char* Notes;
  } Cases[] = {
      {"(str-compare (note a) (note b))", "b;a;"},
      {"(str-index (note a) (note b))", "b;a;"},
      {"(sub-string (note 1) (note 2) (note abc))", "abc;1;2;"},
      {"(str-cat (note a) (note b) (note c))", "a;b;c;"},
      {"(sym-cat (note a) (note b))", "a;b;"},
  };
  for (const auto& C : Cases) {
    Notes.clear();
    Run(C.Call);
    EXPECT_EQ(Notes, C.Notes) << C.Call;
  }
  // A position that fails is reported after the text was read and both positions evaluated.
  Notes.clear();
  EXPECT_EQ(Run("(sub-string (note 0) (note 9) (note \"x\"))"),
            "Invalid substring parameters: 0, 9");
  EXPECT_EQ(Notes, "x;0;9;");
}

TEST_F(StringPackageTest, CatalogueInOrder) {
  TStringPackage* P = test::PackageOf<TStringPackage>(Engine);
  ASSERT_TRUE(P);
  constexpr int Any = TIEUserFunction::NoArgumentLimit;
  test::ExpectCatalogue(
      *P, {
              {"TLowerCaseFunction", "lowcase", " <string-or-symbol-expression>", 1, 1},
              {"TStrCatFunction", "str-cat", " <lexeme-expression>*", 0, Any},
              {"TStrCompFunction", "str-compare", " <lexeme-expression> <lexeme-expression>", 2, 2},
              {"TStrIndexFunction", "str-index", " <lexeme-expression> <lexeme-expression>", 2, 2},
              {"TStrLengthFunction", "str-length", " <lexeme-expression>", 1, 1},
              {"TSubStringFunction", "sub-string",
               " <start-integer-expression> <end-integer-expression> <lexeme-expression>", 3, 3},
              {"TSymCatFunction", "sym-cat", " <expression>*", 0, Any},
              {"TUpperCaseFunction", "upcase", " <lexeme-expression>", 1, 1},
          });
  EXPECT_EQ(P->Functions()[2]->Comment(),
            "Returns an integer value for the comparison of the two symbols, with "
            "case-sensitivity.   The return value is less than 0 if argument1 is less than "
            "argument2, 0 if argument1 equals argument2, or greater than 0 if argument1 is "
            "greater than argument2");
  EXPECT_EQ(P->Functions()[5]->Comment(),
            "Extracts a substring from the <lexeme-expression> from the specified range "
            "(<start-integer-expression> to <end-integer-expression>)");
  EXPECT_EQ(P->Functions()[7]->Comment(), "Returns its argument converted to an upper case string");
}

// Every function class is registered by name: the package comes back from a stream whole.
TEST_F(StringPackageTest, ThePackageStreamsOutAndIn) {
  TStringPackage* P = test::PackageOf<TStringPackage>(Engine);
  ASSERT_TRUE(P);
  TInferenceEngine* Bare = test::StreamedIntoBareEngine(P);
  IIEValue V = Bare->ParseNExecuteFunCall("(sub-string 2 3 (upcase \"abcd\"))");
  EXPECT_EQ(V->GetToString(), "\"BC\"");
  Free(Bare);
}

}  // namespace
}  // namespace norvale
