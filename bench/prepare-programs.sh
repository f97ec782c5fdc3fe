#!/usr/bin/env bash
# Writes the classic benchmark programs (Manners, Waltz) and their data into a folder, with the
# dialect differences between our language and CLIPS's rewritten the same way for both engines,
# so that both run the very same text and fire the same rules:
#   - Manners: path_done, continue and all_done get (declare (salience -1)), so that both engines
#     seat the guests the same way (among activations of equal salience made by one fact, ours
#     fires the later-defined rule first, CLIPS the earlier);
#   - Waltz: the constant (pi) becomes a global ?*PI* defined first (in our language pi is the
#     fuzzy PI-shape function), set-strategy is dropped (depth first is both engines' default),
#     and the program's own atan2 deffunction is renamed, since atan2 is one of our functions;
#   - both: the program output (?*output*) goes to the logical name sink, which the runner opens
#     on /dev/null.
# The programs are read from ../shared/bench (or from $NORVALE_BENCH_PROGRAMS).
#
#   bench/prepare-programs.sh FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:?usage: bench/prepare-programs.sh FOLDER}
source_dir=${NORVALE_BENCH_PROGRAMS:-$PWD/../shared/bench}
[ -d "$source_dir/manners" ] || { echo "no benchmark programs in $source_dir" >&2; exit 2; }
rm -rf "$work"
mkdir -p "$work"

# The rewritten programs, the same text for both engines.
sed -e 's/^(defglobal ?\*output\* = nil)/(defglobal ?*output* = sink)/' \
    -e 's/^(defrule \(path_done\|continue\|all_done\)$/(defrule \1 (declare (salience -1))/' \
    "$source_dir/manners/manners.clp" > "$work/manners.clp"
{
  echo '(defglobal ?*PI* = 3.141592653589793)'
  sed -e 's/(pi)/?*PI*/g' -e '/^ *(set-strategy /d' -e 's/\batan2\b/waltz-atan2/g' \
      "$source_dir/waltz/waltz.clp"
} > "$work/waltz.clp"
for check in "path_done (declare (salience -1))" "continue (declare (salience -1))" \
             "all_done (declare (salience -1))" "?*output* = sink"; do
  grep -qF "$check" "$work/manners.clp" || { echo "rewrite of manners.clp failed: $check" >&2; exit 1; }
done
if grep -q '(pi)\|set-strategy' "$work/waltz.clp"; then
  echo "rewrite of waltz.clp failed" >&2; exit 1
fi
cp "$source_dir"/manners/*.fct "$source_dir"/waltz/*.fct "$work/"

