#!/usr/bin/env python3
"""Times split and build against GNU split -n, dd, cat and xargs cat, on each file system
given, with the files in the page cache.

    bench.py BIN TOOLS LABEL=FOLDER [LABEL=FOLDER...]

The commands are run in rounds, each round running every command once, so that whatever
else the machine does falls on all of them alike; the tables give medians over the
rounds with their interquartile range. Before each timed run its outputs are removed and
the file system is synced, outside the timing. Every output is compared with its input:
a wrong result stops the benchmark. With BENCH_BEFORE set to the folder of other builds
of the two programs, those run in the same rounds, so that before and after are measured
side by side.
"""
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

BIN = sys.argv[1]
TOOLS = sys.argv[2]  # spawn_time, trivial and sha256_pass, built by run.sh
PLACES = [place.split("=", 1) for place in sys.argv[3:]]
BEFORE = os.environ.get("BENCH_BEFORE", "")
SIZE_MIB = int(os.environ.get("SIZE_MIB", "1024"))
SCALE_MIB = int(os.environ.get("SCALE_MIB", "100"))
SCALE_PIECES = int(os.environ.get("SCALE_PIECES", "100000"))
ROUNDS = int(os.environ.get("RUNS", "9"))
SCALE_ROUNDS = int(os.environ.get("SCALE_RUNS", str(ROUNDS)))

WORK = ""  # the folder of the place being measured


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
    """Wall and CPU seconds of one run of an argument list; "> FILE" at its end sends
    standard output there, "> TERMINAL" to a pseudo-terminal, as a user's screen."""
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
    return wall, usage.ru_utime + usage.ru_stime


def peak_rss_mib(prepare, command):
    """Peak resident memory of one run, from GNU time (the fork of this Python process
    would count towards the child's own high-water mark)."""
    sh(f"{prepare}; sync")
    report = os.path.join(WORK, "rss")
    redirect = subprocess.DEVNULL
    if len(command) > 2 and command[-2] == ">":
        redirect = open(os.path.join(WORK, command[-1]), "wb")
        command = command[:-2]
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command, cwd=WORK,
                   stdout=redirect, check=True)
    if redirect != subprocess.DEVNULL:
        redirect.close()
    with open(report) as kib:
        return int(kib.read().split()[-1]) / 1024


def measure(commands, rounds):
    """commands: name -> (prepare, command, check). Returns name -> list of runs."""
    runs = {name: [] for name in commands}
    for round_number in range(rounds + 1):  # the first round warms up and is dropped
        for name, (prepare, command, check) in commands.items():
            # A disk file system may discard freed blocks after a sync: let that settle.
            sh(f"{prepare}; sync; sleep 0.5")
            result = timed(command)
            sh(check)
            if round_number > 0:
                runs[name].append(result)
    return runs


def spread(values):
    """Median, first and third quartile."""
    if len(values) < 2:
        return values[0], values[0], values[0]
    low, mid, high = statistics.quantiles(values, n=4, method="inclusive")
    return statistics.median(values), low, high


def with_before(commands):
    """Adds, for each command of ours, the same command with the programs of before."""
    if not BEFORE:
        return commands
    result = dict(commands)
    for name, (prepare, command, check) in commands.items():
        if command[0] in (os.path.join(BIN, "split"), os.path.join(BIN, "build")) and \
                not any(word.startswith(("/dim=", "/parita")) for word in command):
            program = os.path.join(BEFORE, os.path.basename(command[0]))
            # A sums file is read by the programs that wrote it: the names in it may be
            # written otherwise by other builds.
            prepare = prepare.replace("sums10000", "sums10000.before")
            result[name + "@before"] = (prepare, [program] + command[1:], check)
    return result


