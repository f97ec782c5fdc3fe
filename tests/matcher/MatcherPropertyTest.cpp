// The randomized check of the matcher: generated programs and operations, the engine's agenda held
// against the reference matcher after every operation. A bounded number of cases runs with the
// tests; NORVALE_MATCHER_PROGRAMS (cases per mode) and NORVALE_MATCHER_SEED (the first seed) set a
// longer run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "CaseRunner.h"

namespace norvale::matcher {
namespace {

uint64_t Setting(const char* Name, uint64_t Default) {
  const char* V = std::getenv(Name);
  return V && *V ? std::strtoull(V, nullptr, 10) : Default;
}

void CheckMode(bool Firing, uint64_t DefaultPrograms) {
  const uint64_t Programs = Setting("NORVALE_MATCHER_PROGRAMS", DefaultPrograms);
  // The two modes take different seeds, so that a long run of both covers twice the programs.
  const uint64_t First = Setting("NORVALE_MATCHER_SEED", 1) + (Firing ? 1000000007ull : 0);
  uint64_t Operations = 0;
  const std::string Failure =
      CheckSeeds(First, static_cast<int>(Programs), Firing, Firing ? 24 : 30, Operations);
  std::cout << (Firing ? "firing" : "matching") << " mode: " << Programs << " programs from seed "
            << First << ", " << Operations << " operations" << std::endl;
  EXPECT_EQ(Failure, "");
}

TEST(MatcherProperty, AgendaHoldsExactlyTheCompleteMatches) { CheckMode(false, 3000); }

TEST(MatcherProperty, RulesFireOnTrueMatchesOnceEach) { CheckMode(true, 1500); }

}  // namespace
}  // namespace norvale::matcher
