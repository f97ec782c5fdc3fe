/*
 * Connects an inference engine to a console window built by a factory. It mirrors the engine's
 * agenda, facts, fact templates and rules into entry lists (FViews), and it runs typed commands
 * and menu actions against the working engine. In dialog mode the console works on FFresh, an
 * engine of the host's own class that copies the host through Assign. Otherwise it works on the
 * host itself. In that case the console's handlers, installed on FFresh, are swapped onto the
 * host, and each event handler passes the host's displaced handler the same call. Show re-hooks
 * the host and closing unhooks it. Free notifications null any engine or dialog that goes away.
 * AfterConstruction creates the window, and every other method needs it.
 */
#include "editors/ConsoleEditorForm.h"

#include <algorithm>

#include "editors/IEDialogs.h"
#include "engine/engine/InferenceEngine.h"
#include "platform/Format.h"

namespace norvale {

// --- actions, menus, views ------------------------------------------------------------------

namespace {

// Rows are looked up by the action's integer value (ConsoleActionInfo, SetValidActions,
// ExecuteAction), so their order has to follow TConsoleAction. Gate is read only where Gated is
// true.
constexpr TConsoleActionInfo ActionTable[ConsoleActionCount] = {
    {"FileNew1", "&New", "Ctrl+N", "", cmFile, true, vaFileNew},
    {"FileOpen1", "&Open", "Ctrl+O", "", cmFile, true, vaFileOpen},
    {"FileSave1", "&Save", "Ctrl+S", "", cmFile, true, vaFileSave},
    {"FileSaveAs1", "Save &As...", "", "", cmFile, true, vaFileSaveAs},
    {"FileExit1", "E&xit", "", "", cmFile, false, vaFileNew},
    {"EditCut1", "Cu&t", "Ctrl+X", "", cmEdit, false, vaFileNew},
    {"EditCopy1", "&Copy", "Ctrl+C", "", cmEdit, false, vaFileNew},
    {"EditPaste1", "&Paste", "Ctrl+V", "", cmEdit, false, vaFileNew},
    {"EditClearWindow1", "Clear Output Window", "",
     "Clear output window (Inference Engine is unaffected)", cmEdit, false, vaFileNew},
    {"EditFind1", "&Find...", "Ctrl+F", "", cmEdit, false, vaFileNew},
    {"EditFindAgain1", "Find A&gain", "Ctrl+G", "", cmEdit, false, vaFileNew},
    {"EditTypes", "Defined T&ypes...", "", "", cmEdit, true, vaEditTypes},
    {"EditFacts", "F&acts...", "Ctrl+Alt+F", "", cmEdit, true, vaEditFacts},
    {"EditFactTemplates", "Fact &Templates...", "Ctrl+T", "", cmEdit, true, vaEditFactTemplates},
    {"EditRules", "&Rules...", "Ctrl+U", "", cmEdit, true, vaEditRules},
    {"IEReset", "Rese&t", "Ctrl+Alt+T", "", cmEngine, true, vaIEReset},
    {"IERun", "&Run", "Ctrl+R", "", cmEngine, true, vaIERun},
    {"IEStep", "Run One &Step", "Ctrl+Alt+R", "", cmEngine, true, vaIERunOneStep},
};

// Top-to-bottom order of the view column. SetValidViews relies on it to pick the lowest chosen
// view as the one that fills the space.
constexpr TValidView AllViews[4] = {vvAgenda, vvFacts, vvFactTemplates, vvRules};

// A function-local static is built on first use, so registering a factory works whatever order
// static objects are initialised in.
TConsoleWindowFactory& GlobalFactory() {
  static TConsoleWindowFactory Factory;
  return Factory;
}

// Text without trailing blanks and control characters.
std::string TrimRight(const std::string& Text) {
  // Comparing as unsigned char drops every byte up to space, including CR, LF and tab, while bytes
  // above 127 are kept. For example "ok \r\n" becomes "ok".
  size_t End = Text.size();
  while (End > 0 && static_cast<unsigned char>(Text[End - 1]) <= ' ') --End;
  return Text.substr(0, End);
}

// The lines of Text, broken at CR LF, LF or CR; a break at the very end makes no empty line.
std::vector<std::string> SplitLines(const std::string& Text) {
  // "a\r\nb\n" gives {"a","b"}, "a\n\nb" gives {"a","","b"}, and an empty text gives no lines at
  // all.
  std::vector<std::string> Lines;
  size_t Start = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '\r' && Text[I] != '\n') continue;
    Lines.push_back(Text.substr(Start, I - Start));
    // A CR directly followed by LF counts as one break, so the LF is skipped instead of opening an
    // empty line.
    if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
    Start = I + 1;
  }
  // The text after the last break, if any, is the final line.
  if (Start < Text.size()) Lines.push_back(Text.substr(Start));
  return Lines;
}

// Only A to Z change, so the length and every offset stay the same. FindText needs this, because
// the offsets it finds in the lowered text select the same spot in the output.
std::string LowerAscii(std::string Text) {
  for (char& C : Text)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return Text;
}

