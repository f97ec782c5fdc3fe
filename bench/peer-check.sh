#!/usr/bin/env bash
# A second opinion on the matcher: runs generated rule programs through the norvale program and
# through CLIPS, the C rule engine whose language ours follows, and compares the facts each ends
# with. The programs (bench/peer-check-gen.py makes them) only ever assert, over a small domain
# (integers 0 to 3, symbols a and b), with negation stratified by salience, so their final fact set
# does not depend on the order rules fire in: both engines must reach the same one. They cover
# ordered facts and deftemplates with slots and multislots, joins on shared variables, constants,
# the connectives & | ~, : predicates, = return values, test, not and exists (with variables of
# their own, whose names later elements reuse), and multifield variables and wildcards anywhere
# in ordered facts and multislots.
#
#   bench/peer-check.sh [--seed N] [--programs N] [--program I] [--keep DIR]
#
# --seed picks the programs (1), --programs how many (200); --program I runs only program I of the
# seed, the same one a full run makes. Both engines load program.clp and then run (reset), (run)
# and (facts); the facts are compared as sets, their IDs and order aside, with the initial fact
# left out and each engine's way of printing a fact made one (peer-check-gen.py says how). It
# prints one line per program whose facts differ (what only one engine holds, or how norvale
# failed), then "N programs, M agree, K differ", and exits 1 when any differ. The programs run in
# build/peer-check/; each differing one is copied to DIR (build/peer-check/differ by default) as
# seedS-NNNN/ with both engines' output; to run it again by hand, in that folder:
#   clips -f clips.bat
#   norvale --batch program.clp -f norvale.bat
# A program CLIPS reports an error on or does not finish is reported as not compared (the
# generator's fault) and fails the run too; a rule CLIPS refuses is made again while the programs
# are generated, and a few forms that CLIPS 6.30 matches wrongly or crashes on are never generated
# (peer-check-gen.py lists them). Each engine gets 20 seconds per program.
# Installs the Debian packages clips and time when they are missing, and builds norvale in build/
# as run.sh does; with $NORVALE set to a norvale program, that one is run and nothing is built.
set -euo pipefail
cd "$(dirname "$0")/.."

seed=1
programs=200
program=""
keep=$PWD/build/peer-check/differ
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) seed=$2; shift 2 ;;
    --programs) programs=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --keep) keep=$(realpath -m "$2"); shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done

source bench/install-peer.sh

if [ -n "${NORVALE:-}" ]; then
  norvale=$(realpath "$NORVALE")
else
  source scripts/install-deps.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVALE_TESTS=ON -DNORVALE_BENCH=ON >/dev/null
  cmake --build build -j "$(nproc)" --target norvale >/dev/null
  norvale=$PWD/build/apps/norvale
fi

work=$PWD/build/peer-check/seed$seed
rm -rf "$work"
mkdir -p "$work"
generate=(python3 bench/peer-check-gen.py generate --seed "$seed" --programs "$programs")
[ -n "$program" ] && generate+=(--program "$program")
"${generate[@]}" "$work"

# Each engine runs in the program's folder, so that the commands name their files alone; the exit
# status goes next to the output (124 when timeout stopped it).
shopt -s nullglob
for dir in "$work"/*/; do
  (
    cd "$dir"
    rc=0
    timeout 20 clips -f clips.bat </dev/null >clips.out 2>&1 || rc=$?
    echo "$rc" >clips.rc
    rc=0
    timeout 20 "$norvale" --batch program.clp -f norvale.bat </dev/null >norvale.out \
      2>norvale.err || rc=$?
    echo "$rc" >norvale.rc
  )
done

python3 bench/peer-check-gen.py compare --seed "$seed" --keep "$keep" "$work"
