#!/usr/bin/env bash
# Pieces that travel, for the Windows programs: a stick that was D: when split wrote its
# pieces and RICORDA.SHA256, and is E: when build.exe joins them with /verifica; build.exe
# /ricorda joins the pieces that split.exe cut from their folder with bare names.
# Usage: carried_medium.sh WINDOWS_BIN_DIR
set -Eeuo pipefail
# A check that fails says where, since most of them (grep -q, test) print nothing.
trap 'echo "$0: line $LINENO: exit code $?: $BASH_COMMAND" >&2' ERR
windows_bin=$(cd "$1" && pwd)
work=$(mktemp -d)
drives="$WINEPREFIX/dosdevices"
cleanup() {
  rm -f "$drives/x:" "$drives/y:"
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

head -c 300001 /dev/urandom > film.mkv
mkdir stick
# The stick as X: (letters no other test takes), its pieces named from the letter.
ln -s "$work/stick" "$drives/x:"
wine "$windows_bin/split.exe" /quiet /verifica /dim=100K film.mkv 'X:\film.mkv.001' </dev/null
{ (cd stick && sha256sum film.mkv.001 film.mkv.002 film.mkv.003) && sha256sum film.mkv; } |
  sed 's/$/\r/' | cmp - stick/RICORDA.SHA256
# Now it is Y:.
rm "$drives/x:"
ln -s "$work/stick" "$drives/y:"
wine "$windows_bin/build.exe" /quiet /verifica 'Y:\film.mkv.001' 'Y:\film.mkv.002' \
  'Y:\film.mkv.003' back.mkv </dev/null
cmp back.mkv film.mkv

# Split from the pieces' folder with bare names, a name that needs quotes among them;
# /ricorda joins them from that folder.
mkdir card
(cd card && wine "$windows_bin/split.exe" /quiet /verifica '..\film.mkv' "a b.01" 'c%d.02' \
  </dev/null)
(cd card && wine "$windows_bin/build.exe" /quiet /ricorda '..\again.mkv' </dev/null)
cmp again.mkv film.mkv
