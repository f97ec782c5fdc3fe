// The console between a terminal and an engine, on the editors library's console logic: output
// with plain line feeds, the prompts of read requests, the causes of silent aborts, quiet
// loading, and the engine's own handlers working behind the console and given back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "TerminalPorts.h"
#include "apps/TerminalConsole.h"

namespace norvale {
namespace {

class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine = NewObject<TTerminalEngine>(nullptr);
    Console = std::make_unique<TTerminalConsole>(*Engine, Port);
  }
  void TearDown() override {
    Console.reset();
    Free(Engine);
    for (const std::string& F : Files) std::remove(F.c_str());
  }
  // The output since the last call.
  std::string TakeOutput() {
    std::string R;
    R.swap(Port.Output);
    return R;
  }
  // Submits Text and answers the silent abort's cause (acNone when it ran to its end).
  TAbortCause SubmitAborting(const std::string& Text) {
    try {
      Console->Submit(Text);
    } catch (const EAbort&) {
      EXPECT_NE(Console->AbortCause(), acNone) << Text;
      return Console->AbortCause();
    }
    EXPECT_EQ(Console->AbortCause(), acNone) << Text;
    return acNone;
  }
  std::string WriteFile(const std::string& Name, const std::string& Text) {
    const std::string F = (std::filesystem::temp_directory_path() /
                           ("norvale-console-" + std::to_string(::getpid()) + "-" + Name))
                              .string();
    std::ofstream(F, std::ios::binary) << Text;
    Files.push_back(F);
    return F;
  }

  TTerminalEngine* Engine = nullptr;
  test::TScriptedPort Port;
  std::unique_ptr<TTerminalConsole> Console;
  std::vector<std::string> Files;
};

TEST_F(TerminalConsoleTest, EngineLineEndsReachTheTerminalAsLineFeeds) {
  struct TCase {
    std::vector<std::string> Texts;
    std::string Shown;
    std::string OpenLine;
  };
  const std::vector<TCase> Cases = {
      {{"a\r\nb\r\n"}, "a\nb\n", ""},
      {{"a\r", "\nb"}, "a\nb", "b"},  // CR LF split over two printouts
      {{"a\rb"}, "a\nb", "b"},        // a lone CR ends the line too
      {{"a\r", "\r\n"}, "a\n\n", ""},
      {{"x\n", "y"}, "x\ny", "y"},
      {{"Name", "? "}, "Name? ", "Name? "},
  };
  for (const TCase& C : Cases) {
    Console.reset();  // a fresh console for each case
    Console = std::make_unique<TTerminalConsole>(*Engine, Port);
    for (const std::string& T : C.Texts) Engine->PrintOut("t", T);
    EXPECT_EQ(TakeOutput(), C.Shown) << C.Shown;
    EXPECT_EQ(Console->OpenLine(), C.OpenLine) << C.Shown;
  }
}

TEST_F(TerminalConsoleTest, SubmitShowsTheEchoAndPrintedOutput) {
  Console->Submit("(+ 1 2)");
  EXPECT_EQ(TakeOutput(), "3\n");
  Console->Submit("(printout t \"a\" crlf 1)");
  EXPECT_EQ(TakeOutput(), "a\n1");
  EXPECT_EQ(Console->OpenLine(), "1");
  Console->EndOpenLine();
  Console->EndOpenLine();  // once only
  EXPECT_EQ(TakeOutput(), "\n");
}

TEST_F(TerminalConsoleTest, ReadRequestsPromptWithTheLastOutputLine) {
  struct TCase {
    const char* Command;
    const char* Answer;
    const char* Prompt;
    bool ReplacesOpenLine;
    const char* Shown;
  };
  const std::vector<TCase> Cases = {
      // The question stands on the open line: the prompt is that line, written over it.
      {"(printout t \"Your name? \") (printout t (readline) crlf)", "Ada", "Your name? ", true,
       "Your name? Ada\n"},
      // A closed line: its text, right-trimmed, and a blank.
      {"(printout t \"Age:   \" crlf) (printout t (readline) crlf)", "7", "Age: ", false,
       "Age:   \n7\n"},
      // Of a text of several lines, the last that is not blank.
      {"(printout t \"one\" crlf \"two  \" crlf crlf) (printout t (readline) crlf)", "x", "two ",
       false, "one\ntwo  \n\nx\n"},
  };
  for (const TCase& C : Cases) {
    Port.Requests.clear();
    Port.Type(C.Answer);
    Console->Submit(C.Command);
    ASSERT_EQ(Port.Requests.size(), 1u) << C.Command;
    EXPECT_EQ(Port.Requests[0].Prompt, C.Prompt) << C.Command;
    EXPECT_EQ(Port.Requests[0].ReplacesOpenLine, C.ReplacesOpenLine) << C.Command;
    EXPECT_EQ(TakeOutput(), C.Shown) << C.Command;
  }
  EXPECT_EQ(Console->LastOutputLine(), "x");
}

