/*
 * Tests the engine as a whole: saving its knowledge base as text with GetExpertSystem, reading it
 * back with SetExpertSystem, copying with Assign, streaming with TWriter and TReader, and the file
 * functions for facts, rules, templates and types. Knowledge bases from bundled examples, a
 * fixture file and inline programs must give the same text again and fire the same rules with the
 * same output in every copy. The fixture makes extra engines that print into OtherConsole and
 * frees them in TearDown. Firings records the names of fired rules over a reset and a run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "LanguageFixture.h"
#include "engine/engine/FactSet.h"
#include "platform/Streaming.h"

namespace norvale {
namespace {

std::string ReadFile(const std::string& Path) {
  // Binary mode keeps CRLF line ends as they are. A failed open is a test failure and yields an
  // empty string.
  std::ifstream In(Path, std::ios::binary);
  EXPECT_TRUE(In.is_open()) << Path;
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// A bundled example without the (reset) and (run) it ends with.
std::string WithoutRun(const std::string& Text) {
  // Cuts at the last "\n(reset)" and keeps the newline before it. When that is missing, npos + 1
  // wraps to 0 and the result is empty.
  const size_t At = Text.rfind("\n(reset)");
  EXPECT_NE(At, std::string::npos);
  return Text.substr(0, At + 1);
}

// A file in the temporary folder, removed when the test ends.
class TempFile {
 public:
  // The process id in the name keeps test processes running at the same time from sharing a file.
  explicit TempFile(const std::string& Name)
      : FPath((std::filesystem::temp_directory_path() /
               ("norvale-" + std::to_string(::getpid()) + "-" + Name))
                  .string()) {}
  // Whether the removal succeeds is not checked.
  ~TempFile() { std::remove(FPath.c_str()); }
  const std::string& Path() const { return FPath; }
  std::string Text() const { return ReadFile(FPath); }
  // The temporary stream truncates the file and closes at the end of the statement, so a later
  // Text reads the whole content.
  void Write(const std::string& Text) const { std::ofstream(FPath, std::ios::binary) << Text; }

 private:
  std::string FPath;
};

class WholeSystemTest : public test::LanguageFixture {
 protected:
  // A second engine with the same test doubles, freed with the fixture.
  TInferenceEngine* NewEngine() {
    auto* E = NewObject<TInferenceEngine>(nullptr);
    AddTestFunctions(E);
    // Output from these engines goes to OtherConsole, apart from the fixture engine's console.
    E->OnPrintOut = [this](TObject*, const std::string&, const std::string& Text) {
      OtherConsole += Text;
    };
    Others.push_back(E);
    return E;
  }
  void TearDown() override {
    // The extra engines are freed before the fixture's own teardown.
    for (TInferenceEngine* E : Others) Free(E);
    LanguageFixture::TearDown();
  }
  std::vector<std::string> FactTexts(TInferenceEngine* E) {
    std::vector<std::string> R;
    for (const IFact& F : E->FactList()) R.push_back(F->GetToIDString());
    return R;
  }
  // The rules fired by a reset and run, in order.
  static std::vector<std::string> Firings(TInferenceEngine* E) {
    std::vector<std::string> R;
    // The handler captures R by reference, so it is cleared before R is returned.
    E->OnRuleFired = [&](TObject*, TRule* Rule) { R.push_back(Rule->RuleName()); };
    E->Reset();
    E->Run();
    E->OnRuleFired.Clear();
    return R;
  }

  std::vector<TInferenceEngine*> Others;
  std::string OtherConsole;
};

TEST_F(WholeSystemTest, AFreshEngineHasTheHeaderTheSettingAndTheInitialFact) {
  // A fresh engine holds two fact templates and one fact, and its text lists only the initial
  // fact.
  EXPECT_EQ(test::WithoutCreationTime(Engine->GetExpertSystem()),
            "; *************************\r\n"
            "; Inference Engine v2.0000 Output\r\n"
            "; Created: <now>\r\n"
            "; Number of Global Variables: 0\r\n"
            "; Number of Defined Types:    0\r\n"
            "; Number of Fact Templates:   2\r\n"
            "; Number of Rules:            0\r\n"
            "; Number of Fact Sets:        0\r\n"
            "; Number of Facts:            1\r\n"
            "(set-fact-duplication TRUE)\r\n"
            "\r\n"
            "; *************************\r\n"
            "; Fact Templates \r\n"
            "\r\n"
            "\r\n"
            "; *************************\r\n"
            "; Deffunctions \r\n"
            "\r\n"
            "; *************************\r\n"
            "; Facts \r\n"
            "\r\n"
            "(assert\r\n"
            "    (Initial-Fact)\r\n"
            ")\r\n");
  Engine->SetFactDuplication(true);
  EXPECT_NE(Engine->GetExpertSystem().find("\r\n(set-fact-duplication FALSE)\r\n"),
            std::string::npos);
}

// Knowledge bases that must come back whole: the text of an engine, read into a new engine,
// gives the same text again, and both engines fire the same rules with the same output.
TEST_F(WholeSystemTest, KnowledgeBasesReadBackToTheSameTextAndTheSameFirings) {
  // The example file gets the seated function and a small guest list of four guests, each with two
  // hobbies.
  const std::string Manners =
      ReadFile(std::string(NORVALE_EXAMPLES) + "/manners/manners.clp") +
      "(deffunction seated (?s ?n) TRUE)\n"
      "(deffacts guests\n"
      "  (guest (name n1) (sex m) (hobby 1)) (guest (name n1) (sex m) (hobby 2))\n"
      "  (guest (name n2) (sex f) (hobby 2)) (guest (name n2) (sex f) (hobby 3))\n"
      "  (guest (name n3) (sex m) (hobby 3)) (guest (name n3) (sex m) (hobby 1))\n"
      "  (guest (name n4) (sex f) (hobby 1)) (guest (name n4) (sex f) (hobby 2))\n"
      "  (last_seat (seat 4)) (count (c 1)) (context (state start)))\n";
  // Covers every construct kind: a numeric and a fuzzy type, escaped comments, multislot defaults,
  // a backward-chaining template, a global computed by a deffunction, a salience call, negation,
  // fuzzy hedges, deffacts and a direct assert.
  const std::string EveryKind =
      "(deftype percent extends (type INTEGER) (range 0 100) (units \"%\"))\n"
      "(deftype speed extends (type FUZZY) (range 0 100)\n"
      "  (values (term slow ((0 1) (40 0))) (term fast ((60 0) (100 1)))))\n"
      "(deftemplate car \"a \\\"fast\\\" one\" (slot name) (slot load (type percent) (default 5))\n"
      "  (slot v (type speed) (default slow)) (multislot tags (default a \"b c\" nil)))\n"
      "(deftemplate ask (slot what))\n"
      "(do-backward-chaining ask)\n"
      "(deffunction twice (?x) (* 2 ?x))\n"
      "(defglobal ?*limit* = (twice 40) ?*note* = \"line one\nline two\")\n"
      "(defrule heavy (declare (salience (twice 5)))\n"
      "  (car (name ?n) (load ?l&:(<= ?*limit* (twice ?l))))\n"
      "  (not (car (name ?n) (tags $? x $?)))\n"
      "  =>\n"
      "  (printout t ?n \" is heavy \" ?*note* crlf))\n"
      "(defrule quick (car (name ?n) (v very fast)) => (printout t ?n \" is quick\" crlf))\n"
      "(defrule needs (ask (what ?w)) => (printout t \"asked \" ?w crlf))\n"
      "(deffacts cars (car (name a) (load 50) (v fast)) (car (name b) (load 10) (tags x)))\n"
      "(assert (car (name c) (load 45) (tags nil)))\n";
  // Goals raised by waiting rules (one of them waiting on its only pattern, one asking nothing)
  // and answered by goal rules.
  const std::string BackwardChaining =
      "(deftemplate price (slot item) (slot amount) (multislot tags))\n"
      "(do-backward-chaining price)\n"
      "(deftemplate order (slot item) (slot qty))\n"
      "(defrule quote (order (item ?i) (qty ?q)) (price (item ?i) (amount ?a))\n"
      "  => (printout t ?i \" costs \" (* ?q ?a) crlf))\n"
      "(defrule lookup (need-price (item ?i) (tags $?t))\n"
      "  => (printout t \"looking up \" ?i \" \" $?t crlf) (assert (price (item ?i) (amount 3))))\n"
      "(defrule any-price (declare (salience 5)) (price (item ?i))\n"
      "  => (printout t \"priced \" ?i crlf))\n"
      "(defrule cheap (order (item ?i)) (explicit (price (item ?i) (tags cheap)))\n"
      "  => (printout t \"cheap \" ?i crlf))\n"
      "(deffacts orders (order (item pen) (qty 2)) (order (item ink) (qty 1)))\n";
  // Fuzzy facts matched with a strength, conclusions weakened by it and combined.
  const std::string FuzzyRules =
      "(deftype temperature extends (type FUZZY) (range 0 40)\n"
      "  (values (term cold ((0 1) (10 1) (15 0))) (term warm ((15 0) (20 1) (25 0)))))\n"
      "(deftype power extends (type FUZZY) (range 0 100)\n"
      "  (values (term weak ((0 1) (50 0))) (term strong ((50 0) (100 1)))))\n"
      "(deftemplate room (slot name) (slot temp (type temperature)))\n"
      "(deftemplate heater (slot power (type power)))\n"
      "(defrule heat (room (name ?n) (temp cold))\n"
      "  => (printout t \"heat \" ?n crlf) (assert (heater (power strong))))\n"
      "(defrule ease (room (temp very warm)) => (assert (heater (power weak))))\n"
      "(defrule report (declare (salience -10)) (heater (power ?p))\n"
      "  => (printout t \"power \" ?p crlf))\n"
      "(deffacts rooms (room (name attic) (temp 13)) (room (name hall) (temp warm))\n"
      "  (room (name porch) (temp cold)))\n";
  struct {
    const char* Name;
    std::string Text;
  } Cases[] = {
      {"household", ReadFile(std::string(NORVALE_FIXTURES) + "/household.clp")},
      {"manners", Manners},
      {"every kind", EveryKind},
      {"backward chaining", BackwardChaining},
      {"fuzzy rules", FuzzyRules},
      {"fan controller", WithoutRun(ReadFile(std::string(NORVALE_EXAMPLES) + "/fan/fan.clp"))},
      {"loan desk", WithoutRun(ReadFile(std::string(NORVALE_EXAMPLES) + "/loans/loans.clp"))},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // First parses and resets, and its text is read into Second; both must print the same text.
    // Their firings and output are then compared, and Third is built with Assign and checked the
    // same way.
    TInferenceEngine* First = NewEngine();
    First->Parse(C.Text, true);
    First->Reset();
    // The text is taken after Reset, so it includes the facts the deffacts assert.
    const std::string Text = First->GetExpertSystem();
    TInferenceEngine* Second = NewEngine();
    Second->SetExpertSystem(Text);
    // The creation-time line differs between engines and is masked before the texts are compared.
    EXPECT_EQ(test::WithoutCreationTime(Second->GetExpertSystem()),
              test::WithoutCreationTime(First->GetExpertSystem()));
    OtherConsole.clear();
    // First's output is saved and the console cleared, so Second's output can be compared with it
    // alone.
    const std::vector<std::string> Fired = Firings(First);
    const std::string Output = OtherConsole;
    OtherConsole.clear();
    // Each case must fire at least one rule, so that equal firings mean something.
    EXPECT_FALSE(Fired.empty());
    EXPECT_EQ(Firings(Second), Fired);
    EXPECT_EQ(OtherConsole, Output);
    // Assign makes the same engine again, without a word on the console.
    TInferenceEngine* Third = NewEngine();
    OtherConsole.clear();
    Third->Assign(First);
    // Assign echoes nothing, unlike a parse, which echoes the name of each definition.
    EXPECT_EQ(OtherConsole, "");
    EXPECT_EQ(test::WithoutCreationTime(Third->GetExpertSystem()),
              test::WithoutCreationTime(First->GetExpertSystem()));
    EXPECT_EQ(Firings(Third), Fired);
  }
}

TEST_F(WholeSystemTest, AGlobalThatCallsADeffunctionAndABackwardChainingTemplateReload) {
  // The global's initial value calls a deffunction, so the saved text has to define the function
  // before the global for the reload to work.
  Engine->Parse(
      "(deffunction start () 42)\n"
      "(defglobal ?*s* = (start))\n"
      "(deftemplate goal (slot g))\n"
      "(do-backward-chaining goal)\n"
      "(defrule show => (printout t \"s=\" ?*s* crlf))\n",
      true);
  TInferenceEngine* Copy = NewEngine();
  Copy->SetExpertSystem(Engine->GetExpertSystem());
  OtherConsole.clear();
  EXPECT_EQ(Copy->ParseNExecuteFunCall("(eq ?*s* 42)"), FCTrue);
  ASSERT_TRUE(Copy->FactTemplates().Find("goal"));
  EXPECT_TRUE(Copy->FactTemplates().Find("goal")->IsBackwardChaining());
  ASSERT_TRUE(Copy->FactTemplates().Find("need-goal"));
  // Reloading recreates the need-goal template made for the backward-chaining template, with the
  // same text.
  EXPECT_EQ(Copy->FactTemplates().Find("need-goal")->GetToString(),
            Engine->FactTemplates().Find("need-goal")->GetToString());
  EXPECT_EQ(Firings(Copy), (std::vector<std::string>{"show"}));
  EXPECT_EQ(OtherConsole, "s=42\r\n");
}

TEST_F(WholeSystemTest, AStreamedEngineComesBackWithItsKnowledge) {
  Engine->Parse(ReadFile(std::string(NORVALE_FIXTURES) + "/household.clp"), true);
  Engine->Parse("(defglobal ?*n* = 3)", true);
  Engine->Reset();
  // A fact asserted after Reset and a non-default strategy check that both survive the stream.
  Engine->Assert("(family jones Dan)");
  Engine->SetStrategy(ssBreadthFirst);
  std::ostringstream Out;
  // The written component has to contain the lists of types, templates, variables, rules, fact
  // sets and facts.
  TWriter(Out).WriteComponent(Engine);
  for (const char* List : {"DefTypes = (", "Templates = (", "Variables = (", "Rules = (",
                           "FactSets = (", "FactsList = ("})
    EXPECT_NE(Out.str().find(List), std::string::npos) << List;
  TInferenceEngine* Copy = NewEngine();
  std::istringstream In(Out.str());
  TReader(In).ReadComponent(Copy);
  EXPECT_EQ(Copy->Strategy(), ssBreadthFirst);
  EXPECT_EQ(test::WithoutCreationTime(Copy->GetExpertSystem()),
            test::WithoutCreationTime(Engine->GetExpertSystem()));
}

TEST_F(WholeSystemTest, ASyntaxErrorLeavesWhatWasReadBeforeItAndNoReset) {
  Engine->Parse("(deftemplate old) (defrule r (old) =>)", true);
  // SetExpertSystem first empties the engine, then reads up to the broken rule, and raises without
  // a reset.
  EXPECT_THROW(Engine->SetExpertSystem("(deftemplate a (slot x))\n"
                                       "(deffacts d (a (x 1)))\n"
                                       "(defrule broken (a (x ?x)) => (\n"),
               EIEParseException);
  // The template and the rule defined before the call are gone.
  EXPECT_FALSE(Engine->FactTemplates().Find("old"));
  EXPECT_EQ(Engine->Rules().Count(), 0);
  EXPECT_TRUE(Engine->FactTemplates().Find("a"));
  EXPECT_EQ(Engine->FactSets().Count(), 1);
  // The template and the fact set read before the error stay; with no reset, there are no facts at
  // all.
  EXPECT_EQ(Engine->FactCount(), 0);  // cleared and not reset: not even the initial fact
}

TEST_F(WholeSystemTest, ConstructFiles) {
  TempFile File("constructs.clp");
  // An engine with nothing but the initial fact saves that one fact.
  Engine->SaveFacts(File.Path());
  // Each saved fact is followed by a CRLF.
  EXPECT_EQ(File.Text(), "(Initial-Fact)\r\n");

  Engine->Parse(
      "(deftemplate p (slot a)) (deftemplate P (slot a))"
      "(defrule r1 (p (a ?x)) =>) (defrule r2 (P (a ?x)) =>)",
      true);
  Engine->Assert("(p (a 1))");
  Engine->Assert("(P (a 2))");
  // Only facts of template p are saved; the P fact is left out.
  Engine->SaveFacts(File.Path(), "p");  // template names are case-sensitive
  EXPECT_EQ(File.Text(), "(p (a 1))\r\n");
  Engine->SaveFacts(File.Path(), "nobody");
  // A name that matches no template gives an empty file.
  EXPECT_EQ(File.Text(), "");

  // Loading facts adds to what is there; an equal fact is not added again.
  File.Write("(p (a 1))\r\n(p (a 3))\r\n");
  // The existing (p (a 1)) is not added twice; (p (a 3)) is added as f-3.
  Engine->LoadFacts(File.Path());
  EXPECT_EQ(FactTexts(Engine), (std::vector<std::string>{"f-0 (Initial-Fact)", "f-1 (p (a 1))",
                                                         "f-2 (P (a 2))", "f-3 (p (a 3))"}));

  // A rules file replaces every rule, even an empty one.
  File.Write("");
  // Even an empty rules file removes every existing rule.
  Engine->LoadRules(File.Path());
  EXPECT_EQ(Engine->Rules().Count(), 0);

  // A missing file raises before anything is cleared.
  Engine->Parse("(defrule r3 (p (a ?x)) =>)", true);
  // Both missing-file loads raise EStreamError, leaving the rule and the four facts in place.
  EXPECT_THROW(Engine->LoadRules(File.Path() + ".missing"), EStreamError);
  EXPECT_THROW(Engine->LoadFactTemplates(File.Path() + ".missing"), EStreamError);
  EXPECT_EQ(Engine->Rules().Count(), 1);
  EXPECT_EQ(Engine->FactCount(), 4);

  // A templates file empties the fact base and the rules as well.
  Engine->SaveFactTemplates(File.Path());
  // Loading the templates back clears the rules and the facts, while the templates themselves
  // return, P among them.
  Engine->LoadFactTemplates(File.Path());
  EXPECT_EQ(Engine->Rules().Count(), 0);
  EXPECT_EQ(Engine->FactCount(), 0);
  EXPECT_TRUE(Engine->FactTemplates().Find("P"));
}

TEST_F(WholeSystemTest, ParentsAreWrittenBeforeWhatExtendsThem) {
  // Redefining the parents puts them behind their children in the tables.
  Engine->Parse(
      "(deftype small extends (type INTEGER) (range 0 10))"
      "(deftype tiny extends (type small) (range 0 3))"
      "(deftemplate base (slot a))"
      "(deftemplate derived extends base (slot b))"
      "(deftype small extends (type INTEGER) (range 0 20))"
      "(deftemplate base (slot a) (slot c))",
      true);
  std::ostringstream Types, Templates;
  Engine->SaveDefinedTypes(Types);
  Engine->SaveFactTemplates(Templates);
  // The parent is written before its child in both saved texts.
  EXPECT_LT(Types.str().find("(deftype small"), Types.str().find("(deftype tiny"));
  EXPECT_LT(Templates.str().find("(deftemplate base"),
            Templates.str().find("(deftemplate derived"));
  TInferenceEngine* Copy = NewEngine();
  std::istringstream TypeText(Types.str()), TemplateText(Templates.str());
  // Types are loaded before templates. In the copy, tiny's Ancestor and derived's Parent resolve
  // to the copy's own small and base.
  Copy->LoadDefinedTypes(TypeText);
  Copy->LoadFactTemplates(TemplateText);
  ASSERT_TRUE(Copy->DefinedTypes().Find("tiny"));
  EXPECT_EQ(Copy->DefinedTypes().Find("tiny")->Ancestor(), Copy->DefinedTypes().Find("small"));
  ASSERT_TRUE(Copy->FactTemplates().Find("derived"));
  EXPECT_EQ(Copy->FactTemplates().Find("derived")->Parent(), Copy->FactTemplates().Find("base"));
}

}  // namespace
}  // namespace norvale
