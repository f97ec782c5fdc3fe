/*
 * Puts the console logic (TIEConsoleDlg) on a terminal port. TTerminalConsole creates the logic
 * with a factory that builds the TTerminalWindow and keeps a pointer to it. Submit, Load and Batch
 * each begin with BeginCommand, and a silent abort goes to Aborted, which sets the cause from the
 * window's last read and the port's pending interrupt. The window tracks the open output line so
 * that read requests can prompt with it.
 */
#include "apps/TerminalConsole.h"

#include <memory>
#include <utility>

#include "platform/Exception.h"
#include "platform/TypeInfo.h"

namespace norvale {

namespace {

// The text after the last line break.
std::string_view LastLine(std::string_view Text) {
  // Either break counts: "a\r\nb" and "a\rb" both give "b", and text without a break comes back
  // whole.
  const size_t Break = Text.find_last_of("\r\n");
  return Break == std::string_view::npos ? Text : Text.substr(Break + 1);
}

// The console logic makes an engine of the program engine's own class.
const bool TerminalEngineRegistered =
    (RegisterClass<TTerminalEngine, TInferenceEngine>("TTerminalEngine"), true);

}  // namespace

std::string TerminalText(std::string_view Message) {
  std::string Out;
  Out.reserve(Message.size());
  for (size_t I = 0; I < Message.size(); ++I) {
    const char C = Message[I];
    if (C == '\r') {
      Out += '\n';
      // A CR LF pair gives one line feed, so "x\r\ny" becomes "x\ny".
      if (I + 1 < Message.size() && Message[I + 1] == '\n') ++I;
    } else {
      Out += C;
    }
  }
  while (!Out.empty() && Out.back() == '\n') Out.pop_back();
  return Out;
}

// --- the window ---------------------------------------------------------------------------------

void TTerminalWindow::OutputRaw(const std::string& OutID, const std::string& Text) {
  (void)OutID;  // every stream that reaches the console is shown alike
  std::string Out;
  Out.reserve(Text.size());
  for (const char C : Text) {
    // FAfterCR carries over between calls, so a CR that ends one printout and an LF that opens the
    // next still make one line feed.
    if (C == '\n' && FAfterCR) {
      FAfterCR = false;
      continue;
    }
    FAfterCR = C == '\r';
    Out += FAfterCR ? '\n' : C;
  }
  // Only the text after the last line feed stays open. Writing "a\nbc" leaves "bc", and a
  // following "d" without a break appends to it, giving "bcd".
  const size_t Break = Out.rfind('\n');
  if (Break == std::string::npos)
    FOpenLine += Out;
  else
    FOpenLine.assign(Out, Break + 1);
  FPort.Write(Out);
}

bool TTerminalWindow::InputQuery(const std::string& Caption, const std::string& Prompt,
                                 std::string& Value) {
  (void)Caption;  // a line and a token are asked for alike
  // With an open line, the port writes the prompt over that line. Otherwise the prompt's last line
  // and a blank are shown, so "Answer:\nName?" shows "Name? ".
  const bool ReplacesOpenLine = !FOpenLine.empty();
  std::string Shown = FOpenLine;
  if (!ReplacesOpenLine) {
    Shown = LastLine(Prompt);
    if (!Shown.empty()) Shown += ' ';
  }
  std::string Line;
  FLastRead = FPort.ReadInput(Shown, Line, ReplacesOpenLine);
  // An interactive terminal's line ends with the answer (Enter, or the end of a cancelled one).
  if (FPort.Interactive()) FOpenLine.clear();
  // Failed reads are not counted, and FLastRead keeps irInterrupted or irEnd so that Aborted can
  // tell Ctrl-C from the end of the input.
  if (FLastRead != irLine) return false;
  ++FLinesRead;
  Value = std::move(Line);
  return true;
}

void TTerminalWindow::ShowMessage(const std::string& Text) {
  EndOpenLine();
  FPort.Write(TerminalText(Text) + "\n");
}

void TTerminalWindow::EndOpenLine() {
  if (FOpenLine.empty()) return;
  NewLine();
}

void TTerminalWindow::NewLine() {
  FOpenLine.clear();
  FPort.Write("\n");
}

// --- the console --------------------------------------------------------------------------------

TTerminalConsole::TTerminalConsole(TInferenceEngine& Engine, TTerminalPort& Port)
    : FEngine(Engine), FPort(Port) {
  // The logic owns the returned window, and FWindow points at it only once the logic has called
  // this factory.
  FLogic = NewObject<TIEConsoleDlg>(nullptr, &Engine, false, [this](TIEConsoleDlg&) {
    auto Window = std::make_unique<TTerminalWindow>(FPort);
    FWindow = Window.get();
    return Window;
  });
  FLogic->SetTrackHiddenAgenda(false);
  FLogic->SetValidViews({});
  FLogic->SetEchoInput(false);
  FLogic->SetInputCursor("");
  FLogic->SetInputLineBreak("\n");
  FLogic->SetKeepOutput(false);
  FLogic->Show();
}

TTerminalConsole::~TTerminalConsole() { Free(FLogic); }

std::string TTerminalConsole::LastOutputLine() const {
  return std::string(LastLine(FLogic->LastOutputLine()));
}

void TTerminalConsole::BeginCommand() {
  FAbortCause = acNone;
  FWindow->ForgetLastRead();
}

// When no read was cancelled, a pending Ctrl-C means interrupt, and any other abort is taken as
// the exit command.
void TTerminalConsole::Aborted(bool ReadCancelled) {
  if (ReadCancelled) {
    FAbortCause = FWindow->LastRead() == irEnd ? acInputEnded : acInterrupt;
  } else if (FPort.TakeInterrupt()) {
    FAbortCause = acInterrupt;
    // The terminal shows ^C where the key was pressed; what follows starts below it.
    if (FPort.Interactive()) FWindow->NewLine();
  } else {
    FAbortCause = acExit;
  }
  FEngine.ClearAbortRequest();
  throw EAbort();
}

template <class TCommand>
void TTerminalConsole::Command(TCommand&& Run) {
  BeginCommand();
  try {
    Run();
  } catch (const EAbort&) {
    // A last read other than irLine means the abort came from a read request that was given up.
    Aborted(FWindow->LastRead() != irLine);
  }
}

void TTerminalConsole::Submit(const std::string& Text) {
  BeginCommand();
  FLogic->SubmitText(Text);
  // Aborted never returns, so the first two cases end with its throw. Completed and failed
  // commands return normally.
  switch (FLogic->LastCommandEnd()) {
    case ceReadCancelled:
      Aborted(true);
    case ceAborted:
      Aborted(false);
    case ceCompleted:
    case ceFailed:
      break;
  }
}

void TTerminalConsole::Load(const std::string& FileName) {
  // Echo is turned off only for a TTerminalEngine, and the guard restores the previous setting
  // however Load leaves.
  auto* Engine = dynamic_cast<TTerminalEngine*>(&FEngine);
  const bool Echo = Engine && Engine->EchoResults();
  if (Engine) Engine->SetEchoResults(false);
  struct TRestoreEcho {
    TTerminalEngine* Engine;
    bool Echo;
    ~TRestoreEcho() {
      if (Engine) Engine->SetEchoResults(Echo);
    }
  } RestoreEcho{Engine, Echo};
  Command([&] { FEngine.LoadFromFile(FileName); });
}

void TTerminalConsole::Batch(const std::string& FileName) {
  Command([&] { FEngine.Batch(FileName); });
}

}  // namespace norvale
