#!/usr/bin/env bash
# A checked join (build /verifica) into a new destination against one over an existing
# file, which it replaces by a rename: both in alternation, each round running each
# once, so that the page cache and the disk's state fall on both alike. Prints the wall
# seconds of each run, sorted, and their medians.
#
#   bash bench/checked_join.sh FOLDER [ROUNDS]       ROUNDS defaults to 9
#
# FOLDER is where the 1 GiB source, its four pieces and the joins go (tmpfs, a disk);
# it is removed at the end. BIN (default out/release/bin) names the programs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=${BIN:-$(dirname "$here")/out/release/bin}
work=$1
rounds=${2:-9}
[ -x /usr/bin/time ] || { echo "GNU time is needed (Debian: time)" >&2; exit 1; }
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 1073741824 /dev/urandom > src
"$bin/split" /quiet /verifica src p1 p2 p3 p4
cp RICORDA.SHA256 pieces.sha256

# One timed join: "new" into no file, "over" into an existing small one.
join() {
  cp pieces.sha256 RICORDA.SHA256
  if [ "$1" = new ]; then rm -f dest; else echo old > dest; fi
  sync
  sleep 0.5
  /usr/bin/time -f "%e" -a -o "times.$1" "$bin/build" /quiet /verifica p1 p2 p3 p4 dest
  cmp -s dest src
}
for _ in $(seq "$rounds"); do
  join new
  join over
done
for kind in new over; do
  sorted=$(sort -n "times.$kind" | tr '\n' ' ')
  median=$(sort -n "times.$kind" | awk '{v[NR] = $1} END {print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}')
  echo "$kind: median $median s; runs: $sorted"
done
