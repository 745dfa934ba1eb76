#!/usr/bin/env bash
# The reminder file as its real client uses it: the first line of RICORDA.TXT, saved as
# a batch file and run by cmd.exe with build.exe on its way, rejoins the source.
# Usage: reminder_batch.sh WINDOWS_BIN_DIR POSIX_BIN_DIR
set -euo pipefail
windows_bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

head -c 300001 /dev/urandom > elenco.txt
wine "$windows_bin/split.exe" /quiet elenco.txt elenco.01 elenco.02 elenco.03
mv elenco.txt original.txt
head -n 1 RICORDA.TXT > rejoin.bat
grep -q $'^BUILD elenco.01 elenco.02 elenco.03 elenco.txt\r$' rejoin.bat

WINEPATH=$(winepath -w "$windows_bin") wine cmd.exe /c rejoin.bat > console.txt
cmp original.txt elenco.txt
grep -q "'elenco.txt'...creato." console.txt

# Names with blanks stand in quotes on the command line, the list path and the source
# too; the list lines keep them bare. Both forms run as batch files.
rm -f elenco.* RICORDA.TXT rejoin.bat console.txt
head -c 300001 /dev/urandom > "Tesi di laurea.doc"
wine "$windows_bin/split.exe" /quiet "Tesi di laurea.doc" "tesi 1.01" tesi.02
mv "Tesi di laurea.doc" original.doc
head -n 1 RICORDA.TXT > rejoin.bat
grep -q $'^BUILD "tesi 1.01" tesi.02 "Tesi di laurea.doc"\r$' rejoin.bat
WINEPATH=$(winepath -w "$windows_bin") wine cmd.exe /c rejoin.bat > console.txt
cmp original.doc "Tesi di laurea.doc"

rm -f "Tesi di laurea.doc" RICORDA.TXT rejoin.bat
cp original.doc "my source.doc"
printf '@split\r\npezzo uno\r\npezzo due\r\n@fine\r\n' > "my list.lst"
wine "$windows_bin/split.exe" /quiet "my source.doc" "@my list.lst"
rm "my source.doc"
head -n 1 RICORDA.TXT > rejoin.bat
grep -q $'^BUILD @"my list.lst" "my source.doc"\r$' rejoin.bat
grep -qx $'pezzo uno\r' RICORDA.TXT
WINEPATH=$(winepath -w "$windows_bin") wine cmd.exe /c rejoin.bat > console.txt
cmp original.doc "my source.doc"

# Names with characters that cmd.exe acts on outside quotes (& ^ ( , and a blank) stand
# in quotes: the batch file runs build alone, rejoins the source and leaves every other
# file as it was.
mkdir special
cd special
cp ../original.doc "R&D (1).src"
printf 'keep' > victim.txt
wine "$windows_bin/split.exe" /quiet "R&D (1).src" "p1&del,victim.txt" "a^b.02" "c(1).03" \
  "d,e.04" "f g.05"
rm "R&D (1).src"
head -n 1 RICORDA.TXT > rejoin.bat
grep -qxF $'BUILD "p1&del,victim.txt" "a^b.02" "c(1).03" "d,e.04" "f g.05" "R&D (1).src"\r' rejoin.bat
before=$(ls -A | LC_ALL=C sort)
WINEPATH=$(winepath -w "$windows_bin") wine cmd.exe /c rejoin.bat > ../console.txt
cmp ../original.doc "R&D (1).src"
[ "$(cat victim.txt)" = keep ]
after=$(ls -A | LC_ALL=C sort)
[ "$after" = "$(printf '%s\nR&D (1).src' "$before" | LC_ALL=C sort)" ]
grep -q "'R&D (1).src'...creato." ../console.txt