TEST_F(TerminalConsoleTest, NothingPrintedYetGivesAnEmptyPrompt) {
  Port.Type("hello");
  Console->Submit("(bind ?line (readline))");
  ASSERT_EQ(Port.Requests.size(), 1u);
  EXPECT_EQ(Port.Requests[0].Prompt, "");
  EXPECT_EQ(TakeOutput(), "\"hello\"\n");
}

TEST_F(TerminalConsoleTest, ReadTakesTheTypedLineAsAValue) {
  Port.Type("41");
  Console->Submit("(+ (read) 1)");
  EXPECT_EQ(TakeOutput(), "42\n");
  Port.Type("\"a b\"");
  Console->Submit("(read)");
  EXPECT_EQ(TakeOutput(), "\"a b\"\n");
}

TEST_F(TerminalConsoleTest, SilentAbortsTellWhyTheyHappened) {
  // Ctrl-C and the end of the input at a read prompt, and the exit command, in typed commands,
  // knowledge files and batch files.
  enum TKind { Typed, Loaded, Batched };
  struct TCase {
    TKind Kind;
    const char* Text;
    TInputResult Input;  // what the terminal answers a read request with
    TAbortCause Cause;
  };
  const std::vector<TCase> Cases = {
      {Typed, "(printout t (readline))", irInterrupted, acInterrupt},
      {Typed, "(readline)", irEnd, acInputEnded},
      {Typed, "(read)", irInterrupted, acInterrupt},
      {Typed, "(exit)", irLine, acExit},
      {Loaded, "(deffunction f () (readline))\n(f)\n", irInterrupted, acInterrupt},
      {Loaded, "(read)\n", irEnd, acInputEnded},
      {Loaded, "(exit)\n", irLine, acExit},
      {Batched, "(+ 1 2)\n(exit)\n(+ 3 4)\n", irLine, acExit},
  };
  for (const TCase& C : Cases) {
    Port.Input.clear();
    Port.Input.push_back({C.Input, "answer"});
    TAbortCause Cause = acNone;
    try {
      if (C.Kind == Typed)
        Console->Submit(C.Text);
      else if (C.Kind == Loaded)
        Console->Load(WriteFile("abort.clp", C.Text));
      else
        Console->Batch(WriteFile("abort.bat", C.Text));
      ADD_FAILURE() << C.Text << ": no abort";
    } catch (const EAbort&) {
      Cause = Console->AbortCause();
    }
    EXPECT_EQ(Cause, C.Cause) << C.Text;
    EXPECT_FALSE(Engine->AbortRequested()) << C.Text;
  }
  EXPECT_EQ(TakeOutput(), "3\n");  // the batch's result before its exit
  // A command after an abort starts afresh, and an error is no abort.
  Console->Submit("(+ 1 2)");
  EXPECT_EQ(Console->AbortCause(), acNone);
  EXPECT_THROW(Console->Submit("(no-such-function)"), EIEException);
  EXPECT_EQ(Console->AbortCause(), acNone);
}

TEST_F(TerminalConsoleTest, CtrlCStopsALoopAndLeavesNoRequestBehind) {
  for (const bool Interactive : {false, true}) {
    Port.IsInteractive = Interactive;
    int Writes = 0;
    Port.OnWrite = [&](std::string_view) {
      if (++Writes == 3) {  // Ctrl-C while the loop prints
        Port.Interrupted = true;
        Engine->RequestAbort();
      }
    };
    EXPECT_EQ(SubmitAborting("(while TRUE (printout t \"x\"))"), acInterrupt);
    Port.OnWrite = nullptr;
    EXPECT_FALSE(Engine->AbortRequested());
    // An interactive terminal shows ^C on the line; the next output starts below it.
    EXPECT_EQ(TakeOutput(), Interactive ? "xxx\n" : "xxx");
    Console->Submit("(+ 1 2)");
    EXPECT_EQ(TakeOutput(), "3\n");
  }
}

