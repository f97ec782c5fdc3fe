#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/ValueVector.h"
#include "engine/rete/TokenMemory.h"

namespace norvale {
namespace {

// Facts of template "a" (slots x and l) and "b" (slot y only); tokens are chains of such facts.
class TokenMemoryTest : public ::testing::Test {
 protected:
  IFact MakeFact(int32_t Id, const IIEValue& X = nullptr, int32_t Segment = 0) {
    IFact F = A->NewFact();
    F->SetID(Id);
    F->SetSegment(Segment);
    F->SetValue("x", X ? X : NewInteger(Id));
    return F;
  }
  IFact MakeOther(int32_t Id) {
    IFact F = B->NewFact();
    F->SetID(Id);
    return F;
  }
  static IReteToken Extend(const IReteToken& Parent, const IFact& Fact) {
    return Parent ? NewRef<TIEToken>(Parent, Fact) : NewRef<TIEToken>(taAdd, Fact);
  }
  // A chain of facts of "a" by ID; ID 0 stands for a position without a fact.
  IReteToken Chain(std::initializer_list<int32_t> Ids) {
    IReteToken T;
    for (int32_t Id : Ids) T = Extend(T, Id ? MakeFact(Id) : IFact());
    return T;
  }
  // The fact IDs of the visited tokens, one string per token.
  static std::vector<std::string> All(TTokenMemory& M) {
    std::vector<std::string> R;
    M.ForEach([&](TIEToken& T) { R.push_back(T.GetToFactsString()); });
    return R;
  }
  static std::vector<std::string> WithKey(TTokenMemory& M, const TIEValue* Key) {
    std::vector<std::string> R;
    M.ForEachWithKey(Key, [&](TIEToken& T) { R.push_back(T.GetToFactsString()); });
    return R;
  }
  using Strings = std::vector<std::string>;