def big_commands():
    split, build = os.path.join(BIN, "split"), os.path.join(BIN, "build")
    ours = "cat q1 q2 q3 q4 | cmp -s - src"
    pieces = ["p1", "p2", "p3", "p4"]
    return {
        "split": ("rm -f q? RICORDA.SHA256", [split, "/quiet", "src", "q1", "q2", "q3", "q4"],
                  ours),
        "split on a terminal": ("rm -f q? RICORDA.SHA256",
                                [split, "/q", "src", "q1", "q2", "q3", "q4", ">", "TERMINAL"],
                                ours),
        # The same four pieces, counted and named by split: a quarter of the size each.
        "split /dim=": ("rm -f q? RICORDA.SHA256",
                        [split, "/quiet", f"/dim={SIZE_MIB // 4}M", "src", "q1"],
                        ours + " && test ! -e q5"),
        "split -n 4": ("rm -f g.a?", ["split", "-n", "4", "src", "g."],
                       "cat g.aa g.ab g.ac g.ad | cmp -s - src"),
        # The SHA-256 of every piece and of the source, with the pieces.
        "split /verifica": ("rm -f q? RICORDA.SHA256",
                            [split, "/quiet", "/verifica", "src", "q1", "q2", "q3", "q4"],
                            ours + " && test -s RICORDA.SHA256"),
        "split -n 4 + sha256sum": ("rm -f g.a? sums",
                                   ["sh", "-c", "split -n 4 src g. && "
                                    "sha256sum g.aa g.ab g.ac g.ad src > sums"],
                                   "cat g.aa g.ab g.ac g.ad | cmp -s - src && test -s sums"),
        "dd bs=24576": ("rm -f dest", ["dd", "if=src", "of=dest", "bs=24576", "status=none"],
                        "cmp -s dest src"),
        "build": ("rm -f dest", [build, "/quiet"] + pieces + ["dest"], "cmp -s dest src"),
        # One SHA-256 pass of the same bytes in 128 KiB reads by the same library: what
        # /verifica costs at least, the copy hidden behind it.
        "sha256 pass": ("true", [os.path.join(TOOLS, "sha256_pass"), "src", ">", "sums"],
                        "test -s sums"),
        # The parity piece too: the pieces read back once written.
        "split /parita": ("rm -f q? RICORDA.SHA256 RICORDA.PAR",
                          [split, "/quiet", "/parita", "src", "q1", "q2", "q3", "q4"],
                          ours + " && test -s RICORDA.PAR && rm RICORDA.PAR"),
        # One piece of the set lost (r/r2), made again from the parity piece and the others.
        "build /parita, a piece lost": ("rm -f dest r/r2",
                                        [build, "/quiet", "/parita", "r/r1", "r/r2", "r/r3",
                                         "r/r4", "dest"],
                                        "cmp -s dest src"),
        "build /verifica": ("rm -f dest RICORDA.PAR && cp pieces.sha256 RICORDA.SHA256",
                            [build, "/quiet", "/verifica"] + pieces + ["dest"],
                            "cmp -s dest src"),
        # The same over an existing destination, which the checked join replaces.
        "build /verifica over a file": ("rm -f RICORDA.PAR && cp pieces.sha256 RICORDA.SHA256 && "
                                        "echo old > dest",
                                        [build, "/quiet", "/verifica"] + pieces + ["dest"],
                                        "cmp -s dest src"),
        "build on a terminal": ("rm -f dest", [build, "/q"] + pieces + ["dest", ">", "TERMINAL"],
                                "cmp -s dest src"),
        "cat": ("rm -f dest", ["cat"] + pieces + [">", "dest"], "cmp -s dest src"),
        # Streams: a pipe cut by /dim= against split -b, and a join into a pipe against
        # cat into the same pipe; the same reader and writer on the other end of each.
        "split /dim= from a pipe": ("rm -f q? RICORDA.SHA256",
                                    ["sh", "-c", f"cat src | {split} /quiet "
                                     f"/dim={SIZE_MIB // 4}M - q1"],
                                    ours + " && test ! -e q5"),
        "split -b from a pipe": ("rm -f g.a?",
                                 ["sh", "-c", f"cat src | split -b {SIZE_MIB // 4}M - g."],
                                 "cat g.aa g.ab g.ac g.ad | cmp -s - src"),
        "build into a pipe": ("true",
                              ["sh", "-c", f"{build} /quiet {' '.join(pieces)} - | cat > /dev/null"],
                              f"{build} /quiet {' '.join(pieces)} - | cmp -s - src"),
        "cat into a pipe": ("true", ["sh", "-c", f"cat {' '.join(pieces)} | cat > /dev/null"],
                            f"cat {' '.join(pieces)} | cmp -s - src"),
    }


