/*
 * Builds a random test case from a seeded random source: a value domain, templates, a start fact
 * set, rules and a list of engine operations. Make drives the rest, and each rule goes down
 * through MakeCondition, MakePattern, MakeSequence and MakeField to MakePredicate. These share a
 * TScope that records each variable name with its kind ('s' single field, 'm' multifield, 'f'
 * fact) and each fact variable's template. Negated elements work on a copy of the scope, so what
 * they bind stays local. WellFormed checks that every variable a rule reads is bound before it.
 */
#include "ProgramGenerator.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace norvale::matcher {

namespace {

// Picks an index by weights.
int Weighted(TRandom& R, std::initializer_list<int> Weights) {
  // Example: weights {25, 30, 20} total 75. A draw of 40 passes index 0 (40 is not below 25,
  // leaving 15) and stops at index 1 (15 < 30). A draw past every weight falls back to the last
  // index.
  int Total = 0;
  for (int W : Weights) Total += W;
  int X = R.Below(Total), I = 0;
  for (int W : Weights) {
    if (X < W) return I;
    X -= W;
    ++I;
  }
  return I - 1;
}

TExpr Const(const std::string& V) { return TExpr{TExpr::Const, V, {}}; }
TExpr Var(const std::string& N) { return TExpr{TExpr::Var, N, {}}; }
TExpr Call(const std::string& F, std::vector<TExpr> Args) {
  return TExpr{TExpr::Call, F, std::move(Args)};
}
TTerm ConstTerm(const std::string& V, bool Negated = false) {
  return TTerm{TTerm::Const, Negated, V, {}};
}
TTerm VarTerm(const std::string& N, bool Negated = false) {
  return TTerm{TTerm::Var, Negated, N, {}};
}

}  // namespace

std::vector<std::string> TProgramGenerator::TScope::Of(char Kind) const {
  std::vector<std::string> R;
  for (const auto& [Name, K] : Vars)
    if (K == Kind) R.push_back(Name);
  return R;
}

std::string TProgramGenerator::FreshName(const TScope& Scope, char Kind) {
  // Few names, so that names meet again: in later patterns, in other negated elements, after a
  // negated element that used them on its own.
  const char* Prefix = Kind == 'm' ? "m" : Kind == 'f' ? "f" : "x";
  // There are three multifield, four fact and five single-field names. With all of them in scope
  // the empty string comes back, and callers treat that as no variable.
  const int Count = Kind == 'm' ? 3 : Kind == 'f' ? 4 : 5;
  std::vector<std::string> Free;
  for (int I = 0; I < Count; ++I) {
    std::string N = Prefix + std::to_string(I);
    if (!Scope.Vars.count(N)) Free.push_back(N);
  }
  return Free.empty() ? std::string() : R.Pick(Free);
}

