#!/usr/bin/env bash
# The main job: builds the norvale program in build/ and runs the bundled warehouse example
# (examples/stock/stock.clp): orders filled from stock, back-ordered or refused, purchases placed
# when stock runs low, and a report. On a terminal the console then stays open for commands such
# as (facts), (rules), (reset) and (run); Ctrl-D leaves.
#   ./run.sh                  the warehouse example
#   ./run.sh FILE...          other knowledge files instead (norvale --help lists the options)
# Installs what is missing and configures build/ the way test.sh does, so the two share it.
set -euo pipefail
cd "$(dirname "$0")"

source scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVALE_TESTS=ON -DNORVALE_BENCH=ON >/dev/null
cmake --build build -j "$(nproc)" --target norvale
if [ $# -eq 0 ]; then
  set -- examples/stock/stock.clp
fi
exec build/apps/norvale "$@"
