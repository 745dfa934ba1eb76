#!/usr/bin/env bash
# A Windows build joins what a POSIX build split, and the other way round, byte for byte;
# both builds cut the same pieces and write the same reminder file.
# Usage: cross_platform.sh WINDOWS_BIN_DIR POSIX_BIN_DIR
set -Eeuo pipefail
# A check that fails says where, since most of them (grep -q, test) print nothing.
trap 'echo "$0: line $LINENO: exit code $?: $BASH_COMMAND" >&2' ERR
windows_bin=$1
posix_bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir by.posix by.windows
head -c 1048577 /dev/urandom > source

(cd by.posix && "$posix_bin/split" /quiet ../source p.1 p.2 p.3 p.4)
(cd by.windows && wine "$windows_bin/split.exe" /quiet buf=1024 ../source p.1 p.2 p.3 p.4)
for name in p.1 p.2 p.3 p.4 RICORDA.TXT; do
  cmp "by.posix/$name" "by.windows/$name"
done

(cd by.posix && wine "$windows_bin/build.exe" /quiet p.1 p.2 p.3 p.4 joined)
cmp source by.posix/joined
(cd by.windows && "$posix_bin/build" /quiet buf=56001 p.1 p.2 p.3 p.4 joined)
cmp source by.windows/joined