  IFactTemplate A = [] {
    IFactTemplate T = NewRef<TFactTemplate>(nullptr, "a");
    T->AddSlot("x", NewInteger(0));
    T->AddMultiSlot("l", NewList());
    return T;
  }();
  IFactTemplate B = [] {
    IFactTemplate T = NewRef<TFactTemplate>(nullptr, "b");
    T->AddSlot("y", NewInteger(0));
    return T;
  }();
};

TEST_F(TokenMemoryTest, IterationKeepsInsertionOrderAcrossRemovals) {
  TTokenMemory M;
  for (int32_t Id : {5, 3, 9, 1, 7}) ASSERT_TRUE(M.Add(Chain({Id})));
  EXPECT_EQ(M.Remove(*Chain({9}))->GetToFactsString(), "f-9");
  EXPECT_EQ(M.Remove(*Chain({5}))->GetToFactsString(), "f-5");
  EXPECT_TRUE(M.Add(Chain({5})));  // back at the end, not at its old place
  EXPECT_TRUE(M.Add(Chain({2})));
  EXPECT_EQ(All(M), (Strings{"f-3", "f-1", "f-7", "f-5", "f-2"}));
  EXPECT_EQ(M.Count(), 5);
  EXPECT_EQ(M.GetToFactsString(), "f-3\r\nf-1\r\nf-7\r\nf-5\r\nf-2\r\n");
}

TEST_F(TokenMemoryTest, IdentityIsTheChainOfFactIdsAndSegments) {
  IFact F1 = MakeFact(1), F2 = MakeFact(2);
  IFact F2Copy = MakeFact(2, NewInteger(99));  // another object with the same ID
  IFact F2Seg = MakeFact(2, nullptr, 1);       // another restructured copy of fact 2
  struct TCase {
    const char* Name;
    IReteToken Stored, Probe;
    bool Same;
  };
  const TCase Cases[] = {
      {"same objects", Extend(Extend(nullptr, F1), F2), Extend(Extend(nullptr, F1), F2), true},
      {"same IDs, other objects", Extend(Extend(nullptr, F1), F2),
       Extend(Extend(nullptr, F1), F2Copy), true},
      {"other segment", Extend(Extend(nullptr, F1), F2), Extend(Extend(nullptr, F1), F2Seg), false},
      {"other order", Extend(Extend(nullptr, F1), F2), Extend(Extend(nullptr, F2), F1), false},
      {"prefix only", Extend(Extend(nullptr, F1), F2), Extend(nullptr, F1), false},
      {"missing fact in both", Extend(Extend(nullptr, F1), nullptr),
       Extend(Extend(nullptr, F1), nullptr), true},
      {"missing fact against a fact", Extend(Extend(nullptr, F1), nullptr),
       Extend(Extend(nullptr, F1), F2), false},
      {"missing fact against ID 0", Extend(nullptr, nullptr), Extend(nullptr, MakeFact(0)), false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTokenMemory M;
    ASSERT_TRUE(M.Add(C.Stored));
    EXPECT_EQ(M.Find(*C.Probe) == C.Stored.Get(), C.Same);
    EXPECT_EQ(M.Add(C.Probe), !C.Same);
    EXPECT_EQ(M.Count(), C.Same ? 1 : 2);
  }
}

TEST_F(TokenMemoryTest, TagsStrengthsAndNegatedCountsDoNotMatter) {
  TTokenMemory M;
  IReteToken Stored = Chain({1, 2});
  Stored->SetNegatedCount(3);
  ASSERT_TRUE(M.Add(Stored));

  IReteToken Twin = Chain({1, 2});
  Twin->SetTag(taRemove);
  Twin->SetStrength(0.25f);
  EXPECT_FALSE(M.Add(Twin));
  EXPECT_EQ(M.Count(), 1);
  EXPECT_EQ(M.Find(*Twin), Stored.Get());

  // Removal hands back the stored token itself, with its state.
  IReteToken Removed = M.Remove(*Twin);
  EXPECT_EQ(Removed, Stored);
  EXPECT_EQ(Removed->NegatedCount(), 3);
  EXPECT_TRUE(M.Empty());
  EXPECT_EQ(M.Remove(*Twin), nullptr);
  EXPECT_EQ(M.Find(*Twin), nullptr);
  EXPECT_FALSE(M.Add(nullptr));
}

TEST_F(TokenMemoryTest, KeyIndexVisitsExactlyTheEqualKeysInInsertionOrder) {
  TTokenMemory M(tkkSlot, {0, "x", NoSubIndex});
  IReteToken Unreadable = Extend(nullptr, MakeOther(6));
  IReteToken Tokens[] = {
      Extend(nullptr, MakeFact(1, NewInteger(1))),  Extend(nullptr, MakeFact(2, NewFloat(1.0))),
      Extend(nullptr, MakeFact(3, NewAtom("red"))), Extend(nullptr, MakeFact(4, NewString("red"))),
      Extend(nullptr, MakeFact(5, NewInteger(1))),  Unreadable,
  };
  for (const IReteToken& T : Tokens) ASSERT_TRUE(M.Add(T));
  EXPECT_EQ(M.ReadKey(*Unreadable).Count, 0);
  EXPECT_EQ(M.ReadKey(*Tokens[2]).Values[0]->AsString(), "red");

  struct TCase {
    IIEValue Key;
    Strings Expected;
  };
  const TCase Cases[] = {
      {NewInteger(1), {"f-1", "f-5"}},  // a float 1.0 hashes alike but is another key
      {NewFloat(1.0), {"f-2"}},
      {NewAtom("red"), {"f-3"}},
      {NewString("red"), {"f-4"}},
      {NewInteger(2), {}},
      {nullptr, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Key ? C.Key->GetToString() : "nil");
    EXPECT_EQ(WithKey(M, C.Key.Get()), C.Expected);
  }
  // A token without a readable key is still stored, removable and visited by ForEach.
  EXPECT_EQ(All(M).size(), 6u);
  EXPECT_EQ(M.Remove(*Unreadable), Unreadable);
  EXPECT_EQ(M.Remove(*Tokens[0]), Tokens[0]);
  EXPECT_EQ(WithKey(M, NewInteger(1).Get()), (Strings{"f-5"}));
}

TEST_F(TokenMemoryTest, KeyCanComeFromAnEarlierFactOrAListField) {
  auto WithList = [&](int32_t Id, std::initializer_list<IIEValue> Items) {
    IFact F = MakeFact(Id);
    F->SetValue("l", NewList(NewRef<TValueVector>(Items)));
    return F;
  };
  // The key is field 1 of slot l of the token's first fact.
  TTokenMemory M(tkkSlot, {0, "l", 1});
  IReteToken T1 = Extend(Extend(nullptr, WithList(1, {NewAtom("p"), NewAtom("q")})), MakeFact(10));
  IReteToken T2 = Extend(Extend(nullptr, WithList(2, {NewAtom("q"), NewAtom("p")})), MakeFact(11));
  IReteToken Short = Extend(Extend(nullptr, WithList(3, {NewAtom("q")})), MakeFact(12));
  for (const IReteToken& T : {T1, T2, Short}) ASSERT_TRUE(M.Add(T));
  EXPECT_EQ(WithKey(M, NewAtom("q").Get()), (Strings{"f-1, f-10"}));
  EXPECT_EQ(WithKey(M, NewAtom("p").Get()), (Strings{"f-2, f-11"}));
  EXPECT_EQ(M.ReadKey(*Short).Count, 0);
  EXPECT_EQ(M.Count(), 3);
}

// A key of several parts groups the tokens that agree on every part; a lookup visits them in
// insertion order and nothing that differs in any one part.
TEST_F(TokenMemoryTest, CompositeKeysMatchOnEveryPart) {
  // Part 0: x of the first fact; part 1: x of the second.
  TTokenMemory M(tkkSlot, TTokenKeySpec({{0, "x", NoSubIndex}, {1, "x", NoSubIndex}}));
  auto Pair = [&](int32_t Id, IIEValue X0, IIEValue X1) {
    return Extend(Extend(nullptr, MakeFact(Id, X0)), MakeFact(Id + 100, X1));
  };
  IReteToken Tokens[] = {
      Pair(1, NewInteger(1), NewAtom("p")), Pair(2, NewInteger(1), NewAtom("q")),
      Pair(3, NewAtom("p"), NewInteger(1)),  // the same values, the other way round
      Pair(4, NewInteger(1), NewAtom("p")), Pair(5, NewFloat(1.0), NewAtom("p")),
  };
  IReteToken Short = Extend(nullptr, MakeFact(6, NewInteger(1)));  // no second fact: no key
  for (const IReteToken& T : Tokens) ASSERT_TRUE(M.Add(T));
  ASSERT_TRUE(M.Add(Short));
  EXPECT_EQ(M.ReadKey(*Short).Count, 0);

  auto Visit = [&](IIEValue K0, IIEValue K1) {
    TTokenKey Key;
    Key.Values[0] = K0.Get();
    Key.Values[1] = K1.Get();
    Key.Count = K1 ? 2 : 1;
    Key.Seal();
    Strings R;
    M.ForEachWithKey(Key, [&](TIEToken& T) { R.push_back(T.GetToFactsString()); });
    return R;
  };
  EXPECT_EQ(Visit(NewInteger(1), NewAtom("p")), (Strings{"f-1, f-101", "f-4, f-104"}));
  EXPECT_EQ(Visit(NewInteger(1), NewAtom("q")), (Strings{"f-2, f-102"}));
  EXPECT_EQ(Visit(NewAtom("p"), NewInteger(1)), (Strings{"f-3, f-103"}));
  EXPECT_EQ(Visit(NewFloat(1.0), NewAtom("p")), (Strings{"f-5, f-105"}));
  EXPECT_EQ(Visit(NewInteger(1), NewAtom("r")), Strings{});
  EXPECT_EQ(Visit(NewInteger(1), nullptr), Strings{});  // a key of another length finds nothing

  // Removal keeps the rest of the group in order; the group goes with its last member.
  EXPECT_EQ(M.Remove(*Tokens[0]), Tokens[0]);
  EXPECT_EQ(Visit(NewInteger(1), NewAtom("p")), (Strings{"f-4, f-104"}));
  EXPECT_EQ(M.Remove(*Tokens[3]), Tokens[3]);
  EXPECT_EQ(Visit(NewInteger(1), NewAtom("p")), Strings{});
  ASSERT_TRUE(M.Add(Pair(7, NewInteger(1), NewAtom("p"))));
  EXPECT_EQ(Visit(NewInteger(1), NewAtom("p")), (Strings{"f-7, f-107"}));
}

// The parts name positions in any order, the same one twice too; each reads its own fact.
TEST_F(TokenMemoryTest, KeyPartsReadTheirPositionsInAnyOrder) {
  TTokenMemory M(tkkSlot, TTokenKeySpec({{1, "x", NoSubIndex},
                                         {0, "x", NoSubIndex},
                                         {2, "x", NoSubIndex},
                                         {1, "x", NoSubIndex}}));
  const IReteToken Two =
      Extend(Extend(nullptr, MakeFact(1, NewInteger(10))), MakeFact(2, NewInteger(20)));
  const IReteToken Three = Extend(Two, MakeFact(3, NewInteger(30)));
  const TTokenKey Key = M.ReadKey(*Three);
  ASSERT_EQ(Key.Count, 4);
  std::vector<int64_t> Values;
  for (int I = 0; I < Key.Count; ++I) Values.push_back(Key.Values[I]->AsInteger());
  EXPECT_EQ(Values, (std::vector<int64_t>{20, 10, 30, 20}));
  EXPECT_EQ(M.ReadKey(*Two).Count, 0);  // no fact at position 2
  ASSERT_TRUE(M.Add(Three));
  Strings Found;
  M.ForEachWithKey(Key, [&](TIEToken& T) { Found.push_back(T.GetToFactsString()); });
  EXPECT_EQ(Found, (Strings{"f-1, f-2, f-3"}));
}

TEST_F(TokenMemoryTest, AKeyHasOneToFourParts) {
  EXPECT_THROW(TTokenMemory(tkkSlot, TTokenKeySpec(std::vector<TTokenKeyPart>{})), EIEException);
  std::vector<TTokenKeyPart> Five(5, TTokenKeyPart{0, "x", NoSubIndex});
  EXPECT_THROW(TTokenMemory(tkkSlot, TTokenKeySpec(Five)), EIEException);
}

TEST_F(TokenMemoryTest, PrefixModeGroupsByTheFirstFacts) {
  TTokenMemory M(tkkPrefix);
  for (const IReteToken& T :
       {Chain({1, 2, 7}), Chain({1, 3, 7}), Chain({1, 2, 8}), Chain({1, 2, 0})})
    ASSERT_TRUE(M.Add(T));
  auto WithPrefix = [&](const IReteToken& Prefix) {
    Strings R;
    M.ForEachWithPrefix(*Prefix, [&](TIEToken& T) { R.push_back(T.GetToFactsString()); });
    return R;
  };
  EXPECT_EQ(WithPrefix(Chain({1, 2})), (Strings{"f-1, f-2, f-7", "f-1, f-2, f-8", "f-1, f-2, *"}));
  EXPECT_EQ(WithPrefix(Chain({1, 3})), (Strings{"f-1, f-3, f-7"}));
  EXPECT_EQ(WithPrefix(Chain({2, 1})), Strings{});
  EXPECT_EQ(WithPrefix(Chain({1})), Strings{});

  M.Remove(*Chain({1, 2, 7}));
  EXPECT_EQ(WithPrefix(Chain({1, 2})), (Strings{"f-1, f-2, f-8", "f-1, f-2, *"}));

  // One-fact tokens share the empty prefix, which the clear token stands for.
  TTokenMemory Single(tkkPrefix);
  Single.Add(Chain({4}));
  Single.Add(Chain({5}));
  Strings R;
  Single.ForEachWithPrefix(TIEToken(), [&](TIEToken& T) { R.push_back(T.GetToFactsString()); });
  EXPECT_EQ(R, (Strings{"f-4", "f-5"}));
}

TEST_F(TokenMemoryTest, CallbacksMayChangeTheMemoryTheyIterate) {
  auto Filled = [&](TTokenMemory& M) {
    for (int32_t Id : {1, 2, 3, 4, 5}) M.Add(Extend(nullptr, MakeFact(Id, NewInteger(Id % 2))));
  };
  struct TCase {
    const char* Name;
    int At;             // the fact ID whose visit changes the memory
    Strings RemoveIds;  // removed then ("clear" clears, "add" adds f-9)
    Strings Visited, Left;
  };
  const TCase Cases[] = {
      {"the current token",
       2,
       {"2"},
       {"f-1", "f-2", "f-3", "f-4", "f-5"},
       {"f-1", "f-3", "f-4", "f-5"}},
      {"a later token", 2, {"4"}, {"f-1", "f-2", "f-3", "f-5"}, {"f-1", "f-2", "f-3", "f-5"}},
      {"current and next", 3, {"3", "4"}, {"f-1", "f-2", "f-3", "f-5"}, {"f-1", "f-2", "f-5"}},
      {"an earlier token",
       3,
       {"1"},
       {"f-1", "f-2", "f-3", "f-4", "f-5"},
       {"f-2", "f-3", "f-4", "f-5"}},
      {"everything", 2, {"clear"}, {"f-1", "f-2"}, {}},
      {"an addition",
       1,
       {"add"},
       {"f-1", "f-2", "f-3", "f-4", "f-5"},
       {"f-1", "f-2", "f-3", "f-4", "f-5", "f-9"}},
      {"the last token, then an addition",
       2,
       {"5", "add"},
       {"f-1", "f-2", "f-3", "f-4"},
       {"f-1", "f-2", "f-3", "f-4", "f-9"}},
      {"everything, then an addition", 2, {"clear", "add"}, {"f-1", "f-2"}, {"f-9"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTokenMemory M(tkkSlot, {0, "x", NoSubIndex});
    Filled(M);
    Strings Visited;
    M.ForEach([&](TIEToken& T) {
      Visited.push_back(T.GetToFactsString());
      if (T.Fact()->ID() != C.At) return;
      for (const std::string& R : C.RemoveIds) {
        if (R == "clear")
          M.Clear();
        else if (R == "add")
          M.Add(Extend(nullptr, MakeFact(9)));
        else
          M.Remove(*Chain({std::stoi(R)}));
      }
      T.SetNegatedCount(1);  // the visited token is still there to be updated
    });
    EXPECT_EQ(Visited, C.Visited);
    EXPECT_EQ(All(M), C.Left);
    EXPECT_EQ(static_cast<size_t>(M.Count()), C.Left.size());
  }

  // Within one key, nested in a whole-memory walk, with removals on both levels.
  TTokenMemory M(tkkSlot, {0, "x", NoSubIndex});
  Filled(M);
  Strings Visited;
  M.ForEach([&](TIEToken& Outer) {
    M.ForEachWithKey(M.ReadKey(Outer), [&](TIEToken& Inner) {
      Visited.push_back(Outer.GetToFactsString() + "/" + Inner.GetToFactsString());
      if (&Inner != &Outer) M.Remove(Inner);
    });
    M.Remove(Outer);
  });
  EXPECT_EQ(Visited, (Strings{"f-1/f-1", "f-1/f-3", "f-1/f-5", "f-2/f-2", "f-2/f-4"}));
  EXPECT_TRUE(M.Empty());
  EXPECT_EQ(WithKey(M, NewInteger(1).Get()), Strings{});

  // A callback returning false stops the walk.
  Filled(M);
  int Seen = 0;
  M.ForEach([&](TIEToken&) { return ++Seen < 2; });
  EXPECT_EQ(Seen, 2);
}

TEST_F(TokenMemoryTest, ClearEmptiesUntilTheNextAdd) {
  TTokenMemory M(tkkSlot, {0, "x", NoSubIndex});
  EXPECT_FALSE(M.Cleared());
  M.Add(Chain({1}));
  M.Add(Chain({2}));
  M.Clear();
  EXPECT_TRUE(M.Cleared());
  EXPECT_TRUE(M.Empty());
  EXPECT_EQ(All(M), Strings{});
  EXPECT_EQ(WithKey(M, NewInteger(1).Get()), Strings{});
  EXPECT_EQ(M.Find(*Chain({1})), nullptr);

  EXPECT_FALSE(M.Add(nullptr));
  EXPECT_TRUE(M.Cleared());  // only a successful Add ends the cleared state
  EXPECT_TRUE(M.Add(Chain({1})));
  EXPECT_FALSE(M.Cleared());
  M.Remove(*Chain({1}));
  EXPECT_FALSE(M.Cleared());  // empty again, but not cleared
  EXPECT_EQ(WithKey(M, NewInteger(1).Get()), Strings{});
}

// A join meets a removed token's partners under the key of the token's group. The group's key
// values are those of its first member, which may be gone by then: the pin keeps them readable
// until it lets go, and only then does the emptied group leave.
TEST_F(TokenMemoryTest, ARemovalHandsOverItsGroupsKeyForAsLongAsThePinHolds) {
  TTokenMemory M(tkkSlot, {0, "x", NoSubIndex});
  IReteToken First = Extend(nullptr, MakeFact(1, NewInteger(7)));
  IReteToken Second = Extend(nullptr, MakeFact(2, NewInteger(7)));
  IReteToken Unreadable = Extend(nullptr, MakeOther(3));
  for (const IReteToken& T : {First, Second, Unreadable}) ASSERT_TRUE(M.Add(T));
  const TIEValue* GroupKey = M.ReadKey(*First).Values[0];
  ASSERT_NE(GroupKey, M.ReadKey(*Second).Values[0]);
  ASSERT_TRUE(M.Remove(*First));
  First = nullptr;  // the group now holds the last reference to the first fact's value
  {
    TTokenKey Key;
    TTokenMemory::TPin Hold(M);
    EXPECT_EQ(M.Remove(*Second, 1, Key, Hold), Second);
    ASSERT_EQ(Key.Count, 1);
    EXPECT_EQ(Key.Values[0], GroupKey);
    EXPECT_EQ(Key.Values[0]->AsInteger(), 7);
    EXPECT_EQ(Key.Hash, M.ReadKey(*Second).Hash);
    EXPECT_EQ(M.Count(), 1);
    EXPECT_EQ(WithKey(M, Key.Values[0]), Strings{});
    EXPECT_EQ(M.Find(*Second), nullptr);
  }
  EXPECT_TRUE(M.Add(Second));  // the group was emptied and goes; a new one takes its key
  EXPECT_EQ(WithKey(M, NewInteger(7).Get()), Strings{"f-2"});

  TTokenKey Key;
  TTokenMemory::TPin Hold(M);
  EXPECT_EQ(M.Remove(*Unreadable, 1, Key, Hold), Unreadable);
  EXPECT_EQ(Key.Count, 0);
  EXPECT_EQ(M.Remove(*Unreadable, 1, Key, Hold), nullptr);
  EXPECT_EQ(All(M), Strings{"f-2"});
}

// Two users of one memory: each meets only what it has taken in, and a token stays until the last
// user that took it in lets it go.
TEST_F(TokenMemoryTest, UsersOfASharedMemorySeeWhatTheyHaveTakenIn) {
  TTokenMemory M(tkkSlot, {0, "x", NoSubIndex});
  const TTokenMemory::TUsers Own = 1;
  const TTokenMemory::TUsers Other = M.AddUser();
  ASSERT_EQ(Other, 2u);
  auto Seen = [&](TTokenMemory::TUsers User, const TIEValue* Key = nullptr) {
    Strings R;
    auto Note = [&](TIEToken& T) { R.push_back(T.GetToFactsString()); };
    if (Key)
      M.ForEachWithKey(TTokenKey(Key), Note, User);
    else
      M.ForEach(Note, User);
    return R;
  };
  IReteToken F1 = Chain({1}), F2 = Chain({2});
  TTokenKey Key;
  ASSERT_TRUE(M.Arrive(F1, Own, Key));
  EXPECT_EQ(Key.Count, 1);
  EXPECT_EQ(Seen(Own), Strings{"f-1"});
  EXPECT_EQ(Seen(Other), Strings{});  // not yet taken in by the other user
  ASSERT_TRUE(M.Arrive(F1, Other, Key));
  EXPECT_FALSE(M.Arrive(F1, Other, Key));  // taken in already
  EXPECT_FALSE(M.Add(Chain({1}), M.ReadKey(*F1), Other));
  EXPECT_EQ(Key.Count, 1);
  EXPECT_EQ(Key.Values[0]->AsInteger(), 1);
  ASSERT_TRUE(M.Arrive(F2, Other, Key));
  EXPECT_EQ(Seen(Other), (Strings{"f-1", "f-2"}));
  EXPECT_EQ(Seen(Other, NewInteger(2).Get()), Strings{"f-2"});
  EXPECT_EQ(Seen(Own, NewInteger(2).Get()), Strings{});
  EXPECT_EQ(All(M), (Strings{"f-1", "f-2"}));  // without a user: every stored token
  EXPECT_EQ(M.Count(), 2);

  // A removal token is another object for the same fact; each user lets go once.
  IReteToken Gone = NewRef<TIEToken>(taRemove, F1->Fact());
  EXPECT_EQ(M.Remove(*Gone, Own), F1);
  EXPECT_EQ(M.Remove(*Gone, Own), nullptr);
  EXPECT_EQ(Seen(Own), Strings{});
  EXPECT_EQ(Seen(Other), (Strings{"f-1", "f-2"}));
  EXPECT_EQ(M.Remove(*Gone, Other), F1);
  EXPECT_EQ(M.Find(*F1), nullptr);
  EXPECT_EQ(M.Count(), 1);

  // The memory remembers the removal token it last found a token for: a token made later at that
  // address is another partial match all the same.
  IReteToken F3 = Chain({3});
  ASSERT_TRUE(M.Arrive(F3, Own, Key));
  ASSERT_TRUE(M.Arrive(F3, Other, Key));
  IReteToken Gone3 = NewRef<TIEToken>(taRemove, F3->Fact());
  EXPECT_EQ(M.Remove(*Gone3, Own), F3);  // stays for the other user
  const TIEToken* Address = Gone3.Get();
  Gone3 = nullptr;
  IReteToken Next = NewRef<TIEToken>(taRemove, F2->Fact());
  SCOPED_TRACE(Next.Get() == Address ? "same address" : "another address");
  EXPECT_EQ(M.Remove(*Next, Own), nullptr);  // f-2 is the other user's only
  EXPECT_EQ(M.Remove(*Next, Other), F2);
  EXPECT_EQ(All(M), Strings{"f-3"});
  EXPECT_EQ(Seen(Other), Strings{"f-3"});
}

TEST_F(TokenMemoryTest, AGoneUserTakesItsTokensAlong) {
  TTokenMemory M;
  IReteToken F1 = Chain({1}), F2 = Chain({2}), F3 = Chain({3});
  const TTokenMemory::TUsers Other = M.AddUser();
  ASSERT_TRUE(M.Add(F1));
  ASSERT_TRUE(M.Add(F1, {}, Other));
  ASSERT_TRUE(M.Add(F2, {}, Other));
  ASSERT_TRUE(M.Add(F3));
  // An iteration standing on a token keeps it linked until it moves on.
  Strings Order;
  M.ForEach([&](TIEToken& T) {
    Order.push_back(T.GetToFactsString());
    if (&T == F1.Get()) M.RemoveUser(Other);
  });
  EXPECT_EQ(Order, (Strings{"f-1", "f-3"}));
  EXPECT_EQ(All(M), (Strings{"f-1", "f-3"}));
  EXPECT_EQ(M.Count(), 2);
  EXPECT_EQ(M.Users(), 1u);

  // A memory has room for 32 users; the free bits are handed out again.
  for (int I = 1; I < 32; ++I) ASSERT_NE(M.AddUser(), 0u);
  EXPECT_EQ(M.AddUser(), 0u);
  M.RemoveUser(8);
  EXPECT_EQ(M.AddUser(), 8u);
}

// A scan of one slot compared with integers: the integers of that slot of the template's facts,
// and every other token as it is. Scans of an unchanged memory go over the values the last one
// read; each kind of change is seen by the next scan, and a scan cut short leaves nothing half
// made behind.
TEST_F(TokenMemoryTest, SlotIntegerScansSeeEveryChangeOfTheMemory) {
  TTokenMemory M;
  const TTokenMemory::TUsers Own = 1;
  const TTokenMemory::TUsers Other = M.AddUser();
  const void* Template = A.Get();
  auto Scan = [&](TTokenMemory::TUsers User) {
    Strings R;
    M.ForEachSlotInteger(
        Template, 0, User,
        [&](int64_t V, TIEToken& T) {
          R.push_back(std::to_string(V) + "@" + T.GetToFactsString());
        },
        [&](TIEToken& T) { R.push_back("other@" + T.GetToFactsString()); });
    return R;
  };
  IReteToken Tokens[] = {Extend(nullptr, MakeFact(1, NewInteger(10))),
                         Extend(nullptr, MakeFact(2, NewFloat(2.5))), Extend(nullptr, MakeOther(3)),
                         Extend(nullptr, MakeFact(4, NewAtom("red"))),
                         Extend(nullptr, MakeFact(5, NewInteger(-7)))};
  TTokenKey Key;
  for (const IReteToken& T : Tokens) ASSERT_TRUE(M.Arrive(T, Own, Key));
  const Strings Full{"10@f-1", "other@f-2", "other@f-3", "other@f-4", "-7@f-5"};
  EXPECT_EQ(Scan(Own), Full);
  EXPECT_EQ(Scan(Own), Full);
  EXPECT_EQ(Scan(Other), Strings{});

  ASSERT_TRUE(M.Arrive(Tokens[4], Other, Key));  // taken in by another user
  EXPECT_EQ(Scan(Other), Strings{"-7@f-5"});
  IReteToken Late = Extend(nullptr, MakeFact(6, NewInteger(3)));
  ASSERT_TRUE(M.Add(Late));
  EXPECT_EQ(Scan(Own).back(), "3@f-6");
  ASSERT_TRUE(M.Remove(*Tokens[0], Own));
  EXPECT_EQ(Scan(Own).front(), "other@f-2");
  ASSERT_TRUE(M.Remove(*Tokens[4], Own));  // Other still has it
  EXPECT_EQ(Scan(Own).back(), "3@f-6");
  EXPECT_EQ(Scan(Other), Strings{"-7@f-5"});
  M.RemoveUser(Other);
  EXPECT_EQ(Scan(Other), Strings{});
  EXPECT_EQ(Scan(Own), (Strings{"other@f-2", "other@f-3", "other@f-4", "3@f-6"}));

  // A scan that meets a change and stops with an exception halfway makes nothing of what it read.
  ASSERT_TRUE(M.Add(Extend(nullptr, MakeFact(7, NewInteger(8)))));
  int Seen = 0;
  EXPECT_THROW(M.ForEachSlotInteger(
                   Template, 0, Own, [&](int64_t, TIEToken&) {},
                   [&](TIEToken&) {
                     if (++Seen == 2) throw EIEException("stop");
                   }),
               EIEException);
  EXPECT_EQ(Scan(Own), (Strings{"other@f-2", "other@f-3", "other@f-4", "3@f-6", "8@f-7"}));
  M.Clear();
  EXPECT_EQ(Scan(Own), Strings{});
}

// A memory indexed on demand walks itself where another looks its index up, builds the index
// after enough lookups (also in the middle of a walk, from a callback) and drops it when it
// empties. Whatever happens meanwhile, it stores and visits exactly what an indexed memory does.
TEST_F(TokenMemoryTest, AMemoryIndexedOnDemandVisitsWhatAnIndexedOneDoes) {
  TTokenMemory Model(tkkSlot, {0, "x", NoSubIndex});
  TTokenMemory Lazy(tkkSlot, {0, "x", NoSubIndex}, true);
  EXPECT_TRUE(Model.HasKeyIndex());
  EXPECT_FALSE(Lazy.HasKeyIndex());
  // Integer 1 and float 1.0 hash alike but are other keys; the last token kind has no key.
  const IIEValue Keys[] = {NewInteger(1), NewInteger(2), NewAtom("a"), NewFloat(1.0)};
  constexpr int KeyCount = 4;
  std::mt19937 Rng(20261214);
  std::vector<IReteToken> Made;
  int32_t NextId = 1;
  auto Make = [&] {
    const unsigned K = Rng() % (KeyCount + 1);
    Made.push_back(K == KeyCount ? Extend(nullptr, MakeOther(NextId))
                                 : Extend(nullptr, MakeFact(NextId, Keys[K])));
    ++NextId;
    return Made.back();
  };

  enum TKind { okAdd, okRemove, okLookup, okCount, okRemoveWithKey, okClear };
  struct TOp {
    TKind Kind;
    IReteToken Token;  // to add or remove; for a lookup, the one its callbacks may add
    int Key;
    unsigned Seed;
  };
  // Runs Op on M; what it visits, in order, goes to the trace.
  auto Run = [&](TTokenMemory& M, const TOp& Op) {
    Strings Trace;
    auto Visited = [&](const char* Tag, TIEToken& T) {
      Trace.push_back(Tag + T.GetToFactsString());
    };
    switch (Op.Kind) {
      case okAdd:
        Trace.push_back(M.Add(Op.Token) ? "added" : "not added");
        break;
      case okRemove:
        Trace.push_back(M.Remove(*Op.Token) ? "removed" : "not removed");
        break;
      case okLookup:
        M.ForEachWithKey(Keys[Op.Key].Get(), [&](TIEToken& T) {
          Visited("", T);
          const IReteToken Held(&T);
          switch ((Op.Seed + static_cast<unsigned>(T.Fact()->ID())) % 12) {
            case 0:
              M.Remove(T);
              break;
            case 1:
              M.Remove(*Made[Op.Seed % Made.size()]);
              break;
            case 2:
              M.Add(Op.Token);
              break;
            case 3:
              M.ForEachWithKey(M.ReadKey(T), [&](TIEToken& Inner) {
                Visited("nested ", Inner);
                if (&Inner != &T && Inner.Fact()->ID() % 3 == 0) M.Remove(Inner);
              });
              break;
            case 4:
              if (Op.Seed % 16 == 0) M.Clear();
              break;
            default:
              break;
          }
        });
        break;
      case okCount:
        M.ForEachWithKey<false>(TTokenKey(Keys[Op.Key].Get()), [&](TIEToken& T) {
          Visited("counted ", T);
          return true;
        });
        break;
      case okRemoveWithKey: {
        TTokenKey Key;
        TTokenMemory::TPin Hold(M);
        if (!M.Remove(*Op.Token, 1, Key, Hold)) break;
        Trace.push_back("key of " + std::to_string(Key.Count) + " part(s)");
        M.ForEachWithKey(Key, [&](TIEToken& T) { Visited("same key ", T); });
        break;
      }
      case okClear:
        M.Clear();
        break;
    }
    Trace.push_back("left " + std::to_string(M.Count()));
    return Trace;
  };

  bool Built = false, Dropped = false;
  for (int Step = 0; Step < 20000; ++Step) {
    const unsigned Roll = Rng() % 100;
    TOp Op{okAdd, nullptr, static_cast<int>(Rng() % KeyCount), static_cast<unsigned>(Rng())};
    if (Roll < 35) {
      Op.Token = Make();
    } else if (Roll < 60 && !Made.empty()) {
      Op.Kind = Roll < 55 ? okRemove : okRemoveWithKey;
      Op.Token = Made[Rng() % Made.size()];
    } else if (Roll < 99) {
      Op.Kind = Roll < 90 ? okLookup : okCount;
      Op.Token = Make();
    } else {
      Op.Kind = okClear;
    }
    const bool Had = Lazy.HasKeyIndex();
    ASSERT_EQ(Run(Lazy, Op), Run(Model, Op)) << "step " << Step;
    ASSERT_EQ(All(Lazy), All(Model)) << "step " << Step;
    Built |= !Had && Lazy.HasKeyIndex();
    Dropped |= Had && !Lazy.HasKeyIndex();
  }
  EXPECT_TRUE(Built);
  EXPECT_TRUE(Dropped);
}

// A memory whose identity index comes on demand finds the tokens it stored through themselves, and
// builds the index only when another token asks for a removal (an equal copy, or a token stored as
// itself by a second such memory); emptied, it drops it again. Whatever happens meanwhile, it
// answers what a memory with its index does. Tokens outlive both memories, which must forget them.
TEST_F(TokenMemoryTest, AMemoryWithIdentityOnDemandAnswersWhatAnIndexedOneDoes) {
  TTokenMemory Model(tkkSlot, {0, "x", NoSubIndex});
  auto Lazy =
      std::make_unique<TTokenMemory>(tkkSlot, TTokenKeySpec{0, "x", NoSubIndex}, true, true);
  // A second memory of the same kind that stores some of the same tokens first.
  auto Other = std::make_unique<TTokenMemory>(tkkNone, TTokenKeySpec(), false, true);
  EXPECT_FALSE(Lazy->HasIdentityIndex());
  EXPECT_EQ(Lazy->AddUser(), 0u);
  std::mt19937 Rng(20261215);
  std::vector<IReteToken> Made;
  int32_t NextId = 1;
  // Chains of one or two facts; the second fact of a pair is the partner of the first.
  auto Make = [&] {
    IReteToken T = Extend(nullptr, MakeFact(NextId, NewInteger(NextId % 5)));
    if (Rng() % 2) T = Extend(T, MakeFact(NextId + 1000000));
    ++NextId;
    Made.push_back(T);
    return T;
  };
  auto Copy = [](const IReteToken& T) { return NewRef<TIEToken>(*T); };
  auto Text = [](const IReteToken& T) { return T ? T->GetToFactsString() : std::string("nil"); };

  enum TKind { okAdd, okReAdd, okRemoveOwn, okRemoveCopy, okFind, okWalk, okClear, okShare };
  bool Built = false, Dropped = false;
  for (int Step = 0; Step < 20000; ++Step) {
    const unsigned Roll = Rng() % 100;
    const TKind Kind = Roll < 30   ? okAdd
                       : Roll < 40 ? okReAdd
                       : Roll < 70 ? okRemoveOwn
                       : Roll < 78 ? okRemoveCopy
                       : Roll < 86 ? okFind
                       : Roll < 94 ? okWalk
                       : Roll < 99 ? okShare
                                   : okClear;
    const IReteToken Some = Made.empty() ? Make() : Made[Rng() % Made.size()];
    const bool Had = Lazy->HasIdentityIndex();
    std::string Got, Want;
    switch (Kind) {
      case okAdd: {
        const IReteToken T = Make();
        Got = Lazy->Add(T) ? "added" : "not added";
        Want = Model.Add(T) ? "added" : "not added";
        break;
      }
      case okReAdd:
        // The caller never adds a partial match stored already, but may add the very token again.
        if (Model.Find(*Some) && Model.Find(*Some) != Some.Get()) break;
        Got = Lazy->Add(Some) ? "added" : "not added";
        Want = Model.Add(Some) ? "added" : "not added";
        break;
      case okRemoveOwn:
        Got = Text(Lazy->Remove(*Some));
        Want = Text(Model.Remove(*Some));
        break;
      case okRemoveCopy:
        Got = Text(Lazy->Remove(*Copy(Some)));
        Want = Text(Model.Remove(*Copy(Some)));
        break;
      case okFind: {
        const TIEToken* A = Lazy->Find(*Copy(Some));
        const TIEToken* B = Model.Find(*Copy(Some));
        Got = A ? A->GetToFactsString() : "nil";
        Want = B ? B->GetToFactsString() : "nil";
        break;
      }
      case okWalk:
        // Removing during a walk: the visited token, and one the walk has not reached yet.
        for (TTokenMemory* M : {Lazy.get(), static_cast<TTokenMemory*>(&Model)}) {
          std::string& Trace = M == &Model ? Want : Got;
          M->ForEach([&](TIEToken& T) {
            Trace += T.GetToFactsString() + ";";
            if (T.Fact()->ID() % 7 == 0) M->Remove(T);
            if (T.Fact()->ID() % 11 == 0) M->Remove(*Copy(Some));
          });
        }
        break;
      case okShare:
        // The other memory keeps the token as itself first; this one must still find it.
        if (Model.Find(*Some)) break;
        Other->Add(Some);
        Got = Lazy->Add(Some) ? "added" : "not added";
        Want = Model.Add(Some) ? "added" : "not added";
        if (Rng() % 4 == 0)
          Other = std::make_unique<TTokenMemory>(tkkNone, TTokenKeySpec(), false, true);
        break;
      case okClear:
        Lazy->Clear();
        Model.Clear();
        break;
    }
    ASSERT_EQ(Got, Want) << "step " << Step << ", operation " << Kind;
    ASSERT_EQ(All(*Lazy), All(Model)) << "step " << Step << ", operation " << Kind;
    Built |= !Had && Lazy->HasIdentityIndex();
    Dropped |= Had && !Lazy->HasIdentityIndex();
    // Now and then the memory goes while its tokens live on, and a new one takes them in.
    if (Step % 5000 == 4999) {
      Lazy = std::make_unique<TTokenMemory>(tkkSlot, TTokenKeySpec{0, "x", NoSubIndex}, true, true);
      Model.ForEach([&](const IReteToken& T) { ASSERT_TRUE(Lazy->Add(T)); });
    }
  }
  EXPECT_TRUE(Built);
  EXPECT_TRUE(Dropped);
}

TEST_F(TokenMemoryTest, ManyTokensWithDistinctKeysAddAndRemoveInLinearTime) {
  constexpr int32_t N = 100000;
  TTokenMemory Right(tkkSlot, {0, "x", NoSubIndex});
  TTokenMemory Left(tkkPrefix);
  std::vector<IReteToken> Facts, Pairs;
  Facts.reserve(N);
  Pairs.reserve(N);
  for (int32_t I = 1; I <= N; ++I) {
    Facts.push_back(Extend(nullptr, MakeFact(I)));
    Pairs.push_back(Extend(Facts.back(), MakeFact(N + I)));
    ASSERT_TRUE(Right.Add(Facts.back()));
    ASSERT_TRUE(Left.Add(Pairs.back()));
  }
  EXPECT_EQ(Right.Count(), N);
  EXPECT_EQ(WithKey(Right, NewInteger(N / 2).Get()), (Strings{"f-" + std::to_string(N / 2)}));
  int Seen = 0;
  Left.ForEachWithPrefix(*Facts[7], [&](TIEToken&) { ++Seen; });
  EXPECT_EQ(Seen, 1);
  // Removed oldest first and newest first: neither end may cost a scan.
  for (int32_t I = 0; I < N; I += 2) ASSERT_EQ(Right.Remove(*Facts[I]), Facts[I]);
  for (int32_t I = N - 1; I > 0; I -= 2) ASSERT_EQ(Right.Remove(*Facts[I]), Facts[I]);
  for (int32_t I = 0; I < N; ++I) ASSERT_EQ(Left.Remove(*Pairs[I]), Pairs[I]);
  EXPECT_TRUE(Right.Empty());
  EXPECT_TRUE(Left.Empty());
}

}  // namespace
}  // namespace norvale
