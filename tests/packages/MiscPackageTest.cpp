// The miscellaneous package: its catalogue and the listing commands facts, agenda and rules, run
// through knowledge-language text with the console captured.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine/FactSet.h"
#include "engine/packages/MiscPackage.h"
#include "engine/packages/PackageSupport.h"
#include "language/LanguageFixture.h"
#include "packages/PackageTestSupport.h"

namespace norvale {
namespace {

using packages::Any;

class MiscPackageTest : public test::EngineFixture {
 protected:
  // Parses and executes Text with the console emptied first; what the console received.
  std::string Listed(const std::string& Text) {
    Console.clear();
    Engine->Parse(Text);
    return TakeConsole();
  }
  // The fact (Name Value) asserted; its ID.
  int AssertNumber(const std::string& Name, int Value) {
    IIEValue Id =
        Engine->ParseNExecuteFunCall("(assert (" + Name + " " + std::to_string(Value) + "))");
    return Id->DType() == dtFactId ? Id->AsFactId() : -1;
  }
  // The listing of the facts with these IDs, in this order, with its total.
  std::string FactLines(const std::vector<int>& Ids) {
    std::string Text;
    for (int Id : Ids) Text += Engine->GetFactByID(Id)->GetToIDString() + "\r\n";
    return Text + "For a total of " + std::to_string(Ids.size()) + " facts.\r\n";
  }
};

TEST_F(MiscPackageTest, CatalogueInOrder) {
  TMiscPackage* P = test::PackageOf<TMiscPackage>(Engine);
  ASSERT_TRUE(P);
  const char* Date = " <system-date-numeric-expression>";
  const char* Time = " <system-time-numeric-expression>";
  const char* Text = " <string-expression> ";
  const char* Number = " <numeric-expression> ";
  test::ExpectCatalogue(
      *P,
      {
          {"TDecodeDateTimeFunction", "decode-year", Date, 1, 1,
           "Returns the year value from a system date"},
          {"TDecodeDateTimeFunction", "decode-month", Date, 1, 1,
           "Returns the month value from a system date"},
          {"TDecodeDateTimeFunction", "decode-day", Date, 1, 1,
           "Returns the day value from a system date"},
          {"TDecodeDateTimeFunction", "decode-hour", Time, 1, 1,
           "Returns the hour value from a system time"},
          {"TDecodeDateTimeFunction", "decode-minute", Time, 1, 1,
           "Returns the minute value from a system time"},
          {"TDecodeDateTimeFunction", "decode-second", Time, 1, 1,
           "Returns the second value from a system time"},
          {"TDecodeDateTimeFunction", "decode-millisecond", Time, 1, 1,
           "Returns the millisecond value from a system time"},
          {"TEncodeDateTimeFunction", "encode-date",
           " <year-integer-expression> [<month-integer-expression> [<day-integer-expression>]]", 1,
           3,
           "Returns a system date that represents the year, month, and day <integer-expression> "
           "parameters"},
          {"TEncodeDateTimeFunction", "encode-time",
           " <hour-integer-expression> [<minute-integer-expression> [<second-integer-expression> "
           "[<millisecond-integer-expression>]]]",
           1, 4,
           "Returns a system time that represents the hours, minutes, seconds and milliseconds "
           "<integer-expression> parameters"},
          {"TSystemDateTimeFunction", "system-datetime", "", 0, 0,
           "Returns the date and time (stored in a float)"},
          {"TSystemDateTimeFunction", "system-date", "", 0, 0,
           "Returns the date (stored in a float)"},
          {"TSystemDateTimeFunction", "system-time", "", 0, 0,
           "Returns the time in milliseconds since the beginning of the day (stored in a float)"},
          {"TDateTimeStringFunction", "str-datetime", Text, 1, 1,
           "Returns the date and time converted from a string to system datetime format"},
          {"TDateTimeStringFunction", "str-date", Text, 1, 1,
           "Returns the date converted from a string to system date format"},
          {"TDateTimeStringFunction", "str-time", Text, 1, 1,
           "Returns the time converted from a string to system time format"},
          {"TDateTimeStringFunction", "datetime-str", Number, 1, 1,
           "Returns the date and time converted from system datetime format to string"},
          {"TDateTimeStringFunction", "date-str", Number, 1, 1,
           "Returns the date converted from system date format to string"},
          {"TDateTimeStringFunction", "time-str", Number, 1, 1,
           "Returns the time converted from system time format to string"},
          {"TDateTimeStringFunction", "datetime-str-format",
           " <numeric-expression> <format-string-expression>", 1, 2},
          {"TGuardFunction", "guard", "<function-call-argument>+", 1, Any,
           "\"Guards\" its function call arguments.  The guard function suppresses the activation "
           "of its enclosing rule for its function call arguments.  Functions, such as Modify or "
           "Assert, cannot activate the guarded rule.  The guard function is useful when updating "
           "a fact and you do not wish the rule to re-activate.  If this function is not called "
           "from a rule, it has no effect."},
          {"TIEParseFunction", "parse", "<string-expression>", 1, 1,
           "Parses and executes the string parameter.  The string may be any Halvorn command; this "
           "allows dynamic creation of fact templates, rules, etc as well as executing any "
           "function.  Returns TRUE if string was successfully parsed and executed, FALSE "
           "otherwise"},
          {"TTimeFunction", "time", "", 0, 0,
           "Returns the time in seconds since the beginning of the day"},
          {"TAgendaFunction", "agenda", "", 0, 0, "Displays the rule activations on the agenda"},
          {"TGetDynamicCheckFunction", "get-dynamic-constraint-checking", "", 0, 0,
           "Returns the current value of the dynamic constraint checking behavior"},
          {"TGetStaticCheckFunction", "get-static-constraint-checking", "", 0, 0,
           "Returns the current value of the static constraint checking behavior"},
          {"TInputBoxFunction", "input-box",
           " [<caption-string> [<prompt-string> [<default-string>]]]", 0, 3,
           "Displays an input dialog box that enables the user to enter a string and returns the "
           "string (or <default-string> if user cancelled)"},
          {"TInputQueryFunction", "input-query",
           " [<caption-string> [<prompt-string> [<default-string>]]]", 0, 3,
           "Displays an input dialog box that enables the user to enter a string.  The string "
           "value entered by the user is returned if the user clicks OK, otherwise FALSE is "
           "returned"},
          {"TMessageDlgFunction", "message-dlg",
           " <string-expression> mtWarning|mtError|mtInformation|mtConfirmation|mtCustom "
           "<string-set-expression> [<integer-expression>]",
           3, 4,
           "Displays a message box and returns a string value of the button the user selected.  "
           "The <string-set-expression> is a string containing the set representation of any "
           "combination of mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, "
           "mnNoToAll, mbYesToAll, and mbHelp (for example, \"[mbYes, mbNo, mbCancel]\").  The "
           "function returns a symbol representing the button pressed: mrYes, mrNo, mrOk, "
           "mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, or mrYesToAll.  The "
           "<integer-expression> argument specifies the context ID for the help topic that should "
           "appear when the user clicks the help button or presses F1 while the dialog is "
           "displayed"},
          {"TShowMessageFunction", "show-message", " <string-expression> ", 1, 1,
           "Displays a message box with an OK button"},
          {"TListRulesFunction", "list-defrules", "", 0, 0,
           "Displays the rules defined in the inference engine"},
          {"TListDefTypesFunction", "list-deftypes", "", 0, 0,
           "Displays the defined types contained in the inference engine"},
          {"TListFactSetsFunction", "list-deffacts", "", 0, 0,
           "Displays the fact sets defined in the inference engine"},
          {"TListFunctionsFunction", "list-deffunctions", "", 0, 1,
           "Displays the functions available in the inference engine.  See the ppdeffunction "
           "command to display help about a function"},
          {"TListTemplatesFunction", "list-deftemplates", "", 0, 0,
           "Displays the fact templates defined in the inference engine"},
          {"TPrettyPrintFunction", "ppdeffacts", " <fact-set-name>", 1, 1,
           "Displays a formatted representation of the fact set specified by the name, which is "
           "suitable for parsing"},
          {"TPrettyPrintFunction", "ppdeffunction", " <function-name>", 1, 1,
           "Displays a formatted representation of the function specified by the name, which is "
           "suitable for parsing.  See the list-deffunctions command to get a list of all the "
           "functions available"},
          {"TPrettyPrintFunction", "ppdeftemplate", " <fact-template-name>", 1, 1,
           "Displays a formatted representation of the fact template specified by the name, "
           "which is suitable for parsing"},
          {"TPrettyPrintFunction", "ppdefrule", " <rulename>", 1, 1,
           "Displays a formatted representation of the rule specified by the name, which is "
           "suitable for parsing"},
          {"TPrettyPrintFunction", "ppdeftype", " <type-name>", 1, 1,
           "Displays a formatted representation of the defined type specified by the name, which "
           "is suitable for parsing"},
          {"TResetGlobalsFunction", "set-reset-globals", " [<boolean-expression>]", 0, 1,
           "Sets and displays the ResetGlobals property of the inference engine"},
          {"TSetGenFunction", "setgen", " <integer-expression>", 1, 1,
           "Sets the sequence index used by the gensym and gensym* functions"},
          {"TSetDynamicCheckFunction", "set-dynamic-constraint-checking", " <boolean-expression>",
           1, 1,
           "Sets the dynamic constraint checking behavior.  The old behavior value is returned"},
          {"TSetStaticCheckFunction", "set-static-constraint-checking", " <boolean-expression>", 1,
           1, "Sets the static constraint checking behavior.  The old behavior value is returned"},
          {"TShowFactsFunction", "facts",
           " [<start-integer-expression> [<end-integer-expression> [<max-integer-expression>]]]", 0,
           3,
           "Displays the facts in the fact list.  Facts with fact indices less than "
           "<start-integer-expression> or greater than <end-integer-expression> are not "
           "displayed.  <max-integer-expression> controls the maximum number of facts that will "
           "be listed"},
          {"TShowRulesFunction", "rules", "[<logical-name>]", 0, 1,
           "Displays the rules in the rule base.  <logical-name> specifies the optional logical "
           "output device to direct the display to"},
          {"TUnDefFactsFunction", "undeffacts", " <fact-set-name>", 1, 1,
           "Deletes the specified fact set from the inference engine"},
          {"TUnDefFunctionFunction", "undeffunction", " <function-name>", 1, 1,
           "Deletes the specified function from the inference engine"},
          {"TUnDefRuleFunction", "undefrule", " <rule-name>", 1, 1,
           "Deletes the specified rule from the rule base"},
          {"TUnDefTemplateFunction", "undeftemplate", " <fact-template-name>", 1, 1,
           "Deletes the specified fact template (and dependent facts and rules) from the "
           "inference engine"},
          {"TUnDefTypeFunction", "undeftype", "<defined-type-name-expression>", 1, 1,
           "Deletes the specified defined type (and dependent fact templates, facts and rules) "
           "from the inference engine"},
      });
  const std::string Format = P->Functions()[18]->Comment();
  EXPECT_EQ(Format.rfind("Returns the date and time converted from system datetime format to "
                         "string using the <format-string-expression> parameter.  The format "
                         "accepts the same values as the platform's FormatDateTime routine",
                         0),
            0u)
      << Format;
}

// Every function of the package is the engine's under its name, and refuses too few and too many
// arguments before it evaluates any.
TEST_F(MiscPackageTest, EveryFunctionCountsItsArguments) {
  TMiscPackage* P = test::PackageOf<TMiscPackage>(Engine);
  ASSERT_TRUE(P);
  ASSERT_EQ(P->Functions().Count(), 50);
  auto CallWith = [](const std::string& Name, int Count) {
    std::string Text = "(" + Name;
    for (int I = 0; I < Count; ++I) Text += " (undefined-function-never-called)";
    return Text + ")";
  };
  for (int I = 0; I < P->Functions().Count(); ++I) {
    const IUserFunction& F = P->Functions()[I];
    const std::string& Name = F->FunctionName();
    EXPECT_EQ(Engine->GetUserFunction(Name), F) << Name;
    if (F->MinArgumentCount() > 0) {
      EXPECT_EQ(EvalError(CallWith(Name, F->MinArgumentCount() - 1)),
                "Too few arguments for " + Name);
    }
    if (F->MaxArgumentCount() != Any) {
      EXPECT_EQ(EvalError(CallWith(Name, F->MaxArgumentCount() + 1)),
                "Too many arguments for " + Name);
    }
  }
}

// Every function class is registered by name: the package comes back from a stream whole.
TEST_F(MiscPackageTest, ThePackageStreamsOutAndIn) {
  TMiscPackage* P = test::PackageOf<TMiscPackage>(Engine);
  ASSERT_TRUE(P);
  TInferenceEngine* Bare = test::StreamedIntoBareEngine(P);
  std::string Out;
  Bare->OnPrintOut = [&](TObject*, const std::string&, const std::string& Text) { Out += Text; };
  EXPECT_EQ(Bare->ParseNExecuteFunCall("(facts)")->GetToString(), "TRUE");
  EXPECT_EQ(Out, "f-0 (Initial-Fact)\r\nFor a total of 1 facts.\r\n");
  Free(Bare);
}

// Facts f-0 (Initial-Fact) and f-1 .. f-11 (n 1) .. (n 11): identifiers of two digits, so that
// the listing pads them to one width and sorting the lines as text keeps them in numeric order.
TEST_F(MiscPackageTest, FactsListsARangeSortedWithATotal) {
  for (int I = 1; I <= 11; ++I) ASSERT_EQ(AssertNumber("n", I), I);
  // The entries are the facts' ID forms, padded to one width.
  ASSERT_EQ(Engine->GetFactByID(2)->GetToIDString().substr(0, 5), "f-02 ");
  struct {
    const char* Call;
    std::vector<int> Listed;
  } Cases[] = {
      {"(facts)", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"(facts 9)", {9, 10, 11}},  // from start on, no limit
      {"(facts 2 5)", {2, 3, 4, 5}},
      {"(facts 2 5 0)", {2, 3, 4, 5}},  // a max of 0 or less sets no limit
      {"(facts 2 5 -1)", {2, 3, 4, 5}},
      {"(facts 2 5 1)", {2}},
      {"(facts 2 5 3)", {2, 3, 4}},
      {"(facts 2 5 9)", {2, 3, 4, 5}},
      {"(facts 5 2)", {}},
      {"(facts 12)", {}},
      {"(facts -3 0)", {0}},
      {"(facts \"10\" 29.5)", {10, 11}},  // integers as written: texts and floats convert
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Listed(C.Call), FactLines(C.Listed) + "TRUE\r\n") << C.Call;  // the echoed result
  }
}

// The limit counts facts in fact-base order and the lines are sorted afterwards: a fact a host
// moved to the front of the fact base is the one a limit of 1 keeps, and it is listed by its
// identifier among the others.
TEST_F(MiscPackageTest, FactsLimitsInFactBaseOrderThenSorts) {
  ASSERT_EQ(AssertNumber("n", 1), 1);
  ASSERT_EQ(AssertNumber("n", 2), 2);
  IFact Moved = Engine->CreateFactTemplate("m")->NewFact();
  Engine->Facts().Insert(0, Moved);
  ASSERT_EQ(Engine->FactList().front(), Moved);
  ASSERT_EQ(Moved->ID(), 3);
  EXPECT_EQ(Listed("(facts 0 9 1)"), "f-3 (m)\r\nFor a total of 1 facts.\r\nTRUE\r\n");
  EXPECT_EQ(Listed("(facts 0 9 2)"), FactLines({0, 3}) + "TRUE\r\n");
  EXPECT_EQ(Listed("(facts 1)"), FactLines({1, 2, 3}) + "TRUE\r\n");
  EXPECT_EQ(Listed("(facts)"), FactLines({0, 1, 2, 3}) + "TRUE\r\n");
}

// A fact whose string holds a line break is one fact of the listing, not two lines sorted apart.
TEST_F(MiscPackageTest, FactsCountsAFactWithALineBreakOnce) {
  IFact F = Engine->CreateFactTemplate("note")->NewFact();
  F->SetValue(SDefaultSlotName,
              NewList(NewRef<TValueVector>(std::initializer_list<IIEValue>{NewString("b\r\na")})));
  ASSERT_EQ(Engine->Assert(F), 1);
  ASSERT_NE(F->GetToIDString().find("\r\n"), std::string::npos);
  EXPECT_EQ(Listed("(facts)"), FactLines({0, 1}) + "TRUE\r\n");
}

TEST_F(MiscPackageTest, FactsOfAnEmptyFactBase) {
  Engine->ClearFacts();
  EXPECT_EQ(Listed("(facts)"), "For a total of 0 facts.\r\nTRUE\r\n");
}

// The bounds are read as written: what is not an integer there fails, naming the function.
TEST_F(MiscPackageTest, FactsRefusesBoundsThatAreNotIntegers) {
  for (const char* Call : {"(facts abc)", "(facts ?x)", "(facts 1 (+ 1 2))", "(facts 1 2 x)"}) {
    const std::string Message = EvalError(Call);
    EXPECT_NE(Message, "<no exception>") << Call;
    EXPECT_NE(Message.find("integer"), std::string::npos) << Call << ": " << Message;
  }
  EXPECT_EQ(EvalError("(facts 1 2 3 4)"), "Too many arguments for facts");
}

TEST_F(MiscPackageTest, AgendaListsActivationsInFiringOrder) {
  EXPECT_EQ(Listed("(agenda)"), "for a total of 0 activations.\r\n");  // nil is not echoed
  Engine->Parse(
      "(defrule low (declare (salience -5)) (n ?x) =>)"
      "(defrule high (declare (salience 10)) (n ?x) (m) =>)");
  AssertNumber("n", 1);
  AssertNumber("n", 2);
  Engine->Assert(Engine->CreateFactTemplate("m")->NewFact());
  EXPECT_EQ(Listed("(agenda)"),
            "10 high : f-2, f-3 (1.0000)\r\n"
            "10 high : f-1, f-3 (1.0000)\r\n"
            "-5 low : f-2 (1.0000)\r\n"
            "-5 low : f-1 (1.0000)\r\n"
            "for a total of 4 activations.\r\n");
  EXPECT_EQ(Engine->ParseNExecuteFunCall("(agenda)"), FCNil);
  // Without anyone receiving the console the result is the same.
  Engine->OnPrintOut = nullptr;
  EXPECT_EQ(Engine->ParseNExecuteFunCall("(agenda)"), FCNil);
}

TEST_F(MiscPackageTest, RulesPrintsEachRuleAndTheTotalOnTheNamedOutput) {
  std::vector<std::pair<std::string, std::string>> Out;
  Engine->OnPrintOut = [&](TObject*, const std::string& Name, const std::string& Text) {
    Out.emplace_back(Name, Text);
  };
  EXPECT_EQ(Eval("(rules)"), "TRUE");
  EXPECT_EQ(Out, (decltype(Out){{"", "For a total of 0 rules.\r\n"}}));

  Engine->Parse("(defrule second (b) => (assert (c)))(defrule first (a) => (assert (b)))");
  const std::string Second = Engine->PrettyPrint(*Engine->Rules().Find("second"));
  const std::string First = Engine->PrettyPrint(*Engine->Rules().Find("first"));
  ASSERT_NE(Second.find("(defrule second"), std::string::npos);
  // In the rule table's order (the order they were defined), each rule ending its line.
  Out.clear();
  EXPECT_EQ(Eval("(rules)"), "TRUE");
  EXPECT_EQ(Out,
            (decltype(Out){
                {"", Second + "\r\n"}, {"", First + "\r\n"}, {"", "For a total of 2 rules.\r\n"}}));
  // The argument is evaluated and its text names the output.
  Out.clear();
  EXPECT_EQ(Eval("(rules (sym-cat re port))"), "TRUE");
  ASSERT_EQ(Out.size(), 3u);
  for (const auto& [Name, Text] : Out) EXPECT_EQ(Name, "report") << Text;
  Out.clear();
  Eval("(rules t)");
  ASSERT_EQ(Out.size(), 3u);
  EXPECT_EQ(Out[2], (std::pair<std::string, std::string>{"t", "For a total of 2 rules.\r\n"}));
}

// Whoever receives the listing may change the rule base while it is printed: the listing is the
// rule base as it was when the command began.
TEST_F(MiscPackageTest, RulesSurvivesTheRuleBaseChangingWhileItPrints) {
  Engine->Parse("(defrule a (x) =>)(defrule b (y) =>)(defrule c (z) =>)");
  int Calls = 0;
  Engine->OnPrintOut = [&](TObject*, const std::string&, const std::string& Text) {
    if (Calls++ == 0) Engine->Rules().Clear();
    Console += Text;
  };
  EXPECT_EQ(Eval("(rules)"), "TRUE");
  EXPECT_EQ(Calls, 4);
  EXPECT_NE(Console.find("For a total of 3 rules.\r\n"), std::string::npos);
  EXPECT_EQ(Engine->Rules().Count(), 0);
}

// A named output with no one to receive it fails as any printing to an unknown name does.
TEST_F(MiscPackageTest, RulesToAnUnknownOutputWithoutAHandlerFails) {
  Engine->OnPrintOut = nullptr;
  EXPECT_EQ(Eval("(rules)"), "TRUE");
  EXPECT_EQ(EvalError("(rules nowhere)"), "Function is unimplemented or unassigned: printout");
}

// An engine that leaves out the parser's echo (as a program loading a file quietly does):
// console output reaches no one as far as the echo is concerned, yet what a command prints still
// arrives.
class TQuietEngine : public TInferenceEngine {
 public:
  using TInferenceEngine::TInferenceEngine;
  bool HasConsoleOutput() const override { return false; }
};

TEST_F(MiscPackageTest, ListingsArriveWhenTheEchoIsOff) {
  TInferenceEngine* Quiet = NewObject<TQuietEngine>(nullptr);
  std::string Out;
  Quiet->OnPrintOut = [&](TObject*, const std::string&, const std::string& Text) { Out += Text; };
  Quiet->Parse("(defrule r (a) =>) (assert (a)) (facts) (agenda) (rules) (list-defrules)");
  EXPECT_NE(Out.find("For a total of 2 facts.\r\n"), std::string::npos) << Out;
  EXPECT_NE(Out.find("for a total of 1 activations.\r\n"), std::string::npos) << Out;
  EXPECT_NE(Out.find("For a total of 1 rules.\r\n"), std::string::npos) << Out;
  EXPECT_NE(Out.find("r\r\nfor a total of 1 rules.\r\n"), std::string::npos) << Out;
  Free(Quiet);
}

// The listing commands print the names sorted as text (without regard to case) and a total in
// lower case; nil is their result, which the console does not echo.
TEST_F(MiscPackageTest, ListingsOfNames) {
  EXPECT_EQ(Listed("(list-defrules)"), "for a total of 0 rules.\r\n");
  EXPECT_EQ(Listed("(list-deftypes)"), "for a total of 0 deftypes.\r\n");
  EXPECT_EQ(Listed("(list-deffacts)"), "for a total of 0 deffacts.\r\n");
  Engine->Parse(
      "(defrule beta (b) =>) (defrule Alpha (a) =>) (defrule gamma (c) =>)"
      "(deftype Speed extends (type INTEGER)) (deftype color extends (type ATOM))"
      "(deffacts start (a)) (deffacts More (b))"
      "(deftemplate point (slot x)) (deftemplate Line (slot from))"
      "(deffunction twice (?x) (* 2 ?x))");
  EXPECT_EQ(Listed("(list-defrules)"), "Alpha\r\nbeta\r\ngamma\r\nfor a total of 3 rules.\r\n");
  EXPECT_EQ(Listed("(list-deftypes)"), "color\r\nSpeed\r\nfor a total of 2 deftypes.\r\n");
  EXPECT_EQ(Listed("(list-deffacts)"), "More\r\nstart\r\nfor a total of 2 deffacts.\r\n");
  // The templates are every template the engine holds, its own two among them.
  std::vector<std::string> Templates;
  for (const IFactTemplate& T : Engine->FactTemplates().Templates())
    Templates.push_back(T->TemplateName());
  const std::string TemplateList = Listed("(list-deftemplates)");
  EXPECT_NE(TemplateList.find("Line\r\npoint\r\n"), std::string::npos) << TemplateList;
  EXPECT_NE(TemplateList.find("for a total of " + std::to_string(Templates.size()) +
                              " deftemplates.\r\n"),
            std::string::npos)
      << TemplateList;
  // Every function, built-in ones too; the optional argument is not used.
  const std::string Functions = Listed("(list-deffunctions anything)");
  EXPECT_NE(Functions.find("\r\ntwice\r\n"), std::string::npos);
  EXPECT_NE(Functions.find("\r\nlist-deffunctions\r\n"), std::string::npos);
  EXPECT_NE(Functions.find("for a total of " + std::to_string(Engine->UserFunctions().Count()) +
                           " deffunctions.\r\n"),
            std::string::npos);
  EXPECT_EQ(Engine->ParseNExecuteFunCall("(list-defrules)"), FCNil);
}

// The pretty printers answer the construct's printed form as a symbol and print nothing; an
// unknown name fails naming the kind of construct.
TEST_F(MiscPackageTest, PrettyPrintersAnswerThePrintedForm) {
  Engine->Parse(
      "(deffacts start (a 1))"
      "(deffunction twice (?x) (* 2 ?x))"
      "(deftemplate point (slot x) (slot y))"
      "(defrule r (point (x ?x)) => (assert (seen ?x)))"
      "(deftype Speed extends (type INTEGER) (range 0 100))");
  struct {
    const char* Call;
    std::string Expected;
    const char* Missing;
  } Cases[] = {
      {"(ppdeffacts start)", Engine->FactSets().Items(0)->GetToString(),
       "Unknown fact set name: nosuch"},
      {"(ppdeffunction twice)", Engine->PrettyPrint(*Engine->GetUserFunction("twice")),
       "Unknown user function name: nosuch"},
      {"(ppdeftemplate point)", Engine->FactTemplates().Find("point")->GetToString(),
       "Unknown fact template name: nosuch"},
      {"(ppdefrule r)", Engine->PrettyPrint(*Engine->Rules().Find("r")),
       "Unknown rule name: nosuch"},
      {"(ppdeftype Speed)", Engine->PrettyPrint(*Engine->DefinedTypes().Find("Speed")),
       "Unknown defined type name: nosuch"},
  };
  for (const auto& C : Cases) {
    ASSERT_FALSE(C.Expected.empty()) << C.Call;
    Console.clear();
    IIEValue V = Engine->ParseNExecuteFunCall(C.Call);
    EXPECT_EQ(V->DType(), dtAtom) << C.Call;
    EXPECT_EQ(V->AsString(), C.Expected) << C.Call;
    EXPECT_EQ(Console, "") << C.Call;
    std::string Missing = C.Call;
    Missing = Missing.substr(0, Missing.find(' ')) + " nosuch)";
    EXPECT_EQ(EvalError(Missing), C.Missing);
  }
  EXPECT_NE(Engine->ParseNExecuteFunCall("(ppdeffunction twice)")->AsString().find("deffunction"),
            std::string::npos);
  // A built-in function has a printed form too.
  EXPECT_EQ(Engine->ParseNExecuteFunCall("(ppdeffunction facts)")->AsString(),
            Engine->PrettyPrint(*Engine->GetUserFunction("facts")));
}

// Each deleter removes a construct it finds (with what depends on it) and answers TRUE, and
// answers FALSE for a name the engine does not have.
TEST_F(MiscPackageTest, DeletersRemoveWhatTheyFind) {
  Engine->Parse(
      "(deftype Speed extends (type INTEGER) (range 0 100))"
      "(deftemplate car (slot speed (type Speed)))"
      "(deftemplate point (slot x))"
      "(deffacts start (point (x 1)))"
      "(deffunction twice (?x) (* 2 ?x))"
      "(defrule on-point (point (x ?x)) =>)"
      "(defrule on-car (car (speed ?s)) =>)"
      "(reset)");
  ASSERT_EQ(Engine->FactCount(), 2);
  const char* Names[] = {"undeffacts start", "undeffunction twice", "undefrule on-point",
                         "undeftemplate point", "undeftype Speed"};
  for (const char* Call : Names) {
    EXPECT_EQ(Eval(std::string("(") + Call + ")"), "TRUE") << Call;
    EXPECT_EQ(Eval(std::string("(") + Call + ")"), "FALSE") << Call;
  }
  EXPECT_EQ(Engine->FactSets().Count(), 0);
  EXPECT_FALSE(Engine->ContainsUserFunction("twice"));
  EXPECT_EQ(EvalError("(twice 2)"), "Function is unimplemented or unassigned: twice");
  // The template took its fact, the type its template and that template's rule.
  EXPECT_FALSE(Engine->FactTemplates().Find("point"));
  EXPECT_FALSE(Engine->FactTemplates().Find("car"));
  EXPECT_EQ(Engine->Rules().Count(), 0);
  EXPECT_EQ(Engine->FactCount(), 1);
  for (const char* Call : {"(undeffacts nosuch)", "(undeffunction nosuch)", "(undefrule nosuch)",
                           "(undeftemplate nosuch)", "(undeftype nosuch)"})
    EXPECT_EQ(Eval(Call), "FALSE") << Call;
}

// A function may delete itself: undeffunction of its own name, and a deffunction that deletes
// itself while it runs.
TEST_F(MiscPackageTest, AFunctionDeletesItself) {
  Engine->Parse("(deffunction once () (undeffunction once))");
  EXPECT_EQ(Eval("(once)"), "TRUE");
  EXPECT_EQ(EvalError("(once)"), "Function is unimplemented or unassigned: once");
  EXPECT_EQ(Eval("(undeffunction undeffunction)"), "TRUE");
  EXPECT_FALSE(Engine->ContainsUserFunction("undeffunction"));
  EXPECT_EQ(EvalError("(undeffunction facts)"),
            "Function is unimplemented or unassigned: undeffunction");
  EXPECT_TRUE(Engine->ContainsUserFunction("facts"));
}

TEST_F(MiscPackageTest, ConstraintCheckingSwitches) {
  ASSERT_EQ(Engine->TypeChecks(), TTypeChecks{tcStatic});
  EXPECT_EQ(Eval("(get-static-constraint-checking)"), "TRUE");
  EXPECT_EQ(Eval("(get-dynamic-constraint-checking)"), "FALSE");
  // The old setting is the answer; only TRUE switches a check on.
  EXPECT_EQ(Eval("(set-static-constraint-checking FALSE)"), "TRUE");
  EXPECT_FALSE(Engine->TypeChecks().Contains(tcStatic));
  EXPECT_EQ(Eval("(set-static-constraint-checking FALSE)"), "FALSE");
  EXPECT_EQ(Eval("(get-static-constraint-checking)"), "FALSE");
  EXPECT_EQ(Eval("(set-dynamic-constraint-checking (eq 1 1))"), "FALSE");
  EXPECT_EQ(Engine->TypeChecks(), TTypeChecks{tcDynamic});
  EXPECT_EQ(Eval("(get-dynamic-constraint-checking)"), "TRUE");
  EXPECT_EQ(Eval("(set-dynamic-constraint-checking yes)"), "TRUE");
  EXPECT_EQ(Engine->TypeChecks(), TTypeChecks{});
  EXPECT_EQ(Eval("(set-static-constraint-checking TRUE)"), "FALSE");
  EXPECT_EQ(Engine->TypeChecks(), TTypeChecks{tcStatic});
}

TEST_F(MiscPackageTest, ResetGlobalsAndTheGensymCounter) {
  ASSERT_TRUE(Engine->ResetGlobals());
  EXPECT_EQ(Eval("(set-reset-globals)"), "TRUE");
  // With an argument, the argument is the answer and only TRUE keeps the setting on.
  EXPECT_EQ(Eval("(set-reset-globals 5)"), "5");
  EXPECT_FALSE(Engine->ResetGlobals());
  EXPECT_EQ(Eval("(set-reset-globals)"), "FALSE");
  EXPECT_EQ(Eval("(set-reset-globals (eq a a))"), "TRUE");
  EXPECT_TRUE(Engine->ResetGlobals());

  EXPECT_EQ(Engine->ParseNExecuteFunCall("(setgen 100)"), FCNil);
  EXPECT_EQ(Engine->SymbolIndex(), 100);
  EXPECT_EQ(Eval("(gensym*)"), "gen100");
  // The answer is a value like any other, to bind and to print.
  EXPECT_EQ(Engine->ParseNExecuteFunCall("(bind ?x (setgen 200))"), FCNil);
  EXPECT_EQ(Eval("(length$ (create$ (setgen 300) 1))"), "2");
  EXPECT_EQ(Engine->SymbolIndex(), 300);
}

// parse reports failure as FALSE, whatever failed: the text, or what it executes.
TEST_F(MiscPackageTest, ParseAnswersWhetherTheTextRan) {
  EXPECT_EQ(Eval("(parse \"(assert (parsed)) (deftemplate made (slot a))\")"), "TRUE");
  EXPECT_TRUE(Engine->FactTemplates().Find("made"));
  EXPECT_GE(Engine->FindEqualFact(*Engine->ParseFactText("(parsed)")), 0);
  struct {
    const char* Call;
  } Failing[] = {{"(parse \"(foo\")"},
                 {"(parse \"(no-such-function)\")"},
                 {"(parse \"(deftemplate)\")"},
                 {"(parse \"(/ 1 0)\")"},
                 {"(parse \"(assert (a)) (throw oops) (assert (never))\")"}};
  for (const auto& C : Failing) {
    Console.clear();
    EXPECT_EQ(Eval(C.Call), "FALSE") << C.Call;
    EXPECT_EQ(Console.find("error"), std::string::npos) << C.Call << ": " << Console;
  }
  EXPECT_EQ(Engine->FindEqualFact(*Engine->ParseFactText("(never)")), -1);
  EXPECT_EQ(Eval("(parse \"\")"), "TRUE");
}

// The silent abort (exit) is no failure of the text: it ends what called parse as well.
TEST_F(MiscPackageTest, ParseLetsTheSilentAbortPass) {
  EXPECT_THROW(Engine->ParseNExecuteFunCall("(parse \"(exit)\")"), EAbort);
  EXPECT_THROW(Engine->Parse("(parse \"(exit)\") (assert (after))"), EAbort);
  EXPECT_EQ(Engine->FindEqualFact(*Engine->ParseFactText("(after)")), -1);
  // Inside a rule too: the run stops, the next action is not done.
  Engine->Parse("(defrule stop (go) => (parse \"(exit)\") (assert (after)))");
  Engine->Assert("(go)");
  EXPECT_THROW(Engine->Run(), EAbort);
  EXPECT_EQ(Engine->FindEqualFact(*Engine->ParseFactText("(after)")), -1);
}

// A passed nesting limit ends the whole recursion rather than one level of it, which would only
// start the recursion again from the level above.
TEST_F(MiscPackageTest, ParseLetsANestingLimitPass) {
  Engine->Parse("(deffunction again () (parse \"(again)\"))");
  EXPECT_EQ(EvalError("(again)"), "Texts parsed within one another nested too deeply");
  EXPECT_EQ(Engine->ParseNesting().Depth, 0);
}

// guard switches the firing rule off for its arguments: a modify of the fact the rule matched
// does not activate the rule again, and the rule is enabled once guard returns.
TEST_F(MiscPackageTest, GuardKeepsAModifyFromReactivatingItsRule) {
  const char* Templates = "(deftemplate counter (slot n))";
  Engine->Parse(Templates);
  Engine->Parse(
      "(defrule bump ?f <- (counter (n ?n&:(< ?n 5))) => (guard (modify ?f (n (+ ?n 1)))))");
  Engine->Assert("(counter (n 0))");
  EXPECT_EQ(Engine->Run(), 1);
  std::string Facts;
  for (const IFact& F : Engine->FactList()) Facts += F->GetToString();
  EXPECT_NE(Facts.find("(n 1)"), std::string::npos) << Facts;
  TRule* Bump = Engine->Rules().Find("bump");
  ASSERT_TRUE(Bump);
  EXPECT_TRUE(Bump->Enabled());
  // Enabled again: a new matching fact activates it.
  Engine->Assert("(counter (n 3))");
  EXPECT_EQ(Engine->ActivationCount(), 1);

  // Without guard the same rule counts to 5.
  Engine->Clear();
  Engine->Parse(Templates);
  Engine->Parse("(defrule bump ?f <- (counter (n ?n&:(< ?n 5))) => (modify ?f (n (+ ?n 1))))");
  Engine->Assert("(counter (n 0))");
  EXPECT_EQ(Engine->Run(), 5);
}

// The flag comes back also when an argument raises, and guard outside a rule just evaluates.
TEST_F(MiscPackageTest, GuardRestoresTheRuleOnEveryPath) {
  Engine->Parse(
      "(deftemplate counter (slot n))"
      "(defrule bump ?f <- (counter (n ?n&:(< ?n 5))) =>"
      "  (guard (modify ?f (n (+ ?n 1))) (throw broken)))");
  Engine->Assert("(counter (n 0))");
  EXPECT_THROW(Engine->Run(), Exception);
  EXPECT_TRUE(Engine->Rules().Find("bump")->Enabled());
  Engine->Assert("(counter (n 3))");
  EXPECT_GE(Engine->ActivationCount(), 1);

  EXPECT_EQ(Eval("(guard (+ 1 2) (* 2 5))"), "10");
  EXPECT_EQ(Eval("(guard 7)"), "7");
  // A return ends the arguments, its value being guard's.
  Engine->Parse("(deffunction early () (guard (return 4) (assert (never))) 9)");
  EXPECT_EQ(Eval("(early)"), "4");
  EXPECT_EQ(Engine->FindEqualFact(*Engine->ParseFactText("(never)")), -1);
}

}  // namespace
}  // namespace norvale
