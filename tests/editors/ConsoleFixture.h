// A console on a test engine, drawn by a fake window that records what the console shows and
// answers its prompts and dialogs from queues the test fills.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestFunction.h"
#include "editors/ConsoleEditorForm.h"
#include "editors/IEDialogs.h"
#include "engine/engine/InferenceEngine.h"
#include "language/LanguageFixture.h"

namespace norvale::test {

class TFakeWindow : public TConsoleWindowPort {
 public:
  explicit TFakeWindow(TIEConsoleDlg& Console) : Console(Console) {}

  void SetCaption(const std::string& Value) override { Caption = Value; }
  TModalResult ShowModal() override {
    ++ModalRuns;
    return ModalScript ? ModalScript(Console) : mrCancel;
  }
  void Show() override { Shown = true; }
  void Close() override {
    ++Closes;
    Shown = false;
  }
  void SetDialogButtonsVisible(bool Visible) override { DialogButtons = Visible; }

  std::string InputText() override { return Input; }
  void SelectAllInput() override { ++InputSelections; }

  void OutputAdd(const std::string& Line) override { Output.push_back(Line); }
  void OutputClear() override { Output.clear(); }
  void OutputFocus() override { ++OutputFocuses; }

  void ViewInsert(TValidView View, int Index, const std::string& Text) override {
    ASSERT_LE(Index, static_cast<int>(Views[View].size()));
    Views[View].insert(Views[View].begin() + Index, Text);
  }
  void ViewDelete(TValidView View, int Index) override {
    ASSERT_LT(Index, static_cast<int>(Views[View].size()));
    Views[View].erase(Views[View].begin() + Index);
  }
  void ViewClear(TValidView View) override { Views[View].clear(); }
  int ViewHeight(TValidView View) override { return Heights[View]; }
  void LayoutViews(const TViewLayout& Value) override {
    Layout = Value;
    ++Layouts;
  }

  void ActionChanged(TConsoleAction Action, const TConsoleActionState& State) override {
    Actions[Action] = State;
  }
  void MenuVisibleChanged(TConsoleMenu Menu, bool Visible) override { Menus[Menu] = Visible; }

  // Answers from Answers, front first; an empty optional is Cancel. Without one: Cancel.
  bool InputQuery(const std::string& QueryCaption, const std::string& Prompt,
                  std::string& Value) override {
    Prompts.push_back({QueryCaption, Prompt, Value});
    if (Answers.empty() || !Answers.front()) {
      if (!Answers.empty()) Answers.pop_front();
      return false;
    }
    Value = *Answers.front();
    Answers.pop_front();
    return true;
  }
  void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }
  bool OpenFileDialog(const TFileDialogOptions& Options, std::string& FileName) override {
    OpenOptions = Options;
    if (!OpenAnswer) return false;
    FileName = *OpenAnswer;
    return true;
  }
  bool SaveFileDialog(const TFileDialogOptions& Options, std::string& FileName) override {
    SaveOptions = Options;
    if (!SaveAnswer) return false;
    FileName = *SaveAnswer;
    return true;
  }
  void ShowFindDialog(const std::string&, bool) override { ++FindDialogs; }

  struct TPrompt {
    std::string Caption, Prompt, Value;
  };

  TIEConsoleDlg& Console;
  std::string Caption;
  std::function<TModalResult(TIEConsoleDlg&)> ModalScript;
  int ModalRuns = 0, Closes = 0;
  bool Shown = false;
  bool DialogButtons = false;
  std::string Input;
  int InputSelections = 0;
  std::vector<std::string> Output;
  int OutputFocuses = 0;
  std::vector<std::string> Views[4];
  int Heights[4] = {100, 120, 140, 160};
  TViewLayout Layout;
  int Layouts = 0;
  TConsoleActionState Actions[ConsoleActionCount];
  bool Menus[3] = {true, true, true};
  std::deque<std::optional<std::string>> Answers;
  std::vector<TPrompt> Prompts;
  std::vector<std::string> Messages;
  std::optional<std::string> OpenAnswer, SaveAnswer;
  TFileDialogOptions OpenOptions, SaveOptions;
  int FindDialogs = 0;
};

// The console's read request, through the engine when it serves console input, else straight to
// the console's handler (which is what the engine would call).
template <class E>
std::string ReadLineThrough(E* Engine, TIEConsoleDlg* Console) {
  if constexpr (requires { Engine->ReadLine(std::string("t")); }) {
    (void)Console;
    return Engine->ReadLine("t");
  } else {
    std::string Text;
    Console->IEReadLine(Engine, "t", Text);
    return Text;
  }
}

