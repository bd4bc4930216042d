#!/usr/bin/env bash
# Benchmark: the content job straight into a PostgreSQL table against the
# same job into a text file, on a server of our own with the server's own
# settings for writes (fsync on, full-page writes on, synchronous commits:
# what a user's server has), reached through its Unix socket.
#
#   bench/postgres.sh [BUILD_DIR [WORK_DIR]]
#
# Settings from the environment: REPS (default 5) alternating pairs, PG_SIZE_MB
# (default 100) the size of the content dump, SEED (default 1); PG_LARGE_MB=N
# also loads one content dump of N MiB (2400 for a full dump's size) once and
# prints its time, rows and peak memory. The ratio is the median of the pairs'
# ratios, with their spread. Each round also times the server alone (psql
# loading the same rows and building the same indexes), the floor for the
# ratio on this machine. Exit status 0 when the target is met, 1 when
# not, 2 on a setup problem.
set -euo pipefail
export LC_ALL=C

BUILD_DIR=${1:-${BUILD_DIR:-build}}
WORK_DIR=${2:-${WORK_DIR:-/tmp/tallowby-bench}}
REPS=${REPS:-5}
PG_SIZE_MB=${PG_SIZE_MB:-100}
PG_LARGE_MB=${PG_LARGE_MB:-}
SEED=${SEED:-1}
readonly TARGET_POSTGRES=3.0 # into PostgreSQL against into text, default threads
readonly TARGET_RSS_MB=64

die() {
    echo "postgres.sh: $*" >&2
    exit 2
}
CLI=$BUILD_DIR/tallowby-cli
GEN=$BUILD_DIR/bench/gen_dump
[[ -x $CLI && -x $GEN ]] || die "build first: cmake --build $BUILD_DIR (tallowby-cli, bench/gen_dump)"
[[ -x /usr/bin/time ]] || die "GNU time is needed: apt-get install time"
command -v psql >/dev/null || die "psql not found: run scripts/deps.sh"

mkdir -p "$WORK_DIR"
dump=$WORK_DIR/content-${PG_SIZE_MB}mb-seed$SEED.rdf
if [[ ! -s $dump ]]; then
    "$GEN" --kind content --size-mb "$PG_SIZE_MB" --seed "$SEED" -o "$dump.part" >&2
    mv "$dump.part" "$dump"
fi

server=$(mktemp -d /tmp/tallowby-pgbench.XXXXXX)
out=$(mktemp -d "$WORK_DIR/pgout.XXXXXX")
cleanup() {
    bash "$(dirname "$0")/../scripts/pg-test-server.sh" stop "$server"
    rm -rf "$out"
}
trap cleanup EXIT
PG_DURABLE=1 bash "$(dirname "$0")/../scripts/pg-test-server.sh" start "$server" $$ || die "cannot start a PostgreSQL server"
psql -X -q -h "$server" -d postgres -c "CREATE DATABASE bench" >/dev/null
uri="postgresql:///bench?host=$server"
echo "dump: $dump ($(stat -c %s "$dump") bytes); server: PostgreSQL $(psql -X -At -h "$server" -d postgres -c 'SHOW server_version'), fsync $(psql -X -At -h "$server" -d postgres -c 'SHOW fsync')" >&2
cat "$dump" >/dev/null

