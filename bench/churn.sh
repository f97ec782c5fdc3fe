#!/usr/bin/env bash
# Times fact churn and measures the memory a fact takes, in the norvale program and in the peer
# engine clips (the Debian package), side by side in one run, on the same program text:
#   - churn: N facts each of (a ?i), (b ?i) and (c ?i) are asserted, in that order for each i,
#     and flow through the three-pattern join of one rule, (defrule j (a ?x) (b ?x) (c ?x) =>),
#     which is never run; then all 3N facts are retracted by index. The time of that is the wall
#     time of the whole process less that of a run of the same with N = 0 (start-up, loading,
#     exit) made just before it. For each N it prints the median and range of that time, the
#     ratio of the medians (ours / clips), the time per fact (asserted and retracted), the median
#     start-up times, and the churn facts each engine still holds at the end, which must be 0 in
#     both (a difference fails the run);
#   - memory: 200000 facts (f ?i) are asserted and kept; the peak resident memory of that run less
#     the one of a run asserting none, over the facts, gives the bytes a fact takes in each engine
#     (medians of 3 runs each) and their ratio.
#
#   bench/churn.sh [--runs K] [--large-runs K] [--sizes LIST]
#
# The sizes are 1000, 10000, 100000 and 1000000; --sizes keeps only those listed (for example
# --sizes 1000,10000). --runs sets the runs per size (5; four times as many plus one at 1000),
# --large-runs those at 1000000 (3, or --runs when that is fewer). Both engines run the same
# program, written with the commands of each run into build/bench-churn/. A full run takes about
# 6 minutes, most of it at N = 1000000, where the churn takes clips over a minute.
# Installs the Debian packages clips and time when they are missing, and builds norvale in build/
# as run.sh does; with $NORVALE set to a norvale program, that one is run and nothing is built.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
large_runs=
sizes=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --large-runs) large_runs=$2; shift 2 ;;
    --sizes) sizes=",$2,"; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done
if [ -z "$large_runs" ]; then
  large_runs=3
  [ "$runs" -lt 3 ] && large_runs=$runs
fi
memory_facts=200000
memory_runs=3

source bench/install-peer.sh

if [ -n "${NORVALE:-}" ]; then
  norvale=$NORVALE
else
  source scripts/install-deps.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVALE_TESTS=ON -DNORVALE_BENCH=ON >/dev/null
  cmake --build build -j "$(nproc)" --target norvale >/dev/null
  norvale=$PWD/build/apps/norvale
fi

work=$PWD/build/bench-churn
rm -rf "$work"
mkdir -p "$work"

# The program, the same text for both engines. Facts are retracted by index: after (reset) the
# initial fact is f-0 in both, so the 3N churn facts are f-1 to f-3N.
cat > "$work/churn.clp" <<'EOF'
(defrule j (a ?x) (b ?x) (c ?x) =>)

(deffunction churn (?n)
  (bind ?i 1)
  (while (<= ?i ?n)
    (assert (a ?i))
    (assert (b ?i))
    (assert (c ?i))
    (bind ?i (+ ?i 1)))
  (bind ?k 1)
  (bind ?last (* 3 ?n))
  (while (<= ?k ?last)
    (retract ?k)
    (bind ?k (+ ?k 1))))

(deffunction fill (?n)
  (bind ?i 1)
  (while (<= ?i ?n)
    (assert (f ?i))
    (bind ?i (+ ?i 1))))
EOF

# The commands of one run, for each engine: reset, churn (or fill) N, then assert (done) and list
# the facts from index 1 (churn) or N (fill). The index of (done) tells how many facts were
# asserted, the listing's total what is left.
driver() {  # engine churn|fill N
  local file=$work/$1-$2-$3.cmd
  local from=1
  [ "$2" = fill ] && from=$3
  {
    [ "$1" = clips ] && echo "(load \"$work/churn.clp\")"
    echo '(reset)'
    echo "($2 $3)"
    echo '(assert (done))'
    echo "(facts $from)"
    [ "$1" = clips ] && echo '(exit)'
  } > "$file"
  echo "$file"
}

