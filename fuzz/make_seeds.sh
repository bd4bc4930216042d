#!/usr/bin/env bash
# Writes the seed corpora fuzz/corpus/<target>/ from our own material: slices
# of the sample dumps, small dumps from bench/gen_dump, the same documents in
# other encodings and byte orders, and a few hand-made oddities. Each seed
# starts with the option byte the targets read first (chunk size, split,
# filter, fields; see FuzzSupport.h and the targets).
#   fuzz/make_seeds.sh BUILD_DIR   (a normal build that has bench/gen_dump)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
gen=${1:?usage: make_seeds.sh BUILD_DIR}/bench/gen_dump
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# seed TARGET NAME OPTION_BYTE_HEX FILE
seed() {
  local out=$here/corpus/$1/$2
  { printf "\\x$3"; cat "$4"; } > "$out"
}

"$gen" --kind content --records 6 --seed 11 -o "$work/content.rdf" >/dev/null
"$gen" --kind structure --records 8 --seed 12 -o "$work/structure.rdf" >/dev/null
"$gen" --kind content --records 3 --seed 13 --gzip -o "$work/content-gz.rdf" >/dev/null
head -c 3000 "$root/samples/content.rdf.u8" > "$work/content-head.rdf"
head -c 3000 "$root/samples/structure.rdf.u8" > "$work/structure-head.rdf"

# The same small content dump in other encodings and byte orders.
small=$work/small.rdf
cat > "$small" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<RDF xmlns:r="http://www.w3.org/TR/RDF/" xmlns:d="http://purl.org/dc/elements/1.0/" xmlns="http://dmoz.org/rdf/">
<Topic r:id="Top/Arts/Music"><catid>42</catid><d:Title>Music</d:Title><narrow r:resource="Top/Arts/Music/Bands"/></Topic>
<ExternalPage about="http://example.org/?a=1&amp;b=2"><d:Title>Caf&#233; &amp; &lt;Bar&gt;</d:Title>
<d:Description>Tea	and&#9;cake
over two lines</d:Description><topic>Top/Arts/Music</topic></ExternalPage>
</RDF>
XML
for enc in UTF-16LE UTF-16BE UCS-4LE UCS-4BE; do
  sed "s/UTF-8/${enc%[LB]E}/" "$small" | iconv -f UTF-8 -t "$enc" > "$work/small-$enc.rdf"
done
{ printf '\xFF\xFE'; cat "$work/small-UTF-16LE.rdf"; } > "$work/small-bom16.rdf"
{ printf '\xEF\xBB\xBF'; cat "$small"; } > "$work/small-bom8.rdf"
sed 's/UTF-8/windows-1250/' "$small" | iconv -f UTF-8 -t WINDOWS-1250 > "$work/small-1250.rdf"
sed 's/UTF-8/ISO-8859-1/' "$small" | iconv -f UTF-8 -t ISO-8859-1 > "$work/small-latin1.rdf"
printf '\x00\x00\x3C\x00' > "$work/sig-2143"
printf '\x00\x3C\x00\x00' > "$work/sig-3412"

# Markup the dumps rarely use but a reader must survive.
cat > "$work/oddities.rdf" <<'XML'
<?xml version="1.0"?>
<!DOCTYPE RDF [ <!ENTITY amp2 "&amp;&amp;"> <!ENTITY co "Company"> ]>
<?tallowby note?>
<r:RDF xmlns:r="http://www.w3.org/TR/RDF/" xmlns:d="http://purl.org/dc/elements/1.0/">
<!-- a comment --><Topic r:id="Top/&co;s"><catid> 7 </catid><catid>x</catid><Title><![CDATA[<b>&co;</b>]]></Title></Topic>
<Topic/><ExternalPage/><ExternalPage about="u&#10;v&#9;w"><d:Title>&amp2;</d:Title><topic>Top</topic></ExternalPage>
</r:RDF>
XML

for t in content structure probe cli; do rm -f "$here/corpus/$t"/*; done
for t in content structure; do
  seed $t content 00 "$work/content.rdf"
  seed $t content-split-filter 36 "$work/content.rdf"
  seed $t structure 00 "$work/structure.rdf"
  seed $t structure-split-fields 45 "$work/structure.rdf"
  seed $t structure-filter-chunk 1a "$work/structure.rdf"
  seed $t content-gz 00 "$work/content-gz.rdf"
  seed $t content-head 01 "$work/content-head.rdf"
  seed $t structure-head 02 "$work/structure-head.rdf"
  seed $t oddities 85 "$work/oddities.rdf"
  seed $t bom8 00 "$work/small-bom8.rdf"
  seed $t bom16 03 "$work/small-bom16.rdf"
  seed $t 1250 02 "$work/small-1250.rdf"
  seed $t latin1 c0 "$work/small-latin1.rdf"
  for enc in UTF-16LE UTF-16BE UCS-4LE UCS-4BE; do seed $t "$enc" 01 "$work/small-$enc.rdf"; done
  seed $t sig-2143 00 "$work/sig-2143"
  seed $t sig-3412 00 "$work/sig-3412"
done
for f in content structure content-gz oddities small-1250 small-UTF-16LE small-UCS-4BE sig-2143 sig-3412; do
  src=$work/$f.rdf; [[ -e $src ]] || src=$work/$f
  seed probe "$f" 01 "$src"
  seed cli "$f" 00 "$src"
done
seed probe structure-head 00 "$work/structure-head.rdf"

# The repair target: well-formed documents that must come through the repair
# unchanged (references and a declaration longer than the repair judges, a
# DOCTYPE whose subset holds markup characters), beside damaged ones, whose
# mends the parser must reject without repair.
cat > "$work/long-names.rdf" <<XML
<?xml version="1.0"$(printf '%*s' 700 '')encoding="UTF-8"?>
<!DOCTYPE RDF [
<!-- ]> & ' --><?pi ]> & " ?>
<!ENTITY $(printf 'n%.0s' {1..300}) "&#38;amp;">
]>
<RDF xmlns:d="http://purl.org/dc/elements/1.0/">
<ExternalPage about="u&#$(printf '0%.0s' {1..300})65;"><d:Title>&$(printf 'n%.0s' {1..300});&#x10FFFF;</d:Title><topic>Top/A</topic></ExternalPage>
</RDF>
XML
printf '<?xml version="1.0"%*sencoding="ISO-8859-1"?>\n<RDF><Topic about="Top/Caf\xE9"/></RDF>\n' 900 '' \
  > "$work/long-latin1.rdf"
printf '<RDF>\r\n<Topic about="a&b">\x01\xE9 &#1; &</Topic>\r\n</RDF>\r\n' > "$work/damaged.rdf"
rm -f "$here/corpus/repair"/*
mkdir -p "$here/corpus/repair"
for f in content structure content-gz oddities small small-bom8 small-latin1 small-1250 small-UTF-16LE long-names \
  long-latin1 damaged; do
  seed repair "$f" 05 "$work/$f.rdf"
done
seed cli structure-as-structure 01 "$work/structure.rdf"
seed cli content-filter-fields-split 5a "$work/content.rdf"
seed cli structure-yes 21 "$work/structure-head.rdf"
du -sh "$here"/corpus/*
