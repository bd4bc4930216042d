#!/usr/bin/env bash
# Installs what is missing, checks that the sources match .clang-format,
# builds, and runs every test: once in a normal
# build and once, the engine, job and command-line parts, with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Every C++ source must match .clang-format.
bash scripts/check-format.sh
bash scripts/build.sh build
(cd build && ctest --output-on-failure -j"$(nproc)")
bash scripts/build.sh build-asan -DTALLOWBY_SANITIZE=ON -DTALLOWBY_BENCH=OFF -DTALLOWBY_GUI=OFF -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$(nproc)")
