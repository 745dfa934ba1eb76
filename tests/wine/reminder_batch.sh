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
