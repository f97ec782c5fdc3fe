// The dialog functions of the miscellaneous package, shown through the engine's dialog service.
#include <string>

#include "engine/core/IEHelpers.h"
#include "engine/engine/DialogService.h"
#include "engine/packages/MiscPackage.h"
#include "engine/packages/PackageSupport.h"

namespace norvale {

namespace {

using namespace packages;

// These strings are only handed to Describe as each dialog function's comment; editing them
// changes the described text, not the behaviour.
constexpr const char* SInputBoxComment =
    "Displays an input dialog box that enables the user to enter a string and returns the string "
    "(or <default-string> if user cancelled)";
constexpr const char* SInputQueryComment =
    "Displays an input dialog box that enables the user to enter a string.  The string value "
    "entered by the user is returned if the user clicks OK, otherwise FALSE is returned";
constexpr const char* SMessageDlgComment =
    "Displays a message box and returns a string value of the button the user selected.  The "
    "<string-set-expression> is a string containing the set representation of any combination of "
    "mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mnNoToAll, mbYesToAll, and "
    "mbHelp (for example, \"[mbYes, mbNo, mbCancel]\").  The function returns a symbol "
    "representing the button pressed: mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, "
    "mrAll, mrNoToAll, or mrYesToAll.  The <integer-expression> argument specifies the context ID "
    "for the help topic that should appear when the user clicks the help button or presses F1 "
    "while the dialog is displayed";
constexpr const char* SShowMessageComment = "Displays a message box with an OK button";

// Shared by input-box and input-query, which both register 0 to 3 arguments, so every part of this
// synopsis is optional.
constexpr const char* SInputSynopsis = " [<caption-string> [<prompt-string> [<default-string>]]]";
constexpr const char* SMessageDlgSynopsis =
    " <string-expression> mtWarning|mtError|mtInformation|mtConfirmation|mtCustom "
    "<string-set-expression> [<integer-expression>]";

// Format of the error message-dlg raises when its second argument names no TMsgDlgType member; %s
// receives the name as given.
constexpr const char* SInvalidDialogType = "Invalid dialog type: %s";

// The symbols of the modal results 1 to 10; any other result is mrHelp.
constexpr const char* ResultNames[] = {"mrOk",  "mrCancel", "mrAbort", "mrRetry",   "mrIgnore",
                                       "mrYes", "mrNo",     "mrAll",   "mrNoToAll", "mrYesToAll"};

// The index is the offset from mrOk, so mrOk through mrYesToAll must stay consecutive and in the
// order of ResultNames: mrOk gives index 0, "mrOk", and mrYesToAll gives mrYesToAll minus mrOk,
// which must be 9.
IIEValue ResultSymbol(TModalResult Result) {
  if (Result >= mrOk && Result <= mrYesToAll) return NewAtom(ResultNames[Result - mrOk]);
  return NewAtom("mrHelp");
}

// Argument Index as text, or "" when the call has fewer arguments.
std::string TextArgument(const IFunCall& FunCall, int Index, TIEContext& Context) {
  // The count is checked first, so an omitted optional argument yields an empty string instead of
  // an Argument call past the given arguments.
  return FunCall->GetArgumentCount() > Index ? Argument(FunCall, Index, &Context)->AsString()
                                             : std::string();
}

// The caption, prompt and default of input-box and input-query.
struct TInputArguments {
  std::string Caption, Prompt, Default;
};

// Positions 0, 1 and 2 are read in order, so the arguments are evaluated left to right; with one
// argument, Prompt and Default are empty.
TInputArguments InputArguments(const IFunCall& FunCall, TIEContext& Context) {
  TInputArguments A;
  A.Caption = TextArgument(FunCall, 0, Context);
  A.Prompt = TextArgument(FunCall, 1, Context);
  A.Default = TextArgument(FunCall, 2, Context);
  return A;
}

}  // namespace

void TInputBoxFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "input-box", SInputBoxComment, SInputSynopsis, 0, 3);
}

void TInputBoxFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TInferenceEngine& Engine = EngineOf(&C);
  const TInputArguments A = InputArguments(FunCall, C);
  // Whatever text the service returns becomes a string value; this function does not itself tell
  // OK from cancel.
  Result = NewString(DialogsOf(Engine).InputBox(Engine, A.Caption, A.Prompt, A.Default));
}

void TInputQueryFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "input-query", SInputQueryComment, SInputSynopsis, 0, 3);
}

void TInputQueryFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TInferenceEngine& Engine = EngineOf(&C);
  const TInputArguments A = InputArguments(FunCall, C);
  // Value starts as the default, and the text left in Value after InputQuery returns becomes the
  // result when Ok is true.
  std::string Value = A.Default;
  const bool Ok = DialogsOf(Engine).InputQuery(Engine, A.Caption, A.Prompt, Value);
  // Cancelling yields FALSE, not a string, so a caller can tell a cancel from an empty entry.
  Result = Ok ? NewString(Value) : FCFalse;
}

void TMessageDlgFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "message-dlg", SMessageDlgComment, SMessageDlgSynopsis, 3, 4);
}

void TMessageDlgFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TInferenceEngine& Engine = EngineOf(&C);
  const std::string Message = Argument(FunCall, 0, &C)->AsString();
  const std::string TypeName = Argument(FunCall, 1, &C)->AsString();
  // A name outside TMsgDlgType gives a negative ordinal and raises before any dialog is shown.
  const int Type = TEnumTraits<TMsgDlgType>::Info().OrdinalOf(TypeName);
  if (Type < 0) RaiseIE(SInvalidDialogType, {TypeName});
  // The third argument is set text such as "[mbYes, mbNo]", read against the names of TMsgDlgBtn
  // and turned into the button bits.
  const TMsgDlgButtons Buttons = TMsgDlgButtons::FromBits(
      StringToSet(Argument(FunCall, 2, &C)->AsString(), TEnumTraits<TMsgDlgBtn>::Info(), ""));
  const int32_t HelpContext =
      FunCall->GetArgumentCount() > 3 ? Argument(FunCall, 3, &C)->AsInteger() : 0;
  Result = ResultSymbol(DialogsOf(Engine).MessageDlg(
      Engine, Message, static_cast<TMsgDlgType>(Type), Buttons, HelpContext));
}

void TShowMessageFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "show-message", SShowMessageComment, " <string-expression> ", 1, 1);
}

void TShowMessageFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TInferenceEngine& Engine = EngineOf(&C);
  // The message is shown, then TRUE is returned; the function has no value of its own.
  DialogsOf(Engine).ShowMessage(Engine, Argument(FunCall, 0, &C)->AsString());
  Result = FCTrue;
}

}  // namespace norvale
