#!/usr/bin/env bash
# The reminder file as its real client uses it: the first line of RICORDA.TXT, saved as
# a batch file and run by cmd.exe with build.exe on its way, rejoins the source.
# Usage: reminder_batch.sh WINDOWS_BIN_DIR POSIX_BIN_DIR
set -Eeuo pipefail
# A check that fails says where, since most of them (grep -q, test) print nothing.
trap 'echo "$0: line $LINENO: exit code $?: $BASH_COMMAND" >&2' ERR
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
cd ..

# Names with '%' in every position (alone, paired within a word, paired across words,
# beside & and ^): each stands in quotes with its '%' doubled, so that the batch file
# expands nothing away, runs build alone and rejoins the source.
# Runs the first line of RICORDA.TXT in folder $1 as a batch file; checks that the
# source $2 came back, the victim stayed, and nothing else was made.
rejoin_in() {
  (
    cd "$1"
    rm "$2"
    head -n 1 RICORDA.TXT > rejoin.bat
    before=$(ls -A | LC_ALL=C sort)
    WINEPATH=$(winepath -w "$windows_bin") wine cmd.exe /c rejoin.bat > ../console.txt 2>&1
    cmp ../original.doc "$2"
    [ "$(cat victim.txt)" = keep ]
    after=$(ls -A | LC_ALL=C sort)
    [ "$after" = "$(printf '%s\n%s' "$before" "$2" | LC_ALL=C sort)" ]
  )
}
mkdir percent
cp original.doc percent/src.txt
printf 'keep' > percent/victim.txt
(cd percent && wine "$windows_bin/split.exe" /quiet src.txt "a%b c.01" "x%y.02" \
  "&del victim.txt&.03" "%.04" "%%.05" "50%&^.06" "p%PATH%q.07")
grep -qxF $'BUILD "a%%b c.01" "x%%y.02" "&del victim.txt&.03" "%%.04" "%%%%.05" "50%%&^.06" "p%%PATH%%q.07" src.txt\r' percent/RICORDA.TXT
rejoin_in percent src.txt

# A campaign of such names, from a fixed seed: pieces of letters, blanks, '%', '&', '^'
# and "&del victim.txt&" in random order.
RANDOM=2926
alphabet=(a b c % % % '&' '^' ' ' 'del victim.txt' '&del victim.txt&' '!' '(' ')' ',' ';' '=')
for trial in $(seq 1 12); do
  dir="campaign$trial"
  mkdir "$dir"
  cp original.doc "$dir/src$trial.txt"
  printf 'keep' > "$dir/victim.txt"
  names=()
  for piece in 1 2 3; do
    name=""
    for part in 1 2 3 4; do
      name+=${alphabet[RANDOM % ${#alphabet[@]}]}
    done
    names+=("$name.$piece")
  done
  (cd "$dir" && wine "$windows_bin/split.exe" /quiet "src$trial.txt" "${names[@]}")
  rejoin_in "$dir" "src$trial.txt"
done

# Pieces sized with /dim=: the reminder names itself as the list, and its first line, run
# as a batch file, rejoins the source through that list.
mkdir sized
cp original.doc sized/source.doc
printf 'keep' > sized/victim.txt
(cd sized && wine "$windows_bin/split.exe" /quiet /dim=100k source.doc "parte 01")
grep -qxF $'BUILD @RICORDA.TXT source.doc\r' sized/RICORDA.TXT
[ -e "sized/parte 03" ] && [ ! -e "sized/parte 04" ]
rejoin_in sized source.doc
