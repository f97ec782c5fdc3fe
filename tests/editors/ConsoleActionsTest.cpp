// The console's actions: gating by ValidActions and AllowCheats, enabling, menus, files and
// search.
#include <cstdio>
#include <filesystem>

#include "ConsoleFixture.h"

namespace norvale::test {
namespace {

using ConsoleActionsTest = ConsoleFixture;

// Checks sample rows of the action table for name, caption with its & accelerator, and shortcut,
// which is empty when the action has none.
TEST_F(ConsoleActionsTest, ActionTableCarriesCaptionsShortcutsAndGates) {
  struct TCase {
    TConsoleAction Action;
    const char *Name, *Caption, *ShortCut;
  } Cases[] = {
      {caFileNew, "FileNew1", "&New", "Ctrl+N"},
      {caFileSaveAs, "FileSaveAs1", "Save &As...", ""},
      {caEditFacts, "EditFacts", "F&acts...", "Ctrl+Alt+F"},
      {caIERun, "IERun", "&Run", "Ctrl+R"},
      {caIEStep, "IEStep", "Run One &Step", "Ctrl+Alt+R"},
      {caIEReset, "IEReset", "Rese&t", "Ctrl+Alt+T"},
      {caEditFindAgain, "EditFindAgain1", "Find A&gain", "Ctrl+G"},
  };
  for (const TCase& C : Cases) {
    const TConsoleActionInfo& I = ConsoleActionInfo(C.Action);
    EXPECT_STREQ(I.Name, C.Name);
    EXPECT_STREQ(I.Caption, C.Caption);
    EXPECT_STREQ(I.ShortCut, C.ShortCut);
  }
  // Each of the eleven bits gates exactly one action.
  int Gated = 0;
  uint64_t Bits = 0;
  for (int A = 0; A < ConsoleActionCount; ++A) {
    const TConsoleActionInfo& I = ConsoleActionInfo(static_cast<TConsoleAction>(A));
    if (!I.Gated) continue;
    ++Gated;
    Bits |= uint64_t{1} << I.Gate;
  }
  EXPECT_EQ(Gated, 11);
  EXPECT_EQ(Bits, AllValidActions.Bits());
  EXPECT_EQ(AllValidActions.Bits(), 2047u);
  // The four views occupy bits 0 to 3, giving 15.
  EXPECT_EQ(AllValidViews.Bits(), 15u);
}

// With vaIERun removed, Run is hidden but Step keeps the Engine menu visible. Executing Run
// through its shortcut fires the rule only when cheats are allowed; otherwise it returns false and
// the activation stays on the agenda.
TEST_F(ConsoleActionsTest, AHiddenRunStillRunsByItsShortcutOnlyWithCheatsAllowed) {
  Engine->Parse(R"((defrule r (a) => (say "fired")))");
  for (bool Cheats : {true, false}) {
    SCOPED_TRACE(Cheats ? "cheats" : "no cheats");
    Open(false);
    Dlg->SetAllowCheats(Cheats);
    Dlg->SetValidActions(AllValidActions - vaIERun);
    EXPECT_FALSE(Window->Actions[caIERun].Visible);
    EXPECT_TRUE(Window->Actions[caIEStep].Visible);
    EXPECT_TRUE(Window->Menus[cmEngine]);
    // Asserting (a) puts the rule on the agenda, which enables Run.
    Dlg->SubmitText("(assert (a))");
    ASSERT_TRUE(Window->Actions[caIERun].Enabled);
    Window->Output.clear();
    EXPECT_EQ(Dlg->ExecuteAction(caIERun), Cheats);
    EXPECT_EQ(Window->Output,
              Cheats ? std::vector<std::string>{"fired"} : std::vector<std::string>{});
    EXPECT_EQ(Engine->ActivationCount(), Cheats ? 0 : 1);
    // Resetting the engine and freeing the dialog let the second pass start clean.
    Engine->Reset();
    FreeAndNil(Dlg);
  }
}

// A menu shows while at least one of its gated items is visible. Edit always shows, and Exit and
// the dialog buttons appear only in dialog mode.
TEST_F(ConsoleActionsTest, MenusShowWhileOneOfTheirItemsDoes) {
  const TValidActions FileActions{vaFileNew, vaFileOpen, vaFileSave, vaFileSaveAs};
  const TValidActions EngineActions{vaIERun, vaIERunOneStep, vaIEReset};
  struct TCase {
    bool Dialog;
    TValidActions Actions;
    bool File, Engine;
  } Cases[] = {
      {false, AllValidActions, true, true},
      {false, AllValidActions - FileActions, false, true},
      // Exit shows in dialog mode and keeps the File menu.
      {true, AllValidActions - FileActions, true, true},
      {false, AllValidActions - EngineActions, true, false},
      {false, EngineActions - vaIERun, false, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Actions.Bits() << (C.Dialog ? " dialog" : " window"));
    Open(C.Dialog);
    Dlg->SetValidActions(C.Actions);
    EXPECT_EQ(Window->Menus[cmFile], C.File);
    EXPECT_EQ(Window->Menus[cmEngine], C.Engine);
    EXPECT_TRUE(Window->Menus[cmEdit]);
    EXPECT_EQ(Window->Actions[caFileExit].Visible, C.Dialog);
    EXPECT_EQ(Window->DialogButtons, C.Dialog);
    // Every gated action's visibility must match its gate bit in the set under test.
    for (int A = 0; A < ConsoleActionCount; ++A) {
      const TConsoleActionInfo& I = ConsoleActionInfo(static_cast<TConsoleAction>(A));
      if (I.Gated) {
        EXPECT_EQ(Window->Actions[A].Visible, C.Actions.Contains(I.Gate)) << I.Name;
      }
    }
    FreeAndNil(Dlg);
  }
}

// Run and Step are enabled together, the dialog's own state matches what the window was told, and
// both follow whether the agenda holds activations.
TEST_F(ConsoleActionsTest, RunAndStepFollowTheAgenda) {
  Engine->Parse(R"((defrule r (a ?x) => (say "fired " ?x)))");
  Open(false);
  auto RunEnabled = [&] {
    EXPECT_EQ(Window->Actions[caIEStep].Enabled, Window->Actions[caIERun].Enabled);
    EXPECT_EQ(Dlg->ActionState(caIERun).Enabled, Window->Actions[caIERun].Enabled);
    return Window->Actions[caIERun].Enabled;
  };
  EXPECT_FALSE(RunEnabled());
  EXPECT_FALSE(Dlg->ExecuteAction(caIERun));  // disabled: nothing happens
  Dlg->SubmitText("(assert (a 1)) (assert (a 2))");
  EXPECT_TRUE(RunEnabled());
  // The two asserts produced two activations; one step each empties the agenda.
  ASSERT_TRUE(Dlg->ExecuteAction(caIEStep));
  EXPECT_TRUE(RunEnabled());
  ASSERT_TRUE(Dlg->ExecuteAction(caIEStep));
  // The last activation went: the agenda is empty although the engine announced the removal
  // while the activation was still on it.
  EXPECT_EQ(Engine->ActivationCount(), 0);
  EXPECT_FALSE(RunEnabled());
  Dlg->SubmitText("(assert (a 3))");
  EXPECT_TRUE(RunEnabled());
  // New clears the engine's rules and the output, removing the lines the two steps printed, so Run
  // turns off.
  ASSERT_TRUE(Dlg->ExecuteAction(caFileNew));
  EXPECT_FALSE(RunEnabled());
  EXPECT_TRUE(Window->Output.empty());
  EXPECT_EQ(Engine->Rules().Count(), 0);
}

// Run is enabled from the agenda as it stands when the window opens, not only after later changes.
TEST_F(ConsoleActionsTest, AWindowOpenedOnAFullAgendaCanRun) {
  Engine->Parse(R"((defrule r (a) => (say "fired")) (assert (a)))");
  Open(false);
  EXPECT_TRUE(Window->Actions[caIERun].Enabled);
  EXPECT_TRUE(Dlg->ExecuteAction(caIERun));
  EXPECT_EQ(Engine->ActivationCount(), 0);
}

// Reset leaves only the initial fact, and all four views must match the engine afterwards.
TEST_F(ConsoleActionsTest, ResetActionResetsTheEngine) {
  Open(false);
  Dlg->SubmitText("(assert (a)) (assert (b))");
  ASSERT_TRUE(Dlg->ExecuteAction(caIEReset));
  EXPECT_EQ(Engine->FactCount(), 1);  // (Initial-Fact)
  ExpectViewsTrackEngine();
}

// Save with no current file shows the save dialog, and cancelling it writes nothing. Save As
// writes the chosen path, which becomes the Open dialog's default. Opening clears the engine
// before loading, and a later Save offers the same path.
TEST_F(ConsoleActionsTest, SaveAndOpenUseEachOthersFileAsDefault) {
  const std::string Path =
      (std::filesystem::temp_directory_path() / "norvale-console-save.clp").string();
  // Removes any file left by an earlier run so the existence checks are meaningful.
  std::remove(Path.c_str());
  Engine->Parse(R"((defrule saved (a) => (say "x")))");
  Open(false);
  // Cancelling the dialog does nothing.
  ASSERT_TRUE(Dlg->ExecuteAction(caFileSave));
  EXPECT_FALSE(std::filesystem::exists(Path));
  EXPECT_TRUE(Window->SaveOptions.OverwritePrompt);
  EXPECT_EQ(Window->SaveOptions.DefaultExt, "*.ie");
  EXPECT_EQ(Window->SaveOptions.Filter,
            "All Files|*.ie;*.clp|Inference Engine Files (*.ie)|*.ie|CLIPS Files "
            "(*.clp)|*.clp|All Files (*.*)|*.*");

  Window->SaveAnswer = Path;
  ASSERT_TRUE(Dlg->ExecuteAction(caFileSaveAs));
  ASSERT_TRUE(std::filesystem::exists(Path));

  Dlg->SubmitText("(defrule other (b) => (say \"y\"))");
  Window->OpenAnswer = Path;
  ASSERT_TRUE(Dlg->ExecuteAction(caFileOpen));
  EXPECT_EQ(Window->OpenOptions.FileName, Path);  // the saved name became the default
  EXPECT_FALSE(Window->OpenOptions.OverwritePrompt);
  // Cleared, then loaded.
  EXPECT_NE(Engine->Rules().Find("saved"), nullptr);
  EXPECT_EQ(Engine->Rules().Find("other"), nullptr);
  ExpectViewsTrackEngine();

  // With no answer the save dialog cancels, but its options still show the remembered file name.
  Window->SaveAnswer.reset();
  ASSERT_TRUE(Dlg->ExecuteAction(caFileSave));
  EXPECT_EQ(Window->SaveOptions.FileName, Path);
  std::remove(Path.c_str());
}

TEST_F(ConsoleActionsTest, OpeningAMissingFileRaisesForTheFrontEnd) {
  Open(false);
  Window->OpenAnswer = "/nonexistent/dir/none.clp";
  // A failed load propagates its exception out of ExecuteAction.
  EXPECT_THROW(Dlg->ExecuteAction(caFileOpen), Exception);
}

// --- search ---------------------------------------------------------------------------------

TEST_F(ConsoleActionsTest, FindAgainSelectsEachOccurrenceThenSaysNotFound) {
  Open(false);
  Dlg->SetEchoInput(false);
  // Output lines are joined with CR LF, so in "xax\r\nba" the letter a is at offsets 1 and 6.
  Dlg->SubmitText("(say \"xax\") (say \"ba\")");
  ASSERT_EQ(Dlg->OutputText(), "xax\r\nba");
  // The Find action opens the find dialog and enables Find Again.
  ASSERT_TRUE(Dlg->ExecuteAction(caEditFind));
  EXPECT_EQ(Window->FindDialogs, 1);
  EXPECT_TRUE(Window->Actions[caEditFindAgain].Enabled);
  size_t Start = 0, Length = 0;
  ASSERT_TRUE(Dlg->Find("a", false));
  Window->OutputSelection(Start, Length);
  EXPECT_EQ(Start, 1u);
  EXPECT_EQ(Length, 1u);
  ASSERT_TRUE(Dlg->ExecuteAction(caEditFindAgain));
  Window->OutputSelection(Start, Length);
  EXPECT_EQ(Start, 6u);  // the match that ends the output
  EXPECT_TRUE(Window->Messages.empty());
  // A third search past the last match reports "not found" in a message. The output received focus
  // twice, matching the two successful finds.
  ASSERT_TRUE(Dlg->ExecuteAction(caEditFindAgain));
  EXPECT_EQ(Window->Messages, (std::vector<std::string>{"Search string 'a' not found"}));
  EXPECT_EQ(Window->OutputFocuses, 2);
}

// Search starts after the current selection when it has a length, and from the start when the
// length is 0. Case is ignored unless MatchCase is set, and an empty text is never found. In
// "Alpha alpha" the matches are at 0 and 6.
TEST_F(ConsoleActionsTest, FindStartsAfterTheSelectionAndHonoursMatchCase) {
  Open(false);
  Dlg->SetEchoInput(false);
  Dlg->SubmitText("(say \"Alpha alpha\")");
  struct TCase {
    std::string Text;
    bool MatchCase;
    size_t SelStart, SelLength;
    long Found;  // -1: not found
  } Cases[] = {
      {"ALPHA", false, 0, 0, 0}, {"ALPHA", true, 0, 0, -1},
      {"alpha", true, 0, 0, 6},  {"alpha", false, 0, 1, 6},  // after the selection
      {"alpha", false, 3, 0, 0},                             // nothing selected: from the start
      {"", false, 0, 0, -1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    Window->Messages.clear();
    // Selecting 0 with length 1 makes the search start at offset 1, so it finds 6; a caret at 3
    // with no selection searches from the start and finds 0.
    Window->SetOutputSelection(C.SelStart, C.SelLength);
    const bool Found = Dlg->Find(C.Text, C.MatchCase);
    EXPECT_EQ(Found, C.Found >= 0);
    size_t Start = 0, Length = 0;
    Window->OutputSelection(Start, Length);
    if (C.Found >= 0) {
      EXPECT_EQ(Start, static_cast<size_t>(C.Found));
      EXPECT_EQ(Length, C.Text.size());
    } else {
      EXPECT_EQ(Window->Messages,
                (std::vector<std::string>{"Search string '" + C.Text + "' not found"}));
    }
  }
}

}  // namespace
}  // namespace norvale::test
