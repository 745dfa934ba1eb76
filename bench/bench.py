#!/usr/bin/env python3
"""Times split and build against GNU split -n, cat and dd on one file in the page cache.

The commands are run in rounds, each round running every command once, so that whatever
else the machine does falls on all of them alike; the table gives medians over the rounds.
Before each timed run its outputs are removed and the file system is synced, outside the
timing. Every output is compared with its input: a wrong result stops the benchmark.
"""
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

BIN, WORK = sys.argv[1], sys.argv[2]
SIZE_MIB = int(os.environ.get("SIZE_MIB", "1024"))
SCALE_MIB = int(os.environ.get("SCALE_MIB", "100"))
ROUNDS = int(os.environ.get("RUNS", "9"))
SPLIT, BUILD = os.path.join(BIN, "split"), os.path.join(BIN, "build")


def sh(command):
    subprocess.run(command, shell=True, check=True, cwd=WORK)


def drain(master):
    """Reads what a pseudo-terminal shows until its last writer has gone."""
    try:
        while os.read(master, 65536):
            pass
    except OSError:
        pass
    os.close(master)


def timed(command):
    """Wall, user and system seconds of one run of an argument list; "> FILE" at its end
    sends standard output there, "> TERMINAL" to a pseudo-terminal, as a user's screen."""
    output = subprocess.DEVNULL
    reader = None
    if len(command) > 2 and command[-2] == ">":
        if command[-1] == "TERMINAL":
            master, output = os.openpty()
            reader = threading.Thread(target=drain, args=(master,))
            reader.start()
        else:
            output = open(os.path.join(WORK, command[-1]), "wb")
        command = command[:-2]
    start = time.perf_counter()
    child = subprocess.Popen(command, cwd=WORK, stdout=output)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if reader is not None:
        os.close(output)
        reader.join()
    elif output != subprocess.DEVNULL:
        output.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {command}")
    return wall, usage.ru_utime, usage.ru_stime


def peak_rss_mib(prepare, command):
    """Peak resident memory of one run, from GNU time (the fork of this Python process
    would count towards the child's own high-water mark)."""
    sh(f"{prepare}; sync")
    report = os.path.join(WORK, "rss")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command, cwd=WORK,
                   stdout=subprocess.DEVNULL, check=True)
    with open(report) as kib:
        return int(kib.read().split()[-1]) / 1024


def same(a, b):
    sh(f"cmp -s {a} {b} || {{ echo 'WRONG RESULT: {a} differs from {b}' >&2; exit 1; }}")


def measure(commands):
    """commands: name -> (prepare, command, check). Returns name -> list of runs."""
    runs = {name: [] for name in commands}
    for round_number in range(ROUNDS + 1):  # the first round warms up and is dropped
        for name, (prepare, command, check) in commands.items():
            # The file system here may discard freed blocks after a sync: let that settle.
            sh(f"{prepare}; sync; sleep 0.5")
            result = timed(command)
            sh(check)
            if round_number > 0:
                runs[name].append(result)
    return runs


