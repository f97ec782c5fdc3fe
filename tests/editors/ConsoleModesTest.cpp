// Window mode (the console on the host's engine, chaining to and giving back its handlers),
// dialog mode (a private copy assigned back on OK) and the components that run consoles and
// editors.
#include "ConsoleFixture.h"
#include "TestSupport.h"

namespace norvale::test {
namespace {

using ConsoleModesTest = ConsoleFixture;

// A host engine with handlers of its own, counting what reaches them.
struct THostHandlers {
  // Each counter rises only when the host's own handler is reached, so any console handler must
  // chain to these.
  int Assertions = 0, RulesFired = 0, Resets = 0;
  void Install(TInferenceEngine* E) {
    E->OnAssertion = [this](TObject*, const IFact&) { ++Assertions; };
    E->OnRuleFired = [this](TObject*, TRule*) { ++RulesFired; };
    E->OnReset = [this](TObject*) { ++Resets; };
  }
};

TEST_F(ConsoleModesTest, WindowModeChainsToTheHostsHandlersAndGivesThemBack) {
  THostHandlers Host;
  Host.Install(Engine);
  Engine->Parse(R"((defrule r (a) => (say "fired")))");
  // Empties what the parse printed, so the later comparison starts here.
  TakeConsole();
  Open(false);
  EXPECT_EQ(Dlg->Engine(), Engine);
  // In window mode the console works on the host engine itself and holds it.
  ASSERT_NE(Dlg->HolderEngine(), nullptr);

  Dlg->SetEchoInput(false);
  Dlg->SubmitText("(say \"one\" crlf) (assert (a)) (run) (reset)");
  // The console shows every printout and the host's own handler receives it too.
  EXPECT_EQ(Window->Output, (std::vector<std::string>{"one", "<Fact-1>", "fired", "1", "TRUE"}));
  // The host's console receives the printouts unsplit. "fired" and run's count arrive as "fired1",
  // while the window shows them as two lines.
  EXPECT_EQ(TakeConsole(), "one\r\n<Fact-1>\r\nfired1\r\nTRUE\r\n");
  EXPECT_EQ(Host.Assertions, 2);  // (a), then (Initial-Fact) on reset
  // Events the console does not listen to stay with the host.
  EXPECT_EQ(Host.RulesFired, 1);
  EXPECT_EQ(Host.Resets, 1);

  // With the facts view hidden the host's assertions still arrive.
  Dlg->SetValidViews({vvAgenda});
  Dlg->SubmitText("(assert (b))");
  EXPECT_EQ(Host.Assertions, 3);
  TakeConsole();

  Dlg->Close();
  EXPECT_EQ(Window->Closes, 1);
  // Exactly the host's own handlers again.
  EXPECT_FALSE(Engine->OnAddRule);
  EXPECT_FALSE(Engine->OnAddActivation);
  EXPECT_FALSE(Engine->OnClearFacts);
  // Records how many lines the window shows, so the next parse can prove nothing more reaches the
  // closed window.
  const size_t Shown = Window->Output.size();
  Engine->Parse("(say \"after\") (assert (c)) (reset)");
  EXPECT_EQ(TakeConsole(), "after<Fact-2>\r\nTRUE\r\n");
  EXPECT_EQ(Window->Output.size(), Shown);
  // 5 is the earlier 3, plus (c), plus (Initial-Fact) on reset.
  EXPECT_EQ(Host.Assertions, 5);
  EXPECT_EQ(Host.Resets, 2);
  // Closing twice changes nothing.
  Dlg->WindowClosed();
  EXPECT_FALSE(Engine->OnAddRule);
  Engine->Parse("(say \"still\")");
  EXPECT_EQ(TakeConsole(), "still");
}

// Freeing the console while it is open gives the handlers back just as Close does.
TEST_F(ConsoleModesTest, DestroyingAnOpenWindowGivesTheHandlersBack) {
  THostHandlers Host;
  Host.Install(Engine);
  Open(false);
  FreeAndNil(Dlg);
  EXPECT_FALSE(Engine->OnAddRule);
  EXPECT_FALSE(Engine->OnRemoveActivation);
  Engine->Parse("(say \"x\")");
  EXPECT_EQ(TakeConsole(), "x");
  Engine->Parse("(assert (a))");
  EXPECT_EQ(Host.Assertions, 1);
}

// A closed console ignores the engine's events. Show takes them again and relists every view from
// the engine.
TEST_F(ConsoleModesTest, AWindowShownAgainTakesTheEventsAndRefillsItsViews) {
  Open(false);
  Dlg->Close();
  Engine->Parse("(assert (a)) (defrule r (a) => (say r))");
  EXPECT_TRUE(Window->Views[vvRules].empty());  // closed: the views stand still
  Dlg->Show();
  EXPECT_TRUE(Window->Shown);
  ExpectViewsTrackEngine();
  Dlg->SubmitText("(assert (b))");
  ExpectViewsTrackEngine();
  EXPECT_TRUE(Window->Actions[caIERun].Enabled);
}

// Freeing the host leaves the console with a null engine. Submitting throws, Run is disabled and
// returns false, and Reset throws.
TEST_F(ConsoleModesTest, AConsoleOutlivingItsEngineStaysSafe) {
  auto* Host = NewObject<TInferenceEngine>(nullptr);
  Dlg = NewObject<TIEConsoleDlg>(nullptr, Host, false, Factory());
  Free(Host);
  EXPECT_EQ(Dlg->Engine(), nullptr);
  try {
    Dlg->SubmitText("(assert (a))");
    FAIL() << "no exception";
  } catch (const EIEException& E) {
    EXPECT_EQ(E.Message(), "Unknown/Undefined Inference Engine");
  }
  EXPECT_FALSE(Dlg->ExecuteAction(caIERun));  // disabled
  EXPECT_THROW(Dlg->ExecuteAction(caIEReset), EIEException);
  Dlg->Close();
}

// Dialog mode copies the engine. Running the copy's single activation prints only in the window,
// leaving the host's agenda at 1 and its console empty.
TEST_F(ConsoleModesTest, DialogModeWorksOnAPrivateCopy) {
  Engine->Parse(R"((defrule r (a) => (say "fired")) (assert (a)))");
  TakeConsole();
  Open(true);
  ASSERT_NE(Dlg->Engine(), Engine);
  EXPECT_EQ(Dlg->HolderEngine(), nullptr);
  // The copy's events filled the views.
  ExpectViewsTrackEngine();
  EXPECT_TRUE(Window->Actions[caIERun].Enabled);
  Dlg->SetEchoInput(false);
  Window->Output.clear();
  Dlg->ExecuteAction(caIERun);
  EXPECT_EQ(Window->Output, (std::vector<std::string>{"fired"}));
  EXPECT_EQ(TakeConsole(), "");             // the host's console saw nothing
  EXPECT_EQ(Engine->ActivationCount(), 1);  // and its agenda is as it was
  // The host's handlers never moved.
  EXPECT_TRUE(Engine->OnPrintOut);
  FreeAndNil(Dlg);
  Engine->Parse("(say \"host\")");
  EXPECT_EQ(TakeConsole(), "host");
}

TEST_F(ConsoleModesTest, AHostsReadHandlerSeesAndMayChangeTheLineEntered) {
  // Run is generic, so the requires check is made per engine type. When the engine has no
  // OnReadLine, the discarded branch is never compiled and the test is skipped.
  auto Run = [&](auto* Host) {
    if constexpr (requires { Host->OnReadLine; }) {
      std::vector<std::string> Seen;
      // The handler records the line entered and appends "!". The output therefore shows "yes" as
      // the entered line and "yes!" as the value printed.
      Host->OnReadLine = [&](TObject*, const std::string&, std::string& Text) {
        Seen.push_back(Text);
        Text += "!";
      };
      Open(false);
      Dlg->SetEchoInput(false);
      Window->Answers.push_back("yes");
      Dlg->SubmitText("(say (ask))");
      EXPECT_EQ(Seen, std::vector<std::string>{"yes"});
      EXPECT_EQ(Window->Output, (std::vector<std::string>{"yes", "yes!"}));
      FreeAndNil(Dlg);
      // The host's own handler is its engine's again.
      Engine->Parse("(say (ask))");
      // With the console freed, a read reaches the host's handler directly, which records an empty
      // line as its second entry.
      EXPECT_EQ(Seen, (std::vector<std::string>{"yes", ""}));
      return true;
    } else {
      return false;
    }
  };
  if (!Run(Engine)) GTEST_SKIP() << "the engine has no console read events";
}

// An engine class of the host's own.
class TTestEngine : public TInferenceEngine {
 public:
  using TInferenceEngine::TInferenceEngine;
};
// The comma expression registers the class during static initialization, so the console can make
// its private copy by class.
const bool TestEngineRegistered =
    (RegisterClass<TTestEngine, TInferenceEngine>("TTestEngine"), true);

TEST_F(ConsoleModesTest, ThePrivateCopyIsOfTheHostEnginesClass) {
  auto* Host = NewObject<TTestEngine>(nullptr);
  Host->Parse("(assert (a))");
  Dlg = NewObject<TIEConsoleDlg>(nullptr, Host, true, Factory());
  EXPECT_NE(Dlg->Engine(), Host);
  // The copy has the host's class, not just its base, and the same number of facts.
  EXPECT_NE(dynamic_cast<TTestEngine*>(Dlg->Engine()), nullptr);
  EXPECT_EQ(Dlg->Engine()->FactCount(), Host->FactCount());
  FreeAndNil(Dlg);
  Free(Host);
}

// --- TConsoleDialog -------------------------------------------------------------------------

TEST_F(ConsoleModesTest, ConsoleDialogPublishesItsPropertiesInOrderWithDefaults) {
  const TClassInfo* Info = TClassRegistry::Instance().Find("TConsoleDialog");
  ASSERT_NE(Info, nullptr);
  std::vector<std::string> Names;
  // Only the class's own properties are listed, in the order the registry gives them.
  for (const TPropInfo& P : Info->OwnProperties) Names.push_back(P.Name);
  EXPECT_EQ(Names,
            (std::vector<std::string>{"AllowCheats", "Caption", "Dialog", "EchoInput", "Engine",
                                      "InputCursor", "ValidActions", "ValidViews"}));
  auto* C = NewObject<TConsoleDialog>(nullptr);
  // Each property that declares a default must read that default on a newly made component.
  for (const TPropInfo& P : Info->OwnProperties)
    if (P.HasDefault) {
      EXPECT_EQ(P.Get(C), P.Default) << P.Name;
    }
  const TPropInfo* Actions = Info->FindProperty("ValidActions");
  EXPECT_EQ(PropValueToString(*Actions, Actions->Get(C)),
            "[vaFileNew,vaFileOpen,vaFileSave,vaFileSaveAs,vaEditTypes,vaEditFacts,"
            "vaEditFactTemplates,vaEditRules,vaIERun,vaIERunOneStep,vaIEReset]");
  EXPECT_EQ(C->Caption(), "Console Editor");
  // 15 sets four bits, one for each of the four views.
  EXPECT_EQ(C->ValidViews().Bits(), 15u);
  Free(C);
}

TEST_F(ConsoleModesTest, ExecuteWithoutAnEngineFailsBeforeMakingAWindow) {
  auto* C = NewObject<TConsoleDialog>(nullptr);
  C->SetWindowFactory(Factory());
  try {
    C->Execute();
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& E) {
    EXPECT_EQ(E.Message(), "Unknown/Undefined Inference Engine");
  }
  // The missing engine is reported before the factory is called, so no window was made.
  EXPECT_EQ(WindowsMade, 0);
  // Without any window factory the failure says so.
  C->SetWindowFactory({});
  C->SetEngine(Engine);
  try {
    C->Execute();
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& E) {
    // Reported only once an engine is set, because the engine check comes first.
    EXPECT_EQ(E.Message(), SNoConsoleWindow);
  }
  EXPECT_FALSE(Engine->OnAddRule);  // nothing was left on the engine
  Free(C);
}

TEST_F(ConsoleModesTest, DialogCancelDiscardsAndOkAssignsTheCopyBack) {
  Engine->Parse(R"((defrule r (a) => (say "fired")) (assert (a)))");
  // Compared without the creation time, which may move on by a second in between.
  auto Text = [](TInferenceEngine* E) { return test::WithoutCreationTime(E->GetExpertSystem()); };
  const std::string Before = Text(Engine);
  auto* C = NewObject<TConsoleDialog>(nullptr);
  C->SetWindowFactory(Factory());
  C->SetEngine(Engine);
  C->SetCaption("Try it");
  C->SetInputCursor("?");
  C->SetValidViews({vvFacts});
  std::string Edited;
  TModalResult Result = mrCancel;
  // Script stands in for the modal run of the console window, and its return value decides the
  // Execute outcome.
  Script = [&](TIEConsoleDlg& Console) {
    EXPECT_NE(Console.Engine(), Engine);
    EXPECT_EQ(Window->Caption, "Try it");
    EXPECT_EQ(Console.InputCursor(), "?");
    EXPECT_EQ(Console.ValidViews(), TValidViews{vvFacts});
    Console.SubmitText("(defrule added (b) => (say \"b\")) (assert (b)) (run)");
    EXPECT_EQ(Text(Engine), Before);  // the host is untouched meanwhile
    Edited = Text(Console.Engine());
    return Result;
  };
  // Cancel returns false, drops the window and leaves the host's text as it was.
  EXPECT_FALSE(C->Execute());
  EXPECT_EQ(C->ConsoleWindow(), nullptr);
  EXPECT_EQ(Text(Engine), Before);

  Result = mrOk;
  // OK returns true and assigns the edited copy back, so the host's text equals the copy's and
  // includes the rule "added". One window was made for each Execute.
  EXPECT_TRUE(C->Execute());
  EXPECT_EQ(C->ConsoleWindow(), nullptr);
  EXPECT_NE(Edited, Before);
  EXPECT_EQ(Text(Engine), Edited);
  EXPECT_NE(Engine->Rules().Find("added"), nullptr);
  EXPECT_EQ(WindowsMade, 2);
  Free(C);
}

TEST_F(ConsoleModesTest, AWindowModeConsoleLivesUntilCloseOrAChangeOfEngine) {
  THostHandlers Host;
  Host.Install(Engine);
  auto* C = NewObject<TConsoleDialog>(nullptr);
  C->SetWindowFactory(Factory());
  C->SetDialog(false);
  C->SetEngine(Engine);
  ASSERT_TRUE(C->Execute());
  ASSERT_NE(C->ConsoleWindow(), nullptr);
  EXPECT_TRUE(Window->Shown);
  EXPECT_EQ(C->ConsoleWindow()->Engine(), Engine);
  EXPECT_TRUE(Engine->OnAddRule);  // the console's

  // Closed by the user: hidden, still held, the host's handlers back.
  Window->Close();
  C->ConsoleWindow()->WindowClosed();
  EXPECT_NE(C->ConsoleWindow(), nullptr);
  EXPECT_FALSE(Engine->OnAddRule);

  // A new Execute replaces it.
  ASSERT_TRUE(C->Execute());
  EXPECT_EQ(WindowsMade, 2);
  C->Close();
  EXPECT_EQ(C->ConsoleWindow(), nullptr);
  EXPECT_FALSE(Engine->OnAddRule);

  // A different engine frees the window.
  ASSERT_TRUE(C->Execute());
  auto* Other = NewObject<TInferenceEngine>(nullptr);
  // Setting another engine frees the window and unhooks the old engine. The host's count then
  // rises to 1 from (z) alone.
  C->SetEngine(Other);
  EXPECT_EQ(C->ConsoleWindow(), nullptr);
  EXPECT_FALSE(Engine->OnAddRule);
  Engine->Parse("(assert (z))");
  EXPECT_EQ(Host.Assertions, 1);
  TakeConsole();

  // The engine going unsets it and frees the window on it.
  ASSERT_TRUE(C->Execute());
  // Freeing the engine unsets it on the component and frees the window that worked on it.
  Free(Other);
  EXPECT_EQ(C->Engine(), nullptr);
  EXPECT_EQ(C->ConsoleWindow(), nullptr);

  // The component going frees the window and gives the handlers back.
  C->SetEngine(Engine);
  ASSERT_TRUE(C->Execute());
  Free(C);
  EXPECT_FALSE(Engine->OnAddRule);
  Engine->Parse("(say \"x\")");
  EXPECT_EQ(TakeConsole(), "x");
}

// --- the editor components ------------------------------------------------------------------

class TFakeEditor : public TEditorWindowPort {
 public:
  // ShowModal runs the given function on the session and returns its result as the modal result.
  TFakeEditor(TEditorSession& Session, std::function<TModalResult(TEditorSession&)> Run)
      : FSession(Session), FRun(std::move(Run)) {}
  TModalResult ShowModal() override { return FRun(FSession); }