def scale_commands():
    split, build = os.path.join(BIN, "split"), os.path.join(BIN, "build")
    count = SCALE_PIECES
    return {
        "split 1000": ("rm -rf s && mkdir s", [split, "/quiet", "small", "@list1000"],
                       "cat $(sed -n 's|^s/|s/|p' list1000) | cmp -s - small"),
        "build 1000": ("rm -f joined", [build, "/quiet", "@list1000", "joined"],
                       "cmp -s joined small"),
        f"split {count}": ("rm -rf s && mkdir s", [split, "/quiet", "small", f"@list{count}"],
                           f"sed -n 's|^s/|s/|p' list{count} | xargs cat | cmp -s - small"),
        f"split -n {count}": ("rm -rf g && mkdir g",
                              ["split", "-n", str(count), "-a", "6", "small", "g/x"],
                              "xargs -a gnames cat | cmp -s - small"),
        f"build {count}": ("rm -f joined", [build, "/quiet", f"@list{count}", "joined"],
                           "cmp -s joined small"),
        "xargs cat": ("rm -f joined", ["xargs", "-a", "gnames", "cat", ">", "joined"],
                      "cmp -s joined small"),
        # /verifica with many pieces in the hash at once: 10,000 pieces.
        "split 10000": ("rm -rf t && mkdir t", [split, "/quiet", "small", "@list10000"],
                        "sed -n 's|^t/|t/|p' list10000 | xargs cat | cmp -s - small"),
        "split /verifica 10000": ("rm -rf t && mkdir t",
                                  [split, "/quiet", "/verifica", "small", "@list10000"],
                                  "sed -n 's|^t/|t/|p' list10000 | xargs cat | cmp -s - small"
                                  " && test -s t/RICORDA.SHA256"),
        "build 10000": ("rm -f joined", [build, "/quiet", "@list10000", "joined"],
                        "cmp -s joined small"),
        "build /verifica 10000": ("rm -f joined && cp sums10000 t/RICORDA.SHA256",
                                  [build, "/quiet", "/verifica", "@list10000", "joined"],
                                  "cmp -s joined small"),
    }


def row(name, runs, rss):
    wall, low, high = spread([run[0] for run in runs])
    cpu = statistics.median(run[1] for run in runs)
    peak = f"{rss[name]:.1f}" if name in rss else "-"
    label = name.replace("@before", " (before)")
    return f"| {label} | {wall:.3f} [{low:.3f}-{high:.3f}] | {cpu:.3f} | {peak} |"


def median_wall(runs, name):
    return spread([r[0] for r in runs[name]])[0]


def ratio(runs, ours, peer):
    """Ours against a peer, or against the slower of a tuple of peers."""
    if ours not in runs:
        return "-"
    peers = peer if isinstance(peer, tuple) else (peer,)
    return f"{median_wall(runs, ours) / max(median_wall(runs, p) for p in peers):.2f}"


def peer_label(peer):
    return f"max({', '.join(peer)})" if isinstance(peer, tuple) else peer


def report(title, runs, rss, comparisons):
    print(f"\n{title}\n")
    print("| command | wall s, median [quartiles] | CPU s (user+sys) | peak RSS MiB |")
    print("|---|---|---|---|")
    for name in runs:
        print(row(name, runs[name], rss))
    print("\n| ratio of wall medians | after | before |")
    print("|---|---|---|")
    for ours, peer in comparisons:
        print(f"| {ours} / {peer_label(peer)} | {ratio(runs, ours, peer)} | "
              f"{ratio(runs, ours + '@before', peer)} |")


def unshared_extents(path):
    """The extents of a file that filefrag -v does not mark as shared."""
    listing = subprocess.run(["filefrag", "-v", path], cwd=WORK, capture_output=True,
                             text=True, check=True).stdout.splitlines()
    extents = [line for line in listing if line.strip()[:1].isdigit() and ":" in line]
    return [line for line in extents if "shared" not in line], len(extents)


def check_sharing(label):
    """On a file system that shares extents (XFS with reflink, btrfs): every extent of
    every piece of our split, and of the file our build joins back, is shared with the
    source."""
    sh(f"rm -f q? dest && {os.path.join(BIN, 'split')} /quiet src q1 q2 q3 q4 && "
       f"{os.path.join(BIN, 'build')} /quiet q1 q2 q3 q4 dest && sync")
    lines = []
    for name in ["q1", "q2", "q3", "q4", "dest"]:
        unshared, total = unshared_extents(name)
        lines.append(f"{name}: {total - len(unshared)} of {total} extents shared")
        if unshared:
            lines.append(f"  not shared: {unshared[0].strip()}")
    print(f"\nExtents on {label} (filefrag -v): " + "; ".join(lines) + ".")
    sh("rm -f q? dest")


