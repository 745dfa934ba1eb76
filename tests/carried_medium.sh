#!/usr/bin/env bash
# Pieces that travel: a medium split into, then mounted elsewhere (its folder moved). From
# its folder `sha256sum -c --ignore-missing` and 7-Zip's hash test pass, and build
# /verifica joins it from there, and from elsewhere with other spellings of the same
# pieces; a piece in another place is named by E24. A reminder made with bare names from
# the pieces' folder is joined by build /ricorda from that folder, wherever it is. The
# names of /dim= sort in the pieces' order: `cat t.*` is the source.
# Usage: carried_medium.sh SPLIT BUILD
set -Eeuo pipefail
# A check that fails says where, since most of them (grep -q, test) print nothing.
trap 'echo "$0: line $LINENO: exit code $?: $BASH_COMMAND" >&2' ERR
split=$(realpath "$1")
build=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

head -c 300001 /dev/urandom > film.mkv
mkdir -p mnt/stick
"$split" /quiet /verifica /dim=100K film.mkv mnt/stick/film.mkv.001
# The sums file names the pieces from its own folder, the source by its name alone.
{ (cd mnt/stick && sha256sum film.mkv.001 film.mkv.002 film.mkv.003) && sha256sum film.mkv; } |
  sed 's/$/\r/' | cmp - mnt/stick/RICORDA.SHA256

# The medium mounted elsewhere.
mkdir media
mv mnt/stick media/usb
cd media/usb
sha256sum -c --ignore-missing RICORDA.SHA256
code=0
7zz t -thash RICORDA.SHA256 > 7z.txt 2>&1 || code=$?
# The source is not on the medium: 7-Zip counts it, and it alone, as an error.
test "$code" = 2
grep -q 'Sub items Errors: 1' 7z.txt
cp ../../film.mkv .
7zz t -thash RICORDA.SHA256 > 7z.txt
rm film.mkv 7z.txt
"$build" /quiet /verifica film.mkv.001 film.mkv.002 film.mkv.003 ../../back.mkv
cmp ../../back.mkv ../../film.mkv
cd ../..
rm back.mkv
"$build" /quiet /verifica ./media/usb/film.mkv.001 media//usb/film.mkv.002 \
  media/usb/../usb/film.mkv.003 back.mkv
cmp back.mkv film.mkv

# Another file in the second place: E24 names the piece given there.
cp media/usb/film.mkv.002 other.002
code=0
"$build" /q /verifica media/usb/film.mkv.001 other.002 media/usb/film.mkv.003 x.mkv \
  >/dev/null 2>errors.txt || code=$?
test "$code" = 2
grep -qF "other.002: "$'\a'"errore: RICORDA.SHA256 non elenca questi pezzi in quest'ordine... (E24)" \
  errors.txt
test ! -e x.mkv

# Split from the pieces' folder with bare names: the reminder serves from that folder.
mkdir stick2
(cd stick2 && "$split" /quiet /verifica /dim=100K ../film.mkv f.1)
mv stick2 media/sd
(cd media/sd && "$build" /quiet /ricorda ../../again.mkv)
cmp again.mkv film.mkv

# 171 pieces named from t.01: t.001 ... t.171, in the shell's order.
head -c 175104 /dev/urandom > tesi.pdf
mkdir thesis
(cd thesis && "$split" /quiet /dim=1K ../tesi.pdf t.01)
test -e thesis/t.001 && test -e thesis/t.171 && test ! -e thesis/t.01
cat thesis/t.* | cmp - tesi.pdf

# The help into a pipe and into a file: plain text on standard output, no key waited for.
"$split" --help </dev/null | grep -q '/dim=<misura>'
"$build" --help </dev/null > help.txt
grep -q '/ricorda' help.txt
grep -q '/verifica' help.txt
