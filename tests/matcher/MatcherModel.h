// Rule programs as plain data, for the randomized check of the matcher: templates, rules with
// their conditional elements and field constraints, and the operations run against an engine. The
// generator makes them, the reference matcher reads them, and the engine gets their text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace norvale::matcher {

// A slot value: one field (an integer or a symbol, in its printed form) or a list of fields.
struct TVal {
  bool IsList = false;
  std::string Scalar;
  std::vector<std::string> Items;

  static TVal Of(std::string S) { return TVal{false, std::move(S), {}}; }
  static TVal List(std::vector<std::string> Items) { return TVal{true, {}, std::move(Items)}; }
  bool operator==(const TVal& O) const {
    return IsList == O.IsList && (IsList ? Items == O.Items : Scalar == O.Scalar);
  }
  // "3", "a", "(1 2)".
  std::string Text() const;
};

struct TSlotDef {
  std::string Name;
  bool Multi = false;
};

// An ordered template has one multislot, the implied "__Data".
struct TTemplateDef {
  std::string Name;
  bool Ordered = true;
  std::vector<TSlotDef> Slots;
  int Arity = 1;  // the usual number of fields of an ordered template's facts
  const TSlotDef* FindSlot(const std::string& Slot) const;
};

// A function call (or a variable or constant inside one), as a test or constraint evaluates it.
struct TExpr {
  enum TKind { Const, Var, MultiVar, Call };
  TKind Kind = Const;
  std::string Text;  // the constant, the variable's name, or the function's name
  std::vector<TExpr> Args;

  std::string Render() const;
};

// One term of a field constraint.
struct TTerm {
  enum TKind { Const, Var, Predicate, ReturnValue };
  TKind Kind = Const;
  bool Negated = false;
  std::string Text;  // Const: the value; Var: the name
  TExpr Call;        // Predicate and ReturnValue

  std::string Render() const;
};

// The constraint of one field position: an optional variable bound (or tested) first, then an "or"
// of "and"s of terms. A multifield position holds its variable (empty: the wildcard "$?") and, with
// a variable, predicates on it.
struct TFieldConstraint {
  bool Multi = false;
  std::string Var;
  std::vector<std::vector<TTerm>> Alternatives;

  std::string Render() const;
};

struct TSlotPattern {
  std::string Slot;
  std::vector<TFieldConstraint> Fields;  // one for a single-field slot; any number for a multislot
};

// A conditional element: a fact pattern under not/exists wrappers, or a test element.
struct TCondition {
  bool IsTest = false;
  // Outermost first: "not", "exists".
  std::vector<std::string> Wrappers;
  std::string FactVar;  // ?f <- (...)
  std::string Template;
  std::vector<TSlotPattern> Slots;  // in the order written
  TExpr Test;

  // 0 plain, else the number of negations (not 1, exists 2): odd is "not", even "exists".
  int NegatedCount() const;
  std::string Render(const TTemplateDef* Template) const;
};

struct TRuleDef {
  std::string Name;
  int Salience = 0;
  std::vector<TCondition> Conditions;
  std::vector<std::string> Actions;

  std::string Render(const std::vector<TTemplateDef>& Templates) const;
  // The names of the variables the rule binds in its positive patterns, fact variables included
  // (those the activations are told apart by).
  std::vector<std::string> BoundNames() const;
};

struct TProgram {
  // The values fields take: integers only (then numeric tests may appear), or with symbols too.
  std::vector<std::string> Domain;
  bool Numeric = true;
  // How often a field of a multislot or ordered pattern is a multifield one, in percent.
  int MultifieldPercent = 25;
  // Equal facts may be asserted (set-fact-duplication), each a fact of its own.
  bool Duplicates = false;
  std::vector<TTemplateDef> Templates;
  std::vector<std::string> Deffacts;  // fact texts
  std::vector<TRuleDef> Rules;

  const TTemplateDef* FindTemplate(const std::string& Name) const;
  // The whole program: templates, fact set, rules.
  std::string Render() const;
};

// What is done to the engine between two checks. Facts are chosen when the operation runs, by
// Pick among those that qualify.
struct TOperation {
  enum TKind {
    Assert,     // Text: a fact
    Retract,    // Pick
    Modify,     // Pick a template fact; Text: "(slot value)" changes
    Duplicate,  // the same
    Reset,
    Clear,         // clear, then load the program again
    AddRule,       // Rule, a new rule
    RemoveRule,    // Pick among the rules
    RedefineRule,  // Pick among the rules; Rule: its new definition (the name is kept)
    Run,           // Steps
    Strategy       // the other search strategy (through the engine's interface)
  };
  TKind Kind = Assert;
  std::string Text;
  uint32_t Pick = 0;
  uint64_t Salt = 0;  // what Modify and Duplicate change, chosen once the fact is known
  int Steps = 0;
  TRuleDef Rule;

  std::string Describe() const;
};

struct TCase {
  uint64_t Seed = 0;
  TProgram Program;
  std::vector<TOperation> Operations;

  // The program and the operations, for a report.
  std::string Describe() const;
};

// The facts as the reference matcher sees them.
struct TOFact {
  int Id = 0;
  std::string Template;
  std::map<std::string, TVal> Slots;  // an ordered fact: "__Data"
};

}  // namespace norvale::matcher
