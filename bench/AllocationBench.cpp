// Heap allocations of the Rete network in a steady state: facts that stay, and one more fact
// asserted and retracted again and again. A join in a steady state should reuse what the
// previous cycle let go rather than ask the heap, so each case reports the allocations per cycle
// (assert and retract), counted by replacing the global operator new of this program. The facts
// are made before the count starts: making a fact allocates by nature.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ValueVector.h"
#include "engine/engine/InferenceEngine.h"

#include "CountingAllocator.h"

namespace norvale {
namespace {

constexpr int Kept = 1000;  // facts of each kept template
constexpr int Warm = 2000;  // cycles before the count starts

IFact Ordered(TInferenceEngine* Engine, const char* Name, int Value) {
  IFact F = Engine->FactTemplates().Find(Name)->NewFact();
  IValueVector Fields = NewRef<TValueVector>();
  Fields->Add(NewInteger(Value));
  F->SetValue(SDefaultSlotName, NewList(Fields));
  return F;
}

// Program holds the rules; the facts of each kept template stay asserted, then every cycle
// asserts and retracts one fact of Cycled (from a set made beforehand, so each joins).
void Cycle(benchmark::State& State, const std::string& Program,
           std::initializer_list<const char*> KeptTemplates, const char* Cycled) {
  TInferenceEngine* Engine = NewObject<TInferenceEngine>(nullptr);
  Engine->Parse(Program, true);
  std::vector<IFact> Facts;
  for (const char* Name : KeptTemplates)
    for (int I = 0; I < Kept; ++I) Engine->Assert(Ordered(Engine, Name, I));
  for (int I = 0; I < Kept; ++I) Facts.push_back(Ordered(Engine, Cycled, I));
  size_t Next = 0;
  auto OneCycle = [&] {
    const IFact& F = Facts[Next++ % Facts.size()];
    Engine->Assert(F);
    Engine->Retract(F);
  };
  for (int I = 0; I < Warm; ++I) OneCycle();
  uint64_t Allocated = 0;
  for (auto _ : State) {
    const uint64_t Before = bench::Allocations();
    OneCycle();
    Allocated += bench::Allocations() - Before;
  }
  Facts.clear();
  Free(Engine);
  State.SetItemsProcessed(State.iterations());
  State.counters["allocs/cycle"] =
      static_cast<double>(Allocated) / static_cast<double>(State.iterations());
}

// Each cycle completes one match of a three-pattern join: an activation made and withdrawn.
void BM_JoinCycle(benchmark::State& State) {
  Cycle(State, "(defrule j (a ?x) (b ?x) (c ?x) =>)", {"a", "b"}, "c");
}
BENCHMARK(BM_JoinCycle);

// Each cycle blocks one partial match of a negated join and frees it again.
void BM_NegatedJoinCycle(benchmark::State& State) {
  Cycle(State, "(defrule n (a ?x) (not (b ?x)) =>)", {"a"}, "b");
}
BENCHMARK(BM_NegatedJoinCycle);

}  // namespace
}  // namespace norvale
