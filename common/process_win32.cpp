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

// The ANSI arguments lose every character the ANSI code page lacks; the wide command
// line has them all. Its words are split as the C runtime splits them (CommandLineToArgvW
// differs only for double quotes inside a word, which no file name holds).
bool argumentsAsTyped(int& argc, char**& argv) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) {
        return false;
    }
    std::unique_ptr<char*[]> converted(new (std::nothrow) char*[count + 1]);
    bool complete = converted != nullptr;
    for (int i = 0; complete && i < count; ++i) {
        converted[i] = wideToUtf8(words[i]).release();
        complete = converted[i] != nullptr;
    }
    LocalFree(words);
    if (!complete) {
        return false;
    }
    converted[count] = nullptr;
    argc = count;
    argv = converted.release();
    return true;
}
