#!/usr/bin/env bash
# Runs tallowby-cli on one thread and on the default (every core) over each
# dump given, as a content job and as a structure job, with and without
# --repair, and compares everything the two runs leave: every output file,
# the summary (less its time), standard error (less its seconds) and the
# exit status. Prints one line per comparison and exits 1 if any differ.
#
#   scripts/compare-threads.sh [-b BUILD_DIR] DUMP... [-- EXTRA CLI OPTIONS]
#
# Example: scripts/compare-threads.sh samples/*.u8 -- --filter arts
set -uo pipefail
build=build
if [[ ${1:-} == -b ]]; then
    build=${2:?-b needs a build folder}
    shift 2
fi
dumps=()
while (($#)) && [[ $1 != -- ]]; do
    dumps+=("$1")
    shift
done
[[ ${1:-} == -- ]] && shift
extra=("$@")
((${#dumps[@]})) || { echo "usage: scripts/compare-threads.sh [-b BUILD_DIR] DUMP... [-- OPTIONS]" >&2; exit 2; }
cli=$build/tallowby-cli
[[ -x $cli ]] || { echo "compare-threads: $cli is not built" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compared=0
differ=0

# run THREADS TYPE DUMP OPTIONS...: leaves the run's traces in $work/run-THREADS
run() {
    local threads=$1 type=$2 dump=$3
    shift 3
    local d=$work/out
    mkdir -p "$d"
    local option=()
    [[ $threads == 1 ]] && option=(--threads 1)
    "$cli" --type "$type" --in "$dump" --out "$d/out.tab" "${option[@]}" "$@" >"$d/stdout" 2>"$d/stderr"
    echo $? >"$d/status"
    # The same path for both runs, so the summary's Output line matches.
    grep -v "^Total Time" "$d/stdout" >"$d/summary"
    grep -v "Seconds$" "$d/stderr" >"$d/errors"
    rm "$d/stdout" "$d/stderr"
    mv "$d" "$work/run-$threads"
}

for dump in "${dumps[@]}"; do
    for type in content structure; do
        for repair in "" --repair; do
            opts=("${extra[@]}")
            [[ -n $repair ]] && opts+=("$repair")
            run 1 "$type" "$dump" "${opts[@]}"
            run 0 "$type" "$dump" "${opts[@]}"
            compared=$((compared + 1))
            what="$dump $type${repair:+ $repair}"
            if diff -r "$work/run-1" "$work/run-0" >/dev/null; then
                rows=$(cat "$work"/run-1/out*.tab 2>/dev/null | wc -l)
                echo "same    $what (exit $(cat "$work/run-1/status"), $rows rows)"
            else
                differ=$((differ + 1))
                echo "DIFFER  $what"
                diff -r "$work/run-1" "$work/run-0" | head -5
            fi
            rm -rf "$work/run-1" "$work/run-0"
        done
    done
done
echo "$compared compared, $differ differ"
((differ == 0))
