#!/usr/bin/env bash
# Benchmarks split and build against GNU split -n, cat and dd, then the cost per piece
# with 1,000, 20,000 and 100,000 pieces named in a list file. Prints Markdown tables;
# every output is compared with its input.
#
#   bash bench/run.sh                          1 GiB, 100 MiB for the scale, 9 rounds
#   SIZE_MIB=256 SCALE_MIB=20 RUNS=5 bash bench/run.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
work=${BENCH_WORK:-$here/work}

sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
command -v python3 >/dev/null 2>&1 || $sudo apt-get install -y python3 >/dev/null
[ -x /usr/bin/time ] || $sudo apt-get install -y time >/dev/null

(cd "$root" && cmake --workflow --preset release >/dev/null)

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'),"
echo "$(free -g | awk '/Mem:/ {print $2}') GiB memory, Linux $(uname -r), $(df -T "$(dirname "$work")" | awk 'NR==2 {print $2}') file system;"
echo "$(split --version | head -n 1), $(cat --version | head -n 1), $(dd --version | head -n 1)."
echo
python3 "$here/bench.py" "$root/out/release/bin" "$work"
