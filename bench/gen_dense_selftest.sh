#!/usr/bin/env bash
# Checks of gen_dense's promises that the benchmark relies on: well-formed
# output (xmllint), exact record counts, every <link> followed by its own
# ExternalPage, byte-identical output for the same arguments, the size
# stop, gzip equal to plain, usage errors, and the dense shape itself (the
# reason this generator exists next to gen_dump).
#
#   gen_dense_selftest.sh GEN_DENSE
#
# Exit status 77 (a skip for ctest) when xmllint is not installed.
set -uo pipefail
export LC_ALL=C

GEN=${1:?usage: gen_dense_selftest.sh GEN_DENSE}
if ! command -v xmllint >/dev/null; then
    echo "gen_dense selftest: SKIP, xmllint not found (apt-get install libxml2-utils)" >&2
    exit 77
fi
source "$(dirname "$0")/selftest_lib.sh"

well_formed() { xmllint --noout "$1" 2>/dev/null; }
between() { awk -v x="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(x >= lo && x <= hi) }'; }

# Within each Topic group: the Topic's links (link1 first), then exactly
# one ExternalPage per link in the same order, whose <topic> is the
# Topic's id and which has <priority> exactly when it came from link1.
groups_consistent() {
    awk '
        function fail(why) { print "  line " NR ": " why > "/dev/stderr"; bad = 1; exit }
        BEGIN { next_page = 1 }
        /<Topic r:id="/ {
            if (next_page <= n) fail("Topic before all pages of the last one")
            match($0, /r:id="[^"]*"/); id = substr($0, RSTART + 6, RLENGTH - 7)
            n = 0; next_page = 1; seen_link = 0
        }
        /<link1? r:resource="/ {
            match($0, /r:resource="[^"]*"/); url[++n] = substr($0, RSTART + 12, RLENGTH - 13)
            one = ($0 ~ /<link1 /)
            if (!one) seen_link = 1; else if (seen_link) fail("link1 after link")
            prio[n] = one
        }
        /<ExternalPage about="/ {
            match($0, /about="[^"]*"/); u = substr($0, RSTART + 7, RLENGTH - 8)
            if (next_page > n || u != url[next_page]) fail("page " u " not the next link")
            has_prio = 0
        }
        /<priority>1<\/priority>/ { has_prio = 1 }
        /<topic>/ {
            if ($0 != "    <topic>" id "</topic>") fail("page under the wrong topic")
            if (has_prio != prio[next_page]) fail("priority does not match link1")
            next_page++
        }
        END { if (!bad && next_page <= n) { print "  pages missing at the end" > "/dev/stderr"; bad = 1 }
              exit bad }' "$1"
}

# Exact counts: ExternalPages for content, Topics for structure.
for n in 1 37 3000; do
    f=$TMP/c$n.rdf
    "$GEN" --kind content --records "$n" --seed 3 -o "$f" 2>/dev/null
    check "content $n well-formed" well_formed "$f"
    check "content $n pages" test "$(count '<ExternalPage ' "$f")" -eq "$n"
    check "content $n groups consistent" groups_consistent "$f"
    f=$TMP/s$n.rdf
    "$GEN" --kind structure --records "$n" --seed 3 -o "$f" 2>/dev/null
    check "structure $n well-formed" well_formed "$f"
    check "structure $n topics" test "$(count '<Topic ' "$f")" -eq "$n"
done

# Same arguments, same bytes; another seed, other bytes.
for kind in content structure; do
    f=$TMP/${kind:0:1}3000.rdf
    "$GEN" --kind "$kind" --records 3000 --seed 3 -o "$TMP/again.rdf" 2>/dev/null
    check "$kind deterministic" cmp -s "$f" "$TMP/again.rdf"
    "$GEN" --kind "$kind" --records 3000 --seed 4 -o "$TMP/other.rdf" 2>/dev/null
    check "$kind seed matters" differs "$f" "$TMP/other.rdf"
done

