// Small programs in the forms the matcher once got wrong, with the activations a user must see:
// variables inside not and exists, ~?x beside ?x, ?a|?b, several multifield fields, multifield
// facts retracted, multislots emptied by modify.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "language/LanguageFixture.h"

namespace norvale {
namespace {

// Adds a sorted text view of the agenda to the engine fixture, so a case compares with a fixed
// list.
class MatchForms : public test::EngineFixture {
 protected:
  // The activations as "rule: f-1,f-2", sorted; the places of not and exists elements left out.
  std::vector<std::string> Agenda() const {
    std::vector<std::string> R;
    for (TActivation* A : Engine->Activations()) {
      std::string S = A->Rule()->RuleName() + ":";
      const IReteToken& T = A->Token();
      for (int I = 0; I < T->Count(); ++I) {
        const TFact* F = T->Facts(I);
        // The null fact fills the places of not and exists and is skipped.
        if (F && F != Engine->NullFact().Get())
          S += (S.back() == ':' ? " f-" : ",f-") + std::to_string(F->ID());
      }
      R.push_back(S);
    }
    // Sorting makes agenda order irrelevant; duplicates stay, one per split.
    std::sort(R.begin(), R.end());
    return R;
  }
};

struct TFormCase {
  const char* Title;
  const char* Program;  // then (reset)
  const char* Commands;
  // In Agenda's sorted form; an entry listed twice means two activations.
  std::vector<std::string> Activations;
};

TEST_F(MatchForms, ProgramsGiveTheirActivations) {
  // In "one activation per split", (id 1) under $? $? splits two ways, empty k and x one way each,
  // and (u) under exists leaves no id, so two "r: f-2".
  const std::vector<TFormCase> Cases = {
      {"a retracted fact's multifield split leaves no activation",
       "(defrule r (a ?x) (b $?) =>)",
       "(assert (a 1)) (assert (b 1 2)) (retract 2)",
       {}},
      {"the same after not",
       "(defrule r (not (t10)) (l1 $?) =>)",
       "(assert (l1 1 2)) (retract 1)",
       {}},
      {"the same after exists",
       "(defrule r (exists (t10)) (l1 $? ?x) =>)",
       "(assert (t10)) (assert (l1 1 2)) (assert (l1 3)) (retract 2)",
       {"r: f-0,f-3"}},
      {"~?x beside ?x: the later ?x still tests",
       "(defrule r (q ?x) (q2 ~?x ?x) =>)",
       "(assert (q 1)) (assert (q2 3 2)) (assert (q 2))",
       {"r: f-3,f-2"}},
      {"~?x in a slot sorted after ?x's",
       "(deftemplate t3 (slot y) (slot k)) (defrule r (q1 ?x) (t3 (y ?x) (k ~?x)) =>)",
       "(assert (q1 3)) (assert (t3 (y 1) (k 2))) (assert (t3 (y 3) (k 2)))",
       {"r: f-1,f-3"}},
      {"~?x and ?x inside not",
       "(deftemplate t (slot b) (slot y)) (defrule r (q ?x) (not (t (b ~?x) (y ?x))) =>)",
       "(assert (q 1)) (assert (t (b 2) (y 3))) (assert (q 3))",
       {"r: f-1"}},
      {"~?x in a slot sorted before the one that binds ?x",
       "(deftemplate t (slot y) (slot b)) (defrule r (t (y ?x) (b ~?x)) =>)",
       "(assert (t (y 1) (b 2))) (assert (t (y 1) (b 1)))",
       {"r: f-1"}},
      {"one activation per split of several multifield fields",
       "(deftemplate t (multislot id) (multislot k) (multislot x))"
       "(defrule r (t (id $? $?) (k $?) (x $? $?)) (exists (u)) =>)",
       "(assert (u)) (assert (t (id 1)))",
       {"r: f-2", "r: f-2"}},
      {"splits of facts asserted before and after a retraction",
       "(deftemplate t (multislot y) (multislot x) (multislot g))"
       "(defrule r (t (y $? $?) (x $?) (g $? $?)) (u) =>)",
       "(assert (t)) (assert (t (y 4))) (retract 1) (assert (t (x 4) (g 4))) (assert (u))",
       {"r: f-2,f-4", "r: f-2,f-4", "r: f-3,f-4", "r: f-3,f-4"}},
      {"a return value among multifield fields",
       "(deftemplate t (multislot v) (multislot a) (multislot y))"
       "(defrule r (s ?x) (t (v $?) (a $? =(+ ?x -1) $?) (y $? $?)) =>)",
       "(assert (s 2)) (assert (t (a 1 2)))",
       {"r: f-1,f-2"}},
      {"the same inside not blocks",
       "(deftemplate t (multislot v) (multislot a) (multislot y))"
       "(defrule r (s ?x) (not (t (v $?) (a $? =(+ ?x -1) $?) (y $? $?))) =>)",
       "(assert (s 2)) (assert (t (a 1 2)))",
       {}},
      {"a variable of exists binds nothing after it",
       "(defrule r (exists (q ?x)) (p ?x) =>)",
       "(assert (q 1)) (assert (p 2))",
       {"r: f-0,f-2"}},
      {"a variable of not binds nothing after it",
       "(defrule r (p ?x) (not (q ?y)) (s ?y) =>)",
       "(assert (p 2)) (assert (s 3))",
       {"r: f-1,f-2"}},
      {"one name in two not elements is two variables",
       "(deffacts s (t 5)) (defrule r (not (a ?p)) (not (t ?p)) =>)",
       "",
       {}},
      {"the same, once the blocking fact goes",
       "(deffacts s (t 5)) (defrule r (not (a ?p)) (not (t ?p)) =>)",
       "(retract 1)",
       {"r: f-0"}},
      {"?b|?a of two bound variables",
       "(defrule r (l ?a ?b) (m ?b|?a) =>)",
       "(assert (l 3 1)) (assert (m 1)) (assert (m 3)) (assert (m 2))",
       {"r: f-1,f-2", "r: f-1,f-3"}},
      {"?a|2",
       "(defrule r (l ?a ?b) (m ?a|2) =>)",
       "(assert (l 3 1)) (assert (m 2)) (assert (m 3)) (assert (m 1))",
       {"r: f-1,f-2", "r: f-1,f-3"}},
      {"?v1|?v2 inside not",
       "(deftemplate p (slot value) (slot row))"
       "(defrule r (q ?v1 ?v2) (not (p (value ?v1|?v2) (row 1))) =>)",
       "(assert (q 1 2)) (assert (q 3 4)) (assert (p (value 2) (row 1)))",
       {"r: f-2"}},
      {"?w&?b tests ?b, bound by a slot sorted after it",
       "(deftemplate t (multislot mt) (slot s0)) (defrule r (t (s0 ?b) (mt ?w&?b :(> ?b 0))) =>)",
       "(assert (t (mt b 1) (s0 0))) (assert (t (mt 2 1) (s0 2)))",
       {"r: f-2"}},
      {"?v&a|=(...) binds ?v",
       "(defrule r (q ?v&a|=(+ 1 1)) (p ?v) =>)",
       "(assert (q a)) (assert (q 2)) (assert (q 3)) (assert (p 2)) (assert (p 3))",
       {"r: f-2,f-4"}},
      {"modify and duplicate empty a multislot",
       "(deftemplate t (multislot m) (slot s)) (defrule r (t (m) (s ?s)) =>)",
       "(assert (t (m 1 2) (s 1))) (modify 1 (m)) (duplicate 2 (s 2))",
       {"r: f-2", "r: f-3"}},
  };
  for (const TFormCase& C : Cases) {
    SCOPED_TRACE(C.Title);
    // Cleared between cases, so each starts without the rules and facts of the one before.
    Engine->Clear();
    Engine->Parse(C.Program);
    // Reset runs before the commands, and the expected lists count f-0 as present.
    Engine->Reset();
    Engine->Parse(C.Commands);
    EXPECT_EQ(Agenda(), C.Activations);
  }
}

TEST_F(MatchForms, ActivationsFireOnTheFactsTheyMatch) {
  // The dead activation left by a retracted split used to fire on the retracted fact.
  Engine->Parse(
      "(defrule r (a ?x) (b $?m) => (printout t ?x \" \" (length$ $?m) crlf))"
      "(defrule s (a ?x) (not (c ?y)) (d ?y) => (printout t \"d \" ?y crlf))");
  Engine->Reset();
  Engine->Parse("(assert (a 1)) (assert (b 1 2)) (assert (b 3)) (retract 2) (assert (d 4))");
  // Cleared after the asserts, so only the run's printing is compared.
  Console.clear();
  Engine->Run();
  // (b 1 2) is fact 2, so after retract 2 only (b 3) is left for r, printing ?x 1 and length 1; s
  // prints "d 4" from (d 4) with no (c 4).
  EXPECT_EQ(Console, "d 4\r\n1 1\r\n");
}

TEST_F(MatchForms, AConstraintSolverSolvesItsPuzzle) {
  // Not elements with variables bound before them and ~?x among them, at every step.
  std::ifstream In(std::string(NORVALE_FIXTURES) + "/sudoku.clp");
  std::stringstream Text;
  Text << In.rdbuf();
  Engine->Parse(Text.str());
  Engine->Reset();
  Engine->Run();
  std::vector<std::string> Grid(9, std::string(9, '.'));
  // Row and col count from 1; each cell fact writes its value digit into the grid.
  for (const IFact& F : Engine->FactList())
    if (F->TemplatePtr()->TemplateName() == "cell")
      Grid[F->GetValue("row")->AsInteger() - 1][F->GetValue("col")->AsInteger() - 1] =
          static_cast<char>('0' + F->GetValue("value")->AsInteger());
  EXPECT_EQ(Grid, (std::vector<std::string>{"534678912", "672195348", "198342567", "859761423",
                                            "426853791", "713924856", "961537284", "287419635",
                                            "345286179"}));
}

TEST_F(MatchForms, PrintedRulesReadBackToTheSameRule) {
  // Slots print sorted by name, so a ~?x can print before the ?x that binds it.
  const std::vector<std::string> Rules = {
      "(defrule r1 (t (y ?x) (b ~?x)) =>)",
      "(defrule r2 (q ?x) (not (t (b ~?x) (y ?x))) (exists (t (y ?z&~?x))) =>)",
      "(defrule r3 (l ?a ?b) (m ?b|?a&~3) (not (m ?c ?c)) (m ?c) =>)",
      "(defrule r4 (t (id $? ?k $?) (y ?y&=(+ ?k 1)|0)) =>)",
  };
  Engine->Parse("(deftemplate t (slot y) (slot b) (multislot id))");
  for (const std::string& Text : Rules) {
    SCOPED_TRACE(Text);
    Engine->Parse(Text);
    // Takes the two characters after "(defrule ", so every name in the list must be two characters
    // long.
    const std::string Name = Text.substr(9, 2);
    const std::string Printed = Engine->Rules().Find(Name)->GetToString();
    Engine->Parse("(undefrule " + Name + ")");
    // The printed text is read back in place of the removed rule and must print the same again.
    Engine->Parse(Printed);
    ASSERT_TRUE(Engine->Rules().Find(Name));
    EXPECT_EQ(Engine->Rules().Find(Name)->GetToString(), Printed);
  }
  // And the rules read back match as the originals did.
  Engine->Reset();
  Engine->Parse("(assert (t (y 1) (b 2))) (assert (t (y 3) (b 3))) (assert (t (id 0 4) (y 5)))");
  // r1 matches fact 1 (b 2 differs from y 1) and fact 3 (b empty, y 5) but not fact 2 (b equals
  // y). r4 binds ?k to 4 in fact 3, so y must be 5. No q or l facts exist for r2 or r3.
  EXPECT_EQ(Agenda(), (std::vector<std::string>{"r1: f-1", "r1: f-3", "r4: f-3"}));
}

TEST_F(MatchForms, ErrorsNameTheVariable) {
  // ParseError gives the error text, and an empty text when the parse passes.
  auto Error = [&](const std::string& Text) { return ParseError(Text); };
  EXPECT_NE(Error("(defrule r (p ?x) (not (q ?y)) => (printout t ?y crlf))")
                .find("Variable ?y of rule r is bound only inside a not or exists element"),
            std::string::npos);
  EXPECT_NE(Error("(defrule r (p ?x) (exists (q ?y)) => (assert (z ?y)))")
                .find("Variable ?y of rule r is bound only inside a not or exists element"),
            std::string::npos);
  // Bound again by the actions themselves: no error.
  EXPECT_EQ(Error("(defrule r2 (p ?x) (not (q ?y)) => (bind ?y 1) (printout t ?y crlf))"), "");
  EXPECT_NE(Error("(defrule r3 (p ~?x) =>)").find("First Use of Variable is negated"),
            std::string::npos);
  Engine->Parse("(deftemplate t (multislot m) (slot s))");
  Engine->Reset();
  Engine->Parse("(assert (t (m 1) (s 1)))");
  // An empty (s) is accepted only for a multislot, and s is a single slot.
  EXPECT_NE(Error("(modify 1 (s))").find("Slot \"s\" is not a multislot and needs a value"),
            std::string::npos);
}

}  // namespace
}  // namespace norvale
