// The norvale program without a terminal: its command line, the start-up steps, the session over
// piped input, and the exit codes a shell script sees. The interactive session runs here on a
// scripted terminal; tests/apps/terminal_test.sh drives the real one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "TerminalPorts.h"
#include "apps/NorvaleProgram.h"

namespace norvale {
namespace {

namespace fs = std::filesystem;

class NorvaleProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("norvale-program-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }

  std::string WriteFile(const std::string& Name, const std::string& Text) {
    const fs::path F = Dir / Name;
    fs::create_directories(F.parent_path());
    std::ofstream(F, std::ios::binary) << Text;
    return F.string();
  }

  struct TRun {
    int Code;
    std::string Out, Err;
  };
  // Runs the program with Args (the program name comes first by itself) and In as standard
  // input, which is no terminal.
  TRun Run(const std::vector<std::string>& Args, const std::string& In = "") {
    std::vector<const char*> Argv{"norvale"};
    for (const std::string& A : Args) Argv.push_back(A.c_str());
    std::istringstream Input(In);
    std::ostringstream Out, Err;
    TProgramIO IO{Input, Out, Err, {}};
    const int Code = NorvaleMain(static_cast<int>(Argv.size()), Argv.data(), IO);
    return {Code, Out.str(), Err.str()};
  }

  fs::path Dir;
};

TEST_F(NorvaleProgramTest, CommandLineOptionsAndUsageErrors) {
  struct TCase {
    std::vector<std::string> Args;
    int Code;
    const char* Out;  // the whole standard output, or nullptr to skip
    const char* Err;  // a part of standard error
  };
  const std::vector<TCase> Cases = {
      {{"-e", "(+ 1 2)"}, ExitSuccess, "3\n", ""},
      {{"--eval", "(+ 1 2)", "-e", "(* 2 3)"}, ExitSuccess, "3\n6\n", ""},
      {{"-e", "(printout t \"a\" crlf \"b\" crlf)"}, ExitSuccess, "a\nb\n", ""},
      {{"--version"}, ExitSuccess, nullptr, ""},
      {{"--help"}, ExitSuccess, nullptr, ""},
      {{"--no-such-option"}, ExitUsage, "", "norvale: "},
      {{"-e"}, ExitUsage, "", "-e"},
      {{"-f"}, ExitUsage, "", "-f"},
      {{"--sandbox", "/no/such/folder", "-e", "1"}, ExitUsage, "", "/no/such/folder"},
      {{"-e", "(no-such-function)"}, ExitFailure, "", "norvale: "},
      {{"-e", "(+ 1 2) (no-such-function) (* 2 3)"}, ExitFailure, "3\n", "no-such-function"},
      {{"-e", "(exit)", "-e", "(+ 1 2)"}, ExitSuccess, "", ""},
      {{"no-such-file.clp", "--batch"}, ExitFailure, "", "norvale: no-such-file.clp: "},
  };
  for (const TCase& C : Cases) {
    std::string Name;
    for (const std::string& A : C.Args) Name += A + " ";
    const TRun R = Run(C.Args);
    EXPECT_EQ(R.Code, C.Code) << Name << R.Err;
    if (C.Out) {
      EXPECT_EQ(R.Out, C.Out) << Name;
    }
    EXPECT_NE(R.Err.find(C.Err), std::string::npos) << Name << R.Err;
    if (C.Code == ExitSuccess) {
      EXPECT_EQ(R.Err, "") << Name;
    }
  }
  EXPECT_NE(Run({"--help"}).Out.find("--sandbox"), std::string::npos);
  EXPECT_TRUE(std::regex_match(Run({"--version"}).Out, std::regex("norvale [0-9]+\\.[0-9]+.*\n")));
}

TEST_F(NorvaleProgramTest, LoadErrorsNameTheFileAndLine) {
  const std::string Bad = WriteFile("bad.clp",
                                    "(deftemplate p (slot a))\n"
                                    "\n"
                                    "(defrule r\n"
                                    "  (p (a ?x))\n"
                                    "  => => )\n");
  const TRun R = Run({Bad});
  EXPECT_EQ(R.Code, ExitFailure);
  EXPECT_EQ(R.Err.rfind("norvale: " + Bad + ":5: ", 0), 0u) << R.Err;
  // The load error ends the program before any session: standard input is not read.
  EXPECT_EQ(Run({Bad}, "(printout t \"read\")").Out, "");
}

TEST_F(NorvaleProgramTest, StartUpStepsRunInOrderThenTheProgramEnds) {
  const std::string Knowledge = WriteFile("double.clp",
                                          "(deffunction double (?x) (* 2 ?x))\n"
                                          "(printout t \"loaded\" crlf)\n");
  const std::string Batch = WriteFile("steps.bat", "(double 4)\n(printout t \"batch\" crlf)\n");
  // Knowledge files, then batch files, then expressions, whatever order they are given in.
  TRun R = Run({"-e", "(double 10)", "-f", Batch, Knowledge});
  EXPECT_EQ(R.Code, ExitSuccess) << R.Err;
  EXPECT_EQ(R.Out, "loaded\n8\nbatch\n20\n");
  // --batch ends after the start-up steps; without it standard input is read.
  R = Run({Knowledge, "--batch"}, "(double 1)\n");
  EXPECT_EQ(R.Out, "loaded\n");
  R = Run({Knowledge}, "(double 1)\n");
  EXPECT_EQ(R.Out, "loaded\n2\n");
  // The exit command in a batch file ends the program well, and what follows does not run.
  const std::string Exiting = WriteFile("exit.bat", "(+ 1 2)\n(exit)\n(printout t \"after\")\n");
  R = Run({"-f", Exiting}, "(printout t \"stdin\")\n");
  EXPECT_EQ(R.Code, ExitSuccess);
  EXPECT_EQ(R.Out, "3\n");
}

TEST_F(NorvaleProgramTest, SandboxConfinesTheFileFunctions) {
  const std::string Victim = WriteFile("victim.txt", "keep me");
  const std::string Box = WriteFile("box/inside.txt", "in the box");
  const std::string BoxDir = fs::path(Box).parent_path().string();
  for (const std::string& Name : {std::string("../victim.txt"), Victim}) {
    const TRun R = Run({"--sandbox", BoxDir, "-e", "(remove \"" + Name + "\")"});
    EXPECT_EQ(R.Out, "FALSE\n") << Name << R.Err;
    EXPECT_TRUE(fs::exists(Victim)) << Name;
  }
  // Names inside the folder are taken there.
  EXPECT_EQ(Run({"--sandbox", BoxDir, "-e", "(remove \"inside.txt\")"}).Out, "TRUE\n");
  EXPECT_FALSE(fs::exists(Box));
  // Without the option every file is within reach.
  EXPECT_EQ(Run({"-e", "(remove \"" + Victim + "\")"}).Out, "TRUE\n");
  EXPECT_FALSE(fs::exists(Victim));
}

TEST_F(NorvaleProgramTest, BatchFileErrorsFailTheProgram) {
  struct TCase {
    const char* Text;
    const char* Err;
  };
  const std::vector<TCase> Cases = {
      {"(+ 1 2)\n(+ 1\n", ":2: "},                       // a parse error names its line
      {"(+ 1 2)\n(no-such-function)\n(+ 3 4)\n", ": "},  // so far only the file
  };
  for (const TCase& C : Cases) {
    const std::string Batch = WriteFile("failing.bat", C.Text);
    const TRun R = Run({"-f", Batch, "--batch"});
    EXPECT_EQ(R.Code, ExitFailure) << C.Text;
    EXPECT_EQ(R.Out, "3\n") << C.Text;
    EXPECT_EQ(R.Err.rfind("norvale: " + Batch + C.Err, 0), 0u) << R.Err;
  }
}

TEST_F(NorvaleProgramTest, PipedCommandsRunLikeABatch) {
  struct TCase {
    const char* In;
    int Code;
    const char* Out;
    const char* Err;  // the start of standard error
  };
  const std::vector<TCase> Cases = {
      // Commands over several lines, strings and comments holding parentheses.
      {"(deftemplate p (slot a))\n"
       "(defrule r ; a rule (with a comment\n"
       "  (p (a ?x))\n"
       "  =>\n"
       "  (printout t \"a is (\" ?x \")\" crlf))\n"
       "(reset)\n"
       "\n"
       "(assert (p (a 1))) (run)\n",
       ExitSuccess, "(deftemplate p\n    (slot a )\n)\n0\nTRUE\n<Fact-1>\na is (1)\n1\n", ""},
      // A read request takes the next line of the input.
      {"(printout t \"Name? \") (bind ?n (readline))\nAda\n(printout t \"Hi \" ?n crlf)\n",
       ExitSuccess, "Name? \"Ada\"\nHi Ada\n", ""},
      // The first error ends the session and names its line; what follows does not run.
      {"(+ 1 2)\n\n(no-such-function)\n(+ 3 4)\n", ExitFailure, "3\n", "norvale: <stdin>:3: "},
      {"(+ 1 2)\n(printout t\n  \"x\" crlf\n  (+ 1 b))\n", ExitFailure, "3\n",
       "norvale: <stdin>:2: "},
      // Lines that read requests took are lines of the input all the same.
      {"(readline)\nanswer\n(no-such-function)\n", ExitFailure, "\"answer\"\n",
       "norvale: <stdin>:3: "},
      // Input that ends inside an expression, or while a read request waits.
      {"(+ 1 2)\n(assert (a)\n", ExitFailure, "3\n", "norvale: <stdin>:2"},
      {"(readline)\n", ExitFailure, "", "norvale: <stdin>:1: the input ended"},
      // The exit command ends the session well.
      {"(+ 1 2)\n(exit)\n(+ 3 4)\n", ExitSuccess, "3\n", ""},
      {"", ExitSuccess, "", ""},
      {"; nothing but a comment\n\n", ExitSuccess, "", ""},
  };
  for (const TCase& C : Cases) {
    const TRun R = Run({}, C.In);
    EXPECT_EQ(R.Code, C.Code) << C.In << R.Err;
    EXPECT_EQ(R.Out, C.Out) << C.In;
    EXPECT_EQ(R.Err.rfind(C.Err, 0), 0u) << C.In << R.Err;
  }
}

// The interactive session on a scripted terminal.
class InteractiveSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine = NewObject<TTerminalEngine>(nullptr);
    Port.IsInteractive = true;
    Console = std::make_unique<TTerminalConsole>(*Engine, Port);
  }
  void TearDown() override {
    Console.reset();
    Free(Engine);
  }
  TTerminalEngine* Engine = nullptr;
  test::TScriptedPort Port;
  std::unique_ptr<TTerminalConsole> Console;
};

