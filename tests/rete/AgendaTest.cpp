#include <gtest/gtest.h>

#include "TestSupport.h"

#include <set>

#include "engine/core/ValueVector.h"
#include "engine/engine/InferenceEngine.h"

namespace norvale {
namespace {

// Rules on one ordered template, each matching the facts whose single field is its name.
class AgendaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine = test::WithoutInitialFact(NewObject<TInferenceEngine>(nullptr));
    Item = Engine->CreateFactTemplate("item");
  }
  void TearDown() override {
    Item = nullptr;
    Free(Engine);
  }
  TRule* Rule(const std::string& Name, int Salience) {
    TRule* R = NewObject<TRule>(Engine);
    R->SetRuleName(Name);
    R->SetSalienceInteger(Salience);
    auto* P = NewObject<TIEPattern>(R, 0, Item, "item");
    P->AddTest(SDefaultSlotName, NewAtom(Name), true, false, 0);
    R->Patterns().Add(P);
    Engine->Rules().Add(R);
    return R;
  }
  IFact Fact(const std::string& Name) {
    IFact F = Item->NewFact();
    F->SetValue(SDefaultSlotName,
                NewList(NewRef<TValueVector>(std::initializer_list<IIEValue>{NewAtom(Name)})));
    Engine->Assert(F);
    return F;
  }
  std::string Order() {
    std::string R;
    for (TActivation* A : Engine->Activations())
      R += (R.empty() ? "" : " ") + A->Rule()->RuleName();
    return R;
  }

  TInferenceEngine* Engine = nullptr;
  IFactTemplate Item;
};

TEST_F(AgendaTest, StrategyOrdersEqualSaliences) {
  for (TSearchStrategy S : {ssDepthFirst, ssBreadthFirst}) {
    Engine->SetStrategy(S);
    for (const char* N : {"a", "b", "c"}) {
      Rule(N, 0);
      Fact(N);
    }
    EXPECT_EQ(Order(), S == ssDepthFirst ? "c b a" : "a b c");
    std::string Fired;
    while (TActivation* A = Engine->Agenda().First()) {
      Fired += A->Rule()->RuleName();
      Engine->FireActivation(A);
    }
    EXPECT_EQ(Fired, S == ssDepthFirst ? "cba" : "abc");
    Engine->Rules().Clear();
  }
}

TEST_F(AgendaTest, SalienceFirstThenTheStrategyInsideEachSalience) {
  // 10, 5, 5, 5, 0 on the agenda; a new 5 goes before every 5 depth-first, after every 5
  // breadth-first, whatever the length of the agenda.
  struct Case {
    TSearchStrategy Strategy;
    std::string Expected;
  };
  for (const Case& C : {Case{ssDepthFirst, "ten new five3 five2 five1 zero"},
                        Case{ssBreadthFirst, "ten five1 five2 five3 new zero"}}) {
    Engine->SetStrategy(C.Strategy);
    for (auto [N, S] : std::initializer_list<std::pair<const char*, int>>{
             {"zero", 0}, {"five1", 5}, {"five2", 5}, {"ten", 10}, {"five3", 5}}) {
      Rule(N, S);
      Fact(N);
    }
    int Index = -2;
    Engine->OnAddActivation = [&](TObject*, int I, TActivation*) { Index = I; };
    Rule("new", 5);
    Fact("new");
    EXPECT_EQ(Order(), C.Expected);
    EXPECT_EQ(Index, C.Strategy == ssDepthFirst ? 1 : 4);
    Engine->OnAddActivation.Clear();
    Engine->Rules().Clear();
    EXPECT_EQ(Engine->ActivationCount(), 0);
  }
}