def median(runs, field):
    return statistics.median(run[field] for run in runs)


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    sh(f"head -c {SIZE_MIB * 1048576} /dev/urandom > src && cat src > /dev/null")
    pieces = "p1 p2 p3 p4"
    joined = "cat p1 p2 p3 p4 | cmp -s - src || { echo 'WRONG RESULT: pieces' >&2; exit 1; }"
    sh(f"{SPLIT} /quiet src {pieces}")  # pieces for the joins
    commands = {
        "split": ("rm -f q1 q2 q3 q4", [SPLIT, "/quiet", "src", "q1", "q2", "q3", "q4"],
                  "cat q1 q2 q3 q4 | cmp -s - src"),
        "split56000": ("rm -f q1 q2 q3 q4",
                       [SPLIT, "/quiet", "buf=56000", "src", "q1", "q2", "q3", "q4"],
                       "cat q1 q2 q3 q4 | cmp -s - src"),
        "splitterm": ("rm -f q1 q2 q3 q4", [SPLIT, "/q", "src", "q1", "q2", "q3", "q4", ">",
                                            "TERMINAL"], "cat q1 q2 q3 q4 | cmp -s - src"),
        "gnusplit": ("rm -f g.a?", ["split", "-n", "4", "src", "g."],
                     "cat g.aa g.ab g.ac g.ad | cmp -s - src"),
        "build": ("rm -f dest", [BUILD, "/quiet"] + pieces.split() + ["dest"], "cmp -s dest src"),
        "build56000": ("rm -f dest", [BUILD, "/quiet", "buf=56000"] + pieces.split() + ["dest"],
                       "cmp -s dest src"),
        "buildterm": ("rm -f dest", [BUILD, "/q"] + pieces.split() + ["dest", ">", "TERMINAL"],
                      "cmp -s dest src"),
        "cat": ("rm -f dest", ["cat"] + pieces.split() + [">", "dest"], "cmp -s dest src"),
        "dd": ("rm -f dest", ["dd", "if=src", "of=dest", "bs=25000", "status=none"],
               "cmp -s dest src"),
    }
    runs = measure(commands)
    rss = {name: peak_rss_mib(*commands[name][:2]) for name in ("split", "split56000", "build",
                                                                "build56000")}
    sh(joined)
    sh("rm -f p? q? g.a? dest")

    print(f"{SIZE_MIB} MiB of random bytes in the page cache; medians of {ROUNDS} rounds, "
          "each running every command once; times in seconds.\n")
    print("| ours | wall | user | sys | user/wall | peak RSS MiB | peer | peer wall | ours/peer |")
    print("|---|---|---|---|---|---|---|---|---|")
    rows = [
        ("split into 4, default buffer", "split", "gnusplit", "GNU split -n 4"),
        ("split into 4, buf=56000", "split56000", "gnusplit", "GNU split -n 4"),
        ("build of 4, default buffer", "build", "cat", "cat"),
        ("build of 4, buf=56000", "build56000", "cat", "cat"),
        ("split into 4, default buffer", "split", "dd", "dd bs=25000"),
        ("build of 4, default buffer", "build", "dd", "dd bs=25000"),
        ("split into 4, output on a terminal", "splitterm", "dd", "dd bs=25000"),
        ("build of 4, output on a terminal", "buildterm", "dd", "dd bs=25000"),
    ]
    for label, ours, peer, peer_label in rows:
        wall, user, system = (median(runs[ours], i) for i in range(3))
        peer_wall = median(runs[peer], 0)
        peak = f"{rss[ours]:.1f}" if ours in rss else "-"
        print(f"| {label} | {wall:.3f} | {user:.3f} | {system:.3f} | {100 * user / wall:.1f}% "
              f"| {peak} | {peer_label} | {peer_wall:.3f} | {wall / peer_wall:.2f} |")

    # Scale: many pieces named in a list file, cut and joined back.
    sh(f"head -c {SCALE_MIB * 1048576} src > small && rm src")
    scale = {}
    for count in (1000, 20000, 100000):
        with open(os.path.join(WORK, f"list{count}"), "w") as listing:
            listing.write("@split\n" + "".join(f"s/{i}\n" for i in range(1, count + 1)) + "@fine\n")
        sh("rm -rf s && mkdir s")
        scale[count] = measure({
            f"split{count}": ("rm -rf s && mkdir s", [SPLIT, "/quiet", "small", f"@list{count}"],
                              "true"),
            f"build{count}": ("rm -f joined", [BUILD, "/quiet", f"@list{count}", "joined"],
                              "cmp -s joined small"),
        })
    print(f"\nScale: {SCALE_MIB} MiB named in a list file, cut and joined back.\n")
    print("| pieces | split wall | per piece (ms) | build wall | per piece (ms) |")
    print("|---|---|---|---|---|")
    walls = {}
    for count, result in scale.items():
        split_wall = median(result[f"split{count}"], 0)
        build_wall = median(result[f"build{count}"], 0)
        walls[count] = (split_wall, build_wall)
        print(f"| {count} | {split_wall:.3f} | {1000 * split_wall / count:.4f} | {build_wall:.3f} "
              f"| {1000 * build_wall / count:.4f} |")
    for count in (20000, 100000):
        print(f"\n{count:,} pieces cost {walls[count][0] / walls[1000][0]:.1f} times 1,000 pieces "
              f"to split and {walls[count][1] / walls[1000][1]:.1f} times to join (at most "
              f"{count // 1000} wanted).")
    shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    main()
