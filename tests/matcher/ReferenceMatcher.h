// The reference matcher: every complete match of a rule over a set of facts, found the plainest way
// there is (nested loops over the facts, every constraint evaluated where it stands, "not" and
// "exists" as "no fact" and "some fact", multifield fields by trying every split). It shares
// nothing with the engine but the facts it is given; the randomized check holds the engine's
// agenda against it.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "MatcherModel.h"

namespace norvale::matcher {

// A generated program asked for something the reference cannot evaluate (a fault of the generator,
// not of the engine).
struct EModelError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A complete match as the check compares them: the rule, the IDs of the facts its positive
// patterns matched (in order), and the values of the variables they bound.
std::string MatchKey(const std::string& Rule, const std::vector<int>& FactIds,
                     const std::map<std::string, TVal>& Bindings);

// A multiset of matches: key -> number of ways.
using TMatchSet = std::map<std::string, int>;

class TReferenceMatcher {
 public:
  explicit TReferenceMatcher(const std::vector<TOFact>& Facts);
  // Adds every complete match of Rule to Out, once per way it matches.
  void Matches(const TRuleDef& Rule, TMatchSet& Out) const;

 private:
  using TEnv = std::map<std::string, TVal>;
  struct TWalk;
  void Walk(TWalk& W, size_t Index, TEnv& Env) const;
  // Calls Found for each way Fact matches the pattern under Env (with the pattern's bindings).
  template <class F>
  void MatchPattern(const TCondition& C, const TOFact& Fact, const TEnv& Env, F&& Found) const;
  template <class F>
  void MatchFields(const std::vector<TFieldConstraint>& Fields, size_t At,
                   const std::vector<std::string>& Items, size_t Pos, TEnv& Env, F&& Found) const;
  bool MatchField(const TFieldConstraint& C, const std::string& Value, TEnv& Env) const;
  bool TermHolds(const TTerm& T, const std::string& Value, const TEnv& Env) const;
  TVal Eval(const TExpr& E, const TEnv& Env) const;
  bool Exists(const TCondition& C, const TEnv& Env) const;

  std::vector<TOFact> FFacts;
};

}  // namespace norvale::matcher