TCase TProgramGenerator::Make(const TGeneratorSettings& Settings) {
  TCase Case;
  Case.Seed = FSeed;
  TProgram& P = Case.Program;
  P.Numeric = R.Chance(75);
  // The domain holds integers counted from "0", and non-numeric programs add the symbols a and b.
  const int Values = 2 + R.Below(3);
  for (int I = 0; I < Values; ++I) P.Domain.push_back(std::to_string(I));
  if (!P.Numeric) P.Domain.insert(P.Domain.end(), {"a", "b"});
  // Some programs are mostly multifield matching: several segments in one slot and in one pattern.
  P.MultifieldPercent = R.Chance(30) ? 55 : 25;
  P.Duplicates = R.Chance(15);
  MakeTemplates(P);
  for (int I = 0, N = R.Below(7); I < N; ++I)
    P.Deffacts.push_back(FactText(P, R.Pick(P.Templates), R));
  // Weighted returns 0 to 4, so a program starts with one to five rules. Names keeps counting into
  // added rules, so every generated name is new.
  int Rules = 1 + Weighted(R, {25, 30, 20, 15, 10});
  int Names = 0;
  for (int I = 0; I < Rules; ++I)
    P.Rules.push_back(MakeRule(P, "r" + std::to_string(Names++), Settings.Firing));

  // The target count varies around Settings.Operations, and the optional initial reset counts
  // toward it.
  const int Ops = Settings.Operations / 2 + R.Below(Settings.Operations + 1);
  if (R.Chance(60)) {
    TOperation Reset;
    Reset.Kind = TOperation::Reset;
    Case.Operations.push_back(Reset);
  }
  while (static_cast<int>(Case.Operations.size()) < Ops) {
    TOperation Op;
    Op.Kind = static_cast<TOperation::TKind>(
        Weighted(R, {38, 18, 8, 4, 4, 2, 5, 3, 4, Settings.Firing ? 14 : 0, 2}));
    // Pick and Salt are drawn for every operation, used or not. The fact or rule they select is
    // chosen only when the operation runs.
    Op.Pick = static_cast<uint32_t>(R.Next());
    Op.Salt = R.Next();
    switch (Op.Kind) {
      case TOperation::Assert:
        Op.Text = FactText(P, R.Pick(P.Templates), R);
        break;
      case TOperation::AddRule:
        Op.Rule = MakeRule(P, "r" + std::to_string(Names++), Settings.Firing);
        break;
      case TOperation::RedefineRule:
        // A redefinition gets no name here, because the picked rule keeps its own.
        Op.Rule = MakeRule(P, "", Settings.Firing);
        break;
      case TOperation::Run:
        Op.Steps = 1 + R.Below(12);
        break;
      default:
        break;
    }
    Case.Operations.push_back(std::move(Op));
  }
  return Case;
}

void TProgramGenerator::MakeTemplates(TProgram& P) {
  // Now and then more templates than a small cache of them holds.
  const int N = R.Chance(12) ? 17 + R.Below(4) : 2 + R.Below(4);
  const std::vector<std::string> SlotNames = {"a", "b", "g", "id", "k", "v", "x", "y"};
  for (int I = 0; I < N; ++I) {
    TTemplateDef T;
    // Half are ordered templates named p<i> with the single multislot __Data. The others are named
    // t<i>, with slot names drawn without replacement from SlotNames, so no name repeats within a
    // template.
    if (R.Chance(50)) {
      T.Name = "p" + std::to_string(I);
      T.Ordered = true;
      T.Slots = {{"__Data", true}};
      T.Arity = 1 + R.Below(3);
    } else {
      T.Name = "t" + std::to_string(I);
      T.Ordered = false;
      std::vector<std::string> Names = SlotNames;
      for (int S = 0, Count = 1 + R.Below(4); S < Count; ++S) {
        const int At = R.Below(static_cast<int>(Names.size()));
        T.Slots.push_back({Names[At], R.Chance(P.MultifieldPercent > 25 ? 60 : 35)});
        Names.erase(Names.begin() + At);
      }
    }
    P.Templates.push_back(std::move(T));
  }
}

std::string TProgramGenerator::FactText(const TProgram& P, const TTemplateDef& T, TRandom& R) {
  auto Fields = [&](int N) {
    std::string S;
    for (int I = 0; I < N; ++I) S += " " + R.Pick(P.Domain);
    return S;
  };
  // Three times in four an ordered fact takes the template's arity, otherwise a random field
  // count.
  if (T.Ordered) return "(" + T.Name + Fields(R.Chance(75) ? T.Arity : R.Below(4)) + ")";
  std::vector<TSlotDef> Slots = T.Slots;
  // A Fisher-Yates shuffle, so the slots are written in a random order.
  for (size_t I = Slots.size(); I > 1; --I)
    std::swap(Slots[I - 1], Slots[R.Below(static_cast<int>(I))]);
  std::string S = "(" + T.Name;
  for (const TSlotDef& D : Slots) {
    // A single-field slot left out holds nil, which numeric tests cannot take.
    if (D.Multi ? R.Chance(15) : (!P.Numeric && R.Chance(10))) continue;
    // A multislot gets zero to three fields, with one or two the most likely.
    S += " (" + D.Name + (D.Multi ? Fields(Weighted(R, {15, 35, 35, 15})) : Fields(1)) + ")";
  }
  return S + ")";
}

