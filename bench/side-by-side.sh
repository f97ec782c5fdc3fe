#!/usr/bin/env bash
# Runs the classic benchmark programs, Manners (seating) and Waltz (line labelling), through the
# norvale program and through CLIPS, the C rule engine whose language ours follows, on the same
# files, side by side in one run. For each size it prints the median and range of the wall time,
# the ratio of the medians (ours / CLIPS), the median peak resident memory of each and its ratio,
# and the rules fired by each, which must be equal (a difference is reported and fails the run).
#
#   bench/side-by-side.sh [--runs N] [--large-runs N] [--sizes LIST] [PROGRAM...]
#
# PROGRAM is manners or waltz (both by default). --runs sets the runs per size (11), --large-runs
# those of the largest size of each program (5); --sizes keeps only the sizes listed (for example
# --sizes 64,128). The programs and their data are read from ../shared/bench (or from
# $NORVALE_BENCH_PROGRAMS). The dialect differences between the two languages are rewritten the
# same way for both engines into build/bench-programs/ (bench/prepare-programs.sh says how), so
# both run the very same text; the program output goes to a stream opened on /dev/null on both
# sides.
# Installs the Debian packages clips and time when they are missing, and builds norvale in build/
# as run.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=11
large_runs=5
sizes=""
programs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --large-runs) large_runs=$2; shift 2 ;;
    --sizes) sizes=",$2,"; shift 2 ;;
    manners|waltz) programs+=("$1"); shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done
[ ${#programs[@]} -gt 0 ] || programs=(manners waltz)

source scripts/install-deps.sh
source bench/install-peer.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVALE_TESTS=ON -DNORVALE_BENCH=ON >/dev/null
cmake --build build -j "$(nproc)" --target norvale >/dev/null
norvale=$PWD/build/apps/norvale

work=$PWD/build/bench-programs
bench/prepare-programs.sh "$work"

# The commands of one run, for each engine: open the sink, reset, load the data, run with the
# statistics watched (both then print "N rules fired").
driver() {  # engine program facts
  local file=$work/$1-$2-$3.cmd
  {
    [ "$1" = clips ] && echo "(load \"$work/$2.clp\")"
    echo '(open "/dev/null" sink "w")'
    echo '(reset)'
    echo "(load-facts \"$work/$3.fct\")"
    echo '(watch statistics)'
    echo '(run)'
    [ "$1" = clips ] && echo '(exit)'
  } > "$file"
  echo "$file"
}

# One timed run: prints "seconds peak-KiB rules-fired".
run_once() {  # engine program facts
  local cmd out
  cmd=$(driver "$@")
  out=$(mktemp)
  # Wall time from the shell's microsecond clock (time's own has 10 ms steps); peak resident
  # memory from time.
  local start=$EPOCHREALTIME
  if [ "$1" = clips ]; then
    /usr/bin/time -f '%M' -o "$out.time" clips -f2 "$cmd" </dev/null >"$out" 2>&1 || true
  else
    /usr/bin/time -f '%M' -o "$out.time" "$norvale" --batch "$work/$2.clp" -f "$cmd" \
      </dev/null >"$out" 2>&1 || true
  fi
  local fired
  fired=$(grep -o '^[0-9][0-9]* rules fired' "$out" | head -1 | cut -d' ' -f1 || true)
  if [ -z "$fired" ]; then
    echo "$1 printed no rule count for $2 $3:" >&2
    tail -5 "$out" >&2
    exit 1
  fi
  local end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $(tail -1 "$out.time") $fired"
  rm -f "$out" "$out.time"
}

# Median, minimum and maximum of the numbers on standard input.
stats() { sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%s %s %s\n", m, v[1], v[NR] }'; }

status=0
printf '%-10s %5s | %-24s | %-24s | %6s | %9s %9s %6s | %8s %8s\n' program size \
  "ours s: median (range)" "CLIPS s: median (range)" "time" "ours MiB" "CLIPS MiB" "memory" \
  "fired" "CLIPS"
for program in "${programs[@]}"; do
  case $program in
    manners) all_sizes="8 16 32 64 128" ;;
    waltz) all_sizes="12 25 37 50" ;;
  esac
  largest=${all_sizes##* }
  for size in $all_sizes; do
    if [ -n "$sizes" ] && [[ "$sizes" != *",$size,"* ]]; then continue; fi
    n=$runs
    [ "$size" = "$largest" ] && n=$large_runs
    ours=() peer=()
    # One untimed run of each first, then the two in turn.
    run_once norvale "$program" "$program$size" >/dev/null
    run_once clips "$program" "$program$size" >/dev/null
    for _ in $(seq "$n"); do
      ours+=("$(run_once norvale "$program" "$program$size")")
      peer+=("$(run_once clips "$program" "$program$size")")
    done
    read -r ot omin omax < <(printf '%s\n' "${ours[@]}" | cut -d' ' -f1 | stats)
    read -r pt pmin pmax < <(printf '%s\n' "${peer[@]}" | cut -d' ' -f1 | stats)
    read -r om _ _ < <(printf '%s\n' "${ours[@]}" | cut -d' ' -f2 | stats)
    read -r pm _ _ < <(printf '%s\n' "${peer[@]}" | cut -d' ' -f2 | stats)
    ofired=$(printf '%s\n' "${ours[@]}" | cut -d' ' -f3 | sort -u | tr '\n' ' ')
    pfired=$(printf '%s\n' "${peer[@]}" | cut -d' ' -f3 | sort -u | tr '\n' ' ')
    awk -v p="$program" -v s="$size" -v ot="$ot" -v omin="$omin" -v omax="$omax" \
        -v pt="$pt" -v pmin="$pmin" -v pmax="$pmax" -v om="$om" -v pm="$pm" \
        -v of="$ofired" -v pf="$pfired" 'BEGIN {
      r = pt > 0 ? sprintf("%.2fx", ot / pt) : "-"
      printf "%-10s %5s | %6.3f (%6.3f-%6.3f) | %6.3f (%6.3f-%6.3f) | %6s | %9.1f %9.1f %5.2fx | %8s %8s\n",
             p, s, ot, omin, omax, pt, pmin, pmax, r, om / 1024, pm / 1024, om / pm, of, pf }'
    if [ "$ofired" != "$pfired" ]; then
      echo "  rules fired differ for $program $size: ours $ofired, CLIPS $pfired" >&2
      status=1
    fi
  done
done
exit $status
