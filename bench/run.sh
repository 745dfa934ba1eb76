#!/usr/bin/env bash
# Benchmarks split and build against the tools users know: GNU split -n, cat and dd,
# on a 1 GiB file of random bytes in the page cache; then the cost per piece with
# 1,000 and 20,000 pieces named in a list file. Prints one Markdown table. Every output
# is compared with its input: a wrong result fails the run.
#
#   bash bench/run.sh            (installs hyperfine and time with apt-get if missing)
#   SIZE_MIB=256 RUNS=5 bash bench/run.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
size_mib=${SIZE_MIB:-1024}
scale_mib=${SCALE_MIB:-100}
runs=${RUNS:-5}
work=${BENCH_WORK:-$here/work}

need() {
  if ! command -v "$1" >/dev/null 2>&1; then
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get install -y "$2" >/dev/null
  fi
}
need hyperfine hyperfine
[ -x /usr/bin/time ] || need /usr/bin/time time
need python3 python3

cmake --workflow --preset release >/dev/null
bin=$root/out/release/bin
split=$bin/split
build=$bin/build

rm -rf "$work"
mkdir -p "$work"
cd "$work"
head -c $((size_mib * 1048576)) /dev/urandom > src
cat src > /dev/null # into the page cache

json=$work/json
mkdir -p "$json"

# bench NAME COMMAND [PREPARE]: hyperfine with the median of $runs runs.
bench() {
  local name=$1 command=$2 prepare=${3:-true}
  hyperfine --style none --warmup 1 --runs "$runs" --prepare "$prepare" \
    --export-json "$json/$name.json" "$command" >/dev/null
}

# peak NAME COMMAND [PREPARE]: peak resident memory in KiB, from GNU time.
peak() {
  bash -c "${3:-true}"
  /usr/bin/time -f %M -o "$json/$1.rss" bash -c "$2" >/dev/null 2>&1
}

check() { # check A B: the two files are equal
  cmp -s "$1" "$2" || { echo "WRONG RESULT: $1 differs from $2" >&2; exit 1; }
}

bench split_default "$split /quiet src p1 p2 p3 p4" "rm -f p1 p2 p3 p4"
peak split_default "$split /quiet src p1 p2 p3 p4" "rm -f p1 p2 p3 p4"
cat p1 p2 p3 p4 | cmp -s - src || { echo "WRONG RESULT: split" >&2; exit 1; }
bench split_56000 "$split /quiet buf=56000 src p1 p2 p3 p4" "rm -f p1 p2 p3 p4"
peak split_56000 "$split /quiet buf=56000 src p1 p2 p3 p4" "rm -f p1 p2 p3 p4"
cat p1 p2 p3 p4 | cmp -s - src || { echo "WRONG RESULT: split buf=56000" >&2; exit 1; }
bench gnu_split "split -n 4 src g." "rm -f g.aa g.ab g.ac g.ad"
cat g.aa g.ab g.ac g.ad | cmp -s - src || { echo "WRONG RESULT: GNU split" >&2; exit 1; }

bench build_default "$build /quiet p1 p2 p3 p4 dest" "rm -f dest"
peak build_default "$build /quiet p1 p2 p3 p4 dest" "rm -f dest"
check dest src
bench build_56000 "$build /quiet buf=56000 p1 p2 p3 p4 dest" "rm -f dest"
peak build_56000 "$build /quiet buf=56000 p1 p2 p3 p4 dest" "rm -f dest"
check dest src
bench cat "cat p1 p2 p3 p4 > catted" "rm -f catted"
check catted src
bench dd "dd if=src of=copy bs=25000 status=none" "rm -f copy"
check copy src
rm -f p1 p2 p3 p4 g.a? dest catted copy

# Scale: many pieces from a list file, joined back.
head -c $((scale_mib * 1048576)) src > small
for count in 1000 20000; do
  { echo "@split"; for ((i = 1; i <= count; i++)); do echo "s/$i"; done; echo "@fine"; } > "list$count"
  rm -rf s && mkdir s
  bench "split_list_$count" "$split /quiet small @list$count" "rm -rf s && mkdir s"
  bench "build_list_$count" "$build /quiet @list$count joined" "rm -f joined"
  check joined small
  rm -rf s joined
done

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'),"
echo "$(free -g | awk '/Mem:/ {print $2}') GiB memory, Linux $(uname -r), $(df -T "$work" | awk 'NR==2 {print $2}') file system;"
echo "$(hyperfine --version), $(split --version | head -n 1), $(dd --version | head -n 1)."
echo
python3 - "$json" "$size_mib" "$scale_mib" <<'PY'
import json, sys, os
d, size, scale = sys.argv[1], sys.argv[2], sys.argv[3]
def load(name):
    r = json.load(open(os.path.join(d, name + ".json")))["results"][0]
    return r["median"], r["user"], r["system"], r["mean"]
def rss(name):
    p = os.path.join(d, name + ".rss")
    return int(open(p).read().split()[-1]) / 1024 if os.path.exists(p) else None
rows = [
    ("split into 4, default buffer", "split_default", "gnu_split", "GNU split -n 4"),
    ("split into 4, buf=56000", "split_56000", "gnu_split", "GNU split -n 4"),
    ("build of 4, default buffer", "build_default", "cat", "cat"),
    ("build of 4, buf=56000", "build_56000", "cat", "cat"),
    ("split into 4, default buffer", "split_default", "dd", "dd bs=25000"),
    ("build of 4, default buffer", "build_default", "dd", "dd bs=25000"),
]
print(f"{size} MiB of random bytes in the page cache. Wall: median of the runs; user and "
      "sys: means (hyperfine gives no median for them), with user/wall against the mean wall. "
      "Times in seconds.\n")
print("| ours | wall | user | sys | user/wall | peak RSS MiB | peer | peer wall | ours/peer |")
print("|---|---|---|---|---|---|---|---|---|")
for label, ours, peer, peer_label in rows:
    w, u, s, mean = load(ours)
    pw = load(peer)[0]
    m = rss(ours)
    print(f"| {label} | {w:.3f} | {u:.3f} | {s:.3f} | {100*u/mean:.1f}% | {m:.1f} | {peer_label} | {pw:.3f} | {w/pw:.2f} |")
print(f"\nScale: {scale} MiB named in a list file, split and joined back.\n")
print("| pieces | split wall | per piece (ms) | build wall | per piece (ms) |")
print("|---|---|---|---|---|")
per = {}
for n in (1000, 20000):
    sw = load(f"split_list_{n}")[0]
    bw = load(f"build_list_{n}")[0]
    per[n] = (sw, bw)
    print(f"| {n} | {sw:.3f} | {1000*sw/n:.4f} | {bw:.3f} | {1000*bw/n:.4f} |")
print(f"\n20,000 pieces cost {per[20000][0]/per[1000][0]:.1f} times 1,000 pieces to split, "
      f"{per[20000][1]/per[1000][1]:.1f} times to join (target: at most 25).")
PY
