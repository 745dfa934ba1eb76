// The console keyboard is the controlling terminal, /dev/tty.
#include "console.h"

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

// The mode to restore, also from a signal that ends the process during a read.
struct termios savedMode;
volatile sig_atomic_t rawActive = 0;
const int endingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
struct sigaction previousActions[sizeof endingSignals / sizeof endingSignals[0]];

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

void restoreOnSignal(int signalNumber) {
    if (rawActive != 0) {
        tcsetattr(terminal, TCSANOW, &savedMode);
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Switches the terminal to raw input for the length of one read.
bool enterRawMode(cc_t minimumBytes) {
    if (tcgetattr(terminal, &savedMode) != 0) {
        return false;
    }
    struct termios raw = savedMode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_cc[VMIN] = minimumBytes;
    raw.c_cc[VTIME] = 0;
    struct sigaction action {};
    action.sa_handler = restoreOnSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < sizeof endingSignals / sizeof endingSignals[0]; ++i) {
        sigaction(endingSignals[i], nullptr, &previousActions[i]);
        // A signal that the caller ignores (nohup, trap '' HUP) stays ignored: it would
        // otherwise end a process that was meant to live through it.
        if (previousActions[i].sa_handler != SIG_IGN) {
            sigaction(endingSignals[i], &action, nullptr);
        }
    }
    rawActive = 1;
    if (tcsetattr(terminal, TCSANOW, &raw) != 0) {
        rawActive = 0;
        return false;
    }
    return true;
}

void leaveRawMode() {
    tcsetattr(terminal, TCSANOW, &savedMode);
    rawActive = 0;
    for (std::size_t i = 0; i < sizeof endingSignals / sizeof endingSignals[0]; ++i) {
        sigaction(endingSignals[i], &previousActions[i], nullptr);
    }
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

int readTerminalByte() {
    unsigned char byte = 0;
    for (;;) {
        ssize_t got = read(terminal, &byte, 1);
        if (got == 1) {
            return byte;
        }
        if (got < 0 && errno == EINTR) {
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
    int number = 0;
    bool firstParameter = true;
    while (byte >= 0x20 && byte <= 0x3F) { // parameters and intermediates
        if (byte >= '0' && byte <= '9' && firstParameter) {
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
        code = readTerminalByte();
    }
    if (code == escape) {
        int scanCode = readEscapeSequence();
        if (scanCode != noCode) {
            heldBackCode = scanCode;
            return extendedPrefix; // no echo for an extended key
        }
    }
    if (code != noCode && echo) {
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
