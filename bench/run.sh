#!/usr/bin/env bash
# Benchmarks split and build against GNU split -n, dd, cat and xargs cat, on tmpfs and on
# a disk file system, then 100 MiB into 100,000 pieces named in a list file (and 10,000
# with /verifica); the start-up against a trivial program, the system calls a piece and
# the hash lanes' futex calls a block; on XFS, 4 GiB cut into 4 against cat. Prints
# Markdown tables; every output is compared with its input.
#
#   bash bench/run.sh                          1 GiB, 100 MiB for the scale, 9 rounds
#   SIZE_MIB=256 SCALE_MIB=20 RUNS=5 bash bench/run.sh
#   BENCH_BEFORE=/path/to/other/bin bash bench/run.sh    the programs of before alongside
#
# The disk folder is BENCH_WORK (default: split-bench in the temporary folder). Where that
# is no disk file system, root gets an ext4 image mounted on a loop device instead.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
disk=${BENCH_WORK:-${TMPDIR:-/tmp}/split-bench}

sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
command -v python3 >/dev/null 2>&1 || $sudo apt-get install -y python3 >/dev/null
[ -x /usr/bin/time ] || $sudo apt-get install -y time >/dev/null
command -v strace >/dev/null 2>&1 || $sudo apt-get install -y strace >/dev/null

(cd "$root" && cmake --workflow --preset release >/dev/null)

# The measuring tools, built as the release programs are (-O3, the C++ runtime linked in).
tools=$root/out/bench-tools
mkdir -p "$tools"
g++ -O3 -o "$tools/spawn_time" "$here/tools/spawn_time.cpp"
g++ -O3 -static-libstdc++ -static-libgcc -o "$tools/trivial" "$here/tools/trivial.cpp"
g++ -O3 -o "$tools/sha256_pass" "$here/tools/sha256_pass.cpp" -lcrypto

cleanup=()
trap 'for step in "${cleanup[@]}"; do eval "$step" || true; done' EXIT

mkdir -p "$disk"
case $(df --output=fstype "$disk" | tail -n 1) in
tmpfs | ramfs | overlay)
    if [ "$(id -u)" = 0 ]; then
        command -v mkfs.ext4 >/dev/null 2>&1 || apt-get install -y e2fsprogs >/dev/null
        image=$disk.img
        truncate -s 10G "$image"
        mkfs.ext4 -q -F "$image"
        mount -o loop "$image" "$disk"
        cleanup+=("umount '$disk'" "rm -f '$image'")
    else
        echo "note: $disk is on no disk file system, and only root can mount an image" >&2
    fi
    ;;
esac
places=("disk=$disk/work")
# XFS with reflink and btrfs, which share extents between files: on loop-mounted images,
# for root, where the tools can be had; skipped otherwise.
if [ "$(id -u)" = 0 ]; then
    for fs in xfs btrfs; do
        case $fs in
        xfs) package=xfsprogs make="mkfs.xfs -q -f -m reflink=1" ;;
        btrfs) package=btrfs-progs make="mkfs.btrfs -q -f" ;;
        esac
        command -v "mkfs.$fs" >/dev/null 2>&1 || apt-get install -y "$package" >/dev/null 2>&1 || true
        image=$disk-$fs.img
        mkdir -p "$disk-$fs"
        if truncate -s 10G "$image" && $make "$image" >/dev/null 2>&1 &&
            mount -o loop "$image" "$disk-$fs" 2>/dev/null; then
            cleanup+=("umount '$disk-$fs'" "rm -f '$image'" "rmdir '$disk-$fs'")
            places+=("$fs=$disk-$fs/work")
        else
            rm -f "$image"
            echo "note: no $fs here: skipped" >&2
        fi
    done
    command -v filefrag >/dev/null 2>&1 || apt-get install -y e2fsprogs >/dev/null
fi
if [ "$(df --output=fstype /dev/shm 2>/dev/null | tail -n 1)" = tmpfs ]; then
    places=("tmpfs=/dev/shm/split-bench" "${places[@]}")
    cleanup+=("rm -rf /dev/shm/split-bench")
fi

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'),"
echo "$(free -g | awk '/Mem:/ {print $2}') GiB memory, Linux $(uname -r);"
echo "$(split --version | head -n 1), $(cat --version | head -n 1), $(dd --version | head -n 1)."
[ -z "${BENCH_BEFORE:-}" ] || echo "Before: the programs in $BENCH_BEFORE."
python3 "$here/bench.py" "$root/out/release/bin" "$tools" "${places[@]}"