# One run: prints "seconds peak-KiB done-index facts-listed".
run_once() {  # engine churn|fill N
  local cmd out
  cmd=$(driver "$@")
  out=$(mktemp)
  local start=$EPOCHREALTIME status=0
  if [ "$1" = clips ]; then
    /usr/bin/time -f '%M' -o "$out.time" clips -f2 "$cmd" </dev/null >"$out" 2>&1 || status=$?
  else
    /usr/bin/time -f '%M' -o "$out.time" "$norvale" --batch "$work/churn.clp" -f "$cmd" \
      </dev/null >"$out" 2>&1 || status=$?
  fi
  local end=$EPOCHREALTIME
  local done_index listed
  done_index=$(sed -n 's/^f-\([0-9][0-9]*\) *(done).*/\1/p' "$out" | tail -1)
  listed=$(sed -n 's/^For a total of \([0-9][0-9]*\) fact.*/\1/p' "$out" | tail -1)
  # The peer reports errors on its output, under a tag such as [PRNTUTIL1].
  if [ "$status" -ne 0 ] || [ -z "$done_index" ] || [ -z "$listed" ] || grep -q '^\[[A-Z]*[0-9]*\]' "$out"; then
    echo "$1 failed on $2 $3 (exit status $status):" >&2
    grep -v '^TRUE$\|^FALSE$' "$out" | tail -5 >&2
    exit 1
  fi
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }') $(tail -1 "$out.time") $((10#$done_index)) $listed"
  rm -f "$out" "$out.time"
}

