// What a front end that is no window (a terminal) uses of the console: printouts as they were
// printed, how the last command ended, output lines not kept, a hidden agenda not listed and the
// line break that joins the input. Each is pinned with its default too, which is what a window
// sees.
#include <algorithm>

#include "ConsoleFixture.h"

namespace norvale::test {
namespace {

// A window that also takes the printouts as they were printed; everything the console tells it
// about output goes to one log, in order.
class TRawWindow : public TFakeWindow {
 public:
  using TFakeWindow::TFakeWindow;
  void OutputRaw(const std::string& OutID, const std::string& Text) override {
    Log.push_back("raw " + OutID + ":" + Text);
  }
  void OutputAdd(const std::string& Line) override {
    Log.push_back("add:" + Line);
    TFakeWindow::OutputAdd(Line);
  }
  std::vector<std::string> Log;
};

class ConsoleFrontEndTest : public ConsoleFixture {
 protected:
  TIEConsoleDlg* OpenRaw() {
    Dlg = NewObject<TIEConsoleDlg>(nullptr, Engine, false, [this](TIEConsoleDlg& Console) {
      auto W = std::make_unique<TRawWindow>(Console);
      Raw = W.get();
      Window = W.get();
      return W;
    });
    return Dlg;
  }
  // Submits Text and answers how it ended; an error that left the call is ceFailed only when
  // the console says so too.
  TCommandEnd Submit(const std::string& Text) {
    try {
      Dlg->SubmitText(Text);
    } catch (const Exception&) {
      EXPECT_EQ(Dlg->LastCommandEnd(), ceFailed) << Text;
      return ceFailed;
    }
    return Dlg->LastCommandEnd();
  }

