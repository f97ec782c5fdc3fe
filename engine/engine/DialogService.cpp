/*
 * Turns each dialog into a console prompt and one line read through the engine, for engines with
 * no dialog service of their own (DialogsOf falls back here). InputBox goes through InputQuery.
 * InputQuery and MessageDlg first check CanAsk, then call Ask, which prints on console "t" and
 * reads the reply. ButtonResult maps the chosen button to its modal result.
 */
#include "engine/engine/DialogService.h"

#include "engine/core/IEHelpers.h"
#include "engine/engine/InferenceEngine.h"
#include "platform/Format.h"

namespace norvale {

namespace {

// The console.
const std::string ConsoleName = "t";

// "<caption>: <prompt> [<default>] ", the parts that are empty left out.
std::string InputPrompt(const std::string& Caption, const std::string& Prompt,
                        const std::string& Default) {
  std::string Text = Caption;
  if (!Caption.empty() && !Prompt.empty()) Text += ": ";
  Text += Prompt;
  // Example: Caption "Name", Prompt "Age", Default "30" gives "Name: Age [30] ". With only Default
  // "30" it gives "[30] ".
  if (!Default.empty()) Text += (Text.empty() ? "[" : " [") + Default + "]";
  // With all three parts empty the prompt stays empty, so Ask prints nothing.
  return Text.empty() ? Text : Text + " ";
}

}  // namespace

TModalResult ButtonResult(TMsgDlgBtn Button) noexcept {
  switch (Button) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
    case mbAbort:
      return mrAbort;
    case mbRetry:
      return mrRetry;
    case mbIgnore:
      return mrIgnore;
    case mbAll:
      return mrAll;
    case mbNoToAll:
      return mrNoToAll;
    case mbYesToAll:
      return mrYesToAll;
    case mbHelp:
      break;
  }
  return mrNone;
}

TConsoleDialogService& TConsoleDialogService::Instance() {
  // Built on the first call, and shared by every engine that falls back to it.
  static TConsoleDialogService Service;
  return Service;
}

bool TConsoleDialogService::CanAsk(TInferenceEngine& Engine) const {
  return Engine.BatchInput() || Engine.OnReadLine;
}

std::string TConsoleDialogService::Ask(TInferenceEngine& Engine, const std::string& Prompt) {
  if (!Prompt.empty()) Engine.PrintOut(ConsoleName, Prompt);
  return Engine.ReadLine(ConsoleName);
}

std::string TConsoleDialogService::InputBox(TInferenceEngine& Engine, const std::string& Caption,
                                            const std::string& Prompt, const std::string& Default) {
  std::string Value = Default;
  // Value starts as Default, so both an empty reply and a refused query yield Default.
  return InputQuery(Engine, Caption, Prompt, Value) ? Value : Default;
}

bool TConsoleDialogService::InputQuery(TInferenceEngine& Engine, const std::string& Caption,
                                       const std::string& Prompt, std::string& Value) {
  if (!CanAsk(Engine)) return false;
  const std::string Answer = Ask(Engine, InputPrompt(Caption, Prompt, Value));
  // An empty line keeps the incoming value.
  if (!Answer.empty()) Value = Answer;
  return true;
}

TModalResult TConsoleDialogService::MessageDlg(TInferenceEngine& Engine, const std::string& Message,
                                               TMsgDlgType, TMsgDlgButtons Buttons, int) {
  if (!CanAsk(Engine)) return mrCancel;
  const TEnumInfo& Names = TEnumTraits<TMsgDlgBtn>::Info();
  std::string Prompt = Message;
  if (!Buttons.Empty()) {
    if (!Prompt.empty()) Prompt += " ";
    Prompt += SetToString(Names, Buttons.Bits(), ", ", 2, true);
  }
  if (!Prompt.empty()) Prompt += " ";
  // Trimmed so surrounding spaces don't spoil a match.
  const std::string Answer = Trim(Ask(Engine, Prompt));
  for (int I = 0; I < Names.Count(); ++I) {
    // The enum index doubles as the name index, so the names must stay in enum order.
    const auto Button = static_cast<TMsgDlgBtn>(I);
    if (!Buttons.Contains(Button) || Button == mbHelp) continue;
    const std::string& Name = Names.NameOf(I);
    // substr(2) drops the "mb" prefix, so "yes" matches "mbYes".
    if (SameText(Answer, Name) || SameText(Answer, Name.substr(2))) return ButtonResult(Button);
  }
  return mrCancel;
}

void TConsoleDialogService::ShowMessage(TInferenceEngine& Engine, const std::string& Message) {
  // Reads nothing, so it prints even when CanAsk would fail.
  Engine.PrintOut(ConsoleName, Message + NewLineString);
}

IDialogService& DialogsOf(TInferenceEngine& Engine) {
  if (IDialogService* Own = Engine.Dialogs()) return *Own;
  return TConsoleDialogService::Instance();
}

}  // namespace norvale
