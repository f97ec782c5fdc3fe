// The four views: their entries and keys, tracking the engine, choosing views and the layout.
#include "ConsoleFixture.h"

namespace norvale::test {
namespace {

using ConsoleViewsTest = ConsoleFixture;

TEST_F(ConsoleViewsTest, RulesAreListedByNameWithTheirCommentQuoted) {
  Open(false);
  Dlg->SubmitText(R"((defrule plain (a) => (say "p")) (defrule noted "x" (b) => (say "n")))");
  std::vector<std::string> Texts;
  for (const auto& E : Dlg->ViewEntries(vvRules)) {
    Texts.push_back(E.Text);
    ASSERT_TRUE(std::holds_alternative<const TRule*>(E.Key));
    // The rule's name is the text up to the first blank, so a rule with a comment is still found
    // by name.
    EXPECT_EQ(std::get<const TRule*>(E.Key),
              Engine->Rules().Find(E.Text.substr(0, E.Text.find(' '))));
  }
  EXPECT_EQ(Texts, (std::vector<std::string>{"plain", "noted \"x\""}));
  // A rule removed through the engine directly still leaves the window's view.
  Engine->Rules().Remove("noted");
  EXPECT_EQ(Window->Views[vvRules], (std::vector<std::string>{"plain"}));
}

TEST_F(ConsoleViewsTest, FactsAreListedWithTheirIdentifiersAndRetractedByIt) {
  Open(false);
  Dlg->SubmitText("(assert (a 1)) (assert (b 2)) (assert (c 3))");
  const auto& Entries = Dlg->ViewEntries(vvFacts);
  ASSERT_EQ(Entries.size(), 4u);  // (Initial-Fact) first
  for (const auto& E : Entries) {
    const int32_t Id = std::get<int32_t>(E.Key);
    EXPECT_EQ(E.Text, Engine->GetFactByID(Id)->GetToIDString());
  }
  // Index 2 is f-2 because (Initial-Fact) is f-0. Fact texts end with a blank before the closing
  // parenthesis.
  EXPECT_EQ(Entries[2].Text, "f-2 (b 2 )");
  // Removes (b 2), leaving f-0, f-1 and f-3 in order.
  Dlg->SubmitText("(retract 2)");
  EXPECT_EQ(Window->Views[vvFacts],
            (std::vector<std::string>{"f-0 (Initial-Fact)", "f-1 (a 1 )", "f-3 (c 3 )"}));
  ExpectViewTracksEngine(vvFacts);
}

TEST_F(ConsoleViewsTest, FactTemplatesAreNumberedByTheCounterKeptInTheirTag) {
  Open(false);
  const int32_t First = Dlg->FactTemplateCounter();
  Dlg->SubmitText("(deftemplate point (slot x) (slot y)) (deftemplate line (slot from))");
  IFactTemplate Point = Engine->FindFactTemplate("point");
  IFactTemplate Line = Engine->FindFactTemplate("line");
  ASSERT_TRUE(Point && Line);
  // Each new template takes the counter as its tag, then the counter moves on: First, First + 1,
  // and the counter ends at First + 2.
  EXPECT_EQ(Point->Tag(), First);
  EXPECT_EQ(Line->Tag(), First + 1);
  EXPECT_EQ(Dlg->FactTemplateCounter(), First + 2);
  const auto& Entries = Dlg->ViewEntries(vvFactTemplates);
  ASSERT_GE(Entries.size(), 2u);
  const auto& Last = Entries.back();
  EXPECT_EQ(std::get<int32_t>(Last.Key), Line->Tag());
  EXPECT_EQ(Last.Text.find('\r'), std::string::npos);
  EXPECT_EQ(Last.Text.find('\n'), std::string::npos);
  // The entry is the template's text with every line break removed, so it fits one list row.
  EXPECT_EQ(Last.Text, StringReplaceAll(Line->GetToString(), NewLineString, ""));
  ExpectViewTracksEngine(vvFactTemplates);

  // Removal finds the entry by the template's tag.
  Engine->FactTemplates().Remove("point");
  ExpectViewTracksEngine(vvFactTemplates);
  for (const auto& E : Dlg->ViewEntries(vvFactTemplates))
    EXPECT_NE(std::get<int32_t>(E.Key), First);

  // Clearing starts the numbering again.
  Dlg->SubmitText("(clear)");
  Dlg->SubmitText("(deftemplate again (slot a))");
  // After (clear) the numbering restarts: the new template's tag is the counter minus one, and the
  // counter stays below First + 2.
  EXPECT_EQ(Engine->FindFactTemplate("again")->Tag(), Dlg->FactTemplateCounter() - 1);
  EXPECT_LT(Dlg->FactTemplateCounter(), First + 2);
  ExpectViewTracksEngine(vvFactTemplates);
}

TEST_F(ConsoleViewsTest, AgendaEntriesStandWhereTheEngineReportsThem) {
  Open(false);
  Dlg->SubmitText(R"(
    (defrule low (declare (salience -5)) (a ?x) => (say "low " ?x))
    (defrule high (declare (salience 5)) (a ?x) => (say "high " ?x))
    (defrule mid (a ?x) => (say "mid " ?x)))");
  Dlg->SubmitText("(assert (a 1)) (assert (a 2))");
  // Three rules each match both facts, giving 6 activations.
  ASSERT_EQ(Engine->ActivationCount(), 6);
  ExpectViewTracksEngine(vvAgenda);
  // The view's first entry is the engine's first activation, in whatever order salience puts them.
  EXPECT_EQ(Window->Views[vvAgenda].front(),
            TIEConsoleDlg::ActivationEntryText(*Engine->Activations().front()));
  Dlg->ExecuteAction(caIEStep);
  ExpectViewTracksEngine(vvAgenda);
  Dlg->SubmitText("(retract 0)");
  ExpectViewTracksEngine(vvAgenda);
}

TEST_F(ConsoleViewsTest, ViewsFollowTheEngineThroughAWholeSession) {
  Open(false);
  Dlg->SubmitText(R"(
    (deftemplate item (slot n))
    (defrule count (item (n ?n)) => (assert (seen ?n)))
    (defrule done "all seen" (seen 3) => (say "done")))");
  const char* Steps[] = {
      "(assert (item (n 1))) (assert (item (n 2))) (assert (item (n 3)))",
      "(run 2)",
      "(retract 1)",
      "(reset)",
      "(assert (item (n 3)))",
      "(run)",
      "(defrule count (item (n ?n)) => (assert (seen ?n)))",
      "(clear)",
  };
  for (const char* Step : Steps) {
    SCOPED_TRACE(Step);
    // After every step the views must match the engine, including redefining a rule and clearing.
    Dlg->SubmitText(Step);
    ExpectViewsTrackEngine();
  }
  // A removal made through the engine, not a command, is followed too.
  Engine->Rules().Remove("count");
  ExpectViewsTrackEngine();
}

// A template read again under its name takes the old one's place in the view: the engine announces
// the old one's removal and the new one's coming.
TEST_F(ConsoleViewsTest, ARedefinedTemplateIsListedOnce) {
  int Announced = 0;
  Engine->OnNewFactTemplate = [&](TObject*, const IFactTemplate&) { ++Announced; };
  Engine->Parse("(deftemplate probe (slot a)) (deftemplate probe (slot a) (slot b))");
  Engine->OnNewFactTemplate = nullptr;
  // Two announcements for one name, so the view must drop the old entry to list "item" once.
  EXPECT_EQ(Announced, 2);  // a template read again is announced like a new one
  Open(false);
  Dlg->SubmitText("(deftemplate item (slot n)) (assert (item (n 1)))");
  Dlg->SubmitText("(deftemplate item (slot n) (slot extra))");
  ExpectViewsTrackEngine();
}

TEST_F(ConsoleViewsTest, OneViewFillsTheColumnAndAllFourGetTheirHeightsBack) {
  Open(false);
  // The user moved the splitters while all four showed.
  Window->Heights[vvAgenda] = 11;
  Window->Heights[vvFacts] = 22;
  Window->Heights[vvFactTemplates] = 33;
  Window->Heights[vvRules] = 44;

  Dlg->SetValidViews({vvAgenda});
  EXPECT_TRUE(Window->Layout.ColumnVisible);
  EXPECT_TRUE(Window->Layout.Panels[vvAgenda].Visible);
  // A single visible view fills the column.
  EXPECT_TRUE(Window->Layout.Panels[vvAgenda].Fill);
  for (TValidView V : {vvFacts, vvFactTemplates, vvRules})
    EXPECT_FALSE(Window->Layout.Panels[V].Visible) << EnumName(V);

  // Heights seen while not all four show are not recorded.
  Window->Heights[vvAgenda] = 500;
  Dlg->SetValidViews({vvFacts, vvFactTemplates});
  EXPECT_FALSE(Window->Layout.Panels[vvFacts].Fill);
  // With two views showing, the lower one fills, and the upper one keeps its recorded height of
  // 22.
  EXPECT_TRUE(Window->Layout.Panels[vvFactTemplates].Fill);
  EXPECT_EQ(Window->Layout.Panels[vvFacts].Height, 22);

  Dlg->SetValidViews(AllValidViews);
  const int Heights[] = {11, 22, 33, 44};
  for (TValidView V : {vvAgenda, vvFacts, vvFactTemplates, vvRules}) {
    EXPECT_TRUE(Window->Layout.Panels[V].Visible);
    // Heights[V] assumes the views number 0 to 3 from top to bottom. Only the bottom view, rules,
    // fills.
    EXPECT_EQ(Window->Layout.Panels[V].Height, Heights[V]);
    EXPECT_EQ(Window->Layout.Panels[V].Fill, V == vvRules);
  }

  Dlg->SetValidViews({});
  EXPECT_FALSE(Window->Layout.ColumnVisible);
  const int Layouts = Window->Layouts;
  Dlg->SetValidViews({});
  // Setting the same set again does not lay the window out.
  EXPECT_EQ(Window->Layouts, Layouts);  // unchanged set: nothing happens
}

TEST_F(ConsoleViewsTest, ViewsChosenAgainAreFilledAndTrackTheEngine) {
  Open(false);
  Dlg->SubmitText("(defrule r (a ?x) => (say ?x)) (deftemplate t1 (slot s))");
  Dlg->SetValidViews({vvAgenda});
  const std::vector<std::string> Facts = Window->Views[vvFacts];
  const std::vector<std::string> Rules = Window->Views[vvRules];
  Dlg->SubmitText("(assert (a 1)) (deftemplate t2 (slot s)) (defrule r2 (b) => (say b))");
  // Hidden views do not follow.
  EXPECT_EQ(Window->Views[vvFacts], Facts);
  EXPECT_EQ(Window->Views[vvRules], Rules);
  ExpectViewTracksEngine(vvAgenda);

  // Shown again, each view is relisted from the engine and then follows later changes.
  Dlg->SetValidViews({vvFacts, vvRules});
  ExpectViewTracksEngine(vvFacts);
  ExpectViewTracksEngine(vvRules);
  Dlg->SubmitText("(assert (a 2)) (retract 0)");
  Engine->Rules().Remove("r2");
  ExpectViewTracksEngine(vvFacts);
  ExpectViewTracksEngine(vvRules);
  // The agenda is tracked while hidden.
  ExpectViewTracksEngine(vvAgenda);

  Dlg->SetValidViews(AllValidViews);
  ExpectViewsTrackEngine();
  Dlg->SubmitText("(deftemplate t3 (slot s)) (assert (a 3))");
  ExpectViewsTrackEngine();
}

TEST_F(ConsoleViewsTest, ViewCaptionsTopToBottom) {
  // The ampersand marks the letter used as the caption's keyboard accelerator.
  EXPECT_STREQ(ConsoleViewCaption(vvAgenda), "&Agenda");
  EXPECT_STREQ(ConsoleViewCaption(vvFacts), "Fa&cts");
  EXPECT_STREQ(ConsoleViewCaption(vvFactTemplates), "Fact &Templates");
  EXPECT_STREQ(ConsoleViewCaption(vvRules), "&Rules");
  EXPECT_STREQ(ConsoleMenuCaption(cmEngine), "E&ngine");
}

}  // namespace
}  // namespace norvale::test
