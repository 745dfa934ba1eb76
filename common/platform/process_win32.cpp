#include "process.h"

#include "wide_text.h"

#include <memory>
#include <new>

#include <windows.h>

#include <shellapi.h>

// A standard handle that the caller left invalid is cleared, so that no text is written
// through a handle value that a file opened later may come to hold; the texts meant for
// it are then skipped. Windows has no signals for full files or broken pipes: such
// writes fail and are handled where they are made.
void prepareProcess() {
    const DWORD standardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (DWORD which : standardHandles) {
        HANDLE handle = GetStdHandle(which);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
            continue;
        }
        SetLastError(NO_ERROR);
        if (GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
            SetStdHandle(which, nullptr);
        }
    }
}

// Ctrl+C ends a Windows console program without a handler of ours; nothing to set.
void setEndingSignalRoutine(void (* /*routine*/)()) {}

// A temporary file is marked to go at its close; the system closes it however the process
// ends.
void setRemovedAtSignal(const char* /*path*/) {}

// The ANSI arguments lose every character the ANSI code page lacks; the wide command
// line has them all. Its words are split as the C runtime splits them (CommandLineToArgvW
// differs only for double quotes inside a word, which no file name holds).
ArgumentsOutcome argumentsAsTyped(int& argc, char**& argv) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) {
        return ArgumentsOutcome::OutOfMemory;
    }
    std::unique_ptr<char*[]> converted(new (std::nothrow) char*[count + 1]);
    ArgumentsOutcome outcome =
        converted != nullptr ? ArgumentsOutcome::Taken : ArgumentsOutcome::OutOfMemory;
    for (int i = 0; outcome == ArgumentsOutcome::Taken && i < count; ++i) {
        if (!isValidUtf16(words[i])) {
            outcome = ArgumentsOutcome::NotUnicode;
            break;
        }
        converted[i] = wideToUtf8(words[i]).release();
        if (converted[i] == nullptr) {
            outcome = ArgumentsOutcome::OutOfMemory;
        }
    }
    LocalFree(words);
    if (outcome != ArgumentsOutcome::Taken) {
        return outcome;
    }
    converted[count] = nullptr;
    argc = count;
    argv = converted.release();
    return outcome;
}
