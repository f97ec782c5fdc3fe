/*
 * Renders the plain-data rule model as rule-language text and answers small lookups over it.
 * TProgram::Render writes the templates, the start fact set and each rule. TRuleDef::Render finds
 * each condition's template by name, so that TCondition::Render can choose ordered or slot syntax.
 * Conditions render their field constraints, which in turn render terms and expressions.
 * BoundNames collects the variables of positive patterns, and the Describe methods put a program
 * and its operations into a commented report.
 */
#include "MatcherModel.h"

#include <algorithm>
#include <set>

namespace norvale::matcher {

std::string TVal::Text() const {
  if (!IsList) return Scalar;
  std::string R = "(";
  // Items are joined by single spaces: {"1","2"} gives "(1 2)", and an empty list gives "()".
  for (size_t I = 0; I < Items.size(); ++I) R += (I ? " " : "") + Items[I];
  return R + ")";
}

const TSlotDef* TTemplateDef::FindSlot(const std::string& Slot) const {
  for (const TSlotDef& S : Slots)
    if (S.Name == Slot) return &S;
  return nullptr;
}

std::string TExpr::Render() const {
  switch (Kind) {
    case Const:
      return Text;
    case Var:
      return "?" + Text;
    case MultiVar:
      return "$?" + Text;
    case Call:
      break;
  }
  // A call prints its name and then each argument, rendered recursively: "+" with ?a and 1 gives
  // "(+ ?a 1)".
  std::string R = "(" + Text;
  for (const TExpr& A : Args) R += " " + A.Render();
  return R + ")";
}

std::string TTerm::Render() const {
  // The negation sign prefixes every kind, so a negated predicate renders as "~:(...)".
  std::string R = Negated ? "~" : "";
  switch (Kind) {
    case Const:
      return R + Text;
    case Var:
      return R + "?" + Text;
    case Predicate:
      return R + ":" + Call.Render();
    case ReturnValue:
      return R + "=" + Call.Render();
  }
  return R;
}

std::string TFieldConstraint::Render() const {
  // The variable comes first and takes the "$?" prefix when Multi is set. A multifield wildcard
  // returns bare "$?" whatever Alternatives hold, and an empty single-field constraint renders as
  // "?".
  std::string R = Var.empty() ? "" : (Multi ? "$?" : "?") + Var;
  if (Multi && Var.empty()) return "$?";
  if (Alternatives.empty()) return R.empty() ? "?" : R;
  // Var x with alternatives {{~1},{2}} gives "?x&~1|2": "&" joins terms inside one alternative and
  // "|" separates alternatives.
  if (!R.empty()) R += "&";
  for (size_t A = 0; A < Alternatives.size(); ++A) {
    if (A) R += "|";
    for (size_t T = 0; T < Alternatives[A].size(); ++T)
      R += (T ? "&" : "") + Alternatives[A][T].Render();
  }
  return R;
}

int TCondition::NegatedCount() const {
  int N = 0;
  // Example: wrappers {"not","exists"} count 1 + 2 = 3, which is odd.
  for (const std::string& W : Wrappers) N += W == "exists" ? 2 : 1;
  return N;
}

std::string TCondition::Render(const TTemplateDef* Def) const {
  std::string Inner;
  if (IsTest) {
    Inner = "(test " + Test.Render() + ")";
  } else {
    Inner = "(" + Template;
    // A missing template definition renders as ordered. Ordered fields follow the name directly,
    // while each slot of a template gets its own "(slot ...)".
    const bool Ordered = !Def || Def->Ordered;
    // An ordered pattern without a sequence takes any fields.
    if (Ordered && Slots.empty()) Inner += " $?";
    for (const TSlotPattern& S : Slots) {
      if (Ordered) {
        for (const TFieldConstraint& F : S.Fields) Inner += " " + F.Render();
      } else {
        Inner += " (" + S.Slot;
        for (const TFieldConstraint& F : S.Fields) Inner += " " + F.Render();
        Inner += ")";
      }
    }
    Inner += ")";
  }
  // Wrappers are applied innermost first, so the first one ends outermost: {"not","exists"} gives
  // "(not (exists (p ...)))". The fact variable is then put in front of the wrapped text.
  for (auto W = Wrappers.rbegin(); W != Wrappers.rend(); ++W) Inner = "(" + *W + " " + Inner + ")";
  if (!FactVar.empty()) Inner = "?" + FactVar + " <- " + Inner;
  return Inner;
}

std::string TRuleDef::Render(const std::vector<TTemplateDef>& Templates) const {
  std::string R = "(defrule " + Name;
  // Salience 0 is left out.
  if (Salience) R += " (declare (salience " + std::to_string(Salience) + "))";
  R += "\n";
  for (const TCondition& C : Conditions) {
    const TTemplateDef* Def = nullptr;
    // There is no break, so the last template with the name wins, and no match leaves Def null.
    for (const TTemplateDef& T : Templates)
      if (T.Name == C.Template) Def = &T;
    R += "  " + C.Render(Def) + "\n";
  }
  R += "  =>";
  for (const std::string& A : Actions) R += "\n  " + A;
  return R + ")";
}

std::vector<std::string> TRuleDef::BoundNames() const {
  std::set<std::string> Names;
  for (const TCondition& C : Conditions) {
    // Test elements and every negated element are skipped. The set drops duplicate names and
    // returns them sorted.
    if (C.IsTest || C.NegatedCount() != 0) continue;
    if (!C.FactVar.empty()) Names.insert(C.FactVar);
    for (const TSlotPattern& S : C.Slots)
      for (const TFieldConstraint& F : S.Fields)
        if (!F.Var.empty()) Names.insert(F.Var);
  }
  return {Names.begin(), Names.end()};
}

const TTemplateDef* TProgram::FindTemplate(const std::string& Name) const {
  for (const TTemplateDef& T : Templates)
    if (T.Name == Name) return &T;
  return nullptr;
}

std::string TProgram::Render() const {
  std::string R = Duplicates ? "(set-fact-duplication TRUE)\n" : "";
  for (const TTemplateDef& T : Templates) {
    // Ordered templates get no deftemplate.
    if (T.Ordered) continue;
    R += "(deftemplate " + T.Name;
    for (const TSlotDef& S : T.Slots)
      R += std::string(S.Multi ? " (multislot " : " (slot ") + S.Name + ")";
    R += ")\n";
  }
  if (!Deffacts.empty()) {
    R += "(deffacts start";
    for (const std::string& F : Deffacts) R += "\n  " + F;
    R += ")\n";
  }
  for (const TRuleDef& Rule : Rules) R += Rule.Render(Templates) + "\n";
  return R;
}

std::string TOperation::Describe() const {
  switch (Kind) {
    case Assert:
      return "(assert " + Text + ")";
    case Retract:
      return "retract fact #" + std::to_string(Pick) + " (by position among the facts)";
    case Modify:
      return "modify fact #" + std::to_string(Pick) + " " + Text;
    case Duplicate:
      return "duplicate fact #" + std::to_string(Pick) + " " + Text;
    case Reset:
      return "(reset)";
    case Clear:
      return "(clear), then the program again";
    case AddRule:
      return "add rule " + Rule.Name;
    case RemoveRule:
      return "remove rule #" + std::to_string(Pick);
    case RedefineRule:
      return "redefine rule #" + std::to_string(Pick);
    case Run:
      return "(run " + std::to_string(Steps) + ")";
    case Strategy:
      return "the other strategy";
  }
  return "?";
}

std::string TCase::Describe() const {
  std::string R = "; seed " + std::to_string(Seed) + "\n" + Program.Render() + "; operations:\n";
  for (const TOperation& Op : Operations) {
    R += ";   " + Op.Describe() + "\n";
    // Added and redefined rules are printed in full under their operation line.
    if (Op.Kind == TOperation::AddRule || Op.Kind == TOperation::RedefineRule)
      R += Op.Rule.Render(Program.Templates) + "\n";
  }
  return R;
}

}  // namespace norvale::matcher
