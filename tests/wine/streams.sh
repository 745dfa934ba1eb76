#!/usr/bin/env bash
# Streams for the Windows programs: a file piped by cmd.exe's type into split.exe /dim= -,
# any bytes piped in from the shell, and build.exe joining into standard output (binary,
# no line-end translation) and reading "-", byte for byte; without /dim= the stream is
# refused.
# Usage: streams.sh WINDOWS_BIN_DIR
set -Eeuo pipefail
# A check that fails says where, since most of them (grep -q, test) print nothing.
trap 'echo "$0: line $LINENO: exit code $?: $BASH_COMMAND" >&2' ERR
windows_bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# cmd.exe finds the programs on WINEPATH.
WINEPATH=$(winepath -w "$windows_bin")
export WINEPATH

# cmd.exe's type, a text command, carries a text file (it stops at a NUL or a Ctrl-Z): CR
# LF line ends go through as they are. (Wine's cmd.exe hands the pipe over as a file,
# which is measured as one: its pieces share it out by the rule of /dim= for a file.)
head -c 60000 /dev/urandom | base64 | sed 's/$/\r/' > text.txt
wine cmd.exe /c "type text.txt | split.exe /quiet /dim=20K - t.001" </dev/null
cat t.0* | cmp - text.txt
grep -q '^BUILD @RICORDA.TXT -'$'\r''$' RICORDA.TXT
# Any byte from a pipe of the shell, and back out of build.exe into standard output.
{ printf 'a\nb\r\nc\x1a\x00d'; head -c 70000 /dev/urandom; } > data.bin
rm RICORDA.TXT
cat data.bin | wine "$windows_bin/split.exe" /quiet /dim=20K - p.001
test "$(stat -c %s p.001)" = 20480 && test -e p.004 && test ! -e p.005
cat p.001 p.002 p.003 p.004 | cmp - data.bin
wine "$windows_bin/build.exe" @RICORDA.TXT - </dev/null > out.bin 2> texts.txt
cmp out.bin data.bin
grep -q "unisco 'p.001'" texts.txt
cat data.bin | wine "$windows_bin/build.exe" /quiet p.001 - joined.bin
cat p.001 data.bin | cmp - joined.bin
code=0
cat data.bin | wine "$windows_bin/split.exe" /quiet - q1 q2 || code=$?
test "$code" = 2
test ! -e q1
