// A program under a pseudo-terminal that is its controlling terminal: keys are typed at
// the terminal and what the terminal shows is read back.
#pragma once

#include "child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

inline const std::string question = "Vuoi Continuare? (Si/No/Tutti/tErmina)? ";

// A terminal in its usual line mode; output is not post-processed, so the bytes seen
// are the program's own.
inline struct termios lineMode() {
    struct termios mode {};
    mode.c_iflag = ICRNL | IXON;
    mode.c_oflag = 0;
    mode.c_cflag = CS8 | CREAD | CLOCAL;
    mode.c_lflag = ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    mode.c_cc[VINTR] = 3;
    mode.c_cc[VQUIT] = 28;
    mode.c_cc[VSUSP] = 26;
    mode.c_cc[VERASE] = 127;
    mode.c_cc[VKILL] = 21;
    mode.c_cc[VEOF] = 4;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    cfsetispeed(&mode, B38400);
    cfsetospeed(&mode, B38400);
    return mode;
}

// The screen a terminal is left with: a carriage return goes back to the start of the
// line, other bytes are written over what stands there, "ESC [ K" erases to the end of
// the line and other control sequences move nothing; blanks at a line's end are not
// seen. The bell shows nothing.
inline std::vector<std::string> screenOf(const std::string& shown) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const char c = shown[i];
        std::string& line = lines.back();
        if (c == '\x1b' && i + 1 < shown.size() && shown[i + 1] == '[') {
            i += 2;
            while (i < shown.size() && (shown[i] < 0x40 || shown[i] > 0x7E)) {
                ++i;
            }
            if (i < shown.size() && shown[i] == 'K' && column < line.size()) {
                line.erase(column);
            }
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else if (c != '\a') {
            if (column < line.size()) {
                line[column] = c;
            } else {
                line.append(column - line.size(), ' ');
                line.push_back(c);
            }
            ++column;
        }
    }
    for (std::string& line : lines) {
        line.erase(line.find_last_not_of(' ') + 1);
    }
    return lines;
}

class Session {
  public:
    // Starts `program` in `folder`; `typedBefore` is typed at the terminal before the
    // program starts; `input` redirects standard input from a file; the program starts
    // with the `ignored` signals ignored, as nohup or trap '' leave them.
    Session(const std::string& program, const std::vector<std::string>& arguments,
            const std::string& folder, const std::string& typedBefore = "",
            const std::string& input = "", const std::vector<int>& ignored = {}) {
        int gate[2];
        EXPECT_EQ(pipe(gate), 0);
        struct termios mode = lineMode();
        std::vector<std::string> words = arguments;
        words.insert(words.begin(), program);
        auto prepare = [&] {
            char go = 0;
            close(gate[1]);
            if (read(gate[0], &go, 1) != 1 || chdir(folder.c_str()) != 0) {
                return false;
            }
            if (!input.empty() && !redirect(0, input, O_RDONLY)) {
                return false;
            }
            for (int number : ignored) {
                std::signal(number, SIG_IGN);
            }
            return true;
        };
        pid_ =
            startChild(words, prepare, [&] { return forkpty(&master_, nullptr, &mode, nullptr); });
        close(gate[0]);
        if (!typedBefore.empty()) {
            type(typedBefore);
            // In line mode the terminal echoes it at once; wait for that echo.
            waitFor(typedBefore);
        }
        EXPECT_EQ(write(gate[1], "g", 1), 1);
        close(gate[1]);
    }