// The read events come with the engine's console input; the console handles them where the
// engine has them.
template <class E>
void InstallReadHandlers(E* Engine, TIEConsoleDlg* Console) {
  // Engine types without read events compile without these handlers.
  if constexpr (requires { Engine->OnReadLine; })
    Engine->OnReadLine = [Console](TObject* Sender, const std::string& InID, std::string& Text) {
      // The console answers the read with an input query of its own.
      Console->IEReadLine(Sender, InID, Text);
    };
  if constexpr (requires { Engine->OnReadToken; })
    Engine->OnReadToken = [Console](TObject* Sender, const std::string& InID, IStreamToken& Token) {
      Console->IEReadToken(Sender, InID, Token);
    };
}

// Hands a read on to the holder's handler, if its type has that event at all.
template <class E>
void ChainReadLine(E* Holder, TObject* Sender, const std::string& InID, std::string& Text) {
  // After the console has filled Text, the host's own handler can still see it and change it.
  if constexpr (requires { Holder->OnReadLine; }) Holder->OnReadLine(Sender, InID, Text);
}

template <class E>
void ChainReadToken(E* Holder, TObject* Sender, const std::string& InID, IStreamToken& Token) {
  if constexpr (requires { Holder->OnReadToken; }) Holder->OnReadToken(Sender, InID, Token);
}

// Exchanges the handlers of the events the console listens to, and of those only: the engine's
// other events keep their handlers where they are, so that a host's OnRuleFired or OnReset
// goes on working while a console is open on its engine.
template <class E>
void ExchangeConsoleEvents(E* A, E* B) {
  // Every listed event is swapped both ways, so calling this twice gives each engine its handlers
  // back.
  A->OnAddActivation.Swap(B->OnAddActivation);
  A->OnRemoveActivation.Swap(B->OnRemoveActivation);
  A->OnClear.Swap(B->OnClear);
  A->OnAssertion.Swap(B->OnAssertion);
  A->OnRetraction.Swap(B->OnRetraction);
  A->OnClearFacts.Swap(B->OnClearFacts);
  A->OnNewFactTemplate.Swap(B->OnNewFactTemplate);
  A->OnRemoveFactTemplate.Swap(B->OnRemoveFactTemplate);
  A->OnClearFactTemplates.Swap(B->OnClearFactTemplates);
  A->OnAddRule.Swap(B->OnAddRule);
  A->OnRemoveRule.Swap(B->OnRemoveRule);
  A->OnClearRules.Swap(B->OnClearRules);
  A->OnPrintOut.Swap(B->OnPrintOut);
  if constexpr (requires { A->OnReadLine; }) A->OnReadLine.Swap(B->OnReadLine);
  if constexpr (requires { A->OnReadToken; }) A->OnReadToken.Swap(B->OnReadToken);
}

template <class E>
void ClearConsoleEvents(E* A) {
  // Used before FFresh is freed and once the host is gone, so no handler left on FFresh can reach
  // this console or a vanished host.
  A->OnAddActivation.Clear();
  A->OnRemoveActivation.Clear();
  A->OnClear.Clear();
  A->OnAssertion.Clear();
  A->OnRetraction.Clear();
  A->OnClearFacts.Clear();
  A->OnNewFactTemplate.Clear();
  A->OnRemoveFactTemplate.Clear();
  A->OnClearFactTemplates.Clear();
  A->OnAddRule.Clear();
  A->OnRemoveRule.Clear();
  A->OnClearRules.Clear();
  A->OnPrintOut.Clear();
  if constexpr (requires { A->OnReadLine; }) A->OnReadLine.Clear();
  if constexpr (requires { A->OnReadToken; }) A->OnReadToken.Clear();
}

}  // namespace

const TConsoleActionInfo& ConsoleActionInfo(TConsoleAction Action) {
  // An out-of-range action reads the nearest row instead of going past either end of the table.
  const int I = std::clamp(static_cast<int>(Action), 0, ConsoleActionCount - 1);
  return ActionTable[I];
}

const char* ConsoleMenuCaption(TConsoleMenu Menu) {
  switch (Menu) {
    case cmFile:
      return "&File";
    case cmEdit:
      return "&Edit";
    case cmEngine:
      return "E&ngine";
  }
  // A value outside the three menus gets an empty caption.
  return "";
}

const char* ConsoleViewCaption(TValidView View) {
  switch (View) {
    case vvAgenda:
      return "&Agenda";
    case vvFacts:
      return "Fa&cts";
    case vvFactTemplates:
      return "Fact &Templates";
    case vvRules:
      return "&Rules";
  }
  return "";
}

void RegisterConsoleWindowFactory(TConsoleWindowFactory Factory) {
  // Consoles read the factory in AfterConstruction, so a factory registered here serves only
  // consoles constructed afterwards that have no factory of their own.
  GlobalFactory() = std::move(Factory);
}

const TConsoleWindowFactory& RegisteredConsoleWindowFactory() { return GlobalFactory(); }

// --- construction and destruction -----------------------------------------------------------

TIEConsoleDlg::TIEConsoleDlg(TComponent* Owner, TInferenceEngine* Engine, bool Dialog,
                             TConsoleWindowFactory Factory)
    : TComponent(Owner),
      FHost(Engine),
      FOnHost(!Dialog),
      FDialog(Dialog),
      FFactory(std::move(Factory)) {
  // Run and Step start off and turn on once an activation shows up. Find Again turns on after the
  // first Find. Exit is shown only in dialog mode.
  FActions[caIERun].Enabled = false;
  FActions[caIEStep].Enabled = false;
  FActions[caEditFindAgain].Enabled = false;
  FActions[caFileExit].Visible = Dialog;
}

