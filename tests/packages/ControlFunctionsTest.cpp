// Control flow and variables of the standard package: the statement-run rule, truth, try, the
// store, and stopping a loop from outside.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "language/LanguageFixture.h"

namespace norvale {
namespace {

// Tests the standard package's control functions, truth values, try, return, the store and abort
// handling, by evaluating source text in a language fixture that captures console output.
// Table-driven tests run each case in a fresh engine through Restart and compare the printed
// result or error message. Other tests print marker letters to show which parts ran and in what
// order, follow how return unwinds to the enclosing deffunction, and check how an abort request
// from another thread, or an iteration limit, ends loops and rule runs.
class ControlFunctionsTest : public test::LanguageFixture {
 protected:
  // Tears the fixture down, empties the captured console, then sets it up again, so the next case
  // starts with a new engine and no leftover output.
  void Restart() {
    LanguageFixture::TearDown();
    Console.clear();
    LanguageFixture::SetUp();
  }
};

// Each case's Setup text is parsed and run before its Call, and the result is compared as printed
// text. For example, while yields FALSE once its test fails, and foreach yields its last
// statement's value, or nil when it has no body.
TEST_F(ControlFunctionsTest, ResultsOfTheConnectivesAndTheControlFunctions) {
  struct {
    const char* Setup;
    const char* Call;
    const char* Result;
  } Cases[] = {
      // FALSE is the only false value; or takes only TRUE as true.
      {"", "(and)", "TRUE"},
      {"", "(or)", "FALSE"},
      {"", "(and 1 nil)", "TRUE"},
      {"", "(or 1)", "FALSE"},
      {"", "(or FALSE TRUE)", "TRUE"},
      {"", "(not 0)", "FALSE"},
      {"", "(not FALSE)", "TRUE"},
      {"", "(if FALSE then 1)", "FALSE"},
      {"", "(if TRUE then 1 2 else 3)", "2"},
      {"", "(if FALSE then 1 else 3 4)", "4"},
      {"", "(if 0 then yes)", "yes"},
      {"", "(if nil then yes else no)", "yes"},
      {"", "(if FALSE then 1 else)", "FALSE"},
      // Keywords are case-sensitive: ELSE is a statement like any other.
      {"", "(if TRUE then 1 ELSE 2)", "2"},
      {"", "(while FALSE do (printout t x))", "FALSE"},
      {"(bind ?i 0)", "(while (< ?i 3) (bind ?i (+ ?i 1)))", "FALSE"},
      {"(bind ?i 0)", "(while (< ?i 3) do (bind ?i (+ ?i 1)))", "FALSE"},
      {"", "(foreach i (create$ red green blue) (bind ?x ?i))", "blue"},
      {"", "(foreach i (create$))", "nil"},
      {"", "(foreach i (create$ a b))", "nil"},
      {"", "(bind ?x 3)", "3"},
      {"", "(return (+ 1 2))", "3"},
      {"", "(try (throw \"boom\") catch ?__ERROR)", "\"boom\""},
      {"", "(try (throw \"x\") finally 5)", "FALSE"},
      {"", "(try 1 2 finally 3)", "3"},
      {"", "(try 1 2 catch 3)", "2"},
      {"", "(try (throw \"x\") except 6)", "6"},
      // A catch before the finally is part of the body.
      {"", "(try catch finally 7)", "7"},
      {"", "(try (fail \"deep\") catch ?__ERROR)", "\"deep\""},
      {"", "(store k 5)", "5"},
      {"(store k 5)", "(fetch k)", "5"},
      {"", "(fetch missing)", "nil"},
      {"(store k 5) (clear-storage)", "(fetch k)", "nil"},
      {"(bind ?n k) (store ?n 5)", "(fetch k)", "5"},
      {"(bind ?n k) (store n 6) (store ?n 5)", "(fetch ?n)", "6"},
      {"(bind ?x 7)", "(__get-var x)", "7"},
      {"(bind ?x 7)", "(__get-var ?x)", "7"},
      {"", "(__get-var nothing)", "nil"},
  };
  for (const auto& C : Cases) {
    // A fresh engine per case keeps variables such as ?i and stored keys such as k from reaching
    // later cases.
    Restart();
    Engine->Parse(C.Setup, true);
    IIEValue V = Engine->ParseNExecuteFunCall(C.Call);
    // nil prints as nothing; the table names it.
    EXPECT_EQ(V->Equals(FCNil) ? "nil" : V->GetToString(), C.Result) << C.Setup << " " << C.Call;
  }
}

TEST_F(ControlFunctionsTest, OnlyTheArgumentsThatDecideAreEvaluated) {
  Eval("(and FALSE (printout t x))");
  Eval("(or TRUE (printout t x))");
  Eval("(if TRUE then (printout t a) else (printout t x))");
  Eval("(if FALSE then (printout t x) else (printout t b))");
  // The then-part ends at a statement that yields the else keyword.
  Eval("(bind ?e else)");
  Eval("(if TRUE then (printout t c) ?e (printout t x))");
  // Each branch that ran printed one letter. Any x in the output would mean a part ran that should
  // not have, so exactly abc shows that only the deciding arguments were evaluated.
  EXPECT_EQ(TakeConsole(), "abc");
}

TEST_F(ControlFunctionsTest, Failures) {
  struct {
    const char* Call;
    const char* Message;
  } Cases[] = {
      {"(if TRUE 1)", "Syntax Error: Missing \"then\" in an IF statement"},
      {"(if TRUE THEN 1)", "Syntax Error: Missing \"then\" in an IF statement"},
      {"(try 1 2)", "Syntax Error: Missing catch or finally statement for try block"},
      {"(return)", "Too few arguments for return"},
      {"(not a b)", "Too many arguments for not"},
      {"(throw \"out\")", "out"},
      {"(foreach i 5 1)", ""},
  };
  for (const auto& C : Cases) {
    std::string Message = EvalError(C.Call);
    // An empty expected message only requires that some error was raised, with its text unchecked.
    // EvalError gives "<no exception>" when nothing was raised.
    if (*C.Message)
      EXPECT_EQ(Message, C.Message) << C.Call;
    else
      EXPECT_NE(Message, "<no exception>") << C.Call;
  }
  // Nothing of a try without markers runs.
  EvalError("(try (printout t x))");
  EXPECT_EQ(TakeConsole(), "");
  // The silent abort passes through a try, after the finally part.
  EXPECT_THROW(Eval("(try (exit) catch 1)"), EAbort);
  EXPECT_THROW(Eval("(try (exit) finally (printout t f) catch (printout t c))"), EAbort);
  // The finally part printed f before the abort passed through, and the catch part never ran.
  EXPECT_EQ(TakeConsole(), "f");
}

TEST_F(ControlFunctionsTest, TryRunsTheBodyThenFinallyThenCatch) {
  // The body prints b, and the throw ends it before x. Then finally prints f, and catch prints c
  // followed by the caught message, boom.
  Eval(
      "(try (printout t b) (throw \"boom\") (printout t x) finally (printout t f) "
      "catch (printout t c ?__ERROR))");
  EXPECT_EQ(TakeConsole(), "bfcboom");
  // An error in the finally part is caught as well.
  EXPECT_EQ(Eval("(try 1 finally (throw \"late\") catch ?__ERROR)"), "\"late\"");
}

TEST_F(ControlFunctionsTest, ReturnEndsEveryEnclosingRunUpToTheDeffunction) {
  Engine->Parse(
      "(deffunction loop () (while TRUE (return 7)))"
      "(deffunction each (?l) (foreach i ?l (if (eq ?i stop) then (return ?i))) none)"
      "(deffunction caught () (try (return (+ 1 1)) catch 0) 9)"
      "(deffunction sum (?n) (bind ?s 0) (bind ?i 0)"
      "  (while (< ?i ?n) (bind ?i (+ ?i 1)) (bind ?s (+ ?s ?i))) ?s)",
      true);
  // return leaves a while inside loop, a foreach inside each, and a try body inside caught,
  // skipping the trailing none or 9 in each case. sum adds 1 through 10 to give 55.
  EXPECT_EQ(Eval("(loop)"), "7");
  EXPECT_EQ(Eval("(each (create$ a stop b))"), "stop");
  EXPECT_EQ(Eval("(each (create$ a b))"), "none");
  EXPECT_EQ(Eval("(caught)"), "2");
  EXPECT_EQ(Eval("(sum 10)"), "55");
  // Parameters are the call's own; the caller's binding of the name stays.
  Eval("(bind ?n 100)");
  EXPECT_EQ(Eval("(sum 3)"), "6");
  EXPECT_EQ(Eval("(__get-var n)"), "100");
}

TEST_F(ControlFunctionsTest, ATopLevelReturnLeavesNoReturnStateBehind) {
  // After a top-level return, later commands run in full: if yields its last statement, 2, and
  // while completes all three passes, leaving ?j at 3.
  EXPECT_EQ(Eval("(return 5)"), "5");
  EXPECT_EQ(Eval("(if TRUE then 1 2)"), "2");
  Eval("(bind ?i 0)");
  EXPECT_EQ(Eval("(while (< ?i 3) (bind ?i (+ ?i 1)) (bind ?j ?i))"), "FALSE");
  EXPECT_EQ(Eval("(__get-var j)"), "3");
  // Also when the command that returned then fails, and in a parsed text.
  EXPECT_NE(EvalError("(if TRUE then (return (fail)))"), "<no exception>");
  EXPECT_EQ(Eval("(if TRUE then 1 2)"), "2");
  // The return at the start of parsed text does not stop the commands after it, so ?k is bound to
  // 1 and then to 2.
  Engine->Parse("(return 6) (bind ?k 1) (bind ?k (+ ?k 1))", true);
  EXPECT_EQ(Eval("(__get-var k)"), "2");
}

TEST_F(ControlFunctionsTest, AReturnInATryBodyRunsTheWholeFinallyPart) {
  Engine->Parse(
      "(deffunction f () (try (return 1) finally (printout t \"a\") (printout t \"b\")) 2)"
      "(deffunction g () (try (return 1) finally (return 3)))",
      true);
  TakeConsole();
  // Even after a return in the body, f runs both statements of its finally part, and f yields 1,
  // not the trailing 2. In g, the return in the finally part replaces the body's value with 3.
  EXPECT_EQ(Eval("(f)"), "1");
  EXPECT_EQ(TakeConsole(), "ab");
  EXPECT_EQ(Eval("(g)"), "3");
}

TEST_F(ControlFunctionsTest, AnAbortRequestedFromAnotherThreadEndsALoop) {
  for (const char* Call : {"(while TRUE (bind ?x 1))", "(foreach i (create$ a b) (loop))"}) {
    Restart();
    Engine->Parse("(deffunction loop () (while TRUE do))", true);
    std::atomic<bool> Started{false};
    // The stopper waits for Started, then sleeps 20 ms so the loop is probably running before it
    // requests the abort. In the second call, the abort lands inside the loop deffunction called
    // from foreach.
    std::thread Stopper([&] {
      while (!Started) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Engine->RequestAbort();
    });
    Started = true;
    EXPECT_THROW(Eval(Call), EAbort) << Call;
    Stopper.join();
    // The request is used up: the engine goes on.
    EXPECT_FALSE(Engine->AbortRequested());
    EXPECT_EQ(Eval("(if TRUE then ok)"), "ok") << Call;
  }
}

TEST_F(ControlFunctionsTest, DeffunctionCallsLookForAnAbortRequest) {
  Engine->Parse("(deffunction one () 1)", true);
  // The request is set before the call, so the deffunction call raises EAbort and uses the request
  // up. The next call returns 1 normally.
  Engine->RequestAbort();
  EXPECT_THROW(Eval("(one)"), EAbort);
  EXPECT_EQ(Eval("(one)"), "1");
}

TEST_F(ControlFunctionsTest, AnAbortEndsARunBetweenFirings) {
  Engine->Parse(
      "(defrule again ?f <- (tick ?n) => (retract ?f) (assert (tick (+ ?n 1))))"
      "(assert (tick 0))",
      true);
  // Each firing retracts the tick fact and asserts a new one, so the rule would fire forever. The
  // pending request ends Run with EAbort, and Run(5) then fires exactly five times.
  Engine->RequestAbort();
  EXPECT_THROW(Engine->Run(), EAbort);
  EXPECT_EQ(Engine->Run(5), 5);
}

TEST_F(ControlFunctionsTest, TheIterationLimitIsOffUntilSet) {
  Eval("(bind ?i 0)");
  // No limit is set yet, so 5000 passes run. After SetMaxIterations(100), an endless while fails,
  // but a loop of exactly 100 passes still finishes.
  EXPECT_EQ(Eval("(while (< ?i 5000) (bind ?i (+ ?i 1)))"), "FALSE");
  Engine->SetMaxIterations(100);
  EXPECT_EQ(EvalError("(while TRUE (bind ?x 1))"), "while loop passed the iteration limit of 100");
  Eval("(bind ?i 0)");
  EXPECT_EQ(Eval("(while (< ?i 100) (bind ?i (+ ?i 1)))"), "FALSE");
  // The limit is an error like others: try catches it.
  EXPECT_EQ(Eval("(try (foreach i (create$ a) (while TRUE do)) catch caught)"), "caught");
}

}  // namespace
}  // namespace norvale