 private:
  TEditorSession& FSession;
  std::function<TModalResult(TEditorSession&)> FRun;
};

// Registers a factory, so editors opened afterwards use Run as their modal loop.
void UseEditor(std::function<TModalResult(TEditorSession&)> Run) {
  RegisterEditorWindowFactory(
      [Run](TEditorSession& Session) { return std::make_unique<TFakeEditor>(Session, Run); });
}

// Returns the message of an Exception thrown by Fn, or "<no exception>" when Fn returns normally.
std::string MessageOf(const std::function<void()>& Fn) {
  try {
    Fn();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "<no exception>";
}

TEST_F(ConsoleModesTest, TheConsolesEditorsWorkOnTheWorkingEngine) {
  Open(false);
  EXPECT_EQ(Dlg->RulesDialog()->Caption(), "Edit Rules...");
  EXPECT_EQ(Dlg->DefinedTypesDialog()->Caption(), "Edit Defined Types...");
  EXPECT_EQ(Dlg->FactsDialog()->Caption(), "Edit Facts...");
  EXPECT_EQ(Dlg->FactTemplatesDialog()->Caption(), "Edit Fact Templates...");
  EXPECT_EQ(Dlg->RulesDialog()->Engine(), Engine);
  // Before any editor factory is registered, the rules action fails with this message.
  EXPECT_EQ(MessageOf([&] { Dlg->ExecuteAction(caEditRules); }),
            "No editor window is available for rules");

  Engine->Parse("(defrule kept (a) => (say a))");
  TModalResult Answer = mrCancel;
  std::string Caption;
  UseEditor([&](TEditorSession& S) {
    Caption = S.Caption;
    // The session edits a copy holding the host's rules. Cancel discards "added"; OK brings it
    // back and keeps "kept".
    EXPECT_NE(S.Engine, Engine);
    EXPECT_NE(S.Engine->Rules().Find("kept"), nullptr);  // a copy of the engine
    S.Engine->Parse("(defrule added (b) => (say b))");
    return Answer;
  });
  ASSERT_TRUE(Dlg->ExecuteAction(caEditRules));
  EXPECT_EQ(Caption, "Edit Rules...");
  EXPECT_EQ(Engine->Rules().Find("added"), nullptr);
  Answer = mrOk;
  ASSERT_TRUE(Dlg->ExecuteAction(caEditRules));
  EXPECT_NE(Engine->Rules().Find("added"), nullptr);
  EXPECT_NE(Engine->Rules().Find("kept"), nullptr);
  ExpectViewsTrackEngine();
}

TEST_F(ConsoleModesTest, EditorComponentsCheckWhatTheyEdit) {
  UseEditor([](TEditorSession&) { return mrOk; });
  auto* Other = NewObject<TInferenceEngine>(nullptr);
  auto* Rules = NewObject<TRulesDialog>(nullptr);
  Rules->SetEngine(Other);
  Free(Other);
  EXPECT_EQ(Rules->Engine(), nullptr);
  // The engine was freed, so the component reports it as unknown.
  EXPECT_EQ(MessageOf([&] { Rules->Execute(); }), "Unknown/Undefined Inference Engine");
  Rules->SetEngine(Engine);
  Rules->SetMultiEdit(false);
  // A single-rule edit with no rule set fails before any window is made.
  EXPECT_EQ(MessageOf([&] { Rules->Execute(); }), "Missing Rule cannot be edited");
  Free(Rules);
}

TEST_F(ConsoleModesTest, ASingleRuleEditChangesOnlyThatRule) {
  Engine->Parse(R"((defrule one (a) => (say 1)) (defrule two (b) => (say 2)))");
  const std::string Two = Engine->Rules().Find("two")->GetToString();
  UseEditor([](TEditorSession& S) {
    EXPECT_EQ(S.Rule->RuleName(), "one");
    S.Rule->SetComment("edited");
    // The copy loses "two", yet after OK the host's "two" still has the same text, so only the
    // chosen rule is carried back.
    S.Engine->Rules().Remove("two");
    return mrOk;
  });
  auto* Rules = NewObject<TRulesDialog>(nullptr);
  Rules->SetEngine(Engine);
  Rules->SetMultiEdit(false);
  Rules->SetRule(Engine->Rules().Find("one"));
  ASSERT_TRUE(Rules->Execute());
  EXPECT_EQ(Engine->Rules().Find("one")->Comment(), "edited");
  ASSERT_NE(Engine->Rules().Find("two"), nullptr);
  EXPECT_EQ(Engine->Rules().Find("two")->GetToString(), Two);
  Free(Rules);
}

TEST_F(ConsoleModesTest, FactsEditorOkReplacesTheFacts) {
  Engine->Parse("(deftemplate p (slot x)) (defrule r (p (x ?x)) => (say ?x)) (assert (p (x 1)))");
  UseEditor([](TEditorSession& S) {
    // Retracts (p (x 1)) in the copy. After OK the host holds exactly the copy's facts, and r has
    // one activation for (p (x 2)).
    S.Engine->Parse("(retract 1) (assert (p (x 2))) (assert (q))");
    return mrOk;
  });
  auto* Facts = NewObject<TFactsDialog>(nullptr);
  Facts->SetEngine(Engine);
  ASSERT_TRUE(Facts->Execute());
  std::vector<std::string> Texts;
  for (const IFact& F : Engine->FactList()) Texts.push_back(F->GetToString());
  EXPECT_EQ(Texts, (std::vector<std::string>{"(Initial-Fact)", "(p (x 2))", "(q)"}));
  // The rules on the edited templates are still there and match the new facts.
  EXPECT_NE(Engine->Rules().Find("r"), nullptr);
  EXPECT_EQ(Engine->ActivationCount(), 1);
  Free(Facts);
}

}  // namespace
}  // namespace norvale::test
