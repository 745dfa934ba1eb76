// The console keyboard is the console's own input, CONIN$; the echo goes to CONOUT$.
#include "console.h"

#include "text_streams.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include <windows.h>
#include <winternl.h>

namespace {

constexpr int noCode = -1;

HANDLE input = nullptr; // nullptr: not opened yet
HANDLE output = nullptr;
int heldBackCode = noCode; // the scan code of an extended key, for the next read

HANDLE openConsole(HANDLE& handle, const char* name) {
    if (handle == nullptr) {
        handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    }
    return handle;
}

bool haveInput() {
    return openConsole(input, "CONIN$") != INVALID_HANDLE_VALUE;
}

bool isModifierOnly(WORD key) {
    switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
        return true;
    default:
        return false;
    }
}

// A key press that gives a character or an extended code; everything else is passed over.
bool isKeyPress(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT || record.Event.KeyEvent.bKeyDown == FALSE) {
        return false;
    }
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    return key.uChar.AsciiChar != 0 || !isModifierOnly(key.wVirtualKeyCode);
}

// The first code of a key: its character, or 0xE0 (keys of the gray pad) or 0 (function
// and keypad keys) with the scan code held back.
int codeOf(const KEY_EVENT_RECORD& key) {
    if (key.uChar.AsciiChar != 0) {
        return static_cast<unsigned char>(key.uChar.AsciiChar);
    }
    heldBackCode = key.wVirtualScanCode & 0xFF;
    return (key.dwControlKeyState & ENHANCED_KEY) != 0 ? 0xE0 : 0;
}

bool isConsoleHandle(DWORD which) {
    DWORD mode = 0;
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != FALSE;
}

// Whether a Windows process started this one. Under Wine, a program started from a Unix
// shell has none: its console is that shell's terminal, which the count of the console's
// processes does not see.
bool hasWindowsParent() {
    PROCESS_BASIC_INFORMATION information{};
    ULONG length = 0;
    return NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &information,
                                     sizeof information, &length) >= 0 &&
           information.InheritedFromUniqueProcessId != 0;
}

} // namespace

bool consoleKeyWaiting() {
    if (heldBackCode != noCode) {
        return true;
    }
    DWORD pending = 0;
    if (!haveInput() || GetNumberOfConsoleInputEvents(input, &pending) == FALSE || pending == 0) {
        return false;
    }
    // All pending events are looked at; without memory for them, the first ones.
    INPUT_RECORD firstRecords[64];
    std::unique_ptr<INPUT_RECORD[]> allRecords(new (std::nothrow) INPUT_RECORD[pending]);
    INPUT_RECORD* records = allRecords != nullptr ? allRecords.get() : firstRecords;
    if (allRecords == nullptr && pending > std::size(firstRecords)) {
        pending = std::size(firstRecords);
    }
    DWORD got = 0;
    if (PeekConsoleInputA(input, records, pending, &got) == FALSE) {
        return false;
    }
    for (DWORD i = 0; i < got; ++i) {
        if (isKeyPress(records[i])) {
            return true;
        }
    }
    return false;
}

int consoleReadKey(bool echo) {
    if (heldBackCode != noCode) {
        int code = heldBackCode;
        heldBackCode = noCode;
        return code;
    }
    DWORD previousMode = 0;
    if (!haveInput() || GetConsoleMode(input, &previousMode) == FALSE) {
        return noCode;
    }
    // Raw for this read: no line editing, no echo, Ctrl+C as the code 3.
    SetConsoleMode(input, previousMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                             ENABLE_PROCESSED_INPUT));
    int code = noCode;
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (ReadConsoleInputA(input, &record, 1, &got) == FALSE || got == 0) {
            break;
        }
        if (isKeyPress(record)) {
            code = codeOf(record.Event.KeyEvent);
            break;
        }
    }
    SetConsoleMode(input, previousMode);
    if (echo && code != noCode && heldBackCode == noCode &&
        openConsole(output, "CONOUT$") != INVALID_HANDLE_VALUE) {
        char byte = static_cast<char>(code);
        DWORD written = 0;
        WriteConsoleA(output, &byte, 1, &written, nullptr);
    }
    return code;
}

// "cls" run by the command interpreter that COMSPEC names, else cmd.exe; the outcome is
// ignored, and so is a lack of memory for the command line.
void clearConsole() {
    flushStandardOutput();
    const char* interpreter = std::getenv("COMSPEC");
    if (interpreter == nullptr || *interpreter == '\0') {
        interpreter = "cmd.exe";
    }
    static const char arguments[] = "\" /c cls";
    const std::size_t length = std::strlen(interpreter);
    std::unique_ptr<char[]> commandLine(new (std::nothrow) char[1 + length + sizeof arguments]);
    if (commandLine == nullptr) {
        return;
    }
    commandLine[0] = '"';
    std::memcpy(commandLine.get() + 1, interpreter, length);
    std::memcpy(commandLine.get() + 1 + length, arguments, sizeof arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, commandLine.get(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process) != FALSE) {
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
}

bool consoleIsTheProgramsOwn() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1 && isConsoleHandle(STD_INPUT_HANDLE) &&
           isConsoleHandle(STD_OUTPUT_HANDLE) && hasWindowsParent();
}

void holdOwnConsoleAtEnd() {
    if (!consoleIsTheProgramsOwn() || openConsole(output, "CONOUT$") == INVALID_HANDLE_VALUE) {
        return;
    }
    // Keys typed before the end are not taken for the answer; they are thrown away before
    // the request shows, so that every key pressed once it is there counts.
    if (haveInput()) {
        FlushConsoleInputBuffer(input);
    }
    static const char request[] = "\r\nPremere un tasto per chiudere la finestra...";
    DWORD written = 0;
    WriteConsoleA(output, request, sizeof request - 1, &written, nullptr);
    consoleReadKey(false);
}
