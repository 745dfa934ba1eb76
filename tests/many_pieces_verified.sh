#!/usr/bin/env bash
# A checked round trip of 10,000 pieces, where many pieces are in flight in the hash at
# once: split /verifica and build /verifica agree; pieces gone bad are each named in
# their place among the join's texts, with its output and errors in one stream, as a
# console shows them; the destination is left as it was. Without /verifica the same
# pieces join as they are.
# Usage: many_pieces_verified.sh SPLIT BUILD
set -Eeuo pipefail
# A check that fails says where, since most of them (grep -q, test) print nothing.
trap 'echo "$0: line $LINENO: exit code $?: $BASH_COMMAND" >&2' ERR
split=$(realpath "$1")
build=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

count=10000
head -c $((count * 100)) /dev/urandom > src
"$split" /quiet /verifica /dim=100 src m.00001 </dev/null
test "$(ls m.* | wc -l)" = $count
"$build" /quiet /verifica @RICORDA.TXT joined </dev/null
cmp joined src

# Bad pieces at the start, in the middle, and the last two; each one flipped in one byte.
bad=(1 4321 9999 10000)
for n in "${bad[@]}"; do
  name=$(printf 'm.%05d' "$n")
  byte=$(dd if="$name" bs=1 skip=7 count=1 status=none | od -An -tu1)
  # shellcheck disable=SC2059
  printf "\\$(printf %03o $((255 - byte)))" | dd of="$name" bs=1 seek=7 conv=notrunc status=none
done
cp src keep
code=0
"$build" /q /verifica @RICORDA.TXT keep > texts 2>&1 </dev/null || code=$?
test "$code" = 15
cmp keep src
test -z "$(ls | grep '^build-' || true)"

# The texts expected, piece by piece, in the order a run that waited for each piece
# would have printed them; every line ends in CR LF.
{
  for ((n = 1; n <= count; ++n)); do
    printf "unisco 'm.%05d'\n" "$n"
    if [[ " ${bad[*]} " == *" $n "* ]]; then
      printf -- "... 'm.%05d' diverso dall'originale: SHA-256 errato! (W3)\n\n" "$n"
    else
      printf 'O.K.\n\n'
    fi
  done
  printf '\aerrore: pezzi diversi dall'"'"'originale, il file unito non \x8a valido... (E25)\n'
} | sed 's/$/\r/' > expected
cmp texts expected

# Quiet: the bad pieces alone, in order.
code=0
"$build" /quiet /verifica @RICORDA.TXT keep > texts 2>&1 </dev/null || code=$?
test "$code" = 15
grep -c 'SHA-256 errato' texts | grep -qx 4
grep 'SHA-256 errato' texts | cut -c8-12 | tr '\n' ' ' | grep -qx '00001 04321 09999 10000 '
cmp keep src

# Without /verifica the pieces join as they are, bad ones too.
"$build" /quiet @RICORDA.TXT plain </dev/null
cat m.* | cmp - plain