TEST_F(InteractiveSessionTest, ErrorsAreShownAndTheSessionGoesOn) {
  Port.Type("(no-such-function)").Type("(+ 1").Type("  2)").End();
  EXPECT_EQ(RunSession(*Console), ExitSuccess);
  ASSERT_EQ(Port.Errors.size(), 1u);
  EXPECT_NE(Port.Errors[0].find("no-such-function"), std::string::npos);
  EXPECT_EQ(Port.Output, "3\n");
  // Whole entries go to the history, their lines joined.
  EXPECT_EQ(Port.History, (std::vector<std::string>{"(no-such-function)", "(+ 1\n  2)"}));
  // The continuation prompt asks for the rest of an entry.
  ASSERT_EQ(Port.Requests.size(), 4u);
  EXPECT_EQ(Port.Requests[1].Prompt, SPrompt);
  EXPECT_EQ(Port.Requests[2].Prompt, SContinuationPrompt);
  EXPECT_EQ(Port.Requests[3].Prompt, SPrompt);
}

TEST_F(InteractiveSessionTest, CtrlCAtThePromptDropsWhatWasTyped) {
  Port.Type("(+ 1").Interrupt().Type("(* 2 3)").End();
  EXPECT_EQ(RunSession(*Console), ExitSuccess);
  EXPECT_EQ(Port.Output, "6\n");
  EXPECT_EQ(Port.History, std::vector<std::string>{"(* 2 3)"});
  EXPECT_TRUE(Port.Errors.empty());
}

TEST_F(InteractiveSessionTest, StoppedCommandsBringThePromptBack) {
  // A loop stopped by Ctrl-C, and a read request given up with Ctrl-C and with Ctrl-D.
  int Writes = 0;
  Port.OnWrite = [&](std::string_view) {
    if (++Writes == 2) {
      Port.Interrupted = true;
      Engine->RequestAbort();
    }
  };
  Port.Type("(while TRUE (printout t \"x\"))").Type("(readline)").Interrupt();
  Port.Type("(readline)").End().Type("(+ 1 2)").End();
  EXPECT_EQ(RunSession(*Console), ExitSuccess);
  EXPECT_EQ(Port.Output, "xx\n3\n");
  EXPECT_TRUE(Port.Errors.empty());
}

TEST_F(InteractiveSessionTest, OutputLeftOnALineEndsBeforeThePrompt) {
  Port.Type("(printout t \"no line end\")").Type("(exit)").Type("(+ 1 2)");
  EXPECT_EQ(RunSession(*Console), ExitSuccess);
  EXPECT_EQ(Port.Output, "no line end\n");
}

}  // namespace
}  // namespace norvale
