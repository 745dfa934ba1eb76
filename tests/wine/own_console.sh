#!/usr/bin/env bash
# The Windows programs in a console of their own, as Explorer starts them: they wait for
# a key after their last text, and end with the code they earned. In a console shared
# with cmd.exe, or with their streams redirected, they never wait.
# Usage: own_console.sh WINDOWS_BIN_DIR
set -Eeuo pipefail
# A check that fails says where, since most of them (grep -q, test) print nothing.
trap 'echo "$0: line $LINENO: exit code $?: $BASH_COMMAND" >&2' ERR
windows_bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
launch="$windows_bin/launch_in_pseudo_console.exe"
request='Premere un tasto per chiudere la finestra...'

# Fails when a file shows the request.
without_request() {
  if grep -q "$request" "$@"; then
    echo "the request for a key in $*" >&2
    exit 1
  fi
}

# Runs command line $2 through the launcher in mode $1, and keeps what the console showed
# in shown.txt; fails, naming the code and what was shown, unless it ends with code $3
# (the launcher's own codes: 101, no wait in the key mode; 102, a wait elsewhere, or no end
# after the key).
expect_code() {
  local code=0
  wine "$launch" "$1" "$2" </dev/null >shown.txt 2>/dev/null || code=$?
  if [ "$code" != "$3" ]; then
    echo "$1: '$2' ended with code $code, not $3; the console showed:" >&2
    cat -v shown.txt >&2
    exit 1
  fi
}

head -c 3000 /dev/urandom > src
# A split: its texts, then the request; the key ends it with 0, and the files are whole.
expect_code key "$windows_bin/split.exe src p1 p2" 0
grep -q "RICORDA.TXT" shown.txt
grep -q "$request" shown.txt
cat p1 p2 | cmp - src
# The code of a failure is kept through the wait: a missing piece (4), a syntax error (2).
expect_code key "$windows_bin/build.exe p1 missing dest" 4
test ! -e dest
expect_code key "$windows_bin/split.exe /q src" 2
# Started with no argument, as a double-click does: the help, then the request, code 0;
# shared with cmd.exe, the syntax error it always was.
expect_code key "$windows_bin/split.exe" 0
grep -q 'opzioni:' shown.txt
grep -q '/verifica' shown.txt
grep -q "$request" shown.txt
test "$(grep -c 'premi un tasto' shown.txt)" = 0
expect_code key "$windows_bin/build.exe" 0
grep -q '/ricorda' shown.txt
grep -q "$request" shown.txt
expect_code none "cmd.exe /c $windows_bin/build.exe" 2
without_request shown.txt
# A join over a file that is there, without a question.
printf 'x' > dest
expect_code key "$windows_bin/build.exe /q p1 p2 dest" 0
cmp dest src

# The same console shared with cmd.exe: no request, no wait.
rm -f p1 p2 RICORDA.TXT
expect_code none "cmd.exe /c $windows_bin/split.exe src p1 p2" 0
grep -q "RICORDA.TXT" shown.txt
without_request shown.txt
cat p1 p2 | cmp - src
# Standard input and output on files: the texts in the file, no wait.
rm -f p1 p2 RICORDA.TXT
expect_code redirected "$windows_bin/split.exe src p1 p2" 0
grep -q "RICORDA.TXT" redirected.txt
without_request redirected.txt shown.txt
cat p1 p2 | cmp - src