def measure_place(label, folder):
    global WORK
    WORK = folder
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    kind = subprocess.run(["df", "--output=fstype", WORK], capture_output=True,
                          text=True).stdout.split()[-1]
    print(f"\n## {label}: {kind} at {folder}")

    sh(f"head -c {SIZE_MIB * 1048576} /dev/urandom > src && cat src > /dev/null")
    # The pieces for the joins, with their RICORDA.SHA256 for build /verifica.
    sh(f"{os.path.join(BIN, 'split')} /quiet /verifica src p1 p2 p3 p4 && "
       "cp RICORDA.SHA256 pieces.sha256")
    # The same pieces with their parity piece, in a folder of their own.
    sh(f"rm -rf r && mkdir r && {os.path.join(BIN, 'split')} /quiet /parita src r/r1 r/r2 r/r3 r/r4")
    commands = with_before(big_commands())
    runs = measure(commands, ROUNDS)
    rss = {name: peak_rss_mib(*commands[name][:2]) for name in commands
           if "terminal" not in name}
    report(f"{SIZE_MIB} MiB, cut into 4 pieces and joined back; {ROUNDS} rounds.", runs, rss,
           [("split", "split -n 4"), ("split", "dd bs=24576"), ("build", "cat"),
            ("split", "cat"), ("split /dim=", "split"), ("split on a terminal", "split -n 4"),
            ("build on a terminal", "cat"), ("split /verifica", "split"),
            ("split /verifica", "split -n 4 + sha256sum"), ("build /verifica", "build"),
            ("split /verifica", ("split", "sha256 pass")),
            ("build /verifica", ("build", "sha256 pass")),
            ("build /verifica over a file", "build /verifica"),
            ("split /parita", "split /verifica"),
            ("build /parita, a piece lost", "build /verifica"),
            ("split /dim= from a pipe", "split -b from a pipe"),
            ("build into a pipe", "cat into a pipe")])
    if label in ("xfs", "btrfs"):
        check_sharing(label)
    if label == "disk":
        measure_calls(label)
    if label == "tmpfs":
        measure_start_up()
    if label == "tmpfs":
        measure_repair()
    sh("rm -rf src p? q? g.a? dest sums RICORDA.* pieces.sha256 r")
    if label == "xfs":
        measure_reflink_split(label)

    count = SCALE_PIECES
    sh(f"head -c {SCALE_MIB * 1048576} /dev/urandom > small")
    for pieces, folder in ((1000, "s"), (count, "s"), (10000, "t")):
        with open(os.path.join(WORK, f"list{pieces}"), "w") as listing:
            listing.write("@split\n" + "".join(f"{folder}/{i}\n" for i in range(1, pieces + 1)) +
                          "@fine\n")
    sh(f"rm -rf s g t && mkdir s g t && {os.path.join(BIN, 'split')} /quiet small @list{count} && "
       f"split -n {count} -a 6 small g/x && ls g | sed 's|^|g/|' > gnames && "
       f"{os.path.join(BIN, 'split')} /quiet /verifica small @list10000 && "
       "cp t/RICORDA.SHA256 sums10000")
    if BEFORE:
        sh(f"{os.path.join(BEFORE, 'split')} /quiet /verifica small @list10000 && "
           "cp t/RICORDA.SHA256 sums10000.before")
    commands = with_before(scale_commands())
    runs = measure(commands, SCALE_ROUNDS)
    rss = {name: peak_rss_mib(*commands[name][:2]) for name in commands
           if "0000" in name and "xargs" not in name}
    report(f"{SCALE_MIB} MiB into {count:,} pieces named in a list file, and joined back "
           f"(1,000 pieces for the growth); {SCALE_ROUNDS} rounds.", runs, rss,
           [(f"split {count}", f"split -n {count}"), (f"build {count}", "xargs cat"),
            ("split /verifica 10000", "split 10000"), ("build /verifica 10000", "build 10000")])
    for ours in (f"split {count}", f"build {count}"):
        growth = ratio(runs, ours, ours.split()[0] + " 1000")
        print(f"\n{ours.split()[0]}: {count:,} pieces cost {growth} times 1,000 pieces "
              f"(at most {count // 1000} wanted).")
    shutil.rmtree(WORK, ignore_errors=True)


