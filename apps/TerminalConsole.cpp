#include "apps/TerminalConsole.h"

#include <utility>

#include "platform/Exception.h"

namespace norvale {

namespace {

bool IsBlank(char C) { return static_cast<unsigned char>(C) <= 0x20; }

// Text without the blanks and line breaks at its end.
std::string_view TrimRight(std::string_view Text) {
  while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
  return Text;
}

// The text after the last line break.
std::string_view LastLine(std::string_view Text) {
  const size_t Break = Text.find_last_of("\r\n");
  return Break == std::string_view::npos ? Text : Text.substr(Break + 1);
}

}  // namespace

std::string TerminalText(std::string_view Message) {
  std::string Out;
  Out.reserve(Message.size());
  for (size_t I = 0; I < Message.size(); ++I) {
    const char C = Message[I];
    if (C == '\r') {
      Out += '\n';
      if (I + 1 < Message.size() && Message[I + 1] == '\n') ++I;
    } else {
      Out += C;
    }
  }
  while (!Out.empty() && Out.back() == '\n') Out.pop_back();
  return Out;
}

TTerminalConsole::TTerminalConsole(TInferenceEngine& Engine, TTerminalPort& Port)
    : FEngine(Engine), FPort(Port) {
  FSavedPrintOut.Swap(Engine.OnPrintOut);
  FSavedReadLine.Swap(Engine.OnReadLine);
  FSavedReadToken.Swap(Engine.OnReadToken);
  Engine.OnPrintOut = [this](TObject*, const std::string& OutID, const std::string& Text) {
    PrintOut(OutID, Text);
  };
  Engine.OnReadLine = [this](TObject*, const std::string& InID, std::string& Text) {
    Text = ReadLine(InID);
  };
  Engine.OnReadToken = [this](TObject*, const std::string& InID, IStreamToken& Token) {
    Token = ReadToken(InID);
  };
}

TTerminalConsole::~TTerminalConsole() {
  FEngine.OnPrintOut.Swap(FSavedPrintOut);
  FEngine.OnReadLine.Swap(FSavedReadLine);
  FEngine.OnReadToken.Swap(FSavedReadToken);
}

template <class TCommand>
void TTerminalConsole::Command(TCommand&& Run) {
  FAbortCause = acNone;
  FReadCancelled = FInputEnded = false;
  try {
    Run();
  } catch (const EAbort&) {
    if (FReadCancelled) {
      FAbortCause = FInputEnded ? acInputEnded : acInterrupt;
    } else if (FPort.TakeInterrupt()) {
      FAbortCause = acInterrupt;
      // The terminal shows ^C where the key was pressed; what follows starts below it.
      if (FPort.Interactive()) {
        FOpenLine.clear();
        FPort.Write("\n");
      }
    } else {
      FAbortCause = acExit;
    }
    FEngine.ClearAbortRequest();
    throw;
  }
}

void TTerminalConsole::Submit(const std::string& Text) {
  Command([&] { FEngine.Parse(Text, true); });
}

void TTerminalConsole::Load(const std::string& FileName) {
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

void TTerminalConsole::EndOpenLine() {
  if (FOpenLine.empty()) return;
  FOpenLine.clear();
  FPort.Write("\n");
}

void TTerminalConsole::PrintOut(const std::string& OutID, const std::string& Text) {
  (void)OutID;  // every stream that reaches the console is shown alike
  FLastOutputLine = std::string(LastLine(TrimRight(Text)));
  std::string Out;
  Out.reserve(Text.size());
  for (const char C : Text) {
    if (C == '\n' && FAfterCR) {
      FAfterCR = false;
      continue;
    }
    FAfterCR = C == '\r';
    Out += FAfterCR ? '\n' : C;
  }
  const size_t Break = Out.rfind('\n');
  if (Break == std::string::npos)
    FOpenLine += Out;
  else
    FOpenLine.assign(Out, Break + 1);
  FPort.Write(Out);
}

std::string TTerminalConsole::AskLine() {
  const bool ReplacesOpenLine = !FOpenLine.empty();
  std::string Prompt = FOpenLine;
  if (!ReplacesOpenLine && !FLastOutputLine.empty()) Prompt = FLastOutputLine + " ";
  std::string Line;
  const TInputResult Read = FPort.ReadInput(Prompt, Line, ReplacesOpenLine);
  // An interactive terminal's line ends with the answer (Enter, or the end of a cancelled one).
  if (FPort.Interactive()) FOpenLine.clear();
  switch (Read) {
    case irLine:
      ++FLinesRead;
      break;
    case irInterrupted:
      FReadCancelled = true;
      throw EAbort();
    case irEnd:
      FReadCancelled = true;
      FInputEnded = true;
      throw EAbort();
  }
  return Line;
}

std::string TTerminalConsole::ReadLine(const std::string& InID) {
  (void)InID;  // every name that reaches the console reads from the terminal
  return AskLine();
}

IStreamToken TTerminalConsole::ReadToken(const std::string& InID) {
  (void)InID;
  const std::string Line = AskLine();
  IStreamToken Token = NewRef<TIEStreamToken>();
  Token->SetValue(FEngine.ParseValue(Line));
  return Token;
}

}  // namespace norvale
