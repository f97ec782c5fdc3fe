#!/usr/bin/env bash
# Runs a command and compares what it prints with a file of expected output; a difference is shown
# and fails the test, as does a non-zero exit status of the command.
#   check-output.sh EXPECTED-FILE COMMAND [ARGUMENTS...]
set -uo pipefail
expected=$1
shift
actual=$("$@")
status=$?
if ! diff -u "$expected" <(printf '%s\n' "$actual"); then
  echo "output differs from $expected" >&2
  exit 1
fi
if [ $status -ne 0 ]; then
  echo "exit status $status" >&2
  exit 1
fi
