// Submitting input, the output area and the console's read requests.
#include "ConsoleFixture.h"

namespace norvale::test {
namespace {

using ConsoleInputTest = ConsoleFixture;

// The two lines go in as one submission. With echo on, only the first line gets the cursor and a
// blank, so "(run)" appears bare. After the echo come the assert's printout, the rule's "fired"
// and run's count of 1.
TEST_F(ConsoleInputTest, EchoPutsTheInputCursorBeforeTheFirstLineOnly) {
  struct TCase {
    bool Echo;
    std::string Cursor;
    std::vector<std::string> Output;
  } Cases[] = {
      {true, ">", {"> (assert (a))", "(run)", "<Fact-0>", "fired", "1"}},
      // The component's cursor is empty unless set: the blank stays.
      {true, "", {" (assert (a))", "(run)", "<Fact-0>", "fired", "1"}},
      {false, ">", {"<Fact-0>", "fired", "1"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Cursor + (C.Echo ? " echo" : " no echo"));
    // Clearing and reparsing the rule each round lets every case expect (a) to print as <Fact-0>.
    Engine->Clear();
    Engine->Parse(R"((defrule r (a) => (say "fired")))");
    Open(false);
    Dlg->SetEchoInput(C.Echo);
    Dlg->SetInputCursor(C.Cursor);
    Window->Input = "(assert (a))\r\n(run)";
    Dlg->Submit();
    EXPECT_EQ(Window->Output, C.Output);
    // The console's kept lines must match what the window was told, line for line.
    EXPECT_EQ(Dlg->OutputLines(), C.Output);
    FreeAndNil(Dlg);
  }
}

TEST_F(ConsoleInputTest, SubmittingTwiceRunsTwiceAndKeepsTheInputSelected) {
  Open(false);
  Window->Input = "(say \"hello\")\n";
  Dlg->Submit();
  Dlg->Submit();
  EXPECT_EQ(Window->Output,
            (std::vector<std::string>{"> (say \"hello\")", "hello", "> (say \"hello\")", "hello"}));
  // Both runs selected the input, and the text stays as typed, so it can be submitted again.
  EXPECT_EQ(Window->InputSelections, 2);
  EXPECT_EQ(Window->Input, "(say \"hello\")\n");
}

TEST_F(ConsoleInputTest, AnErrorLeavesTheInputUnselectedForTheFrontEndToReport) {
  Open(false);
  Window->Input = "(no-such-function)";
  // The error leaves the call, and the echo is the only line printed.
  EXPECT_THROW(Dlg->Submit(), EIEException);
  EXPECT_EQ(Window->InputSelections, 0);
  EXPECT_EQ(Window->Output, (std::vector<std::string>{"> (no-such-function)"}));
}

TEST_F(ConsoleInputTest, OutputIsRightTrimmedAndTheLastLinePromptsTheNextRead) {
  Open(false);
  Dlg->SetEchoInput(false);
  Window->Answers.push_back("Bob");
  // The first printout ends in blanks, a tab and crlf, and its kept line is trimmed to "Your
  // name?". Being the last line before (ask), that line becomes the prompt; the answer "Bob" is
  // then an output line of its own before "Hi Bob".
  Dlg->SubmitText("(say \"Your name?  \t\" crlf) (say \"Hi \" (ask))");
  ASSERT_EQ(Window->Prompts.size(), 1u);
  EXPECT_EQ(Window->Prompts[0].Caption, "Enter line:");
  EXPECT_EQ(Window->Prompts[0].Prompt, "Your name?");
  EXPECT_EQ(Window->Output, (std::vector<std::string>{"Your name?", "Bob", "Hi Bob"}));
  EXPECT_EQ(Dlg->LastOutputLine(), "Hi Bob");
}

TEST_F(ConsoleInputTest, CancellingTheLinePromptEndsTheCommandSilently) {
  Open(false);
  // nullopt answers the read as Cancel.
  Window->Answers.push_back(std::nullopt);
  Window->Input = "(say \"before\") (say (ask)) (say \"after\")";
  EXPECT_NO_THROW(Dlg->Submit());
  // No echo of an answer, nothing after the read, no message.
  EXPECT_EQ(Window->Output, (std::vector<std::string>{"> " + Window->Input, "before"}));
  EXPECT_TRUE(Window->Messages.empty());
  EXPECT_EQ(Window->InputSelections, 0);
  // The console goes on working.
  Dlg->SubmitText("(say \"again\")");
  EXPECT_EQ(Window->Output.back(), "again");
}

TEST_F(ConsoleInputTest, TheTokenPromptReadsOneValue) {
  Open(false);
  Dlg->SetEchoInput(false);
  struct TCase {
    std::string Answer, Printed;
  } Cases[] = {{"42", "42"}, {"\"two words\"", "two words"}, {"abc", "abc"}, {"2.5", "2.5000"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Answer);
    Window->Output.clear();
    Window->Prompts.clear();
    Window->Answers.push_back(C.Answer);
    Dlg->SubmitText("(say \"Value:\") (say (ask-token))");
    ASSERT_EQ(Window->Prompts.size(), 1u);
    EXPECT_EQ(Window->Prompts[0].Caption, "Enter token:");
    EXPECT_EQ(Window->Prompts[0].Prompt, "Value:");
    EXPECT_EQ(Window->Output, (std::vector<std::string>{"Value:", C.Answer, C.Printed}));
  }
  // A cancelled token read prints nothing: echo is off, the answer is not shown and "after" never
  // runs.
  Window->Answers.push_back(std::nullopt);
  Window->Output.clear();
  Dlg->SubmitText("(say (ask-token)) (say \"after\")");
  EXPECT_TRUE(Window->Output.empty());
}

TEST_F(ConsoleInputTest, ClearingTheOutputLeavesTheEngineAlone) {
  Open(false);
  Dlg->SubmitText("(assert (a))");
  ASSERT_TRUE(Dlg->ExecuteAction(caEditClearWindow));
  EXPECT_TRUE(Window->Output.empty());
  EXPECT_TRUE(Dlg->OutputLines().empty());
  // Two facts remain after the output is cleared.
  EXPECT_EQ(Engine->FactCount(), 2);  // (Initial-Fact) and (a)
  EXPECT_STREQ(ConsoleActionInfo(caEditClearWindow).Hint,
               "Clear output window (Inference Engine is unaffected)");
}

}  // namespace
}  // namespace norvale::test
