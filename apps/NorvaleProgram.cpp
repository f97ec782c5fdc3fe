#include "apps/NorvaleProgram.h"

#include <CLI/CLI.hpp>

#include <istream>
#include <ostream>

#include "apps/InputBalance.h"
#include "platform/Exception.h"

namespace norvale {

namespace {

// Frees the engine however the program ends.
struct TEngineHolder {
  TTerminalEngine* Engine = NewObject<TTerminalEngine>(nullptr);
  ~TEngineHolder() { Free(Engine); }
};

// Writes Message (the engine's, with its CR LF line ends) through the port's error lines, the
// first after Prefix.
void WriteMessage(TTerminalPort& Port, const std::string& Prefix, std::string_view Message) {
  const std::string Text = Prefix + TerminalText(Message);
  size_t Start = 0;
  for (;;) {
    const size_t End = Text.find('\n', Start);
    Port.WriteError(std::string_view(Text).substr(Start, End - Start));
    if (End == std::string::npos) break;
    Start = End + 1;
  }
}

// "norvale: WHERE:LINE: " (the parts that are known) and the message.
void Report(TTerminalPort& Port, const std::string& Where, int Line, std::string_view Message) {
  std::string Prefix = "norvale: ";
  if (!Where.empty()) {
    Prefix += Where;
    if (Line > 0) Prefix += ":" + std::to_string(Line);
    Prefix += ": ";
  }
  WriteMessage(Port, Prefix, Message);
}

// The line an exception names in the text it came from; 0 when it names none.
int ErrorLine(const std::exception& E) {
  const auto* Parse = dynamic_cast<const EIEParseException*>(&E);
  return Parse ? Parse->LineNumber() : 0;
}

constexpr const char* SInputEnded = "the input ended while a read request waited for a line";

// The outcome of a start-up step or a piped command.
enum TStepResult { srDone, srExit, srInterrupted, srFailed };

// Runs one command of the console, reporting what goes wrong under Where. FirstLine is the line
// of Where the command's text starts at: errors that name a line count from there, others are
// reported at FallbackLine (0 for none).
template <class TRun>
TStepResult Step(TTerminalConsole& Console, const std::string& Where, int FirstLine,
                 int FallbackLine, TRun&& Run) {
  TTerminalPort& Port = Console.Port();
  try {
    Run();
    return srDone;
  } catch (const EAbort&) {
    switch (Console.AbortCause()) {
      case acInterrupt:
        return srInterrupted;
      case acInputEnded:
        // Ctrl-D at a read prompt gives the command up, as Ctrl-C does.
        if (Port.Interactive()) return srInterrupted;
        Console.EndOpenLine();
        Report(Port, Where, FallbackLine, SInputEnded);
        return srFailed;
      default:
        return srExit;
    }
  } catch (const std::exception& E) {
    const int Line = ErrorLine(E);
    Console.EndOpenLine();
    Report(Port, Where, Line > 0 ? FirstLine + Line - 1 : FallbackLine, E.what());
    return srFailed;
  }
}

}  // namespace

std::string VersionText() { return std::string("norvale ") + NORVALE_VERSION; }

// --- the command line ----------------------------------------------------------------------------

int ParseCommandLine(int argc, const char* const* argv, TProgramOptions& Options, std::ostream& Out,
                     std::ostream& Err) {
  CLI::App App(
      "An expert-system shell: loads knowledge files, runs batch files and "
      "expressions, and gives an interactive console.",
      "norvale");
  App.set_version_flag("--version", VersionText(), "Print the version and exit");
  App.add_option("files", Options.KnowledgeFiles,
                 "Knowledge files to load, in this order, before anything else")
      ->type_name("FILE");
  App.add_option("-f,--file", Options.BatchFiles,
                 "Run a batch file (one command per line) after loading; may be repeated")
      ->type_name("BATCH")
      ->allow_extra_args(false);
  App.add_option("-e,--eval", Options.Expressions,
                 "Evaluate an expression or command after the batch files and exit; may be "
                 "repeated")
      ->type_name("EXPR")
      ->allow_extra_args(false);
  App.add_flag("--batch", Options.Batch,
               "Exit after the start-up steps instead of reading commands");
  App.add_option("--sandbox", Options.Sandbox,
                 "Confine the file functions of the knowledge language to this folder")
      ->check(CLI::Validator(CLI::ExistingDirectory).description(""))
      ->type_name("DIR");
  App.footer(
      "Without -e or --batch, commands are read after the start-up steps: interactively when "
      "standard input is a terminal (Ctrl-C stops a run, Ctrl-D leaves), else from standard "
      "input.\nExit status: 0 on success, 1 when a file does not load or a command fails "
      "outside the interactive console, 2 for a bad command line.");
  try {
    App.parse(argc, argv);
  } catch (const CLI::ParseError& E) {
    if (E.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      App.exit(E, Out, Err);
      return ExitSuccess;
    }
    Err << "norvale: " << E.what() << "\nRun with --help for more information.\n";
    return ExitUsage;
  }
  return -1;
}

// --- running -------------------------------------------------------------------------------------

void TStreamPort::Write(std::string_view Text) {
  FOut.write(Text.data(), static_cast<std::streamsize>(Text.size()));
}

void TStreamPort::WriteError(std::string_view Line) {
  FOut.flush();
  FErr.write(Line.data(), static_cast<std::streamsize>(Line.size()));
  FErr << '\n';
  FErr.flush();
}

TInputResult TStreamPort::ReadInput(const std::string& Prompt, std::string& Line,
                                    bool ReplacesOpenLine) {
  (void)Prompt, (void)ReplacesOpenLine;  // nobody reads prompts here
  FOut.flush();
  if (!std::getline(FIn, Line)) return irEnd;
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return irLine;
}

int RunSession(TTerminalConsole& Console) {
  TTerminalPort& Port = Console.Port();
  const bool Interactive = Port.Interactive();
  TInputBalance Balance;
  std::string Entry;
  int LineNumber = 0, EntryLine = 0;
  for (;;) {
    if (Interactive) Console.EndOpenLine();
    std::string Line;
    const TInputResult Read = Port.ReadInput(Entry.empty() ? SPrompt : SContinuationPrompt, Line);
    if (Read == irInterrupted) {
      Entry.clear();
      Balance.Reset();
      continue;
    }
    if (Read == irEnd) {
      // Piped input that ends inside an expression: the parser says what is missing.
      if (Interactive || Entry.empty()) return ExitSuccess;
      Entry.pop_back();
    } else {
      ++LineNumber;
      if (Entry.empty()) EntryLine = LineNumber;
      Entry += Line;
      Entry += '\n';
      Balance.Add(Line);
      Balance.Add("\n");
      if (Balance.Blank()) {
        Entry.clear();
        Balance.Reset();
        continue;
      }
      if (!Balance.Complete()) continue;
      Entry.pop_back();
      Port.AddHistory(Entry);
    }
    const std::string Text = std::move(Entry);
    Entry.clear();
    Balance.Reset();
    if (Interactive) {
      try {
        Console.Submit(Text);
      } catch (const EAbort&) {
        if (Console.AbortCause() == acExit) return ExitSuccess;
        // Ctrl-C stopped the command, or a read request was given up: back to the prompt.
      } catch (const std::exception& E) {
        Console.EndOpenLine();
        WriteMessage(Port, "", E.what());
      }
      continue;
    }
    const int ReadBefore = Console.LinesRead();
    const TStepResult Result =
        Step(Console, SStandardInput, EntryLine, EntryLine, [&] { Console.Submit(Text); });
    // Lines the command's read requests took count as lines of the input.
    LineNumber += Console.LinesRead() - ReadBefore;
    switch (Result) {
      case srDone:
        break;
      case srExit:
        return ExitSuccess;
      case srInterrupted:
      case srFailed:
        return ExitFailure;
    }
    if (Read == irEnd) return ExitSuccess;
  }
}

int RunNorvale(const TProgramOptions& Options, TProgramIO& IO) {
  TEngineHolder Holder;
  TTerminalEngine& Engine = *Holder.Engine;
  if (!Options.Sandbox.empty()) Engine.SetFileRoot(Options.Sandbox);
  const bool Session = !Options.Batch && Options.Expressions.empty();
  std::unique_ptr<TTerminalPort> Port;
  if (Session && IO.NewTerminal)
    Port = IO.NewTerminal(Engine);
  else
    Port = std::make_unique<TStreamPort>(IO.In, IO.Out, IO.Err);
  TTerminalConsole Console(Engine, *Port);

  if (Session && Port->Interactive())
    Port->Write(VersionText() + ": type commands; Ctrl-C stops a run, Ctrl-D leaves.\n");

  // The start-up steps. An error ends the program, and so does the exit command (well); Ctrl-C
  // in an interactive session skips the rest and goes to the prompt.
  enum { GoOn = -1, ToPrompt = -2 };
  int Result = GoOn;
  auto Run = [&](const std::string& Where, auto&& Command) {
    if (Result != GoOn) return;
    switch (Step(Console, Where, 1, 0, Command)) {
      case srDone:
        break;
      case srExit:
        Result = ExitSuccess;
        break;
      case srInterrupted:
        if (Port->Interactive()) {
          Console.EndOpenLine();
          Report(*Port, Where, 0, "interrupted");
          Result = ToPrompt;
        } else {
          Result = ExitFailure;
        }
        break;
      case srFailed:
        Result = ExitFailure;
        break;
    }
  };
  for (const std::string& File : Options.KnowledgeFiles) Run(File, [&] { Console.Load(File); });
  for (const std::string& File : Options.BatchFiles) Run(File, [&] { Console.Batch(File); });
  for (const std::string& Expression : Options.Expressions)
    Run("", [&] { Console.Submit(Expression); });
  int Code = Result >= 0 ? Result : ExitSuccess;
  if (Result < 0 && Session) Code = RunSession(Console);
  IO.Out.flush();
  return Code;
}

int NorvaleMain(int argc, const char* const* argv, TProgramIO& IO) {
  TProgramOptions Options;
  const int Code = ParseCommandLine(argc, argv, Options, IO.Out, IO.Err);
  if (Code >= 0) return Code;
  return RunNorvale(Options, IO);
}

}  // namespace norvale