TEST_F(AgendaTest, WatchLinesEventsAndStrategyChange) {
  std::vector<std::string> Lines;
  Engine->OnPrintOut = [&](TObject*, const std::string& Out, const std::string& Text) {
    EXPECT_EQ(Out, "");
    Lines.push_back(Text);
  };
  Engine->SetWatch({cwActivation});
  Rule("a", 0);
  Rule("b", 0);
  IFact A = Fact("a");
  Fact("b");
  EXPECT_EQ(Lines, (std::vector<std::string>{"==> Activation: a : f-0\r\n",
                                             "==> Activation: b : f-1\r\n"}));
  EXPECT_EQ(Order(), "b a");
  std::vector<TActivation*> Before = Engine->Activations();
  Lines.clear();
  Engine->SetStrategy(ssBreadthFirst);  // placed again, one line each, the same objects
  EXPECT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Order(), "b a");
  std::vector<TActivation*> After = Engine->Activations();
  EXPECT_EQ(std::set<TActivation*>(Before.begin(), Before.end()),
            std::set<TActivation*>(After.begin(), After.end()));
  Lines.clear();
  int Removed = -1;
  Engine->OnRemoveActivation = [&](TObject*, int I, TActivation* Act) {
    Removed = I;
    EXPECT_EQ(Act->Rule()->RuleName(), "a");
  };
  Engine->Retract(A);  // still withdraws the activation that uses it
  EXPECT_EQ(Removed, 1);
  EXPECT_EQ(Lines, (std::vector<std::string>{"<== Activation: a : f-0\r\n"}));
  EXPECT_EQ(Order(), "b");
  Engine->OnPrintOut.Clear();
  Engine->OnRemoveActivation.Clear();
}

TEST_F(AgendaTest, AFiredActivationLeavesOnceAndARaisingRuleStillFreesIt) {
  TRule* R = Rule("a", 0);
  Fact("a");
  int Removals = 0;
  Engine->OnRemoveActivation = [&](TObject*, int, TActivation*) { ++Removals; };
  R->OnFire = [](TObject*, TIEContext*) { throw EIEException("stop"); };
  EXPECT_THROW(Engine->FireActivation(Engine->Agenda().First()), EIEException);
  EXPECT_EQ(Engine->ActivationCount(), 0);
  EXPECT_EQ(Engine->CurrentActivation(), nullptr);
  Engine->OnRemoveActivation.Clear();
  R->OnFire.Clear();
  EXPECT_EQ(Removals, 0);  // it never reached its terminal's report
}

}  // namespace
}  // namespace norvale