# Median, minimum and maximum of the numbers on standard input.
stats() { sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%s %s %s\n", m, v[1], v[NR] }'; }

# Checks a list of runs of one engine: (done) must follow the asserted facts and the listing hold
# what is expected; prints the churn facts left, or what went wrong.
check() {  # engine churn|fill N run...
  local engine=$1 kind=$2 n=$3
  shift 3
  local expected_done expected_listed
  if [ "$kind" = churn ]; then
    expected_done=$((3 * n + 1)) expected_listed=1
  else
    # (facts N) lists (f N) and (done); (facts 0) the initial fact and (done).
    expected_done=$((n + 1)) expected_listed=2
  fi
  local run d l
  for run in "$@"; do
    read -r _ _ d l <<<"$run"
    if [ "$d" -ne "$expected_done" ]; then
      echo "$engine: (done) is f-$d after $kind $n, not f-$expected_done" >&2
      return 1
    fi
    if [ "$l" -ne "$expected_listed" ]; then
      echo "$engine: (facts) lists $l facts after $kind $n, not $expected_listed" >&2
      return 1
    fi
  done
}

status=0
# One untimed run of each first.
run_once norvale churn 0 >/dev/null
run_once clips churn 0 >/dev/null

echo "Fact churn: N facts each of (a ?i), (b ?i), (c ?i) through a 3-pattern join, then retracted"
echo "ms: process wall time less that of a run with N = 0 (start-up) made just before it, so that"
echo "both see the same load on the machine; ns: per fact asserted and retracted"
printf '%8s %4s | %-27s | %-27s | %6s | %8s %8s | %-13s | %s\n' N runs "ours ms: median (range)" \
  "clips ms: median (range)" ratio "ours ns" "clips ns" "start-up ms" "facts left ours/clips"
# The times of the runs of N less those of the start-up runs paired with them, one per line.
paired() { paste -d' ' <(printf '%s\n' "${!1}" | cut -d' ' -f1) <(printf '%s\n' "${!2}" | cut -d' ' -f1) | awk '{ print $2 - $1 }'; }
for n in 1000 10000 100000 1000000; do
  if [ -n "$sizes" ] && [[ "$sizes" != *",$n,"* ]]; then continue; fi
  k=$runs
  [ "$n" = 1000000 ] && k=$large_runs
  # At N = 1000 the churn takes a few milliseconds on top of the start-up, so one run says little
  # on a machine shared with others: four times the runs, which cost well under a second.
  [ "$n" = 1000 ] && k=$((runs * 4 + 1))
  ours=() peer=() base_ours=() base_peer=()
  for _ in $(seq "$k"); do
    base_ours+=("$(run_once norvale churn 0)")
    ours+=("$(run_once norvale churn "$n")")
    base_peer+=("$(run_once clips churn 0)")
    peer+=("$(run_once clips churn "$n")")
  done
  check norvale churn 0 "${base_ours[@]}" || status=1
  check clips churn 0 "${base_peer[@]}" || status=1
  read -r ob _ _ < <(printf '%s\n' "${base_ours[@]}" | cut -d' ' -f1 | stats)
  read -r pb _ _ < <(printf '%s\n' "${base_peer[@]}" | cut -d' ' -f1 | stats)
  read -r ot omin omax < <(paired 'base_ours[@]' 'ours[@]' | stats)
  read -r pt pmin pmax < <(paired 'base_peer[@]' 'peer[@]' | stats)
  oleft=$(printf '%s\n' "${ours[@]}" | awk '{ print $4 - 1 }' | sort -un | paste -sd,)
  pleft=$(printf '%s\n' "${peer[@]}" | awk '{ print $4 - 1 }' | sort -un | paste -sd,)
  awk -v n="$n" -v k="$k" -v ob="$ob" -v pb="$pb" -v ot="$ot" -v omin="$omin" -v omax="$omax" \
      -v pt="$pt" -v pmin="$pmin" -v pmax="$pmax" -v ol="$oleft" -v pl="$pleft" 'BEGIN {
    o = ot * 1000; p = pt * 1000
    r = p > 0 ? sprintf("%.2fx", o / p) : "-"
    printf "%8d %4d | %9.1f (%7.1f-%7.1f) | %9.1f (%7.1f-%7.1f) | %6s | %8.0f %8.0f | %5.1f / %5.1f | %s / %s\n",
           n, k, o, omin * 1000, omax * 1000, p, pmin * 1000, pmax * 1000,
           r, o * 1e6 / (3 * n), p * 1e6 / (3 * n), ob * 1000, pb * 1000, ol, pl }'
  check norvale churn "$n" "${ours[@]}" || status=1
  check clips churn "$n" "${peer[@]}" || status=1
done

# Bytes per fact.
echo
echo "Bytes per fact: $memory_facts facts (f ?i) asserted and kept"
echo "peak resident memory less that of a run asserting none (medians of $memory_runs runs)"
printf '%-6s | %12s %12s | %10s\n' engine "none KiB" "facts KiB" "bytes/fact"
declare -A per_fact
for engine in norvale clips; do
  none=() full=()
  for _ in $(seq "$memory_runs"); do
    none+=("$(run_once "$engine" fill 0)")
    full+=("$(run_once "$engine" fill "$memory_facts")")
  done
  check "$engine" fill 0 "${none[@]}" || status=1
  check "$engine" fill "$memory_facts" "${full[@]}" || status=1
  read -r m0 _ _ < <(printf '%s\n' "${none[@]}" | cut -d' ' -f2 | stats)
  read -r m1 _ _ < <(printf '%s\n' "${full[@]}" | cut -d' ' -f2 | stats)
  per_fact[$engine]=$(awk -v a="$m0" -v b="$m1" -v n="$memory_facts" 'BEGIN { printf "%.1f", (b - a) * 1024 / n }')
  name=$engine
  [ "$engine" = norvale ] && name=ours
  printf '%-6s | %12s %12s | %10s\n' "$name" "$m0" "$m1" "${per_fact[$engine]}"
done
awk -v o="${per_fact[norvale]}" -v p="${per_fact[clips]}" \
  'BEGIN { printf "ratio ours/clips: %s\n", (p > 0 ? sprintf("%.2fx", o / p) : "-") }'
exit $status