std::string TProgramGenerator::SlotChanges(const TProgram& P, const TTemplateDef& T,
                                           uint64_t Salt) {
  // A separate source seeded by Salt, so the same salt on the same template always yields the same
  // changes, whatever state the generator is in.
  TRandom R(Salt);
  std::string S;
  // Makes one or two changes, and the same slot may be drawn twice. A single-field slot gets one
  // value, a multislot a few or none.
  for (int I = 0, N = 1 + R.Below(2); I < N; ++I) {
    const TSlotDef& D = R.Pick(T.Slots);
    S += (I ? " (" : "(") + D.Name;
    for (int F = 0, Count = D.Multi ? R.Below(3) : 1; F < Count; ++F) S += " " + R.Pick(P.Domain);
    S += ")";
  }
  return S;
}

TRuleDef TProgramGenerator::MakeRule(const TProgram& P, const std::string& Name, bool Firing) {
  TRuleDef Rule;
  Rule.Name = Name;
  // Reset for each rule, so the cap of six multifield constraints in MakeSequence applies within
  // one rule.
  FMultifields = 0;
  // Salience is nonzero only in firing mode, drawn from small values around zero.
  Rule.Salience = Firing && R.Chance(40) ? R.Below(5) - 2 : 0;
  TScope Scope;
  int FactVars = 0;
  // Now and then no conditions at all.
  for (int I = 0, N = R.Chance(3) ? 0 : 1 + Weighted(R, {15, 30, 25, 15, 8, 7}); I < N; ++I)
    Rule.Conditions.push_back(MakeCondition(P, Scope, I == 0, FactVars));
  // Changed is shared by the rule's actions, so after one retract or modify no later action picks
  // a fact variable. Empty actions are dropped.
  bool Changed = false;
  for (int I = 0, N = Weighted(R, {20, 55, 25}); I < N; ++I) {
    std::string A = MakeAction(P, Scope, Changed);
    if (!A.empty()) Rule.Actions.push_back(A);
  }
  return Rule;
}

TCondition TProgramGenerator::MakeCondition(const TProgram& P, TScope& Scope, bool First,
                                            int& FactVars) {
  TCondition C;
  const std::vector<std::string> Singles = Scope.Of('s');
  // The kinds are 0 plain pattern, 1 not, 2 exists, 3 test, and 4 a wrapper chain from the table
  // below. The first element is weighted strongly toward a plain pattern.
  int Kind =
      Weighted(R, {First ? 88 : 60, First ? 5 : 16, First ? 4 : 10, First ? 1 : 7, First ? 2 : 7});
  // A test needs a bound single-field variable, otherwise it becomes a plain pattern.
  if (Kind == 3 && Singles.empty()) Kind = 0;
  if (Kind == 3) {
    C.IsTest = true;
    C.Test = MakePredicate(P, Scope, "", 0);
    if (R.Chance(15)) C.Wrappers = {"not"};  // (not (test ...)) negates the test
    // With two fact variables in scope, the test may instead compare the first two names returned
    // by Scope.Of('f').
    if (R.Chance(15) && Scope.Of('f').size() >= 2) {
      std::vector<std::string> F = Scope.Of('f');
      C.Test = Call(R.Chance(70) ? "neq" : "eq", {Var(F[0]), Var(F[1])});
    }
    return C;
  }
  C.Template = R.Pick(P.Templates).Name;
  if (Kind == 0) {
    if (R.Chance(25)) {
      // Fact variables are numbered per rule (f0, f1, ...). Each one's template is recorded so
      // that actions can pick valid slots to modify.
      C.FactVar = "f" + std::to_string(FactVars++);
      Scope.Vars[C.FactVar] = 'f';
      Scope.FactTemplates[C.FactVar] = C.Template;
    }
    MakePattern(P, C, Scope);
    return C;
  }
  // Repeated entries weight the draw: a lone not is three in eight, exists two in eight, and each
  // nested pair one in eight.
  static const std::vector<std::vector<std::string>> Wrappers = {
      {"not"},    {"not"},           {"not"},        {"exists"},
      {"exists"}, {"not", "exists"}, {"not", "not"}, {"exists", "not"}};
  C.Wrappers = Kind == 1   ? std::vector<std::string>{"not"}
               : Kind == 2 ? std::vector<std::string>{"exists"}
                           : R.Pick(Wrappers);
  // What a negated element binds is its own.
  TScope Local = Scope;
  MakePattern(P, C, Local);
  return C;
}