TIEConsoleDlg::~TIEConsoleDlg() = default;

void TIEConsoleDlg::AfterConstruction() {
  TComponent::AfterConstruction();
  // Without a host there is nothing to show or copy.
  if (!FHost) throw EIEException(SUnknownEngine);
  // When the host is freed, Notification nulls FHost, so the console never touches a freed engine.
  FreeNotification(FHost);

  // A fresh engine of the host's own class.
  const TClassInfo* Class = TClassRegistry::Instance().Of(FHost);
  // A registry class with no factory, or one that makes something other than an inference engine,
  // falls back to the base engine class. The stray object is freed.
  TObject* Made = Class && Class->Factory ? Class->Create(nullptr) : nullptr;
  FFresh = dynamic_cast<TInferenceEngine*>(Made);
  if (!FFresh) {
    if (Made) Free(Made);
    FFresh = NewObject<TInferenceEngine>(nullptr);
  }
  FreeNotification(FFresh);

  // The window, with the form's state shown.
  const TConsoleWindowFactory& Factory = FFactory ? FFactory : GlobalFactory();
  // A console's own factory comes before the registered one. Having neither, or a factory that
  // returns no window, makes construction fail.
  if (!Factory) throw EIEException(SNoConsoleWindow);
  FWindow = Factory(*this);
  if (!FWindow) throw EIEException(SNoConsoleWindow);
  // Pushes every action state so the new window starts out matching FActions.
  for (int A = 0; A < ConsoleActionCount; ++A)
    FWindow->ActionChanged(static_cast<TConsoleAction>(A), FActions[A]);
  FWindow->SetDialogButtonsVisible(FDialog);
  UpdateMenus();
  // Saves the heights while all four views are shown, before SetValidViews can hide any.
  RecordHeights();
  // Installed in both modes. In dialog mode FFresh is the working engine. In host mode these
  // handlers move onto the host in ExchangeWithHost.
  InstallHandlers(FFresh);

  FTypesDialog = NewObject<TDefinedTypesDialog>(this);
  FTypesDialog->SetCaption("Edit Defined Types...");
  FFactsDialog = NewObject<TFactsDialog>(this);
  FFactsDialog->SetCaption("Edit Facts...");
  FTemplatesDialog = NewObject<TFactTemplatesDialog>(this);
  FTemplatesDialog->SetCaption("Edit Fact Templates...");
  FRulesDialog = NewObject<TRulesDialog>(this);
  FRulesDialog->SetCaption("Edit Rules...");
  for (TComponent* C :
       {static_cast<TComponent*>(FTypesDialog), static_cast<TComponent*>(FFactsDialog),
        static_cast<TComponent*>(FTemplatesDialog), static_cast<TComponent*>(FRulesDialog)})
    FreeNotification(C);

  if (!FOnHost) {
    // The private copy: its change events fill the views as it is built.
    FEngine = FFresh;
    FTypesDialog->SetEngine(FEngine);
    FFactsDialog->SetEngine(FEngine);
    FTemplatesDialog->SetEngine(FEngine);
    FRulesDialog->SetEngine(FEngine);
    // The handlers and dialogs are set before Assign, so each event the copy raises while it is
    // built adds its entry to the views.
    FEngine->Assign(FHost);
  } else {
    // The fresh engine holds the host's own handlers while the console works on the host.
    FEngine = FHost;
    FTypesDialog->SetEngine(FEngine);
    FFactsDialog->SetEngine(FEngine);
    FTemplatesDialog->SetEngine(FEngine);
    FRulesDialog->SetEngine(FEngine);
    // Puts the console's handlers on the host and keeps the host's own on FFresh, where the event
    // handlers chain to them.
    ExchangeWithHost();
    // The host already has state, and no event will report it, so the views are filled from
    // scratch.
    FillViews();
  }
}

void TIEConsoleDlg::BeforeDestruction() {
  // Returns the host's handlers only while they are still swapped and the host is not being torn
  // down.
  if (FOnHost && FHostHooked && FHost && !FHost->Destroying()) ExchangeWithHost();
  ReleaseEngines();
  if (FHost) {
    RemoveFreeNotification(FHost);
    FHost = nullptr;
  }
  TComponent::BeforeDestruction();
  FWindow.reset();
}

// Frees FFresh, if any, and drops FEngine when that was the working engine.
void TIEConsoleDlg::ReleaseEngines() {
  if (!FFresh) return;
  TInferenceEngine* Fresh = FFresh;
  // The pointers are cleared before Free, so nothing left here still points at the freed engine.
  FFresh = nullptr;
  if (FEngine == Fresh) FEngine = nullptr;
  RemoveFreeNotification(Fresh);
  // Strips the console's handlers, or in host mode the host's own, so the freed engine cannot call
  // any of them.
  ClearConsoleEvents(Fresh);
  Free(Fresh);
}

void TIEConsoleDlg::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  if (Operation != opRemove || !Component) return;
  if (Component == FHost) {
    // The host's engine is going: it takes the console's handlers with it, and what the holder
    // keeps of its own handlers has nowhere to go back to.
    FHost = nullptr;
    FHostHooked = false;
    if (FEngine == Component) FEngine = nullptr;
    // In host mode FFresh holds the host's displaced handlers, and those have no engine left to go
    // back to.
    if (FOnHost && FFresh) ClearConsoleEvents(FFresh);
  } else if (Component == FFresh) {
    FFresh = nullptr;
    if (FEngine == Component) FEngine = nullptr;
  } else if (Component == FTypesDialog) {
    FTypesDialog = nullptr;
  } else if (Component == FFactsDialog) {
    FFactsDialog = nullptr;
  } else if (Component == FTemplatesDialog) {
    FTemplatesDialog = nullptr;
  } else if (Component == FRulesDialog) {
    FRulesDialog = nullptr;
  }
}

