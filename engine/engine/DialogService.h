// The dialogs the knowledge language can show (input-box, input-query, message-dlg,
// show-message). The engine has no windows of its own: it asks through a dialog service, which a
// host with a GUI toolkit replaces by its own (TInferenceEngine::SetDialogs). Without one, the
// console service asks on the engine's console.
#pragma once

#include <string>

#include "platform/Classes.h"
#include "platform/TypeInfo.h"

namespace norvale {

class TInferenceEngine;

// The kinds of message dialog.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
NORVALE_ENUM(TMsgDlgType, "mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom")

// The buttons of a message dialog.
enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
NORVALE_ENUM(TMsgDlgBtn, "mbYes", "mbNo", "mbOK", "mbCancel", "mbAbort", "mbRetry", "mbIgnore",
             "mbAll", "mbNoToAll", "mbYesToAll", "mbHelp")
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// The answer of a modal dialog: the button that closed it (mrNone when none did).
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

// The modal result a button gives; mrNone for mbHelp, which closes nothing.
TModalResult ButtonResult(TMsgDlgBtn Button) noexcept;

// What the dialog functions need of a GUI toolkit. Each call is modal: it returns once the user
// has answered. Engine is the engine whose knowledge asks.
class IDialogService {
 public:
  virtual ~IDialogService() = default;
  // The text entered, or Default when the user cancels.
  virtual std::string InputBox(TInferenceEngine& Engine, const std::string& Caption,
                               const std::string& Prompt, const std::string& Default) = 0;
  // Value comes in as the initial text of the edit field and goes out as the text entered; true
  // for OK, false for Cancel.
  virtual bool InputQuery(TInferenceEngine& Engine, const std::string& Caption,
                          const std::string& Prompt, std::string& Value) = 0;
  // The modal result of the button the user chose.
  virtual TModalResult MessageDlg(TInferenceEngine& Engine, const std::string& Message,
                                  TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpContext) = 0;
  // A message with an OK button.
  virtual void ShowMessage(TInferenceEngine& Engine, const std::string& Message) = 0;
};

// The service of an engine without a GUI: the dialogs are asked on the console ("t"). A prompt is
// printed and the answer is one line read with the engine's ReadLine, so that batch input and the
// host's OnReadLine answer it. With nothing to read from (no batch input and no OnReadLine) each
// dialog answers as one closed by its window's close box: InputBox the default, InputQuery Cancel,
// MessageDlg mrCancel.
//
// InputBox and InputQuery print "<caption>: <prompt> [<default>] " (parts that are empty left out)
// and take an empty line for the default. MessageDlg prints the message and the buttons, as
// "Save? [Yes, No] ", and takes a button's name, with or without its "mb" and in any case ("yes",
// "mbYes", "ok"); a line that names none of the dialog's buttons, or only Help, answers mrCancel.
// ShowMessage prints the message and its line end and reads nothing.
class TConsoleDialogService : public IDialogService {
 public:
  // The one instance every engine without a service of its own uses.
  static TConsoleDialogService& Instance();

  std::string InputBox(TInferenceEngine& Engine, const std::string& Caption,
                       const std::string& Prompt, const std::string& Default) override;
  bool InputQuery(TInferenceEngine& Engine, const std::string& Caption, const std::string& Prompt,
                  std::string& Value) override;
  TModalResult MessageDlg(TInferenceEngine& Engine, const std::string& Message, TMsgDlgType DlgType,
                          TMsgDlgButtons Buttons, int HelpContext) override;
  void ShowMessage(TInferenceEngine& Engine, const std::string& Message) override;

 protected:
  // Whether anything answers the console's reads: batch input or OnReadLine.
  virtual bool CanAsk(TInferenceEngine& Engine) const;
  // Prints Prompt on the console and reads the answer line.
  virtual std::string Ask(TInferenceEngine& Engine, const std::string& Prompt);
};

// The service Engine's dialogs go through: its own when it has one, else the console service.
IDialogService& DialogsOf(TInferenceEngine& Engine);

}  // namespace norvale