void TProgramGenerator::MakePattern(const TProgram& P, TCondition& C, TScope& Scope) {
  // The template was picked from P.Templates, so the lookup finds it.
  const TTemplateDef& T = *P.FindTemplate(C.Template);
  if (T.Ordered) {
    // An ordered pattern is a single sequence over __Data, sized around the template's arity.
    C.Slots.push_back({"__Data", MakeSequence(P, Scope, T.Arity)});
    return;
  }
  // Some slots, in an order of their own (the engine sorts them by name).
  std::vector<TSlotDef> Slots = T.Slots;
  for (size_t I = Slots.size(); I > 1; --I)
    std::swap(Slots[I - 1], Slots[R.Below(static_cast<int>(I))]);
  for (const TSlotDef& D : Slots) {
    // Each slot is left out 30% of the time, but a multislot in a multifield-heavy program only
    // 10%.
    if (R.Chance(P.MultifieldPercent > 25 && D.Multi ? 10 : 30)) continue;
    TSlotPattern S{D.Name, {}};
    if (D.Multi)
      S.Fields = MakeSequence(P, Scope, 1 + R.Below(2));
    else
      S.Fields.push_back(MakeField(P, Scope));
    C.Slots.push_back(std::move(S));
  }
}

std::vector<TFieldConstraint> TProgramGenerator::MakeSequence(const TProgram& P, TScope& Scope,
                                                              int Typical) {
  std::vector<TFieldConstraint> Fields;
  auto Multi = [&] {
    // Past six multifield constraints in the rule, a single-field constraint takes its place.
    if (++FMultifields > 6) return MakeField(P, Scope);
    TFieldConstraint F;
    F.Multi = true;
    if (R.Chance(40)) {
      const std::vector<std::string> Bound = Scope.Of('m');
      // A bound multifield variable is reused 40% of the time, otherwise a fresh name is drawn.
      // With no fresh name free the field stays the wildcard $?.
      F.Var = !Bound.empty() && R.Chance(40) ? R.Pick(Bound) : FreshName(Scope, 'm');
      if (!F.Var.empty()) Scope.Vars[F.Var] = 'm';
      // $?m&:(> (length$ $?m) 1)
      if (!F.Var.empty() && R.Chance(20)) {
        static const std::vector<std::string> Compare = {">", "<=", "eq", "neq"};
        TExpr Length = Call("length$", {TExpr{TExpr::MultiVar, F.Var, {}}});
        F.Alternatives = {
            {TTerm{TTerm::Predicate, false, "",
                   Call(R.Pick(Compare), {Length, Const(std::to_string(R.Below(3)))})}}};
      }
    }
    return F;
  };
  // Case 0 is one multifield and case 1 no fields. Case 2, segments only, occurs in
  // multifield-heavy programs alone. Otherwise each field is a multifield with MultifieldPercent
  // chance, and sometimes a trailing segment is added.
  switch (Weighted(R, {10, 6, P.MultifieldPercent > 25 ? 20 : 0, 84})) {
    case 0:
      Fields.push_back(Multi());
      break;
    case 1:
      break;  // no fields
    case 2:   // segments only: $? $?, $? $?m $?
      for (int I = 0, N = 2 + R.Below(2); I < N; ++I) Fields.push_back(Multi());
      break;
    default:
      // Four times in five the sequence has Typical fields, one more in multifield-heavy programs,
      // otherwise a random count.
      for (int I = 0, N = R.Chance(80) ? Typical + (P.MultifieldPercent > 25 ? 1 : 0) : R.Below(4);
           I < N; ++I)
        Fields.push_back(R.Chance(P.MultifieldPercent) ? Multi() : MakeField(P, Scope));
      if (R.Chance(10)) Fields.push_back(Multi());
      break;
  }
  return Fields;
}

