// Non-visual components a host places next to an engine and calls Execute on: the console
// (TConsoleDialog) and the editors of an engine's defined types, facts, fact templates and rules.
//
// The editor windows are a front end's: a dialog component makes an editor engine, copies into
// it what is to be edited, hands it to the window its registered factory makes (a
// TEditorWindowPort) and, only when that window's modal run ends with OK, writes the edited
// collections back into its target.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "editors/ConsoleEditorForm.h"
#include "platform/Classes.h"

namespace norvale {

class TInferenceEngine;
class TRule;

// --- the console component ------------------------------------------------------------------

class TConsoleDialog : public TComponent {
 public:
  explicit TConsoleDialog(TComponent* Owner);

  // Fails with EIEException "Unknown/Undefined Inference Engine" without Engine. Otherwise frees
  // the console window it holds, makes a new one and applies the settings. Dialog mode: runs the
  // window modally on a private copy of Engine; on OK Engine is assigned from the copy and the
  // answer is true. The window is freed however the run ends. Window mode: shows the window on
  // Engine itself, keeps it (hidden when closed) and answers true.
  bool Execute();
  // Frees the console window, if any.
  void Close();
  // The console window of the last Execute in window mode; nil when there is none.
  TIEConsoleDlg* ConsoleWindow() const noexcept { return FWindow; }

  // --- published properties, in this order ---
  bool AllowCheats() const noexcept { return FAllowCheats; }
  void SetAllowCheats(bool Value) noexcept { FAllowCheats = Value; }
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  bool Dialog() const noexcept { return FDialog; }
  void SetDialog(bool Value) noexcept { FDialog = Value; }
  bool EchoInput() const noexcept { return FEchoInput; }
  void SetEchoInput(bool Value) noexcept { FEchoInput = Value; }
  TInferenceEngine* Engine() const noexcept { return FEngine; }
  // A different engine frees the console window.
  void SetEngine(TInferenceEngine* Value);
  const std::string& InputCursor() const noexcept { return FInputCursor; }
  void SetInputCursor(const std::string& Value) { FInputCursor = Value; }
  TValidActions ValidActions() const noexcept { return FValidActions; }
  void SetValidActions(TValidActions Value) noexcept { FValidActions = Value; }
  TValidViews ValidViews() const noexcept { return FValidViews; }
  void SetValidViews(TValidViews Value) noexcept { FValidViews = Value; }

  // The window factory of this component's consoles; the registered one when empty.
  const TConsoleWindowFactory& WindowFactory() const noexcept { return FFactory; }
  void SetWindowFactory(TConsoleWindowFactory Value) { FFactory = std::move(Value); }

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;

 private:
  TIEConsoleDlg* NewWindow();

  bool FAllowCheats = true;
  std::string FCaption = SConsoleCaption;
  bool FDialog = true;
  bool FEchoInput = true;
  TInferenceEngine* FEngine = nullptr;
  std::string FInputCursor;
  TValidActions FValidActions = AllValidActions;
  TValidViews FValidViews = AllValidViews;
  TConsoleWindowFactory FFactory;
  TIEConsoleDlg* FWindow = nullptr;
};

// --- the editor seam ------------------------------------------------------------------------

enum TEditorKind { ekDefinedTypes, ekFacts, ekFactTemplates, ekRules };
NORVALE_ENUM(TEditorKind, "ekDefinedTypes", "ekFacts", "ekFactTemplates", "ekRules")

// What an editor window edits: its editor engine (the window changes that engine only), the
// title, and the options of the component that runs it.
struct TEditorSession {
  TEditorKind Kind = ekDefinedTypes;
  std::string Caption;
  TInferenceEngine* Engine = nullptr;
  bool EnableTypeEditor = true;
  bool EnableFactTemplateEditor = true;
  bool MultiEdit = true;
  // The rule editor without MultiEdit: the editor engine's copy of the rule to edit (the window
  // changes it in place).
  TRule* Rule = nullptr;
};

class TEditorWindowPort {
 public:
  virtual ~TEditorWindowPort() = default;
  // Runs the editor until the user closes it; mrOk to write the edits back.
  virtual TModalResult ShowModal() = 0;
};

using TEditorWindowFactory =
    std::function<std::unique_ptr<TEditorWindowPort>(TEditorSession& Session)>;
// The factory the editor components use (empty to unregister). Without one, Execute fails with
// EIEException "No editor window is available for %s" naming the editor.
void RegisterEditorWindowFactory(TEditorWindowFactory Factory);

inline constexpr const char* SNoEditorWindow = "No editor window is available for %s";
inline constexpr const char* SMissingRuleToEdit = "Missing Rule cannot be edited";

// --- the editor components ------------------------------------------------------------------

// What the four share: the caption, the engine (kept by free notification) and the run.
class TEngineEditorDialog : public TComponent {
 public:
  explicit TEngineEditorDialog(TComponent* Owner) : TComponent(Owner) {}
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  TInferenceEngine* Engine() const noexcept { return FEngine; }
  void SetEngine(TInferenceEngine* Value);
  // True exactly when the user closed the editor with OK and the target was updated. Fails with
  // "Unknown/Undefined Inference Engine" without Engine.
  bool Execute();

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  virtual TEditorKind Kind() const = 0;
  // Checks what Execute needs beyond the engine (raises when something is missing).
  virtual void CheckReady() const {}
  // Fills the editor engine and the session from the target.
  virtual void CopyIn(TEditorSession& Session) = 0;
  // Writes the edits back into the target.
  virtual void CopyBack(const TEditorSession& Session) = 0;