def traced_calls(prepare, command, only=None):
    """The system calls of one run under strace -f -c (of every thread), all of them or
    those named `only`."""
    sh(f"{prepare}; sync")
    summary = os.path.join(WORK, "calls")
    trace = ["strace", "-f", "-c", "-o", summary] + (["-e", f"trace={only}"] if only else [])
    output = subprocess.DEVNULL
    if len(command) > 2 and command[-2] == ">":
        output = open(os.path.join(WORK, command[-1]), "wb")
        command = command[:-2]
    subprocess.run(trace + command, cwd=WORK, stdout=output, check=True)
    if output != subprocess.DEVNULL:
        output.close()
    with open(summary) as lines:
        for line in lines:
            words = line.split()
            if words and words[-1] == (only or "total"):
                return int(words[3])
    return 0


def measure_calls(label):
    """System calls a piece at 2,000 pieces of 52 KiB (the kernel's copy), and the hash
    lanes' futex calls a block of 64 KiB (the hash line's) handed over."""
    split, build = os.path.join(BIN, "split"), os.path.join(BIN, "build")
    pieces = 2000
    sh(f"head -c {pieces * 52 * 1024} /dev/urandom > calls.src && rm -rf c && mkdir c && "
       f"(echo @split; seq -f 'c/%g' 1 {pieces}; echo @fine) > calls.list && "
       f"{split} /quiet calls.src @calls.list")
    runs = {
        "split": ("rm -rf c && mkdir c", [split, "/quiet", "calls.src", "@calls.list"]),
        "split -n 2000": ("rm -rf g && mkdir g",
                          ["split", "-n", str(pieces), "-a", "4", "calls.src", "g/x"]),
        "build": ("rm -f calls.dest", [build, "/quiet", "@calls.list", "calls.dest"]),
        "build over a file": ("echo old > calls.dest",
                              [build, "/quiet", "@calls.list", "calls.dest"]),
        "cat": ("rm -f calls.dest", ["sh", "-c", "xargs -a calls.names cat > calls.dest"]),
    }
    sh(f"seq -f 'c/%g' 1 {pieces} > calls.names")
    print(f"\nSystem calls on {label}, {pieces:,} pieces of 52 KiB (strace -f -c; the "
          "start-up's calls included):\n")
    print("| command | calls | a piece |")
    print("|---|---|---|")
    for name, (prepare, command) in runs.items():
        calls = traced_calls(prepare, command)
        print(f"| {name} | {calls} | {calls / pieces:.2f} |")
    sh("cmp calls.dest calls.src")
    # The hash lanes: futex calls of every thread against the blocks handed over.
    sh(f"rm -rf c && mkdir c && {split} /quiet /verifica calls.src @calls.list && "
       "cp c/RICORDA.SHA256 calls.sums")
    blocks_big = SIZE_MIB * 16
    blocks_small = pieces * 52 // 64
    lanes = {
        f"split /verifica, {SIZE_MIB} MiB into 4 (2 lanes)":
            ("rm -f q? RICORDA.SHA256", [split, "/quiet", "/verifica", "src", "q1", "q2", "q3",
                                         "q4"], blocks_big),
        f"build /verifica, {SIZE_MIB} MiB from 4":
            ("rm -f dest && cp pieces.sha256 RICORDA.SHA256",
             [build, "/quiet", "/verifica", "p1", "p2", "p3", "p4", "dest"], blocks_big),
        f"split /verifica, {pieces:,} pieces (2 lanes)":
            ("rm -rf c && mkdir c", [split, "/quiet", "/verifica", "calls.src", "@calls.list"],
             blocks_small),
        f"build /verifica, {pieces:,} pieces":
            ("rm -f calls.dest && cp calls.sums c/RICORDA.SHA256",
             [build, "/quiet", "/verifica", "@calls.list", "calls.dest"], blocks_small),
    }
    print("\n| run | futex calls | blocks of 64 KiB | a block |")
    print("|---|---|---|---|")
    for name, (prepare, command, blocks) in lanes.items():
        calls = traced_calls(prepare, command, "futex")
        print(f"| {name} | {calls} | {blocks} | {calls / blocks:.2f} |")
    sh("rm -rf c g calls.* q? dest RICORDA.*")


