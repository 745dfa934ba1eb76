/*
 * Starts a program in a child process, polls for its end until a deadline and turns its status
 * into one number. A true from waitForChild means the child has been reaped; after a deadline has
 * passed it still needs another wait or killChild.
 */
#include "child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

pid_t startChild(const std::vector<std::string>& words, const std::function<bool()>& prepare,
                 const ChildMaker& makeChild) {
    std::vector<std::string> copies = words;
    std::vector<char*> argv;
    for (std::string& word : copies) {
        // These pointers lead into the copies, which must not change before execvp; the null below
        // ends the array.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t child = makeChild();
    if (child == 0) {
        if (prepare && !prepare()) {
            // Leaves without running the exit handlers and flushing the buffers inherited from the
            // parent.
            _exit(126);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

bool redirect(int descriptor, const std::string& path, int flags) {
    int opened = open(path.c_str(), flags, 0644);
    if (opened < 0) {
        return false;
    }
    // When the descriptor was closed before, open may return that very number; closing it below
    // would undo the redirection.
    if (opened == descriptor) {
        return true;
    }
    bool moved = dup2(opened, descriptor) == descriptor;
    close(opened);
    return moved;
}

bool waitForChild(pid_t child, std::chrono::milliseconds limit, int& status,
                  const std::function<void()>& meanwhile) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || ended < 0) {
            return ended == child;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (meanwhile) {
            meanwhile();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

void killChild(pid_t child) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

int exitCodeOf(int status) {
    if (WIFSIGNALED(status)) {
        // A child ended by SIGKILL gives -9, which no normal exit code can equal.
        return -WTERMSIG(status);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}
