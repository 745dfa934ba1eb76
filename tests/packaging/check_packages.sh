#!/usr/bin/env bash
# The packages, each unpacked in a fresh folder and used for a round trip: the .tar.gz
# and the .deb of the release preset, the ZIP of the windows preset (its programs under
# Wine). The .deb is inspected with dpkg-deb and lintian and, as root, installed into a
# scratch root. The POSIX packages hold stripped programs, the manual pages (linted with
# mandoc), the changelog and the copyright file; the build tree keeps its debug
# information.
#
#   check_packages.sh RELEASE_DIR WINDOWS_DIR WINEPREFIX
set -Eeuo pipefail
# A check that fails says where, since most of them (grep -q, test) print nothing.
trap 'echo "$0: line $LINENO: exit code $?: $BASH_COMMAND" >&2' ERR

release=$(cd "$1" && pwd) windows=$(cd "$2" && pwd)
export WINEPREFIX=$(cd "$3" && pwd) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

one() {
  local found=("$@")
  [ ${#found[@]} = 1 ] && [ -f "${found[0]}" ] || fail "expected one package: ${found[*]}"
  echo "${found[0]}"
}

# Splits a source into three pieces with SPLIT, rejoins them with BUILD as the reminder
# says, and compares; both are commands, run in a fresh folder.
round_trip() {
  local split=$1 build=$2 folder
  folder=$(mktemp -d "$work/trip.XXXX")
  (
    cd "$folder"
    head -c 1000001 /dev/urandom > source
    $split source p1 p2 p3 > split.out
    [ "$(cat RICORDA.TXT)" = "BUILD p1 p2 p3 source"$'\r' ] || fail "reminder: $(cat RICORDA.TXT)"
    mv source original
    $build p1 p2 p3 source > build.out
    cmp original source || fail "round trip with $split"
    grep -q "'source'...creato." build.out || fail "build's last line"
  )
  echo "round trip: $split, $build"
}

tarball=$(one "$release"/split-build-*-Linux.tar.gz)
deb=$(one "$release"/split-build_*.deb)
zip=$(one "$windows"/split-build-*-win64.zip)

# The .tar.gz.
mkdir "$work/tgz"
tar -xzf "$tarball" -C "$work/tgz"
bin=$(echo "$work"/tgz/split-build-*/bin)
round_trip "$bin/it-split" "$bin/it-build"

# What both POSIX packages hold beside the programs, under the folder they unpack to.
posix_contents() {
  local top=$1 program page rendered
  for program in it-split it-build; do
    file "$top/bin/$program" | grep -q ', stripped' || fail "$top/bin/$program is not stripped"
    page="$top/share/man/man1/$program.1.gz"
    [ -f "$page" ] || fail "no manual page $page"
    zcat "$page" | mandoc -Tlint -W warning || fail "mandoc finds fault with $page"
    # Read whole before the look: grep -q would stop at the first match and, under
    # pipefail, fail the writers it leaves behind.
    rendered=$(zcat "$page" | mandoc -Tascii | sed "s/.\x08//g")
    grep -q "^NOME" <<< "$rendered" || fail "$page shows no NOME"
  done
  for text in copyright changelog.gz README.md; do
    [ -f "$top/share/doc/split-build/$text" ] || fail "no $text in $top/share/doc/split-build"
  done
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$top/share/doc/split-build/copyright" || fail "copyright is not machine-readable"
}
posix_contents "$(echo "$work"/tgz/split-build-*)"
file "$release/bin/split" | grep -q 'with debug_info, not stripped' ||
  fail "the build tree lost its debug information: $(file "$release/bin/split")"

# The .deb: what it holds and needs.
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
depends=$(dpkg-deb --field "$deb" Depends)
[[ $depends =~ ^libssl3\ \(\>=\ [^\)]*\),\ libc6\ \(\>=\ [^\)]*\)$ ]] ||
  fail "depends on more than the C library and libcrypto: $depends"
# libcrypto is opened only for /verifica: no program links it, and each declares it in
# its .note.dlopen note.
for program in "$release"/bin/split "$release"/bin/build; do
  # Each output is taken whole before it is searched: grep -q stops reading at its match,
  # and under pipefail the writer's broken pipe would fail the check.
  libraries=$(ldd "$program")
  # readelf ends with 1 on a note type it does not know, which this one is to it.
  notes=$(readelf --notes "$program" || true)
  strings=$(readelf --string-dump=.note.dlopen "$program")
  ! grep -q libcrypto <<<"$libraries" || fail "$program links libcrypto"
  grep -q 'FDO .*0x407c0c0a' <<<"$notes" &&
    grep -q '"soname":\["libcrypto.so.3"\]' <<<"$strings" ||
    fail "$program has no .note.dlopen for libcrypto"
done
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\.||' | sort)
expected=$(printf '%s\n' /usr/bin/it-build /usr/bin/it-split /usr/share/doc/split-build/README.md \
  /usr/share/doc/split-build/changelog.gz /usr/share/doc/split-build/copyright \
  /usr/share/man/man1/it-build.1.gz /usr/share/man/man1/it-split.1.gz | sort)
[ "$files" = "$expected" ] || fail "files of the .deb: $files"
# It installs beside coreutils: no file of it belongs to another package of this system
# (split-build itself may be installed here).
for file in $files; do
  owners=$(dpkg -S "$file" 2>/dev/null | sed 's/: .*//' | tr ', ' '\n\n' | grep -v -x -e split-build -e '' || true)
  if [ -n "$owners" ]; then
    fail "$file belongs to $owners"
  fi
done
root="$work/root"
if [ "$(id -u)" = 0 ]; then
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  # The scratch root has no C library package; the programs use this system's.
  dpkg --root="$root" --force-depends -i "$deb"
  dpkg --root="$root" -L split-build
else
  dpkg -x "$deb" "$root"
fi
round_trip "$root/usr/bin/it-split" "$root/usr/bin/it-build"
posix_contents "$root/usr"
# Debian's own checks: no error and no warning; tags of the level "info" are only shown.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian finds errors in $deb"

# The ZIP: the two programs and a text with CR LF line ends.
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
folder=$(echo "$work"/zip/split-build-*-win64)
[ "$(cd "$folder" && ls | sort | tr '\n' ' ')" = "LEGGIMI.TXT build.exe split.exe " ] ||
  fail "files of the ZIP: $(ls "$folder")"
[ "$(grep -c $'\r$' "$folder/LEGGIMI.TXT")" = "$(wc -l < "$folder/LEGGIMI.TXT")" ] ||
  fail "LEGGIMI.TXT has lines without CR LF"
round_trip "wine $folder/split.exe" "wine $folder/build.exe"
wineserver -k || true
echo "packages: all passed"
