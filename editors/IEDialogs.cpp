/*
 * Runs an engine's console and its editors. TConsoleDialog builds a console window from its
 * settings and either keeps it shown on the engine or runs it modally, assigning the engine from
 * the window's engine on OK. The four editor components share one Execute: it makes an editor
 * engine, lets the subclass's CopyIn fill that engine and the session, runs the window the
 * registered factory makes, and on OK only calls CopyBack. CopyBack merges types and templates by
 * name and printed text and replaces facts or rules. Free notifications clear the engine, rule and
 * window pointers when those components go, so each Execute checks them again after a modal run.
 */
#include "editors/IEDialogs.h"

#include <memory>
#include <set>

#include "engine/engine/InferenceEngine.h"
#include "platform/TypeInfo.h"

namespace norvale {

namespace {

// A function-local static, so the factory is built on first use, even when registration runs
// during another file's static initialization.
TEditorWindowFactory& GlobalEditorFactory() {
  static TEditorWindowFactory Factory;
  return Factory;
}

// Frees a component on every way out of a scope unless released.
struct TFreeGuard {
  TObject* Object;
  ~TFreeGuard() { Free(Object); }
  // Clears Object so the destructor no longer frees this object; from here the caller owns it.
  TObject* Release() noexcept {
    TObject* O = Object;
    Object = nullptr;
    return O;
  }
};

// Target's fact templates become Source's: a template of a name both have is replaced (what
// depends on it is read again against the new one), one Source lacks is removed, one only
// Source has is added. Nothing happens when the two already print the same.
void AssignFactTemplates(TInferenceEngine& Target, TInferenceEngine& Source) {
  // Source's template names; the set makes each membership test a lookup and merges duplicates.
  std::set<std::string> Names;
  for (const IFactTemplate& T : Source.FactTemplates().Templates()) Names.insert(T->TemplateName());
  // The initial-fact and null-fact templates stay in Target even when Source lacks them.
  for (const IFactTemplate& T : Target.FactTemplates().Templates())
    if (!Names.count(T->TemplateName()) && T->TemplateName() != SInitialFactPattern &&
        T->TemplateName() != SNullFact)
      Target.FactTemplates().Remove(T->TemplateName());
  // Parents come before the templates that extend them. A template that reads the same in both
  // engines stays as it is, with what depends on it.
  for (const std::string& Text : Source.FactTemplates().StreamTexts()) {
    // Parsed by Target from Source's printed text, so the template added belongs to Target and is
    // read against Target's own collections.
    IFactTemplate New = Target.ParseFactTemplate(Text);
    IFactTemplate Old = Target.FactTemplates().Find(New->TemplateName());
    IFactTemplate Edited = Source.FactTemplates().Find(New->TemplateName());
    // Example: a template printed alike in both engines is skipped. One whose slots changed, or
    // one Target lacks (Old is nil), is added and takes the place of any template of that name.
    if (!Old || !Edited || Old->GetToString() != Edited->GetToString())
      Target.FactTemplates().Add(New);
  }
}

// The same for the defined types.
void AssignDefinedTypes(TInferenceEngine& Target, TInferenceEngine& Source) {
  // Unlike templates, no defined type is kept back from removal.
  std::set<std::string> Names;
  for (const IIEDefinedType& T : Source.DefinedTypes().Types()) Names.insert(T->Name());
  for (const IIEDefinedType& T : Target.DefinedTypes().Types())
    if (!Names.count(T->Name())) Target.DefinedTypes().Remove(T->Name());
  for (const std::string& Text : Source.DefinedTypes().StreamTexts()) {
    IIEDefinedType New = Target.ParseDefinedType(Text);
    IIEDefinedType Old = Target.DefinedTypes().Find(New->Name());
    IIEDefinedType Edited = Source.DefinedTypes().Find(New->Name());
    // As for templates: only a type Target lacks, or one whose printed text differs, is added.
    if (!Old || !Edited || Old->GetToString() != Edited->GetToString())
      Target.DefinedTypes().Add(New);
  }
}

// Copies Source into the editor engine with its network off, so the copy is loaded without
// matching; the network is on again afterwards, however the copy ends.
void CopyEngine(TInferenceEngine& Editor, TInferenceEngine& Source) {
  // Its destructor turns the network on when CopyEngine returns and also when Assign throws.
  struct TEnable {
    TReteNetwork& N;
    ~TEnable() { N.SetEnabled(true); }
  } Enable{Editor.Network()};
  // Turned off only after the guard exists, so the network cannot be left off.
  Editor.Network().SetEnabled(false);
  Editor.Assign(&Source);
}

// The editor's name for the "No editor window" message; "" for a value outside the four kinds.
const char* EditorName(TEditorKind Kind) {
  switch (Kind) {
    case ekDefinedTypes:
      return "defined types";
    case ekFacts:
      return "facts";
    case ekFactTemplates:
      return "fact templates";
    case ekRules:
      return "rules";
  }
  return "";
}

}  // namespace

// --- TConsoleDialog -------------------------------------------------------------------------

TConsoleDialog::TConsoleDialog(TComponent* Owner) : TComponent(Owner) {}

void TConsoleDialog::SetEngine(TInferenceEngine* Value) {
  // Setting the same engine again keeps the open window.
  if (Value == FEngine) return;
  // A window built on the old engine is freed before the pointer moves.
  Close();
  if (FEngine) RemoveFreeNotification(FEngine);
  FEngine = Value;
  if (FEngine) FreeNotification(FEngine);
}

// FWindow is nil and the window's free notification is removed before it is freed, so freeing it
// never comes back through Notification.
void TConsoleDialog::Close() {
  TIEConsoleDlg* Window = FWindow;
  FWindow = nullptr;
  if (!Window) return;
  RemoveFreeNotification(Window);
  Free(Window);
}

void TConsoleDialog::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  if (Operation != opRemove || !Component) return;
  // The window was freed elsewhere (by its owner, say), so the pointer is dropped without a second
  // free.
  if (Component == FWindow) {
    FWindow = nullptr;
  } else if (Component == FEngine) {
    // A console on an engine that is gone has nothing left to show.
    FEngine = nullptr;
    Close();
  }
}

