#!/usr/bin/env bash
# Benchmark: tallowby-cli against a bare libxml2 parse of the same dumps,
# and the viewer's line index on a large output file.
#
#   bench/run.sh [BUILD_DIR [SIZE_MB [WORK_DIR [REPS]]]]
#
# Each positional argument may also come from the environment (BUILD_DIR,
# SIZE_MB, WORK_DIR, REPS); a positional argument wins. Other settings:
#   SEED=S        generator seed (default 1)
#   CLI=PATH      converter binary (default BUILD_DIR/tallowby-cli)
#   OTHER_CLI=PATH  a second converter (an earlier build, say) timed in the
#                 same rounds, on the same content and structure jobs
#   ONLY_RUNS="a b"  time only these runs (names as in the table)
#   OUT_DIR=DIR   where the runs write their outputs (default WORK_DIR); a
#                 tmpfs such as /dev/shm keeps the disk's write-back of one
#                 run's output out of the next run's time
#   SECTIONS=...  which parts run: any of "convert", "viewer" and "postgres"
#                 (the default, all three); the viewer part is bench/viewer.sh,
#                 the PostgreSQL output's is bench/postgres.sh
#
# Generates (or reuses) in WORK_DIR a content and a structure dump of
# SIZE_MB MiB each written by gen_dump, and the same of the other,
# markup-dense shape written by gen_dense (only those the chosen runs read), then times every
# run REPS times with GNU time, in rounds that take each run once. Each
# ratio is the median of its per-round ratios (the two runs of a pair are
# timed in the same round, one right after the other), printed with their
# spread; the table shows each run's median time and highest peak RSS.
# Then REPS more rounds of the bare parse and the default content run under
# stage_cpu tell how the run's CPU time divides among its threads (the
# "parallel:" line). Exit status:
# 0 when every target is met or the converter is not built yet (its rows
# are skipped), 1 when a target is missed, 2 on a setup problem.
set -euo pipefail
export LC_ALL=C

BUILD_DIR=${1:-${BUILD_DIR:-build}}
SIZE_MB=${2:-${SIZE_MB:-600}}
WORK_DIR=${3:-${WORK_DIR:-/tmp/tallowby-bench}}
REPS=${4:-${REPS:-5}}
SEED=${SEED:-1}
CLI=${CLI:-$BUILD_DIR/tallowby-cli}

# Targets: converter time over bare parse time, and peak memory.
readonly TARGET_PLAIN=1.25
readonly TARGET_FILTER=1.35
readonly TARGET_RSS_MB=32
readonly TARGET_GUI=1.05 # the desktop program's run against tallowby-cli
readonly TARGET_REPAIR=1.05 # --repair on a clean dump against the run without it
readonly TARGET_DATABASE=2.0 # the content job into a database against into text
readonly TARGET_PARALLEL=0.75 # the default (every core) against the bare one-thread parse
readonly TARGET_PARALLEL_CONTENT=0.65 # the default content job, on the dumps of both generators
readonly TARGET_GZIP=1.15 # the default content job on the gzip -6 copy against the plain dump
readonly TARGET_CPU=1.2 # the default content run's CPU time against the bare parse's
readonly TARGET_SERIAL_SHARE=6 # % of the default run's CPU on each one-thread stage
readonly TARGET_ONE_CORE=1.05 # the default held to one core against --threads 1
readonly TARGET_RSS_PARALLEL_MB=64
OTHER_CLI=${OTHER_CLI:-}
readonly CONTENT_FIELDS=link_id,category_id,category_path,title,url,description

die() {
    echo "run.sh: $*" >&2
    exit 2
}

