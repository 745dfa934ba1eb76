// Integration cases kept as data: each case lays out fixture files, runs the programs
// and states the exact bytes expected on standard output, standard error and disk.
//
// A case file (tests/cases/NAME.cases) holds cases, one directive a line:
//
//   case NAME                   letters, digits and underscores
//   posix-only "why"            skipped where the programs are not POSIX ones
//   windows-only "why"          skipped where the programs are not Windows ones
//   kernel-copy-only "why"      skipped where the programs copy without the kernel
//   file PATH PARTS...          a fixture file made of "bytes", *N"bytes" and
//                               random SIZE parts
//   file PATH sparse SIZE       a file of SIZE zero bytes that takes no disk space
//   dir PATH | fifo PATH | symlink PATH TARGET | hardlink PATH TARGET
//   readonly PATH               the fixture is made read-only, and the runs cannot
//                               override it (not even as root)
//   stdin PATH                  standard input of the next run (else /dev/null)
//   strace ARGS...              the next run goes under strace (@work@: the folder)
//   fault RULES                 the next run has the fault library preloaded, with
//                               FAULT_INJECT=RULES (see fault_preload.cpp)
//   limit fsize SIZE            the next run starts under that limit of the size of
//                               files (bytes, or with K or M)
//   closed stdin|stdout|stderr  the next run starts with these descriptors closed
//   broken-pipe stdout|stderr   the next run writes these into a pipe with no reader
//   run split|build ARGS...     runs a program in the work folder
//   run-line FILE               runs the first line of FILE, BUILD meaning build, its
//                               words taken as commandLineWords takes them
//   remove PATH                 removes a path between runs
//   exit N                      the last run's exit code (default 0)
//   stdout "text" | stdout      the last run's standard output, exactly; without a
//   stderr ...                  text, the block of lines that follows: "| text" is a
//                               line, "~ regex" a line matched as a pattern. Absent
//                               means empty. Each line end is expected as CR LF.
//   expect PATH = PARTS...      file content: "bytes", *N"bytes", FIXTURE and
//                               FIXTURE[OFF:LEN]
//   expect PATH dir | unchanged PATH | missing PATH
//   end
//
// Repetition has one form: a word written *N"text""more" is text N times, then more (each
// quoted text may have its own *N). It may stand for a run argument, a path, or a part
// of a file's content.
//
// Quoted texts know \n \r \t \a \\ \" \0 and \xHH. Fixtures hold their content as it was
// before the runs. Every path left in the work folder must be a fixture or expected.
#pragma once

#include <string>
#include <vector>

// Something a file's expected content is made of: literal bytes, or a slice of a
// fixture's original content.
struct ContentPart {
    std::string literal;
    std::string fixture; // empty: the literal
    long long offset = 0;
    long long length = -1; // -1: to the end
};

struct Fixture {
    enum class Kind { File, Sparse, Directory, Fifo, Symlink, Hardlink } kind = Kind::File;
    std::string path;
    std::string content; // file bytes, or the link target
    long long sparseSize = 0;
    bool readOnly = false;
};

struct ConsoleExpectation {
    bool given = false;
    std::string text;   // with LF for each line end; the program writes CR LF
    bool regex = false; // text is a pattern (lines given with "~")
};

struct RunStep {
    std::string program; // "split" or "build"
    std::vector<std::string> arguments;
    std::vector<std::string> straceArguments; // run under strace with these, if any
    std::string faultRules;                   // run with the fault library, if any
    long long fileSizeLimit = -1;             // RLIMIT_FSIZE of the run, if not negative
    std::vector<int> closedDescriptors;       // 0, 1 or 2: closed when the run starts
    std::vector<int> brokenPipes;             // 1 or 2: a pipe whose reader has gone
    std::string standardInput;                // a path in the work folder, or /dev/null
    std::string lineFile;   // run-line: the arguments are the first line of this file
    std::string removePath; // not a run: removes this path from the work folder
    int exitCode = 0;
    ConsoleExpectation standardOutput;
    ConsoleExpectation standardError;
};

struct FileExpectation {
    std::string path;
    bool missing = false;
    bool directory = false;
    std::vector<ContentPart> parts;
};

struct Case {
    std::string suite;
    std::string name;
    std::string origin;    // file:line, for messages
    std::string posixOnly; // why the case cannot run elsewhere; empty: runs everywhere
    std::string windowsOnly;
    std::string kernelCopyOnly; // why the case needs the programs' copy inside the kernel
    std::vector<Fixture> fixtures;
    std::vector<RunStep> steps;
    std::vector<FileExpectation> files;
};

// Reads every case of a file; throws std::runtime_error with file:line on bad syntax.
std::vector<Case> readCaseFile(const std::string& path, const std::string& suite);
