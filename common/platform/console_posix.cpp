// The console keyboard is the controlling terminal, /dev/tty.
#include "console.h"

#include "process.h"
#include "text_streams.h"
#include "text_streams_platform.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int noCode = -1;
constexpr int extendedPrefix = 0xE0;
constexpr int escape = 0x1B;
// How long the rest of an escape sequence may take to arrive after its escape byte.
constexpr int sequenceWaitMs = 40;

int terminal = -2;         // -2: not opened yet; -1: no controlling terminal
int heldBackCode = noCode; // the scan code of an extended key, for the next read
int pendingByte = noCode;  // a byte read past a lone escape, for the next read

// The mode to restore, also from a signal that ends or stops the process during a read,
// and the one-key mode to take again when it goes on.
struct termios savedMode;
struct termios rawMode;
volatile sig_atomic_t rawActive = 0;
volatile sig_atomic_t resumed = 0; // went on after a stop since the last read
struct sigaction previousStop;
struct sigaction previousContinue;

int openTerminal() {
    if (terminal == -2) {
        terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal >= 0 && isatty(terminal) != 1) {
            close(terminal);
            terminal = -1;
        }
    }
    return terminal;
}

void restoreTerminal() {
    if (rawActive != 0) {
        tcsetattr(terminal, TCSANOW, &savedMode);
    }
}

// On going on (fg, or SIGCONT after any stop), the read takes its one-key mode again,
// whatever the shell left the terminal in.
void resumeRawMode(int /*signalNumber*/) {
    const int savedErrno = errno;
    if (rawActive != 0) {
        tcsetattr(terminal, TCSANOW, &rawMode);
    }
    resumed = 1;
    errno = savedErrno;
}

// Whether the process went on after a stop since this was last asked.
bool takeResumed() {
    const bool was = resumed != 0;
    resumed = 0;
    return was;
}

// Ctrl+Z: the terminal goes back to its mode for the shell, then the process stops as it
// would have without this handler.
void stopWithTerminalRestored(int signalNumber) {
    const int savedErrno = errno;
    restoreTerminal();
    signal(signalNumber, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signalNumber);
    raise(signalNumber);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr); // the process stops here, until SIGCONT
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    signal(signalNumber, stopWithTerminalRestored);
    // Also when the system dropped the stop (a process group without a shell to
    // continue it), which brings no SIGCONT.
    resumeRawMode(signalNumber);
    errno = savedErrno;
}

void watchStopAndContinue() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    sigaction(SIGTSTP, nullptr, &previousStop);
    if (previousStop.sa_handler != SIG_IGN) {
        action.sa_handler = stopWithTerminalRestored;
        sigaction(SIGTSTP, &action, nullptr);
    }
    sigaction(SIGCONT, nullptr, &previousContinue);
    action.sa_handler = resumeRawMode;
    sigaction(SIGCONT, &action, nullptr);
}

void leaveRawMode() {
    tcsetattr(terminal, TCSANOW, &savedMode);
    rawActive = 0;
    sigaction(SIGTSTP, &previousStop, nullptr);
    sigaction(SIGCONT, &previousContinue, nullptr);
    setEndingSignalRoutine(nullptr);
}

// Switches the terminal to raw input for the length of one read. The signal keys keep
// their meaning (Ctrl+C ends the program as anywhere else in the run), so the terminal
// is restored before a signal ends or stops the process.
bool enterRawMode(cc_t minimumBytes) {
    if (tcgetattr(terminal, &savedMode) != 0) {
        return false;
    }
    rawMode = savedMode;
    rawMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    rawMode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    rawMode.c_cc[VMIN] = minimumBytes;
    rawMode.c_cc[VTIME] = 0;
    setEndingSignalRoutine(restoreTerminal);
    watchStopAndContinue();
    rawActive = 1;
    if (tcsetattr(terminal, TCSANOW, &rawMode) != 0) {
        leaveRawMode();
        return false;
    }
    return true;
}