def measure_repair():
    """The loss that par2 was measured on when the parity piece was asked for: a set of
    256 MiB in four pieces of 64 MiB, one lost, made again in one run."""
    split, build = os.path.join(BIN, "split"), os.path.join(BIN, "build")
    sh("rm -rf m && mkdir m && head -c 268435456 src > m/src && "
       f"cd m && {split} /quiet /parita src m1 m2 m3 m4 && mv src original")
    command = [build, "/quiet", "/verifica", "m/m1", "m/m2", "m/m3", "m/m4", "m/dest"]
    runs = measure({"repair": ("rm -f m/dest m/m2", command, "cmp -s m/dest m/original")},
                   ROUNDS)
    wall = median_wall(runs, "repair")
    peak = peak_rss_mib("rm -f m/dest m/m2", command)
    print(f"\nOne lost 64 MiB piece of a 256 MiB set made again (build /verifica with "
          f"RICORDA.PAR): {wall:.3f} s, peak RSS {peak:.1f} MiB; par2, as the parity piece's "
          f"request measured it on this machine (not run here): 28.7 s, 136 MiB, "
          f"{28.7 / wall:.0f} times as long.")
    sh("rm -rf m")


def measure_start_up():
    """A run that prints only the syntax screen against a trivial C++ program built as the
    release programs are, and /bin/true: the median of many runs one after the other, in
    rounds; and the peak memory of the syntax run."""
    spawn = os.path.join(TOOLS, "spawn_time")
    programs = {"split (syntax screen)": [os.path.join(BIN, "split")],
                "build (syntax screen)": [os.path.join(BIN, "build")],
                "trivial C++ program": [os.path.join(TOOLS, "trivial")],
                "/bin/true": ["/bin/true"]}
    if BEFORE:
        programs["split (syntax screen, before)"] = [os.path.join(BEFORE, "split")]
    times = {name: [] for name in programs}
    for _ in range(ROUNDS):
        for name, command in programs.items():
            result = subprocess.run([spawn, "1000"] + command, capture_output=True, text=True,
                                    check=True)
            times[name].append(float(result.stdout))
    print("\n## Start-up\n")
    print("| program | ms a run, median of rounds [quartiles] | peak RSS MiB |")
    print("|---|---|---|")
    for name, command in programs.items():
        mid, low, high = spread(times[name])
        report = os.path.join(WORK, "rss")
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command, cwd=WORK,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(report) as kib:
            rss = int(kib.read().split()[-1]) / 1024
        print(f"| {name} | {mid / 1000:.3f} [{low / 1000:.3f}-{high / 1000:.3f}] | {rss:.1f} |")
    trivial = statistics.median(times["trivial C++ program"])
    for name in ("split (syntax screen)", "build (syntax screen)"):
        print(f"\n{name} / trivial C++ program: {statistics.median(times[name]) / trivial:.2f}")


def measure_reflink_split(label):
    """Where extents are shared (XFS with reflink): 4 GiB cut into 4, against cat of its
    pieces into one file, which the file system shares as well."""
    split = os.path.join(BIN, "split")
    sh("head -c 4294967296 /dev/urandom > big && sync")
    commands = {
        "split 4 GiB": ("rm -f b?", [split, "/quiet", "big", "b1", "b2", "b3", "b4"],
                        "cat b1 b2 b3 b4 | cmp -s - big"),
        "cat of its pieces": ("rm -f bigdest", ["cat", "b1", "b2", "b3", "b4", ">", "bigdest"],
                              "cmp -s bigdest big"),
    }
    runs = measure(commands, ROUNDS)
    report(f"{label}: 4 GiB cut into 4, against cat of its pieces; {ROUNDS} rounds.", runs, {},
           [("split 4 GiB", "cat of its pieces")])
    sh("rm -f big b? bigdest")


def main():
    for label, folder in PLACES:
        measure_place(label, folder)


if __name__ == "__main__":
    main()