TIEConsoleDlg* TConsoleDialog::NewWindow() {
  // Owned by this component; the guard frees it if any setter below throws, so a half-set window
  // is never returned.
  auto* Window = NewObject<TIEConsoleDlg>(this, FEngine, FDialog, FFactory);
  TFreeGuard Guard{Window};
  Window->SetDialog(FDialog);
  Window->SetCaption(FCaption);
  Window->SetAllowCheats(FAllowCheats);
  Window->SetEchoInput(FEchoInput);
  Window->SetInputCursor(FInputCursor);
  Window->SetValidActions(FValidActions);
  Window->SetValidViews(FValidViews);
  Guard.Release();
  return Window;
}

bool TConsoleDialog::Execute() {
  if (!FEngine) throw EIEException(SUnknownEngine);
  Close();
  TIEConsoleDlg* Window = NewWindow();
  // Window mode: the window is kept, and its free notification clears FWindow if something else
  // frees it.
  if (!FDialog) {
    FWindow = Window;
    FreeNotification(Window);
    Window->Show();
    return true;
  }
  // Dialog mode: the guard frees the window on every way out, including a throw from ShowModal.
  TFreeGuard Guard{Window};
  const bool Ok = Window->ShowModal() == mrOk;
  // The host's engine may have gone while the console ran.
  if (!Ok || !FEngine || !Window->Engine()) return false;
  // Reached only on OK with both engines still present.
  FEngine->Assign(Window->Engine());
  return true;
}

// --- the editor components ------------------------------------------------------------------

void RegisterEditorWindowFactory(TEditorWindowFactory Factory) {
  // Replaces any earlier factory; an empty one makes every editor Execute fail.
  GlobalEditorFactory() = std::move(Factory);
}

// Unlike the console's, there is no window to free when the engine changes.
void TEngineEditorDialog::SetEngine(TInferenceEngine* Value) {
  if (Value == FEngine) return;
  if (FEngine) RemoveFreeNotification(FEngine);
  FEngine = Value;
  if (FEngine) FreeNotification(FEngine);
}

void TEngineEditorDialog::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  if (Operation == opRemove && Component && Component == FEngine) FEngine = nullptr;
}