void TIEConsoleDlg::InstallHandlers(TInferenceEngine* Target) {
  // Each handler captures this, so ReleaseEngines or ExchangeWithHost has to take them off an
  // engine before the console is gone.
  Target->OnAddActivation = [this](TObject* S, int I, TActivation* A) { IEAddActivation(S, I, A); };
  Target->OnAddRule = [this](TObject* S, TRule* R) { IEAddRule(S, R); };
  Target->OnAssertion = [this](TObject* S, const IFact& F) { IEAssertion(S, F); };
  Target->OnClear = [this](TObject* S) { IEClear(S); };
  Target->OnClearFacts = [this](TObject* S) { IEClearFacts(S); };
  Target->OnClearFactTemplates = [this](TObject* S) { IEClearFactTemplates(S); };
  Target->OnClearRules = [this](TObject* S) { IEClearRules(S); };
  Target->OnNewFactTemplate = [this](TObject* S, const IFactTemplate& T) {
    IENewFactTemplate(S, T);
  };
  Target->OnPrintOut = [this](TObject* S, const std::string& OutID, const std::string& Text) {
    IEPrintOut(S, OutID, Text);
  };
  InstallReadHandlers(Target, this);
  Target->OnRemoveActivation = [this](TObject* S, int I, TActivation* A) {
    IERemoveActivation(S, I, A);
  };
  Target->OnRemoveFactTemplate = [this](TObject* S, const IFactTemplate& T) {
    IERemoveFactTemplate(S, T);
  };
  Target->OnRemoveRule = [this](TObject* S, TRule* R) { IERemoveRule(S, R); };
  Target->OnRetraction = [this](TObject* S, const IFact& F) { IERetraction(S, F); };
}

void TIEConsoleDlg::ExchangeWithHost() {
  // If either engine is missing, nothing is swapped and FHostHooked stays as it is.
  if (!FHost || !FFresh) return;
  ExchangeConsoleEvents(FHost, FFresh);
  // FHostHooked is true while the console's handlers sit on the host.
  FHostHooked = !FHostHooked;
}

TInferenceEngine& TIEConsoleDlg::WorkingEngine() const {
  // FEngine is null once its engine has been freed, for example after the host goes away in host
  // mode.
  if (!FEngine) throw EIEException(SUnknownEngine);
  return *FEngine;
}

// The host's own handler of an event, while the console stands in front of it.
#define NORVALE_CHAIN(Event, ...) \
  if (FOnHost && FHostHooked && FFresh) FFresh->Event(__VA_ARGS__)

// --- settings -------------------------------------------------------------------------------

void TIEConsoleDlg::SetCaption(const std::string& Value) {
  // Like every setter here, this needs FWindow, so it can only be called after AfterConstruction.
  FCaption = Value;
  FWindow->SetCaption(Value);
}

void TIEConsoleDlg::SetDialog(bool Value) {
  FDialog = Value;
  FWindow->SetDialogButtonsVisible(Value);
  // Exit is shown only in dialog mode, and its enabled state is kept.
  SetAction(caFileExit, FActions[caFileExit].Enabled, Value);
  UpdateMenus();
}

void TIEConsoleDlg::SetValidActions(TValidActions Value) {
  if (Value == FValidActions) return;
  FValidActions = Value;
  // Only gated actions change: each one is shown exactly when Value contains its gate, and its
  // enabled state is kept.
  for (int A = 0; A < ConsoleActionCount; ++A) {
    const TConsoleActionInfo& Info = ActionTable[A];
    if (Info.Gated)
      SetAction(static_cast<TConsoleAction>(A), FActions[A].Enabled, Value.Contains(Info.Gate));
  }
  // A menu whose actions have all been hidden is hidden as well.
  UpdateMenus();
}

void TIEConsoleDlg::SetAction(TConsoleAction Action, bool Enabled, bool Visible) {
  TConsoleActionState& S = FActions[Action];
  // The window hears only about real changes.
  if (S.Enabled == Enabled && S.Visible == Visible) return;
  S.Enabled = Enabled;
  S.Visible = Visible;
  FWindow->ActionChanged(Action, S);
}

void TIEConsoleDlg::UpdateMenus() {
  // Indexed by TConsoleMenu. A menu is visible when any of its actions is visible.
  bool Visible[3] = {false, false, false};
  for (int A = 0; A < ConsoleActionCount; ++A)
    if (FActions[A].Visible) Visible[ActionTable[A].Menu] = true;
  for (int M = 0; M < 3; ++M) {
    if (FMenus[M] == Visible[M]) continue;
    FMenus[M] = Visible[M];
    FWindow->MenuVisibleChanged(static_cast<TConsoleMenu>(M), Visible[M]);
  }
}

