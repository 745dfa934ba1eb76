#!/usr/bin/env bash
# What `cmake --install` leaves, and its warning about names that another program on
# PATH has too.
#
#   install_test.sh layout BINARY_DIR      installs the configured build into a scratch
#                                          prefix: the programs under their default
#                                          names in bin/, the README in share/doc/
#   install_test.sh shadowing SOURCE_DIR   the warning, with a fake program on PATH
#   install_test.sh recipe BINARY_DIR SOURCE_DIR
#                                          the reminder's first line joined by the
#                                          installed it-build /ricorda, on names a shell
#                                          would act on, nothing of which may run; the
#                                          README and the manual pages give that command
set -euo pipefail

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

case "$1" in
layout)
  cmake --install "$2" --prefix "$scratch/prefix" > "$scratch/log" 2>&1 || {
    cat "$scratch/log"
    fail "cmake --install"
  }
  # The default names do not shadow the system's split.
  for name in it-split it-build; do
    [ -x "$scratch/prefix/bin/$name" ] || fail "bin/$name not installed"
  done
  for name in split build; do
    [ ! -e "$scratch/prefix/bin/$name" ] || fail "bin/$name installed under the system's name"
  done
  grep -q '^## Exit codes' "$scratch/prefix/share/doc/split-build/README.md" ||
    fail "README with its exit codes not in share/doc/split-build"
  for name in it-split it-build; do
    zcat "$scratch/prefix/share/man/man1/$name.1.gz" | grep -q "^\.SH NOME" ||
      fail "manual page of $name not in share/man/man1"
  done
  # The installed programs work.
  cd "$scratch"
  head -c 100001 /dev/urandom > source
  prefix/bin/it-split /quiet source p1 p2 p3
  [ "$(cat RICORDA.TXT)" = "BUILD p1 p2 p3 source"$'\r' ] || fail "reminder: $(cat RICORDA.TXT)"
  prefix/bin/it-build /quiet p1 p2 p3 joined
  cmp source joined || fail "round trip"
  ;;
shadowing)
  script="$2/cmake/warn_shadowed_names.cmake"
  mkdir -p "$scratch/other" "$scratch/bin"
  printf '#!/bin/sh\n' > "$scratch/other/split"
  chmod +x "$scratch/other/split"
  # A name another program has: one warning that names it.
  PATH="$scratch/bin:$scratch/other:$PATH" cmake -DNAMES="split;it-build" \
    -DBIN_DIR="$scratch/bin" -P "$script" > "$scratch/out" 2>&1
  [ "$(grep -c 'CMake Warning' "$scratch/out")" = 1 ] || { cat "$scratch/out"; fail "one warning"; }
  # CMake wraps the text of a warning: compared with its lines joined.
  tr -s ' \n' '  ' < "$scratch/out" |
    grep -q "split installed in $scratch/bin has the name of $scratch/other/split: " ||
    { cat "$scratch/out"; fail "warning text"; }
  # The installed program itself on PATH, and names no one else has: no warning.
  cp "$scratch/other/split" "$scratch/bin/it-split"
  PATH="$scratch/bin:$PATH" cmake -DNAMES="it-split;it-build" -DBIN_DIR="$scratch/bin" \
    -P "$script" > "$scratch/out" 2>&1
  [ ! -s "$scratch/out" ] || { cat "$scratch/out"; fail "a warning for names no one else has"; }
  ;;
recipe)
  cmake --install "$2" --prefix "$scratch/prefix" > "$scratch/log" 2>&1 || {
    cat "$scratch/log"
    fail "cmake --install"
  }
  # The README and both manual pages give the command, and no shell recipe any more.
  grep -q 'it-build /ricorda' "$3/README.md" || fail "the README's command"
  for page in split build; do
    grep -q '@BUILD@ /ricorda' "$3/packaging/man/$page.1.in" || fail "$page.1's command"
    ! grep -q 'xargs' "$3/packaging/man/$page.1.in" || fail "$page.1 still has a shell recipe"
  done
  ! grep -q 'xargs -0' "$3/README.md" || fail "the README still has a shell recipe"
  export PATH="$scratch/prefix/bin:$PATH"
  for form in command list; do
    folder="$scratch/trip-$form"
    mkdir "$folder"
    cd "$folder"
    source='src $(touch PWNED) & `touch PWNED2` it'"'"'s $HOME.bin'
    head -c 100001 /dev/urandom > "$source"
    if [ "$form" = list ]; then
      # The pieces of /dim=, whose reminder is its own list.
      it-split /quiet /dim=20000 "$source" 'a b $(touch PWNED) `id` it'"'"'s %x%.01'
    else
      it-split /quiet "$source" "a b.01" "it's.02" '$HOME.03' '`id`.04' 'p%x%.05' 'x;y.06'
    fi
    mv "$source" original
    it-build /ricorda > out 2>&1 || { cat out; fail "/ricorda of the $form form"; }
    cmp original "$source" || fail "/ricorda of the $form form: not the source"
    [ ! -e PWNED ] && [ ! -e PWNED2 ] || fail "/ricorda of the $form form ran a part of a name"
    # Six pieces, the original, the rejoined source, the reminder and the log.
    [ "$(ls | wc -l)" = 10 ] || fail "the $form form left other files: $(ls)"
  done
  ;;
*)
  fail "unknown check $1"
  ;;
esac
echo "passed: $1"