bool TEngineEditorDialog::Execute() {
  if (!FEngine) throw EIEException(SUnknownEngine);
  // Checked before the editor engine is made, so a component that is not ready allocates nothing.
  CheckReady();
  const TEditorWindowFactory& Factory = GlobalEditorFactory();
  if (!Factory) RaiseIE(SNoEditorWindow, {EditorName(Kind())});
  // No owner: only the guard frees it, after the window and after CopyBack.
  auto* Editor = NewObject<TInferenceEngine>(nullptr);
  TFreeGuard FreeEditor{Editor};
  TEditorSession Session;
  Session.Kind = Kind();
  Session.Caption = FCaption;
  Session.Engine = Editor;
  // Filled before the factory runs, so the window is made from a complete session.
  CopyIn(Session);
  bool Ok = false;
  {
    // The inner scope destroys the window before the write-back, and before the editor engine it
    // points to is freed.
    std::unique_ptr<TEditorWindowPort> Window = Factory(Session);
    if (!Window) RaiseIE(SNoEditorWindow, {EditorName(Kind())});
    Ok = Window->ShowModal() == mrOk;
  }
  // The target may have gone while the editor ran.
  if (!Ok || !FEngine) return false;
  CopyBack(Session);
  return true;
}

void TDefinedTypesDialog::CopyIn(TEditorSession& Session) {
  // Only the types are copied, as streamed text; the rest of the editor engine stays empty.
  Session.Engine->DefinedTypes().ReadStreamTexts(Engine()->DefinedTypes().StreamTexts());
}

void TDefinedTypesDialog::CopyBack(const TEditorSession& Session) {
  AssignDefinedTypes(*Engine(), *Session.Engine);
}

void TFactTemplatesDialog::CopyIn(TEditorSession& Session) {
  // The flag tells the window whether types may be edited; the whole engine is copied either way.
  Session.EnableTypeEditor = FEnableTypeEditor;
  CopyEngine(*Session.Engine, *Engine());
}

void TFactTemplatesDialog::CopyBack(const TEditorSession& Session) {
  // Types are merged first, so the template texts parsed next are read against the edited types.
  if (FEnableTypeEditor) AssignDefinedTypes(*Engine(), *Session.Engine);
  AssignFactTemplates(*Engine(), *Session.Engine);
}

void TFactsDialog::CopyIn(TEditorSession& Session) {
  Session.EnableTypeEditor = FEnableTypeEditor;
  Session.EnableFactTemplateEditor = FEnableFactTemplateEditor;
  CopyEngine(*Session.Engine, *Engine());
}

void TFactsDialog::CopyBack(const TEditorSession& Session) {
  TInferenceEngine& Target = *Engine();
  // Facts are cleared, then types and templates are merged, then each edited fact is asserted from
  // its printed text against Target's updated templates. Example: two facts in the editor engine
  // become two asserts into Target.
  Target.ClearFacts();
  if (FEnableTypeEditor) AssignDefinedTypes(Target, *Session.Engine);
  if (FEnableFactTemplateEditor) AssignFactTemplates(Target, *Session.Engine);
  for (const IFact& F : Session.Engine->FactList()) Target.Assert(F->GetToString());
}

void TRulesDialog::SetRule(TRule* Value) {
  if (Value == FRule) return;
  if (FRule) RemoveFreeNotification(FRule);
  FRule = Value;
  if (FRule) FreeNotification(FRule);
}

void TRulesDialog::Notification(TComponent* Component, TOperation Operation) {
  // Calls the base first, so the engine's removal is handled too.
  TEngineEditorDialog::Notification(Component, Operation);
  if (Operation == opRemove && Component && Component == FRule) FRule = nullptr;
}

void TRulesDialog::CheckReady() const {
  // Only a single-rule edit needs a rule.
  if (!FMultiEdit && !FRule) throw EIEException(SMissingRuleToEdit);
}

void TRulesDialog::CopyIn(TEditorSession& Session) {
  Session.EnableTypeEditor = FEnableTypeEditor;
  Session.EnableFactTemplateEditor = FEnableFactTemplateEditor;
  Session.MultiEdit = FMultiEdit;
  CopyEngine(*Session.Engine, *Engine());
  if (!FMultiEdit) {
    // Found by name in the copied engine, so the window edits the copy and FRule stays untouched
    // until CopyBack. A throw here leaves the editor engine to the guard in Execute.
    Session.Rule = Session.Engine->Rules().Find(FRule->RuleName());
    if (!Session.Rule) throw EIEException(SMissingRuleToEdit);
  }
}

