#!/usr/bin/env bash
# A command-line word that is no valid UTF-16 (a lone surrogate) is refused before
# anything is opened: turned into U+FFFD it would name another file, here a decoy.
# Usage: lone_surrogate.sh WINDOWS_BIN_DIR
set -Eeuo pipefail
# A check that fails says where, since most of them (grep -q, test) print nothing.
trap 'echo "$0: line $LINENO: exit code $?: $BASH_COMMAND" >&2' ERR
windows_bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
launch="$windows_bin/launch_wide.exe"

# U+FFFD in UTF-8, the name a lone surrogate would have become.
printf 'decoy bytes' > "X$(printf '\xef\xbf\xbd').bin"
printf 'abcdef' > a
split_exe=$(winepath -w "$windows_bin/split.exe")
build_exe=$(winepath -w "$windows_bin/build.exe")

code=0
wine "$launch" "\"$split_exe\" X\\uD800.bin q1 q2" > out.txt 2> err.txt || code=$?
test "$code" = 2
grep -q 'errore: nome non valido nella linea di comando... (E27)' err.txt
test ! -e q1 && test ! -e q2 && test ! -e RICORDA.TXT

code=0
wine "$launch" "\"$build_exe\" a a d\\uDC00st" > out.txt 2> err.txt || code=$?
test "$code" = 2
grep -q 'errore: nome non valido nella linea di comando... (E21)' err.txt
[ "$(ls -A | LC_ALL=C sort)" = "$(printf '%s\n' X$'\xef\xbf\xbd'.bin a err.txt out.txt | LC_ALL=C sort)" ]

# A valid pair of surrogates is a character like any other.
code=0
wine "$launch" "\"$split_exe\" /quiet a \\uD83D\\uDE00.01 \\uD83D\\uDE00.02" > out.txt 2> err.txt || code=$?
test "$code" = 0
test "$(cat $'\xf0\x9f\x98\x80.01')" = abc
test "$(cat $'\xf0\x9f\x98\x80.02')" = def
[ "$(cat "X$(printf '\xef\xbf\xbd').bin")" = 'decoy bytes' ]
