// The norvale program's console: what passes between a terminal and an inference engine. Text the
// user submits goes to the engine, the engine's console output comes back with plain line feeds,
// and the engine's read requests are answered from the terminal.
//
// TTerminalPort is what the console needs of a terminal (an interactive line editor, or plain
// streams for piped input and tests); TTerminalConsole is the engine-facing side, and the only
// class of the program that touches the engine's console events.
#pragma once

#include <string>
#include <string_view>

#include "engine/engine/InferenceEngine.h"
#include "engine/language/StreamToken.h"

namespace norvale {

// What reading a line of input gave.
enum TInputResult {
  irLine,         // a line (without its line end)
  irInterrupted,  // the user pressed Ctrl-C while it was asked for
  irEnd           // the input ended (Ctrl-D at an empty line, end of a piped input)
};

class TTerminalPort {
 public:
  virtual ~TTerminalPort() = default;
  // The engine's console output, lines ending in LF, written as it comes.
  virtual void Write(std::string_view Text) = 0;
  // One line of a message about an error, without its line end.
  virtual void WriteError(std::string_view Line) = 0;
  // One line of input, Prompt shown before it when a person types. With ReplacesOpenLine the
  // prompt is the text written last, still standing on the current line: it is written over
  // that text rather than after it.
  virtual TInputResult ReadInput(const std::string& Prompt, std::string& Line,
                                 bool ReplacesOpenLine = false) = 0;
  // An entry was submitted whole (its lines joined by LF): a line editor keeps it for recall.
  virtual void AddHistory(const std::string& Entry) { (void)Entry; }
  // Whether a person types at this terminal: prompts show, and an error ends the command and
  // not the session.
  virtual bool Interactive() const { return false; }
  // Whether Ctrl-C was pressed since the last call; the pending interrupt is used up. A port
  // that takes Ctrl-C asks the engine to stop (RequestAbort) when it is pressed, and drops both
  // when it begins to wait for input: a Ctrl-C pressed after a command ended is not meant for
  // the next one.
  virtual bool TakeInterrupt() { return false; }
};

// An engine for the program: it can leave out the echo of results and constructs that the
// parser prints while a knowledge file loads (EchoResults false). Everything else printed to the
// console (printout, watch output) still arrives.
class TTerminalEngine : public TInferenceEngine {
 public:
  using TInferenceEngine::TInferenceEngine;
  bool HasConsoleOutput() const override {
    return FEchoResults && TInferenceEngine::HasConsoleOutput();
  }
  bool EchoResults() const noexcept { return FEchoResults; }
  void SetEchoResults(bool Value) noexcept { FEchoResults = Value; }

 private:
  bool FEchoResults = true;
};

// Why a command ended in the silent abort (EAbort).
enum TAbortCause {
  acNone,        // no abort
  acInterrupt,   // Ctrl-C stopped the evaluation (or a read request)
  acInputEnded,  // the input ended while a read request waited for it
  acExit         // anything else: the exit command
};

class TTerminalConsole {
 public:
  // Installs the console's handlers on Engine (console output, read requests); the destructor
  // gives the engine the handlers it had before. Both outlive the console.
  TTerminalConsole(TInferenceEngine& Engine, TTerminalPort& Port);
  ~TTerminalConsole();
  TTerminalConsole(const TTerminalConsole&) = delete;
  TTerminalConsole& operator=(const TTerminalConsole&) = delete;

  TInferenceEngine& Engine() const noexcept { return FEngine; }
  TTerminalPort& Port() const noexcept { return FPort; }

  // Parses and executes Text as typed at the console (results echoed by the parser). Errors
  // propagate; a silent abort propagates too, with AbortCause telling why, and leaves no abort
  // request behind.
  void Submit(const std::string& Text);
  // Loads a knowledge file (LoadFromFile) without the echo of its constructs and results when
  // the engine is a TTerminalEngine. Errors propagate as from Submit.
  void Load(const std::string& FileName);
  // Runs a batch file line by line (the engine's Batch). Errors propagate as from Submit.
  void Batch(const std::string& FileName);

  // Why the silent abort that ended the last Submit, Load or Batch happened; acNone when none did.
  TAbortCause AbortCause() const noexcept { return FAbortCause; }

  // The last text printed to the console, right-trimmed (its last line on a terminal): the
  // prompt of read requests.
  const std::string& LastOutputLine() const noexcept { return FLastOutputLine; }
  // The output written since the last line feed: text still standing on the terminal's current
  // line.
  const std::string& OpenLine() const noexcept { return FOpenLine; }
  // Ends the open output line, if any, so that what follows starts on a line of its own.
  void EndOpenLine();

  // How many lines the read requests have taken from the terminal so far.
  int LinesRead() const noexcept { return FLinesRead; }

  // The handlers of the engine's console events.
  void PrintOut(const std::string& OutID, const std::string& Text);
  // A line typed at the terminal after the read prompt. Ctrl-C at the prompt or the end of the
  // input raises the silent abort, which ends the command that asked.
  std::string ReadLine(const std::string& InID);
  // The same, read as a value (the engine's ParseValue) and made a token.
  IStreamToken ReadToken(const std::string& InID);

 private:
  // Runs one command: the abort state is fresh before it, and a silent abort that ends it gets
  // its cause.
  template <class TCommand>
  void Command(TCommand&& Run);
  // A line typed after the read prompt: the open line itself (written over, so that it stands
  // as the prompt), else the last output line's last line and a blank.
  std::string AskLine();

  TInferenceEngine& FEngine;
  TTerminalPort& FPort;
  TPrintOutEvent FSavedPrintOut;
  TReadLineEvent FSavedReadLine;
  TReadTokenEvent FSavedReadToken;
  std::string FLastOutputLine;
  std::string FOpenLine;
  bool FAfterCR = false;  // the last text ended in CR: an LF opening the next one goes with it
  TAbortCause FAbortCause = acNone;
  bool FReadCancelled = false;
  bool FInputEnded = false;
  int FLinesRead = 0;
};

// A message of the engine as lines for the terminal: CR LF and lone CRs become line breaks,
// trailing line breaks go.
std::string TerminalText(std::string_view Message);

}  // namespace norvale