TEST_F(TerminalConsoleTest, TheEnginesOwnHandlersWorkBehindTheConsoleAndComeBack) {
  Console.reset();
  std::string HostOutput;
  int HostAssertions = 0;
  Engine->OnPrintOut = [&](TObject*, const std::string&, const std::string& Text) {
    HostOutput += Text;
  };
  Engine->OnAssertion = [&](TObject*, const IFact&) { ++HostAssertions; };
  Console = std::make_unique<TTerminalConsole>(*Engine, Port);
  // The console works on the program's engine itself, and the engine's own handlers are called
  // after the console's.
  EXPECT_EQ(Console->Logic().Engine(), Engine);
  Engine->PrintOut("t", "to the terminal\r\n");
  Console->Submit("(assert (a))");
  EXPECT_EQ(HostAssertions, 1);
  Console.reset();
  Engine->PrintOut("t", "to the host");
  Engine->Parse("(assert (b))");
  EXPECT_EQ(TakeOutput(), "to the terminal\n<Fact-1>\n");
  EXPECT_EQ(HostOutput, "to the terminal\r\n<Fact-1>\r\nto the host<Fact-2>\r\n");
  EXPECT_EQ(HostAssertions, 2);
  // The handlers that were unassigned before are again.
  EXPECT_FALSE(Engine->OnReadLine);
  EXPECT_FALSE(Engine->OnReadToken);
  EXPECT_FALSE(Engine->OnAddActivation);
  EXPECT_FALSE(Engine->OnAddRule);
}

TEST_F(TerminalConsoleTest, TheLogicKeepsNothingATerminalDoesNotShow) {
  // Its engine behind the scenes is of the program engine's class.
  EXPECT_NE(TClassRegistry::Instance().Find("TTerminalEngine"), nullptr);
  EXPECT_NE(dynamic_cast<TTerminalEngine*>(Console->Logic().HolderEngine()), nullptr);
  // Printed text is shown and not piled up as output lines; a full agenda keeps no entries for a
  // view, while the engine's run commands still follow it.
  Console->Submit("(defrule r (n ?x) =>) (assert (n 1) (n 2) (n 3)) (printout t \"three\" crlf)");
  EXPECT_EQ(TakeOutput(), "0\n<Fact-3>\nthree\n");
  EXPECT_TRUE(Console->Logic().OutputLines().empty());
  EXPECT_EQ(Engine->ActivationCount(), 3);
  EXPECT_TRUE(Console->Logic().ViewEntries(vvAgenda).empty());
  EXPECT_TRUE(Console->Logic().ActionState(caIERun).Enabled);
  Console->Submit("(run)");
  EXPECT_FALSE(Console->Logic().ActionState(caIERun).Enabled);
  // A string typed over two lines holds the line feed that was typed.
  TakeOutput();
  Console->Submit("(str-length \"a\nb\")");
  EXPECT_EQ(TakeOutput(), "3\n");
}

TEST_F(TerminalConsoleTest, LoadingIsQuietButPrintoutShows) {
  const std::string Good = WriteFile("good.clp",
                                     "(deftemplate p (slot a))\n"
                                     "(defrule r (p (a ?x)) => (printout t \"a is \" ?x crlf))\n"
                                     "(printout t \"loaded\" crlf)\n"
                                     "(+ 1 2)\n"
                                     "(reset)\n(assert (p (a 5)))\n(run)\n");
  Console->Load(Good);
  EXPECT_EQ(TakeOutput(), "loaded\na is 5\n");
  // The echo is back for what is typed, also after a load that fails.
  const std::string Bad = WriteFile("bad.clp", "(+ 1 2)\n(defrule\n");
  EXPECT_THROW(Console->Load(Bad), EIEParseException);
  Console->Submit("(+ 1 2)");
  EXPECT_EQ(TakeOutput(), "3\n");
}

TEST_F(TerminalConsoleTest, BatchFilesEchoLikeTypedCommands) {
  const std::string Batch = WriteFile("echo.bat", "(+ 1 2)\n(printout t \"x\" crlf)\n");
  Console->Batch(Batch);
  EXPECT_EQ(TakeOutput(), "3\nx\n");
}

TEST(TerminalText, EngineMessagesBecomeTerminalLines) {
  EXPECT_EQ(TerminalText("a\r\nb\r\n"), "a\nb");
  EXPECT_EQ(TerminalText("a\rb\n\n"), "a\nb");
  EXPECT_EQ(TerminalText("plain"), "plain");
}

}  // namespace
}  // namespace norvale
