#!/usr/bin/env bash
# Checks of gen_dump's promises that other tests and the benchmark rely on:
# well-formed output, exact record counts, every <link> matched by its
# ExternalPage, byte-identical output for the same arguments, the size
# stop, and gzip output equal to the plain one.
#
#   gen_dump_selftest.sh GEN_DUMP BARE_PARSE
set -uo pipefail
export LC_ALL=C

GEN=${1:?usage: gen_dump_selftest.sh GEN_DUMP BARE_PARSE}
BARE=${2:?usage: gen_dump_selftest.sh GEN_DUMP BARE_PARSE}
source "$(dirname "$0")/selftest_lib.sh"

parses() { "$BARE" "$1" >/dev/null; }
gunzips_to() { gzip -dc "$1" | cmp -s - "$2"; }
links_match_pages() {
    diff <(sed -n 's/.*<link1\? r:resource="\([^"]*\)".*/\1/p' "$1" | sort) \
         <(sed -n 's/.*<ExternalPage about="\([^"]*\)".*/\1/p' "$1" | sort) >/dev/null
}

# Exact counts: ExternalPages for content, Topics for structure.
for n in 1 2 26 300 5000; do
    f=$TMP/c$n.rdf
    "$GEN" --kind content --records "$n" --seed 3 -o "$f" 2>/dev/null
    check "content $n parses" parses "$f"
    check "content $n pages" test "$(count '<ExternalPage ' "$f")" -eq "$n"
    check "content $n links match pages" links_match_pages "$f"
    f=$TMP/s$n.rdf
    "$GEN" --kind structure --records "$n" --seed 3 -o "$f" 2>/dev/null
    check "structure $n parses" parses "$f"
    check "structure $n topics" test "$(count '<Topic ' "$f")" -eq "$n"
done

# Same arguments, same bytes; another seed, other bytes.
"$GEN" --kind content --records 5000 --seed 3 -o "$TMP/again.rdf" 2>/dev/null
check "deterministic" cmp -s "$TMP/c5000.rdf" "$TMP/again.rdf"
"$GEN" --kind content --records 5000 --seed 4 -o "$TMP/other.rdf" 2>/dev/null
check "seed matters" differs "$TMP/c5000.rdf" "$TMP/other.rdf"

# --size-mb: past the target, by no more than a Topic block or so.
for kind in content structure; do
    f=$TMP/size-$kind.rdf
    "$GEN" --kind "$kind" --size-mb 3 -o "$f" 2>/dev/null
    bytes=$(stat -c %s "$f")
    check "$kind size-mb parses" parses "$f"
    check "$kind size-mb reaches 3 MiB" test "$bytes" -ge $((3 << 20))
    check "$kind size-mb stops soon after" test "$bytes" -le $(((3 << 20) + 65536))
    check "$kind size-mb ends the document" test "$(tail -n 1 "$f")" = "</RDF>"
done

"$GEN" --kind structure --records 5000 --seed 3 --gzip -o "$TMP/s.rdf.gz" 2>/dev/null
check "gzip equals plain" gunzips_to "$TMP/s.rdf.gz" "$TMP/s5000.rdf"
check "gzip parses" parses "$TMP/s.rdf.gz"

finish gen_dump