bool inputWaiting(int timeoutMs) {
    struct pollfd request {};
    request.fd = terminal;
    request.events = POLLIN;
    int ready;
    do {
        ready = poll(&request, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (request.revents & POLLIN) != 0;
}

// A read broken off by a stop and a continue gives consoleResumed; by another signal
// that lets the run go on, it is made again.
int readTerminalByte() {
    unsigned char byte = 0;
    for (;;) {
        ssize_t got = read(terminal, &byte, 1);
        if (got == 1) {
            return byte;
        }
        if (got < 0 && errno == EINTR) {
            if (takeResumed()) {
                return consoleResumed;
            }
            continue;
        }
        return noCode;
    }
}

// The next byte of an escape sequence, if it comes soon.
int sequenceByte() {
    return inputWaiting(sequenceWaitMs) ? readTerminalByte() : noCode;
}

// Scan codes of the console for the keys that terminals send as sequences.
int scanCodeForFinal(int final) {
    switch (final) {
    case 'A':
        return 0x48; // up
    case 'B':
        return 0x50; // down
    case 'C':
        return 0x4D; // right
    case 'D':
        return 0x4B; // left
    case 'H':
        return 0x47; // home
    case 'F':
        return 0x4F; // end
    case 'P':
        return 0x3B; // F1
    case 'Q':
        return 0x3C; // F2
    case 'R':
        return 0x3D; // F3
    case 'S':
        return 0x3E; // F4
    default:
        return 0;
    }
}

int scanCodeForNumber(int number) {
    switch (number) {
    case 1:
    case 7:
        return 0x47; // home
    case 2:
        return 0x52; // insert
    case 3:
        return 0x53; // delete
    case 4:
    case 8:
        return 0x4F; // end
    case 5:
        return 0x49; // page up
    case 6:
        return 0x51; // page down
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return 0x3B + (number - 11); // F1-F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return 0x40 + (number - 17); // F6-F10
    case 23:
        return 0x85; // F11
    case 24:
        return 0x86; // F12
    default:
        return 0;
    }
}

// Reads the rest of "ESC [ ..." and gives its scan code, 0 for an unknown key.
int readControlSequence() {
    int byte = sequenceByte();
    if (byte == '[') { // Linux console function keys: ESC [ [ A to E
        int letter = sequenceByte();
        return letter >= 'A' && letter <= 'E' ? 0x3B + (letter - 'A') : 0;
    }
    // No key has a number above two digits: a longer one stays above them all.
    constexpr int beyondEveryKey = 1000;
    int number = 0;
    bool firstParameter = true;
    while (byte >= 0x20 && byte <= 0x3F) { // parameters and intermediates
        if (byte >= '0' && byte <= '9' && firstParameter && number < beyondEveryKey) {
            number = number * 10 + (byte - '0');
        } else if (byte == ';') {
            firstParameter = false;
        }
        byte = sequenceByte();
    }
    if (byte == '~') {
        return scanCodeForNumber(number);
    }
    return byte >= 0x40 && byte <= 0x7E ? scanCodeForFinal(byte) : 0;
}

// After an escape byte: an extended key gives its scan code; a lone escape gives -1.
int readEscapeSequence() {
    int next = sequenceByte();
    if (next == '[') {
        return readControlSequence();
    }
    if (next == 'O') {
        return scanCodeForFinal(sequenceByte());
    }
    pendingByte = next; // a lone escape, or escape and another key (Alt+key)
    return noCode;
}

int readRawKey(bool echo) {
    int code = pendingByte;
    pendingByte = noCode;
    if (code == noCode) {
        code = takeResumed() ? consoleResumed : readTerminalByte();
    }
    if (code == consoleResumed) {
        return code;
    }
    if (code == escape) {
        int scanCode = readEscapeSequence();
        if (scanCode != noCode) {
            heldBackCode = scanCode;
            return extendedPrefix; // no echo for an extended key
        }
    }
    // Only a code that shows as a character is echoed: Esc or another control code
    // would act on the terminal instead.
    const bool printable = (code >= 0x20 && code <= 0x7E) || code >= 0x80;
    if (printable && echo) {
        auto byte = static_cast<unsigned char>(code);
        while (write(terminal, &byte, 1) < 0 && errno == EINTR) {
        }
    }
    return code;
}

} // namespace

bool consoleKeyWaiting() {
    if (heldBackCode != noCode || pendingByte != noCode) {
        return true;
    }
    if (openTerminal() < 0 || !enterRawMode(0)) {
        return false;
    }
    // In raw mode even keys typed while the terminal was in line mode are readable.
    bool waiting = inputWaiting(0);
    leaveRawMode();
    return waiting;
}

int consoleReadKey(bool echo) {
    if (heldBackCode != noCode) {
        int code = heldBackCode;
        heldBackCode = noCode;
        return code;
    }
    if (openTerminal() < 0 || !enterRawMode(1)) {
        return noCode;
    }
    int code = readRawKey(echo);
    leaveRawMode();
    return code;
}

void clearConsole() {
    if (standardOutputIsTerminal()) {
        flushStandardOutput();
        static const char clearSequence[] = "\x1b[H\x1b[2J";
        writeStandardHandle(1, clearSequence, sizeof clearSequence - 1);
    }
}

// A terminal always belongs to the shell or the emulator that started the program.
bool consoleIsTheProgramsOwn() {
    return false;
}

void holdOwnConsoleAtEnd() {
    // A terminal always belongs to the shell or the emulator that started the program.
}
