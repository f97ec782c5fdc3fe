/*
 * Enumerates every complete match of a rule by depth-first search over the facts. Matches puts the
 * initial-fact pattern in front when needed and hands the list of conditions to Walk. Walk takes
 * each condition in turn: it evaluates a test, checks a negated pattern through Exists, or tries
 * each fact of the pattern's template through MatchPattern. MatchPattern goes through the slots in
 * order, MatchFields splits a list value among single and multifield constraints, and MatchField
 * and TermHolds check one value, with Eval computing the functions that tests and predicates call.
 * Bindings travel as copied maps, so one branch's bindings never reach another; each finished path
 * becomes a key counted in the output multiset.
 */
#include "ReferenceMatcher.h"

#include <cstdlib>
#include <functional>

namespace norvale::matcher {

namespace {

// The template of the slotless pattern that Matches puts before rules whose first element is a
// test or a negated pattern. Such rules match only if the given facts include a fact of this
// template.
const std::string SInitialFact = "Initial-Fact";
const std::string SData = "__Data";

// Gives TRUE or FALSE as scalars, the form the test and predicate checks read back through IsTrue.
TVal Bool(bool B) { return TVal::Of(B ? "TRUE" : "FALSE"); }
// Any list counts as true; a scalar is false only when it is exactly FALSE, so an empty scalar or
// 0 is true.
bool IsTrue(const TVal& V) { return V.IsList || V.Scalar != "FALSE"; }

// Accepts only a scalar that strtoll reads in base 10 up to its very end. So "12" gives 12, while
// "12.5", "12x", an empty text or a list raise EModelError.
int64_t Number(const TVal& V) {
  char* End = nullptr;
  if (!V.IsList && !V.Scalar.empty()) {
    long long N = std::strtoll(V.Scalar.c_str(), &End, 10);
    if (*End == 0) return N;
  }
  throw EModelError("not an integer: " + V.Text());
}

}  // namespace

// The key has the shape "R : f-3,f-7 {x=... y=...}", and with no fact IDs it is "R : {...}".
// Bindings come out ordered by name because they are a std::map, so equal matches give equal keys
// whatever order they were found in.
std::string MatchKey(const std::string& Rule, const std::vector<int>& FactIds,
                     const std::map<std::string, TVal>& Bindings) {
  std::string K = Rule + " :";
  for (size_t I = 0; I < FactIds.size(); ++I) K += (I ? ",f-" : " f-") + std::to_string(FactIds[I]);
  K += " {";
  bool First = true;
  for (const auto& [Name, Value] : Bindings) {
    K += (First ? "" : " ") + Name + "=" + Value.Text();
    First = false;
  }
  return K + "}";
}

TReferenceMatcher::TReferenceMatcher(const std::vector<TOFact>& Facts) : FFacts(Facts) {}

// Shared along one search: the conditions in order, the names a key reports, and Ids as a stack of
// the facts matched so far. Walk pushes a fact's ID before it goes deeper and pops it afterwards.
struct TReferenceMatcher::TWalk {
  const TRuleDef& Rule;
  std::vector<const TCondition*> Conditions;
  std::vector<std::string> Bound;  // the names a key shows
  std::vector<int> Ids;
  TMatchSet& Out;
};

void TReferenceMatcher::Matches(const TRuleDef& Rule, TMatchSet& Out) const {
  TWalk W{Rule, {}, Rule.BoundNames(), {}, Out};
  // A rule that does not start with a positive fact pattern matches the initial fact first.
  static const TCondition Initial = [] {
    // A pattern with no slots, so every fact of the initial template matches it; its ID goes into
    // the key like that of any positive match.
    TCondition C;
    C.Template = SInitialFact;
    return C;
  }();
  if (Rule.Conditions.empty() || Rule.Conditions[0].IsTest ||
      Rule.Conditions[0].NegatedCount() != 0)
    W.Conditions.push_back(&Initial);
  for (const TCondition& C : Rule.Conditions) W.Conditions.push_back(&C);
  TEnv Env;
  Walk(W, 0, Env);
}

// Once every condition is met, each name in Bound must have a value in Env. A name bound only
// inside a negated element, or never, raises instead of giving a partial key.
void TReferenceMatcher::Walk(TWalk& W, size_t Index, TEnv& Env) const {
  if (Index == W.Conditions.size()) {
    std::map<std::string, TVal> Shown;
    for (const std::string& N : W.Bound) {
      auto It = Env.find(N);
      if (It == Env.end()) throw EModelError("variable never bound: " + N);
      Shown.emplace(N, It->second);
    }
    ++W.Out[MatchKey(W.Rule.Name, W.Ids, Shown)];
    return;
  }
  const TCondition& C = *W.Conditions[Index];
  if (C.IsTest) {
    // An odd negation count passes when the expression is false. For example, count 1 and a false
    // result gives false != true, so the walk goes on.
    if (IsTrue(Eval(C.Test, Env)) != (C.NegatedCount() % 2 == 1)) Walk(W, Index + 1, Env);
    return;
  }
  const int Negations = C.NegatedCount();
  if (Negations > 0) {
    // An odd count asks that no fact match, an even one that some fact does; the variables the
    // element binds are its own.
    if (Exists(C, Env) == (Negations % 2 == 0)) Walk(W, Index + 1, Env);
    return;
  }
  // The facts are tried in the order of FFacts, and each way a fact matches continues separately,
  // so a fact that matches two ways is counted twice.
  for (const TOFact& F : FFacts) {
    if (F.Template != C.Template) continue;
    MatchPattern(C, F, Env, [&](TEnv& Bound) {
      // Bound is this branch's own copy, so the fact variable set here never reaches the next fact
      // tried.
      if (!C.FactVar.empty()) Bound[C.FactVar] = TVal::Of("<Fact-" + std::to_string(F.Id) + ">");
      W.Ids.push_back(F.Id);
      Walk(W, Index + 1, Bound);
      W.Ids.pop_back();
    });
  }
}

// Stops at the first fact that matches in any way; the bindings that match produced are discarded.
bool TReferenceMatcher::Exists(const TCondition& C, const TEnv& Env) const {
  for (const TOFact& F : FFacts) {
    if (F.Template != C.Template) continue;
    bool Any = false;
    MatchPattern(C, F, Env, [&](TEnv&) { Any = true; });
    if (Any) return true;
  }
  return false;
}

template <class F>
void TReferenceMatcher::MatchPattern(const TCondition& C, const TOFact& Fact, const TEnv& Env,
                                     F&& Found) const {
  // The slots in the order written, each one after the other: a later slot sees what an earlier
  // one bound.
  std::function<void(size_t, TEnv&)> Slot = [&](size_t S, TEnv& E) {
    if (S == C.Slots.size()) {
      Found(E);
      return;
    }
    const TSlotPattern& P = C.Slots[S];
    auto It = Fact.Slots.find(P.Slot);
    // A slot the fact lacks fails the pattern for this fact rather than raising.
    if (It == Fact.Slots.end()) return;
    const TVal& V = It->second;
    if (!V.IsList) {
      // A scalar slot takes exactly one single-field constraint; anything else is a generator
      // fault.
      if (P.Fields.size() != 1 || P.Fields[0].Multi)
        throw EModelError("a single-field slot with a sequence: " + P.Slot);
      TEnv Next = E;
      if (MatchField(P.Fields[0], V.Scalar, Next)) Slot(S + 1, Next);
      return;
    }
    TEnv Next = E;
    MatchFields(P.Fields, 0, V.Items, 0, Next, [&](TEnv& After) { Slot(S + 1, After); });
  };
  TEnv Start = Env;
  Slot(0, Start);
}

template <class F>
void TReferenceMatcher::MatchFields(const std::vector<TFieldConstraint>& Fields, size_t At,
                                    const std::vector<std::string>& Items, size_t Pos, TEnv& Env,
                                    F&& Found) const {
  // The way counts only if every constraint and every item are used up together.
  if (At == Fields.size()) {
    if (Pos == Items.size()) Found(Env);
    return;
  }
  const TFieldConstraint& C = Fields[At];
  if (!C.Multi) {
    if (Pos >= Items.size()) return;
    TEnv Next = Env;
    if (MatchField(C, Items[Pos], Next)) MatchFields(Fields, At + 1, Items, Pos + 1, Next, Found);
    return;
  }
  // Every length the segment can take, each a way of its own.
  for (size_t End = Pos; End <= Items.size(); ++End) {
    // The segment is Items[Pos, End). Over items a b, two multifield fields split three ways: ()
    // and (a b), (a) and (b), (a b) and ().
    TVal Segment = TVal::List({Items.begin() + Pos, Items.begin() + End});
    TEnv Next = Env;
    if (!C.Var.empty()) {
      auto It = Next.find(C.Var);
      if (It != Next.end()) {
        // A variable bound earlier admits only a segment equal to its value.
        if (!(It->second == Segment)) continue;
      } else {
        Next.emplace(C.Var, Segment);
      }
    }
    // A multifield field's constraint: predicates on its variable.
    bool Holds = C.Alternatives.empty();
    // With no alternatives any segment holds. Otherwise one alternative is enough, and within it
    // every term must be a predicate that holds with the segment bound; any other kind of term
    // fails that alternative.
    for (const auto& Alternative : C.Alternatives) {
      bool All = true;
      for (const TTerm& T : Alternative)
        if (T.Kind != TTerm::Predicate || IsTrue(Eval(T.Call, Next)) == T.Negated) All = false;
      Holds = Holds || All;
    }
    if (Holds) MatchFields(Fields, At + 1, Items, End, Next, Found);
  }
}

// The variable is bound before the terms are checked, so a term can use the value this field just
// bound. The binding stays in Env even when the terms fail, which is why callers pass a copy.
bool TReferenceMatcher::MatchField(const TFieldConstraint& C, const std::string& Value,
                                   TEnv& Env) const {
  if (!C.Var.empty()) {
    auto It = Env.find(C.Var);
    if (It != Env.end()) {
      if (!(It->second == TVal::Of(Value))) return false;
    } else {
      Env.emplace(C.Var, TVal::Of(Value));
    }
  }
  if (C.Alternatives.empty()) return true;
  // Each alternative stops at its first failing term, and the search stops at the first
  // alternative whose terms all hold.
  for (const auto& Alternative : C.Alternatives) {
    bool All = true;
    for (const TTerm& T : Alternative)
      if (!TermHolds(T, Value, Env)) {
        All = false;
        break;
      }
    if (All) return true;
  }
  return false;
}

// Negated flips the outcome for every kind. A Var term compares against the variable as a scalar,
// so a variable bound to a list never equals a single value.
bool TReferenceMatcher::TermHolds(const TTerm& T, const std::string& Value, const TEnv& Env) const {
  bool Holds = false;
  switch (T.Kind) {
    case TTerm::Const:
      Holds = Value == T.Text;
      break;
    case TTerm::Var: {
      auto It = Env.find(T.Text);
      if (It == Env.end()) throw EModelError("variable used before it is bound: " + T.Text);
      Holds = It->second == TVal::Of(Value);
      break;
    }
    case TTerm::Predicate:
      Holds = IsTrue(Eval(T.Call, Env));
      break;
    case TTerm::ReturnValue:
      Holds = Eval(T.Call, Env) == TVal::Of(Value);
      break;
  }
  return Holds != T.Negated;
}

// "and" and "or" evaluate their arguments left to right and stop at the first one that decides.
// Every other function evaluates all its arguments first, so a bad argument raises even where the
// result would not need it.
TVal TReferenceMatcher::Eval(const TExpr& E, const TEnv& Env) const {
  switch (E.Kind) {
    case TExpr::Const:
      return TVal::Of(E.Text);
    case TExpr::Var:
    case TExpr::MultiVar: {
      auto It = Env.find(E.Text);
      if (It == Env.end()) throw EModelError("variable used before it is bound: " + E.Text);
      return It->second;
    }
    case TExpr::Call:
      break;
  }
  const std::string& F = E.Text;
  std::vector<TVal> A;
  if (F != "and" && F != "or")
    for (const TExpr& Arg : E.Args) A.push_back(Eval(Arg, Env));
  auto NeedArgs = [&](size_t N) {
    if (A.size() != N) throw EModelError("wrong argument count for " + F);
  };
  if (F == "and") {
    for (const TExpr& Arg : E.Args)
      if (!IsTrue(Eval(Arg, Env))) return Bool(false);
    return Bool(true);
  }
  if (F == "or") {
    for (const TExpr& Arg : E.Args)
      if (IsTrue(Eval(Arg, Env))) return Bool(true);
    return Bool(false);
  }
  if (F == "not") {
    NeedArgs(1);
    return Bool(!IsTrue(A[0]));
  }
  if (F == "eq" || F == "neq") {
    if (A.size() < 2) throw EModelError("too few arguments for " + F);
    // eq: every later argument equals the first; neq: none does.
    const bool Equal = F == "eq";
    for (size_t I = 1; I < A.size(); ++I)
      if ((A[I] == A[0]) != Equal) return Bool(false);
    return Bool(true);
  }
  // A scalar counts as one field.
  if (F == "length$") {
    NeedArgs(1);
    return TVal::Of(std::to_string(A[0].IsList ? A[0].Items.size() : 1));
  }
  // Every remaining function takes two integers, e.g. (+ 2 3) gives "5". The argument count and
  // the integer checks come before the name is looked at, so an unknown name with non-integer
  // arguments reports "not an integer".
  NeedArgs(2);
  const int64_t X = Number(A[0]), Y = Number(A[1]);
  if (F == ">") return Bool(X > Y);
  if (F == "<") return Bool(X < Y);
  if (F == ">=") return Bool(X >= Y);
  if (F == "<=") return Bool(X <= Y);
  if (F == "=") return Bool(X == Y);
  if (F == "<>") return Bool(X != Y);
  if (F == "+") return TVal::Of(std::to_string(X + Y));
  if (F == "-") return TVal::Of(std::to_string(X - Y));
  throw EModelError("unknown function " + F);
}

}  // namespace norvale::matcher
