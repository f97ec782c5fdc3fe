#!/usr/bin/env bash
# Installs what building Norvale needs (CMake, a C++ compiler, GoogleTest, Google Benchmark; for the
# norvale program libedit and CLI11; tmux for the program's terminal tests) from Debian's packages
# when it is missing. Sourced by test.sh and run.sh.
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
[ -f /usr/include/histedit.h ] || need+=(libedit-dev)
[ -f /usr/include/CLI/CLI.hpp ] || need+=(libcli11-dev)
command -v tmux >/dev/null || need+=(tmux)
source scripts/install-missing.sh
install_missing "${need[@]}"
