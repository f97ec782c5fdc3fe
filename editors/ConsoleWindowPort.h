// What the console needs of a window, whatever draws it: the seam between the console's logic
// (TIEConsoleDlg, ConsoleEditorForm.h) and a front end (a window of a GUI toolkit, a terminal).
//
// The logic keeps the state (the output lines, the entries of the four views, each action's
// enabled and visible flags, the search text) and tells the port every change, so a front end
// only draws. A front end calls back into the logic for what the user does: TIEConsoleDlg::Submit
// (the submit button, Enter in the input box), ExecuteAction (a menu item, a tool button or a
// shortcut), Find (the find dialog's find request) and WindowClosed (the window was closed by
// the user, by the window manager or by ending a modal run).
//
// Positions in the output text are byte offsets into TIEConsoleDlg::OutputText(): the output
// lines joined by NewLineString (CR LF), without a line break after the last one. A front end
// whose text control counts otherwise converts.
//
// Operations a front end may leave alone have a default here: a front end that lists the output
// lines and asks for read requests on a line of its own overrides the pure ones (output, input
// text, the text prompt, the message box, showing and closing) and nothing more. A terminal,
// which shows printed text as it comes, also overrides OutputRaw.
#pragma once

#include <string>

#include "engine/core/IEConsts.h"

namespace norvale {

// How a modal run of a window ended.
enum TModalResult { mrNone, mrOk, mrCancel };
NORVALE_ENUM(TModalResult, "mrNone", "mrOk", "mrCancel")

// The console's actions, in menu order.
enum TConsoleAction {
  caFileNew,
  caFileOpen,
  caFileSave,
  caFileSaveAs,
  caFileExit,
  caEditCut,
  caEditCopy,
  caEditPaste,
  caEditClearWindow,
  caEditFind,
  caEditFindAgain,
  caEditTypes,
  caEditFacts,
  caEditFactTemplates,
  caEditRules,
  caIEReset,
  caIERun,
  caIEStep
};
inline constexpr int ConsoleActionCount = caIEStep + 1;
NORVALE_ENUM(TConsoleAction, "caFileNew", "caFileOpen", "caFileSave", "caFileSaveAs", "caFileExit",
             "caEditCut", "caEditCopy", "caEditPaste", "caEditClearWindow", "caEditFind",
             "caEditFindAgain", "caEditTypes", "caEditFacts", "caEditFactTemplates", "caEditRules",
             "caIEReset", "caIERun", "caIEStep")

// The console's menus.
enum TConsoleMenu { cmFile, cmEdit, cmEngine };
NORVALE_ENUM(TConsoleMenu, "cmFile", "cmEdit", "cmEngine")

// What a front end shows for an action: its component name, caption (with "&" before the
// accelerator letter), shortcut (as "Ctrl+Alt+R"; empty when none), hint, menu, and the bit of
// TValidActions that offers it (Gated false for the actions that are always offered).
struct TConsoleActionInfo {
  const char* Name;
  const char* Caption;
  const char* ShortCut;
  const char* Hint;
  TConsoleMenu Menu;
  bool Gated;
  TValidAction Gate;
};
const TConsoleActionInfo& ConsoleActionInfo(TConsoleAction Action);
// The menu captions: "&File", "&Edit", "E&ngine".
const char* ConsoleMenuCaption(TConsoleMenu Menu);
// The view panels' titles, top to bottom: "&Agenda", "Fa&cts", "Fact &Templates", "&Rules".
const char* ConsoleViewCaption(TValidView View);

struct TConsoleActionState {
  bool Enabled = true;
  bool Visible = true;
};

// A file-open or file-save dialog: the filter ("Caption|patterns|Caption|patterns..."), the
// default extension, the name shown first, and whether saving asks before overwriting a file.
struct TFileDialogOptions {
  std::string Filter;
  std::string DefaultExt;
  std::string FileName;
  bool OverwritePrompt = false;
};

// The layout of the views column: whether the column (and its splitter) shows, and for each
// view, in TValidView order from top to bottom, whether its panel shows, the height to give it,
// and whether it takes the space the others leave (exactly one shown panel does).
struct TViewPanelLayout {
  bool Visible = true;
  int Height = 0;
  bool Fill = false;
};
struct TViewLayout {
  bool ColumnVisible = true;
  TViewPanelLayout Panels[4];
};

class TConsoleWindowPort {
 public:
  virtual ~TConsoleWindowPort() = default;

