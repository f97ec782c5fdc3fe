// The console window's logic: an interactive console on an inference engine. The user types
// commands of the knowledge language, sees the engine's printed output, answers its read
// requests, runs, steps and resets the engine, loads and saves knowledge files and watches four
// live views of it (agenda, facts, fact templates, rules). Everything the user sees goes through
// a TConsoleWindowPort (ConsoleWindowPort.h) that a front end implements.
//
// Two modes:
// - dialog mode: the console works on a private copy of the given engine, made when the console
//   is created; TConsoleDialog (IEDialogs.h) copies it back into the host's engine on OK;
// - window mode: the console works on the given engine itself. Its handlers take the place of
//   the engine's own for the events the console listens to; the engine's own handlers are kept
//   by a holder engine and called after the console's (chaining), and they are given back when
//   the window closes (WindowClosed, Close) or is destroyed.
//
// A front end making a console of its own (a terminal, say) creates one with NewObject and its
// window factory, shows it, and calls Submit or SubmitText for each input:
//
//   auto* Console = NewObject<TIEConsoleDlg>(nullptr, &Engine, false,
//       [&](TIEConsoleDlg&) { return std::make_unique<TTerminalWindow>(Port); });
//   Console->SetTrackHiddenAgenda(false); // no views, and no agenda entries kept for them
//   Console->SetValidViews({});
//   Console->SetEchoInput(false);         // the terminal shows what was typed
//   Console->SetKeepOutput(false);        // and the printed text as it comes (OutputRaw)
//   Console->Show();
//   ... Console->SubmitText(Line); ... Console->LastCommandEnd() ...
//   Free(Console);                        // the engine has its own handlers again
//
// Errors raised by the engine while it parses, runs, resets, loads or saves leave Submit and
// ExecuteAction for the front end to report. The silent abort (EAbort, raised when the user
// cancels a read prompt, an abort is requested or the exit command runs) ends the command and is
// swallowed there; LastCommandEnd tells a front end that wants to know how the command ended.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "editors/ConsoleWindowPort.h"
#include "engine/language/StreamToken.h"
#include "platform/Classes.h"

namespace norvale {

class TInferenceEngine;
class TActivation;
class TRule;
class TFact;
class TFactTemplate;
using IFact = Ref<TFact>;
using IFactTemplate = Ref<TFactTemplate>;
class TDefinedTypesDialog;
class TFactsDialog;
class TFactTemplatesDialog;
class TRulesDialog;
class TIEConsoleDlg;

// Makes the window of a console. Called once, while the console is being created.
using TConsoleWindowFactory =
    std::function<std::unique_ptr<TConsoleWindowPort>(TIEConsoleDlg& Console)>;
// The factory consoles use when they are given none (a front end registers its own at start-up;
// an empty one unregisters). Without any, creating a console fails with EIEException.
void RegisterConsoleWindowFactory(TConsoleWindowFactory Factory);
const TConsoleWindowFactory& RegisteredConsoleWindowFactory();

// How the last command of a console (Submit, SubmitText, ExecuteAction) ended.
enum TCommandEnd {
  ceCompleted,      // it ran to its end (an action that did not run counts so)
  ceFailed,         // it raised an error, which left the call for the front end to report
  ceReadCancelled,  // the silent abort of a read prompt the user cancelled ended it
  ceAborted         // another silent abort ended it: the engine's abort request, the exit command
};
NORVALE_ENUM(TCommandEnd, "ceCompleted", "ceFailed", "ceReadCancelled", "ceAborted")

inline constexpr TValidActions AllValidActions = TValidActions::FromBits(2047);
inline constexpr TValidViews AllValidViews = TValidViews::FromBits(15);

// "Console Editor", the default title.
inline constexpr const char* SConsoleCaption = "Console Editor";
inline constexpr const char* SNoConsoleWindow =
    "No console window is available: register a console window factory";
inline constexpr const char* SSearchNotFound = "Search string '%s' not found";
inline constexpr const char* SEnterLine = "Enter line:";
inline constexpr const char* SEnterToken = "Enter token:";
// The filter and default extension of the open and save dialogs.
inline constexpr const char* SConsoleFileFilter =
    "All Files|*.ie;*.clp|Inference Engine Files (*.ie)|*.ie|CLIPS Files (*.clp)|*.clp|All Files "
    "(*.*)|*.*";
inline constexpr const char* SConsoleDefaultExt = "*.ie";

class TIEConsoleDlg : public TComponent {
 public:
  // The key of a view entry: none (agenda entries go by position), a fact's identifier or the
  // fact-template counter (an integer), or a rule.
  using TViewKey = std::variant<std::monostate, int32_t, const TRule*>;
  struct TViewEntry {
    std::string Text;
    TViewKey Key;
  };

