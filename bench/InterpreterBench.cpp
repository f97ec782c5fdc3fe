// The interpreter on deffunction-heavy code: a recursive Fibonacci and a long while loop summing
// integers. Each reports calls (or loop steps) per second and the heap allocations per call or
// step, counted by replacing the global operator new of this program.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/engine/InferenceEngine.h"

#include "CountingAllocator.h"

namespace norvale {
namespace {

// Runs Call on an engine holding Program; Steps is what one run of Call does (calls or loop
// steps), for the rates.
void RunProgram(benchmark::State& State, const std::string& Program, const std::string& Call,
                int64_t Steps) {
  TInferenceEngine* Engine = NewObject<TInferenceEngine>(nullptr);
  Engine->Parse(Program, true);
  uint64_t Allocated = 0;
  for (auto _ : State) {
    const uint64_t Before = norvale::bench::Allocations();
    benchmark::DoNotOptimize(Engine->ParseNExecuteFunCall(Call));
    Allocated += norvale::bench::Allocations() - Before;
  }
  Free(Engine);
  const double Runs = static_cast<double>(State.iterations());
  State.SetItemsProcessed(State.iterations() * Steps);
  State.counters["allocs/step"] = static_cast<double>(Allocated) / (Runs * Steps);
}

// fib(n) makes fib calls: 1 for n < 2, else 1 + calls(n-1) + calls(n-2).
int64_t FibCalls(int N) { return N < 2 ? 1 : 1 + FibCalls(N - 1) + FibCalls(N - 2); }

void BM_Fibonacci(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  RunProgram(State,
             "(deffunction fib (?n) (if (< ?n 2) then ?n else "
             "(+ (fib (- ?n 1)) (fib (- ?n 2)))))",
             "(fib " + std::to_string(N) + ")", FibCalls(N));
}
BENCHMARK(BM_Fibonacci)->Arg(20)->Arg(25)->Unit(benchmark::kMillisecond);

void BM_WhileSum(benchmark::State& State) {
  const int64_t N = State.range(0);
  RunProgram(State,
             "(deffunction sum (?n) (bind ?s 0) (bind ?i 0)"
             " (while (< ?i ?n) (bind ?i (+ ?i 1)) (bind ?s (+ ?s ?i))) ?s)",
             "(sum " + std::to_string(N) + ")", N);
}
BENCHMARK(BM_WhileSum)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace norvale