for v in SIZE_MB REPS SEED; do
    if ! [[ ${!v} =~ ^[0-9]+$ ]] || ((10#${!v} == 0)); then
        die "$v must be a positive integer (got '${!v}')"
    fi
done

SECTIONS=${SECTIONS:-convert viewer postgres}
has_section() { [[ " $SECTIONS " == *" $1 "* ]]; }
for s in $SECTIONS; do
    [[ $s == convert || $s == viewer || $s == postgres ]] ||
        die "unknown section '$s' in SECTIONS (convert, viewer, postgres)"
done

# ------------------------------------------------------------ viewer

VIEWER_FAILED=0
if has_section viewer; then
    echo "== viewer" >&2
    status=0
    REPS=$REPS bash "$(dirname "$0")/viewer.sh" "$BUILD_DIR" "$WORK_DIR" || status=$?
    if ((status == 2)); then exit 2; fi
    if ((status != 0)); then VIEWER_FAILED=1; fi
fi
POSTGRES_FAILED=0
if has_section postgres; then
    echo "== postgres" >&2
    status=0
    REPS=$REPS SEED=$SEED bash "$(dirname "$0")/postgres.sh" "$BUILD_DIR" "$WORK_DIR" || status=$?
    if ((status == 2)); then exit 2; fi
    if ((status != 0)); then POSTGRES_FAILED=1; fi
fi
if ! has_section convert; then
    echo
    if ((VIEWER_FAILED || POSTGRES_FAILED)); then
        echo "RESULT: FAIL"
        exit 1
    fi
    echo "RESULT: PASS"
    exit 0
fi
echo "== convert" >&2

TIME_BIN=/usr/bin/time
if [[ ! -x $TIME_BIN ]] || ! "$TIME_BIN" --version 2>&1 | grep -q 'GNU'; then
    die "GNU time is needed at $TIME_BIN for wall time and peak RSS; install it with: apt-get install time"
fi

find_tool() {
    local c
    for c in "$BUILD_DIR/bench/$1" "$BUILD_DIR/$1"; do
        if [[ -x $c ]]; then
            echo "$c"
            return 0
        fi
    done
    return 1
}
GEN=$(find_tool gen_dump) || die "gen_dump not found in $BUILD_DIR/bench; build first: cmake --build $BUILD_DIR"
GEN_DENSE=$(find_tool gen_dense) || die "gen_dense not found in $BUILD_DIR/bench; build first: cmake --build $BUILD_DIR"
BARE=$(find_tool bare_parse) || die "bare_parse not found in $BUILD_DIR/bench; build first: cmake --build $BUILD_DIR"
GUI=""
if GUI=$(find_tool gui_run); then :; else GUI=""; fi
STAGE_CPU=""
if STAGE_CPU=$(find_tool stage_cpu); then :; else STAGE_CPU=""; fi
HAVE_CLI=1
if [[ ! -x $CLI ]]; then
    HAVE_CLI=0
    echo "NOTE: $CLI not found; converter runs are skipped, only the baseline is measured." >&2
fi

mkdir -p "$WORK_DIR"
OUT_DIR=${OUT_DIR:-$WORK_DIR}
mkdir -p "$OUT_DIR"
OUT=$(mktemp -d "$OUT_DIR/out.XXXXXX")
TFILE=$OUT/time.txt
LOG=$OUT/log.txt
PARTIAL=""
cleanup() {
    rm -rf "$OUT"
    if [[ -n $PARTIAL ]]; then rm -f "$PARTIAL"; fi
}
trap cleanup EXIT

# ------------------------------------------------------------ inputs

DATA_VERSION=$("$GEN" --version | awk '{print $NF}')
DENSE_VERSION=$("$GEN_DENSE" --version | awk '{print $NF}')
# Structure dumps as large as the content ones: the speed goals are for
# dumps of 500 MB and more of either kind.
STRUCT_MB=$SIZE_MB
CONTENT=$WORK_DIR/content-${SIZE_MB}mb-seed${SEED}-v${DATA_VERSION}.rdf
CONTENT_GZ=$CONTENT.gz # the same dump as gzip -6 writes it, as the dumps are published
STRUCTURE=$WORK_DIR/structure-${STRUCT_MB}mb-seed${SEED}-v${DATA_VERSION}.rdf
# The second shape: short ASCII records, much more markup per byte.
DENSE_CONTENT=$WORK_DIR/dense-content-${SIZE_MB}mb-seed${SEED}-v${DENSE_VERSION}.rdf
DENSE_STRUCTURE=$WORK_DIR/dense-structure-${SIZE_MB}mb-seed${SEED}-v${DENSE_VERSION}.rdf

# How each dump is made: generator, kind, MiB.
declare -A DUMP_GEN DUMP_KIND DUMP_MB
dump_spec() {
    DUMP_GEN[$1]=$2
    DUMP_KIND[$1]=$3
    DUMP_MB[$1]=$4
}
dump_spec "$CONTENT" "$GEN" content "$SIZE_MB"
dump_spec "$STRUCTURE" "$GEN" structure "$STRUCT_MB"
dump_spec "$DENSE_CONTENT" "$GEN_DENSE" content "$SIZE_MB"
dump_spec "$DENSE_STRUCTURE" "$GEN_DENSE" structure "$SIZE_MB"

# The generator writes to a temporary name and the file is renamed only
# when it is complete, so a file with the final name is always whole.
make_dump() {
    local file=$1
    if [[ -s $file ]]; then
        echo "reusing $file" >&2
        return
    fi
    if [[ $file == "$CONTENT_GZ" ]]; then
        make_dump "$CONTENT"
        PARTIAL=$file.partial.$$
        gzip -6 -c "$CONTENT" >"$PARTIAL"
        mv -f "$PARTIAL" "$file"
        PARTIAL=""
        return
    fi
    PARTIAL=$file.partial.$$
    "${DUMP_GEN[$file]}" --kind "${DUMP_KIND[$file]}" --size-mb "${DUMP_MB[$file]}" --seed "$SEED" -o "$PARTIAL"
    mv -f "$PARTIAL" "$file"
    PARTIAL=""
}

# ------------------------------------------------------------ timing

declare -A SECS PEAK_KB RSS_MB INPUT ROUND_SECS
ORDER=()

# The runs, each a command array named CMD_<run>. They are taken in rounds,
# one run of each per round, so that a slow spell of the machine (a shared
# VM's speed drifts by 10-30 %) hits the baseline and the converter alike.
# "_t1" runs parse on one thread; the others on the default (every core).
# shellcheck disable=SC2034  # read through the nameref in measure_once
{
    CONTENT_JOB=(--quiet --type content --in "$CONTENT" --out "$OUT/links.txt" --fields "$CONTENT_FIELDS")
    STRUCTURE_JOB=(--quiet --type structure --in "$STRUCTURE" --out "$OUT/cats.txt")
    CMD_bare_content=("$BARE" "$CONTENT")
    CMD_cli_content_t1=("$CLI" "${CONTENT_JOB[@]}" --threads 1)
    CMD_cli_content=("$CLI" "${CONTENT_JOB[@]}")
    CMD_cli_content_gz=("$CLI" --quiet --type content --in "$CONTENT_GZ" --out "$OUT/links.txt"
        --fields "$CONTENT_FIELDS")
    # The default on one core: what several threads cost a machine without them.
    CMD_cli_content_1core=(taskset -c 0 "$CLI" "${CONTENT_JOB[@]}")
    CMD_cli_content_filter_t1=("$CLI" "${CONTENT_JOB[@]}" --threads 1 --filter arts)
    CMD_cli_content_filter=("$CLI" "${CONTENT_JOB[@]}" --filter arts)
    # Repair and the database on one thread too: on one thread the repair
    # has the read-ahead thread's spare core, on the default every core is
    # already parsing.
    CMD_cli_content_repair_t1=("$CLI" "${CONTENT_JOB[@]}" --threads 1 --repair)
    CMD_cli_content_repair=("$CLI" "${CONTENT_JOB[@]}" --repair)
    CMD_cli_content_db_t1=("$CLI" --quiet --type content --in "$CONTENT" --out "$OUT/links.sqlite"
        --fields "$CONTENT_FIELDS" --threads 1)
    CMD_cli_content_db=("$CLI" --quiet --type content --in "$CONTENT" --out "$OUT/links.sqlite"
        --fields "$CONTENT_FIELDS")
    CMD_bare_structure=("$BARE" "$STRUCTURE")
    CMD_cli_structure_t1=("$CLI" "${STRUCTURE_JOB[@]}" --threads 1)
    CMD_cli_structure=("$CLI" "${STRUCTURE_JOB[@]}")
    # The job window's run of the same job: the run on its thread, the window's event loop and progress timer going.
    CMD_gui_content=(env QT_QPA_PLATFORM=offscreen "$GUI" content "$CONTENT" "$OUT/gui.txt" "$CONTENT_FIELDS")
    CMD_other_content=("$OTHER_CLI" "${CONTENT_JOB[@]}")
    CMD_other_structure=("$OTHER_CLI" "${STRUCTURE_JOB[@]}")
    # The same jobs on gen_dense's dumps, so that the goals hold on both shapes.
    DENSE_CONTENT_JOB=(--quiet --type content --in "$DENSE_CONTENT" --out "$OUT/links.txt"
        --fields "$CONTENT_FIELDS")
    DENSE_STRUCTURE_JOB=(--quiet --type structure --in "$DENSE_STRUCTURE" --out "$OUT/cats.txt")
    CMD_bare_dense_content=("$BARE" "$DENSE_CONTENT")
    CMD_cli_dense_content_t1=("$CLI" "${DENSE_CONTENT_JOB[@]}" --threads 1)
    CMD_cli_dense_content=("$CLI" "${DENSE_CONTENT_JOB[@]}")
    CMD_bare_dense_structure=("$BARE" "$DENSE_STRUCTURE")
    CMD_cli_dense_structure_t1=("$CLI" "${DENSE_STRUCTURE_JOB[@]}" --threads 1)
    CMD_cli_dense_structure=("$CLI" "${DENSE_STRUCTURE_JOB[@]}")
}

add_run() {
    ORDER+=("$1")
    INPUT[$1]=$2
}
ONLY_RUNS=${ONLY_RUNS:-}
maybe_run() {
    if [[ -z $ONLY_RUNS || " $ONLY_RUNS " == *" $1 "* ]]; then add_run "$1" "$2"; fi
}
maybe_run bare_content "$CONTENT"
if ((HAVE_CLI)); then
    for r in cli_content_t1 cli_content cli_content_1core cli_content_filter_t1 cli_content_filter \
        cli_content_repair_t1 cli_content_repair cli_content_db_t1 cli_content_db; do
        maybe_run "$r" "$CONTENT"
    done
    maybe_run cli_content_gz "$CONTENT_GZ"
    if [[ -n $GUI ]]; then maybe_run gui_content "$CONTENT"; fi
fi
if [[ -n $OTHER_CLI ]]; then maybe_run other_content "$CONTENT"; fi
maybe_run bare_structure "$STRUCTURE"
if ((HAVE_CLI)); then
    maybe_run cli_structure_t1 "$STRUCTURE"
    maybe_run cli_structure "$STRUCTURE"
fi
if [[ -n $OTHER_CLI ]]; then maybe_run other_structure "$STRUCTURE"; fi
maybe_run bare_dense_content "$DENSE_CONTENT"
if ((HAVE_CLI)); then
    maybe_run cli_dense_content_t1 "$DENSE_CONTENT"
    maybe_run cli_dense_content "$DENSE_CONTENT"
fi
maybe_run bare_dense_structure "$DENSE_STRUCTURE"
if ((HAVE_CLI)); then
    maybe_run cli_dense_structure_t1 "$DENSE_STRUCTURE"
    maybe_run cli_dense_structure "$DENSE_STRUCTURE"
fi

# Only the dumps that the chosen runs read are made (with ONLY_RUNS, a
# large SIZE_MB would otherwise write gigabytes nobody reads).
DUMPS=()
declare -A WANTED
for name in "${ORDER[@]}"; do
    if [[ -z ${WANTED[${INPUT[$name]}]:-} ]]; then
        WANTED[${INPUT[$name]}]=1
        DUMPS+=("${INPUT[$name]}")
    fi
done
for f in "${DUMPS[@]}"; do make_dump "$f"; done

# measure_once NAME ROUND: one timed run; keeps its wall time for the round
# (ROUND_SECS[NAME,ROUND]) and the highest peak RSS. Wall time is taken around GNU time with the shell's
# microsecond clock (GNU time's %e has only 10 ms resolution).
measure_once() {
    local name=$1 round=$2 t0 t1 secs kb
    local -n cmd="CMD_$name"
    # Each run is a fresh conversion: the previous run's output is removed
    # and its dirty pages written back first (untimed), so no run pays for
    # the kernel dropping or flushing another run's 400 MB.
    rm -f "$OUT"/*.txt "$OUT"/*.dat "$OUT"/*.sqlite
    sync
    t0=$EPOCHREALTIME
    if ! "$TIME_BIN" -f '%e %M' -o "$TFILE" "${cmd[@]}" >"$LOG" 2>&1; then
        echo "run.sh: $name failed (round $round):" >&2
        tail -n 20 "$LOG" >&2
        tail -n 1 "$TFILE" >&2 || true
        exit 1
    fi
    t1=$EPOCHREALTIME
    secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    kb=$(tail -n 1 "$TFILE" | awk '{ print $2 }')
    printf '  round %d/%d  %-22s %7.3f s  %7.1f MB\n' "$round" "$REPS" "$name" "$secs" \
        "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" >&2
    ROUND_SECS[$name,$round]=$secs
    if ((kb > ${PEAK_KB[$name]:-0})); then PEAK_KB[$name]=$kb; fi
    RSS_MB[$name]=$(awk -v k="${PEAK_KB[$name]}" 'BEGIN { printf "%.1f", k / 1024 }')
}

for f in "${DUMPS[@]}"; do echo "dump: $f ($(stat -c %s "$f") bytes)" >&2; done

# The dumps (at most 4 x SIZE_MB in all) fit in the page cache
# together; read them once so that no run pays for the disk.
if ((${#DUMPS[@]} > 0)); then cat "${DUMPS[@]}" >/dev/null; fi

for ((round = 1; round <= REPS; round++)); do
    for name in "${ORDER[@]}"; do
        measure_once "$name" "$round"
    done
done

# median VALUES...: the median of the numbers given.
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) printf "%.3f", v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
for name in "${ORDER[@]}"; do
    all=()
    for ((round = 1; round <= REPS; round++)); do all+=("${ROUND_SECS[$name,$round]}"); done
    SECS[$name]=$(median "${all[@]}")
done

# ------------------------------------------------------------ CPU by thread

# REPS more pairs of the bare parse and the default content run, each under
# stage_cpu: the run's CPU time against the bare parse's, and each stage's
# share of the run's CPU time, by the names its threads carry.
CPU_LINE=""
CPU_FAILED=0
if ((HAVE_CLI)) && [[ -n $STAGE_CPU ]] && [[ -z $ONLY_RUNS || " $ONLY_RUNS " == *" cpu "* ]]; then
    make_dump "$CONTENT"
    declare -a CPU_T CPU_W CPU_X CPU_Y CPU_Z
    stage_share() { awk -v n="$2" '$1 == "thread" && $2 == n { s += $3 } END { printf "%.3f", s + 0 }' "$1"; }
    for ((round = 1; round <= REPS; round++)); do
        rm -f "$OUT"/*.txt "$OUT"/*.dat
        sync
        "$STAGE_CPU" "$BARE" "$CONTENT" >"$OUT/bare.cpu" 2>/dev/null || die "bare_parse failed under stage_cpu"
        "$STAGE_CPU" "${CMD_cli_content[@]}" >"$OUT/cli.cpu" 2>/dev/null || die "tallowby-cli failed under stage_cpu"
        bare_total=$(awk '$1 == "total" { print $2 }' "$OUT/bare.cpu")
        cli_total=$(awk '$1 == "total" { print $2 }' "$OUT/cli.cpu")
        share() { awk -v a="$1" -v t="$cli_total" 'BEGIN { printf "%.1f", 100 * a / t }'; }
        CPU_T+=("$(awk -v a="$cli_total" -v b="$bare_total" 'BEGIN { printf "%.3f", a / b }')")
        CPU_W+=("$(share "$(stage_share "$OUT/cli.cpu" tallowby-parse)")")
        CPU_X+=("$(share "$(stage_share "$OUT/cli.cpu" tallowby-split)")")
        CPU_Y+=("$(share "$(stage_share "$OUT/cli.cpu" "$(basename "$CLI" | cut -c1-15)")")")
        CPU_Z+=("$(share "$(stage_share "$OUT/cli.cpu" tallowby-write)")")
        printf '  cpu round %d/%d  bare %s s, default %s s: T %s, workers %s %%, split %s %%, in order %s %%, write %s %%\n' \
            "$round" "$REPS" "$bare_total" "$cli_total" "${CPU_T[-1]}" "${CPU_W[-1]}" "${CPU_X[-1]}" "${CPU_Y[-1]}" \
            "${CPU_Z[-1]}" >&2
    done
    W=$(median "${CPU_W[@]}")
    X=$(median "${CPU_X[@]}")
    Y=$(median "${CPU_Y[@]}")
    Z=$(median "${CPU_Z[@]}")
    T=$(median "${CPU_T[@]}")
    # Amdahl's law with the largest one-thread stage as the serial part.
    SERIAL=$(printf '%s\n' "$X" "$Y" "$Z" | sort -g | tail -n 1)
    A=$(awk -v s="$SERIAL" 'BEGIN { f = s / 100; printf "%.1f", 1 / (f + (1 - f) / 8) }')
    B=$(awk -v s="$SERIAL" 'BEGIN { f = s / 100; printf "%.1f", 1 / (f + (1 - f) / 16) }')
    CPU_LINE=$(printf 'parallel: CPU shares: workers %.1f %%, split %.1f %%, in order %.1f %%, write %.1f %%; total CPU %.2f x the bare parse'"'"'s; predicted speedup on 8 cores %s, on 16 cores %s' \
        "$W" "$X" "$Y" "$Z" "$T" "$A" "$B")
    CPU_SPREAD="(medians of $REPS pairs; T from $(printf '%s\n' "${CPU_T[@]}" | sort -g | head -n 1) to $(printf '%s\n' "${CPU_T[@]}" | sort -g | tail -n 1))"
    if ! awk -v t="$T" -v c="$TARGET_CPU" -v x="$X" -v y="$Y" -v z="$Z" -v m="$TARGET_SERIAL_SHARE" \
        'BEGIN { exit !(t <= c && x <= m && y <= m && z <= m) }'; then
        CPU_FAILED=1
    fi
fi

# ------------------------------------------------------------ report

echo
printf '%-22s %9s %9s %13s\n' run seconds MB/s "peak RSS MB"
for name in "${ORDER[@]}"; do
    bytes=$(stat -c %s "${INPUT[$name]}")
    printf '%-22s %9.3f %9.1f %13.1f\n' "$name" "${SECS[$name]}" \
        "$(awk -v b="$bytes" -v s="${SECS[$name]}" 'BEGIN { print (s > 0 ? b / 1048576 / s : 0) }')" \
        "${RSS_MB[$name]}"
done
echo "(MB = MiB; seconds = median of $REPS; peak RSS = highest of $REPS)"
echo

FAILED=0
# check_ratio CLI_RUN BARE_RUN TARGET
check_ratio() {
    local cli=$1 bare=$2 target=$3 ratio verdict round ratios=()
    if [[ -z ${SECS[$cli]:-} || -z ${SECS[$bare]:-} ]]; then
        return
    fi
    for ((round = 1; round <= REPS; round++)); do
        ratios+=("$(awk -v a="${ROUND_SECS[$cli,$round]}" -v b="${ROUND_SECS[$bare,$round]}" 'BEGIN { printf "%.3f", a / b }')")
    done
    ratio=$(median "${ratios[@]}")
    local low high
    low=$(printf '%s\n' "${ratios[@]}" | sort -g | head -n 1)
    high=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -n 1)
    if awk -v r="$ratio" -v t="$target" 'BEGIN { exit !(r <= t) }'; then
        verdict=PASS
    else
        verdict=FAIL
        FAILED=1
    fi
    printf '%-46s %7s  target <= %-5s %s  (%s pairs, %s-%s)\n' "$cli / $bare" "$ratio" "$target" "$verdict" \
        "$REPS" "$low" "$high"
}
check_ratio cli_content_t1 bare_content "$TARGET_PLAIN"
check_ratio cli_content_filter_t1 bare_content "$TARGET_FILTER"
check_ratio cli_structure_t1 bare_structure "$TARGET_PLAIN"
check_ratio cli_content bare_content "$TARGET_PARALLEL_CONTENT"
check_ratio cli_structure bare_structure "$TARGET_PARALLEL"
check_ratio cli_content_filter bare_content "$TARGET_PARALLEL"
check_ratio cli_dense_content_t1 bare_dense_content "$TARGET_PLAIN"
check_ratio cli_dense_structure_t1 bare_dense_structure "$TARGET_PLAIN"
check_ratio cli_dense_content bare_dense_content "$TARGET_PARALLEL_CONTENT"
check_ratio cli_dense_structure bare_dense_structure "$TARGET_PARALLEL"
check_ratio cli_content_1core cli_content_t1 "$TARGET_ONE_CORE"
check_ratio cli_content_gz cli_content "$TARGET_GZIP"
if [[ -n ${SECS[gui_content]:-} ]]; then check_ratio gui_content cli_content "$TARGET_GUI"; fi
check_ratio cli_content_repair_t1 cli_content_t1 "$TARGET_REPAIR"
check_ratio cli_content_repair cli_content "$TARGET_REPAIR"
check_ratio cli_content_db_t1 cli_content_t1 "$TARGET_DATABASE"
check_ratio cli_content_db cli_content "$TARGET_DATABASE"
if [[ -n ${SECS[cli_content]:-} && -n ${SECS[cli_content_t1]:-} ]]; then
    printf '%-46s %7s  (scaling from one thread to the default)\n' "cli_content_t1 / cli_content" \
        "$(awk -v x="${SECS[cli_content_t1]}" -v y="${SECS[cli_content]}" 'BEGIN { printf "%.3f", x / y }')"
fi
if [[ -n $OTHER_CLI ]]; then
    # For comparison only: no target.
    for pair in "other_content bare_content" "other_structure bare_structure"; do
        read -r a b <<<"$pair"
        [[ -n ${SECS[$a]:-} && -n ${SECS[$b]:-} ]] || continue
        printf '%-46s %7s  (%s)\n' "$a / $b" "$(awk -v x="${SECS[$a]}" -v y="${SECS[$b]}" 'BEGIN { printf "%.3f", x / y }')" \
            "$OTHER_CLI"
    done
fi

check_rss() {
    local name=$1 target=$2 verdict
    [[ -n ${RSS_MB[$name]:-} ]] || return 0
    if awk -v m="${RSS_MB[$name]}" -v t="$target" 'BEGIN { exit !(m < t) }'; then
        verdict=PASS
    else
        verdict=FAIL
        FAILED=1
    fi
    printf '%-46s %7s  target <  %s MB  %s\n' "peak RSS $name" "${RSS_MB[$name]}" "$target" "$verdict"
}
for name in cli_content_t1 cli_content_filter_t1 cli_structure_t1 cli_dense_content_t1 cli_dense_structure_t1 \
    cli_content_repair_t1 cli_content_db_t1; do
    check_rss "$name" "$TARGET_RSS_MB"
done
for name in cli_content cli_content_gz cli_content_filter cli_structure cli_content_1core cli_content_repair cli_content_db \
    cli_dense_content cli_dense_structure; do
    check_rss "$name" "$TARGET_RSS_PARALLEL_MB"
done

if [[ -n $CPU_LINE ]]; then
    echo
    echo "$CPU_LINE"
    if ((CPU_FAILED)); then
        echo "  $CPU_SPREAD; targets: total <= $TARGET_CPU, each one-thread stage <= $TARGET_SERIAL_SHARE %  FAIL"
        FAILED=1
    else
        echo "  $CPU_SPREAD; targets: total <= $TARGET_CPU, each one-thread stage <= $TARGET_SERIAL_SHARE %  PASS"
    fi
fi
if ((VIEWER_FAILED)); then
    echo "viewer goals (see above)                                 FAIL"
    FAILED=1
fi
if ((POSTGRES_FAILED)); then
    echo "PostgreSQL goals (see above)                             FAIL"
    FAILED=1
fi

echo
if ((FAILED)); then
    echo "RESULT: FAIL"
    exit 1
elif ((HAVE_CLI)); then
    echo "RESULT: PASS"
else
    echo "RESULT: baseline only ($CLI not built)"
fi