void TIEConsoleDlg::UpdateRunActions(bool Enabled) {
  // Called for every activation that comes or goes: usually nothing changes.
  if (FActions[caIERun].Enabled == Enabled && FActions[caIEStep].Enabled == Enabled) return;
  SetAction(caIERun, Enabled, FActions[caIERun].Visible);
  // Step copies the enabled state Run has just been given.
  SetAction(caIEStep, FActions[caIERun].Enabled, FActions[caIEStep].Visible);
}

void TIEConsoleDlg::RecordHeights() {
  for (TValidView V : AllViews) FHeights[V] = FWindow->ViewHeight(V);
}

void TIEConsoleDlg::SetValidViews(TValidViews Value) {
  if (Value == FValidViews) return;
  // Heights are saved only when leaving the full layout, so a later layout gets the heights the
  // views had when all four were shown.
  if (FValidViews == AllValidViews) RecordHeights();
  FValidViews = Value;
  TViewLayout Layout;
  Layout.ColumnVisible = !Value.Empty();
  // The last chosen view from the top takes the space the others leave: with one view that one
  // fills the column, with all four the rules.
  int Last = -1;
  for (TValidView V : AllViews) {
    Layout.Panels[V].Visible = Value.Contains(V);
    Layout.Panels[V].Height = FHeights[V];
    if (Value.Contains(V)) Last = V;
  }
  if (Last >= 0) Layout.Panels[Last].Fill = true;
  FWindow->LayoutViews(Layout);
  // The views that were just chosen get filled.
  SetViewEvents();
}

void TIEConsoleDlg::SetViewEvents() {
  if (!FEngine) return;
  // The agenda's events stay hooked in every case (they keep Run and Step current).
  if (FValidViews.Contains(vvAgenda))
    FillAgenda();
  else if (!AgendaListed() && !FViews[vvAgenda].empty())
    ViewClear(vvAgenda);
  for (TValidView V : {vvFacts, vvFactTemplates, vvRules}) {
    const bool Chosen = FValidViews.Contains(V);
    const bool Was = FTracking[V];
    FTracking[V] = Chosen;
    // Only a view that becomes chosen is refilled. A view that stays chosen is kept current by
    // events. An unchosen one stops following its events and keeps its old entries until it is
    // chosen again.
    if (!Chosen || Was) continue;
    if (V == vvFacts)
      FillFacts();
    else if (V == vvFactTemplates)
      FillFactTemplates();
    else
      FillRules();
  }
}

// --- views ----------------------------------------------------------------------------------

void TIEConsoleDlg::FillViews() {
  FillAgenda();
  FillFacts();
  FillFactTemplates();
  FillRules();
}

void TIEConsoleDlg::FillAgenda() {
  if (!FEngine) return;
  FWindow->ViewBeginUpdate(vvAgenda);
  ViewClear(vvAgenda);
  if (AgendaListed()) {
    int I = 0;
    // Entries are inserted at increasing positions, so the list keeps the engine's agenda order.
    for (TActivation* A : FEngine->Activations())
      ViewInsert(vvAgenda, I++, {ActivationEntryText(*A), {}});
  }
  FWindow->ViewEndUpdate(vvAgenda);
  // Run and Step are on exactly when the agenda is not empty.
  UpdateRunActions(FEngine->ActivationCount() > 0);
}

void TIEConsoleDlg::FillFacts() {
  if (!FEngine) return;
  FWindow->ViewBeginUpdate(vvFacts);
  ViewClear(vvFacts);
  for (const IFact& F : FEngine->FactList())
    ViewInsert(vvFacts, static_cast<int>(FViews[vvFacts].size()), {FactEntryText(*F), F->ID()});
  FWindow->ViewEndUpdate(vvFacts);
}

void TIEConsoleDlg::FillFactTemplates() {
  if (!FEngine) return;
  FWindow->ViewBeginUpdate(vvFactTemplates);
  ViewClear(vvFactTemplates);
  for (const IFactTemplate& T : FEngine->FactTemplates().Templates()) AddFactTemplateEntry(T);
  FWindow->ViewEndUpdate(vvFactTemplates);
}

void TIEConsoleDlg::FillRules() {
  if (!FEngine) return;
  FWindow->ViewBeginUpdate(vvRules);
  ViewClear(vvRules);
  for (TRule* R : FEngine->Rules().Rules())
    ViewInsert(vvRules, static_cast<int>(FViews[vvRules].size()),
               {RuleEntryText(*R), static_cast<const TRule*>(R)});
  FWindow->ViewEndUpdate(vvRules);
}

void TIEConsoleDlg::AddFactTemplateEntry(const IFactTemplate& Template) {
  // The tag, which is also the entry key, lets IERemoveFactTemplate find the entry. The counter
  // keeps tags unique until IEClearFactTemplates resets it to 0.
  Template->SetTag(FTemplateCounter);
  ViewInsert(vvFactTemplates, static_cast<int>(FViews[vvFactTemplates].size()),
             {FactTemplateEntryText(*Template), FTemplateCounter});
  ++FTemplateCounter;
}

void TIEConsoleDlg::ViewInsert(TValidView View, int Index, TViewEntry Entry) {
  std::vector<TViewEntry>& L = FViews[View];
  // An index past the end appends: inserting at 10 into a list of 3 inserts at 3.
  Index = std::clamp(Index, 0, static_cast<int>(L.size()));
  // The text is copied before Entry is moved into the list, because the window still needs it.
  const std::string Text = Entry.Text;
  L.insert(L.begin() + Index, std::move(Entry));
  FWindow->ViewInsert(View, Index, Text);
}

