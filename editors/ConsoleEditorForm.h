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
//       [](TIEConsoleDlg& C) { return std::make_unique<TTerminalWindow>(C); });
//   Console->SetValidViews({});   // no views
//   Console->SetEchoInput(false); // the terminal shows what was typed
//   Console->Show();
//   ... Console->SubmitText(Line); ...
//   Free(Console);                // the engine has its own handlers again
//
// Errors raised by the engine while it parses, runs, resets, loads or saves leave Submit and
// ExecuteAction for the front end to report. The silent abort (EAbort, raised when the user
// cancels a read prompt or an abort is requested) ends the command and is swallowed there.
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
  bool Dialog() const noexcept { return FDialog; }
  // The OK and Cancel buttons and the Exit action show exactly in dialog mode. (The engine the
  // console works on was chosen when it was made: this changes what the window offers.)
  void SetDialog(bool Value);
  // A hidden action may still be executed (by its shortcut).
  bool AllowCheats() const noexcept { return FAllowCheats; }
  void SetAllowCheats(bool Value) noexcept { FAllowCheats = Value; }
  bool EchoInput() const noexcept { return FEchoInput; }
  void SetEchoInput(bool Value) noexcept { FEchoInput = Value; }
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
  // they are), parses and executes it on the working engine, then selects the whole input box.
  void SubmitText(const std::string& Text);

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
  std::string FInputCursor = ">";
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
  std::string FFindText;
  bool FMatchCase = false;
  std::string FOpenFileName, FSaveFileName;

  TDefinedTypesDialog* FTypesDialog = nullptr;
  TFactsDialog* FFactsDialog = nullptr;
  TFactTemplatesDialog* FTemplatesDialog = nullptr;
  TRulesDialog* FRulesDialog = nullptr;
};

}  // namespace norvale
