#!/usr/bin/env bash
# Installs a built Norvale into a temporary prefix, builds this example against the installed
# package (find_package(Norvale), Norvale::Norvale) and runs it. Fails unless the install holds
# the library, its headers and its package files and nothing of the tests, benchmarks or
# examples, and unless the example prints expected-output.txt.
#   test-install.sh <norvale-build-dir> [cmake option for the example...]
# CMAKE names the cmake program to use (default: cmake).
set -euo pipefail
build=$1
shift
cmake=${CMAKE:-cmake}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "test-install: $*" >&2
  exit 1
}

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
config=$(find "$work/prefix" -name NorvaleConfig.cmake)
[ -n "$config" ] || fail "no NorvaleConfig.cmake installed"
for f in NorvaleConfigVersion.cmake NorvaleTargets.cmake; do
  [ -f "$(dirname "$config")/$f" ] || fail "no $f beside NorvaleConfig.cmake"
done
for h in engine/engine/InferenceEngine.h engine/functions/LambdaFunction.h platform/Classes.h; do
  [ -f "$work/prefix/include/norvale/$h" ] || fail "header $h not installed"
done
stray=$(find "$work/prefix" \( -name 'test_*' -o -name 'manners*' -o -name '*bench*' \
  -o -name '*.cpp' -o -name '*.clp' -o -name 'libgtest*' \) -print)
[ -z "$stray" ] || fail "installed what is not the library's: $stray"

"$cmake" -S "$here" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" "$@" \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configuring failed"; }
"$cmake" --build "$work/build" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "building the example failed"; }

"$work/build/embed" >"$work/output.txt" 2>&1 || { cat "$work/output.txt" >&2; fail "embed failed"; }
if ! diff -u "$here/expected-output.txt" "$work/output.txt"; then
  fail "the example's output differs from expected-output.txt"
fi
echo "test-install: the installed package builds and runs the example"