void TIEConsoleDlg::ViewDelete(TValidView View, int Index) {
  std::vector<TViewEntry>& L = FViews[View];
  // A -1 from ViewFind, or any index out of range, deletes nothing.
  if (Index < 0 || Index >= static_cast<int>(L.size())) return;
  L.erase(L.begin() + Index);
  FWindow->ViewDelete(View, Index);
}

int TIEConsoleDlg::ViewFind(TValidView View, const TViewKey& Key) const {
  const std::vector<TViewEntry>& L = FViews[View];
  // Linear search that returns the first entry with an equal key.
  for (size_t I = 0; I < L.size(); ++I)
    if (L[I].Key == Key) return static_cast<int>(I);
  return -1;
}

void TIEConsoleDlg::ViewClear(TValidView View) {
  FViews[View].clear();
  FWindow->ViewClear(View);
}

std::string TIEConsoleDlg::ActivationEntryText(const TActivation& Activation) {
  return Activation.GetToString();
}

std::string TIEConsoleDlg::FactEntryText(const TFact& Fact) { return Fact.GetToIDString(); }

std::string TIEConsoleDlg::FactTemplateEntryText(const TFactTemplate& Template) {
  // Newlines are removed so each template fits on one row.
  return StringReplaceAll(Template.GetToString(), NewLineString, "");
}

std::string TIEConsoleDlg::RuleEntryText(const TRule& Rule) {
  if (Rule.Comment().empty()) return Rule.RuleName();
  // A rule named r1 with the comment x reads as: r1 "x".
  return Rule.RuleName() + " \"" + Rule.Comment() + "\"";
}

// --- the engine's events --------------------------------------------------------------------

void TIEConsoleDlg::IEPrintOut(TObject* Sender, const std::string& OutID, const std::string& Text) {
  // The trimmed line is kept as the prompt of the next read query. The window gets the raw text
  // and the trimmed line as well.
  FLastOutputLine = TrimRight(Text);
  FWindow->OutputRaw(OutID, Text);
  AddOutput(FLastOutputLine);
  NORVALE_CHAIN(OnPrintOut, Sender, OutID, Text);
}

void TIEConsoleDlg::IEReadLine(TObject* Sender, const std::string& InID, std::string& Text) {
  std::string Value = Text;
  if (!FWindow->InputQuery(SEnterLine, FLastOutputLine, Value)) {
    // The flag lets RunCommand report a cancelled read apart from other aborts.
    FReadCancelled = true;
    throw EAbort();
  }
  AddOutput(Value);
  Text = Value;
  // Runs only after the console has answered.
  if (FOnHost && FHostHooked && FFresh) ChainReadLine(FFresh, Sender, InID, Text);
}

void TIEConsoleDlg::IEReadToken(TObject* Sender, const std::string& InID, IStreamToken& Token) {
  std::string Value = Token ? Token->Text() : std::string();
  if (!FWindow->InputQuery(SEnterToken, FLastOutputLine, Value)) {
    FReadCancelled = true;
    throw EAbort();
  }
  AddOutput(Value);
  IStreamToken Made = NewRef<TIEStreamToken>();
  // The working engine parses the typed text into a value, and the new token replaces whatever
  // token came in.
  Made->SetValue(WorkingEngine().ParseValue(Value));
  Token = Made;
  if (FOnHost && FHostHooked && FFresh) ChainReadToken(FFresh, Sender, InID, Token);
}

void TIEConsoleDlg::IEAddActivation(TObject* Sender, int Index, TActivation* Activation) {
  if (Activation && AgendaListed())
    ViewInsert(vvAgenda, Index, {ActivationEntryText(*Activation), {}});
  UpdateRunActions(true);
  NORVALE_CHAIN(OnAddActivation, Sender, Index, Activation);
}

void TIEConsoleDlg::IERemoveActivation(TObject* Sender, int Index, TActivation* Activation) {
  if (AgendaListed()) ViewDelete(vvAgenda, Index);
  // The engine announces a removal before it takes the activation off its agenda.
  bool Left = false;
  if (FEngine) {
    const int Count = FEngine->ActivationCount();
    // If the count is 1 and the activation is still on the agenda, nothing is left, so Run and
    // Step turn off.
    Left = Count - (FEngine->Agenda().Contains(Activation) ? 1 : 0) > 0;
  }
  UpdateRunActions(Left);
  NORVALE_CHAIN(OnRemoveActivation, Sender, Index, Activation);
}

void TIEConsoleDlg::IEClear(TObject* Sender) {
  // Only the agenda is emptied here. The other views empty on their own clear events.
  ViewClear(vvAgenda);
  UpdateRunActions(false);
  NORVALE_CHAIN(OnClear, Sender);
}

void TIEConsoleDlg::IEAssertion(TObject* Sender, const IFact& Fact) {
  if (FTracking[vvFacts] && Fact)
    ViewInsert(vvFacts, static_cast<int>(FViews[vvFacts].size()),
               {FactEntryText(*Fact), Fact->ID()});
  NORVALE_CHAIN(OnAssertion, Sender, Fact);
}

void TIEConsoleDlg::IERetraction(TObject* Sender, const IFact& Fact) {
  if (FTracking[vvFacts] && Fact) ViewDelete(vvFacts, ViewFind(vvFacts, Fact->ID()));
  NORVALE_CHAIN(OnRetraction, Sender, Fact);
}