  // Owner frees the console. Engine is the host's engine; Dialog chooses the mode. Factory makes
  // the window (the registered one when empty). The work happens in AfterConstruction: a fresh
  // engine of Engine's own class is made and gets the console's handlers; in dialog mode it
  // becomes the working engine and is assigned from Engine, in window mode it becomes the holder
  // of Engine's handlers and the four views are filled from Engine.
  TIEConsoleDlg(TComponent* Owner, TInferenceEngine* Engine, bool Dialog,
                TConsoleWindowFactory Factory = {});
  ~TIEConsoleDlg() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // --- settings ---
  TValidActions ValidActions() const noexcept { return FValidActions; }
  // Each gated action's visibility follows its bit; the "&File" and "E&ngine" menus show exactly
  // when one of their items does. Nothing happens when the set is unchanged.
  void SetValidActions(TValidActions Value);
  TValidViews ValidViews() const noexcept { return FValidViews; }
  // Lays the views column out and keeps the chosen views tracking the engine (a view chosen
  // again is filled anew). Nothing happens when the set is unchanged.
  void SetValidViews(TValidViews Value);
  // Whether the agenda's entries follow the engine while the agenda view is not chosen (the
  // default). Off, a hidden agenda keeps no entries and is filled anew when chosen: a front end
  // that shows no views turns it off so that a run filling a large agenda does not pay for a
  // list nobody sees. Run and Step follow the engine's agenda either way.
  bool TrackHiddenAgenda() const noexcept { return FTrackHiddenAgenda; }
  void SetTrackHiddenAgenda(bool Value);
  bool Dialog() const noexcept { return FDialog; }
  // The OK and Cancel buttons and the Exit action show exactly in dialog mode. (The engine the
  // console works on was chosen when it was made: this changes what the window offers.)
  void SetDialog(bool Value);
  // A hidden action may still be executed (by its shortcut).
  bool AllowCheats() const noexcept { return FAllowCheats; }
  void SetAllowCheats(bool Value) noexcept { FAllowCheats = Value; }
  bool EchoInput() const noexcept { return FEchoInput; }
  void SetEchoInput(bool Value) noexcept { FEchoInput = Value; }
  // Whether the console keeps its output lines (OutputLines, OutputText and the search run on
  // them); the window is told of every line either way. A front end that shows the printed text
  // itself (OutputRaw) and offers no search turns it off, so that a long session does not pile
  // up its output. Turning it off drops the lines kept so far.
  bool KeepOutput() const noexcept { return FKeepOutput; }
  void SetKeepOutput(bool Value);
  // The line break that joins the lines of a submitted input for the engine: NewLineString
  // (CR LF) by default. A terminal sets "\n", so that a string typed over two lines holds the
  // line feed that was typed.
  const std::string& InputLineBreak() const noexcept { return FInputLineBreak; }
  void SetInputLineBreak(const std::string& Value) { FInputLineBreak = Value; }
  const std::string& InputCursor() const noexcept { return FInputCursor; }
  void SetInputCursor(const std::string& Value) { FInputCursor = Value; }
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& Value);

