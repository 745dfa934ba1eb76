#!/usr/bin/env bash
# A checked join (build.exe /verifica) whose destination another program holds open
# without leave to delete it: the destination cannot be replaced, so it stays as it was,
# the joined file stays whole under its own name, which the text names, and the run ends
# with exit code 12. Once the file is let go, the same join replaces it.
# Usage: replace_held.sh WINDOWS_BIN_DIR
set -Eeuo pipefail
# A check that fails says where, since most of them (grep -q, test) print nothing.
trap 'echo "$0: line $LINENO: exit code $?: $BASH_COMMAND" >&2' ERR
windows_bin=$(cd "$1" && pwd)
work=$(mktemp -d)
holder=
cleanup() {
  if [ -n "$holder" ]; then
    exec 3>&- || true
    wait "$holder" || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

head -c 100000 /dev/urandom > src
wine "$windows_bin/split.exe" /quiet /verifica src p1 p2 </dev/null
rm RICORDA.TXT
mv src original
printf 'the destination, held open' > dest

# The holder reads its standard input from a FIFO that this script keeps open.
mkfifo hold
wine "$windows_bin/hold_open.exe" dest <hold >held 2>&1 &
holder=$!
exec 3>hold
for _ in $(seq 1 300); do
  grep -q held held && break
  sleep 0.1
done
grep -q held held

code=0
wine "$windows_bin/build.exe" /q /verifica p1 p2 dest </dev/null >out 2>err || code=$?
test "$code" = 12
printf 'the destination, held open' | cmp - dest
shopt -s nullglob
left=(build-*.tmp)
test "${#left[@]}" = 1
joined=${left[0]}
cmp original "$joined"
grep -qF "destfile non sostituito, il file unito" err
grep -qF "'$joined'... (E27)" err

# Let go, the file is replaced by the same join.
exec 3>&-
wait "$holder"
holder=
rm "$joined"
wine "$windows_bin/build.exe" /quiet /verifica p1 p2 dest </dev/null
cmp original dest
left=(build-*.tmp)
test "${#left[@]}" = 0