void TIEConsoleDlg::IEClearFacts(TObject* Sender) {
  ViewClear(vvFacts);
  NORVALE_CHAIN(OnClearFacts, Sender);
}

void TIEConsoleDlg::IENewFactTemplate(TObject* Sender, const IFactTemplate& Template) {
  if (FTracking[vvFactTemplates] && Template) AddFactTemplateEntry(Template);
  NORVALE_CHAIN(OnNewFactTemplate, Sender, Template);
}

void TIEConsoleDlg::IERemoveFactTemplate(TObject* Sender, const IFactTemplate& Template) {
  if (FTracking[vvFactTemplates] && Template)
    ViewDelete(vvFactTemplates, ViewFind(vvFactTemplates, Template->Tag()));
  NORVALE_CHAIN(OnRemoveFactTemplate, Sender, Template);
}

void TIEConsoleDlg::IEClearFactTemplates(TObject* Sender) {
  ViewClear(vvFactTemplates);
  // Tags restart at 0 once the view is empty.
  FTemplateCounter = 0;
  // An engine puts its own two templates back as its table is cleared, before it reports the
  // clearing: whatever the table holds now belongs in the view.
  if (FTracking[vvFactTemplates] && FEngine)
    for (const IFactTemplate& T : FEngine->FactTemplates().Templates()) AddFactTemplateEntry(T);
  NORVALE_CHAIN(OnClearFactTemplates, Sender);
}

void TIEConsoleDlg::IEAddRule(TObject* Sender, TRule* Rule) {
  if (FTracking[vvRules] && Rule)
    ViewInsert(vvRules, static_cast<int>(FViews[vvRules].size()),
               {RuleEntryText(*Rule), static_cast<const TRule*>(Rule)});
  NORVALE_CHAIN(OnAddRule, Sender, Rule);
}

void TIEConsoleDlg::IERemoveRule(TObject* Sender, TRule* Rule) {
  if (FTracking[vvRules] && Rule)
    ViewDelete(vvRules, ViewFind(vvRules, static_cast<const TRule*>(Rule)));
  NORVALE_CHAIN(OnRemoveRule, Sender, Rule);
}

void TIEConsoleDlg::IEClearRules(TObject* Sender) {
  ViewClear(vvRules);
  NORVALE_CHAIN(OnClearRules, Sender);
}

#undef NORVALE_CHAIN

// --- showing and closing --------------------------------------------------------------------

TModalResult TIEConsoleDlg::ShowModal() {
  const TModalResult R = FWindow->ShowModal();
  // In host mode, closing the modal window gives the host its handlers back.
  WindowClosed();
  return R;
}

void TIEConsoleDlg::Show() {
  // Re-hooks a host that was released when the console last closed. The views are refilled because
  // the host's changes since then raised no events here.
  if (FOnHost && !FHostHooked && FHost) {
    ExchangeWithHost();
    FillViews();
  }
  FWindow->Show();
}

void TIEConsoleDlg::Close() {
  FWindow->Close();
  // Ends the exchange, just as a modal close does.
  WindowClosed();
}

void TIEConsoleDlg::WindowClosed() {
  if (FOnHost && FHostHooked) ExchangeWithHost();
}

// --- input and output -----------------------------------------------------------------------

void TIEConsoleDlg::Submit() { SubmitText(FWindow->InputText()); }

template <class TBody>
void TIEConsoleDlg::RunCommand(TBody&& Body) {
  // Each command starts out completed, with no read cancelled.
  FLastCommandEnd = ceCompleted;
  FReadCancelled = false;
  try {
    Body();
  } catch (const EAbort&) {
    // Ended silently.
    FLastCommandEnd = FReadCancelled ? ceReadCancelled : ceAborted;
  } catch (...) {
    FLastCommandEnd = ceFailed;
    // Any other exception is recorded as a failure and passed on to the caller.
    throw;
  }
}

void TIEConsoleDlg::SubmitText(const std::string& Text) {
  bool Completed = false;
  RunCommand([&] {
    TInferenceEngine& E = WorkingEngine();
    const std::vector<std::string> Lines = SplitLines(Text);
    if (FEchoInput)
      for (size_t I = 0; I < Lines.size(); ++I)
        AddOutput(I == 0 ? FInputCursor + " " + Lines[I] : Lines[I]);
    std::string Joined;
    for (size_t I = 0; I < Lines.size(); ++I) {
      // "a\r\nb" is parsed as "a", then FInputLineBreak, then "b".
      if (I) Joined += FInputLineBreak;
      Joined += Lines[I];
    }
    E.Parse(Joined, true);
    // Stays false when Parse aborts. A failure is rethrown, so the input is not selected then
    // either.
    Completed = true;
  });
  // A command that ended silently leaves the input as typed.
  if (Completed) FWindow->SelectAllInput();
}

void TIEConsoleDlg::SetTrackHiddenAgenda(bool Value) {
  if (Value == FTrackHiddenAgenda) return;
  FTrackHiddenAgenda = Value;
  // Refills only while the agenda is hidden. A shown agenda is filled anyway.
  if (!FValidViews.Contains(vvAgenda)) FillAgenda();
}

void TIEConsoleDlg::SetKeepOutput(bool Value) {
  FKeepOutput = Value;
  // Turning keeping off drops the kept lines. The window's output stays.
  if (!Value) FOutput.clear();
}

