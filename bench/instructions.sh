#!/usr/bin/env bash
# Instructions per item that the engine executes in the Rete benchmarks, counted by callgrind
# inside TInferenceEngine::Assert and ::Retract only, for each N. Unlike time, this count does
# not depend on the caches: a flat count with a rising time per item means the growth is memory
# latency, not work. Needs valgrind (apt-get install valgrind) and a built build/bench.
#
#   bench/instructions.sh ['ThreePatternJoin|NegatedJoinChurn|FactBaseChurn']
#
# With --program, the instructions of a whole benchmark program in the knowledge language run
# through the norvale program (bench/prepare-programs.sh writes it): those spent in the run
# (TInferenceEngine::Run, the rules firing and everything they assert and retract) and in the
# whole process, with the rules fired.
#
#   bench/instructions.sh --program manners|waltz SIZE
#
# With --misses, the data cache misses of such a whole process instead, simulated by cachegrind
# with a 1 MiB last level (the size of one core's L2 here). Where wall time is noisy, this shows
# whether a change made a memory-bound run touch less memory; the simulation ignores prefetches.
#
#   bench/instructions.sh --misses manners|waltz SIZE
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --program ] || [ "${1:-}" = --misses ]; then
  mode=$1
  program=${2:?usage: bench/instructions.sh $mode manners|waltz SIZE}
  size=${3:?usage: bench/instructions.sh $mode manners|waltz SIZE}
  command -v valgrind > /dev/null || { echo "valgrind is not installed" >&2; exit 1; }
  norvale=build/apps/norvale
  [ -x "$norvale" ] || { echo "$norvale is not built: run ./test.sh first" >&2; exit 1; }
  work=build/bench-programs
  bench/prepare-programs.sh "$work"
  printf '(open "/dev/null" sink "w")\n(reset)\n(load-facts "%s")\n(run)\n' \
    "$work/$program$size.fct" > "$work/instructions.cmd"
  out=$(mktemp)
  trap 'rm -f "$out"' EXIT
  if [ "$mode" = --misses ]; then
    log=$(valgrind --tool=cachegrind --cache-sim=yes --LL=1048576,16,64 \
      --cachegrind-out-file="$out" "$norvale" --batch "$work/$program.clp" \
      -f "$work/instructions.cmd" 2>&1)
    misses() { grep -o "$1 *misses: *[0-9,]*" <<< "$log" | grep -o '[0-9,]*$' | tr -d ,; }
    fired=$(grep -v '^==' <<< "$log" | grep -E '^[0-9]+$' | tail -1)
    printf '%s %s, whole: %s first-level and %s last-level data misses, %s rules fired\n' \
      "$program" "$size" "$(misses D1)" "$(misses LLd)" "$fired"
    exit 0
  fi
  for scope in run whole; do
    toggle=()
    [ $scope = run ] && toggle=(--collect-atstart=no '--toggle-collect=norvale::TInferenceEngine::Run(*')
    log=$(valgrind --tool=callgrind --callgrind-out-file="$out" "${toggle[@]}" \
      "$norvale" --batch "$work/$program.clp" -f "$work/instructions.cmd" 2>&1)
    collected=$(grep -o 'Collected : [0-9]*' <<< "$log" | grep -o '[0-9]*$')
    fired=$(grep -v '^==' <<< "$log" | grep -E '^[0-9]+$' | tail -1)
    printf '%s %s, %-5s %14s instructions, %s rules fired\n' "$program" "$size" "$scope" \
      "$collected" "$fired"
  done
  exit 0
fi
bench=build/bench/norvale_bench
command -v valgrind > /dev/null || { echo "valgrind is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "$bench is not built: run ./test.sh first" >&2; exit 1; }
filter=${1:-'ThreePatternJoin|NegatedJoinChurn|FactBaseChurn'}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for name in $("$bench" --benchmark_list_tests --benchmark_filter="$filter"); do
  # One iteration (min_time 0); the item count per iteration comes from the benchmark itself.
  log=$(valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    '--toggle-collect=norvale::TInferenceEngine::Assert(*' \
    '--toggle-collect=norvale::TInferenceEngine::Retract(*' \
    "$bench" --benchmark_filter="^$name\$" --benchmark_min_time=0 \
    --benchmark_format=json 2>&1)
  collected=$(grep -o 'Collected : [0-9]*' <<< "$log" | grep -o '[0-9]*$')
  rate=$(grep -o '"items_per_second": [0-9.e+]*' <<< "$log" | grep -o '[0-9.e+]*$')
  seconds=$(grep -o '"cpu_time": [0-9.e+]*' <<< "$log" | grep -o '[0-9.e+]*$')
  unit=$(grep -o '"time_unit": "[a-z]*"' <<< "$log" | grep -o '"[a-z]*"$' | tr -d '"')
  python3 -c "
scale = {'ns': 1e-9, 'us': 1e-6, 'ms': 1e-3, 's': 1.0}['$unit']
items = round($rate * $seconds * scale)
print(f'{\"$name\":32} {$collected / items:10.0f} instructions per item')"
done