    ~Session() {
        if (pid_ > 0 && !ended_) {
            killChild(pid_);
        }
        if (master_ >= 0) {
            close(master_);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads what the terminal shows until `text` has appeared `times` times.
    bool waitFor(const std::string& text, int times = 1) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (count(text) < times) {
            if (std::chrono::steady_clock::now() > deadline || !readSome(100)) {
                if (std::chrono::steady_clock::now() > deadline) {
                    return false;
                }
            }
        }
        return true;
    }

    // Watches the program that the one started runs as its child (a shell's job): its
    // reads are the ones waited for. False when no child came.
    bool watchChild() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const std::string file =
            "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children";
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream input(file);
            pid_t child = -1;
            if (input >> child && child > 0) {
                watched_ = child;
                return true;
            }
            readSome(5);
        }
        return false;
    }

    // Waits until the program is blocked reading a key, so the key typed next is not
    // thrown away as typed too early.
    bool waitUntilReading() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string file = "/proc/" + std::to_string(watched_ > 0 ? watched_ : pid_) + "/syscall";
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream input(file);
            long number = -1;
            if (input >> number && number == SYS_read) {
                return true;
            }
            readSome(5);
        }
        return false;
    }

    // Waits for the first question, until the program reads its key.
    bool waitForQuestion() { return waitFor(question) && waitUntilReading(); }

    // Answers the question that appears for the `nth` time.
    void answer(const std::string& key, int nth = 1) {
        ASSERT_TRUE(waitFor(question, nth)) << shown_;
        ASSERT_TRUE(waitUntilReading()) << shown_;
        type(key);
    }

    // Answers the questions to come in turn, the n-th key the n-th question.
    void answerInTurn(const std::vector<std::string>& keys) {
        int nth = 0;
        for (const std::string& key : keys) {
            answer(key, ++nth);
        }
    }

    void type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    void signal(int number) const { kill(watched_ > 0 ? watched_ : pid_, number); }

    // Whether the program is stopped (by SIGSTOP, or Ctrl+Z in a shell's job).
    bool stopped() const {
        std::ifstream input("/proc/" + std::to_string(watched_ > 0 ? watched_ : pid_) + "/stat");
        std::string pid;
        std::string name;
        std::string state;
        // The name stands in parentheses and holds no blank here.
        return input >> pid >> name >> state && state == "T";
    }

    // Waits until the terminal's mode is in one-key mode (`raw`) or in line mode.
    bool waitForMode(bool raw) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (((mode().c_lflag & ICANON) == 0) == raw) {
                return true;
            }
            readSome(5);
        }
        return false;
    }

    void setMode(const struct termios& mode) const { tcsetattr(master_, TCSANOW, &mode); }

    // The terminal's width, as a window's change of size sets it.
    void setColumns(unsigned short columns) const {
        struct winsize size {};
        size.ws_row = 24;
        size.ws_col = columns;
        ioctl(master_, TIOCSWINSZ, &size);
    }

    // Whether the program ends within `ms` milliseconds; reads what it shows meanwhile.
    bool exitedWithin(int ms) {
        if (!ended_) {
            ended_ = waitForChild(pid_, std::chrono::milliseconds(ms), status_,
                                  [this] { readSome(20); });
        }
        return ended_;
    }

    // Reads to the end and returns the exit code, or -signal for a process killed.
    int finish() {
        if (!exitedWithin(30000)) {
            return -1000;
        }
        while (readSome(0)) {
        }
        return exitCodeOf(status_);
    }

    // The terminal's input mode, as the program left it.
    struct termios mode() const {
        struct termios current {};
        tcgetattr(master_, &current);
        return current;
    }

    int count(const std::string& text) const {
        int found = 0;
        for (std::size_t at = shown_.find(text); at != std::string::npos;
             at = shown_.find(text, at + text.size())) {
            ++found;
        }
        return found;
    }

    const std::string& shown() const { return shown_; }

  private:
    bool readSome(int timeoutMs) {
        struct pollfd request {
            master_, POLLIN, 0
        };
        if (poll(&request, 1, timeoutMs) <= 0) {
            return false;
        }
        char buffer[4096];
        ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        shown_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    pid_t watched_ = -1;
    int master_ = -1;
    bool ended_ = false;
    int status_ = 0;
    std::string shown_;
};