 private:
  std::string FCaption;
  TInferenceEngine* FEngine = nullptr;
};

class TDefinedTypesDialog : public TEngineEditorDialog {
 public:
  using TEngineEditorDialog::TEngineEditorDialog;

 protected:
  TEditorKind Kind() const override { return ekDefinedTypes; }
  void CopyIn(TEditorSession& Session) override;
  void CopyBack(const TEditorSession& Session) override;
};

class TFactTemplatesDialog : public TEngineEditorDialog {
 public:
  using TEngineEditorDialog::TEngineEditorDialog;
  bool EnableTypeEditor() const noexcept { return FEnableTypeEditor; }
  void SetEnableTypeEditor(bool Value) noexcept { FEnableTypeEditor = Value; }

 protected:
  TEditorKind Kind() const override { return ekFactTemplates; }
  void CopyIn(TEditorSession& Session) override;
  void CopyBack(const TEditorSession& Session) override;

 private:
  bool FEnableTypeEditor = true;
};

class TFactsDialog : public TEngineEditorDialog {
 public:
  using TEngineEditorDialog::TEngineEditorDialog;
  bool EnableFactTemplateEditor() const noexcept { return FEnableFactTemplateEditor; }
  void SetEnableFactTemplateEditor(bool Value) noexcept { FEnableFactTemplateEditor = Value; }
  bool EnableTypeEditor() const noexcept { return FEnableTypeEditor; }
  void SetEnableTypeEditor(bool Value) noexcept { FEnableTypeEditor = Value; }

 protected:
  TEditorKind Kind() const override { return ekFacts; }
  void CopyIn(TEditorSession& Session) override;
  void CopyBack(const TEditorSession& Session) override;

 private:
  bool FEnableFactTemplateEditor = true;
  bool FEnableTypeEditor = true;
};

class TRulesDialog : public TEngineEditorDialog {
 public:
  using TEngineEditorDialog::TEngineEditorDialog;
  bool EnableFactTemplateEditor() const noexcept { return FEnableFactTemplateEditor; }
  void SetEnableFactTemplateEditor(bool Value) noexcept { FEnableFactTemplateEditor = Value; }
  bool EnableTypeEditor() const noexcept { return FEnableTypeEditor; }
  void SetEnableTypeEditor(bool Value) noexcept { FEnableTypeEditor = Value; }
  // The rule edited when MultiEdit is off (kept by free notification).
  TRule* Rule() const noexcept { return FRule; }
  void SetRule(TRule* Value);
  bool MultiEdit() const noexcept { return FMultiEdit; }
  void SetMultiEdit(bool Value) noexcept { FMultiEdit = Value; }

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  TEditorKind Kind() const override { return ekRules; }
  void CheckReady() const override;
  void CopyIn(TEditorSession& Session) override;
  void CopyBack(const TEditorSession& Session) override;

 private:
  bool FEnableFactTemplateEditor = true;
  bool FEnableTypeEditor = true;
  TRule* FRule = nullptr;
  bool FMultiEdit = true;
};

}  // namespace norvale
