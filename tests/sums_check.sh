#!/usr/bin/env bash
# RICORDA.SHA256 as other tools read it: `sha256sum -c --ignore-missing`, run in the
# pieces' folder, passes, and the file agrees line by line with sha256sum of each piece,
# named from that folder, and of the source, by its name alone; with the rejoined source
# put beside the pieces, `sha256sum -c` passes whole. A piece that went bad is found by it
# too, and by build, which names it. The system's OpenSSL configuration changes none of
# it.
# Usage: sums_check.sh SPLIT BUILD [FOLDER]; SPLIT and BUILD are commands, such as
# "wine split.exe"; the pieces go to FOLDER ("$d" unless given; "" for the current
# one, where Windows would need a backslash, which sha256sum reads as part of a name).
set -Eeuo pipefail
# A check that fails says where, since most of them (grep -q, test) print nothing.
trap 'echo "$0: line $LINENO: exit code $?: $BASH_COMMAND" >&2' ERR
read -r -a split <<<"$1"
read -r -a build <<<"$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The hash is the library's own, whatever the system's OpenSSL configuration says: here
# one that would leave no provider to hash with.
printf 'openssl_conf = init\n[init]\nproviders = list\n[list]\nnone = none\n[none]\nactivate = 1\n' \
  > broken.cnf
export OPENSSL_CONF=$work/broken.cnf
d=${3-stick/}
mkdir -p "./$d"
head -c 3000001 /dev/urandom > film.bin
"${split[@]}" /quiet /verifica film.bin ${d}film.01 ${d}film.02 ${d}film.03 </dev/null
(cd "./$d" && sha256sum -c --ignore-missing RICORDA.SHA256)
{ (cd "./$d" && sha256sum film.01 film.02 film.03) && sha256sum film.bin; } | sed 's/$/\r/' |
  cmp - ${d}RICORDA.SHA256
"${build[@]}" /quiet /verifica ${d}film.01 ${d}film.02 ${d}film.03 back.bin </dev/null
cmp back.bin film.bin
cp back.bin "./${d}film.bin"
(cd "./$d" && sha256sum -c RICORDA.SHA256)
rm "./${d}film.bin"

# One byte flipped in the second piece: both checks find it, and only it.
printf 'x' | dd of=${d}film.02 bs=1 seek=123456 conv=notrunc status=none
if (cd "./$d" && sha256sum -c --quiet --ignore-missing RICORDA.SHA256) > report.txt; then
  echo "sha256sum -c passed a bad piece" >&2
  exit 1
fi
grep -qx "film.02: FAILED" report.txt
test "$(wc -l < report.txt)" = 1
code=0
"${build[@]}" /q /verifica ${d}film.01 ${d}film.02 ${d}film.03 back.bin </dev/null \
  >/dev/null 2>errors.txt || code=$?
test "$code" = 15
grep -q "'${d}film.02' diverso dall'originale" errors.txt
test "$(grep -c 'W3' errors.txt)" = 1
