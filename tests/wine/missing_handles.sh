#!/usr/bin/env bash
# The Windows programs started without standard handles, or with a value that is no
# handle of theirs: the texts are skipped, the runs end with the codes they earn, and the
# files hold their bytes and nothing else.
# Usage: missing_handles.sh WINDOWS_BIN_DIR
set -Eeuo pipefail
# A check that fails says where, since most of them (grep -q, test) print nothing.
trap 'echo "$0: line $LINENO: exit code $?: $BASH_COMMAND" >&2' ERR
windows_bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
launch="$windows_bin/launch_with_handle.exe"

# Runs command line $2 through the launcher with the handles set to $1; fails, naming
# both and the code, unless it ends with code $3.
expect_code() {
  local code=0
  wine "$launch" "$1" "$2" </dev/null >/dev/null 2>&1 || code=$?
  if [ "$code" != "$3" ]; then
    echo "handles $1: '$2' ended with code $code, not $3" >&2
    exit 1
  fi
}

head -c 3000 /dev/urandom > src
printf 'xyz' > a
for value in 0 24 1234; do
  rm -f p1 p2 RICORDA.TXT dest
  # A repeated option draws a warning; the run goes on to its end.
  expect_code $value "$windows_bin/split.exe /q /q src p1 p2" 0
  head -c 1500 src | cmp - p1
  cat p1 p2 | cmp - src
  printf 'BUILD p1 p2 src\r\n' | cmp - RICORDA.TXT
  # A missing piece: the message is skipped, and the destination is not made.
  expect_code $value "$windows_bin/build.exe a missing dest" 4
  test ! -e dest
  # A join: its lines are skipped, the destination holds the pieces and nothing else.
  expect_code $value "$windows_bin/build.exe a a dest" 0
  printf 'xyzxyz' | cmp - dest
done