TFieldConstraint TProgramGenerator::MakeField(const TProgram& P, TScope& Scope) {
  TFieldConstraint F;
  // Visible is taken before any Bind, so a variable this field binds is never among those its own
  // terms may name.
  const std::vector<std::string> Visible = Scope.Of('s');
  auto Value = [&] { return R.Pick(P.Domain); };
  auto Other = [&](const std::string& Not) {
    std::vector<std::string> V;
    for (const std::string& N : Visible)
      if (N != Not) V.push_back(N);
    return V;
  };
  // Binds F's variable: a visible one (a join, or a test against this pattern's earlier field) or
  // a new one.
  auto Bind = [&](bool New) {
    // Reuse needs a visible variable. When all five fresh names are taken, a visible one is
    // reused, and with none visible either the field stays unbound.
    F.Var = !New && !Visible.empty() ? R.Pick(Visible) : FreshName(Scope, 's');
    if (F.Var.empty() && !Visible.empty()) F.Var = R.Pick(Visible);
    if (!F.Var.empty()) Scope.Vars[F.Var] = 's';
  };
  switch (Weighted(R, {10, 16, 18, 16, 8, 6, 6, 6, 5, 6, 4, 4, 3, 3})) {
    case 0:  // ?
      break;
    case 1:
      F.Alternatives = {{ConstTerm(Value())}};
      break;
    case 2:
      Bind(true);
      break;
    case 3:
      Bind(false);
      break;
    case 4:  // ?x&~1 or ?x&~1&~2
      Bind(R.Chance(50));
      F.Alternatives = {{ConstTerm(Value(), true)}};
      if (R.Chance(40)) F.Alternatives[0].push_back(ConstTerm(Value(), true));
      break;
    case 5:  // ?x&1|2
      Bind(R.Chance(50));
      F.Alternatives = {{ConstTerm(Value())}, {ConstTerm(Value())}};
      break;
    case 6: {  // ~?y, ?x&~?y or ?x&?y, with ?y bound before
      std::vector<std::string> Others = Other("");
      if (Others.empty()) {
        Bind(true);
        break;
      }
      const std::string Y = R.Pick(Others);
      if (R.Chance(30)) {
        F.Alternatives = {{VarTerm(Y, true)}};
        break;
      }
      Bind(R.Chance(60));
      // When Bind picked Y itself, no term on Y is added.
      if (F.Var == Y) break;
      F.Alternatives = {{VarTerm(Y, R.Chance(70))}};
      break;
    }
    case 7:  // ?x&:(...)
      Bind(R.Chance(60));
      F.Alternatives = {
          {TTerm{TTerm::Predicate, R.Chance(15), "", MakePredicate(P, Scope, F.Var, 0)}}};
      break;
    case 8:  // 1|2|3
      F.Alternatives = {{ConstTerm(Value())}, {ConstTerm(Value())}};
      if (R.Chance(30)) F.Alternatives.push_back({ConstTerm(Value())});
      break;
    case 9: {  // ?a|?b, ?a|2, 2|?a
      if (Visible.empty()) {
        F.Alternatives = {{ConstTerm(Value())}, {ConstTerm(Value())}};
        break;
      }
      const std::string A = R.Pick(Visible);
      switch (R.Below(3)) {
        case 0:
          F.Alternatives = {{VarTerm(A)}, {VarTerm(R.Pick(Visible))}};
          break;
        case 1:
          F.Alternatives = {{VarTerm(A)}, {ConstTerm(Value())}};
          break;
        default:
          F.Alternatives = {{ConstTerm(Value())}, {VarTerm(A)}};
          break;
      }
      // Binding comes after the alternatives are chosen, giving ?x&?a|?b.
      if (R.Chance(25)) Bind(true);  // ?x&?a|?b
      break;
    }
    case 10:  // ~1, ~?a, ~1&~2
      if (!Visible.empty() && R.Chance(40))
        F.Alternatives = {{VarTerm(R.Pick(Visible), true)}};
      else
        F.Alternatives = {{ConstTerm(Value(), true), ConstTerm(Value(), true)}};
      break;
    case 11:  // =(+ ?a 1)
      // The arithmetic return value needs integers and a bound variable, otherwise the field falls
      // back to a constant.
      if (!P.Numeric || Visible.empty()) {
        F.Alternatives = {{ConstTerm(Value())}};
        break;
      }
      if (R.Chance(40)) Bind(true);
      F.Alternatives = {{TTerm{TTerm::ReturnValue, false, "",
                               Call(R.Chance(50) ? "+" : "-",
                                    {Var(R.Pick(Visible)), Const(std::to_string(R.Below(2)))})}}};
      break;
    case 12:  // :(...) alone
      // With nothing visible the field stays the plain wildcard.
      if (Visible.empty()) break;
      F.Alternatives = {{TTerm{TTerm::Predicate, false, "", MakePredicate(P, Scope, "", 0)}}};
      break;
    default: {  // ~1&~?a|2
      F.Alternatives = {{ConstTerm(Value(), true)}, {ConstTerm(Value())}};
      // With a visible variable, the first alternative becomes ~1&~?a.
      if (!Visible.empty()) F.Alternatives[0].push_back(VarTerm(R.Pick(Visible), true));
      break;
    }
  }
  return F;
}