template <class E>
IStreamToken ReadTokenThrough(E* Engine, TIEConsoleDlg* Console) {
  if constexpr (requires { Engine->ReadToken(std::string("t")); }) {
    (void)Console;
    return Engine->ReadToken("t");
  } else {
    IStreamToken Token;
    Console->IEReadToken(Engine, "t", Token);
    return Token;
  }
}

class ConsoleFixture : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    AddConsoleFunctions(Engine);
  }
  void TearDown() override {
    Free(Dlg);
    Dlg = nullptr;
    RegisterEditorWindowFactory({});
    EngineFixture::TearDown();
  }

  // A factory whose windows become Window.
  TConsoleWindowFactory Factory() {
    return [this](TIEConsoleDlg& Console) {
      auto W = std::make_unique<TFakeWindow>(Console);
      W->ModalScript = Script;
      Window = W.get();
      ++WindowsMade;
      return W;
    };
  }
  TIEConsoleDlg* Open(bool Dialog) {
    Dlg = NewObject<TIEConsoleDlg>(nullptr, Engine, Dialog, Factory());
    return Dlg;
  }

  // (say arg...): prints the arguments (strings without quotes, crlf as a line end) to the
  // console of the calling engine. (ask): a console line. (ask-token): a console token's value.
  void AddConsoleFunctions(TInferenceEngine* Target) {
    NewRef<TLambdaFunction>("say", [](const std::vector<IIEValue>& Args, TIEContext* Context) {
      std::string Text;
      for (const IIEValue& V : Args) {
        if (V->DType() == dtAtom && V->Text() == "crlf")
          Text += NewLineString;
        else if (V->DType() == dtString)
          Text += V->Text();
        else
          Text += V->GetToString();
      }
      Context->Engine()->PrintOut("t", Text);
      return FCNil;
    })->AddReasoner(Target);
    NewRef<TLambdaFunction>("ask", [this](const std::vector<IIEValue>&, TIEContext* Context) {
      return NewString(ReadLineThrough(Context->Engine(), Dlg));
    })->AddReasoner(Target);
    NewRef<TLambdaFunction>("ask-token", [this](const std::vector<IIEValue>&, TIEContext* Context) {
      return ReadTokenThrough(Context->Engine(), Dlg)->Value();
    })->AddReasoner(Target);
  }

  // The texts a view would show if filled from Dlg's engine now.
  std::vector<std::string> ExpectedView(TValidView View) {
    std::vector<std::string> R;
    TInferenceEngine& E = *Dlg->Engine();
    switch (View) {
      case vvAgenda:
        for (TActivation* A : E.Activations()) R.push_back(TIEConsoleDlg::ActivationEntryText(*A));
        break;
      case vvFacts:
        for (const IFact& F : E.FactList()) R.push_back(TIEConsoleDlg::FactEntryText(*F));
        break;
      case vvFactTemplates:
        for (const IFactTemplate& T : E.FactTemplates().Templates())
          R.push_back(TIEConsoleDlg::FactTemplateEntryText(*T));
        break;
      case vvRules:
        for (TRule* Rule : E.Rules().Rules()) R.push_back(TIEConsoleDlg::RuleEntryText(*Rule));
        break;
    }
    return R;
  }
  // Whether the console's view, the window's list and the engine agree (templates and rules in
  // any order: a replaced construct comes back at the end of its view).
  void ExpectViewTracksEngine(TValidView View) {
    std::vector<std::string> Model;
    for (const auto& Entry : Dlg->ViewEntries(View)) Model.push_back(Entry.Text);
    EXPECT_EQ(Model, Window->Views[View]) << EnumName(View);
    std::vector<std::string> Expected = ExpectedView(View);
    if (View == vvFactTemplates || View == vvRules) {
      std::sort(Model.begin(), Model.end());
      std::sort(Expected.begin(), Expected.end());
    }
    EXPECT_EQ(Model, Expected) << EnumName(View);
  }
  void ExpectViewsTrackEngine() {
    for (TValidView V : {vvAgenda, vvFacts, vvFactTemplates, vvRules}) ExpectViewTracksEngine(V);
  }

  TIEConsoleDlg* Dlg = nullptr;
  TFakeWindow* Window = nullptr;
  int WindowsMade = 0;
  // What the user does in a modal run of the next windows made.
  std::function<TModalResult(TIEConsoleDlg&)> Script;
};

}  // namespace norvale::test
