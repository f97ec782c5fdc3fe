// Random rule programs and operations for the randomized check of the matcher: seeded and the same
// on every machine (its own generator, no library distributions).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MatcherModel.h"

namespace norvale::matcher {

struct TGeneratorSettings {
  int Operations = 30;
  // Run operations among the others, and rules whose actions assert, retract, modify and duplicate.
  bool Firing = false;
};

// splitmix64: small, fast and the same everywhere.
class TRandom {
 public:
  explicit TRandom(uint64_t Seed) : FState(Seed) {}
  uint64_t Next() {
    uint64_t Z = (FState += 0x9E3779B97F4A7C15ull);
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
    return Z ^ (Z >> 31);
  }
  int Below(int N) { return N <= 1 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(N)); }
  bool Chance(int Percent) { return Below(100) < Percent; }
  template <class T>
  const T& Pick(const std::vector<T>& Items) {
    return Items[Below(static_cast<int>(Items.size()))];
  }

 private:
  uint64_t FState;
};

// Whether every variable Rule uses is bound where it is used (a case made smaller by taking parts
// out may lose a binding).
bool WellFormed(const TRuleDef& Rule);

class TProgramGenerator {
 public:
  explicit TProgramGenerator(uint64_t Seed) : FSeed(Seed), R(Seed) {}
  TCase Make(const TGeneratorSettings& Settings);

  // A fact of Template with values of the program's domain.
  static std::string FactText(const TProgram& Program, const TTemplateDef& Template, TRandom& R);
  // The "(slot value)" changes of a modify or duplicate of a fact of Template.
  static std::string SlotChanges(const TProgram& Program, const TTemplateDef& Template,
                                 uint64_t Salt);
  // A new rule named Name for the program (its actions only matter when rules fire).
  TRuleDef MakeRule(const TProgram& Program, const std::string& Name, bool Firing);

 private:
  // The variables visible at a point of a rule: name -> 's' single field, 'm' multifield, 'f'
  // fact; with the template of each fact variable.
  struct TScope {
    std::map<std::string, char> Vars;
    std::map<std::string, std::string> FactTemplates;
    std::vector<std::string> Of(char Kind) const;
  };
  void MakeTemplates(TProgram& P);
  TCondition MakeCondition(const TProgram& P, TScope& Scope, bool First, int& FactVars);
  void MakePattern(const TProgram& P, TCondition& C, TScope& Scope);
  std::vector<TFieldConstraint> MakeSequence(const TProgram& P, TScope& Scope, int Typical);
  TFieldConstraint MakeField(const TProgram& P, TScope& Scope);
  TExpr MakePredicate(const TProgram& P, const TScope& Scope, const std::string& Own, int Depth);
  TExpr Operand(const TProgram& P, const std::vector<std::string>& Vars);
  std::string FreshName(const TScope& Scope, char Kind);
  std::string MakeAction(const TProgram& P, const TScope& Scope, bool& Changed);

  uint64_t FSeed;
  TRandom R;
  // The multifield fields of the rule being made: a few at the most, or the splits multiply
  // into more matches than a check can count.
  int FMultifields = 0;
};

}  // namespace norvale::matcher
