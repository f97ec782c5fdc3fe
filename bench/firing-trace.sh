#!/usr/bin/env bash
# The full firing trace (every "FIRE" line of (watch rules): the firing number, the rule and the
# facts of its partial match) of the classic benchmark programs at a small size, compared with the
# trace recorded in bench/traces/. Work on the matching machinery must leave the order of firings,
# and so these traces, exactly as they are.
#   bench/firing-trace.sh NORVALE [--record]
# Skipped (exit 77) when the benchmark programs are not there (../shared/bench, or
# $NORVALE_BENCH_PROGRAMS); --record writes the traces anew.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
norvale=${1:?usage: bench/firing-trace.sh NORVALE [--record]}
source_dir=${NORVALE_BENCH_PROGRAMS:-$here/../../shared/bench}
if [ ! -d "$source_dir/manners" ]; then
  echo "no benchmark programs in $source_dir: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
NORVALE_BENCH_PROGRAMS=$source_dir "$here/prepare-programs.sh" "$work/programs"
status=0
for run in manners:32 waltz:12; do
  program=${run%%:*}
  size=${run##*:}
  printf '(open "/dev/null" sink "w")\n(reset)\n(load-facts "%s")\n(watch rules)\n(run)\n' \
    "$work/programs/$program$size.fct" > "$work/run.cmd"
  "$norvale" --batch "$work/programs/$program.clp" -f "$work/run.cmd" | grep '^FIRE ' \
    > "$work/$program$size.trace"
  expected=$here/traces/$program$size.trace.gz
  if [ "${2:-}" = --record ]; then
    gzip -9n < "$work/$program$size.trace" > "$expected"
    echo "recorded $(wc -l < "$work/$program$size.trace") firings of $program $size"
  elif ! diff <(gzip -dc "$expected") "$work/$program$size.trace" > "$work/diff"; then
    echo "firing trace of $program $size differs from $expected:"
    head -20 "$work/diff"
    status=1
  else
    echo "$program $size: $(wc -l < "$work/$program$size.trace") firings as recorded"
  fi
done
exit $status