void TIEConsoleDlg::AddOutput(const std::string& Line) {
  // Lines are kept only while FKeepOutput is on, so only those can be found.
  if (FKeepOutput) FOutput.push_back(Line);
  FWindow->OutputAdd(Line);
}

std::string TIEConsoleDlg::OutputText() const {
  std::string Text;
  for (size_t I = 0; I < FOutput.size(); ++I) {
    // Lines are joined with NewLineString, so the text ends without a trailing break.
    if (I) Text += NewLineString;
    Text += FOutput[I];
  }
  return Text;
}

void TIEConsoleDlg::ClearOutput() {
  FOutput.clear();
  FWindow->OutputClear();
  FWindow->SetOutputSelection(0, 0);
}

// --- actions --------------------------------------------------------------------------------

bool TIEConsoleDlg::ExecuteAction(TConsoleAction Action) {
  // Reset first, so a refused action also reads as completed.
  FLastCommandEnd = ceCompleted;
  if (Action < 0 || Action >= ConsoleActionCount) return false;
  const TConsoleActionState& S = FActions[Action];
  if (!S.Enabled) return false;
  // A gated action hidden by SetValidActions runs only when FAllowCheats is set. A disabled action
  // never runs.
  if (ActionTable[Action].Gated && !S.Visible && !FAllowCheats) return false;
  RunCommand([&] { RunAction(Action); });
  return true;
}

void TIEConsoleDlg::RunAction(TConsoleAction Action) {
  switch (Action) {
    case caFileNew:
      // Clears the output first, then the engine.
      ClearOutput();
      WorkingEngine().Clear();
      break;
    case caFileOpen:
      FileOpen();
      break;
    case caFileSave:
    case caFileSaveAs:
      FileSave();
      break;
    case caFileExit:
      Close();
      break;
    case caEditCut:
      FWindow->ClipboardCut();
      break;
    case caEditCopy:
      FWindow->ClipboardCopy();
      break;
    case caEditPaste:
      FWindow->ClipboardPaste();
      break;
    case caEditClearWindow:
      ClearOutput();
      break;
    case caEditFind:
      // Turns on Find Again for later searches.
      SetAction(caEditFindAgain, true, FActions[caEditFindAgain].Visible);
      FWindow->ShowFindDialog(FFindText, FMatchCase);
      break;
    case caEditFindAgain:
      FindText();
      break;
    case caEditTypes:
      if (FTypesDialog) FTypesDialog->Execute();
      break;
    case caEditFacts:
      if (FFactsDialog) FFactsDialog->Execute();
      break;
    case caEditFactTemplates:
      if (FTemplatesDialog) FTemplatesDialog->Execute();
      break;
    case caEditRules:
      if (FRulesDialog) FRulesDialog->Execute();
      break;
    case caIEReset:
      WorkingEngine().Reset();
      break;
    case caIERun:
      WorkingEngine().Run();
      break;
    case caIEStep:
      WorkingEngine().Run(1);
      break;
  }
}

void TIEConsoleDlg::FileOpen() {
  TInferenceEngine& E = WorkingEngine();
  TFileDialogOptions Options{SConsoleFileFilter, SConsoleDefaultExt, FOpenFileName, false};
  std::string Name = FOpenFileName;
  // A cancelled dialog leaves the engine as it was.
  if (!FWindow->OpenFileDialog(Options, Name)) return;
  // The engine is cleared before loading, so the file replaces what it held.
  E.Clear();
  E.LoadFromFile(Name);
  // The opened name becomes the default name for the next save.
  FSaveFileName = Name;
}

void TIEConsoleDlg::FileSave() {
  TInferenceEngine& E = WorkingEngine();
  TFileDialogOptions Options{SConsoleFileFilter, SConsoleDefaultExt, FSaveFileName, true};
  std::string Name = FSaveFileName;
  if (!FWindow->SaveFileDialog(Options, Name)) return;
  E.SaveToFile(Name);
  // The saved name becomes the default name for the next open.
  FOpenFileName = Name;
}

// --- search ---------------------------------------------------------------------------------

bool TIEConsoleDlg::Find(const std::string& Text, bool MatchCase) {
  FFindText = Text;
  FMatchCase = MatchCase;
  // Stores the search so Find Again can repeat it.
  return FindText();
}

bool TIEConsoleDlg::FindText() {
  std::string Text = OutputText();
  std::string Search = FFindText;
  size_t SelStart = 0, SelLength = 0;
  FWindow->OutputSelection(SelStart, SelLength);
  // Searching starts just past the current selection: a selection at 5 with length 3 starts at 8,
  // capped at the text's length. With no selection it starts at 0. So each repeat finds the next
  // match.
  const size_t From = SelLength > 0 ? std::min(SelStart + SelLength, Text.size()) : 0;
  if (!FMatchCase) {
    Text = LowerAscii(std::move(Text));
    Search = LowerAscii(std::move(Search));
  }
  // An empty search never matches.
  const size_t At = Search.empty() ? std::string::npos : Text.find(Search, From);
  if (At == std::string::npos) {
    FWindow->ShowMessage(Format(SSearchNotFound, {FFindText}));
    return false;
  }
  FWindow->OutputFocus();
  // The offset comes from OutputText, so it matches only when the window's output holds the same
  // kept lines.
  FWindow->SetOutputSelection(At, Search.size());
  return true;
}

}  // namespace norvale