# timed NAME ARGS...: runs tallowby-cli, prints "seconds peak_kb".
timed() {
    local t0 t1
    rm -f "$out"/*.txt "$out"/*.dat
    # What the run before left to write goes to disk first, untimed: the
    # text output's pages, the server's dirty buffers.
    psql -X -q -h "$server" -d postgres -c CHECKPOINT
    sync
    t0=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$out/time" "$CLI" --quiet "$@" >"$out/log" 2>&1 || {
        cat "$out/log" >&2
        exit 1
    }
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" -v k="$(tail -n 1 "$out/time")" 'BEGIN { printf "%.3f %d\n", b - a, k }'
}

median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) printf "%.3f", v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

job=(--type content --in "$dump")
# A server that has run for a while reuses its WAL files; a new one makes
# (and fills with zeros) a file for every 16 MB of WAL. One untimed load
# first, as the text runs get the dump into the page cache first.
timed "${job[@]}" --out "$uri" >/dev/null

# The server's own share, as a floor: the same rows, exported once, loaded by
# psql into a table of the same columns with the same two indexes, with
# nothing of ours running. No run of ours can beat it on this machine.
psql -X -q -h "$server" -d bench -c "\copy (SELECT * FROM links ORDER BY rowid) TO '$out/links.copy'"
server_alone() {
    local t0 t1
    psql -X -q -h "$server" -d postgres -c CHECKPOINT
    sync
    t0=$EPOCHREALTIME
    psql -X -q -v ON_ERROR_STOP=1 -h "$server" -d bench -c "SET client_min_messages = warning" -c BEGIN \
        -c "DROP TABLE IF EXISTS floor_links" -c "CREATE TABLE floor_links (LIKE links)" \
        -c "\copy floor_links FROM '$out/links.copy'" -c COMMIT \
        -c "ALTER TABLE floor_links ADD PRIMARY KEY (rowid)" -c "CREATE INDEX ON floor_links (category_id)" >&2 ||
        return 1
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}

ratios=()
floor_ratios=()
text_secs=()
pg_secs=()
floor_secs=()
peak=0
for ((round = 1; round <= REPS; round++)); do
    read -r t _ < <(timed "${job[@]}" --out "$out/links.txt")
    read -r p kb < <(timed "${job[@]}" --out "$uri")
    f=$(server_alone) || die "psql could not load the exported rows"
    ((kb > peak)) && peak=$kb
    text_secs+=("$t")
    pg_secs+=("$p")
    floor_secs+=("$f")
    ratios+=("$(awk -v a="$p" -v b="$t" 'BEGIN { printf "%.3f", a / b }')")
    floor_ratios+=("$(awk -v a="$f" -v b="$t" 'BEGIN { printf "%.3f", a / b }')")
    printf '  round %d/%d  text %7.3f s  postgres %7.3f s  %6.1f MB  server alone %7.3f s\n' "$round" "$REPS" \
        "$t" "$p" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$f" >&2
done
psql -X -q -h "$server" -d bench -c "DROP TABLE floor_links"
rows=$(psql -X -At -h "$server" -d bench -c 'SELECT count(*) FROM links')
ratio=$(median "${ratios[@]}")
low=$(printf '%s\n' "${ratios[@]}" | sort -g | head -n 1)
high=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -n 1)
floor_low=$(printf '%s\n' "${floor_ratios[@]}" | sort -g | head -n 1)
floor_high=$(printf '%s\n' "${floor_ratios[@]}" | sort -g | tail -n 1)
peak_mb=$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')
failed=0
verdict=PASS
awk -v r="$ratio" -v t="$TARGET_POSTGRES" 'BEGIN { exit !(r <= t) }' || { verdict=FAIL; failed=1; }
printf 'postgres: %s rows; text %s s, PostgreSQL %s s (medians of %s)\n' "$rows" "$(median "${text_secs[@]}")" \
    "$(median "${pg_secs[@]}")" "$REPS"
printf '%-46s %7s  target <= %-5s %s  (%s pairs, %s-%s)\n' "cli_content_postgres / cli_content" "$ratio" \
    "$TARGET_POSTGRES" "$verdict" "$REPS" "$low" "$high"
printf '%-46s %7s  (floor: psql loads the same rows and builds the same indexes; %s pairs, %s-%s)\n' \
    "server alone / cli_content" "$(median "${floor_ratios[@]}")" "$REPS" "$floor_low" "$floor_high"
verdict=PASS
awk -v m="$peak_mb" -v t="$TARGET_RSS_MB" 'BEGIN { exit !(m < t) }' || { verdict=FAIL; failed=1; }
printf '%-46s %7s  target <  %s MB  %s\n' "peak RSS cli_content_postgres" "$peak_mb" "$TARGET_RSS_MB" "$verdict"

if [[ -n $PG_LARGE_MB ]]; then
    large=$WORK_DIR/content-${PG_LARGE_MB}mb-seed$SEED.rdf
    if [[ ! -s $large ]]; then
        "$GEN" --kind content --size-mb "$PG_LARGE_MB" --seed "$SEED" -o "$large.part" >&2
        mv "$large.part" "$large"
    fi
    read -r secs kb < <(timed --type content --in "$large" --out "$uri")
    rows=$(psql -X -At -h "$server" -d bench -c 'SELECT count(*) FROM links')
    size=$(psql -X -At -h "$server" -d bench -c "SELECT pg_size_pretty(pg_total_relation_size('links'))")
    verdict=PASS
    awk -v k="$kb" -v t="$TARGET_RSS_MB" 'BEGIN { exit !(k / 1024 < t) }' || { verdict=FAIL; failed=1; }
    printf 'postgres large: %s (%s bytes): %s rows in %s s, table %s, peak RSS %.1f MB (target < %s MB) %s\n' \
        "$large" "$(stat -c %s "$large")" "$rows" "$secs" "$size" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" \
        "$TARGET_RSS_MB" "$verdict"
fi
exit $failed
