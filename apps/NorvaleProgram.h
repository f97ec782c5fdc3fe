// The norvale program without its line editor: the command line, the start-up steps (knowledge
// files, batch files, expressions), the session that reads commands until the input ends, and
// the exit codes.
//
//   norvale [FILE...] [-f BATCH]... [-e EXPR]... [--batch] [--sandbox DIR]
//
// Knowledge files load first, in the order given, then batch files run, then expressions are
// evaluated. After -e, or with --batch, the program ends there; otherwise a session follows: an
// interactive console when standard input is a terminal, else the commands of standard input,
// read like a batch without prompts.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "apps/TerminalConsole.h"

namespace norvale {

// Exit codes: success, an error (a file that does not load, an error raised outside an
// interactive session), a bad command line.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

// The prompt of the interactive console and the one of its continuation lines.
inline constexpr const char* SPrompt = "norvale> ";
inline constexpr const char* SContinuationPrompt = "     ...> ";
// The name errors of standard input are reported under.
inline constexpr const char* SStandardInput = "<stdin>";

struct TProgramOptions {
  std::vector<std::string> KnowledgeFiles;
  std::vector<std::string> BatchFiles;
  std::vector<std::string> Expressions;
  bool Batch = false;
  // The folder the knowledge language's file functions are confined to; empty for none.
  std::string Sandbox;
};

// Where the program reads and writes.
struct TProgramIO {
  std::istream& In;
  std::ostream& Out;
  std::ostream& Err;
  // Makes the line editor for an interactive session on Engine; unset when standard input is no
  // terminal (commands are then read from In).
  std::function<std::unique_ptr<TTerminalPort>(TInferenceEngine& Engine)> NewTerminal;
};

// "norvale <version>".
std::string VersionText();

// Reads the command line into Options. -1 when the program goes on; otherwise the exit code:
// ExitSuccess after --help or --version (printed to Out), ExitUsage for a bad command line (the
// error and a hint printed to Err).
int ParseCommandLine(int argc, const char* const* argv, TProgramOptions& Options, std::ostream& Out,
                     std::ostream& Err);

// Runs the program as Options say; the exit code.
int RunNorvale(const TProgramOptions& Options, TProgramIO& IO);

// ParseCommandLine, then RunNorvale.
int NorvaleMain(int argc, const char* const* argv, TProgramIO& IO);

// Reads commands from the console's port until the input ends: lines are collected until their
// parentheses balance, then submitted whole. Interactively an error is shown and the session
// goes on, Ctrl-C drops what was typed, and a run stopped by Ctrl-C brings the prompt back. From
// a piped input the first error ends the session: it is reported as "norvale: <stdin>:LINE:
// message" and the result is ExitFailure. The exit command ends the session with ExitSuccess.
int RunSession(TTerminalConsole& Console);

// A terminal port over plain streams, for piped input and tests: no prompts, no history; output
// goes to Out and error lines to Err.
class TStreamPort : public TTerminalPort {
 public:
  TStreamPort(std::istream& In, std::ostream& Out, std::ostream& Err)
      : FIn(In), FOut(Out), FErr(Err) {}
  void Write(std::string_view Text) override;
  void WriteError(std::string_view Line) override;
  TInputResult ReadInput(const std::string& Prompt, std::string& Line,
                         bool ReplacesOpenLine) override;

 private:
  std::istream& FIn;
  std::ostream& FOut;
  std::ostream& FErr;
};

}  // namespace norvale
