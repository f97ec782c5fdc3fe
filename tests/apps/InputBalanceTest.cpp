// When typed input is whole: the console submits once parentheses, strings and escapes close.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/InputBalance.h"
#include "engine/engine/InferenceEngine.h"
#include "engine/language/Tokenizer.h"

namespace norvale {
namespace {

struct TBalanceCase {
  const char* Text;
  bool Complete;
};

// Each text as the lines a user typed, one Add per line with its line end.
const std::vector<TBalanceCase> BalanceCases = {
    {"(+ 1 2)", true},
    {"(defrule r\n  (a)\n  =>\n  (b))", true},
    {"(defrule r\n  (a)\n  =>", false},
    {"(a) (b", false},
    {"(a) (b)", true},
    {"abc", true},
    {"?x", true},
    {"\"a string\"", true},
    // Parentheses in strings do not count; an escaped quote does not end the string.
    {"(printout t \"(\")", true},
    {"(printout t \")\"", false},
    {"(printout t \"say \\\"(hi\\\"\")", true},
    {"(printout t \"a\\\\\")", true},
    {"(printout t \"unfinished", false},
    {"(printout t \"two\nlines\")", true},
    // A comment runs to the end of its line, whatever it holds.
    {"(a ; )", false},
    {"(a ; )\n)", true},
    {"(a) ; (", true},
    {"(printout t \";\" crlf)", true},
    {"; only a comment", false},
    // A backslash inside a word takes the next character in; a word's first character is taken
    // as it is.
    {"(a\\))", true},
    {"(a\\)", false},
    {"(\\)", true},
    {"abc\\", true},  // the line break goes into the word, which ends with the text
    // A closing parenthesis without an opening one goes to the parser, which reports it.
    {")", true},
    {"(a))(b", true},
    {"   \n\t", false},
};

TEST(InputBalance, CompleteWhenParenthesesStringsAndEscapesClose) {
  for (const TBalanceCase& C : BalanceCases) {
    TInputBalance Balance;
    const std::string Text = C.Text;
    size_t Start = 0;
    while (Start <= Text.size()) {
      const size_t End = std::min(Text.find('\n', Start), Text.size());
      Balance.Add(std::string_view(Text).substr(Start, End - Start));
      Balance.Add("\n");
      Start = End + 1;
    }
    EXPECT_EQ(Balance.Complete(), C.Complete) << C.Text;
  }
}

// The same texts fed one character at a time: the state carries over between pieces.
TEST(InputBalance, StateCarriesOverAnySplit) {
  for (const TBalanceCase& C : BalanceCases) {
    TInputBalance Balance;
    for (const char Ch : std::string(C.Text)) Balance.Add(std::string_view(&Ch, 1));
    Balance.Add("\n");
    EXPECT_EQ(Balance.Complete(), C.Complete) << C.Text;
  }
}

TEST(InputBalance, BlankUntilATokenBeginsAndResetForgetsEverything) {
  TInputBalance Balance;
  Balance.Add("  ; (a comment (\n\n");
  EXPECT_TRUE(Balance.Blank());
  EXPECT_FALSE(Balance.Complete());
  Balance.Add("(a \"(");
  EXPECT_FALSE(Balance.Blank());
  EXPECT_TRUE(Balance.InString());
  EXPECT_EQ(Balance.Depth(), 1);
  Balance.Reset();
  EXPECT_TRUE(Balance.Blank());
  EXPECT_FALSE(Balance.InString());
  EXPECT_EQ(Balance.Depth(), 0);
  Balance.Add("(b)\n");
  EXPECT_TRUE(Balance.Complete());
}

// The balance follows the engine's own tokenizer: for every complete text without a stray
// parenthesis the tokenizer reads to the end with as many closing as opening parentheses.
TEST(InputBalance, AgreesWithTheTokenizer) {
  TInferenceEngine* Engine = NewObject<TInferenceEngine>(nullptr);
  for (const TBalanceCase& C : BalanceCases) {
    TInputBalance Balance;
    Balance.Add(C.Text);
    Balance.Add("\n");
    if (!Balance.Complete()) continue;
    TIETokenizerStream* Tokens = Engine->NewTokenizer(std::string(C.Text) + "\n");
    int Depth = 0, Lowest = 0;
    try {
      for (TToken T = Tokens->Next(); !T.Is(ttEOF); T = Tokens->Next()) {
        if (T.Is(ttOpen)) ++Depth;
        if (T.Is(ttClose)) Lowest = std::min(Lowest, --Depth);
      }
    } catch (const EIEParseException& E) {
      ADD_FAILURE() << C.Text << ": " << E.Message();
    }
    Free(Tokens);
    if (Lowest == 0) {
      EXPECT_EQ(Depth, 0) << C.Text;
    }
  }
  Free(Engine);
}

}  // namespace
}  // namespace norvale
