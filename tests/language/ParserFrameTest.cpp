/*
 * Exercises the engine's text parser through the shared language fixture: what a top-level parse
 * echoes to the console, the events it reports through OnParse, how parse errors are worded and
 * located, and how the two error-handling modes treat the constructs around a failure. The
 * immediate mode stops at the first error, while ehRaiseAllAtEnd collects errors and goes on.
 * Further tests cover nested parses started by the parse function, the depth limits on expressions
 * and on nested texts, and parsing one value of a requested type. Most checks compare the message
 * ParseError returns, which is empty when the text parsed, and the console text TakeConsole
 * returns.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "LanguageFixture.h"

namespace norvale {
namespace {

using ParserFrameTest = test::LanguageFixture;

// Each case is parsed with execution on. A value or a call result is echoed with CRLF after it:
// floats get four decimals, lists get a space after each item, and a nil result adds nothing. A
// definition echoes its name, as sq does here.
TEST_F(ParserFrameTest, TopLevelResultsAreEchoedUnlessNil) {
  struct {
    const char* Text;
    const char* Echo;
  } Cases[] = {
      {"abc", "abc\r\n"},
      {"12 2.5", "12\r\n2.5000\r\n"},
      {"(+ 1 2)", "3\r\n"},
      {"(printout t \"x\" crlf)", "x\r\n"},  // printed, nil result not echoed
      {"nil", ""},
      {"(create$ a \"b\")", "a \"b\" \r\n"},
      {"(deffunction sq (?x) (* ?x ?x)) (sq 4)", "sq\r\n16\r\n"},
      {"(defglobal ?*g* = 7) ?*g*", "7\r\n"},
  };
  for (const auto& C : Cases) {
    // An empty message means the text parsed without error; only then is the echo meaningful.
    EXPECT_EQ(ParseError(C.Text), "") << C.Text;
    EXPECT_EQ(TakeConsole(), C.Echo) << C.Text;
  }
}

TEST_F(ParserFrameTest, StreamsAreReadWhole) {
  // Both constructs come from the one stream, and the CRLF between them is plain whitespace. The
  // call to f therefore sees the definition read just before it.
  std::istringstream In("(deffunction f () 7)\r\n(f)");
  EXPECT_TRUE(Engine->Parse(In, true));
  EXPECT_EQ(TakeConsole(), "f\r\n7\r\n");
}

TEST_F(ParserFrameTest, OnParseReportsEachConstruct) {
  std::vector<std::string> Seen;
  // Each event is recorded as its enum name, with the class name of the interface appended only
  // when the interface is set. The sender and object arguments are ignored.
  Engine->Parser().OnParse = [&](TObject*, TParsedType Type, TObject*, const IUnknown& I) {
    Seen.push_back(EnumName(Type) + (I ? ":" + I->ClassName() : std::string()));
  };
  // Even an empty text reports one end-of-stream event carrying a value.
  Engine->Parse("", true);
  EXPECT_EQ(Seen, std::vector<std::string>{"ptEOF:TIEValue"});
  Seen.clear();
  // One event per construct, in source order. A call that returns nil reports ptNone without an
  // interface, and the globals construct reports none either. The list closes with the
  // end-of-stream event.
  Engine->Parse("x (printout t) (deffunction f ()) (defglobal ?*a* = 1) (+ 1 1)", true);
  EXPECT_EQ(Seen, (std::vector<std::string>{"ptValue:TIEValue", "ptNone",
                                            "ptFunction:TInterpretedFunction", "ptGlobals",
                                            "ptFunCall:TIEValue", "ptEOF:TIEValue"}));
}

TEST_F(ParserFrameTest, WithoutExecuteCallsAreParsedAndShownButNotRun) {
  // With execute false, each call is echoed in its parsed form instead of being run, so printout
  // prints nothing of its own.
  Engine->Parse("(printout t \"x\") (+ 1 2)", false);
  EXPECT_EQ(TakeConsole(), "(printout t \"x\")\r\n(+ 1 2)\r\n");
}

TEST_F(ParserFrameTest, ErrorsCarryTheRoutineTheLineAndTheConstruct) {
  struct {
    const char* Text;
    const char* Message;
    int Line;
  } Cases[] = {
      {"\"a sentence\"",
       "Parsing Error, Unexpected symbol, expected a \"(\", constant, or global variable: "
       "\\\"a sentence\"\\ in GetConstructType at line 1: \\\"a sentence\"\\ ",
       1},
      {"(deffunction f ()\n  (+ 1 2)\n  ))",
       "Parsing Error, Unexpected symbol, expected a \"(\", constant, or global variable: ) in "
       "GetConstructType at line 3: ) ",
       3},
      {"(+ 1\n\n2",
       "Parsing Error, Unexpected end of stream in ParseFunCall at line 3: ( + 1\r\n2 EOF ", 3},
      {"(1 2)", "Parsing Error, Missing name in ParseFunCall at line 1: ( 1 ", 1},
      {"(\"a\")", "Parsing Error, Missing name in ParseFunCall at line 1: ( \\\"a\"\\ ", 1},
  };
  for (const auto& C : Cases) {
    try {
      Engine->Parse(C.Text, true);
      // Reaching this line means the text parsed without throwing, which every case here must not
      // do.
      ADD_FAILURE() << C.Text;
    } catch (const EIEParseException& E) {
      EXPECT_EQ(E.Message(), C.Message) << C.Text;
      EXPECT_EQ(E.LineNumber(), C.Line) << C.Text;
    }
  }
}

TEST_F(ParserFrameTest, ALongBrokenConstructIsQuotedByItsEnds) {
  // The loop adds ten-character chunks until the text reaches 300 characters, giving 2 + 30 * 10 =
  // 302. The call is never closed.
  std::string Text = "(f";
  while (Text.size() < 300) Text += " abcdefghi";
  std::string Message = ParseError(Text);  // the closing ")" is missing
  const std::string Prefix = "Parsing Error, Unexpected end of stream in ParseFunCall at line 1: ";
  ASSERT_EQ(Message.substr(0, Prefix.size()), Prefix);
  std::string Quoted = Message.substr(Prefix.size());
  // Only the first 128 and the last 128 characters are quoted, joined by "... " and a CRLF: 128 +
  // 4 + 2 + 128 = 262.
  EXPECT_EQ(Quoted.size(), 128 + 4 + 2 + 128u);
  EXPECT_EQ(Quoted.substr(0, 12), "( f abcdefgh");
  // Position 128 is where the kept head ends and the joint begins.
  EXPECT_EQ(Quoted.substr(128, 6), "... \r\n");
  // The tail ends with the last chunk and the EOF marker the parser adds.
  EXPECT_EQ(Quoted.substr(Quoted.size() - 14), "abcdefghi EOF ");
}

TEST_F(ParserFrameTest, ImmediateModeKeepsWhatWasParsedBeforeTheError) {
  // In the default immediate mode the parse stops at "(1)". The functions a and b, read and
  // executed before it, stay defined; c, which comes after it, is never read.
  EXPECT_NE(ParseError("(deffunction a () 1) (deffunction b () 2) (1) (deffunction c () 3)"), "");
  EXPECT_TRUE(Engine->ContainsUserFunction("a"));
  EXPECT_TRUE(Engine->ContainsUserFunction("b"));
  EXPECT_FALSE(Engine->ContainsUserFunction("c"));
  // Errors of executed calls reach the caller unchanged.
  EXPECT_EQ(ParseError("(fail \"boom\")"), "boom");
}

TEST_F(ParserFrameTest, CollectModeGathersErrorsAndGoesOn) {
  // From here on, errors are collected instead of ending the parse.
  Engine->SetParserErrorHandling(ehRaiseAllAtEnd);
  // One error: its message alone; the constructs around it are read.
  EXPECT_EQ(ParseError("(deffunction a () 1) (1 2) (deffunction b () 2)"),
            "Parsing Error, Missing name in ParseFunCall at line 1: ( 1 ");
  // The definition after the broken call was still read and run.
  EXPECT_TRUE(Engine->ContainsUserFunction("b"));

  // Twelve: the first MaxErrors + 1 are listed and the parse stops there.
  std::string Text;
  // Each line holds one broken call, so the N-th error is reported at line N.
  for (int I = 0; I < 12; ++I) Text += "(" + std::to_string(I) + " x)\n";
  Text += "(deffunction late () 1)";
  try {
    Engine->Parse(Text, true);
    FAIL();
  } catch (const EIEParseException& E) {
    const std::string& M = E.Message();
    // With more than one error the message opens with this header, and each error follows on a
    // line of its own.
    EXPECT_EQ(M.rfind("Errors parsing stream:\r\n", 0), 0u);
    int Lines = 0;
    for (size_t P = M.find("Parsing Error"); P != std::string::npos;
         P = M.find("Parsing Error", P + 1))
      ++Lines;
    EXPECT_EQ(Lines, 11);
    EXPECT_NE(M.find("line 11:"), std::string::npos);
    EXPECT_EQ(M.find("line 12:"), std::string::npos);
    // LineNumber reports the line of the first collected error.
    EXPECT_EQ(E.LineNumber(), 1);
  }
  // Because the parse stopped after the eleventh error, the definition at the end was never read.
  EXPECT_FALSE(Engine->ContainsUserFunction("late"));

  // Errors of executed calls are wrapped with the construct they came from.
  EXPECT_EQ(ParseError("(+ 1 1)\n(fail \"boom\")"),
            "Parsing Error, boom in Parse at line 2: ( fail \\\"boom\"\\ ) ");
}

TEST_F(ParserFrameTest, RecoveryResumesAfterTheBrokenConstructEvenAfterAStrayClose) {
  Engine->SetParserErrorHandling(ehRaiseAllAtEnd);
  // A stray ")" at the top does not make recovery stop inside the next construct, whose call
  // would run then.
  std::string M = ParseError(") (deffunction f () (printout t \"X\" crlf)) (f)");
  // A single collected error comes back alone, without the "Errors parsing stream" header.
  EXPECT_EQ(M.find("Errors parsing stream"), std::string::npos) << M;
  EXPECT_NE(M.find("GetConstructType"), std::string::npos);
  // f is echoed when it is defined, and X is printed when the call runs.
  EXPECT_EQ(TakeConsole(), "f\r\nX\r\n");

  // The broken inner call throws away the whole outer "(+ 1 (2 3) 4)", so nothing is echoed for
  // it. Parsing picks up at the printout, whose nil result adds no CRLF.
  M = ParseError("(+ 1 (2 3) 4) (printout t \"after\")");
  EXPECT_NE(M.find("Missing name"), std::string::npos);
  EXPECT_EQ(TakeConsole(), "after");
}

TEST_F(ParserFrameTest, ParsingWithoutExecuteNeverRunsACall) {
  std::vector<std::string> Ran;
  // Both registered functions share this body, which records each call and returns nil.
  test::TLambdaFunction::TBody Record = [&](const std::vector<IIEValue>&, TIEContext*) {
    Ran.push_back("ran");
    return FCNil;
  };
  NewRef<test::TLambdaFunction>("remove", Record)->AddReasoner(Engine);
  NewRef<test::TLambdaFunction>("clear", Record)->AddReasoner(Engine);
  for (TErrorHandling Mode : {ehRaiseImmediate, ehRaiseAllAtEnd}) {
    Engine->SetParserErrorHandling(Mode);
    // The third construct checks that a call inside a defglobal initializer is not run either.
    Engine->Parse("(remove \"f\") (clear) (defglobal ?*x* = (clear))", false);
  }
  EXPECT_TRUE(Ran.empty());
}

TEST_F(ParserFrameTest, TheSilentAbortPassesUnchanged) {
  // exit raises EAbort, and both modes let it through as it is, without wrapping or collecting it.
  // The printout after it never runs, so only the 2 from the first call is echoed.
  for (TErrorHandling Mode : {ehRaiseImmediate, ehRaiseAllAtEnd}) {
    Engine->SetParserErrorHandling(Mode);
    EXPECT_THROW(Engine->Parse("(+ 1 1) (exit) (printout t \"no\")", true), EAbort)
        << EnumName(Mode);
    EXPECT_EQ(TakeConsole(), "2\r\n");
  }
  // Also when errors were collected before it.
  EXPECT_THROW(Engine->Parse("(1 2) (exit)", true), EAbort);
  Engine->Parse("(deffunction quit () (exit))", true);
  // An exit reached through a user function passes through the same way.
  EXPECT_THROW(Engine->Parse("(quit)", true), EAbort);
}

TEST_F(ParserFrameTest, ANestedParseUsesTheSameParserAndTheOuterOneResumes) {
  Engine->SetParserErrorHandling(ehRaiseAllAtEnd);
  std::string M = ParseError(
      "(printout t \"a\")\n"
      "(parse \"(printout t \\\"b\\\")\n\n(1)\")\n"
      "(printout t \"c\")\n"
      "(2)");
  // All three printouts ran: the error in the nested text did not end the outer parse.
  EXPECT_EQ(TakeConsole(), "abc");
  // The nested error names its own line; the outer parse goes on and adds its own error.
  EXPECT_EQ(M,
            "Errors parsing stream:\r\n"
            "Parsing Error, Missing name in ParseFunCall at line 3: ( 1 \r\n"
            "Parsing Error, Missing name in ParseFunCall at line 6: ( 2 ");
}

TEST_F(ParserFrameTest, DeepNestingIsRefusedAndTheEngineStaysUsable) {
  // Expressions: past the limit a parse error, far past it no crash.
  for (int Depth : {1001, 100000}) {
    std::string Text;
    // Each depth opens that many calls and never closes them. The message names the nesting, so
    // the depth check fires before the missing closes are noticed, even at 100000.
    for (int I = 0; I < Depth; ++I) Text += "(+ 1 ";
    EXPECT_NE(ParseError(Text).find("Expression nested too deeply in ParseFunCall"),
              std::string::npos);
  }
  std::string Text;
  // Ninety-nine... more precisely, 999 nested additions of 1 around 0 stay within the limit, close
  // properly, and evaluate to 999.
  for (int I = 0; I < 999; ++I) Text += "(+ 1 ";
  Text += "0" + std::string(999, ')');
  EXPECT_EQ(ParseError(Text), "");
  EXPECT_EQ(TakeConsole(), "999\r\n");

  // Texts parsed within one another: a text that parses itself.
  Engine->Parse("(defglobal ?*self* = \"(parse ?*self*)\")", true);
  EXPECT_EQ(ParseError("(parse ?*self*)"), "Texts parsed within one another nested too deeply");
  // After the refusal the nesting depth is back to 0, and the engine evaluates normally.
  EXPECT_EQ(Engine->ParseNesting().Depth, 0);
  EXPECT_EQ(Eval("(+ 2 2)"), "4");

  // Collecting errors does not restart the recursion at every level (2^64 parses otherwise).
  Engine->SetParserErrorHandling(ehRaiseAllAtEnd);
  // Each level parses the text twice. If every level's collected error let its sibling parse run
  // the whole recursion again, the work would double at each level.
  Engine->Parse("(defglobal ?*twice* = \"(parse ?*twice*) (parse ?*twice*)\")", true);
  EXPECT_EQ(ParseError("(parse ?*twice*)"), "Texts parsed within one another nested too deeply");
}

// Parse with a type returns a single value of that type, shown here through its printed form and
// its resulting type.
TEST_F(ParserFrameTest, ParsingValuesOfAType) {
  struct {
    const char* Text;
    TIEType Type;
    const char* Printed;
    TIEType Result;
  } Cases[] = {
      {"abc", dtAtom, "abc", dtAtom},
      // One pair of quotes comes off and escapes are resolved.
      {"\"say \\\"hi\\\"\"", dtString, "\"say \\\"hi\\\"\"", dtString},
      {"\"\"hi\"", dtString, "\"\\\"hi\"", dtString},
      {"plain", dtString, "\"plain\"", dtString},
      {"42", dtInteger, "42", dtInteger},
      {"7", dtFactId, "<Fact-7>", dtFactId},
      {"2.5", dtFloat, "2.5000", dtFloat},
      {"x", dtVariable, "?x", dtVariable},
      {"(+ 1 2)", dtFunCall, "(+ 1 2)", dtFunCall},
      {"a b", dtList, "a b ", dtList},
      {"a", dtList, "a", dtAtom},
      {"", dtList, "", dtAtom},
      {"", dtNone, "", dtNone},
  };
  // A dtList text with a single item, or with no item, comes back as an atom. A dtFactId is
  // printed as <Fact-n>.
  for (const auto& C : Cases) {
    IIEValue V = Engine->Parse(C.Text, C.Type);
    EXPECT_EQ(V->GetToString(), C.Printed) << C.Text;
    EXPECT_EQ(V->DType(), C.Result) << C.Text;
  }
  EXPECT_EQ(test::MessageOf([&] { Engine->Parse("x", dtObject); }),
            "Unable to parse strings of dtObject at this time");
  EXPECT_EQ(test::MessageOf([&] { Engine->Parse("x", dtFuzzy); }),
            "Unable to parse strings of dtFuzzy at this time");
  // A type value outside the enum is named "Unknown Type (25)" in the message.
  EXPECT_EQ(test::MessageOf([&] { Engine->Parse("x", static_cast<TIEType>(25)); }),
            "Unable to parse strings of Unknown Type (25) at this time");
  // Malformed digits for an integer raise EConvertError, not a parse exception.
  EXPECT_THROW(Engine->Parse("4x", dtInteger), EConvertError);
}

}  // namespace
}  // namespace norvale
