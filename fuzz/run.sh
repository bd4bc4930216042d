#!/usr/bin/env bash
# Builds one fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it on its corpus with the dictionary:
#   fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# TARGET is content, structure, probe, cli, parallel (one thread against
# several), reader (the reader alone, whole against in pieces) or repair (a
# document read to its end must come through the repair unchanged). What the run adds to the corpus
# goes to build-fuzz/corpus/TARGET (the seeds in fuzz/corpus stay as they
# are); inputs that crash or fail a check land in build-fuzz/findings/TARGET:
# fix the cause, then copy them into fuzz/regressions/TARGET and raise its
# count in fuzz/CMakeLists.txt, so the test suite replays them for good.
set -euo pipefail
target=${1:?usage: fuzz/run.sh content|structure|probe|cli|parallel|reader|repair SECONDS [libFuzzer options...]}
seconds=${2:?usage: fuzz/run.sh TARGET SECONDS}
shift 2
case $target in content|structure|probe|cli|parallel|reader|repair) ;; *) echo "unknown target $target" >&2; exit 2 ;; esac

cd "$(dirname "$0")/.."
bash scripts/deps.sh --fuzz
build=build-fuzz
mkdir -p "$build"
# Two targets may be built and run at once: one configure and build at a time.
(
  flock 9
  CC=clang CXX=clang++ cmake -S . -B "$build" -DTALLOWBY_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j2 --target "${target}_fuzzer"
) 9>"$build/.lock"

corpus=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$corpus" "$findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/${target}_fuzzer" "$corpus" "fuzz/corpus/$target" \
  -dict=fuzz/rdf.dict -max_total_time="$seconds" -max_len=16384 -timeout=20 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/" -print_final_stats=1 "$@"