void TRulesDialog::CopyBack(const TEditorSession& Session) {
  TInferenceEngine& Target = *Engine();
  // With MultiEdit, Target's rules are cleared first and then replaced with all edited rules.
  // Otherwise only FRule, if it still exists, is assigned from the edited copy.
  if (FMultiEdit) Target.Rules().Clear();
  if (FEnableTypeEditor) AssignDefinedTypes(Target, *Session.Engine);
  if (FEnableFactTemplateEditor) AssignFactTemplates(Target, *Session.Engine);
  if (FMultiEdit)
    Target.Rules().Assign(Session.Engine->Rules());
  else if (FRule && Session.Rule)
    FRule->Assign(Session.Rule);
}

// --- class registry -------------------------------------------------------------------------

namespace {

// Runs once during static initialization; keeping its result in Registered makes the registration
// happen. TEngineEditorDialog publishes nothing, so each subclass lists Caption and Engine itself.
const bool Registered = [] {
  RegisterClass<TConsoleDialog, TComponent>("TConsoleDialog")
      .Property("AllowCheats", &TConsoleDialog::AllowCheats, &TConsoleDialog::SetAllowCheats, true)
      .Property("Caption", &TConsoleDialog::Caption, &TConsoleDialog::SetCaption,
                std::string(SConsoleCaption))
      .Property("Dialog", &TConsoleDialog::Dialog, &TConsoleDialog::SetDialog, true)
      .Property("EchoInput", &TConsoleDialog::EchoInput, &TConsoleDialog::SetEchoInput, true)
      .Property("Engine", &TConsoleDialog::Engine, &TConsoleDialog::SetEngine)
      .Property("InputCursor", &TConsoleDialog::InputCursor, &TConsoleDialog::SetInputCursor,
                std::string())
      .Property("ValidActions", &TConsoleDialog::ValidActions, &TConsoleDialog::SetValidActions,
                AllValidActions)
      .Property("ValidViews", &TConsoleDialog::ValidViews, &TConsoleDialog::SetValidViews,
                AllValidViews);
  // Each editor publishes its properties in its own order.
  RegisterClass<TEngineEditorDialog, TComponent>("TEngineEditorDialog");
  RegisterClass<TDefinedTypesDialog, TEngineEditorDialog>("TDefinedTypesDialog")
      .Property("Caption", &TDefinedTypesDialog::Caption, &TDefinedTypesDialog::SetCaption)
      .Property("Engine", &TDefinedTypesDialog::Engine, &TDefinedTypesDialog::SetEngine);
  RegisterClass<TFactTemplatesDialog, TEngineEditorDialog>("TFactTemplatesDialog")
      .Property("Caption", &TFactTemplatesDialog::Caption, &TFactTemplatesDialog::SetCaption)
      .Property("EnableTypeEditor", &TFactTemplatesDialog::EnableTypeEditor,
                &TFactTemplatesDialog::SetEnableTypeEditor, true)
      .Property("Engine", &TFactTemplatesDialog::Engine, &TFactTemplatesDialog::SetEngine);
  RegisterClass<TFactsDialog, TEngineEditorDialog>("TFactsDialog")
      .Property("Caption", &TFactsDialog::Caption, &TFactsDialog::SetCaption)
      .Property("EnableFactTemplateEditor", &TFactsDialog::EnableFactTemplateEditor,
                &TFactsDialog::SetEnableFactTemplateEditor, true)
      .Property("EnableTypeEditor", &TFactsDialog::EnableTypeEditor,
                &TFactsDialog::SetEnableTypeEditor, true)
      .Property("Engine", &TFactsDialog::Engine, &TFactsDialog::SetEngine);
  RegisterClass<TRulesDialog, TEngineEditorDialog>("TRulesDialog")
      .Property("Caption", &TRulesDialog::Caption, &TRulesDialog::SetCaption)
      .Property("EnableFactTemplateEditor", &TRulesDialog::EnableFactTemplateEditor,
                &TRulesDialog::SetEnableFactTemplateEditor, true)
      .Property("EnableTypeEditor", &TRulesDialog::EnableTypeEditor,
                &TRulesDialog::SetEnableTypeEditor, true)
      .Property("Engine", &TRulesDialog::Engine, &TRulesDialog::SetEngine)
      .Property("Rule", &TRulesDialog::Rule, &TRulesDialog::SetRule)
      .Property("MultiEdit", &TRulesDialog::MultiEdit, &TRulesDialog::SetMultiEdit, true);
  return true;
}();

}  // namespace
}  // namespace norvale