TExpr TProgramGenerator::Operand(const TProgram& P, const std::vector<std::string>& Vars) {
  // Seven times in ten a variable is used when any exist, otherwise a domain constant.
  if (!Vars.empty() && R.Chance(70)) return Var(R.Pick(Vars));
  return Const(R.Pick(P.Domain));
}

TExpr TProgramGenerator::MakePredicate(const TProgram& P, const TScope& Scope,
                                       const std::string& Own, int Depth) {
  std::vector<std::string> Vars = Scope.Of('s');
  // Own is the field's own variable, which may be new and so not yet among the visible ones.
  if (!Own.empty() && std::find(Vars.begin(), Vars.end(), Own) == Vars.end()) Vars.push_back(Own);
  // Only depth 0 may compose, so not, or and and nest one level at most.
  if (Depth == 0 && R.Chance(15)) {
    switch (R.Below(3)) {
      case 0:
        return Call("not", {MakePredicate(P, Scope, Own, 1)});
      case 1:
        return Call("or", {MakePredicate(P, Scope, Own, 1), MakePredicate(P, Scope, Own, 1)});
      default:
        return Call("and", {MakePredicate(P, Scope, Own, 1), MakePredicate(P, Scope, Own, 1)});
    }
  }
  const std::vector<std::string> Multis = Scope.Of('m');
  if (!Multis.empty() && R.Chance(15)) {
    TExpr Length = Call("length$", {TExpr{TExpr::MultiVar, R.Pick(Multis), {}}});
    // Only numeric programs compare the length with an operand; otherwise eq compares it with a
    // small constant.
    if (P.Numeric && R.Chance(60))
      return Call(R.Chance(50) ? ">" : "<=", {Length, Operand(P, Vars)});
    return Call("eq", {Length, Const(std::to_string(R.Below(3)))});
  }
  static const std::vector<std::string> Numeric = {">", "<", ">=", "<=", "=", "<>", "eq", "neq"};
  static const std::vector<std::string> Any = {"eq", "neq"};
  const std::string F = R.Pick(P.Numeric ? Numeric : Any);
  TExpr A = !Own.empty() && R.Chance(70) ? Var(Own) : Operand(P, Vars);
  TExpr B = Operand(P, Vars);
  // A comparison of two constants is avoided whenever some variable can take one side.
  if (A.Kind == TExpr::Const && B.Kind == TExpr::Const && !Vars.empty()) A = Var(R.Pick(Vars));
  return Call(F, {A, B});
}

