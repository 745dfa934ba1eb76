#!/usr/bin/env bash
# The parity piece: split /parita writes RICORDA.PAR, and build /verifica makes one lost,
# unreadable or damaged piece again from it, proving the join byte for byte against the
# original; where it cannot help, it says why and the run ends as without it.
# Usage: parity.sh SPLIT BUILD [quick]
#   SPLIT and BUILD may be commands with words ("wine .../split.exe"); "quick" runs the
#   cases that a slow host (Wine) needs: a lost piece and a damaged piece.
set -Eeuo pipefail
trap 'echo "$0: line $LINENO: exit code $?: $BASH_COMMAND" >&2' ERR
read -r -a split <<<"$1"
read -r -a build <<<"$2"
quick=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "$0: $*" >&2
  exit 1
}

# Flips the byte at offset $2 of file $1.
flip() {
  local byte
  byte=$(dd if="$1" bs=1 skip="$2" count=1 status=none | od -An -tu1)
  # shellcheck disable=SC2059
  printf "\\$(printf %03o $((255 - byte)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# The texts are in the console's code page (850): the patterns below leave out its
# accented letters.

# Runs build with the arguments given, its texts into out and err; the exit code into code.
code=0
run_build() {
  code=0
  "${build[@]}" "$@" >out 2>err </dev/null || code=$?
}

# Expects exit code $1 and the text $2 (a fixed string) in the errors.
expect() {
  [ "$code" = "$1" ] || { cat out err >&2; fail "$case: exit $code, not $1"; }
  grep -qF -- "$2" err || { cat out err >&2; fail "$case: no '$2' among the errors"; }
}

# A fresh set: src split into p1..p4 with the parity piece, in folder s.
fresh() {
  rm -rf s && mkdir s && cd s
  head -c "$1" /dev/urandom >src
  "${split[@]}" /quiet /parita src p1 p2 p3 p4 </dev/null
  [ -f RICORDA.PAR ] || fail "no RICORDA.PAR"
  cp src ../original && rm src
}

w7() { printf "... '%s' ricostruito da RICORDA.PAR. (W7)" "$1"; }

# --- Each piece lost in turn, the last one longer than the others.
for lost in p1 p2 p4; do
  case="lost $lost"
  fresh 100003
  rm "$lost"
  run_build /verifica p1 p2 p3 p4 joined
  expect 0 "$(w7 "$lost")"
  cmp joined ../original
  grep -qF "verifica SHA-256: il file unito" out || fail "$case: no closing line"
  cd ..
done

# --- Each piece damaged in turn: named, then made again.
for bad in p1 p3 p4; do
  case="damaged $bad"
  fresh 100003
  flip "$bad" 777
  run_build /verifica p1 p2 p3 p4 joined
  expect 0 "... '$bad' diverso dall'originale: SHA-256 errato! (W3)"
  grep -qF "$(w7 "$bad")" err || fail "$case: not rebuilt"
  cmp joined ../original
  cd ..
  [ -n "$quick" ] && break
done
if [ -n "$quick" ]; then
  echo "parity (quick): all passed"
  exit 0
fi

# --- A piece cut short on its medium: made again, the pieces after it in their place.
case="truncated p2"
fresh 100003
truncate -s 1000 p2
run_build /verifica p1 p2 p3 p4 joined
expect 0 "$(w7 p2)"
cmp joined ../original
cd ..

# --- A piece that cannot be read (a folder in its place).
case="unreadable p3"
fresh 5000
rm p3 && mkdir p3
run_build /verifica p1 p2 p3 p4 joined
expect 0 "$(w7 p3)"
cmp joined ../original
cd ..

# --- A piece whose read ends before its size, as a scratched medium's may: the bytes read
# stay, the rest is made again. A file of the kernel's that tells a size of 4096 and
# gives a few bytes stands in for it, the source made so that its piece begins with them.
online=/sys/devices/system/cpu/online
if [ -r "$online" ] && [ "$(stat -Lc %s "$online")" = 4096 ]; then
  case="read ending early"
  rm -rf s && mkdir s && cd s
  given=$(wc -c <"$online")
  { head -c 4096 /dev/urandom; cat "$online"; head -c $((4096 - given + 8192)) /dev/urandom; } >src
  "${split[@]}" /quiet /parita src p1 p2 p3 p4 </dev/null
  cp src ../original && rm src
  rm p2 && ln -s "$online" p2
  run_build /verifica p1 p2 p3 p4 joined
  expect 0 "$(w7 p2)"
  cmp joined ../original
  # The bytes read are kept, not made again: where they differ from the piece's, the
  # piece made again does not match its SHA-256.
  case="read ending early, its bytes wrong"
  rm joined p2 && mv ../original src && flip src 4096 && cp src ../original
  "${split[@]}" /quiet /parita src p1 p2 p3 p4 </dev/null
  rm src p2 && ln -s "$online" p2
  run_build /verifica p1 p2 p3 p4 joined
  expect 15 "il pezzo ricostruito non corrisponde al suo SHA-256. (W10)"
  [ ! -e joined ] || fail "$case: a destination was made"
  cd ..
fi

# --- The sums file lost with the first piece: the names and hashes come from the parity.
case="sums lost with p1"
fresh 100003
rm p1 RICORDA.SHA256
run_build /verifica p1 p2 p3 p4 joined
expect 0 "$(w7 p1)"
cmp joined ../original
cd ..

# --- The reminder's own command, and the parity piece named elsewhere.
case="reminder and /parita=PATH"
fresh 100003
mkdir ../elsewhere && mv RICORDA.PAR ../elsewhere/
rm p2
run_build /parita=../elsewhere/RICORDA.PAR p1 p2 p3 p4 joined
expect 0 "$(w7 p2)"
cmp joined ../original
rm joined
mv ../elsewhere/RICORDA.PAR . && rmdir ../elsewhere
run_build /ricorda back
[ "$code" = 0 ] || fail "$case: /ricorda exit $code"
[ -f back ] && cmp back ../original
cd ..

# --- The parity piece lost, nothing needed: the join as without it, and no warning.
case="parity lost"
fresh 100003
rm RICORDA.PAR
run_build /verifica p1 p2 p3 p4 joined
[ "$code" = 0 ] && [ ! -s err ] || fail "$case: exit $code, $(cat err)"
cmp joined ../original
cd ..

# --- The parity piece damaged: passed over when not needed, its damage told when needed.
case="parity damaged, not needed"
fresh 100003
flip RICORDA.PAR 30000
run_build /verifica p1 p2 p3 p4 joined
expect 0 "danneggiato: non serve, ignorato. (W8)"
cmp joined ../original
case="parity damaged, needed"
rm joined p3
run_build /verifica p1 p2 p3 p4 joined
expect 4 "danneggiato. (W10)"
grep -qF "errore: file non trovato! (E6)" err || fail "$case: no E6"
[ ! -e joined ] || fail "$case: a destination was made"
cd ..

# --- A parity piece of another split: passed over, or told as of other pieces.
case="parity of other pieces"
fresh 100003
mkdir other && (cd other && head -c 100003 /dev/urandom >src &&
  "${split[@]}" /quiet /parita src p1 p2 p3 p4 </dev/null)
cp other/RICORDA.PAR . && rm -r other
run_build /verifica p1 p2 p3 p4 joined
expect 0 "RICORDA.PAR appartiene ad altri pezzi: ignorato. (W9)"
cmp joined ../original
rm joined p2
run_build /verifica p1 p2 p3 p4 joined
expect 4 "ricostruire: RICORDA.PAR appartiene ad altri pezzi. (W10)"
cd ..

# --- Two pieces lost, or one lost and one damaged: no repair, the texts of today.
case="two lost"
fresh 100003
rm p1 p3
cp ../original joined
run_build /verifica p1 p2 p3 p4 joined
expect 4 "sono diversi due o pi"
grep -qF "errore: file non trovato! (E6)" err || fail "$case: no E6"
cmp joined ../original
case="two damaged"
cd .. && fresh 100003
flip p1 5 && flip p4 5
run_build /verifica p1 p2 p3 p4 joined
expect 15 "sono diversi due o pi"
grep -qF "(E25)" err || fail "$case: no E25"
[ ! -e joined ] || fail "$case: a destination was made"
case="one lost, one damaged"
cd .. && fresh 100003
rm p2 && flip p3 5
run_build /verifica p1 p2 p3 p4 joined
expect 15 "(E25)"
grep -qF "diverso dall'originale" err || fail "$case: p3 not named"
[ ! -e joined ] || fail "$case: a destination was made"
cd ..

# --- Empty pieces: two bytes into four pieces; an empty one lost, then the full one.
for lost in p1 p4; do
  case="empty pieces, $lost lost"
  fresh 2
  rm "$lost"
  run_build /verifica p1 p2 p3 p4 joined
  expect 0 "$(w7 "$lost")"
  cmp joined ../original
  cd ..
done

# --- Into standard output: a piece lost is made again as the join reaches it; one
# found damaged after its bytes went out cannot be.
case="standard output"
fresh 100003
rm p2
code=0
"${build[@]}" /verifica p1 p2 p3 p4 - >joined 2>err </dev/null || code=$?
expect 0 "$(w7 p2)"
cmp joined ../original
cd .. && fresh 100003
flip p2 9
code=0
"${build[@]}" /verifica p1 p2 p3 p4 - >joined 2>err </dev/null || code=$?
expect 15 "nel file unito. (W10)"
cd ..

# --- /dim=: the parity piece fits the size as the pieces do; a size too small for it.
case="/dim="
rm -rf s && mkdir s && cd s
head -c 300000 /dev/urandom >src
"${split[@]}" /quiet /parita /dim=100000 src d.1 </dev/null
cp src ../original && rm src
for f in d.* RICORDA.PAR; do
  [ "$(stat -c %s "$f")" -le 100000 ] || fail "$case: $f is larger than the size"
done
rm d.2
run_build /verifica @RICORDA.TXT joined
expect 0 "$(w7 d.2)"
cmp joined ../original
code=0
head -c 1000 /dev/urandom >small
"${split[@]}" /q /parita /dim=100 small e.1 >out 2>err </dev/null || code=$?
expect 2 "(E41)"
[ ! -e e.1 ] || fail "$case: a piece was written"
cd ..

# --- A stream cut by /dim=: the parity reads the pieces back once written.
case="stream"
rm -rf s && mkdir s && cd s
head -c 20000000 /dev/urandom >../original
"${split[@]}" /quiet /parita /dim=8M - f.01 <../original
rm f.02
code=0
"${build[@]}" /verifica @RICORDA.TXT - >joined 2>err </dev/null || code=$?
expect 0 "$(w7 f.02)"
cmp joined ../original
cd ..

# --- Refusals before anything is written: the parity piece at a run's file, a FIFO.
case="refusals"
rm -rf s && mkdir s && cd s
echo abcdefgh >src
printf '@split\nRICORDA.PAR\nq2\n@fine\n' >list
code=0
"${split[@]}" /q /parita src @list >out 2>err </dev/null || code=$?
expect 2 "(E39)"
[ ! -e RICORDA.PAR ] && [ ! -e q2 ] || fail "$case: a file was written"
# build: the destination may not be the parity piece it reads.
"${split[@]}" /quiet /parita src r1 r2 </dev/null
cp RICORDA.PAR par.keep
code=0
"${build[@]}" /q /verifica r1 r2 RICORDA.PAR >out 2>err </dev/null || code=$?
expect 2 "(E37)"
cmp RICORDA.PAR par.keep
rm r1 r2 RICORDA.* par.keep
mkfifo fifo
code=0
"${split[@]}" /q /parita src q1 fifo >out 2>err </dev/null || code=$?
expect 2 "(E40)"
[ ! -e q1 ] || fail "$case: a piece was written"
cd ..

# --- Past 4 GiB: a 6 GiB sparse source, its middle piece lost and made again.
case="6 GiB"
rm -rf s && mkdir s && cd s
truncate -s 6G src
printf 'start' | dd of=src conv=notrunc status=none
printf 'end' | dd of=src bs=1 seek=$((6 * 1024 * 1024 * 1024 - 3)) conv=notrunc status=none
"${split[@]}" /quiet /parita src g1 g2 g3 </dev/null
[ "$(stat -c %s RICORDA.PAR)" -gt $((2 * 1024 * 1024 * 1024)) ] || fail "$case: parity too small"
sum=$(sha256sum src | cut -c1-64)
rm src g2
run_build /verifica g1 g2 g3 joined
expect 0 "$(w7 g2)"
[ "$(sha256sum joined | cut -c1-64)" = "$sum" ] || fail "$case: the join differs"
cd ..

echo "parity: all passed"
