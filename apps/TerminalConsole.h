// The norvale program's console: the editors library's console logic (TIEConsoleDlg) drawn on a
// terminal. The logic works in window mode on the program's engine: its handlers stand in front
// of the engine's own while the console lives. Text the user submits goes to the engine through
// the logic, the engine's printed text reaches the terminal as it was printed (with plain line
// feeds), and the engine's read requests are answered from the terminal.
//
// TTerminalPort is what the console needs of a terminal (an interactive line editor, or plain
// streams for piped input and tests); TTerminalWindow is the logic's window on such a terminal;
// TTerminalConsole puts the two together for the program and tells why a command ended.
#pragma once

#include <string>
#include <string_view>

#include "editors/ConsoleEditorForm.h"
#include "engine/engine/InferenceEngine.h"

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

// An engine for the program (registered as "TTerminalEngine", so that the console logic's engine
// made after it is one too): it can leave out the echo of results and constructs that the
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

// The console logic's window on a terminal. Printed text is written as it comes, so a printout
// without a line end leaves the line open; the logic's output lines are not shown (they repeat
// the printed text, and a read request's answer already stands where it was typed). Read
// requests are asked on the terminal's current line. The terminal has no caption, views, menus,
// modal run or input box: the program's session reads the commands and submits them.
class TTerminalWindow : public TConsoleWindowPort {
 public:
  explicit TTerminalWindow(TTerminalPort& Port) : FPort(Port) {}

  TModalResult ShowModal() override { return mrNone; }
  void Show() override {}
  void Close() override {}
  std::string InputText() override { return {}; }

  // Writes Text with its line ends (CR LF, a lone CR or LF) as line feeds; a CR LF may be split
  // over two printouts.
  void OutputRaw(const std::string& OutID, const std::string& Text) override;
  void OutputAdd(const std::string& Line) override { (void)Line; }
  void OutputClear() override {}

  // A line typed at the terminal after the read prompt: the open line itself (written over, so
  // that it stands as the prompt), else the last line of Prompt (the logic's last output line)
  // and a blank. False when the user pressed Ctrl-C or the input ended (LastRead tells which).
  bool InputQuery(const std::string& Caption, const std::string& Prompt,
                  std::string& Value) override;
  // Text on lines of its own.
  void ShowMessage(const std::string& Text) override;

  TTerminalPort& Port() const noexcept { return FPort; }
  // The output written since the last line feed: text still standing on the terminal's current
  // line.
  const std::string& OpenLine() const noexcept { return FOpenLine; }
  // Ends the open output line, if any, so that what follows starts on a line of its own.
  void EndOpenLine();
  // Ends the current line whatever stands on it (the terminal's own ^C, say).
  void NewLine();
  // What the last read request got from the terminal; ForgetLastRead sets it to irLine.
  TInputResult LastRead() const noexcept { return FLastRead; }
  void ForgetLastRead() noexcept { FLastRead = irLine; }
  // How many lines the read requests have taken from the terminal so far.
  int LinesRead() const noexcept { return FLinesRead; }

 private:
  TTerminalPort& FPort;
  std::string FOpenLine;
  bool FAfterCR = false;  // the last text ended in CR: an LF opening the next one goes with it
  TInputResult FLastRead = irLine;
  int FLinesRead = 0;
};

class TTerminalConsole {
 public:
  // Opens the console logic in window mode on Engine with a TTerminalWindow on Port: no views
  // (and no agenda entries kept for them), no echo of the input (the terminal shows what was
  // typed), no input cursor, lines of the input joined by line feeds, no output kept.
  // The destructor frees the logic, which gives the engine the handlers it had before. Engine
  // and Port outlive the console.
  TTerminalConsole(TInferenceEngine& Engine, TTerminalPort& Port);
  ~TTerminalConsole();
  TTerminalConsole(const TTerminalConsole&) = delete;
  TTerminalConsole& operator=(const TTerminalConsole&) = delete;

  TInferenceEngine& Engine() const noexcept { return FEngine; }
  TTerminalPort& Port() const noexcept { return FPort; }
  TIEConsoleDlg& Logic() const noexcept { return *FLogic; }
  TTerminalWindow& Window() const noexcept { return *FWindow; }

  // Submits Text to the console logic as typed at the console (results echoed by the parser).
  // Errors propagate; a silent abort propagates too, with AbortCause telling why, and leaves no
  // abort request behind.
  void Submit(const std::string& Text);
  // Loads a knowledge file (LoadFromFile) without the echo of its constructs and results when
  // the engine is a TTerminalEngine. Errors propagate as from Submit.
  void Load(const std::string& FileName);
  // Runs a batch file line by line (the engine's Batch). Errors propagate as from Submit.
  void Batch(const std::string& FileName);

  // Why the silent abort that ended the last Submit, Load or Batch happened; acNone when none did.
  TAbortCause AbortCause() const noexcept { return FAbortCause; }

  // The last line of the last text printed to the console, right-trimmed: what read requests
  // prompt with when no output line is open.
  std::string LastOutputLine() const;
  const std::string& OpenLine() const noexcept { return FWindow->OpenLine(); }
  void EndOpenLine() { FWindow->EndOpenLine(); }
  int LinesRead() const noexcept { return FWindow->LinesRead(); }

 private:
  // Runs a command outside the logic (a load, a batch): a silent abort that ends it gets its
  // cause and propagates.
  template <class TCommand>
  void Command(TCommand&& Run);
  // Makes the abort state fresh before a command.
  void BeginCommand();
  // A silent abort ended the command: its cause is noted (ReadCancelled: a read request was
  // given up), no abort request is left behind, and EAbort is raised.
  [[noreturn]] void Aborted(bool ReadCancelled);

  TInferenceEngine& FEngine;
  TTerminalPort& FPort;
  TIEConsoleDlg* FLogic = nullptr;
  TTerminalWindow* FWindow = nullptr;  // owned by the logic
  TAbortCause FAbortCause = acNone;
};

// A message of the engine as lines for the terminal: CR LF and lone CRs become line breaks,
// trailing line breaks go.
std::string TerminalText(std::string_view Message);

}  // namespace norvale