  // --- the window ---
  virtual void SetCaption(const std::string& Caption) { (void)Caption; }
  // Shows the window and runs it until it is closed; mrOk when the user confirmed. The logic is
  // called back from inside (Submit, ExecuteAction, ...). Closing (Close) ends the run.
  virtual TModalResult ShowModal() = 0;
  // Shows the window and returns at once.
  virtual void Show() = 0;
  // Closes the window: ends a modal run with mrCancel, hides a window shown with Show. The
  // logic calls it for the Exit action; it does the closing work itself, so a front end need not
  // call WindowClosed for a close it was asked for.
  virtual void Close() = 0;
  // The OK and Cancel buttons show exactly in dialog mode.
  virtual void SetDialogButtonsVisible(bool Visible) { (void)Visible; }

  // --- the input box ---
  // The whole input, lines joined by line breaks (CR LF, LF or CR).
  virtual std::string InputText() = 0;
  // Selects the whole input, so that the next typing replaces it.
  virtual void SelectAllInput() {}

  // --- the output area (read-only lines) ---
  // A printout of the engine as it was printed (OutID its stream name, Text with its line ends
  // and blanks), told before the console records it as an output line. A front end that shows
  // printed text as it comes writes it here, so that a printout without a line end leaves the
  // line open for the next one, and shows no OutputAdd lines. The default does nothing.
  virtual void OutputRaw(const std::string& OutID, const std::string& Text) {
    (void)OutID, (void)Text;
  }
  // One output line: a printout right-trimmed, an echoed input line or a read request's answer.
  virtual void OutputAdd(const std::string& Line) = 0;
  virtual void OutputClear() = 0;
  virtual void OutputFocus() {}
  // The selection of the output text (see the positions above); Length 0 when nothing is
  // selected. The defaults keep what SetOutputSelection set last; a control whose selection the
  // user changes reports its own.
  virtual void OutputSelection(size_t& Start, size_t& Length) {
    Start = FSelStart;
    Length = FSelLength;
  }
  virtual void SetOutputSelection(size_t Start, size_t Length) {
    FSelStart = Start;
    FSelLength = Length;
  }

  // --- the four views (lists of entries, in TValidView order) ---
  virtual void ViewInsert(TValidView View, int Index, const std::string& Text) {
    (void)View, (void)Index, (void)Text;
  }
  virtual void ViewDelete(TValidView View, int Index) { (void)View, (void)Index; }
  virtual void ViewClear(TValidView View) { (void)View; }
  // Around a refill of a whole view: a list control may defer drawing until EndUpdate.
  virtual void ViewBeginUpdate(TValidView View) { (void)View; }
  virtual void ViewEndUpdate(TValidView View) { (void)View; }
  // The current height of a view's panel (asked when the window is made and before a change of
  // the shown views while all four show).
  virtual int ViewHeight(TValidView View) {
    (void)View;
    return 0;
  }
  virtual void LayoutViews(const TViewLayout& Layout) { (void)Layout; }

  // --- actions and menus ---
  virtual void ActionChanged(TConsoleAction Action, const TConsoleActionState& State) {
    (void)Action, (void)State;
  }
  virtual void MenuVisibleChanged(TConsoleMenu Menu, bool Visible) { (void)Menu, (void)Visible; }
  // The clipboard operations on whichever text area has the focus.
  virtual void ClipboardCut() {}
  virtual void ClipboardCopy() {}
  virtual void ClipboardPaste() {}

  // --- prompts and dialogs ---
  // A modal text prompt: Caption ("Enter line:", "Enter token:"), the Prompt text above the
  // edit box and Value as its editable value; true on OK (Value then holds the text entered).
  virtual bool InputQuery(const std::string& Caption, const std::string& Prompt,
                          std::string& Value) = 0;
  // An information message with an OK button.
  virtual void ShowMessage(const std::string& Text) = 0;
  // The file dialogs; true when the user chose a file (FileName then holds its name).
  virtual bool OpenFileDialog(const TFileDialogOptions& Options, std::string& FileName) {
    (void)Options, (void)FileName;
    return false;
  }
  virtual bool SaveFileDialog(const TFileDialogOptions& Options, std::string& FileName) {
    (void)Options, (void)FileName;
    return false;
  }
  // Opens the find dialog with the text and option searched last. The dialog reports each find
  // request with TIEConsoleDlg::Find(Text, MatchCase).
  virtual void ShowFindDialog(const std::string& Text, bool MatchCase) {
    (void)Text, (void)MatchCase;
  }

 private:
  size_t FSelStart = 0;
  size_t FSelLength = 0;
};

}  // namespace norvale