  TRawWindow* Raw = nullptr;
};

// A session whose printouts end in blanks and line breaks, or in nothing, with a read request.
void PrintingSession(TIEConsoleDlg* Dlg, TFakeWindow* Window) {
  Window->Answers.push_back("Ada");
  Dlg->SubmitText("(say \"Name?  \t\") (say \"Hi \" (ask) crlf crlf) (printout wtrace \"x\")");
}

TEST_F(ConsoleFrontEndTest, PrintoutsReachTheWindowAsPrintedBeforeTheirLine) {
  OpenRaw();
  PrintingSession(Dlg, Window);
  EXPECT_EQ(Raw->Log, (std::vector<std::string>{
                          "add:> (say \"Name?  \t\") (say \"Hi \" (ask) crlf crlf) (printout "
                          "wtrace \"x\")",
                          "raw t:Name?  \t", "add:Name?",
                          "add:Ada",  // the answer: an output line only
                          "raw t:Hi Ada\r\n\r\n", "add:Hi Ada", "raw wtrace:x", "add:x"}));
  // A window that leaves the hook alone sees exactly the same lines.
  const std::vector<std::string> Lines = Window->Output;
  FreeAndNil(Dlg);
  Open(false);
  PrintingSession(Dlg, Window);
  EXPECT_EQ(Window->Output, Lines);
  EXPECT_EQ(Dlg->OutputLines(), Lines);
  EXPECT_EQ(Dlg->LastOutputLine(), "x");
}

TEST_F(ConsoleFrontEndTest, TheLastCommandTellsHowItEnded) {
  Open(false);
  Dlg->SetEchoInput(false);
  struct TCase {
    const char* Text;
    std::vector<std::optional<std::string>> Answers;  // nullopt: Cancel
    bool RequestAbort;                                // as Ctrl-C would, before the command
    TCommandEnd End;
  };
  const std::vector<TCase> Cases = {
      {"(say \"x\")", {}, false, ceCompleted},
      {"(say (ask)) (say \"after\")", {std::nullopt}, false, ceReadCancelled},
      {"(say (ask-token))", {std::nullopt}, false, ceReadCancelled},
      {"(say (ask))", {"fine"}, false, ceCompleted},  // a read answered
      {"(exit) (say \"after\")", {}, false, ceAborted},
      {"(while TRUE (bind ?x 1))", {}, true, ceAborted},
      {"(no-such-function)", {}, false, ceFailed},
      {"(say (ask)) (no-such-function)", {"fine"}, false, ceFailed},
  };
  for (const TCase& C : Cases) {
    Window->Answers.assign(C.Answers.begin(), C.Answers.end());
    Window->Output.clear();
    const int Selections = Window->InputSelections;
    if (C.RequestAbort) Engine->RequestAbort();
    EXPECT_EQ(Submit(C.Text), C.End) << C.Text;
    // Only a command that ran to its end selects the input; a silent end is no error to a
    // window, and what followed it did not run.
    EXPECT_EQ(Window->InputSelections, Selections + (C.End == ceCompleted ? 1 : 0)) << C.Text;
    EXPECT_EQ(std::count(Window->Output.begin(), Window->Output.end(), "after"), 0) << C.Text;
  }
}

TEST_F(ConsoleFrontEndTest, AnActionTellsHowItEndedToo) {
  Engine->Parse(R"((defrule ask-rule (a) => (say (ask))) (defrule exit-rule (b) => (exit)))");
  Open(false);
  struct TCase {
    const char* Fact;
    std::optional<std::string> Answer;
    TCommandEnd End;
  };
  const TCase Cases[] = {
      {"(a)", "yes", ceCompleted},
      {"(a)", std::nullopt, ceReadCancelled},
      {"(b)", std::nullopt, ceAborted},
  };
  for (const TCase& C : Cases) {
    Engine->Reset();
    Dlg->SubmitText(std::string("(assert ") + C.Fact + ")");
    Window->Answers = {C.Answer};
    EXPECT_TRUE(Dlg->ExecuteAction(caIERun)) << C.Fact;
    EXPECT_EQ(Dlg->LastCommandEnd(), C.End) << C.Fact;
  }
  // An action that does not run (Run with an empty agenda is disabled) has nothing to report.
  EXPECT_FALSE(Dlg->ExecuteAction(caIERun));
  EXPECT_EQ(Dlg->LastCommandEnd(), ceCompleted);
  Window->OpenAnswer = "no-such-file.clp";
  EXPECT_THROW(Dlg->ExecuteAction(caFileOpen), Exception);
  EXPECT_EQ(Dlg->LastCommandEnd(), ceFailed);
}

TEST_F(ConsoleFrontEndTest, OutputLinesAreKeptUnlessTheFrontEndShowsThemItself) {
  Open(false);
  EXPECT_TRUE(Dlg->KeepOutput());
  Dlg->SubmitText("(say \"one\")");
  EXPECT_EQ(Dlg->OutputLines().size(), 2u);
  Dlg->SetKeepOutput(false);
  EXPECT_TRUE(Dlg->OutputLines().empty());
  Window->Answers.push_back("Ada");
  Dlg->SubmitText("(say \"Name?\" crlf) (say (ask))");
  // The window is told of every line, and the last printout still prompts the read.
  EXPECT_EQ(Window->Output, (std::vector<std::string>{"> (say \"one\")", "one",
                                                      "> (say \"Name?\" crlf) (say (ask))", "Name?",
                                                      "Ada", "Ada"}));
  EXPECT_EQ(Window->Prompts.back().Prompt, "Name?");
  EXPECT_TRUE(Dlg->OutputLines().empty());
  EXPECT_EQ(Dlg->OutputText(), "");
}

TEST_F(ConsoleFrontEndTest, AHiddenAgendaIsListedUnlessTheFrontEndSaysNot) {
  Engine->Parse("(defrule r (a ?x) =>)");
  Open(false);
  Dlg->SetValidViews({vvFacts});
  EXPECT_TRUE(Dlg->TrackHiddenAgenda());
  Dlg->SubmitText("(assert (a 1))");
  ExpectViewTracksEngine(vvAgenda);
  ASSERT_EQ(Window->Views[vvAgenda].size(), 1u);

  // Off while hidden: the entries go and no new ones come; Run and Step still follow the agenda.
  Dlg->SetTrackHiddenAgenda(false);
  EXPECT_TRUE(Window->Views[vvAgenda].empty());
  Dlg->SubmitText("(assert (a 2)) (assert (a 3))");
  EXPECT_TRUE(Dlg->ViewEntries(vvAgenda).empty());
  EXPECT_TRUE(Window->Views[vvAgenda].empty());
  EXPECT_TRUE(Window->Actions[caIERun].Enabled);
  ASSERT_TRUE(Dlg->ExecuteAction(caIEStep));
  EXPECT_TRUE(Window->Actions[caIERun].Enabled);
  ASSERT_TRUE(Dlg->ExecuteAction(caIERun));
  EXPECT_FALSE(Window->Actions[caIERun].Enabled);
  Dlg->SubmitText("(assert (a 4)) (assert (a 5))");

  // Chosen again, the agenda is listed from the engine and follows it.
  Dlg->SetValidViews({vvAgenda, vvFacts});
  ExpectViewTracksEngine(vvAgenda);
  EXPECT_EQ(Window->Views[vvAgenda].size(), 2u);
  Dlg->SubmitText("(assert (a 6))");
  ExpectViewTracksEngine(vvAgenda);
  // And hidden again it is emptied; tracking it again lists it at once.
  Dlg->SetValidViews({});
  EXPECT_TRUE(Window->Views[vvAgenda].empty());
  Dlg->SetTrackHiddenAgenda(true);
  ExpectViewTracksEngine(vvAgenda);
  EXPECT_EQ(Window->Views[vvAgenda].size(), 3u);
}

TEST_F(ConsoleFrontEndTest, InputLinesAreJoinedByTheChosenLineBreak) {
  struct TCase {
    const char* LineBreak;  // nullptr: the default
    const char* Length;
  } Cases[] = {{nullptr, "4"}, {"\n", "3"}};
  for (const TCase& C : Cases) {
    Open(false);
    Dlg->SetEchoInput(false);
    if (C.LineBreak) Dlg->SetInputLineBreak(C.LineBreak);
    // A string typed over two lines.
    Dlg->SubmitText("(say (str-length \"a\nb\"))");
    EXPECT_EQ(Window->Output, std::vector<std::string>{C.Length});
    FreeAndNil(Dlg);
  }
}

}  // namespace
}  // namespace norvale::test
