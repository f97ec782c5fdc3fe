/*
 * Exercises the engine's fact, run, watch, backward-chaining and file commands through a fixture
 * that evaluates command text on a fresh engine and compares printed answers, fact lists, console
 * output and engine state. Table-driven tests call Restart before each row so that no facts, rules
 * or settings carry over between cases. Facts lists each fact in its "f-N text" form, so every
 * check also pins the IDs the commands hand out. File tests take their paths from TempFile, which
 * records each path so that TearDown deletes it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "language/LanguageFixture.h"

namespace norvale {
namespace {

class FactCommandsTest : public test::LanguageFixture {
 protected:
  // Temporary files are removed before the base teardown so that every test cleans up, including
  // those whose expectations failed.
  void TearDown() override {
    for (const std::string& F : Files) std::remove(F.c_str());
    LanguageFixture::TearDown();
  }

  // A fresh engine in place of the current one.
  void Restart() {
    // Tears the engine down and sets it up again. Console is emptied in between so later output
    // checks see only the new engine's text.
    LanguageFixture::TearDown();
    Console.clear();
    LanguageFixture::SetUp();
  }
  // The facts' printed forms with their IDs, in fact-base order.
  std::vector<std::string> Facts() { return FactsOf(Engine); }
  static std::vector<std::string> FactsOf(TInferenceEngine* E) {
    std::vector<std::string> R;
    // GetToIDString puts the fact ID in front of the printed fact, as in "f-1 (a)".
    for (const IFact& F : E->FactList()) R.push_back(F->GetToIDString());
    return R;
  }
  // A file name in the temporary directory, removed after the test.
  std::string TempFile(const std::string& Name) {
    // The process ID in the name keeps test processes that run at the same time from writing to
    // each other's files.
    std::string F = (std::filesystem::temp_directory_path() /
                     ("norvale-" + std::to_string(::getpid()) + "-" + Name))
                        .string();
    Files.push_back(F);
    return F;
  }
  // Wraps a path in double quotes so it can be spliced into command text as a string argument.
  // Nothing inside the text is escaped.
  static std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }
  static std::string ReadFile(const std::string& Name) {
    // Opened in binary mode so CR LF line ends reach the comparison unchanged.
    std::ifstream In(Name, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }

  // Paths handed out by TempFile, deleted in TearDown.
  std::vector<std::string> Files;
};

// --- results ---------------------------------------------------------------------------------

TEST_F(FactCommandsTest, CommandsAnswerAsTheCatalogueSays) {
  // One row per command: the text parsed first to build state, the call itself, and its expected
  // printed answer. For example, "(assert (a) (b))" answers <Fact-2> because Initial-Fact is f-0,
  // a is f-1 and b is f-2.
  struct {
    const char* Setup;
    const char* Call;
    const char* Result;
  } Cases[] = {
      {"", "(assert)", "FALSE"},
      {"", "(assert (a) (b))", "<Fact-2>"},
      // A duplicate is not added: assert says FALSE, assert-string the index -1.
      {"(assert (a))", "(assert (a))", "FALSE"},
      {"(assert (a))", "(assert (b) (a))", "FALSE"},
      {"(assert (a))", "(assert-string \"(a)\")", "<Fact--1>"},
      {"", "(assert-string \"(a 1)\" \"(b 2)\")", "<Fact-2>"},
      {"", "(retract 99)", "TRUE"},
      {"", "(retract-string \"(nothing)\")", "TRUE"},
      {"(deftemplate p (slot x))(assert (p (x 1)))", "(modify 1 (x 2))", "<Fact-2>"},
      {"(deftemplate p (slot x))(assert (p (x 1)))", "(duplicate 1 (x 2))", "<Fact-2>"},
      {"(deftemplate p (slot x))(assert (p (x 1)))", "(duplicate 1 (x 1))", "<Fact--1>"},
      {"(assert (a 1 2))", "(get-slot-value 1)", "1 2 "},
      {"(deftemplate p (slot x))(assert (p (x 7)))", "(get-slot-value 1 x)", "7"},
      {"(deftemplate p (slot x))(assert (p (x 7)))", "(get-slot-value (+ 0 1) \"x\")", "7"},
      {"", "(run 0)", "0"},
      {"(defrule r (go) =>)(assert (go))", "(run)", "1"},
      {"(defrule r (go ?n&:(< ?n 5)) => (assert (go (+ ?n 1))))(assert (go 0))", "(run 3)", "3"},
      {"", "(reset)", "TRUE"},
      {"", "(clear)", "TRUE"},
      {"", "(halt)", "TRUE"},
      {"", "(watch rules)", "TRUE"},
      {"", "(unwatch all)", "TRUE"},
      {"", "(set-fact-duplication FALSE)", "TRUE"},
      {"(set-fact-duplication FALSE)", "(set-fact-duplication TRUE)", "FALSE"},
      {"", "(get-fact-duplication)", "TRUE"},
      {"(set-fact-duplication FALSE)", "(get-fact-duplication)", "FALSE"},
      // Only FALSE itself lets duplicates in.
      {"(set-fact-duplication nil)", "(get-fact-duplication)", "TRUE"},
      {"", "(do-backward-chaining a b)", "TRUE"},
      {"", "(version)", "2.0000"},
  };
  // Each row runs on a fresh engine. In the (run 3) row, the rule would keep asserting go 1, 2, 3
  // and 4 before the test fails at 5, but the limit stops it after 3 firings.
  for (const auto& C : Cases) {
    Restart();
    Engine->Parse(C.Setup, true);
    // The setup and call are streamed into the failure message so a failing row can be identified.
    EXPECT_EQ(Eval(C.Call), C.Result) << C.Setup << " " << C.Call;
  }
}

// Every call below must raise. Most rows also fix the exact message text. All rows share one
// engine holding template p and fact 1.
TEST_F(FactCommandsTest, FailuresNameWhatIsWrong) {
  Engine->Parse("(deftemplate p (slot x))(assert (p (x 1)))", true);
  struct {
    const char* Call;
    const char* Message;
  } Cases[] = {
      {"(modify 99 (x 1))", "No Such Fact with ID=99 exists"},
      {"(duplicate 99 (x 1))", "No Such Fact with ID=99 exists"},
      {"(get-slot-value 99)", "No Such Fact with ID=99 exists"},
      {"(get-slot-value \"1\" x)",
       "Invalid argument type for deffunction: \"dtString\".  Expected FactId, Fact"},
      {"(get-slot-value 1.5 x)",
       "Invalid argument type for deffunction: \"dtFloat\".  Expected FactId, Fact"},
      {"(get-slot-value 1 y)", "No such slot name: \"y\""},
      {"(watch Facts)", "Cannot watch Facts"},
      {"(watch everything)", "Cannot watch everything"},
      {"(unwatch Rules)", "Cannot unwatch Rules"},
      {"(do-backward-chaining not)", "Cannot backchain on special CEs: not"},
      {"(do-backward-chaining a test)", "Cannot backchain on special CEs: test"},
      {"(assert-string)", "Too few arguments for assert-string"},
      {"(duplicate 1)", "Too few arguments for duplicate"},
      {"(run 1 2)", "Too many arguments for run"},
      {"(reset 1)", "Too many arguments for reset"},
      {"(load \"/no/such/dir/file.clp\")", ""},
  };
  // EvalError answers with the message of what the call raises.
  for (const auto& C : Cases) {
    std::string Message = EvalError(C.Call);
    // An empty expected message means that only the fact of an error is checked, as for the load
    // of a missing path, whose wording is not fixed here.
    if (*C.Message)
      EXPECT_EQ(Message, C.Message) << C.Call;
    else
      EXPECT_NE(Message, "<no exception>") << C.Call;
  }
  // Nothing of that changed the fact base.
  EXPECT_EQ(Facts(), (std::vector<std::string>{"f-0 (Initial-Fact)", "f-1 (p (x 1))"}));
  // A modify that fails part way puts the fact back, as a new fact.
  EXPECT_EQ(EvalError("(modify 1 (x 2) (y 1))"), "No such slot name: \"y\"");
  // Slot x was already set to 2 before the unknown slot y raised. The fact comes back under the
  // next ID, f-2, and f-1 is gone.
  EXPECT_EQ(Facts(), (std::vector<std::string>{"f-0 (Initial-Fact)", "f-2 (p (x 2))"}));
}

TEST_F(FactCommandsTest, ExitIsTheSilentAbort) {
  // exit raises EAbort and not the engine's ordinary error.
  EXPECT_THROW(Eval("(exit)"), EAbort);
  // It ends a parse where it stands.
  EXPECT_THROW(Engine->Parse("(assert (a)) (exit) (assert (b))", true), EAbort);
  // The parse stopped at exit, so (assert (b)) never ran and only a is present.
  EXPECT_EQ(Facts(), (std::vector<std::string>{"f-0 (Initial-Fact)", "f-1 (a)"}));
}

// --- facts -----------------------------------------------------------------------------------

TEST_F(FactCommandsTest, AssertMakesEachFactConcreteInTheCallingContext) {
  // The rule's actions evaluate ?v and (+ ?v 1) in each firing's own bindings, so each seed gets
  // its own point and seen fact.
  Engine->Parse(
      "(deftemplate point (slot x) (slot y))"
      "(defrule copy (seed ?v) => (assert (point (x ?v) (y (+ ?v 1))) (seen ?v)))"
      "(assert (seed 1)) (assert (seed 2))",
      true);
  // Run answers the number of rules fired: one for each seed.
  EXPECT_EQ(Engine->Run(), 2);
  // The activation for seed 2 fires first, so its point and seen facts take f-3 and f-4.
  EXPECT_EQ(Facts(),
            (std::vector<std::string>{"f-0 (Initial-Fact)", "f-1 (seed 1 )", "f-2 (seed 2 )",
                                      "f-3 (point (x 2) (y 3))", "f-4 (seen 2 )",
                                      "f-5 (point (x 1) (y 2))", "f-6 (seen 1 )"}));
}

// Each assert gives the fact values of its own: a host changing an item of one asserted fact's
// list changes neither the call's constants nor another fact the call asserts.
TEST_F(FactCommandsTest, AssertedFactsOwnTheirListItems) {
  // The deffunction asserts a fact holding three constants and its argument. Calling it twice
  // asserts two facts from the same call text.
  Engine->Parse("(deffunction put (?v) (assert (item one \"two\" 3 ?v)))(put 4)", true);
  // The last entry in the fact list is the fact just asserted.
  IFact First = Engine->FactList().back();
  const IIEValue& Items = First->GetValue(SDefaultSlotName);
  ASSERT_EQ(Items->ListPtr()->Count(), 4);
  // Changing items 0 and 2 of the first fact's list must not show up in the constants the second
  // call reads.
  Items->ListPtr()->Get(0)->SetAsAtom("changed");
  Items->ListPtr()->Get(2)->SetAsInteger(30);
  Engine->Parse("(put 5)", true);
  IFact Second = Engine->FactList().back();
  EXPECT_EQ(First->GetToString(), "(item changed \"two\" 30 4 )");
  EXPECT_EQ(Second->GetToString(), "(item one \"two\" 3 5 )");
  // The string items of the two facts are separate objects, not one shared value.
  EXPECT_NE(Items->ListPtr()->Get(1).Get(),
            Second->GetValue(SDefaultSlotName)->ListPtr()->Get(1).Get());
}

// Four facts after Initial-Fact take IDs 1 to 4.
TEST_F(FactCommandsTest, RetractTakesIndexesOrEverything) {
  Engine->Parse("(assert (a) (b) (c) (d))", true);
  // An ID with no fact (99) is passed over, and the answer is still TRUE.
  EXPECT_EQ(Eval("(retract 1 3 99)"), "TRUE");
  EXPECT_EQ(Facts(), (std::vector<std::string>{"f-0 (Initial-Fact)", "f-2 (b)", "f-4 (d)"}));
  EXPECT_EQ(Eval("(retract-string \"(d)\")"), "TRUE");
  EXPECT_EQ(Facts(), (std::vector<std::string>{"f-0 (Initial-Fact)", "f-2 (b)"}));
  // An asterisk counts only as the first argument.
  EXPECT_NE(EvalError("(retract 2 *)"), "<no exception>");
  Engine->Parse("(assert (e))", true);
  EXPECT_EQ(Eval("(retract *)"), "TRUE");
  // retract * removes Initial-Fact as well, leaving no facts at all.
  EXPECT_EQ(Engine->FactCount(), 0);
}

// Each row applies one modify to the same starting fact, (p (s 0) (m a b)).
TEST_F(FactCommandsTest, ModifyStoresSingleAndMultislotValues) {
  struct {
    const char* Change;
    const char* Fact;
  } Cases[] = {
      {"(s 5)", "(p (m a b ) (s 5))"},
      // A single-field slot takes several values as one list.
      {"(s 1 2)", "(p (m a b ) (s 1 2 ))"},
      {"(m 1 2)", "(p (m 1 2 ) (s 0))"},
      {"(m z)", "(p (m z ) (s 0))"},
      {"(m (+ 1 2) x)", "(p (m 3 x ) (s 0))"},
      {"(s (+ 1 2)) (m (+ 2 2))", "(p (m 4 ) (s 3))"},
  };
  // Each row restarts, so the modified fact is always <Fact-2>: modify retracts fact 1 and asserts
  // the changed fact under a new ID.
  for (const auto& C : Cases) {
    Restart();
    Engine->Parse("(deftemplate p (slot s) (multislot m)) (assert (p (s 0) (m a b)))", true);
    EXPECT_EQ(Eval(std::string("(modify 1 ") + C.Change + ")"), "<Fact-2>") << C.Change;
    ASSERT_EQ(Engine->FactCount(), 2) << C.Change;
    // Index 1 is the changed fact, since Initial-Fact stays first.
    EXPECT_EQ(Engine->FactList()[1]->GetToString(), C.Fact) << C.Change;
  }
}

TEST_F(FactCommandsTest, ModifyAndDuplicateFromRulesSeeTheRulesBindings) {
  Engine->Parse(
      "(deftemplate counter (slot n))"
      "(defrule up ?c <- (counter (n ?n&:(< ?n 3))) => (modify ?c (n (+ ?n 1))))"
      "(defrule copy ?c <- (counter (n 3)) => (duplicate ?c (n 10)))"
      "(assert (counter (n 0)))",
      true);
  // up fires three times, taking n from 0 to 3. Each modify gives a new ID: f-1, then f-2, f-3 and
  // f-4. copy then fires once to duplicate f-4 as f-5 with n 10. No rule matches n 10, so the
  // total is 4.
  EXPECT_EQ(Engine->Run(), 4);
  EXPECT_EQ(Facts(), (std::vector<std::string>{"f-0 (Initial-Fact)", "f-4 (counter (n 3))",
                                               "f-5 (counter (n 10))"}));
}

// A multislot given one value gets a new list: the list it had may be shared with other facts
// and with the variable it was bound from.
TEST_F(FactCommandsTest, ModifyLeavesASharedListAlone) {
  // The first assert takes the bound list whole (f-2). The second adds x (f-3). The modify then
  // retracts f-2 and asserts f-4 with items z. The printout shows whether ?l itself changed.
  Engine->Parse(
      "(deftemplate bag (multislot items))"
      "(defrule share (list $?l) => (assert (bag (items ?l))) (assert (bag (items ?l x)))"
      "  (modify 2 (items z)) (printout t ?l crlf))"
      "(assert (list a b))",
      true);
  // Empties the console so the next check sees only what the run prints.
  TakeConsole();
  Engine->Run();
  // ?l still prints as (a b) after the modify.
  EXPECT_EQ(TakeConsole(), "(a b)\r\n");
  EXPECT_EQ(Facts(),
            (std::vector<std::string>{"f-0 (Initial-Fact)", "f-1 (list a b )",
                                      "f-3 (bag (items a b x ))", "f-4 (bag (items z ))"}));

  // A host that puts one list value into two facts and binds it to ?l.
  Restart();
  // The second half does by hand what the rule did: the host puts one list object into two facts
  // and binds it to l.
  Engine->Parse("(deftemplate bag (multislot items) (slot n))", true);
  IFactTemplate Bag = Engine->FactTemplates().Find("bag");
  IValueVector Items = NewRef<TValueVector>();
  Items->Add(NewAtom("a"));
  Items->Add(NewAtom("b"));
  IIEValue Shared = NewList(Items);
  // l is bound in the global context, so ?l in later top-level commands reads this same list
  // object.
  Engine->GlobalContext()->SetVariable("l", Shared);
  for (int N : {1, 2}) {
    IFact F = Bag->NewFact();
    F->SetValue("items", Shared);
    F->SetValue("n", NewInteger(N));
    // The two facts take IDs 1 and 2 and differ only in n, so neither is refused as a duplicate.
    Engine->Assert(F);
  }
  TakeConsole();
  Engine->Parse("(modify 1 (items z)) (printout t ?l crlf)", true);
  // The console first shows modify's answer, <Fact-3>, and then ?l, which still reads (a b).
  EXPECT_EQ(TakeConsole(), "<Fact-3>\r\n(a b)\r\n");
  // Fact 2 keeps the shared list unchanged, and fact 1 is replaced by f-3 holding z.
  EXPECT_EQ(Facts(), (std::vector<std::string>{"f-0 (Initial-Fact)", "f-2 (bag (items a b ) (n 2))",
                                               "f-3 (bag (items z ) (n 1))"}));
}

TEST_F(FactCommandsTest, DuplicateAssertsAChangedCopyAndKeepsTheOriginal) {
  std::vector<std::string> Retracted;
  // Records every fact the engine reports as retracted, so the test can show that duplicate never
  // removes its source.
  Engine->OnRetraction = [&](TObject*, const IFact& F) { Retracted.push_back(F->GetToString()); };
  Engine->Parse("(deftemplate p (slot x) (slot y)) (assert (p (x 1) (y 1)))", true);
  EXPECT_EQ(Eval("(duplicate 1 (x 2))"), "<Fact-2>");
  // Slots may be given in any order. Slots that are not named keep the source's value.
  EXPECT_EQ(Eval("(duplicate 1 (y 3) (x 4))"), "<Fact-3>");
  EXPECT_EQ(Facts(), (std::vector<std::string>{"f-0 (Initial-Fact)", "f-1 (p (x 1) (y 1))",
                                               "f-2 (p (x 2) (y 1))", "f-3 (p (x 4) (y 3))"}));
  EXPECT_TRUE(Retracted.empty());
  // With duplicates allowed, an unchanged copy is one more fact, and the original still stays.
  Engine->Parse("(set-fact-duplication FALSE)", true);
  // After set-fact-duplication FALSE, an unchanged copy is accepted as f-4 instead of answering -1
  // as it does with the default setting.
  EXPECT_EQ(Eval("(duplicate 1 (x 1))"), "<Fact-4>");
  // Five facts: Initial-Fact, the original, two changed copies and the unchanged copy.
  EXPECT_EQ(Engine->FactCount(), 5);
  EXPECT_TRUE(Retracted.empty());
}

TEST_F(FactCommandsTest, GetSlotValueAnswersACopy) {
  Engine->Parse("(assert (a 1 2)) (deftemplate p (multislot m)) (assert (p (m x y)))", true);
  // Without a slot name, get-slot-value answers the ordered fact's fields. With a name, it answers
  // that multislot.
  IIEValue Fields = Engine->ParseNExecuteFunCall("(get-slot-value 1)");
  IIEValue List = Engine->ParseNExecuteFunCall("(get-slot-value 2 m)");
  // Clearing the returned lists must leave both facts as they were.
  Fields->AsList()->Clear();
  List->AsList()->Clear();
  EXPECT_EQ(Facts(),
            (std::vector<std::string>{"f-0 (Initial-Fact)", "f-1 (a 1 2 )", "f-2 (p (m x y ))"}));
  // A fact value is taken as it is.
  Engine->Parse("(defrule r ?f <- (p (m $?)) => (printout t (get-slot-value ?f m) crlf))", true);
  TakeConsole();
  Engine->Run();
  EXPECT_EQ(TakeConsole(), "(x y)\r\n");
}

// --- the engine ------------------------------------------------------------------------------

TEST_F(FactCommandsTest, ANestedRunFiresNothing) {
  // The rule being fired is still first on the agenda: a nested run would fire it again and
  // again, and a nested (run 1) would free it under the outer run.
  Engine->Parse(
      "(defrule again (declare (salience 1)) => (printout t (run) \" \" (run 1) crlf))"
      "(defrule next => (printout t next crlf))",
      true);
  // Reset gives both rules an activation. The higher salience makes again fire first.
  Engine->Reset();
  TakeConsole();
  // Only the two outer firings count. Both nested runs inside again answer 0.
  EXPECT_EQ(Engine->Run(), 2);
  EXPECT_EQ(TakeConsole(), "0 0\r\nnext\r\n");
  // The engine runs normally afterwards.
  Engine->Reset();
  // After a fresh reset, (run 1) fires one rule and leaves the other's activation on the agenda.
  EXPECT_EQ(Eval("(run 1)"), "1");
  EXPECT_EQ(Engine->ActivationCount(), 1);
}

// halt lets the current rule finish its actions, so "halted" is still printed, and then the run
// stops.
TEST_F(FactCommandsTest, HaltStopsTheRunAfterTheRule) {
  Engine->Parse(
      "(defrule first (declare (salience 10)) => (halt) (printout t halted crlf))"
      "(defrule second => (printout t second crlf))",
      true);
  Engine->Reset();
  TakeConsole();
  // second does not fire in this run.
  EXPECT_EQ(Engine->Run(), 1);
  EXPECT_EQ(TakeConsole(), "halted\r\n");
  // second's activation is still on the agenda, so the next run fires it.
  EXPECT_EQ(Engine->Run(), 1);
}

TEST_F(FactCommandsTest, ResetAndClear) {
  Engine->Parse("(deftemplate p (slot x)) (defrule r (p (x 1)) =>) (assert (p (x 1)))", true);
  // reset drops the asserted fact and keeps Initial-Fact and the rule.
  Eval("(reset)");
  EXPECT_EQ(Facts(), (std::vector<std::string>{"f-0 (Initial-Fact)"}));
  EXPECT_EQ(Engine->Rules().Count(), 1);
  // clear removes the rules and the user templates.
  Eval("(clear)");
  EXPECT_EQ(Engine->Rules().Count(), 0);
  EXPECT_FALSE(Engine->FactTemplates().Find("p"));
  // The built-in functions stay.
  EXPECT_EQ(Eval("(eq 1 1)"), "TRUE");
}

TEST_F(FactCommandsTest, WatchAndUnwatchChangeTheWatchSet) {
  // The watch set that "watch all" produces, used to compute each expected remainder.
  const TConstructWatches All{cwActivation, cwFact, cwRule, cwCompilation, cwStatistics};
  struct {
    const char* Name;
    TConstructWatch Watch;
  } Names[] = {{"activations", cwActivation},
               {"facts", cwFact},
               {"rules", cwRule},
               {"compilations", cwCompilation},
               {"statistics", cwStatistics}};
  // For each name, watching it from an empty set gives that one flag, and unwatching it from the
  // full set removes only that flag.
  for (const auto& N : Names) {
    Engine->SetWatch({});
    Eval(std::string("(watch ") + N.Name + ")");
    EXPECT_EQ(Engine->Watch(), TConstructWatches{N.Watch}) << N.Name;
    Eval("(watch all)");
    Eval(std::string("(unwatch ") + N.Name + ")");
    EXPECT_EQ(Engine->Watch(), All - N.Watch) << N.Name;
  }
  Eval("(unwatch all)");
  EXPECT_TRUE(Engine->Watch().Empty());

  // watch evaluates its argument, unwatch takes it as written.
  Engine->Parse("(bind ?w facts)", true);
  Eval("(watch ?w)");
  EXPECT_EQ(Engine->Watch(), TConstructWatches{cwFact});
  // unwatch does not evaluate ?w, so it refuses the name w and leaves the watch set unchanged.
  EXPECT_EQ(EvalError("(unwatch ?w)"), "Cannot unwatch w");
  EXPECT_EQ(Engine->Watch(), TConstructWatches{cwFact});
}

TEST_F(FactCommandsTest, GensymStarSharesTheEnginesSymbolCounter) {
  // The counter's current value. Each call below advances it by one.
  const int Start = Engine->SymbolIndex();
  // gensym* names the symbol gen followed by the counter.
  EXPECT_EQ(Eval("(gensym*)"), "gen" + std::to_string(Start));
  // GenerateSymbol draws on the same counter, so the next value is Start + 1. The following
  // gensym* then gives Start + 2.
  EXPECT_EQ(Engine->GenerateSymbol("x"), "x" + std::to_string(Start + 1));
  IIEValue Next = Engine->ParseNExecuteFunCall("(gensym*)");
  // The generated name is an atom, not a string.
  EXPECT_EQ(Next->DType(), dtAtom);
  EXPECT_EQ(Next->GetToString(), "gen" + std::to_string(Start + 2));
}

// --- backward chaining -----------------------------------------------------------------------

TEST_F(FactCommandsTest, DoBackwardChainingMakesGoalTemplates) {
  // known is declared first with its own comment. goal is not declared, so do-backward-chaining
  // has to create it.
  Engine->Parse("(deftemplate known \"k\" (slot a) (multislot b))", true);
  Eval("(do-backward-chaining goal known)");
  // For each chained name, there must be a need- template with the same slots, no parent and the
  // "Goal seeker for" comment.
  for (const char* Name : {"goal", "known"}) {
    IFactTemplate T = Engine->FactTemplates().Find(Name);
    ASSERT_TRUE(T) << Name;
    EXPECT_TRUE(T->IsBackwardChaining()) << Name;
    IFactTemplate Goal = Engine->FactTemplates().Find(std::string("need-") + Name);
    ASSERT_TRUE(Goal) << Name;
    EXPECT_EQ(Goal->Comment(), std::string("Goal seeker for ") + Name);
    EXPECT_FALSE(Goal->Parent());
    // Asking for goals of goals would chain without end.
    EXPECT_FALSE(Goal->IsBackwardChaining()) << Name;
    EXPECT_EQ(Goal->GetSlotNames(), T->GetSlotNames()) << Name;
  }
  // The template made for goal carries the implied-template comment, while known keeps the comment
  // it was declared with.
  EXPECT_EQ(Engine->FactTemplates().Find("goal")->Comment(), "(Implied)");
  EXPECT_EQ(Engine->FactTemplates().Find("known")->Comment(), "k");
}

// The whole-system text holds need-x and then (do-backward-chaining x): the goal template it read
// is kept, with the rules on it; only one that differs is replaced.
TEST_F(FactCommandsTest, DoBackwardChainingKeepsAnEqualGoalTemplate) {
  // need-x is declared ahead of time with the same comment and slots the command would generate,
  // and rule answer reads it.
  Engine->Parse(
      "(deftemplate x (slot a))"
      "(deftemplate need-x \"Goal seeker for x\" (slot a))"
      "(defrule answer (need-x (a ?v)) => (assert (x (a ?v))))",
      true);
  IFactTemplate Goal = Engine->FactTemplates().Find("need-x");
  TRule* Rule = Engine->Rules().Find("answer");
  Eval("(do-backward-chaining x)");
  // The same template object is still registered, so rule answer, which is also the same object,
  // still matches it.
  EXPECT_EQ(Engine->FactTemplates().Find("need-x"), Goal);
  EXPECT_EQ(Engine->Rules().Find("answer"), Rule);
  EXPECT_TRUE(Engine->FactTemplates().Find("x")->IsBackwardChaining());

  // need-y has fewer slots than y, so it is not equal to what the command would generate.
  Engine->Parse("(deftemplate y (slot a) (slot b)) (deftemplate need-y (slot a))", true);
  IFactTemplate Old = Engine->FactTemplates().Find("need-y");
  Eval("(do-backward-chaining y)");
  IFactTemplate New = Engine->FactTemplates().Find("need-y");
  // The unequal template is replaced by a new object carrying y's slots.
  EXPECT_NE(New, Old);
  EXPECT_EQ(New->GetSlotNames(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(FactCommandsTest, BackwardChainingSurvivesTheWholeSystemText) {
  Engine->Parse(
      "(deftemplate price (slot item) (slot amount))"
      "(do-backward-chaining price)"
      "(defrule ask (need-price (item ?i)) => (assert (price (item ?i) (amount 10))))"
      "(defrule total (price (item pen) (amount ?a)) => (printout t total \" \" ?a crlf))",
      true);
  // A second engine receives the first engine's whole-system text, including (do-backward-chaining
  // price) and need-price.
  TInferenceEngine* Other = NewObject<TInferenceEngine>(nullptr);
  AddTestFunctions(Other);
  Other->SetExpertSystem(Engine->GetExpertSystem());
  // The backward-chaining flags come through on both price and need-price.
  EXPECT_TRUE(Other->FactTemplates().Find("price")->IsBackwardChaining());
  EXPECT_FALSE(Other->FactTemplates().Find("need-price")->IsBackwardChaining());
  EXPECT_EQ(Other->FactTemplates().Count(), Engine->FactTemplates().Count());
  // Both rules come through.
  EXPECT_EQ(Other->Rules().Count(), 2);
  // The rule on the goal template reads the goal template the engine holds.
  TRule* Ask = Other->Rules().Find("ask");
  ASSERT_TRUE(Ask);
  // The first pattern of ask must refer to the need-price object registered in Other, not to one
  // left over from the text.
  EXPECT_EQ(Ask->Patterns().Patterns().front()->FactTemplate(),
            Other->FactTemplates().Find("need-price"));
  // The test created this engine with NewObject, so the test frees it.
  Free(Other);
}

// --- files -----------------------------------------------------------------------------------

TEST_F(FactCommandsTest, SaveAndLoadTheWholeSystem) {
  const std::string File = TempFile("system.clp");
  Engine->Parse(
      "(deftemplate p (slot x)) (defrule r (p (x ?x)) => (printout t ?x crlf))"
      "(assert (p (x 1)) (p (x 2)))",
      true);
  // save writes the templates, rule and facts to the temporary file.
  EXPECT_EQ(Eval("(save " + Quoted(File) + ")"), "TRUE");

  TInferenceEngine* Other = NewObject<TInferenceEngine>(nullptr);
  AddTestFunctions(Other);
  // A separate engine loads the file. Its facts must then match the original's, IDs included.
  IIEValue R = Other->ParseNExecuteFunCall("(load " + Quoted(File) + ")");
  EXPECT_EQ(R->GetToString(), "TRUE");
  EXPECT_EQ(Other->Rules().Count(), 1);
  EXPECT_EQ(FactsOf(Other), Facts());
  Free(Other);
}

TEST_F(FactCommandsTest, SaveAndLoadFacts) {
  const std::string All = TempFile("all.ief"), Some = TempFile("some.ief");
  Engine->Parse("(deftemplate p (slot x)) (assert (a 1) (p (x 2)) (b) (a 3))", true);
  EXPECT_EQ(Eval("(save-facts " + Quoted(All) + ")"), "TRUE");
  // Facts come out one per line, in fact-base order, each ending in CR LF, with Initial-Fact
  // first.
  EXPECT_EQ(ReadFile(All), "(Initial-Fact)\r\n(a 1 )\r\n(p (x 2))\r\n(b)\r\n(a 3 )\r\n");
  // Named templates' facts, template after template in the order given.
  EXPECT_EQ(Eval("(save-facts " + Quoted(Some) + " b a nothing)"), "TRUE");
  EXPECT_EQ(ReadFile(Some), "(b)\r\n(a 1 )\r\n(a 3 )\r\n");
  // An existing file is overwritten.
  Eval("(save-facts " + Quoted(Some) + " p)");
  // Only p's fact remains, so the earlier contents were not kept.
  EXPECT_EQ(ReadFile(Some), "(p (x 2))\r\n");

  // Retracting everything leaves an empty fact base. The fact IDs keep counting.
  Engine->Parse("(retract *)", true);
  EXPECT_EQ(Eval("(load-facts " + Quoted(Some) + ")"), "TRUE");
  // The loaded fact takes the next ID, 5, after the four facts asserted earlier.
  EXPECT_EQ(Facts(), (std::vector<std::string>{"f-5 (p (x 2))"}));
  EXPECT_NE(EvalError("(load-facts \"/no/such/dir/facts.ief\")"), "<no exception>");
}

// A batch file runs line by line; a batch line may run another batch, which returns to the
// caller's lines.
TEST_F(FactCommandsTest, BatchRunsAFileLineByLine) {
  // The inner file uses CR LF line ends and has no final newline. The outer file uses LF and
  // contains a blank line. Both forms have to be read.
  const std::string Outer = TempFile("outer.bat"), Inner = TempFile("inner.bat");
  std::ofstream(Inner) << "(assert (inner 1))\r\n(assert (inner 2))";
  std::ofstream(Outer) << "(deftemplate p (slot x))\n"
                          "(defrule r (p (x ?x)) => (assert (seen ?x)))\n"
                          "\n"
                          "(assert (p (x 1)))\n"
                          "(batch " +
                              Quoted(Inner) +
                              ")\n"
                              "(run)\n";
  // The outer file asserts p, the inner batch adds inner 1 and inner 2, and the outer file's last
  // line runs rule r, which adds seen 1 as f-4.
  EXPECT_EQ(Eval("(batch " + Quoted(Outer) + ")"), "TRUE");
  EXPECT_EQ(Facts(),
            (std::vector<std::string>{"f-0 (Initial-Fact)", "f-1 (p (x 1))", "f-2 (inner 1 )",
                                      "f-3 (inner 2 )", "f-4 (seen 1 )"}));
  // No batch input remains once the nested batches have returned.
  EXPECT_EQ(Engine->BatchInput(), nullptr);

  // A missing file runs nothing and says which file.
  EXPECT_EQ(EvalError("(batch \"/no/such/dir/x.bat\")"), "Cannot open file /no/such/dir/x.bat");
}

TEST_F(FactCommandsTest, BatchEndsCleanlyWhereALineStopsIt) {
  // Three files: one that exits part way, one that batches itself, and one with an unclosed form
  // on its third line.
  const std::string Exit = TempFile("exit.bat"), Self = TempFile("self.bat"),
                    Bad = TempFile("bad.bat");
  std::ofstream(Exit) << "(assert (a))\n(exit)\n(assert (b))\n";
  std::ofstream(Self) << "(batch " + Quoted(Self) + ")\n";
  std::ofstream(Bad) << "(assert (a))\n\n(assert (b)\n(assert (c))\n";
  // The silent abort ends the batch where it stands.
  EXPECT_THROW(Eval("(batch " + Quoted(Exit) + ")"), EAbort);
  // Each of the three ways a batch can stop must also leave no batch input behind.
  EXPECT_EQ(Engine->BatchInput(), nullptr);
  EXPECT_EQ(Facts(), (std::vector<std::string>{"f-0 (Initial-Fact)", "f-1 (a)"}));
  // A batch that runs itself stops at the nesting limit, and the engine goes on.
  EXPECT_NE(EvalError("(batch " + Quoted(Self) + ")"), "<no exception>");
  EXPECT_EQ(Engine->BatchInput(), nullptr);
  // The self batch asserted nothing, so the new fact follows f-1 from the exit batch and takes ID
  // 2.
  EXPECT_EQ(Eval("(assert (after))"), "<Fact-2>");
  // A line that does not parse is reported with its line in the file.
  Console.clear();
  std::string Message = EvalError("(batch " + Quoted(Bad) + ")");
  // The line number may show up in the raised message or on the console, so both are searched.
  std::string Said = Message + "|" + Console;
  EXPECT_NE(Said.find("line 3"), std::string::npos) << Said;
}

}  // namespace
}  // namespace norvale