namespace norvale {
namespace {

// Positions of activations on a large agenda, under long mixes of additions at both ends (the
// strategy switching), removals anywhere, and saliences: IndexOf and Activations agree with the
// agenda's own order at every step.
TEST_F(AgendaTest, IndexesFollowTheOrderThroughLongMixesOfChanges) {
  TActivationAgenda Agenda;
  std::vector<TRule*> Rules;
  for (int S : {-1, 0, 0, 5}) Rules.push_back(Rule("r" + std::to_string(Rules.size()), S));
  std::vector<TActivation*> Live;
  uint32_t Seed = 12345;
  auto Next = [&Seed](uint32_t Range) {
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 8) % Range;
  };
  auto Check = [&] {
    int I = 0;
    bool Ok = true;
    Agenda.ForEach([&](TActivation* A) {
      Ok = Ok && Agenda.IndexOf(A) == I && Agenda.Activations(I) == A;
      ++I;
    });
    return Ok && I == Agenda.Count();
  };
  for (int Step = 0; Step < 20000; ++Step) {
    const uint32_t Op = Next(10);
    if (Op < 6 || Live.empty()) {
      Agenda.SetStrategyValue(Next(3) == 0 ? ssBreadthFirst : ssDepthFirst);
      auto* A = NewObject<TActivation>(Rules[Next(4)], 1.0f, nullptr, IReteToken());
      Agenda.Add(A);
      Live.push_back(A);
    } else {
      const size_t K = Next(static_cast<uint32_t>(Live.size()));
      Agenda.Delete(Live[K]);
      Live[K] = Live.back();
      Live.pop_back();
    }
    if (Step % 997 == 0) {
      ASSERT_TRUE(Check()) << "step " << Step;
    }
  }
  ASSERT_TRUE(Check());
  // Emptied and filled again, groups start afresh.
  Agenda.Clear();
  EXPECT_EQ(Agenda.Count(), 0);
  EXPECT_EQ(Agenda.IndexOf(nullptr), -1);
  for (int I = 0; I < 3; ++I)
    Agenda.Add(NewObject<TActivation>(Rules[1], 1.0f, nullptr, IReteToken()));
  EXPECT_TRUE(Check());
}

// The index of an activation inside its level, asked for now and then or at every change, while
// activations come at one end (a few at the other) and leave from anywhere: the answer is the
// activation's position in the agenda's own order however long the agenda went unasked.
TEST_F(AgendaTest, IndexesInsideALevelHoldHoweverOftenTheyAreAskedFor) {
  TRule* R = Rule("r", 0);
  for (uint32_t AskEvery : {1u, 7u, 300u}) {
    SCOPED_TRACE(AskEvery);
    TActivationAgenda Agenda;
    std::vector<TActivation*> Live;
    uint32_t Seed = 99;
    auto Next = [&Seed](uint32_t Range) {
      Seed = Seed * 1103515245u + 12345u;
      return (Seed >> 8) % Range;
    };
    for (uint32_t Step = 1; Step <= 6000; ++Step) {
      const uint32_t Op = Next(20);
      if (Op < 11 || Live.size() < 3) {
        Agenda.SetStrategyValue(Op == 0 ? ssBreadthFirst : ssDepthFirst);
        Live.push_back(NewObject<TActivation>(R, 1.0f, nullptr, IReteToken()));
        Agenda.Add(Live.back());
      } else {
        const size_t K = Next(static_cast<uint32_t>(Live.size()));
        Agenda.Delete(Live[K]);
        Live[K] = Live.back();
        Live.pop_back();
      }
      if (Step % AskEvery != 0 || Agenda.Count() < 3) continue;
      // One inside the level, away from both ends.
      const int At = 1 + static_cast<int>(Next(static_cast<uint32_t>(Agenda.Count() - 2)));
      TActivation* A = Agenda.Activations(At);
      ASSERT_EQ(Agenda.IndexOf(A), At) << "step " << Step;
    }
  }
}

// A salience level that empties leaves its storage for the next level to arrive, whatever its
// salience: the order and the positions stay those of fresh levels.
TEST_F(AgendaTest, AnEmptiedLevelServesTheNextSalience) {
  TActivationAgenda Agenda;
  TRule* High = Rule("high", 5);
  TRule* Low = Rule("low", -1);
  auto Make = [](TRule* R) { return NewObject<TActivation>(R, 1.0f, nullptr, IReteToken()); };
  auto Names = [&] {
    std::string R;
    int I = 0;
    Agenda.ForEach([&](TActivation* A) {
      EXPECT_EQ(Agenda.IndexOf(A), I++);
      R += (R.empty() ? "" : " ") + A->Rule()->RuleName();
    });
    return R;
  };
  std::vector<TActivation*> First{Make(High), Make(High), Make(High)};
  for (TActivation* A : First) Agenda.Add(A);
  for (TActivation* A : First) Agenda.Delete(A);  // the level of salience 5 empties
  EXPECT_EQ(Agenda.Count(), 0);
  EXPECT_EQ(Agenda.First(), nullptr);
  TActivation* L1 = Make(Low);
  Agenda.Add(L1);  // salience -1 takes the emptied level
  TActivation* H1 = Make(High);
  Agenda.Add(H1);
  TActivation* L2 = Make(Low);
  Agenda.Add(L2);
  EXPECT_EQ(Names(), "high low low");
  EXPECT_EQ(Agenda.First(), H1);
  EXPECT_EQ(Agenda.IndexOf(L2), 1);  // depth first: the newest of its level first
  Agenda.Delete(H1);
  Agenda.Delete(L1);
  Agenda.Delete(L2);
  EXPECT_EQ(Agenda.Count(), 0);
}

}  // namespace
}  // namespace norvale