std::string TProgramGenerator::MakeAction(const TProgram& P, const TScope& Scope, bool& Changed) {
  const std::vector<std::string> Facts = Scope.Of('f');
  const int Kind =
      Weighted(R, {60, Facts.empty() || Changed ? 0 : 15, Facts.empty() || Changed ? 0 : 15,
                   Facts.empty() || Changed ? 0 : 10});
  if (Kind == 0) {
    const TTemplateDef& T = R.Pick(P.Templates);
    const std::vector<std::string> Singles = Scope.Of('s'), Multis = Scope.Of('m');
    // Each field copies a bound single-field variable half the time, otherwise it takes a domain
    // value.
    auto Field = [&] {
      return !Singles.empty() && R.Chance(50) ? "?" + R.Pick(Singles) : R.Pick(P.Domain);
    };
    // A multifield variable stands alone: with fields beside it, facts would grow from firing to
    // firing, and their splits with them.
    auto Fields = [&](int N) {
      if (!Multis.empty() && R.Chance(30)) return " $?" + R.Pick(Multis);
      std::string S;
      for (int I = 0; I < N; ++I) S += " " + Field();
      return S;
    };
    if (T.Ordered) return "(assert (" + T.Name + Fields(T.Arity) + "))";
    std::string S = "(assert (" + T.Name;
    for (const TSlotDef& D : T.Slots)
      S += " (" + D.Name + (D.Multi ? Fields(R.Below(3)) : " " + Field()) + ")";
    return S + "))";
  }
  const std::string F = R.Pick(Facts);
  const TTemplateDef& T = *P.FindTemplate(Scope.FactTemplates.at(F));
  // Ordered facts have no named slots to change, so modify becomes retract and duplicate returns
  // empty, which MakeRule drops.
  if (Kind == 1 || T.Ordered) {
    if (Kind == 3) return "";
    Changed = true;
    return "(retract ?" + F + ")";
  }
  // Only retract and modify set Changed; duplicate does not.
  if (Kind == 2) Changed = true;
  return std::string(Kind == 2 ? "(modify ?" : "(duplicate ?") + F + " " +
         SlotChanges(P, T, R.Next()) + ")";
}

namespace {

// Returns true when every variable in E, nested arguments included, is in Visible. Constants
// always pass.
bool Uses(const TExpr& E, const std::set<std::string>& Visible) {
  if (E.Kind == TExpr::Var || E.Kind == TExpr::MultiVar) return Visible.count(E.Text) != 0;
  for (const TExpr& A : E.Args)
    if (!Uses(A, Visible)) return false;
  return true;
}

bool PatternWellFormed(const TCondition& C, std::set<std::string>& Visible) {
  for (const TSlotPattern& S : C.Slots)
    for (const TFieldConstraint& F : S.Fields) {
      // A field's own variable is added before its terms are checked, so ?x&:(> ?x 1) passes. A
      // term naming a variable bound only later in the pattern fails.
      if (!F.Var.empty()) Visible.insert(F.Var);
      for (const auto& Alternative : F.Alternatives)
        for (const TTerm& T : Alternative) {
          if (T.Kind == TTerm::Var && !Visible.count(T.Text)) return false;
          if ((T.Kind == TTerm::Predicate || T.Kind == TTerm::ReturnValue) &&
              !Uses(T.Call, Visible))
            return false;
        }
    }
  return true;
}

}  // namespace

// Walks the conditions in order, and tests and patterns may use only variables bound before or
// within them. Negated patterns are checked on a copy, so their bindings never reach later
// elements or the actions. Positive patterns add theirs, including the fact variable.
bool WellFormed(const TRuleDef& Rule) {
  std::set<std::string> Visible;
  for (const TCondition& C : Rule.Conditions) {
    if (C.IsTest) {
      if (!Uses(C.Test, Visible)) return false;
    } else if (C.NegatedCount() > 0) {
      std::set<std::string> Local = Visible;
      if (!PatternWellFormed(C, Local)) return false;
    } else {
      if (!C.FactVar.empty()) Visible.insert(C.FactVar);
      if (!PatternWellFormed(C, Visible)) return false;
    }
  }
  // The actions name variables as ?name or $?name.
  for (const std::string& A : Rule.Actions)
    for (size_t At = A.find('?'); At != std::string::npos; At = A.find('?', At + 1)) {
      // A name runs over the alphanumeric characters after '?', so "$?m0" yields m0.
      size_t End = At + 1;
      while (End < A.size() && (std::isalnum(static_cast<unsigned char>(A[End])))) ++End;
      if (!Visible.count(A.substr(At + 1, End - At - 1))) return false;
    }
  return true;
}

}  // namespace norvale::matcher
