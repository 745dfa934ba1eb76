#!/usr/bin/env bash
# What `cmake --install` leaves, and its warning about names that another program on
# PATH has too.
#
#   install_test.sh layout BINARY_DIR      installs the configured build into a scratch
#                                          prefix: the programs under their default
#                                          names in bin/, the README in share/doc/
#   install_test.sh shadowing SOURCE_DIR   the warning, with a fake program on PATH
#   install_test.sh recipe BINARY_DIR SOURCE_DIR
#                                          the README's commands that run the reminder's
#                                          first line, on names a shell would act on; the
#                                          manual page gives the same command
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
  # Every block of the README that begins with the reminder's first line, to the xargs
  # that ends it; the one that names it-build is the manual page's too.
  awk '/^head -n 1 RICORDA.TXT/ {inside = 1} inside {print} /xargs -0 -x/ && inside {
         inside = 0; print "#end" }' "$3/README.md" > "$scratch/blocks"
  [ "$(grep -c '^#end' "$scratch/blocks")" = 2 ] || fail "the README's two recipes"
  sed -n '/^head \\-n 1 RICORDA.TXT/,/xargs/p' "$3/packaging/man/split.1.in" |
    sed 's/\\-/-/g; s/\\e/\\/g; s/@BUILD@/it-build/' > "$scratch/manual"
  grep -B2 'xargs -0 -x it-build$' "$3/README.md" > "$scratch/readme"
  cmp "$scratch/manual" "$scratch/readme" || fail "the manual page's recipe is not the README's"
  export PATH="$scratch/prefix/bin:$PATH" bin="$2/bin"
  number=0
  while IFS= read -r line; do
    if [ "$line" != "#end" ]; then
      recipe+="$line"$'\n'
      continue
    fi
    number=$((number + 1))
    folder="$scratch/trip$number"
    mkdir "$folder"
    cd "$folder"
    source='src $(touch PWNED) & `touch PWNED2` it'"'"'s $HOME.bin'
    head -c 100001 /dev/urandom > "$source"
    it-split /quiet "$source" "a b.01" "it's.02" '$HOME.03' '`id`.04' 'p%x%.05' 'x;y.06'
    mv "$source" original
    bash -c "$recipe" > out 2>&1 || { cat out; fail "recipe $number"; }
    cmp original "$source" || fail "recipe $number: not the source"
    [ ! -e PWNED ] && [ ! -e PWNED2 ] || fail "recipe $number ran a part of a name"
    [ "$(ls | wc -l)" = 10 ] || fail "recipe $number left other files: $(ls)"
    recipe=""
  done < "$scratch/blocks"
  ;;
*)
  fail "unknown check $1"
  ;;
esac
echo "passed: $1"