  // The engine the console works on (the host's in window mode, the private copy in dialog
  // mode); nil once the host's engine is freed in window mode.
  TInferenceEngine* Engine() const noexcept { return FEngine; }
  // In window mode the engine that keeps the host engine's own handlers; nil in dialog mode.
  TInferenceEngine* HolderEngine() const noexcept { return FOnHost ? FFresh : nullptr; }
  TConsoleWindowPort& Window() const noexcept { return *FWindow; }
  TDefinedTypesDialog* DefinedTypesDialog() const noexcept { return FTypesDialog; }
  TFactsDialog* FactsDialog() const noexcept { return FFactsDialog; }
  TFactTemplatesDialog* FactTemplatesDialog() const noexcept { return FTemplatesDialog; }
  TRulesDialog* RulesDialog() const noexcept { return FRulesDialog; }

  // --- showing and closing ---
  TModalResult ShowModal();
  // Shows the window without waiting. A window-mode console closed before takes the host
  // engine's events again and fills its views anew.
  void Show();
  // Closes the window (Close of the port), then does the closing work (WindowClosed).
  void Close();
  // The closing work, for a window closed by other means: in window mode the host's engine gets
  // its own handlers back. Doing it twice does nothing more.
  void WindowClosed();

  // --- input ---
  // Submits the input box's text (the port's InputText).
  void Submit();
  // Echoes Text when EchoInput (the first line after InputCursor and a blank, further lines as
  // they are), parses and executes its lines (joined by InputLineBreak) on the working engine,
  // then selects the whole input box.
  void SubmitText(const std::string& Text);
  // How the last Submit, SubmitText or ExecuteAction ended; ceCompleted before the first.
  TCommandEnd LastCommandEnd() const noexcept { return FLastCommandEnd; }

  // --- output ---
  const std::vector<std::string>& OutputLines() const noexcept { return FOutput; }
  // The output lines joined by CR LF: the text that search positions count in.
  std::string OutputText() const;
  // The last text printed to the console, right-trimmed: the prompt of read requests.
  const std::string& LastOutputLine() const noexcept { return FLastOutputLine; }
  void ClearOutput();

  // --- views ---
  const std::vector<TViewEntry>& ViewEntries(TValidView View) const noexcept {
    return FViews[View];
  }
  // Numbers the fact-template entries; reset to 0 when the templates are cleared.
  int32_t FactTemplateCounter() const noexcept { return FTemplateCounter; }

  // --- actions ---
  const TConsoleActionState& ActionState(TConsoleAction Action) const noexcept {
    return FActions[Action];
  }
  bool MenuVisible(TConsoleMenu Menu) const noexcept { return FMenus[Menu]; }
  // Runs an action as its menu item, tool button or shortcut would. A disabled action does
  // nothing; so does a hidden gated action unless AllowCheats is set. True when it ran.
  bool ExecuteAction(TConsoleAction Action);

  // --- search in the output ---
  // The find dialog's find request: remembers Text and MatchCase for Find Again and searches.
  bool Find(const std::string& Text, bool MatchCase);
  // Searches the output for the remembered text from just after the current selection (from
  // the start when nothing is selected): selects a match and focuses the output, or shows
  // "Search string '<text>' not found". True on a match.
  bool FindText();
  const std::string& FindTextValue() const noexcept { return FFindText; }
  bool FindMatchCase() const noexcept { return FMatchCase; }

  // --- the engine's events, as the console handles them ---
  // Public so that a front end can route a read request of its own through the console.

  // Tells the window the printout as it came (OutputRaw), then adds it right-trimmed to the
  // output; the trimmed text becomes the last output line.
  void IEPrintOut(TObject* Sender, const std::string& OutID, const std::string& Text);
  // A text prompt "Enter line:" showing the last output line; Cancel raises EAbort. The entered
  // text is added to the output and returned in Text.
  void IEReadLine(TObject* Sender, const std::string& InID, std::string& Text);
  // The same with "Enter token:"; Token becomes a new token whose value is the working engine's
  // ParseValue of the entered text.
  void IEReadToken(TObject* Sender, const std::string& InID, IStreamToken& Token);
  void IEAddActivation(TObject* Sender, int Index, TActivation* Activation);
  void IERemoveActivation(TObject* Sender, int Index, TActivation* Activation);
  void IEClear(TObject* Sender);
  void IEAssertion(TObject* Sender, const IFact& Fact);
  void IERetraction(TObject* Sender, const IFact& Fact);
  void IEClearFacts(TObject* Sender);
  void IENewFactTemplate(TObject* Sender, const IFactTemplate& Template);
  void IERemoveFactTemplate(TObject* Sender, const IFactTemplate& Template);
  void IEClearFactTemplates(TObject* Sender);
  void IEAddRule(TObject* Sender, TRule* Rule);
  void IERemoveRule(TObject* Sender, TRule* Rule);
  void IEClearRules(TObject* Sender);

