// Runs a generated case against an engine and, after every operation, holds the engine's agenda
// against the reference matcher. Without firing, the activations must be exactly the complete
// matches (a multiset: a multifield split is a match of its own). With firing, every rule that
// fires must fire on a true match not fired before, and the agenda must hold exactly the true
// matches not fired yet.
#pragma once

#include <cstdint>
#include <string>

#include "MatcherModel.h"

namespace norvale::matcher {

struct TOutcome {
  bool Ok = true;
  std::string Failure;
  // The operations that ran, the failing one included.
  size_t Ran = 0;
  // The program and the commands that ran, as a file for the command-line program.
  std::string Transcript;
};

TOutcome RunCase(const TCase& Case, bool Firing);

// A smaller case that still fails (operations, rules, conditions, fields and facts taken out one by
// one while the failure stays), trying at most Budget cases.
TCase Shrink(const TCase& Case, bool Firing, int Budget = 3000);

// Runs the cases of seeds First .. First + Count - 1; stops at the first failure and returns its
// report (the seed, the shrunk program and what differed), or an empty string. Operations counts
// the operations that ran.
std::string CheckSeeds(uint64_t First, int Count, bool Firing, int OperationsPerCase,
                       uint64_t& Operations);

}  // namespace norvale::matcher
