/*
 * Checks how deftemplate, deftype, assert, deffacts and fact-file text becomes templates, slots
 * and facts in the engine. The fixture adds Template, which looks a template up by name, and
 * Facts, which prints every fact in FactList order. The expected fact lists begin with
 * (Initial-Fact). Steps within each test depend on templates and globals defined earlier in the
 * same test, so their order matters.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "LanguageFixture.h"
#include "engine/engine/FactSet.h"

namespace norvale {
namespace {

class FactGrammarTest : public test::LanguageFixture {
 protected:
  // The result is also used as a boolean, so an unknown name must give an empty handle.
  IFactTemplate Template(const std::string& Name) { return Engine->FactTemplates().Find(Name); }
  std::vector<std::string> Facts() {
    std::vector<std::string> R;
    for (const IFact& F : Engine->FactList()) R.push_back(F->GetToString());
    return R;
  }
};

TEST_F(FactGrammarTest, TemplatesWithSlotsTypesAndDefaults) {
  // "field" is accepted as a slot keyword, and "TYPE" is accepted in upper case. In q, a fixed
  // default built from a call is computed once, while default-dynamic keeps the call itself.
  Engine->Parse(
      "(deftemplate p \"a point\" (slot x (type INTEGER)) (slot y (default 1.5))"
      "  (multislot tags (default a b)) (field z (TYPE FLOAT)))"
      "(deftemplate q (slot n (type INTEGER) (default 2.7)) (slot c (default (+ 1 2)))"
      "  (slot d (default-dynamic (+ 1 2))))",
      true);
  IFactTemplate P = Template("p");
  ASSERT_TRUE(P);
  EXPECT_EQ(P->Comment(), "a point");
  EXPECT_EQ(P->GetSlot("x")->SlotType(), TIETypes{dtInteger});
  // A slot with no type clause accepts the whole IESlotTypes set.
  EXPECT_EQ(P->GetSlot("y")->SlotType(), IESlotTypes);
  EXPECT_EQ(P->GetSlot("y")->SlotDefault()->GetToString(), "1.5000");
  EXPECT_TRUE(P->GetSlot("tags")->IsMultiSlot());
  EXPECT_EQ(P->GetSlot("tags")->SlotDefault()->GetToString(), "a b ");
  EXPECT_EQ(P->GetSlot("z")->SlotType(), TIETypes{dtFloat});

  IFactTemplate Q = Template("q");
  EXPECT_EQ(Q->GetSlot("n")->SlotDefault()->DType(), dtInteger);
  // The float default 2.7 on an INTEGER slot is stored as the integer 2.
  EXPECT_EQ(Q->GetSlot("n")->SlotDefault()->GetToString(), "2");
  EXPECT_EQ(Q->GetSlot("c")->SlotDefault()->GetToString(), "3");
  EXPECT_EQ(Q->GetSlot("d")->SlotDefault()->DType(), dtFunCall);
  EXPECT_TRUE(Q->GetSlot("d")->DefaultDynamic());
}

TEST_F(FactGrammarTest, MalformedTemplatesNameWhatIsWrong) {
  struct {
    const char* Text;
    const char* Message;
  } Cases[] = {
      {"(deftemplate p (slot x (type float)))", "Invalid slot type: float"},
      {"(deftemplate p (slot x (type INTEGER FUZZY)))",
       "Cannot mix fuzzy type with other primitive types"},
      {"(deftemplate p\n (slot x (type INTEGER)\n (default abc)))",
       "Parsing Error, Not a INTEGER type.  Value (abc) is a dtAtom type for ParseValue slot in "
       "ParseValue(SlotTypes) at line 3"},
      {"(deftemplate p (slat x))", "Invalid slot type: slat in ParseFactTemplateSlot"},
      {"(deftemplate p (slot (x)))", "Bad Slot Name: ( in ParseFactTemplateSlot"},
      {"(deftemplate p (slot x (colour red)))", "Invalid slot qualifier: colour"},
      {"(deftemplate p (slot x (default 1) (default 2 3)))", "Expected \")\""},
      {"(deftemplate p (slot x) y)", "Expected \")\" in ParseFactTemplate"},
      {"(deftemplate p badword (slot x))", "Expected \"(\", \"extends\", or \"is-a\""},
      {"(deftemplate p is-a nothing)", "type name unknown or invalid: nothing"},
      {"(deftemplate p (slot x (type SYMBOL) (allowed-symbols a b", "Unexpected end of stream"},
  };
  for (const auto& C : Cases) {
    std::string M = ParseError(C.Text);
    EXPECT_NE(M.find(C.Message), std::string::npos) << C.Text << ": " << M;
  }
}

TEST_F(FactGrammarTest, ParentsAndDefinedTypes) {
  // "extends" with an unknown parent still parses but leaves no parent. "is-a colour" gives an
  // ordered template whose default slot carries the deftype. A range or units clause on a slot
  // creates an implicit extended type.
  Engine->Parse(
      "(deftemplate base (slot a (default 1)))"
      "(deftemplate child extends base (slot b))"
      "(deftemplate orphan extends nothing-such (slot a))"
      "(deftype colour extends (type SYMBOL) (allowed-symbols red green))"
      "(deftemplate t is-a colour)"
      "(deftemplate u (slot c (type colour)) (slot n (type INTEGER) (range 0 9) (units \"m s\")))",
      true);
  EXPECT_EQ(Template("child")->Parent(), Template("base"));
  EXPECT_TRUE(Template("child")->ContainsSlot("a"));
  EXPECT_TRUE(Template("child")->ContainsSlot("b"));
  EXPECT_FALSE(Template("orphan")->Parent());
  EXPECT_TRUE(Template("t")->IsOrdered());
  EXPECT_EQ(Template("t")->GetSlot(SDefaultSlotName)->ExtendedTypeInfo()->Name(), "colour");
  IFactSlot N = Template("u")->GetSlot("n");
  ASSERT_TRUE(N->ExtendedTypeInfo());
  EXPECT_TRUE(N->ExtendedTypeInfo()->Implicit());
  EXPECT_EQ(N->ExtendedTypeInfo()->MaxRange(), 9);
  EXPECT_EQ(N->ExtendedTypeInfo()->Units(), "m s");
  // An is-a template cannot also list slots.
  EXPECT_NE(ParseError("(deftemplate t2 is-a colour (slot a))").find("Expected \")\""),
            std::string::npos);
  // blue is outside the allowed symbols of colour, so the assert raises.
  EXPECT_NE(ParseError("(assert (u (c blue)))").find("Value \"blue\" is not valid"),
            std::string::npos);
}

TEST_F(FactGrammarTest, DefaultsAreComputedIntoNewValues) {
  Engine->Parse("(defglobal ?*n* = 3) (deftemplate p (slot x (type FLOAT) (default ?*n*)))", true);
  EXPECT_EQ(Engine->GlobalContext()->GetVariable("*n*")->DType(), dtInteger);
  // The integer global is converted into a new float for the slot default and stays an integer
  // itself.
  EXPECT_EQ(Template("p")->GetSlot("x")->SlotDefault()->GetToString(), "3.0000");
}

TEST_F(FactGrammarTest, FactsOrderedAndBySlot) {
  Engine->Parse(
      "(deftemplate person (slot name) (slot age (type INTEGER) (default 0)) (multislot kids))"
      "(assert (point 1 2) (person (name Bob) (kids a b)) (person (age 4.0) (name \"Al\")))",
      true);
  // Asserting to an unknown name creates an implied template unless strict templates are on.
  EXPECT_EQ(Template("point")->Comment(), "(Implied)");
  // Slots print in name order, not declaration order, and the 4.0 given for the INTEGER age is
  // stored as 4.
  EXPECT_EQ(Facts(), (std::vector<std::string>{"(Initial-Fact)", "(point 1 2 )",
                                               "(person (age 0) (kids a b ) (name Bob))",
                                               "(person (age 4) (name \"Al\"))"}));
  EXPECT_EQ(ParseError("(assert (person (nme Bob)))"), "No such slot name: \"nme\"");
  Engine->Parser().SetStrictTemplates(true);
  EXPECT_NE(ParseError("(assert (line 1 2))").find("Unknown fact template: line in ParseFact"),
            std::string::npos);
  // With strict templates, the failed assert leaves no template behind.
  EXPECT_FALSE(Template("line"));
}

// nil stands for "no value" in any single-value slot, typed or not, as a default and in facts;
// a multislot or a typed value elsewhere still refuses it.
TEST_F(FactGrammarTest, NilIsTheValueOfNoValueInSingleSlots) {
  Engine->Parse(
      "(deftype score extends (type INTEGER) (range 0 900))"
      "(deftemplate p (slot n (type INTEGER) (default nil)) (slot s (type score)))"
      "(assert (p (s nil)))",
      true);
  // back() is the most recently asserted fact.
  const IFact P = Engine->FactList().back();
  EXPECT_EQ(P->GetValue("n"), FCNil);
  EXPECT_EQ(P->GetValue("s"), FCNil);
  EXPECT_NE(ParseError("(assert (p (n nul)))").find("Not a INTEGER type"), std::string::npos);
  EXPECT_NE(ParseError("(deftemplate q (multislot m (type INTEGER) (default nil)))")
                .find("Not a INTEGER, LIST, MULTISLOT type"),
            std::string::npos);
}

TEST_F(FactGrammarTest, DynamicDefaultsAreComputedForEachFact) {
  Engine->Parse(
      "(deftemplate t (slot id (default-dynamic (gensym*))))"
      "(assert (t)) (assert (t))",
      true);
  std::vector<std::string> F = Facts();
  // The initial fact plus the two asserts; gensym* runs once per fact, so the two ids differ.
  ASSERT_EQ(F.size(), 3u);
  EXPECT_NE(F[1], F[2]);
}

TEST_F(FactGrammarTest, FactSetsAndFactFiles) {
  Engine->Parse("(deffacts d \"c\" (a 1) (b 2))", true);
  EXPECT_EQ(TakeConsole(), "2\r\n");
  ASSERT_EQ(Engine->FactSets().Count(), 1);
  TFactSet* D = Engine->FactSets().Items(0);
  EXPECT_EQ(D->FactSetName(), "d");
  EXPECT_EQ(D->Comment(), "c");
  // Reset asserts the fact set's facts after the initial fact.
  Engine->Reset();
  EXPECT_EQ(Facts(), (std::vector<std::string>{"(Initial-Fact)", "(a 1 )", "(b 2 )"}));
  EXPECT_NE(ParseError("(deffacts e (a 1) x)").find("Expected \")\" in ParseFactSet"),
            std::string::npos);
  // The malformed deffacts is not added to the sets.
  EXPECT_EQ(Engine->FactSets().Count(), 1);

  std::istringstream FactText("(c 3)\n(c 4)");
  EXPECT_TRUE(Engine->LoadFacts(FactText));
  // The three facts from the reset plus the two read from the stream give five.
  EXPECT_EQ(Facts().size(), 5u);
}

}  // namespace
}  // namespace norvale