# --size-mb: past the target, by no more than a record group or so; then
# the shape on these 2 MiB files.
for kind in content structure; do
    f=$TMP/size-$kind.rdf
    "$GEN" --kind "$kind" --size-mb 2 -o "$f" 2>/dev/null
    bytes=$(stat -c %s "$f")
    check "$kind size-mb well-formed" well_formed "$f"
    check "$kind size-mb reaches 2 MiB" test "$bytes" -ge $((2 << 20))
    check "$kind size-mb stops soon after" test "$bytes" -le $(((2 << 20) + 16384))
    check "$kind size-mb ends the document" test "$(tail -n 1 "$f")" = "</RDF>"
    # Markup density: start tags per KiB. gen_dump's dumps have about 11
    # (content) and 15 (structure); these must stay clearly above.
    tags=$(grep -o '<[A-Za-z]' "$f" | wc -l)
    floor=$([[ $kind == content ]] && echo 14 || echo 16)
    check "$kind markup-dense" test $((tags * 1024 / bytes)) -ge "$floor"
    # Paths 2 to 9 components below the root, English top level only.
    depths=$(sed -n 's/^  <Topic r:id="\(Top\/[^"]*\)">$/\1/p' "$f" | awk -F/ '
        { if (NF < lo || !lo) lo = NF; if (NF > hi) hi = NF } END { print lo, hi }')
    check "$kind paths 2 to 9 deep ($depths)" test "$depths" = "2 9"
    check "$kind no Top/World" test "$(count '"Top/World' "$f")" -eq 0
done
c=$TMP/size-content.rdf
s=$TMP/size-structure.rdf
topics=$(count '<Topic ' "$c")
linkless=$(awk '/<Topic /{ t = 1 } /<link/{ t = 0 } /<\/Topic>/{ n += t } END { print n }' "$c")
check "about 40 % of content Topics without links" between $((linkless * 100 / topics)) 30 50
refs=$(grep -cE '^    <(narrow[12]?|letterbar|symbolic[12]?|related|altlang1?|editor|newsGroup) ' "$s")
check "8 to 15 references a structure Topic" between $((refs * 10 / $(count '<Topic ' "$s"))) 80 150
# The forms a reader must handle, each present: both ways of writing an
# empty reference, escaped HTML, a query string's &amp;, other entities.
for pattern in '<narrow r:resource="[^"]*"></narrow>' '<editor r:resource="[^"]*"/>' \
    '&lt;a href=&quot;[^&]*&quot;&gt;' '<Alias r:id=' '<Target r:resource=' '<lastUpdate>'; do
    check "structure has $pattern" grep -q -- "$pattern" "$s"
done
for pattern in '<link1 ' '<priority>1</priority>' 'about="[^"]*?id=[0-9]*&amp;' '&quot;' '&apos;' \
    '&lt;' '&gt;' '<d:Title>[^<]*&amp;'; do
    check "content has $pattern" grep -q -- "$pattern" "$c"
done

"$GEN" --kind structure --records 3000 --seed 3 --gzip -o "$TMP/s.rdf.gz" 2>/dev/null
check "gzip equals plain" cmp -s <(gzip -dc "$TMP/s.rdf.gz") "$TMP/s3000.rdf"

# Usage errors: exit status 2 and a message.
while IFS= read -r args; do
    status=0
    # shellcheck disable=SC2086  # the arguments are meant to split
    "$GEN" $args >/dev/null 2>"$TMP/err" || status=$?
    check "usage error ($args)" test "$status" -eq 2 -a -s "$TMP/err"
done <<EOF
--records 5 -o $TMP/x.rdf
--kind links --records 5 -o $TMP/x.rdf
--kind content -o $TMP/x.rdf
--kind content --records 5 --size-mb 1 -o $TMP/x.rdf
--kind content --records 0 -o $TMP/x.rdf
--kind content --records 5x -o $TMP/x.rdf
--kind content --records 5
--kind content --records 5 -o $TMP/x.rdf --frobnicate
EOF

finish gen_dense
