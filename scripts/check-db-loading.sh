#!/usr/bin/env bash
# Checks the README's commands for loading the text output into SQLite and
# PostgreSQL on a generated content dump: the row counts match, and the
# tables read back are the output line for line. Installs sqlite3 and a
# PostgreSQL server from Debian's packages when missing (run as root).
#
#   scripts/check-db-loading.sh [BUILD_DIR [RECORDS]]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
RECORDS=${2:-50000}

missing=()
for p in sqlite3 postgresql; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d /tmp/tallowby-dbload.XXXXXX)
chmod 1777 "$work" # the database server writes its log and socket here
pgdata=$work/pg
cleanup() {
    if [[ -f $pgdata/postmaster.pid ]]; then su postgres -c "$(ls -d /usr/lib/postgresql/*/bin | tail -1)/pg_ctl -D $pgdata -m fast stop" >/dev/null || true; fi
    [[ -n ${KEEP:-} ]] || rm -rf "$work"
}
trap cleanup EXIT

"$BUILD_DIR/bench/gen_dump" --kind content --records "$RECORDS" --seed 3 -o "$work/content.rdf.u8"
(cd "$work" && "$OLDPWD/$BUILD_DIR/tallowby-cli" --quiet --type content --in content.rdf.u8 --out links.txt >/dev/null)
lines=$(wc -l <"$work/links.txt")
echo "links.txt: $lines lines"

# ---- SQLite, exactly as the README shows it
(cd "$work" && sqlite3 dmoz.sqlite <<'SQL'
CREATE TABLE links (link_id INTEGER, category_id INTEGER, category_path TEXT,
                    title TEXT, url TEXT, description TEXT);
.mode ascii
.separator "\t" "\n"
.import "|sed 's/\r$//' links.txt" links
SQL
)
sqlite_rows=$(sqlite3 "$work/dmoz.sqlite" 'SELECT count(*) FROM links')
sqlite3 -batch -noheader -separator $'\t' -newline $'\r\n' "$work/dmoz.sqlite" 'SELECT * FROM links ORDER BY rowid' >"$work/sqlite.back"
cmp -s "$work/sqlite.back" "$work/links.txt" && sqlite_same=yes || sqlite_same=no
echo "sqlite3: $sqlite_rows rows, read back identical: $sqlite_same"

# ---- PostgreSQL, exactly as the README shows it
bin=$(ls -d /usr/lib/postgresql/*/bin | tail -1)
mkdir "$pgdata" && chown postgres "$pgdata"
su postgres -c "$bin/initdb -D $pgdata -A trust -E UTF8" >/dev/null
su postgres -c "$bin/pg_ctl -D $pgdata -o '-k $work -p 54329 -c listen_addresses=' -l $work/pg.log start" >/dev/null
export PGHOST=$work PGPORT=54329 PGUSER=postgres
until psql -d postgres -qc 'SELECT 1' >/dev/null 2>&1; do sleep 0.2; done
(cd "$work" && psql -d postgres -v ON_ERROR_STOP=1 -q <<'SQL'
CREATE TABLE links (link_id bigint, category_id bigint, category_path text,
                    title text, url text, description text);
\copy links FROM PROGRAM 'sed -e ''s/\r$//'' -e ''s/\\/\\\\/g'' -e ''s/\r/\\r/g'' links.txt' (FORMAT text)
SQL
)
pg_rows=$(psql -d postgres -Atc 'SELECT count(*) FROM links')
psql -d postgres -Atc "COPY (SELECT * FROM links ORDER BY link_id) TO STDOUT (FORMAT csv, DELIMITER E'\t', QUOTE E'\x01')" |
    sed 's/$/\r/' >"$work/pg.back"
cmp -s "$work/pg.back" "$work/links.txt" && pg_same=yes || pg_same=no
echo "PostgreSQL: $pg_rows rows, read back identical: $pg_same"

[[ $sqlite_rows == "$lines" && $pg_rows == "$lines" && $sqlite_same == yes && $pg_same == yes ]]
