#!/usr/bin/env bash
# Benchmark of the viewer's line index on a large output file.
#
#   bench/viewer.sh [BUILD_DIR [WORK_DIR]]
#
# Settings from the environment: BUILD_DIR (default build), WORK_DIR
# (default /tmp/tallowby-bench), LINES (default 10001000, so that a whole
# page of 1000 rows begins at line 10,000,000), REPS (default 3).
#
# Generates (or reuses) an output-like file of LINES CR LF lines in
# WORK_DIR, reads it once into the page cache, and prints one line:
#   viewer: index 2.41 GB/s, first page 3.1 ms, page at line 10000000 3.0 ms, index memory 80.1 MB for 10001000 lines
# with the goals checked on standard error. Exit status: 0 when every goal
# is met, 1 when one is missed, 2 on a setup problem.
set -euo pipefail
export LC_ALL=C

BUILD_DIR=${1:-${BUILD_DIR:-build}}
WORK_DIR=${2:-${WORK_DIR:-/tmp/tallowby-bench}}
LINES=${LINES:-10001000}
REPS=${REPS:-3}
readonly PAGE_LINE=10000000

die() {
    echo "viewer.sh: $*" >&2
    exit 2
}
for v in LINES REPS; do
    [[ ${!v} =~ ^[0-9]+$ ]] && ((10#${!v} > 0)) || die "$v must be a positive integer (got '${!v}')"
done
page_line=$PAGE_LINE
if ((LINES < PAGE_LINE + 999)); then page_line=$((LINES > 999 ? LINES - 999 : 1)); fi

TOOL=""
for c in "$BUILD_DIR/bench/viewer_bench" "$BUILD_DIR/viewer_bench"; do
    if [[ -x $c ]]; then TOOL=$c; break; fi
done
[[ -n $TOOL ]] || die "viewer_bench not found in $BUILD_DIR/bench; build first: cmake --build $BUILD_DIR"

mkdir -p "$WORK_DIR"
# The name carries the line count and a data version; the file is renamed
# into place only when it is complete.
FILE=$WORK_DIR/viewer-${LINES}-lines-v1.txt
if [[ -s $FILE ]]; then
    echo "reusing $FILE" >&2
else
    partial=$FILE.partial.$$
    trap 'rm -f "$partial"' EXIT
    echo "writing $FILE ($LINES lines)" >&2
    "$TOOL" --make "$partial" --lines "$LINES"
    mv -f "$partial" "$FILE"
    trap - EXIT
fi

# Read from the page cache, not the disk.
cat "$FILE" >/dev/null
"$TOOL" "$FILE" --page-line "$page_line" --reps "$REPS"