  // The texts of the view entries.
  static std::string ActivationEntryText(const TActivation& Activation);
  static std::string FactEntryText(const TFact& Fact);
  static std::string FactTemplateEntryText(const TFactTemplate& Template);
  static std::string RuleEntryText(const TRule& Rule);

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;

 private:
  void InstallHandlers(TInferenceEngine* Target);
  void ExchangeWithHost();
  void RecordHeights();
  void SetViewEvents();
  void FillViews();
  void FillAgenda();
  // Whether the agenda view keeps entries now.
  bool AgendaListed() const noexcept {
    return FTrackHiddenAgenda || FValidViews.Contains(vvAgenda);
  }
  void FillFacts();
  void FillFactTemplates();
  void FillRules();
  void SetAction(TConsoleAction Action, bool Enabled, bool Visible);
  void UpdateMenus();
  void UpdateRunActions(bool Enabled);
  void AddOutput(const std::string& Line);
  // Numbers Template by the counter (kept in its Tag) and lists it.
  void AddFactTemplateEntry(const IFactTemplate& Template);
  void ViewInsert(TValidView View, int Index, TViewEntry Entry);
  void ViewDelete(TValidView View, int Index);
  int ViewFind(TValidView View, const TViewKey& Key) const;
  void ViewClear(TValidView View);
  TInferenceEngine& WorkingEngine() const;
  void RunAction(TConsoleAction Action);
  // Runs a command (Body) for Submit or ExecuteAction: notes how it ends in LastCommandEnd and
  // swallows the silent abort; errors propagate.
  template <class TBody>
  void RunCommand(TBody&& Body);
  void FileOpen();
  void FileSave();
  void ReleaseEngines();

  TInferenceEngine* FHost;
  TInferenceEngine* FEngine = nullptr;
  // The fresh engine: the private copy in dialog mode, the holder in window mode.
  TInferenceEngine* FFresh = nullptr;
  // Window mode as made: the console works on the host's engine.
  const bool FOnHost;
  bool FDialog;
  // In window mode: the host's engine has the console's handlers (its own are on the holder).
  bool FHostHooked = false;
  TConsoleWindowFactory FFactory;
  std::unique_ptr<TConsoleWindowPort> FWindow;

  TValidActions FValidActions = AllValidActions;
  TValidViews FValidViews = AllValidViews;
  bool FAllowCheats = true;
  bool FEchoInput = true;
  bool FKeepOutput = true;
  bool FTrackHiddenAgenda = true;
  std::string FInputCursor = ">";
  std::string FInputLineBreak = NewLineString;
  std::string FCaption;
  std::string FLastOutputLine;
  std::vector<std::string> FOutput;
  std::vector<TViewEntry> FViews[4];
  // Whether the facts, fact-template and rule views follow the engine's events.
  bool FTracking[4] = {true, true, true, true};
  int FHeights[4] = {0, 0, 0, 0};
  int32_t FTemplateCounter = 0;
  TConsoleActionState FActions[ConsoleActionCount];
  bool FMenus[3] = {true, true, true};
  TCommandEnd FLastCommandEnd = ceCompleted;
  // A read prompt was cancelled during the command running now.
  bool FReadCancelled = false;
  std::string FFindText;
  bool FMatchCase = false;
  std::string FOpenFileName, FSaveFileName;

  TDefinedTypesDialog* FTypesDialog = nullptr;
  TFactsDialog* FFactsDialog = nullptr;
  TFactTemplatesDialog* FTemplatesDialog = nullptr;
  TRulesDialog* FRulesDialog = nullptr;
};

}  // namespace norvale
