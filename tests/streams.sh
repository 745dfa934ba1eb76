#!/usr/bin/env bash
# Streams both ways: a pipe, a FIFO and /dev/stdin cut by /dim= into pieces of exactly
# SIZE bytes, rejoined with the reminder into standard output ("-") and into /dev/stdout,
# byte for byte, with no text among the data; an empty stream, one that ends at a piece's
# end, the refusal without /dim=, the count limit, a full disk, and FIFO and "-" pieces.
# Usage: streams.sh SPLIT BUILD
set -Eeuo pipefail
# A check that fails says where, since most of them (grep -q, test) print nothing.
trap 'echo "$0: line $LINENO: exit code $?: $BASH_COMMAND" >&2' ERR
split=$(realpath "$1")
build=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# tar c | split /dim= -, then build @RICORDA.TXT - | tar x, with and without /verifica.
mkdir -p tree/sub
head -c 200000 /dev/urandom > tree/a.bin
head -c 123457 /dev/urandom > tree/sub/b.bin
for check in "" /verifica; do
  rm -rf cut back && mkdir cut back
  tar cf - tree | (cd cut && "$split" /quiet $check /dim=100K - x.001)
  test "$(ls cut | grep -c '^x\.')" -ge 4
  grep -q '^BUILD .*@RICORDA.TXT -'$'\r''$' cut/RICORDA.TXT
  (cd cut && "$build" /quiet $check @RICORDA.TXT -) | (cd back && tar xf -)
  cmp tree/a.bin back/tree/a.bin
  cmp tree/sub/b.bin back/tree/sub/b.bin
done
# The stream's own line of the sums file: the first piece's name without its number.
tail -n 1 cut/RICORDA.SHA256 | grep -q '  x'$'\r''$'
# Every piece but the last holds exactly SIZE bytes.
tar cf - tree > tree.tar
test "$(stat -c %s cut/x.001)" = 102400
cat cut/x.* | cmp - tree.tar

# Texts never among the data: "-" and /dev/stdout, to a file and to a pipe.
(cd cut && "$build" @RICORDA.TXT - > ../joined 2> ../texts)
cmp joined tree.tar
grep -q "unisco 'x.001'" texts
(cd cut && "$build" /q @RICORDA.TXT /dev/stdout < /dev/null > ../joined 2> ../texts)
cmp joined tree.tar
grep -q "'/dev/stdout'...creato." texts
(cd cut && "$build" @RICORDA.TXT /dev/stdout < /dev/null 2>/dev/null) | cmp - tree.tar

# A piece that is standard output's own file: no question, and no text among its bytes.
mkdir own
(cd own && "$split" ../tree.tar p1 p2 > p2 2> texts)
cat own/p1 own/p2 | cmp - tree.tar
grep -q "creazione pezzo 'p1'" own/texts

# A FIFO opened as cat opens it, waiting for its writer, and /dev/stdin.
mkfifo pipe
mkdir f s
(sleep 0.3; cat tree.tar > pipe) &
(cd f && "$split" /quiet /dim=50K ../pipe y.001)
wait
cat f/y.* | cmp - tree.tar
cat tree.tar | (cd s && "$split" /quiet /dim=50K /dev/stdin z.001)
cat s/z.* | cmp - tree.tar

# An empty stream: two empty pieces; a stream of exactly one piece: it and an empty one;
# of exactly two: two, and no third.
mkdir e one two
printf '' | (cd e && "$split" /quiet /dim=10 - e.1)
test ! -s e/e.1 && test ! -s e/e.2 && test ! -e e/e.3
(cd e && "$build" /quiet @RICORDA.TXT -) | cmp - /dev/null
head -c 10 tree.tar | (cd one && "$split" /quiet /dim=10 - p.1)
test "$(stat -c %s one/p.1)" = 10 && test ! -s one/p.2 && test ! -e one/p.3
head -c 20 tree.tar | (cd two && "$split" /quiet /dim=10 - p.1)
test "$(stat -c %s two/p.1)" = 10 && test "$(stat -c %s two/p.2)" = 10 && test ! -e two/p.3

# Without /dim= a stream is refused before anything is made.
mkdir refused
code=0
cat tree.tar | (cd refused && "$split" - p1 p2 2> ../err) || code=$?
test "$code" = 2
grep -q '(E36)' err
test -z "$(ls refused)"

# The count limit: 100,000 pieces written whole, then E37 and exit code 17; no reminder.
mkdir limit
code=0
(cd limit && "$split" /quiet /dim=1 /dev/zero n.000001) || code=$?
test "$code" = 17
test "$(ls limit | wc -l)" = 100000
test -e limit/n.100000 && test ! -e limit/RICORDA.TXT
test "$(cat limit/n.100000 | wc -c)" = 1
rm -rf limit

# A full disk at the second piece: E13, the first piece whole.
mkdir full
code=0
# LeakSanitizer cannot run under a tracer.
cat tree.tar | (cd full && ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -P "$work/full/q.2" -e trace=write,splice \
  -e inject=write,splice:error=ENOSPC "$split" /q /dim=100K - q.1 >/dev/null 2> ../err) || code=$?
test "$code" = 11
grep -q '(E13)' err
head -c 102400 tree.tar | cmp - full/q.1

# Pieces of unknown size: a FIFO, read when its turn comes, and "-", once only.
head -c 1000 tree.tar > first
tail -c +1001 tree.tar > rest
(sleep 0.3; cat rest > pipe) &
"$build" /quiet first pipe joined2
wait
cmp joined2 tree.tar
cat rest | "$build" /quiet first - joined3
cmp joined3 tree.tar
code=0
"$build" /quiet - first - joined4 < /dev/null || code=$?
test "$code" = 2
test ! -e joined4
